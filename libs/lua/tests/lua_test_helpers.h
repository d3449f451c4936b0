// Helpers for the C++ tests of the Lua layer.
#pragma once

#include "lua/script.h"
#include "test_support/current_dir.h"

#include <optional>
#include <string>

namespace lua_test {

// Runs `code` as a chunk named "=test" with protectedCall; the failure text, or nothing.
inline std::optional<std::string> run(lua_State* L, const std::string& code, int results = 0) {
    if (auto failure = lua::loadChunk(L, code.data(), code.size(), "=test")) return failure;
    return lua::protectedCall(L, 0, results);
}

using test_support::CurrentDirectory;

} // namespace lua_test
