// The main of lua_tests: the C++ tests, one test per script under scripts/<fixture>/*.lua (the folder
// names the fixture), or with --script FILE a single script run by hand.
#include "script_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include <unistd.h>

namespace {

class ScriptTest : public testing::Test {
public:
    ScriptTest(std::string path, std::string fixture)
        : path_(std::move(path)), fixture_(std::move(fixture)) {}
    void TestBody() override {
        lua_test::ScriptResult result = lua_test::runScript(path_, fixture_);
        if (result.passed)
            std::cout << result.report << '\n';
        else
            ADD_FAILURE() << result.report;
    }

private:
    std::string path_;
    std::string fixture_;
};

// A GoogleTest name part: letters, digits and underscores only.
std::string testName(const std::string& text) {
    std::string name = text;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

void registerScriptTests() {
    namespace fs = std::filesystem;
    std::vector<fs::path> scripts;
    for (const auto& folder : fs::directory_iterator("scripts")) {
        if (!folder.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(folder.path()))
            if (file.is_regular_file() && file.path().extension() == ".lua") scripts.push_back(file.path());
    }
    std::sort(scripts.begin(), scripts.end());
    for (const fs::path& script : scripts) {
        std::string fixture = script.parent_path().filename().string();
        std::string path = script.generic_string();
        testing::RegisterTest(("Script_" + testName(fixture)).c_str(),
                              testName(script.stem().string()).c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [path, fixture]() -> testing::Test* { return new ScriptTest(path, fixture); });
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--script") == 0) {
        std::string path = argv[2];
        std::string folder = std::filesystem::path(path).parent_path().filename().string();
        lua_test::ScriptResult result =
            lua_test::runScript(path, lua_test::hasFixture(folder) ? folder : std::string("core"));
        std::cout << result.report << '\n';
        return result.passed ? 0 : 1;
    }
    testing::InitGoogleTest(&argc, argv);
    // Scripts are named relative to the tests folder, so that messages stay short and stable.
    if (::chdir(LUA_TESTS_ROOT) != 0) {
        std::cerr << "lua_tests: cannot enter " << LUA_TESTS_ROOT << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    registerScriptTests();
    return RUN_ALL_TESTS();
}
