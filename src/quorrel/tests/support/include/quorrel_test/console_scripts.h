// The console's fixture scripts: a working folder with scripts/console/ holding small scripts of known
// behaviour and the shipped console scripts, and scripts/x.lua outside it, which no console command may
// reach. Shared by the console tests and the console fuzz target.
#pragma once

#include <test_support/temp_dir.h>

#include <filesystem>

namespace editor {
class Document;
}

namespace quorrel_test {

// In scripts/console/: args (raises unless called with exactly the strings "a" and "b"), addv (adds a
// vertex), nop, fail (adds a vertex on line 1, error("boom") on line 2), bad (a syntax error on line 1),
// bin (a precompiled chunk), loop (adds a vertex, then never returns), a/b and a\b; and the shipped
// scripts (hello). x.lua, a/b and a\b set the global `escaped` to true.
class ConsoleScripts {
public:
    ConsoleScripts();
    ConsoleScripts(const ConsoleScripts&) = delete;
    ConsoleScripts& operator=(const ConsoleScripts&) = delete;

    // The folder to run the commands from.
    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    test_support::TempDir dir_;
};

// Registers the program's Lua API in the document's state, as the program does at start-up.
void registerScriptApi(editor::Document& document);

} // namespace quorrel_test
