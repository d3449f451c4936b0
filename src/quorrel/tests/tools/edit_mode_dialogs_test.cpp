// The edit-mode tool's dialogs on the panel test kit's runtime: the group, component and net names
// typed into the first field and accepted with Enter, the colour swatches clicked through the router,
// and copies of a placement from a placement file, with their history steps and their error lines.
#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"
#include "test_support/current_dir.h"
#include "test_support/temp_dir.h"

#include "dialog_widgets.h"
#include "edit_mode_tool.h"
#include "editor.h"
#include "form_dialog.h"

#include "core/files.h"
#include "editor/history.h"
#include "editor/record_delta.h"
#include "editor/workspace.h"
#include "platform/key_codes.h"
#include "wyui/box_layout.h"
#include "wyui/combo_box.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace keys = input::keys;
using editor::Component;
using editor::ComponentType;
using editor::FormDialog;
using editor::ToolEditMode;
using quorrel_test::PanelKit;
using quorrel_test::TracedSample;

constexpr int kLeft = 0;
// Three entries: inv with two positions, one of them fractional and negative, nand with one, and x
// with none. Without a name filter this makes three copies.
constexpr const char* kCells =
    R"([{"name":"inv","pos":[[3.9,-2.7],[32,0]]},{"name":"nand","pos":[[64,64]]},{"name":"x"}])";
// Compared exactly, both with the log and, plus a newline, with standard error.
constexpr const char* kCannotPlace = "Instantiate: cannot place a linked duplicate of this component";

// Holds a traced sample circuit, a tool and a UI runtime. A test sets a hover target or a
// selection, opens a dialog through opened(), works it with submit() or click(), and then reads
// the document, the history and the open items.
class EditDialogs : public testing::Test {
protected:
    EditDialogs() {
        // Clicks are given in widget positions, so the driver's viewport takes the kit's size.
        kit.driver.viewport = {static_cast<float>(PanelKit::kWidth), static_cast<float>(PanelKit::kHeight)};
    }

    // The order of these members matters, since they are built in this order: ed refers into kit,
    // s is built in ed, and the tool takes ed.
    PanelKit kit;
    editor::Editor& ed = kit.ed();
    TracedSample s = quorrel_test::makeTracedSample(ed);
    ToolEditMode tool{ed};
    test_support::TempDir files;

    wy::ui::UiRoot& root() { return kit.ui().uiRoot(); }
    editor::Context& top() { return *ed.current; }

    // The dialog the call opened, null when it opened none.
    template <class Open>
    std::shared_ptr<FormDialog> opened(Open open) {
        // Comparing the counts keeps a dialog that was already open from passing as the new one.
        const std::size_t before = root().items.size();
        open();
        if (root().items.size() == before) return nullptr;
        return std::dynamic_pointer_cast<FormDialog>(root().items.back().widget);
    }
    // Null when the field is of another type, while a row past the end throws from at(). Callers
    // check the pointer where the type is part of the test.
    template <class T>
    static std::shared_ptr<T> field(FormDialog& d, std::size_t row) {
        return std::dynamic_pointer_cast<T>(d.form->rows.at(row).field);
    }
    // Types the text into the focused first field and presses Enter there.
    void submit(FormDialog& d, const std::string& text) {
        // setText replaces the prefilled text as a whole, and only Enter goes through the driver.
        // A failed ASSERT here leaves this helper, not the test that called it.
        auto first = field<editor::SubmitLineEdit>(d, 0);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->hasFocus);
        first->setText(text);
        kit.driver.tap(keys::Enter);
        kit.driver.frame();
    }
    // Clicks the widget's centre. The tests click straight after opening, with no frame between,
    // so the dialog must have its layout by the time the call returns.
    void click(const wy::ui::Widget& w) {
        kit.driver.click(kLeft, {static_cast<float>(w.pos.x + w.size.width / 2),
                                 static_cast<float>(w.pos.y + w.size.height / 2)});
        kit.driver.frame();
    }
    std::uint32_t entries() const { return static_cast<std::uint32_t>(ed.history.entries.size()); }
    // Needs at least one entry: with none, entries() - 1 would wrap round to the largest index.
    std::string lastEntry() const { return ed.history.entryName(entries() - 1); }
    // 99 means that the last entry is not a record delta, a value no test expects. The tests
    // expect 1 for steps that touch group definitions and 0 for component and net names.
    std::uint32_t lastScope() const {
        const auto* r = dynamic_cast<const editor::RecordDelta*>(ed.history.entries.back().record.get());
        return r != nullptr ? r->scope : 99;
    }
    // A new group placement at p with its own definition of that name.
    std::uint32_t newGroup(core::Vec2 p, const std::string& name) {
        // Returns the component's index, not the definition's. The definition is reached through
        // the component's group_index.
        const std::uint32_t g = top().addComponent(ComponentType::Group, p, 0, true);
        ed.group_defs.at(top().components[g].group_index).name = name;
        return g;
    }
    // Placements that share a definition give the same name here.
    std::string defName(std::uint32_t component) {
        return ed.group_defs.at(top().components.at(component).group_index).name;
    }
    // Each call overwrites the same file, so an earlier content must have been read before the
    // next call.
    std::string cellsFile(const std::string& content) {
        core::writeFile(files.file("cells.json"), content);
        return files.file("cells.json");
    }
    // The placeholder text makes a missing label show up as a plain mismatch instead of a null
    // access.
    static std::string label(FormDialog& d, std::size_t row) {
        auto l = std::dynamic_pointer_cast<wy::ui::Label>(d.form->rows.at(row).label);
        return l != nullptr ? l->text : "<no label>";
    }
};

// --- Names -------------------------------------------------------------------------------------------

TEST_F(EditDialogs, GroupNameGoesToTheTargetsAndTheSelectionsDefinitionsInOneStep) {
    const std::uint32_t target = newGroup({500, 300}, "a");
    const std::uint32_t c = newGroup({600, 300}, "c");
    top().componentsSelectAll(false);
    // The target is left out of the selection, so the rename has to cover both the hovered group
    // and the selected ones.
    top().selectComponents({s.buf, s.bufOverImage, c}, true);
    tool.hoverGroup = target;
    const std::uint32_t before = entries();

    auto d = opened([&] { tool.askSetGroupName(); });
    ASSERT_NE(d, nullptr);
    // No catalog is loaded here, so texts appear as their keys.
    EXPECT_EQ(d->title, "popup.set_group_name");
    EXPECT_EQ(label(*d, 0), "group.name");
    EXPECT_EQ(field<editor::SubmitLineEdit>(*d, 0)->text, "a");
    EXPECT_EQ(d->buttons->children.size(), 2u) << "save and cancel";
    submit(*d, "alu");

    EXPECT_TRUE(root().items.empty());
    for (const std::uint32_t g : {target, c, s.buf, s.bufOverImage}) EXPECT_EQ(defName(g), "alu") << g;
    ASSERT_EQ(entries(), before + 1);
    EXPECT_EQ(lastEntry(), "rename group");
    EXPECT_EQ(lastScope(), 1u);

    // One undo gives each definition its own former name back, so the step has to hold the names
    // separately.
    ed.history.undo();
    EXPECT_EQ(defName(target), "a");
    EXPECT_EQ(defName(c), "c");
    EXPECT_EQ(defName(s.buf), "buf");

    // An empty name is stored as it is.
    ed.history.dropRedo();
    // With the selection cleared, only the hovered target is renamed and c keeps its name.
    top().componentsSelectAll(false);
    d = opened([&] { tool.askSetGroupName(); });
    ASSERT_NE(d, nullptr);
    submit(*d, "");
    EXPECT_EQ(defName(target), "");
    EXPECT_EQ(defName(c), "c");
    EXPECT_EQ(lastEntry(), "rename group");
}

TEST_F(EditDialogs, ComponentNameOfAnyTypeAndATargetRemovedWhileOpen) {
    // The component name dialog follows hoverComponent, not hoverGroup, and takes components that
    // are no group, here an input named "a".
    tool.hoverComponent = s.input;
    auto d = opened([&] { tool.askRename(); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title, "popup.set_component_name");
    EXPECT_EQ(label(*d, 0), "group.name");
    EXPECT_EQ(field<editor::SubmitLineEdit>(*d, 0)->text, "a");
    submit(*d, "");
    EXPECT_EQ(top().components[s.input].name, "");
    EXPECT_EQ(lastEntry(), "rename component");
    EXPECT_EQ(lastScope(), 0u);

    tool.hoverComponent = s.nmos;
    d = opened([&] { tool.askRename(); });
    ASSERT_NE(d, nullptr);
    // The component goes while its dialog is open, so accepting has to check the index again. The
    // text and the entry count are taken after the removal, so they measure the accept alone.
    ASSERT_TRUE(top().removeComponent(s.nmos));
    const std::string text = ed.documentText("");
    const std::uint32_t before = entries();
    submit(*d, "renamed");
    EXPECT_TRUE(root().items.empty());
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ed.documentText(""), text);
}

TEST_F(EditDialogs, NetNameDialogTellsTheNetsSizeAndNamesTheWholeNet) {
    // Loads the English texts for this test, since the size line needs real singular and plural
    // forms.
    quorrel_test::ScopedCatalog catalog(std::string(QUORREL_SOURCE_DIR) + "/assets/lang", "en");
    // A net of its own with two vertices, one wire and no component, apart from the sample's nets.
    const std::uint32_t u = top().addVertex();
    const std::uint32_t v = top().addVertex();
    top().vertices[u].pos = {700, 400};
    top().vertices[v].pos = {760, 400};
    top().connectVertices(u, v);
    const std::uint32_t freed = top().addVertex();
    top().removeVertex(freed);

    // Three kinds of bad vertex: a removed one, the first index past the end, and the invalid
    // index. None may open a dialog.
    for (const std::uint32_t bad : {freed, static_cast<std::uint32_t>(top().vertices.size()), InvalidIndex}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(opened([&] { tool.askSetNetName(bad); }), nullptr);
    }

    struct Case {
        std::uint32_t vertex;
        const char* size;
    };
    // The inverter's nets: a joins the input to the gate, y the drain to the output and the pull-up.
    for (const Case& k : {Case{v, "1 wire, 0 components"}, Case{s.netA, "2 wires, 2 components"},
                          Case{s.netY, "3 wires, 3 components"}}) {
        SCOPED_TRACE(k.size);
        auto d = opened([&] { tool.askSetNetName(k.vertex); });
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->title, "Name net");
        ASSERT_EQ(d->form->rows.size(), 2u);
        EXPECT_EQ(label(*d, 0), "Name");
        EXPECT_EQ(label(*d, 1), "Net");
        EXPECT_EQ(field<wy::ui::Label>(*d, 1)->text, k.size);
        // Closed without accepting, so the net of u and v is still unnamed when it is opened again
        // below.
        d->done(0);
    }

    // Opened from u, but the name must reach v too, in a single history entry.
    auto d = opened([&] { tool.askSetNetName(u); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field<editor::SubmitLineEdit>(*d, 0)->text, "");
    const std::uint32_t before = entries();
    submit(*d, "clk");
    EXPECT_EQ(top().netName(u), "clk");
    EXPECT_EQ(top().netName(v), "clk");
    EXPECT_EQ(entries(), before + 1);
    EXPECT_EQ(lastEntry(), "rename net");
    EXPECT_EQ(lastScope(), 0u);

    // Opened from the other end of the wire, the dialog must be filled with the name given through
    // u.
    d = opened([&] { tool.askSetNetName(v); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field<editor::SubmitLineEdit>(*d, 0)->text, "clk") << "the net's current name";
    d->done(0);
}

// The editor may replace its tool while a dialog is open: the handlers hold the editor alone.
TEST_F(EditDialogs, AcceptingAfterTheToolWentStillWorks) {
    // A second tool, because the fixture's own lives until the test ends. It is destroyed between
    // opening and accepting, so a handler that kept its address would use freed memory.
    auto gone = std::make_unique<ToolEditMode>(ed);
    gone->hoverComponent = s.output;
    auto d = opened([&] { gone->askRename(); });
    ASSERT_NE(d, nullptr);
    gone.reset();
    submit(*d, "q");
    EXPECT_EQ(top().components[s.output].name, "q");
    EXPECT_EQ(lastEntry(), "rename component");
}

// --- Colour ------------------------------------------------------------------------------------------

TEST_F(EditDialogs, ColourSwatchesInThePalettesOrderWithoutAnAcceptButton) {
    auto d = opened([&] { tool.askSetGroupColor(true); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title, "popup.set_group_color");
    ASSERT_EQ(d->form->rows.size(), 1u);
    EXPECT_EQ(label(*d, 0), "group.color");
    auto box = field<wy::ui::HBoxLayout>(*d, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->spacing, 6);
    ASSERT_EQ(box->children.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        auto swatch = std::dynamic_pointer_cast<editor::SwatchButton>(box->children[i]);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->color, editor::layerPalette[i]);
        EXPECT_EQ(swatch->size.width, 28);
        EXPECT_EQ(swatch->size.height, 20);
    }
    // Without margins the first swatch starts at the box's left edge, and the second one 28 + 6 =
    // 34 further right.
    EXPECT_EQ(box->margins, (wy::ui::Margins{0, 0, 0, 0}));
    EXPECT_EQ(box->children[0]->pos.x, box->pos.x);
    EXPECT_EQ(box->children[1]->pos.x - box->children[0]->pos.x, 28 + 6);
    // The one button is cancel. Clicking a swatch is itself the acceptance.
    ASSERT_EQ(d->buttons->children.size(), 1u);
    d->done(0);
}

TEST_F(EditDialogs, ASwatchClickColoursTheSelectedPlacementsOrTheTargetAndCloses) {
    const std::uint32_t other = newGroup({600, 300}, "other");
    // allSelected is the argument given to the tool. When true, the selection is coloured and the
    // target ignored; when false, the target alone is coloured and the selection ignored.
    // Components that are no group placement are skipped in both.
    struct Case {
        const char* name;
        bool allSelected;
        std::vector<std::uint32_t> selected;
        std::uint32_t target;
        std::vector<std::uint32_t> coloured;
    };
    const std::vector<Case> cases = {
        {"two selected placements", true, {s.buf, other, s.nmos}, s.bufOverImage, {s.buf, other}},
        {"none selected", true, {s.nmos}, s.buf, {}},
        {"the target alone", false, {s.buf}, other, {other}},
        {"a target that is no placement", false, {s.buf}, s.nmos, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one document, so colours and selection are reset first. An index of 3
        // can then come only from this case's click.
        for (Component& c : top().components) c.color_index = 0;
        top().componentsSelectAll(false);
        top().selectComponents(k.selected, true);
        tool.hoverGroup = k.target;
        const std::uint32_t before = entries();
        auto d = opened([&] { tool.askSetGroupColor(k.allSelected); });
        ASSERT_NE(d, nullptr);
        auto box = field<wy::ui::HBoxLayout>(*d, 0);
        // The swatch's place in the row is the colour index that gets stored, here 3.
        click(*box->children.at(3));
        EXPECT_TRUE(root().items.empty()) << "closed";
        // The root has dropped the dialog by now, but the shared pointer from opened() keeps it
        // alive, so its result can still be read.
        EXPECT_EQ(d->result, 1);
        for (std::uint32_t c = 0; c < top().components.size(); ++c) {
            const bool coloured = std::find(k.coloured.begin(), k.coloured.end(), c) != k.coloured.end();
            EXPECT_EQ(top().components[c].color_index, coloured ? 3 : 0) << c;
        }
        // With nothing to colour, the dialog still closes as accepted but must not leave an empty
        // step in the history.
        if (k.coloured.empty()) {
            EXPECT_EQ(entries(), before);
        } else {
            EXPECT_EQ(entries(), before + 1);
            EXPECT_EQ(lastEntry(), "set group colour");
        }
    }
}

// --- Refusals ----------------------------------------------------------------------------------------

TEST_F(EditDialogs, NothingOpensWithoutARuntimeOrATarget) {
    // Both targets are valid, so the missing runtime is the only reason for the calls below to
    // open nothing.
    tool.hoverGroup = s.buf;
    tool.hoverComponent = s.buf;
    ed.uiRuntime = nullptr;
    tool.askSetGroupName();
    tool.askRename();
    tool.askSetNetName(s.netA);
    tool.askSetGroupColor(true);
    tool.askInstantiateGroup("cells.json", "buf");
    ed.uiRuntime = &kit.ui();
    EXPECT_TRUE(root().items.empty());

    // No group under the cursor, a component that is no placement, an index past the components.
    for (const std::uint32_t none :
         {InvalidIndex, s.nmos, static_cast<std::uint32_t>(top().components.size())}) {
        SCOPED_TRACE(none);
        tool.hoverGroup = none;
        EXPECT_EQ(opened([&] { tool.askSetGroupName(); }), nullptr);
    }
    // An nmos is not in this list, because these two dialogs accept a component of any type.
    for (const std::uint32_t none : {InvalidIndex, static_cast<std::uint32_t>(top().components.size())}) {
        SCOPED_TRACE(none);
        tool.hoverComponent = none;
        EXPECT_EQ(opened([&] { tool.askRename(); }), nullptr);
        EXPECT_EQ(opened([&] { tool.askInstantiateGroup("cells.json", ""); }), nullptr);
    }
    // Refusing is silent: no line may reach the log.
    EXPECT_TRUE(kit.driver.log.lines.empty());
}

TEST_F(EditDialogs, CancelChangesNothing) {
    // Each dialog in the list needs one of these targets or the net's vertex, so all of them open.
    tool.hoverGroup = tool.hoverComponent = s.buf;
    const std::string text = ed.documentText("");
    const std::uint32_t before = entries();
    for (auto open : std::vector<std::function<void()>>{
             [&] { tool.askSetGroupName(); }, [&] { tool.askRename(); }, [&] { tool.askSetNetName(s.netA); },
             [&] { tool.askSetGroupColor(true); },
             [&] { tool.askInstantiateGroup(cellsFile(kCells), ""); }}) {
        auto d = opened(open);
        ASSERT_NE(d, nullptr);
        // Cancel is the last button, and in the colour dialog the only one.
        auto cancel = d->buttons->children.back();
        click(*cancel);
        EXPECT_TRUE(root().items.empty());
        EXPECT_EQ(d->result, 0);
    }
    // Checked once after all the dialogs, so a change made by any of them would show.
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ed.documentText(""), text);
}

// --- Copies from a placement file ------------------------------------------------------------------

class Instantiate : public EditDialogs {
protected:
    // The valid components now, by index.
    std::set<std::uint32_t> live() {
        // A set, so that two snapshots can be compared by index.
        std::set<std::uint32_t> set;
        for (std::uint32_t c = 0; c < top().components.size(); ++c)
            if (top().components[c].valid()) set.insert(c);
        return set;
    }
    // Runs the worker on the placement `target`, returns the components it added in index order, and
    // keeps what it wrote on standard error.
    std::vector<std::uint32_t> run(std::uint32_t target, const std::string& file, const std::string& group,
                                   bool linked, float scale) {
        // The copies are the indices valid afterwards but not before. A slot that was free before
        // and is used again counts as added.
        const std::set<std::uint32_t> before = live();
        // GoogleTest allows one capture of standard error at a time, so run() must not be called
        // while another one is open.
        testing::internal::CaptureStderr();
        // Calls the worker without a dialog, so the scale arrives as a number and no text is
        // parsed.
        ToolEditMode::instantiateGroupFromFile(tool, target, file, group, linked, scale);
        err = testing::internal::GetCapturedStderr();
        std::vector<std::uint32_t> added;
        for (const std::uint32_t c : live())
            if (before.count(c) == 0) added.push_back(c);
        return added;
    }
    core::Vec2 pos(std::uint32_t c) { return top().components.at(c).pos; }

    // What the latest run() wrote; each run replaces it.
    std::string err;
};

TEST_F(Instantiate, IndependentCopiesAtTheScaledTruncatedPositionsInOneStep) {
    const std::string file = cellsFile(kCells);
    const std::string text = ed.documentText("");
    const std::uint32_t before = entries();
    const std::size_t definitions = ed.group_defs.size();

    // The name selects inv alone, so its two positions make two copies.
    const std::vector<std::uint32_t> copies = run(s.buf, file, "inv", false, 2.0f);
    EXPECT_EQ(err, "");
    ASSERT_EQ(copies.size(), 2u);
    // [3.9, -2.7] counts as (3, -2) before scaling; nothing is snapped to the grid of 16.
    std::vector<core::Vec2> at = {pos(copies[0]), pos(copies[1])};
    // Sorted by x, so the checks do not depend on which copy got the lower index.
    std::sort(at.begin(), at.end(), [](core::Vec2 a, core::Vec2 b) { return a.x < b.x; });
    // 3 * 2 = 6 and -2 * 2 = -4. Scaling before truncating would give 7 and -5.
    EXPECT_EQ(at[0], core::Vec2(6, -4));
    EXPECT_EQ(at[1], core::Vec2(64, 0));
    const Component& a = top().components[copies[0]];
    const Component& b = top().components[copies[1]];
    EXPECT_EQ(a.type, ComponentType::Group);
    // An index at or past the old count shows that the definition is new. The two copies do not
    // share one with each other either.
    EXPECT_GE(a.group_index, definitions);
    EXPECT_GE(b.group_index, definitions);
    EXPECT_NE(a.group_index, b.group_index);
    EXPECT_EQ(ed.group_defs.at(a.group_index).name, "buf");
    ASSERT_EQ(entries(), before + 1);
    EXPECT_EQ(lastEntry(), "instantiate group");
    EXPECT_EQ(lastScope(), 1u);

    // A single undo removes both copies together with their definitions.
    ed.history.undo();
    EXPECT_EQ(ed.documentText(""), text);
}

TEST_F(Instantiate, TheGroupNameChoosesTheEntries) {
    const std::string file = cellsFile(kCells);
    struct Case {
        const char* group;
        std::size_t copies;
    };
    // An empty name takes every entry: two positions from inv, one from nand, none from x. The
    // name "in" finds nothing, so a name must match as a whole.
    for (const Case& k : {Case{"", 3}, Case{"nand", 1}, Case{"x", 0}, Case{"in", 0}}) {
        SCOPED_TRACE(k.group);
        const std::uint32_t before = entries();
        EXPECT_EQ(run(s.buf, file, k.group, false, 1.0f).size(), k.copies);
        EXPECT_EQ(err, "");
        // A run that places nothing adds no history step.
        EXPECT_EQ(entries(), before + (k.copies > 0 ? 1 : 0));
    }
}

TEST_F(Instantiate, LinkedCopiesShareTheDefinitionAndContents) {
    const std::string file = cellsFile(kCells);
    // Copied by value, since adding components may move the array that holds the source.
    const Component source = top().components[s.buf];
    const std::size_t placements = ed.countPlacements(source.context_index);
    const std::vector<std::uint32_t> copies = run(s.buf, file, "inv", true, 1.0f);
    ASSERT_EQ(copies.size(), 2u);
    for (const std::uint32_t c : copies) {
        EXPECT_EQ(top().components[c].group_index, source.group_index);
        EXPECT_EQ(top().components[c].context_index, source.context_index);
    }
    // Both copies count as further placements of the source's own level.
    EXPECT_EQ(ed.countPlacements(source.context_index), placements + 2);
    EXPECT_EQ(lastEntry(), "instantiate group");
}

TEST_F(Instantiate, FileRoots) {
    struct Case {
        const char* name;
        const char* content;
        std::vector<core::Vec2> at;
    };
    // An object root is walked through its members like an array, and a number root has no
    // entries. A coordinate that is text reads as 0, true as 1, and a missing one as 0, so
    // ["q",true] becomes (0, 1) and [5] becomes (5, 0). None of these cases is reported as an
    // error.
    const std::vector<Case> cases = {
        {"an object root", R"({"a":{"name":"inv","pos":[[1,1]]}})", {{1, 1}}},
        {"a number root", "42", {}},
        {"no pos", R"([{"name":"inv"},{"name":"inv","pos":[]}])", {}},
        {"unreadable coordinates", R"([{"name":"inv","pos":[["q",true],[5]]}])", {{0, 1}, {5, 0}}},
        {"a numeric name", R"([{"name":7,"pos":[[2,2]]}])", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<std::uint32_t> copies = run(s.buf, cellsFile(k.content), "inv", false, 1.0f);
        EXPECT_EQ(err, "");
        ASSERT_EQ(copies.size(), k.at.size());
        std::vector<core::Vec2> at;
        for (const std::uint32_t c : copies) at.push_back(pos(c));
        for (const core::Vec2 p : k.at)
            EXPECT_NE(std::find(at.begin(), at.end(), p), at.end()) << p.x << "," << p.y;
    }
    // A name read as text matches its number's text.
    EXPECT_EQ(run(s.buf, cellsFile(R"([{"name":7,"pos":[[2,2]]}])"), "7", false, 1.0f).size(), 1u);
}

TEST_F(Instantiate, AnUnreadableFileIsReportedAndChangesNothing) {
    // The working directory becomes the temporary one, so that bare file names resolve there and
    // appear unchanged in the message.
    test_support::CurrentDirectory inFiles(files.path());
    // Valid up to the point where it breaks off, so reading succeeds and parsing fails. The other
    // name has no file at all; both must give the same kind of line.
    core::writeFile(files.file("broken.json"), "[{\"name\":");
    const std::string text = ed.documentText("");
    const std::uint32_t before = entries();
    for (const char* name : {"nofile.json", "broken.json"}) {
        SCOPED_TRACE(name);
        kit.driver.log.errors.clear();
        EXPECT_TRUE(run(s.buf, name, "", false, 1.0f).empty());
        const std::string start = std::string("Instantiate: cannot read '") + name + "': ";
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(err.rfind(start, 0), 0u) << err;
        // The extra 1 is the closing newline, so at least one character of reason must be there.
        EXPECT_GT(err.size(), start.size() + 1) << "the reason follows";
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back(), '\n');
        // The same message goes to the log without the newline and to standard error with it.
        ASSERT_EQ(kit.driver.log.errors.size(), 1u);
        EXPECT_EQ(kit.driver.log.errors[0] + "\n", err);
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ed.documentText(""), text);
}

TEST_F(Instantiate, CopiesThatCannotBeMade) {
    const std::string file = cellsFile(kCells);
    const std::uint32_t before = entries();
    const std::string text = ed.documentText("");
    // A linked copy needs a group placement; an index past the components names nothing at all.
    struct Case {
        const char* name;
        std::uint32_t target;
        bool linked;
    };
    for (const Case& k :
         {Case{"linked nmos", s.nmos, true},
          Case{"past the components", static_cast<std::uint32_t>(top().components.size()), false},
          Case{"past the components, linked", InvalidIndex, true}}) {
        SCOPED_TRACE(k.name);
        kit.driver.log.errors.clear();
        // The empty name selects three positions, so going on after a failure would write three
        // lines.
        EXPECT_TRUE(run(k.target, file, "", k.linked, 1.0f).empty());
        EXPECT_EQ(err, std::string(kCannotPlace) + "\n") << "one line: the loop stops at the first failure";
        EXPECT_EQ(kit.driver.log.errors, std::vector<std::string>{kCannotPlace});
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ed.documentText(""), text);

    // Independent copies of an nmos are plain copies.
    EXPECT_EQ(run(s.nmos, file, "inv", false, 1.0f).size(), 2u);
    EXPECT_EQ(err, "");
}

TEST_F(Instantiate, AGroupPlacedInsideItselfStopsAtTheFirstCopy) {
    editor::Context& inside = *ed.contexts.at(s.bufContext);
    // Puts a linked placement of the group into the group's own level, so its contents contain the
    // group itself. Even an independent copy, which has to bring the contents along, is then
    // refused.
    ASSERT_NE(top().duplicateLinked(s.buf, inside), InvalidIndex);
    // Taken after the nested placement is made, so only the refused run is measured.
    const std::string text = ed.documentText("");
    const std::uint32_t before = entries();
    EXPECT_TRUE(run(s.buf, cellsFile(kCells), "", false, 1.0f).empty());
    EXPECT_EQ(err, std::string(kCannotPlace) + "\n");
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ed.documentText(""), text);
}

TEST_F(Instantiate, APositionBeyondTheFloatRangeIsSkipped) {
    const std::string file = cellsFile(R"([{"name":"far","pos":[[2000000000,0],[0,0],[0,-2000000000]]}])");
    // 2000000000 * 1e30 is 2e39, above the largest float of about 3.4e38. The bad x and the bad y
    // each skip their own position, and the good one between them is still placed, unlike a copy
    // that cannot be made, which ends the loop.
    const std::vector<std::uint32_t> copies = run(s.buf, file, "far", false, 1e30f);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(pos(copies[0]), core::Vec2(0, 0));
    EXPECT_EQ(err,
              "Instantiate: position out of range, skipped\nInstantiate: position out of range, skipped\n");
    EXPECT_EQ(kit.driver.log.errors.size(), 2u);
    EXPECT_EQ(lastEntry(), "instantiate group");
}

// The dialog: its rows, the scale read from text, the copy kind.
TEST_F(Instantiate, TheDialogReadsTheScaleAndTheCopyKind) {
    const std::string file = cellsFile(R"([{"name":"inv","pos":[[32,8]]}])");
    tool.hoverComponent = s.buf;
    {
        auto d = opened([&] { tool.askInstantiateGroup("cells.json", "buf"); });
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->title, "popup.instantiate_group");
        ASSERT_EQ(d->form->rows.size(), 4u);
        EXPECT_EQ(label(*d, 0), "popup.filename");
        EXPECT_EQ(label(*d, 1), "group.name");
        EXPECT_EQ(label(*d, 2), "popup.scale");
        EXPECT_EQ(label(*d, 3), "popup.copies");
        // The rows start from the call's arguments, a scale of 1 and independent copies.
        EXPECT_EQ(field<editor::SubmitLineEdit>(*d, 0)->text, "cells.json");
        EXPECT_EQ(field<wy::ui::LineEdit>(*d, 1)->text, "buf");
        EXPECT_EQ(field<wy::ui::LineEdit>(*d, 2)->text, "1");
        auto kind = field<wy::ui::ComboBox>(*d, 3);
        ASSERT_EQ(kind->count(), 2);
        EXPECT_EQ(kind->currentIndex(), 0);
        EXPECT_EQ(kind->itemText(0), "popup.independent_copies");
        EXPECT_EQ(kind->itemText(1), "popup.linked_placements");
        ASSERT_EQ(d->buttons->children.size(), 2u);
        d->done(0);
    }

    struct Case {
        const char* scale;
        float used;
        bool bad;
    };
    // The leading number counts: blanks before it and text after it are ignored, and hexadecimal
    // 0x1p1 is 2. Zero and negative values are accepted, so "  -0.5" places the copy at (-16, -4).
    // Text without a number, nan, inf and 1e39, which is beyond a float, fall back to 1 with a
    // message.
    const std::vector<Case> cases = {
        {"abc", 1, true},  {"2.5x", 2.5f, false}, {"  -0.5", -0.5f, false},
        {"0", 0, false},   {"nan", 1, true},      {"inf", 1, true},
        {"1e39", 1, true}, {"", 1, true},         {"0x1p1", 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        auto d = opened([&] { tool.askInstantiateGroup(file, "inv"); });
        ASSERT_NE(d, nullptr);
        // Set before submit(), because Enter in the first field accepts the whole dialog.
        field<wy::ui::LineEdit>(*d, 2)->setText(k.scale);
        kit.driver.log.errors.clear();
        const std::set<std::uint32_t> before = live();
        testing::internal::CaptureStderr();
        submit(*d, file);
        err = testing::internal::GetCapturedStderr();
        std::vector<std::uint32_t> copies;
        for (const std::uint32_t c : live())
            if (before.count(c) == 0) copies.push_back(c);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(pos(copies[0]), core::Vec2(32 * k.used, 8 * k.used));
        // The copy kind was left at its first item, so the copy must have its own definition.
        EXPECT_NE(top().components[copies[0]].group_index, top().components[s.buf].group_index);
        const std::string line = std::string("Instantiate: bad scale '") + k.scale + "', using 1";
        EXPECT_EQ(err, k.bad ? line + "\n" : "");
        EXPECT_EQ(kit.driver.log.errors, k.bad ? std::vector<std::string>{line} : std::vector<std::string>{});
    }

    // Linked placements through the combo box.
    auto d = opened([&] { tool.askInstantiateGroup(file, "inv"); });
    ASSERT_NE(d, nullptr);
    field<wy::ui::ComboBox>(*d, 3)->setCurrentIndex(1);
    // This count rises only if the new placement shares the level; an independent copy would get a
    // level of its own.
    const std::size_t placements = ed.countPlacements(s.bufContext);
    submit(*d, file);
    EXPECT_EQ(ed.countPlacements(s.bufContext), placements + 1);
    EXPECT_EQ(lastEntry(), "instantiate group");
}

// A decimal-comma locale does not turn the scale's point into the end of the number.
TEST_F(Instantiate, TheScaleKeepsItsDecimalPointUnderAnyLocale) {
    // Kept as a string, because a later setlocale call may overwrite the text behind the returned
    // pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    const std::string file = cellsFile(R"([{"name":"inv","pos":[[32,8]]}])");
    tool.hoverComponent = s.buf;
    auto d = opened([&] { tool.askInstantiateGroup(file, "inv"); });
    // Restored before the assertion, so a failure there cannot leave the comma locale to later
    // tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_NE(d, nullptr);
    field<wy::ui::LineEdit>(*d, 2)->setText("2.5");
    const std::set<std::uint32_t> before = live();
    // Active again only around submit(), where the scale text is read.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    submit(*d, file);
    std::setlocale(LC_NUMERIC, saved.c_str());
    std::vector<std::uint32_t> copies;
    for (const std::uint32_t c : live())
        if (before.count(c) == 0) copies.push_back(c);
    ASSERT_EQ(copies.size(), 1u);
    // 2.5 * 32 = 80 and 2.5 * 8 = 20. Stopping at the point would read 2 and give (64, 16).
    EXPECT_EQ(pos(copies[0]), core::Vec2(80, 20));
}

} // namespace
