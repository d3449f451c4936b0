// The console's fixture scripts: a working folder with scripts/console/ holding small scripts of known
// behaviour and the shipped console scripts, and scripts/x.lua outside it, which no console command may
// reach. Shared by the console tests and the console fuzz target.
#pragma once

#include <test_support/temp_dir.h>

#include <filesystem>
#include <vector>

namespace editor {
class Document;
}

namespace quorrel_test {

// In scripts/console/: args (raises unless called with exactly the strings "a" and "b"), addv (adds a
// vertex), nop, fail (adds a vertex on line 1, error("boom") on line 2), bad (a syntax error on line 1),
// bin (a precompiled chunk), loop (adds a vertex, then never returns), far_end (sets the end b of the
// first segment to vertex 10^9, a write the API allows), a/b and a\b; and the shipped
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

// A script body that once crashed, froze or exhausted the program, and a text its failure must hold.
// The body gets the editor as `...`.
struct HostileScript {
    const char* name;
    const char* body;
    const char* failure;
};
// Pattern recursion, pattern backtracking, a finaliser that never returns, unbounded memory: each after
// adding a vertex, so that a run leaves a change. Also in scripts/console/ as hostile_<name>.lua.
const std::vector<HostileScript>& hostileScripts();

// Registers the program's Lua API in the document's state, as the program does at start-up.
void registerScriptApi(editor::Document& document);

} // namespace quorrel_test
