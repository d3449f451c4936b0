// Fuzz target: console lines. The input is cut into lines (at most kMaxLines), each run as a console
// command on the traced sample document from a folder holding the fixture scripts, under a short
// deadline. After each line at most one history entry is new and the document is consistent (or the
// console named the index a script broke); no
// command reaches the script outside the console folder; undoing the new entries at the end gives the
// starting document text again.
#include "fuzz_support.h"

#include "chat_box.h"
#include "console_command.h"

#include "quorrel_test/consistency.h"
#include "quorrel_test/console_scripts.h"
#include "quorrel_test/panel_kit.h"
#include "test_support/current_dir.h"

#include "editor/serialize_elements.h"

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// A looping fixture costs a whole deadline per line.
constexpr std::size_t kMaxLines = 8;
constexpr double kDeadlineSeconds = 0.05;
// The hostile memory script fills whatever budget it gets.
constexpr std::size_t kMemoryBudget = std::size_t{32} << 20;

bool escaped(editor::Document& document) {
    lua_State* L = document.lua.state();
    lua_getglobal(L, "escaped");
    const bool set = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quorrel_test::ConsoleScripts scripts;
    // Entered per input: libFuzzer opens its inputs by relative paths between runs.
    const test_support::CurrentDirectory inScripts(scripts.folder());

    quorrel_test::EditorDriver driver;
    editor::Editor& ed = driver.ed();
    quorrel_test::registerScriptApi(ed);
    quorrel_test::makeTracedSample(ed);
    ed.lua.setMemoryBudget(kMemoryBudget);
    const std::string start = ed.documentText(driver.base());
    const std::uint32_t startPosition = ed.history.position;
    ChatBox transcript;

    std::string_view input = fuzz::text(data, size);
    for (std::size_t n = 0; n < kMaxLines && !input.empty(); ++n) {
        const std::size_t end = input.find('\n');
        const std::string line(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

        const std::size_t entries = ed.history.entries.size();
        const std::string brokenBefore = editor::checkWorkspaceIndices(ed);
        runConsoleCommand(transcript, ed, line, kDeadlineSeconds);
        fuzz::check(ed.history.entries.size() <= entries + 1, "a command added more than one entry");
        fuzz::check(!ed.history.open, "a command left its record open");
        fuzz::check(lua_gettop(ed.lua.state()) == 0, "a command left values on the Lua stack");
        fuzz::check(!escaped(ed), "a command ran a script outside the console folder");
        // A script may leave an index that leads nowhere (far_end does): the console must say so. A
        // line that does not change the drawing (/clear, an unknown command) need not say it again.
        const std::string broken = editor::checkWorkspaceIndices(ed);
        if (!broken.empty()) {
            fuzz::check(
                broken == brokenBefore ||
                    (transcript.lineCount() > 0 &&
                     transcript.line(transcript.lineCount() - 1).text.find(broken) != std::string::npos),
                "a script broke an index and the console did not say so");
            continue;
        }
        const ::testing::AssertionResult ok = quorrel_test::consistent(ed);
        if (!ok) fuzz::fail(ok.message());
    }

    while (ed.history.position > startPosition) {
        const std::uint32_t before = ed.history.position;
        ed.history.undo();
        fuzz::check(ed.history.position < before, "undo did not move");
    }
    fuzz::check(ed.documentText(driver.base()) == start, "undoing the commands did not restore the document");
    return 0;
}
