// Keys typed faster than a frame: a chord whose keys all went down and up again before the frame runs
// acts by the modifiers recorded with its press, and a key that acts while held takes one step for a tap.
#include "file_commands.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"

#include "platform/key_codes.h"
#include "wyui/file_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

namespace keys = input::keys;
using editor::FileCommands;

// Binds an editor panel kit and the file commands together so that a test can type at both.
// Members are destroyed in reverse order, so commands goes before the kit whose ui and editor it
// was built from, and the catalog scope goes last.
class ChordKit {
public:
    ChordKit() {
        EXPECT_TRUE(quorrel_test::ScopedCatalog::use(QUORREL_SOURCE_DIR "/assets/lang", "en"));
        commands = std::make_unique<FileCommands>(kit.ui(), kit.ed());
        frame();
    }
    editor::Editor& ed() { return kit.ed(); }
    editor::Context& ctx() { return *ed().current; }
    // What the main loop runs after the poll: the editor's frame, then the file commands.
    void frame() {
        // The editor's frame comes first and the file commands second, both after the same batch
        // of key events. A chord may belong to either of them, so a test that ran only one would
        // miss half of the shortcuts.
        kit.driver.frame();
        commands->update();
    }
    // Modifiers down, the key down and up, modifiers up: all before the frame that reads them.
    void chord(std::vector<int> mods, int key) {
        // No frame runs between these calls, so by the time the keys are read they are all up
        // again. Only what was recorded with the press can still tell Ctrl+O from a plain O.
        for (int m : mods) kit.driver.hold(m);
        kit.driver.tap(key);
        for (int m : mods) kit.driver.release(m);
        frame();
    }
    bool pickerOpen() const {
        // Looks at the root's direct items only; the cast gives null for any widget that is not a
        // file dialog.
        for (const auto& item : kit.runtime->uiRoot().items)
            if (std::dynamic_pointer_cast<wy::ui::FileDialog>(item.widget)) return true;
        return false;
    }
    // Hands back an index, not a reference, so a test looks the vertex up afresh after each undo
    // or redo.
    std::uint32_t vertex(bool selected) {
        const std::uint32_t v = ctx().addVertex();
        if (selected) ctx().selectVertex(ctx().vertices[v], true);
        return v;
    }

    quorrel_test::ScopedCatalog scope;
    quorrel_test::PanelKit kit;
    std::unique_ptr<FileCommands> commands;
};

TEST(QuickChords, AChordWithinOneFrameActsAsIfHeld) {
    constexpr float kStep = 37.5f; // the pan step of the kit's viewport
    struct Case {
        const char* name;
        std::function<void(ChordKit&)> run;
    };
    const std::vector<Case> cases = {
        {"Ctrl+O opens the picker",
         [](ChordKit& t) {
             t.chord({keys::Control}, 'O');
             EXPECT_TRUE(t.pickerOpen());
         }},
        {"O after Ctrl was let go does not",
         [](ChordKit& t) {
             // The same keys as in the case above, but Ctrl is up before O goes down, so only the
             // order of events separates the two.
             t.kit.driver.hold(keys::Control);
             t.kit.driver.release(keys::Control);
             t.kit.driver.tap('O');
             t.frame();
             EXPECT_FALSE(t.pickerOpen());
         }},
        {"Ctrl+Z undoes, Ctrl+Shift+Z redoes",
         [](ChordKit& t) {
             const std::uint32_t v = t.vertex(false);
             // Select-all is the step that gets undone and redone. The vertex itself must survive
             // the undo, since the next checks still index it.
             t.chord({}, 'A');
             ASSERT_TRUE(t.ctx().vertices[v].selected);
             t.chord({keys::Control}, 'Z');
             EXPECT_FALSE(t.ctx().vertices[v].selected);
             t.chord({keys::Control, keys::Shift}, 'Z');
             EXPECT_TRUE(t.ctx().vertices[v].selected);
         }},
        {"Alt+A selects none, A after Alt was let go selects all",
         [](ChordKit& t) {
             const std::uint32_t v = t.vertex(true);
             t.chord({keys::Alt}, 'A');
             EXPECT_FALSE(t.ctx().vertices[v].selected);
             t.kit.driver.hold(keys::Alt);
             t.kit.driver.release(keys::Alt);
             t.chord({}, 'A');
             EXPECT_TRUE(t.ctx().vertices[v].selected);
         }},
        {"Shift+C centres the origin, C alone picks the component tool",
         [](ChordKit& t) {
             // Starts away from the origin so that centring has a distance to travel. The tool
             // staying at 0 shows that plain C did not act as well.
             t.ed().pos = {100.0f, 50.0f};
             t.chord({keys::Shift}, 'C');
             EXPECT_TRUE(t.ed().cameraAnimating);
             EXPECT_EQ(t.ed().editTool, 0);
         }},
        {"Left, Right, Up and Down each pan one step",
         [](ChordKit& t) {
             t.chord({}, keys::Left);
             EXPECT_FLOAT_EQ(t.ed().pos.x, kStep);
             t.chord({}, keys::Up);
             EXPECT_FLOAT_EQ(t.ed().pos.y, kStep);
             // From +37.5, two taps of one step each give 37.5 - 75 = -37.5; a tap counted twice
             // or dropped would miss that value.
             t.chord({}, keys::Right);
             t.chord({}, keys::Right);
             EXPECT_FLOAT_EQ(t.ed().pos.x, -kStep);
             t.chord({}, keys::Down);
             t.chord({}, keys::Down);
             EXPECT_FLOAT_EQ(t.ed().pos.y, -kStep);
         }},
        {"an arrow tapped with Shift or Alt does not pan",
         [](ChordKit& t) {
             t.chord({keys::Shift}, keys::Down);
             t.chord({keys::Alt}, keys::Left);
             EXPECT_EQ(t.ed().pos, core::Vec2(0.0f, 0.0f));
         }},
        {"Num+ and Num- each zoom one step",
         [](ChordKit& t) {
             t.chord({}, keys::KeypadAdd);
             EXPECT_FLOAT_EQ(t.ed().zoom, 1.21f);
             t.chord({}, keys::KeypadAdd);
             EXPECT_FLOAT_EQ(t.ed().zoom, 1.21f * 1.21f);
             t.chord({}, keys::KeypadSubtract);
             // Zoom goes 1, 1.21, 1.4641 and back to 1.21; stepping back in floats may be off in
             // the last digits, hence the tolerance.
             EXPECT_NEAR(t.ed().zoom, 1.21f, 1e-5);
         }},
    };
    // Each case gets a new kit, so pan, zoom and selection never carry over. A failed ASSERT
    // inside a case returns from its lambda only, and the later cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChordKit kit;
        c.run(kit);
    }
}

} // namespace
