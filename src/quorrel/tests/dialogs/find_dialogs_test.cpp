// The editor's find dialogs and its choice of the simulation script, opened on a window-less toolkit
// runtime and answered through the editor's input router.
#include "quorrel_test/editor_driver.h"

#include "dialog_widgets.h"
#include "form_dialog.h"

#include "core/files.h"
#include "platform/key_codes.h"
#include "uikit/wyui_runtime.h"
#include "wyui/check_box.h"
#include "wyui/combo_box.h"
#include "wyui/push_button.h"
#include "wyui/skin.h"
#include "wyui/spin_box.h"
#include "wyui/ui_root.h"
#include "wyui_test/recording_renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace keys = input::keys;
namespace fs = std::filesystem;
using editor::Component;
using editor::ComponentType;
using editor::FormDialog;
using editor::ToolKind;
using quorrel_test::EditorDriver;

constexpr int kLeft = 0;
const std::string kFonts = std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/";

// Each test opens a dialog through the editor, reads its controls off the toolkit root and answers
// it with routed clicks and keys, so opening, input handling and the effect on the view are
// checked together.
class FindDialogs : public ::testing::Test {
protected:
    // The skin must be loaded before the runtime is built on it, and the runtime attached before
    // the first frame. The check is an EXPECT because the fatal ASSERT macros cannot be used in a
    // constructor.
    FindDialogs() {
        EXPECT_TRUE(skin.loadStyledSkin(kFonts + "standard.font", kFonts + "standard.png"));
        runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, renderer, skin, 800, 600);
        ed().uiRuntime = runtime.get();
        driver.frame(); // stores the 800 × 600 viewport
        // At zoom 2 half the viewport spans 800 / (2 × 2) = 200 by 600 / (2 × 2) = 150 units, the
        // source of the 200 and 150 in later expectations. Centring on (50, 25) therefore gives
        // pos (150, 125).
        ed().zoom = 2.0f;
        // A start that centring on (10 i, 5 i) cannot produce, since 200 − 10 i is never 7.
        // Finding (7, 9) afterwards shows that the view was not moved.
        ed().pos = {7.0f, 9.0f};
    }
    // The editor holds a plain pointer to a runtime the fixture owns. It is cleared here because
    // the members are destroyed after this body, the runtime first and the driver with its editor
    // last.
    ~FindDialogs() override { ed().uiRuntime = nullptr; }

    editor::Editor& ed() { return driver.ed(); }
    wy::ui::UiRoot& root() { return runtime->uiRoot(); }
    std::vector<Component>& components() { return ed().current->components; }

    // Valid components 0 .. count - 1, component i at (10 i, 5 i) and named by `names` (or "c<i>").
    void addComponents(std::size_t count, const std::vector<std::string>& names = {}) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t n = ed().addComponent(ComponentType::Nmos, {0.0f, 0.0f}, 0);
            // Slots must be handed out from 0 without gaps, so the list has to be empty on entry;
            // tests that loop clear it first. A failure here leaves only this helper, not the
            // calling test.
            ASSERT_EQ(n, i);
            // Taken after the add, because growing the vector may move its elements.
            Component& c = components()[n];
            c.pos = {10.0f * static_cast<float>(i), 5.0f * static_cast<float>(i)};
            c.name = i < names.size() ? names[i] : "c" + std::to_string(i);
        }
    }
    // Marks slot i free while keeping its name, so only the slot test can skip it.
    void freeSlot(std::uint32_t i) { components()[i]._index = InvalidIndex; }

    // Looks at the last root item only and gives null when nothing is open or that item is another
    // kind of widget. The shared pointer keeps a closed dialog alive, so tests judge closing by
    // the root's items and not by this pointer.
    std::shared_ptr<FormDialog> openDialog() {
        if (root().items.empty()) return nullptr;
        return std::dynamic_pointer_cast<FormDialog>(root().items.back().widget);
    }
    // Null when the row is missing or holds another type of control, so asserting the result also
    // checks the control's type.
    template <class T>
    std::shared_ptr<T> field(FormDialog& dialog, std::size_t row) {
        if (row >= dialog.form->rows.size()) return nullptr;
        return std::dynamic_pointer_cast<T>(dialog.form->rows[row].field);
    }
    // Index 0 is the accepting button and 1 is Cancel. An index out of range throws from at().
    std::shared_ptr<wy::ui::PushButton> button(FormDialog& dialog, std::size_t i) {
        return std::dynamic_pointer_cast<wy::ui::PushButton>(dialog.buttons->children.at(i));
    }
    // Aims at the widget's centre: x 100 with width 80 gives 140. Tests click straight after
    // opening, so this relies on the dialog being laid out by then. The frame afterwards lets the
    // click take effect before anything is checked.
    void click(const wy::ui::Widget& w) {
        driver.click(kLeft, {static_cast<float>(w.pos.x + w.size.width / 2),
                             static_cast<float>(w.pos.y + w.size.height / 2)});
        driver.frame();
    }
    void tap(int key) {
        driver.tap(key);
        driver.frame();
    }
    // Lists indices in slot order. A freed slot is left out even if its selected flag is still
    // set.
    std::vector<std::uint32_t> selected() {
        std::vector<std::uint32_t> out;
        for (const Component& c : components())
            if (c.valid() && c.selected) out.push_back(c.index());
        return out;
    }

    // Member order matters: the runtime is given the router, renderer and skin, so it is declared
    // last and destroyed before them.
    EditorDriver driver;
    wy::test::RecordingRenderer renderer;
    wy::ui::Skin skin;
    std::unique_ptr<uikit::WyuiRuntime> runtime;
};

// --- By index ------------------------------------------------------------------------------------------

TEST_F(FindDialogs, TheIndexDialogsControlsAndButtons) {
    ed().askFindComponentByID();
    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "find.by_id_title") << "no catalog loaded: the key stands";
    ASSERT_EQ(dialog->form->rows.size(), 2u);
    auto index = field<wy::ui::SpinBox>(*dialog, 0);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->minimum, 0);
    EXPECT_EQ(index->maximum, 1073741824);
    EXPECT_EQ(index->value, 0);
    EXPECT_EQ(root().focus.lock(), index);
    auto check = field<wy::ui::CheckBox>(*dialog, 1);
    ASSERT_TRUE(check);
    EXPECT_TRUE(dialog->form->rows[1].spanning);
    EXPECT_EQ(check->text, "find.select");
    EXPECT_FALSE(check->checked);
    ASSERT_EQ(dialog->buttons->children.size(), 2u);
    EXPECT_EQ(button(*dialog, 0)->text, "find.find");
    EXPECT_EQ(button(*dialog, 1)->text, "common.cancel");
}

TEST_F(FindDialogs, AcceptingAnIndexCentresTheViewAndSelectsWhenChecked) {
    for (const bool select : {false, true}) {
        SCOPED_TRACE(select ? "checked" : "unchecked");
        // The second pass needs numbering from 0 again and no selection left from the first.
        components().clear();
        addComponents(5);
        components()[3].pos = {100.0f, 50.0f};
        // A selection made beforehand tells adding from replacing: {1, 3} when checked, and still
        // {1} when not.
        ed().current->selectComponent(components()[1], true);
        // The first pass ends at (100, 100), which is also what the second expects, so without
        // this reset a view that never moved would pass.
        ed().pos = {7.0f, 9.0f};

        ed().askFindComponentByID();
        auto dialog = openDialog();
        ASSERT_TRUE(dialog);
        field<wy::ui::SpinBox>(*dialog, 0)->setValue(3);
        field<wy::ui::CheckBox>(*dialog, 1)->setChecked(select);
        click(*button(*dialog, 0));

        EXPECT_TRUE(root().items.empty());
        EXPECT_FLOAT_EQ(ed().pos.x, 100.0f); // 800 / (2 × 2) − 100
        EXPECT_FLOAT_EQ(ed().pos.y, 100.0f); // 600 / (2 × 2) − 50
        EXPECT_FLOAT_EQ(ed().zoom, 2.0f);
        // The view jumps instead of gliding, which is why exact positions can be compared after a
        // single frame.
        EXPECT_FALSE(ed().cameraAnimating);
        EXPECT_EQ(selected(), select ? (std::vector<std::uint32_t>{1, 3}) : (std::vector<std::uint32_t>{1}))
            << "earlier selections stay";
    }
}

TEST_F(FindDialogs, CancellingTheIndexDialogChangesNothing) {
    addComponents(5);
    ed().askFindComponentByID();
    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    field<wy::ui::SpinBox>(*dialog, 0)->setValue(3);
    // Index 3 is a valid component at (30, 15), so accepting would have moved the view to (170,
    // 135).
    click(*button(*dialog, 1));
    EXPECT_TRUE(root().items.empty());
    EXPECT_FLOAT_EQ(ed().pos.x, 7.0f);
    EXPECT_FLOAT_EQ(ed().pos.y, 9.0f);
}

TEST_F(FindDialogs, IndicesThatNameNoComponentChangeNothing) {
    struct Case {
        const char* name;
        std::size_t count;
        std::uint32_t index;
    };
    // With four components, index 4 is the first one past the end, and 1073741824 is the largest
    // value the dialog's spin box lets through.
    const std::vector<Case> cases = {
        {"index 0 in an empty context", 0, 0},
        {"past the count", 4, 4},
        {"far past the count", 4, 1073741824},
        {"a free slot", 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        components().clear();
        addComponents(c.count);
        // The guard keeps the empty case from indexing a slot that does not exist.
        if (c.count > 2) freeSlot(2);
        // Selection is requested in every case, so an index accepted by mistake would show in the
        // selection as well as in the view.
        EXPECT_FALSE(ed().centreOnComponent(c.index, true));
        EXPECT_FLOAT_EQ(ed().pos.x, 7.0f);
        EXPECT_FLOAT_EQ(ed().pos.y, 9.0f);
        EXPECT_TRUE(selected().empty());
    }
}

TEST_F(FindDialogs, AComponentOnALockedLayerIsCentredButNotSelected) {
    addComponents(2);
    ed().trace_layers.resize(2);
    ed().trace_layers[1].locked = true;
    components()[1].layer = 1;
    // True means the component was found and centred; it says nothing about whether it could be
    // selected.
    EXPECT_TRUE(ed().centreOnComponent(1, true));
    EXPECT_FLOAT_EQ(ed().pos.x, 200.0f - 10.0f);
    EXPECT_TRUE(selected().empty());
}

TEST_F(FindDialogs, CentringStopsARunningAnimation) {
    addComponents(2);
    ed().fitToView();
    ASSERT_TRUE(ed().cameraAnimating);
    ASSERT_TRUE(ed().centreOnComponent(1, false));
    // An animation still running would pull the view away from (190, 145) during these frames.
    driver.frames(3);
    EXPECT_FLOAT_EQ(ed().pos.x, 200.0f - 10.0f);
    EXPECT_FLOAT_EQ(ed().pos.y, 150.0f - 5.0f);
}

// --- By name -----------------------------------------------------------------------------------------

TEST_F(FindDialogs, OccurrencesCountFromZeroInIndexOrderSkippingFreeSlots) {
    // Only slots 2 and 5 count for "x": "X" differs in case, "xx" matches only in part and slot 3
    // is freed below. Occurrence 0 is thus slot 2, occurrence 1 is slot 5, and occurrence 2 does
    // not exist.
    addComponents(7, {"a", "X", "x", "x", "xx", "x", "a"});
    freeSlot(3); // named "x", but free
    struct Case {
        int occurrence;
        bool found;
        std::uint32_t index;
    };
    for (const Case& c : std::vector<Case>{{0, true, 2}, {1, true, 5}, {2, false, 0}}) {
        SCOPED_TRACE(c.occurrence);
        ed().pos = {7.0f, 9.0f};
        EXPECT_EQ(ed().findComponentByName("x", c.occurrence, false), c.found);
        // For the miss, index 0 only keeps this reference valid; the expected position is then the
        // untouched (7, 9).
        const Component& target = components()[c.index];
        EXPECT_FLOAT_EQ(ed().pos.x, c.found ? 200.0f - target.pos.x : 7.0f);
        EXPECT_FLOAT_EQ(ed().pos.y, c.found ? 150.0f - target.pos.y : 9.0f);
    }
    EXPECT_FALSE(ed().findComponentByName("", 0, false));
    EXPECT_FALSE(ed().findComponentByName("x", -1, false));
}

// A group component is matched by the name of the definition its group_index points to, while
// other components use their own name. Both kinds share one occurrence count in slot order.
TEST_F(FindDialogs, AGroupPlacementIsFoundByItsDefinitionsName) {
    addComponents(3, {"adder", "own", "z"});
    const std::uint32_t def = ed().addGroupDef();
    ed().group_defs[def].name = "adder";
    Component& group = components()[1];
    group.type = ComponentType::Group;
    group.group_index = def;
    EXPECT_FALSE(ed().findComponentByName("own", 0, false)) << "the placement's own name is not matched";
    ASSERT_TRUE(ed().findComponentByName("adder", 1, false));
    EXPECT_FLOAT_EQ(ed().pos.x, 200.0f - group.pos.x) << "occurrence 1: the group after component 0";
    // A freed definition names nothing.
    ed().group_defs[def].index = InvalidIndex;
    // The definition still carries the name "adder" and the placement still points to it, so only
    // the invalid index can cause the miss. Component 0 remains as occurrence 0.
    EXPECT_FALSE(ed().findComponentByName("adder", 1, false));
}

TEST_F(FindDialogs, TheNameDialogAcceptsFromItsFieldAndItsButton) {
    addComponents(6, {"a", "b", "x", "c", "d", "x"});
    for (const bool byEnter : {true, false}) {
        SCOPED_TRACE(byEnter ? "Enter in the field" : "the Find button");
        ed().pos = {7.0f, 9.0f};
        ed().askFindComponentByName("x");
        auto dialog = openDialog();
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->form->rows.size(), 3u);
        auto name = field<editor::SubmitLineEdit>(*dialog, 0);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text, "x");
        EXPECT_EQ(root().focus.lock(), name);
        // The field is already in editing state when the dialog opens, so Enter reaches it without
        // a click first.
        EXPECT_TRUE(name->editing);
        auto occurrence = field<wy::ui::SpinBox>(*dialog, 1);
        ASSERT_TRUE(occurrence);
        EXPECT_EQ(occurrence->minimum, 0);
        EXPECT_EQ(occurrence->maximum, 1048576);
        EXPECT_EQ(occurrence->value, 0);
        auto check = field<wy::ui::CheckBox>(*dialog, 2);
        ASSERT_TRUE(check);
        EXPECT_FALSE(check->checked);
        // Occurrence 1 is slot 5 at x 50, giving 150. The default 0 would stop at slot 2 and give
        // 180, so the spin box value is shown to be used.
        occurrence->setValue(1);
        check->setChecked(true);
        if (byEnter)
            tap(keys::Enter);
        else
            click(*button(*dialog, 0));
        EXPECT_TRUE(root().items.empty());
        EXPECT_FLOAT_EQ(ed().pos.x, 200.0f - 50.0f);
        EXPECT_EQ(selected(), std::vector<std::uint32_t>{5});
    }
}

TEST_F(FindDialogs, AnEmptyNameFindsNothing) {
    // Both names equal the empty search text, so a plain comparison would match; the search has to
    // refuse an empty name itself. Accepting still closes the dialog.
    addComponents(2, {"", ""});
    ed().askFindComponentByName("");
    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    click(*button(*dialog, 0));
    EXPECT_TRUE(root().items.empty());
    EXPECT_FLOAT_EQ(ed().pos.x, 7.0f);
    EXPECT_TRUE(selected().empty());
}

// --- Script choice -----------------------------------------------------------------------------------

class ScriptChoice : public FindDialogs {
protected:
    // Plain concatenation, so the driver's base path has to end in a separator.
    std::string scripts() { return driver.base() + "scripts/simulation/"; }
    std::string choiceFile() { return driver.base() + "scripts/current_sim_script.txt"; }
    void makeScripts() {
        fs::create_directories(scripts());
        // Created out of order and with one other extension, so that both sorting and filtering
        // show in the list.
        for (const char* name : {"b.lua", "a.lua", "c.txt"}) core::writeFile(scripts() + name, "-- script\n");
    }
    // The returned function captures the fixture and must not be called after the test ends.
    std::function<void()> counting() {
        return [this] { ++continuations; };
    }
    std::shared_ptr<wy::ui::ComboBox> list(FormDialog& dialog) { return field<wy::ui::ComboBox>(dialog, 0); }
    int continuations = 0;
};

TEST_F(ScriptChoice, TheListHoldsTheLuaScriptsInOrderWithTheDocumentsCurrent) {
    makeScripts();
    struct Case {
        std::string current;
        int index;
    };
    // The current script is matched with case, so "B.lua" is not found and falls back to entry 0,
    // as does an empty name.
    for (const Case& c : std::vector<Case>{{"b.lua", 1}, {"a.lua", 0}, {"B.lua", 0}, {"", 0}}) {
        SCOPED_TRACE(c.current);
        ed().simScript = c.current;
        ed().askScriptFile(nullptr);
        auto dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title, "script.select_title");
        auto box = list(*dialog);
        ASSERT_TRUE(box);
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(0), "a.lua");
        EXPECT_EQ(box->itemText(1), "b.lua");
        EXPECT_EQ(box->currentIndex(), c.index);
        EXPECT_EQ(button(*dialog, 0)->text, "common.save_short");
        EXPECT_EQ(button(*dialog, 1)->text, "common.cancel");
        dialog->done(0);
    }
}

TEST_F(ScriptChoice, AcceptingStoresAndWritesTheChoiceThenContinuesOnce) {
    makeScripts();
    ed().simScript = "a.lua";
    // The old content is longer than the new, so reading back exactly "b.lua" proves the file is
    // replaced, not appended to, and has no trailing newline.
    core::writeFile(choiceFile(), "a.lua\nold\n");
    ed().askScriptFile(counting());
    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    list(*dialog)->setCurrentIndex(1);
    click(*button(*dialog, 0));
    EXPECT_TRUE(root().items.empty());
    EXPECT_EQ(ed().simScript, "b.lua");
    EXPECT_EQ(core::readFile(choiceFile()), "b.lua");
    EXPECT_EQ(continuations, 1);
    // Further frames would expose a continuation that stays queued and runs again.
    driver.frames(2);
    EXPECT_EQ(continuations, 1);
}

TEST_F(ScriptChoice, NoScriptsOrCancelChangeNothingAndRunNothing) {
    // The pass without scripts must come first, because the files made for the second pass stay on
    // disk.
    for (const bool withScripts : {false, true}) {
        SCOPED_TRACE(withScripts ? "cancel" : "empty list, accepted");
        if (withScripts) makeScripts();
        ed().simScript = "kept.lua";
        ed().askScriptFile(counting());
        auto dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(list(*dialog)->count(), withScripts ? 2 : 0);
        if (withScripts) {
            // Picks another entry before Escape, so a choice stored on selection rather than on
            // acceptance would be noticed.
            list(*dialog)->setCurrentIndex(1);
            tap(keys::Escape);
        } else {
            click(*button(*dialog, 0));
        }
        EXPECT_TRUE(root().items.empty());
        EXPECT_EQ(ed().simScript, "kept.lua");
        EXPECT_FALSE(fs::exists(choiceFile()));
        EXPECT_EQ(continuations, 0);
        EXPECT_EQ(ed().simulationMode, 0);
    }
}

TEST_F(ScriptChoice, AnUnwritableChoiceFileIsSkippedSilently) {
    makeScripts();
    fs::create_directories(choiceFile()); // the path is taken by a folder
    ed().askScriptFile(counting());
    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    list(*dialog)->setCurrentIndex(1);
    click(*button(*dialog, 0));
    // The choice is kept in the editor and the continuation runs even though the write fails; only
    // the stored file is lost.
    EXPECT_EQ(ed().simScript, "b.lua");
    EXPECT_EQ(continuations, 1);
    EXPECT_TRUE(fs::is_directory(choiceFile()));
    EXPECT_TRUE(driver.log.errors.empty());
}

TEST_F(ScriptChoice, NothingOpensWithoutARuntime) {
    makeScripts();
    addComponents(2);
    // Only the editor's pointer is cleared. The fixture's runtime lives on, so its root can still
    // be checked for stray dialogs.
    ed().uiRuntime = nullptr;
    ed().askScriptFile(counting());
    ed().askFindComponentByID();
    ed().askFindComponentByName("c1");
    EXPECT_TRUE(root().items.empty());
    EXPECT_EQ(continuations, 0);
    EXPECT_EQ(ed().simScript, "");
}

TEST_F(ScriptChoice, CtrlF1ChoosesTheScriptThenEntersLuaSimulation) {
    makeScripts();
    // Control stays down through the frame that handles F1, so the key is seen as a combination.
    driver.hold(keys::Control);
    driver.tap(keys::F1);
    driver.frame();
    driver.release(keys::Control);
    // The key press only requests the dialog; it is absent after the first frame and appears in
    // the following one.
    EXPECT_TRUE(root().items.empty());
    driver.frame();
    auto dialog = openDialog();
    ASSERT_TRUE(dialog) << "open in the next frame";
    EXPECT_EQ(ed().simulationMode, 0);
    // Taken while the dialog is open, so the later difference of 1 covers only entering the
    // simulation: the circuit index is built exactly once.
    const std::uint32_t builds = ed().circuitIndex.generation;
    list(*dialog)->setCurrentIndex(1);
    click(*button(*dialog, 0));
    EXPECT_EQ(ed().simScript, "b.lua");
    EXPECT_EQ(core::readFile(choiceFile()), "b.lua");
    EXPECT_EQ(ed().simulationMode, 2);
    // The click helper already ran a frame, so the requested tool and the tool in use must both be
    // the Lua one by now.
    EXPECT_EQ(ed().requestedToolKind, static_cast<int>(ToolKind::LuaSim));
    ASSERT_TRUE(ed().currentTool);
    EXPECT_EQ(ed().currentTool->kind(), ToolKind::LuaSim);
    EXPECT_EQ(ed().circuitIndex.generation, builds + 1);
}

} // namespace
