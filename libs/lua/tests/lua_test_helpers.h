// Helpers for the C++ tests of the Lua layer.
#pragma once

#include "lua/script.h"

#include <filesystem>
#include <optional>
#include <string>

namespace lua_test {

// Runs `code` as a chunk named "=test" with protectedCall; the failure text, or nothing.
inline std::optional<std::string> run(lua_State* L, const std::string& code, int results = 0) {
    if (auto failure = lua::loadChunk(L, code.data(), code.size(), "=test")) return failure;
    return lua::protectedCall(L, 0, results);
}

// Enters a folder for the life of the scope.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentDirectory() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path saved_;
};

} // namespace lua_test
