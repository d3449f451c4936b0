// The console's fixture scripts.
#include "quorrel_test/console_scripts.h"

#include "editor/document.h"
#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace quorrel_test {

namespace {

// Makes missing parent folders first. Binary mode keeps the bytes exactly as given, which the
// script with embedded zeros needs.
void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Outside the console folder: running it would show as the global `escaped`.
constexpr const char* kEscape = "escaped = true\n";

} // namespace

// Built on the first call and kept, so the returned reference stays valid. The memory script
// doubles its string each round, from 1 byte to 1 GiB after 30 rounds. The finaliser script fails
// at its first line, because newproxy is nil, so the endless __gc is never installed.
const std::vector<HostileScript>& hostileScripts() {
    static const std::vector<HostileScript> scripts = {
        {"pattern_depth", "print(string.find(string.rep('a', 1000000), string.rep('a?', 1000000)))\n",
         "pattern too complex"},
        {"pattern_time", "print(string.find(string.rep('a', 3000), string.rep('.-', 6) .. 'b'))\n",
         "pattern too complex"},
        {"finaliser",
         "local p = newproxy(true)\n"
         "getmetatable(p).__gc = function() while true do end end\n"
         "p = nil\n"
         "collectgarbage()\n",
         "attempt to call global 'newproxy' (a nil value)"},
        {"memory", "local s = 'x' while true do s = s .. s end\n", "not enough memory"},
    };
    return scripts;
}

ConsoleScripts::ConsoleScripts() {
    const std::filesystem::path console = dir_.path() / "scripts" / "console";
    write(console / "args.lua", "local editor, args = ...\n"
                                "assert(editor:context() ~= nil)\n"
                                "if #args ~= 2 or args[1] ~= 'a' or args[2] ~= 'b' then\n"
                                "  error('expected the arguments a and b')\n"
                                "end\n");
    // addVertex returns an index counted from 0 while the Lua list counts from 1, hence v + 1.
    write(console / "addv.lua", "local editor = ...\n"
                                "local context = editor:context()\n"
                                "local v = context:addVertex()\n"
                                "context.vertices[v + 1].pos = Vec2.new(16, 48)\n");
    write(console / "nop.lua", "local editor, args = ...\n");
    // Changes the drawing before the error, so a test can tell what becomes of a half-done edit.
    write(console / "fail.lua", "local editor = ... ; editor:context():addVertex()\n"
                                "error('boom')\n");
    write(console / "bad.lua", "this is not lua\n");
    // The length is given because of the embedded zeros: without it the string would end after 5
    // of its 12 bytes.
    write(console / "bin.lua", std::string("\x1bLuaQ\0\1\4\10\4\10\0", 12));
    write(console / "loop.lua", "local editor = ... ; editor:context():addVertex()\n"
                                "while true do end\n");
    // Each script first adds a vertex, so it too fails with an edit already made.
    for (const HostileScript& hostile : hostileScripts())
        write(console / (std::string("hostile_") + hostile.name + ".lua"),
              std::string("local editor = ... ; editor:context():addVertex()\n") + hostile.body);
    // Points one end of the first live segment far beyond the vertex list. The drawing needs a
    // live segment, or the script does nothing.
    write(console / "far_end.lua", "local editor = ...\n"
                                   "local segments = editor:context().segments\n"
                                   "for i = 1, #segments do\n"
                                   "  if segments[i]:valid() then segments[i].b = 1000000000 return end\n"
                                   "end\n");
    write(console / "a" / "b.lua", kEscape);
    // Where a backslash is an ordinary character in file names, this is a file of its own directly
    // in the console folder, not the one in the subfolder a.
    write(console / "a\\b.lua", kEscape);
    write(dir_.path() / "scripts" / "x.lua", kEscape);
    std::filesystem::copy_file(QUORREL_REPO_ROOT "scripts/console/hello.lua", console / "hello.lua");
}

// The bindings go into the Lua state of this document, so each document that runs these scripts
// needs its own call beforehand.
void registerScriptApi(editor::Document& document) {
    lua::registerCoreBindings(document.lua.state());
    lua::registerEditorBindings(document.lua.state());
}

} // namespace quorrel_test
