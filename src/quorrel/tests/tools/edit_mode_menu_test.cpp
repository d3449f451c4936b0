// The edit-mode tool's right-click menu on a window-less toolkit runtime: its three cases and their
// entries, the layer submenu's labels, where it opens, and the actions its entries run (the grab,
// copy and paste at the cursor, duplicates, the transistor source, the refactoring records, the level
// changes), each checked on the model and the history.
#include "tool_fixture.h"

#include "edit_mode_tool.h"

#include "core/i18n.h"
#include "editor/record_delta.h"
#include "quorrel_test/memory_clipboard.h"
#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"
#include "wyui/line_edit.h"
#include "wyui/menu.h"
#include "wyui/menu_popup.h"
#include "wyui/ui_root.h"
#include "wyui_test/widget_tree.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;
using editor::ToolEditMode;
using tool_test::kLeft;
using tool_test::kRight;
using Texts = std::vector<std::string>;
// A point of the canvas the tests leave empty.
constexpr core::Vec2 kEmpty{700, 500};
namespace keys = input::keys;

// Item texts in order, "-" for a separator.
Texts texts(const wy::ui::Menu& menu) {
    Texts out;
    for (const wy::ui::Menu::Item& item : menu.items) out.push_back(item.separator ? "-" : item.text);
    return out;
}

// The submenu with that title, null when none.
wy::ui::Menu* submenu(const wy::ui::Menu& menu, const std::string& title) {
    // Looks at this level alone and returns the first match. The pointer belongs to the item, so
    // it lasts no longer than the menu.
    for (const wy::ui::Menu::Item& item : menu.items)
        if (item.submenu && item.text == title) return item.submenu.get();
    return nullptr;
}

// An action item by text, searched depth first through the submenus.
struct Entry {
    // A null menu means not found, so test it before calling item(). The pointer does not own the
    // menu, and index counts within that menu, which may be a nested one.
    wy::ui::Menu* menu = nullptr;
    int index = -1;
    const wy::ui::Menu::Item& item() const { return menu->items[static_cast<std::size_t>(index)]; }
};
Entry findEntry(wy::ui::Menu& menu, const std::string& text) {
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        wy::ui::Menu::Item& item = menu.items[i];
        // An item with a submenu is searched but never matched by its own title, so asking for
        // "ctx.select" finds nothing. Of two actions with the same text, the first one met depth
        // first is returned.
        if (item.submenu) {
            const Entry inner = findEntry(*item.submenu, text);
            if (inner.menu != nullptr) return inner;
        } else if (!item.separator && item.text == text) {
            return {&menu, static_cast<int>(i)};
        }
    }
    return {};
}

// Public: the drawing helpers are also called by the table cases' lambdas.
class MenuTest : public ::testing::Test {
public:
    void SetUp() override {
        // The widgets are laid out before the first frame, and that frame gives the editor the
        // tool em() looks up.
        kit.layout();
        driver().frame();
    }
    quorrel_test::EditorDriver& driver() { return kit.driver; }
    editor::Editor& ed() { return kit.ed(); }
    editor::Context& ctx() { return *ed().current; }
    ToolEditMode& em() {
        auto* t = dynamic_cast<ToolEditMode*>(ed().currentTool.get());
        EXPECT_NE(t, nullptr);
        return *t;
    }
    // Unlike the helper of the same name in the gizmo tests, this one leaves the vertex unselected
    // by default.
    std::uint32_t vertexAt(core::Vec2 p, bool selected = false) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = p;
        if (selected) ctx().selectVertex(ctx().vertices[v], true);
        return v;
    }
    std::uint32_t component(ComponentType type, core::Vec2 p, bool selected = false) {
        const std::uint32_t c = ed().addComponent(type, p, 0);
        if (selected) ctx().selectComponent(ctx().components[c], true);
        return c;
    }
    // A placement of a new group of one Input, moved to p; the selection is left empty.
    std::uint32_t groupAt(core::Vec2 p) {
        // The group is made from the whole selection, so anything a test selected earlier has to
        // be cleared first or it would end up inside.
        ctx().verticesSelectAll(false);
        ctx().componentsSelectAll(false);
        component(ComponentType::Input, p, true);
        const std::uint32_t g = ed().groupFromSelection();
        // Puts the placement at p whatever position the grouping gave it. These are direct calls
        // on the model and leave no history step, which lets tests using this helper expect zero
        // entries.
        ctx().moveComponent(g, p);
        ctx().verticesSelectAll(false);
        ctx().componentsSelectAll(false);
        return g;
    }
    // The cursor rests at p, then the right button is clicked there: the menu of what lies under it.
    wy::ui::Menu& rightClick(core::Vec2 p) {
        // An open popup stands between the pointer and the canvas, so the last one is closed
        // before the next click is sent.
        if (em().contextMenu) em().contextMenu->closePopup();
        // The frame in between lets the tool find what lies under p before the button goes down,
        // and the menu's case depends on that.
        driver().moveTo(p);
        driver().frame();
        driver().click(kRight, p);
        driver().frame();
        EXPECT_TRUE(em().isContextMenuOpen());
        // A fallback for the returned reference when no menu opened; the check above has already
        // failed the test by then. The usual reference points into the tool's own menu and must
        // not be used after the next right click, which replaces that menu.
        static wy::ui::Menu none("");
        return em().contextMenu ? *em().contextMenu : none;
    }
    // Chooses the entry as the popup would: the menu finishes with its index.
    void choose(const std::string& text) {
        // A failed assertion here leaves this helper but not the calling test, which goes on to
        // its own checks.
        ASSERT_TRUE(em().contextMenu);
        const Entry e = findEntry(*em().contextMenu, text);
        ASSERT_NE(e.menu, nullptr) << text;
        // The index belongs to the menu that holds the entry, so a nested entry finishes its
        // submenu and not the top one.
        e.menu->finish(e.index);
    }
    // Counts the undone steps that still wait for a redo as well; history.position counts the
    // applied ones.
    std::uint32_t entries() { return static_cast<std::uint32_t>(ed().history.entries.size()); }
    Texts entryNames() {
        Texts names;
        for (std::uint32_t i = 0; i < entries(); ++i) names.push_back(ed().history.entryName(i));
        return names;
    }
    std::uint32_t scopeOf(std::uint32_t entry) {
        const auto* r = dynamic_cast<const editor::RecordDelta*>(ed().history.entries.at(entry).record.get());
        EXPECT_NE(r, nullptr);
        // 99 is neither of the scopes the tests expect, 0 and 1, so a record of another kind
        // cannot pass a comparison.
        return r != nullptr ? r->scope : 99;
    }
    std::uint32_t validComponents(ComponentType type) {
        return static_cast<std::uint32_t>(
            std::count_if(ctx().components.begin(), ctx().components.end(),
                          [type](const editor::Component& c) { return c.valid() && c.type == type; }));
    }
    void undo() {
        driver().hold(keys::Control);
        driver().tap('Z');
        driver().frame();
        driver().release(keys::Control);
    }

    // Two patterns are given because their results are checked: "Layer %1" with 3 reads "Layer 3".
    // Other keys have no text and show as themselves. The catalog is declared before the kit, so
    // it is in place while the kit is built and until it is gone.
    quorrel_test::ScopedCatalog catalog{"status.layer_n,Layer %1\nctx.rename_net,Rename %1\n"};
    quorrel_test::PanelKit kit;
};

// --- The cases ------------------------------------------------------------------------------------------

TEST_F(MenuTest, TheCanvasCaseAndItsSubmenus) {
    wy::ui::Menu& menu = rightClick({200, 200});
    EXPECT_EQ(menu.title, "");
    EXPECT_EQ(texts(menu), (Texts{"ctx.select", "ctx.transform", "ctx.set_layer_selection", "ctx.refactor",
                                  "-", "ctx.copy", "ctx.paste", "ctx.group_selection", "-", "ctx.duplicate",
                                  "ctx.delete", "ctx.dissolve", "ctx.merge_vertices"}));
    ASSERT_NE(submenu(menu, "ctx.select"), nullptr);
    EXPECT_EQ(texts(*submenu(menu, "ctx.select")),
              (Texts{"ctx.all", "ctx.none", "ctx.invert", "ctx.select_linked", "ctx.select_linked_wire"}));
    ASSERT_NE(submenu(menu, "ctx.transform"), nullptr);
    EXPECT_EQ(texts(*submenu(menu, "ctx.transform")), (Texts{"ctx.move", "ctx.rotate_ccw", "ctx.rotate_cw",
                                                             "ctx.flip_horizontal", "ctx.flip_vertical"}));
    ASSERT_NE(submenu(menu, "ctx.refactor"), nullptr);
    EXPECT_EQ(texts(*submenu(menu, "ctx.refactor")),
              (Texts{"ctx.split_gnd_lines", "ctx.split_vcc_lines", "ctx.invert_transistor_logic",
                     "ctx.invert_vcc_gnd", "ctx.connect_nodes_to_wires_slow", "ctx.merge_duplicates_vertices",
                     "ctx.merge_duplicates_segments", "ctx.merge_duplicates_components"}));

    struct Shortcut {
        const char* entry;
        const char* text;
    };
    const Shortcut shortcuts[] = {
        {"ctx.all", "A"},
        {"ctx.none", "Alt A"},
        {"ctx.invert", "Ctrl I"},
        {"ctx.select_linked", "L"},
        {"ctx.select_linked_wire", "Ctrl L"},
        {"ctx.move", "G"},
        {"ctx.rotate_ccw", "Shift Left"},
        {"ctx.rotate_cw", "Shift Right"},
        {"ctx.flip_horizontal", ""},
        {"ctx.split_gnd_lines", ""},
        {"ctx.copy", "Ctrl C"},
        {"ctx.paste", "Ctrl V"},
        {"ctx.group_selection", "N"},
        {"ctx.duplicate", "Shift D"},
        {"ctx.delete", "Delete"},
        {"ctx.dissolve", ""},
    };
    // findEntry goes into the submenus, so the table can mix nested entries with those of the top
    // level. An entry without a triggered signal could be shown but would do nothing when chosen.
    for (const Shortcut& s : shortcuts) {
        SCOPED_TRACE(s.entry);
        const Entry e = findEntry(menu, s.entry);
        ASSERT_NE(e.menu, nullptr);
        EXPECT_EQ(e.item().shortcut, s.text);
        EXPECT_TRUE(e.item().enabled);
        EXPECT_TRUE(e.item().triggered);
    }
}

TEST_F(MenuTest, WhatLiesUnderTheCursorChoosesTheCase) {
    const std::uint32_t g = groupAt({320, 320});
    component(ComponentType::Nmos, {96, 96});
    // Two units from the transistor's position, near enough for a cursor at (98, 96) to hit both.
    vertexAt({98, 96}); // a wire vertex under the transistor
    component(ComponentType::Input, {400, 96});
    ASSERT_EQ(ctx().components[g].type, ComponentType::Group);

    const Texts groupCase{"ctx.move_in",
                          "ctx.duplicate_linked",
                          "ctx.set_layer",
                          "ctx.selected",
                          "ctx.select",
                          "ctx.instantiate",
                          "-",
                          "ctx.edit"};
    EXPECT_EQ(texts(rightClick({320, 320})), groupCase);
    EXPECT_EQ(em().hoverGroup, g);
    // Taken after the right click, which has put a new menu in the tool.
    wy::ui::Menu& groupMenu = *em().contextMenu;
    ASSERT_NE(submenu(groupMenu, "ctx.select"), nullptr);
    EXPECT_EQ(texts(*submenu(groupMenu, "ctx.select")),
              (Texts{"ctx.select_duplicates", "ctx.select_same_names", "ctx.select_empty_names"}));
    ASSERT_NE(submenu(groupMenu, "ctx.selected"), nullptr);
    EXPECT_EQ(texts(*submenu(groupMenu, "ctx.selected")), (Texts{"ctx.set_group_name", "ctx.set_color"}));
    ASSERT_NE(submenu(groupMenu, "ctx.instantiate"), nullptr);
    EXPECT_EQ(texts(*submenu(groupMenu, "ctx.instantiate")), Texts{"ctx.instantiate_from_file"});

    const Texts transistor{"ctx.rename",       "ctx.select_ccc",   "ctx.set_layer",   "-",
                           "ctx.reset_source", "ctx.set_source_l", "ctx.set_source_r"};
    EXPECT_EQ(texts(rightClick({98, 96})), transistor) << "the component wins over the vertex";
    EXPECT_NE(em().hoverVertex, InvalidIndex) << "both were under the cursor";
    // An Input has no source to mark, so the separator and the three source entries are left out
    // while the first three stay.
    EXPECT_EQ(texts(rightClick({400, 96})), (Texts{"ctx.rename", "ctx.select_ccc", "ctx.set_layer"}))
        << "no source entries";

    // A vertex alone: its net's entry and a separator come first.
    const std::uint32_t a = vertexAt({200, 400});
    const std::uint32_t b = vertexAt({264, 400});
    ctx().connectVertices(a, b);
    wy::ui::Menu& unnamed = rightClick({200, 400});
    ASSERT_GE(unnamed.items.size(), 3u);
    EXPECT_EQ(unnamed.items[0].text, "ctx.name_net");
    EXPECT_TRUE(unnamed.items[1].separator);
    EXPECT_EQ(unnamed.items[2].text, "ctx.select");
    // Named through the far end b while the click lands on a: the name belongs to the net, so
    // either end shows it. The entry turns from "ctx.name_net" into the catalog's pattern with the
    // name filled in.
    ctx().setNetName(b, "vdd");
    EXPECT_EQ(rightClick({200, 400}).items[0].text, "Rename vdd");

    // Inside a group every case starts with the way out.
    ASSERT_TRUE(em().enterGroup(g));
    driver().frame();
    wy::ui::Menu& inside = rightClick(kEmpty);
    ASSERT_GE(inside.items.size(), 3u);
    EXPECT_EQ(inside.items[0].text, "ctx.move_out");
    EXPECT_EQ(inside.items[0].shortcut, "Backspace");
    EXPECT_TRUE(inside.items[1].separator);
    EXPECT_EQ(inside.items[2].text, "ctx.select");
    choose("ctx.move_out");
    // The path lists the placements entered on the way down, so an empty path means the root, from
    // where there is no further way out.
    EXPECT_TRUE(ed().contextPath.empty());
    EXPECT_FALSE(em().leaveGroup()) << "at the root";
}

TEST_F(MenuTest, LayerSubmenuLabels) {
    // Eleven layers, to get past the ninth: up to there a label ends in its number in brackets,
    // and from the tenth on it does not, as "Layer 10" and "poly" show. The labels count from 1,
    // the stored layer index from 0.
    const char* names[] = {"", "metal", "", "", "", "", "", "", "", "", "poly"};
    for (const char* name : names) ed().addTraceLayer(name, 0xff0080ffu);
    const std::uint32_t n = component(ComponentType::Nmos, {96, 96});
    wy::ui::Menu& canvas = rightClick({300, 300});
    ASSERT_NE(submenu(canvas, "ctx.set_layer_selection"), nullptr);
    const Texts labels = texts(*submenu(canvas, "ctx.set_layer_selection"));
    EXPECT_EQ(labels,
              (Texts{"Layer 1  (1)", "metal  (2)", "Layer 3  (3)", "Layer 4  (4)", "Layer 5  (5)",
                     "Layer 6  (6)", "Layer 7  (7)", "Layer 8  (8)", "Layer 9  (9)", "Layer 10", "poly"}));
    EXPECT_EQ(submenu(canvas, "ctx.set_layer"), nullptr);

    // The component's submenu moves that component alone.
    const std::uint32_t other = component(ComponentType::Nmos, {300, 96}, true);
    wy::ui::Menu& single = rightClick({96, 96});
    ASSERT_NE(submenu(single, "ctx.set_layer"), nullptr);
    EXPECT_EQ(texts(*submenu(single, "ctx.set_layer")), labels);
    choose("metal  (2)");
    // "metal  (2)" is the second label, which is layer index 1.
    EXPECT_EQ(ctx().components[n].layer, 1u);
    EXPECT_EQ(ctx().components[other].layer, 0u);
    EXPECT_EQ(entryNames().back(), "set component layer");

    // The selection's submenu moves the selection.
    rightClick({300, 300});
    choose("poly");
    EXPECT_EQ(ctx().components[other].layer, 10u);
    EXPECT_EQ(ctx().components[n].layer, 1u);
    EXPECT_EQ(entryNames().back(), "set layer");

    // The submenu's title stays in the menu without layers, just with nothing below it.
    ed().trace_layers.clear();
    wy::ui::Menu& none = rightClick({300, 300});
    ASSERT_NE(submenu(none, "ctx.set_layer_selection"), nullptr);
    EXPECT_TRUE(submenu(none, "ctx.set_layer_selection")->items.empty());
}

// --- Opening and closing ------------------------------------------------------------------------------

TEST_F(MenuTest, OpensAtTheTruncatedCursorAndClosesWithItsPopup) {
    // The position is set by hand and the menu opened by a direct call, because whole pixel
    // positions would not show how fractions are handled: 100.7 and 50.2 become 100 and 50.
    ed().cursor_pos_screen = {100.7f, 50.2f};
    em().openContextMenu();
    ASSERT_TRUE(em().contextMenu);
    const std::shared_ptr<wy::ui::MenuPopup> popup = em().contextMenu->shownPopup.lock();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->pos, (wy::Pos{100, 50}));
    EXPECT_EQ(popup->parentPopup, nullptr);
    EXPECT_EQ(kit.ui().uiRoot().topPopup(), popup);
    EXPECT_TRUE(em().isContextMenuOpen());

    // A new menu replaces the kept one.
    const std::weak_ptr<wy::ui::Menu> first = em().contextMenu;
    em().openContextMenu();
    EXPECT_NE(em().contextMenu, first.lock());

    em().contextMenu->closePopup();
    EXPECT_FALSE(em().isContextMenuOpen());

    // The toolkit counts window pixels: with the view scaled the menu still opens under the cursor.
    ed().settings.view_scale = 2.0f;
    em().openContextMenu();
    ASSERT_TRUE(em().contextMenu->shownPopup.lock());
    EXPECT_EQ(em().contextMenu->shownPopup.lock()->pos, (wy::Pos{201, 100}));
}

TEST_F(MenuTest, AClickOutsideClosesTheMenu) {
    rightClick({200, 200});
    driver().click(kLeft, {40, 40});
    driver().frame();
    EXPECT_FALSE(em().isContextMenuOpen());
    // Besides the popup closing, the tool must stop counting as busy, or the canvas would ignore
    // the clicks that follow.
    EXPECT_FALSE(em().isBusy()) << "the pointer is the canvas's again";
}

TEST(MenuWithoutRuntime, NothingOpens) {
    // A bare driver has no toolkit runtime attached. Both ways in are tried, the right click and
    // the direct call, and neither may leave a menu behind.
    quorrel_test::EditorDriver driver;
    driver.frame();
    driver.click(kRight, {10, 10});
    driver.frame();
    auto* tool = dynamic_cast<ToolEditMode*>(driver.ed().currentTool.get());
    ASSERT_NE(tool, nullptr);
    tool->openContextMenu();
    EXPECT_FALSE(tool->contextMenu);
    EXPECT_FALSE(tool->isContextMenuOpen());
}

TEST_F(MenuTest, EntriesOfAStaleGroupIndexDoNothing) {
    groupAt({100, 100});
    const std::uint32_t g = groupAt({320, 320});
    rightClick({320, 320});
    ASSERT_EQ(em().hoverGroup, g);
    // The drawing shrank below G after the menu opened.
    ctx().components.resize(g);
    ctx().bumpRevision();
    const std::size_t lines = driver().log.lines.size();
    for (const char* entry :
         {"ctx.move_in", "ctx.duplicate_linked", "ctx.select_duplicates", "ctx.select_same_names"}) {
        SCOPED_TRACE(entry);
        const Entry e = findEntry(*em().contextMenu, entry);
        ASSERT_NE(e.menu, nullptr);
        // Emits the signal without finishing the menu, so one open menu serves the whole loop.
        e.item().triggered->emit();
        EXPECT_TRUE(ed().contextPath.empty());
        EXPECT_EQ(ctx().components.size(), g);
        EXPECT_EQ(entries(), 0u);
    }
    // A stale group index is passed over silently; it leads to no error line, unlike the exception
    // in the next test.
    EXPECT_EQ(driver().log.lines.size(), lines) << "nothing reported";
}

TEST_F(MenuTest, AnEntryThatThrowsBecomesAnErrorLine) {
    const std::uint32_t n = component(ComponentType::Nmos, {96, 96});
    rightClick({96, 96});
    // Removes the very component the menu was opened on, so the entry works with an index past the
    // end and throws. The exception has to stop at the menu and not travel on through the toolkit.
    ctx().components.resize(n);
    choose("ctx.select_ccc");
    ASSERT_FALSE(driver().log.errors.empty());
    // rfind with position 0 tests whether the line starts with the prefix.
    EXPECT_EQ(driver().log.errors.back().rfind("context menu: ", 0), 0u) << driver().log.errors.back();
}

TEST_F(MenuTest, ARecordedEntryThatThrowsIsRolledBack) {
    // A sound transistor beside the broken one: were it inverted before the exception, the
    // rollback would have to turn it back.
    const std::uint32_t first = component(ComponentType::Nmos, {96, 96}, true);
    const std::uint32_t broken = component(ComponentType::Nmos, {300, 96}, true);
    ctx().components[broken].connected.push_back(1000000); // a pin past the vertices: the inversion throws
    rightClick(kEmpty);
    choose("ctx.invert_transistor_logic");
    ASSERT_FALSE(driver().log.errors.empty());
    EXPECT_EQ(driver().log.errors.back().rfind("context menu: ", 0), 0u) << driver().log.errors.back();
    // A record left open would take in the edits that follow, so the failure has to close it as
    // well as drop it.
    EXPECT_FALSE(ed().history.open);
    EXPECT_EQ(entryNames(), Texts{}) << "a failed edit leaves no step";
    EXPECT_EQ(ctx().components[first].type, ComponentType::Nmos) << "and changes nothing";
}

TEST_F(MenuTest, EntriesDoNothingOnceTheirToolIsGone) {
    const std::uint32_t v = vertexAt({40, 40}, true);
    rightClick({200, 200});
    // This copy keeps the menu alive after the tool that opened it is gone, as a popup still on
    // screen could.
    const std::shared_ptr<wy::ui::Menu> menu = em().contextMenu;
    ed().resetTool(); // as a new document does; the next frame makes a new tool
    driver().frame();
    const Entry e = findEntry(*menu, "ctx.delete");
    ASSERT_NE(e.menu, nullptr);
    e.menu->finish(e.index);
    // The vertex is selected, so the delete would have removed it had the entry still reached a
    // tool.
    EXPECT_TRUE(ctx().vertices[v].valid());
    EXPECT_EQ(entries(), 0u);
}

// --- Actions ------------------------------------------------------------------------------------------

TEST_F(MenuTest, LinkedDuplicateLandsThreeGroupUnitsRightAndCountsEveryPlacement) {
    const std::uint32_t g = groupAt({64, 32});
    const std::uint32_t cell = ctx().components[g].context_index;
    rightClick({64, 32});
    choose("ctx.duplicate_linked");
    ASSERT_EQ(validComponents(ComponentType::Group), 2u);
    const editor::Component& copy = ctx().components.back();
    EXPECT_EQ(copy.type, ComponentType::Group);
    // Three units of 32 to the right: 64 + 96 = 160, with y unchanged. The copy shares the cell's
    // context with the original instead of getting one of its own, as the next check shows.
    EXPECT_EQ(copy.pos, core::Vec2(160, 32));
    EXPECT_EQ(copy.context_index, cell);
    EXPECT_EQ(driver().log.events.back(), "Linked duplicate: 2 placements now share this cell");
    EXPECT_EQ(entryNames().back(), "linked duplicate");
    EXPECT_EQ(scopeOf(entries() - 1), 0u);

    // A placement of another cell that is also placed in another context: that one counts too.
    const std::uint32_t other = groupAt({64, 320});
    // This cell has one placement here and one in the new context, so the menu's copy makes three.
    // The two placements of the first cell must not be counted with them.
    const std::uint32_t elsewhere = ed().addContext(InvalidIndex);
    ASSERT_NE(ctx().duplicateLinked(other, *ed().contexts[elsewhere]), InvalidIndex);
    rightClick({64, 320});
    choose("ctx.duplicate_linked");
    EXPECT_EQ(driver().log.events.back(), "Linked duplicate: 3 placements now share this cell");
}

TEST_F(MenuTest, OneUndoTakesBackJustTheLinkedDuplicate) {
    component(ComponentType::Input, {64, 32}, true);
    // Grouped through the tool and not with groupAt, so that the grouping leaves a step of its
    // own. The undo below then has an earlier step it could wrongly take along.
    em().groupSelection();
    ASSERT_EQ(entryNames(), Texts{"group selection"});
    std::uint32_t g = InvalidIndex;
    for (std::uint32_t i = 0; i < ctx().components.size(); ++i)
        if (ctx().components[i].valid() && ctx().components[i].type == ComponentType::Group) g = i;
    ASSERT_NE(g, InvalidIndex);
    const core::Vec2 at = ctx().components[g].pos;
    ctx().componentsSelectAll(false);
    rightClick(at);
    choose("ctx.duplicate_linked");
    ASSERT_EQ(validComponents(ComponentType::Group), 2u);
    undo();
    EXPECT_EQ(validComponents(ComponentType::Group), 1u);
    EXPECT_TRUE(ctx().components[g].valid()) << "the grouping before it stays";
    EXPECT_EQ(ctx().components[g].pos, at);
    // One applied step is left, the grouping.
    EXPECT_EQ(ed().history.position, 1u);
    quorrel_test::expectConsistent(ed());
}

TEST_F(MenuTest, LinkedDuplicateOfSomethingElseReportsAndChangesNothing) {
    const std::uint32_t n = component(ComponentType::Nmos, {96, 96});
    const std::size_t count = ctx().components.size();
    // Called directly, because the menu of a transistor does not offer this entry.
    em().duplicateLinked(n);
    EXPECT_EQ(driver().log.errors.back(), "Linked duplicate: not a group");
    EXPECT_EQ(ctx().components.size(), count);
    EXPECT_EQ(entries(), 0u);
}

TEST_F(MenuTest, CopyTakesTheSnappedCursorAsOrigin) {
    quorrel_test::MemoryClipboard clip;
    ed().clipboard = &clip;
    vertexAt({16, 16}, true);
    vertexAt({48, 16}, true);
    ASSERT_EQ(ed().grid, 16);
    rightClick({23, 9});
    choose("ctx.copy");
    // With a grid of 16 the cursor (23, 9) snaps to (16, 16). The second comparison shows that the
    // origin alters the exported text, so the first cannot pass by accident.
    EXPECT_EQ(clip.text, ed().exportToJson({16, 16}).dump(0));
    EXPECT_NE(clip.text, ed().exportToJson({23, 9}).dump(0));
    EXPECT_EQ(entries(), 0u) << "no record";
    // The editor holds a plain pointer to this local clipboard and outlives it, so the pointer is
    // cleared before the test ends.
    ed().clipboard = nullptr;
}

TEST_F(MenuTest, PasteDeselectsRecordsAndGrabsWhatItAdded) {
    quorrel_test::MemoryClipboard clip;
    ed().clipboard = &clip;
    const std::uint32_t a = vertexAt({0, 0}, true);
    const std::uint32_t b = vertexAt({32, 0}, true);
    ctx().connectVertices(a, b);
    ed().copyToClipboard({0, 0});
    ASSERT_FALSE(clip.text.empty());

    rightClick({96, 96});
    choose("ctx.paste");
    EXPECT_EQ(entryNames(), (Texts{"select none", "paste", "move"})) << "the grab holds the open move record";
    EXPECT_EQ(scopeOf(1), 1u);
    EXPECT_EQ(ed().editOps.state, 1);
    EXPECT_FALSE(ctx().vertices[a].selected);
    EXPECT_FALSE(ctx().vertices[b].selected);
    std::vector<core::Vec2> pasted;
    for (const editor::Vertex& v : ctx().vertices)
        if (v.valid() && v.selected) pasted.push_back(v.pos);
    // Copied about (0, 0) and pasted at (96, 96), the ends at x = 0 and x = 32 land at 96 and 128.
    // The originals were deselected first, so the selected vertices are just the pasted ones.
    EXPECT_EQ(pasted, (std::vector<core::Vec2>{{96, 96}, {128, 96}}));
    // Ends the grab, which would otherwise hold its move record open.
    ed().editOps.reset();
    ed().clipboard = nullptr;
}

TEST_F(MenuTest, PasteOfSomethingElseOnlyDeselects) {
    quorrel_test::MemoryClipboard clip;
    clip.text = "no export";
    ed().clipboard = &clip;
    const std::uint32_t v = vertexAt({0, 0}, true);
    rightClick({96, 96});
    // A leftover value as a marker: starting a grab sets the constraint to 0 even when nothing is
    // selected, while the state stays 0 because there is nothing to move.
    ed().editOps.constraint = 2;
    const std::size_t count = ctx().vertices.size();
    choose("ctx.paste");
    // The deselection is a step of its own, made before the clipboard is read, so it stays when
    // the paste adds nothing.
    EXPECT_EQ(entryNames(), Texts{"select none"});
    EXPECT_FALSE(ctx().vertices[v].selected);
    EXPECT_EQ(ctx().vertices.size(), count);
    EXPECT_EQ(ed().editOps.constraint, 0) << "the grab was started, with nothing to take";
    EXPECT_EQ(ed().editOps.state, 0);
    EXPECT_FALSE(driver().log.errors.empty()) << "the document reported the bad clipboard";
    ed().clipboard = nullptr;
}

TEST_F(MenuTest, DuplicateRecordsAllContextsOnlyWithASelectedGroup) {
    const std::uint32_t a = vertexAt({0, 0}, true);
    const std::uint32_t b = vertexAt({32, 0}, true);
    ctx().connectVertices(a, b);
    rightClick({200, 200});
    choose("ctx.duplicate");
    EXPECT_EQ(entryNames(), (Texts{"duplicate selection", "move"}));
    // Scope 0 records the current context alone. With a group in the selection the scope becomes
    // 1, as checked below, since duplicating a group can reach other contexts.
    EXPECT_EQ(scopeOf(0), 0u);
    EXPECT_EQ(ed().editOps.state, 1);
    ed().editOps.reset();

    const std::uint32_t g = groupAt({320, 320});
    ctx().componentsSelectAll(false);
    ctx().verticesSelectAll(false);
    ctx().selectComponent(ctx().components[g], true);
    rightClick({200, 200});
    choose("ctx.duplicate");
    ASSERT_GE(entries(), 2u);
    // Counted from the end because the grab's "move" comes last, whatever the first half left in
    // the history.
    EXPECT_EQ(ed().history.entryName(entries() - 2), "duplicate selection");
    EXPECT_EQ(scopeOf(entries() - 2), 1u);
    ed().editOps.reset();
}

TEST_F(MenuTest, MoveGrabsTheSelectionUntilAClick) {
    const std::uint32_t v = vertexAt({32, 32}, true);
    rightClick({200, 200});
    choose("ctx.move");
    EXPECT_EQ(ed().editOps.state, 1);
    EXPECT_EQ(ed().editOps.constraint, 0);
    // Mode 0 keeps the grab until a click. A press on a gizmo handle uses mode 1, where the
    // release ends it; here the button that chose the entry is already up.
    EXPECT_EQ(ed().editOps.commitMode, 0);
    driver().moveTo({264, 200});
    driver().frame();
    driver().click(kLeft, {264, 200});
    driver().frame();
    EXPECT_EQ(ed().editOps.state, 0);
    // The cursor went from x = 200 to 264, so the vertex moves by 64 from 32 to 96. It is the
    // cursor's travel that counts, not its distance from the vertex.
    EXPECT_EQ(ctx().vertices[v].pos, core::Vec2(96, 32));
    EXPECT_EQ(entryNames(), Texts{"move"});
}

TEST_F(MenuTest, TransistorSourceMarking) {
    const std::uint32_t n = component(ComponentType::Nmos, {96, 96});
    rightClick({96, 96});
    const std::uint64_t revision = ctx().revision;
    choose("ctx.set_source_l");
    EXPECT_EQ(ctx().components[n].source_pin, 1);
    EXPECT_EQ(entryNames(), Texts{"set transistor source"});
    // Marking writes a field of the component, and the raised revision is what tells others that
    // the drawing changed.
    EXPECT_GT(ctx().revision, revision);

    rightClick({96, 96});
    choose("ctx.set_source_r");
    EXPECT_EQ(ctx().components[n].source_pin, 2);
    rightClick({96, 96});
    choose("ctx.reset_source");
    EXPECT_EQ(ctx().components[n].source_pin, 0);
    EXPECT_EQ(entryNames(),
              (Texts{"set transistor source", "set transistor source", "set transistor source"}));
    undo();
    // The undo takes back the clearing, so the right mark, 2, returns.
    EXPECT_EQ(ctx().components[n].source_pin, 2);

    // Clearing an unmarked transistor changes nothing, so the history keeps no step for it.
    const std::uint32_t plain = component(ComponentType::Pmos, {300, 96});
    rightClick({300, 96});
    // After the undo two steps are applied and three are stored. Opening a record cuts the third
    // off, and the empty record then goes too, which leaves two stored and two applied.
    const std::uint32_t position = ed().history.position;
    ASSERT_EQ(entries(), position + 1) << "the undone step waits for a redo";
    choose("ctx.reset_source");
    EXPECT_EQ(ctx().components[plain].source_pin, 0);
    EXPECT_EQ(ed().history.position, position);
    EXPECT_EQ(entries(), position) << "the record was opened (dropping the redo part) and then dropped";
}

TEST_F(MenuTest, RefactorEntriesRecordWhatTheyChanged) {
    struct Case {
        const char* entry;
        const char* record;
        // A case draws its own input on an empty document and selects it, since these operations
        // work on the selection. The lambdas get the fixture as an argument, which is why its
        // helpers are public.
        std::function<void(MenuTest&)> draw; // selects what the operation works on
        std::function<bool(MenuTest&)> changed;
    };
    const Case cases[] = {
        {"ctx.invert_transistor_logic", "invert transistor logic",
         [](MenuTest& t) {
             t.component(ComponentType::Nmos, {96, 96}, true);
         },
         [](MenuTest& t) { return t.validComponents(ComponentType::Pmos) == 1; }},
        {"ctx.invert_vcc_gnd", "invert power lines",
         [](MenuTest& t) {
             t.component(ComponentType::Gnd, {96, 96}, true);
         },
         [](MenuTest& t) { return t.validComponents(ComponentType::Vcc) == 1; }},
        {"ctx.merge_duplicates_vertices", "merge duplicate vertices",
         [](MenuTest& t) {
             t.vertexAt({48, 48}, true);
             t.vertexAt({48, 48}, true);
         },
         [](MenuTest& t) { return t.ctx().countVertices() == 1; }},
        {"ctx.merge_duplicates_segments", "merge duplicate segments",
         [](MenuTest& t) {
             const std::uint32_t a = t.vertexAt({0, 0}, true);
             const std::uint32_t b = t.vertexAt({32, 0}, true);
             // Connected twice on purpose: the same two ends now have two segments, and the merge
             // must leave one.
             t.ctx().connectVertices(a, b);
             t.ctx().connectVertices(a, b);
         },
         [](MenuTest& t) {
             return std::count_if(t.ctx().segments.begin(), t.ctx().segments.end(),
                                  [](const editor::Segment& s) { return s.valid(); }) == 1;
         }},
        {"ctx.merge_duplicates_components", "merge duplicate components",
         [](MenuTest& t) {
             t.component(ComponentType::Nmos, {96, 96}, true);
             t.component(ComponentType::Nmos, {96, 96}, true);
         },
         [](MenuTest& t) { return t.validComponents(ComponentType::Nmos) == 1; }},
        {"ctx.connect_nodes_to_wires_slow", "connect nodes to wires",
         [](MenuTest& t) {
             // The wire's ends stay unselected and the node at its middle is selected. Connecting
             // it splits the single segment into two, from 0 to 32 and from 32 to 64.
             t.ctx().connectVertices(t.vertexAt({0, 0}), t.vertexAt({64, 0}));
             t.vertexAt({32, 0}, true);
         },
         [](MenuTest& t) {
             return std::count_if(t.ctx().segments.begin(), t.ctx().segments.end(),
                                  [](const editor::Segment& s) { return s.valid(); }) == 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        for (const bool recording : {true, false}) {
            SCOPED_TRACE(recording ? "recording" : "recording off");
            // A fresh document for each run, followed by a frame so that a tool is in place again.
            // Without this the counts would include earlier drawings.
            ed().clear();
            driver().frame();
            ed().history.disabled = !recording;
            c.draw(*this);
            // The refactor entries are in the canvas menu, so the click has to miss what was
            // drawn; the drawings lie near the origin, far from this point.
            rightClick(kEmpty);
            choose(c.entry);
            EXPECT_TRUE(c.changed(*this));
            // With recording off the edit must still happen, as the check above shows, but without
            // a step.
            EXPECT_EQ(entryNames(), recording ? Texts{c.record} : Texts{});
            ed().history.disabled = false;
        }
    }

    // Nothing selected: every entry leaves no step.
    ed().clear();
    driver().frame();
    // An unselected ground: an entry that worked on the whole drawing would change it and leave a
    // step.
    component(ComponentType::Gnd, {96, 96});
    for (const char* entry :
         {"ctx.split_gnd_lines", "ctx.split_vcc_lines", "ctx.invert_transistor_logic", "ctx.invert_vcc_gnd",
          "ctx.connect_nodes_to_wires_slow", "ctx.merge_duplicates_vertices", "ctx.merge_duplicates_segments",
          "ctx.merge_duplicates_components"}) {
        SCOPED_TRACE(entry);
        rightClick(kEmpty);
        choose(entry);
        EXPECT_EQ(entries(), 0u);
    }
}

TEST_F(MenuTest, SelectionAndGeometryEntriesCallTheToolsOperations) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({64, 0});
    ctx().connectVertices(a, b);
    rightClick(kEmpty);
    choose("ctx.all");
    EXPECT_TRUE(ctx().vertices[a].selected && ctx().vertices[b].selected);
    // About the right-press point (32, 32): a quarter turn puts the wire upright.
    rightClick({32, 32});
    choose("ctx.rotate_cw");
    // After a quarter turn a level wire is upright, so both ends share one x. That holds for a
    // turn about any point, so this check does not depend on the pivot.
    EXPECT_EQ(ctx().vertices[a].pos.x, ctx().vertices[b].pos.x);
    rightClick({32, 32});
    choose("ctx.none");
    EXPECT_FALSE(ctx().vertices[a].selected);
    EXPECT_EQ(entryNames(), (Texts{"select all", "rotate cw", "select none"}));

    // The net of the vertex under the cursor.
    rightClick(ctx().vertices[a].pos);
    choose("ctx.select_linked");
    EXPECT_TRUE(ctx().vertices[a].selected && ctx().vertices[b].selected);
    rightClick(kEmpty);
    choose("ctx.delete");
    EXPECT_FALSE(ctx().vertices[a].valid());
    EXPECT_EQ(entryNames().back(), "delete selection");
}

TEST_F(MenuTest, MoveInEntersAndHoldsForTheRightButton) {
    const std::uint32_t g = groupAt({96, 96});
    rightClick({96, 96});
    ASSERT_EQ(em().hoverComponent, g);
    choose("ctx.move_in");
    EXPECT_EQ(ed().contextPath, std::vector<std::uint32_t>{g});
    // The menu was opened with the right button, so after the change of context the tool waits for
    // that button to be up before it takes right clicks again.
    EXPECT_TRUE(em().waitRightRelease);
    // The hover indices counted within the outer context and would name other elements in the
    // group, so they are cleared on entering.
    EXPECT_EQ(em().hoverVertex, InvalidIndex);
    EXPECT_EQ(em().hoverComponent, InvalidIndex);
    EXPECT_EQ(entries(), 0u) << "no record";
}

TEST_F(MenuTest, EditOpensTheGroupEditor) {
    groupAt({96, 96});
    rightClick({96, 96});
    choose("ctx.edit");
    EXPECT_TRUE(ed().modalDialogOpen());
}

TEST_F(MenuTest, DialogEntriesOpenTheirDialogs) {
    const std::uint32_t g = groupAt({320, 320});
    component(ComponentType::Nmos, {96, 96});
    ctx().connectVertices(vertexAt({200, 400}), vertexAt({264, 400}));
    struct Case {
        core::Vec2 at;
        const char* entry;
    };
    // The point decides which menu opens: the group's at (320, 320), the transistor's at (96, 96),
    // and the vertex's with its net entry at (200, 400).
    const Case cases[] = {{{320, 320}, "ctx.set_group_name"},
                          {{320, 320}, "ctx.set_color"},
                          {{320, 320}, "ctx.instantiate_from_file"},
                          {{96, 96}, "ctx.rename"},
                          {{200, 400}, "ctx.name_net"}};
    wy::ui::UiRoot& root = kit.ui().uiRoot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        rightClick(c.at);
        choose(c.entry);
        ASSERT_TRUE(ed().modalDialogOpen());
        // The dialog is the window added last. Removing it closes it without accepting, and the
        // next case needs a root without a modal dialog to get its right click through.
        root.removeWindow(root.items.back().widget.get());
        ASSERT_FALSE(ed().modalDialogOpen());
    }
    EXPECT_EQ(entries(), 0u) << "nothing changes before a dialog is accepted";
    EXPECT_EQ(ctx().components[g].type, ComponentType::Group);
}

TEST_F(MenuTest, InstantiateOffersThePlacementFileAndTheNameTakenWithTheMenu) {
    const std::uint32_t g = groupAt({320, 320});
    editor::GroupDef& def = ed().group_defs.at(ctx().components[g].group_index);
    def.name = "nand2";
    rightClick({320, 320});
    // Renamed after the menu was built. The dialog must still offer "nand2", so the entry carries
    // its own copy of the name and does not read the definition again when chosen.
    def.name = "renamed meanwhile";
    choose("ctx.instantiate_from_file");
    ASSERT_TRUE(ed().modalDialogOpen());
    wy::ui::UiRoot& root = kit.ui().uiRoot();
    std::vector<wy::ui::Widget*> widgets;
    wy::test::collectWidgets(*root.items.back().widget, widgets);
    Texts fields;
    for (wy::ui::Widget* w : widgets)
        if (auto* edit = dynamic_cast<wy::ui::LineEdit*>(w)) fields.push_back(edit->text);
    ASSERT_GE(fields.size(), 2u);
    EXPECT_EQ(fields[0], "cells.json");
    EXPECT_EQ(fields[1], "nand2");
}

// --- The shipped texts -----------------------------------------------------------------------------------

// Every item of every submenu, depth first.
void allTexts(const wy::ui::Menu& menu, Texts& out) {
    for (const wy::ui::Menu::Item& item : menu.items) {
        if (item.separator) continue;
        out.push_back(item.text);
        // A submenu's title is collected along with its items, unlike in findEntry, because titles
        // need a text as well.
        if (item.submenu) allTexts(*item.submenu, out);
    }
}

TEST(MenuTexts, TheShippedCatalogNamesEveryEntry) {
    quorrel_test::ScopedCatalog catalog(std::string(QUORREL_SOURCE_DIR) + "/assets/lang", "en");
    // These two texts are patterns. Without the %1 the net's name or the layer's number would have
    // nowhere to go.
    EXPECT_NE(core::I18n::instance().lookup("ctx.rename_net").find("%1"), std::string::npos);
    EXPECT_NE(core::I18n::instance().lookup("status.layer_n").find("%1"), std::string::npos);
    quorrel_test::PanelKit kit;
    kit.layout();
    editor::Editor& ed = kit.ed();
    // One layer, so that the layer submenus have an item to show.
    ed.addTraceLayer("", 0xff0080ffu);
    editor::Context& ctx = *ed.current;
    const std::uint32_t in = ed.addComponent(ComponentType::Input, {320, 320}, 0);
    ctx.selectComponent(ctx.components[in], true);
    const std::uint32_t g = ed.groupFromSelection();
    ASSERT_NE(g, InvalidIndex);
    ctx.moveComponent(g, {320, 320});
    ed.addComponent(ComponentType::Nmos, {96, 96}, 0);
    ASSERT_TRUE(ed.enterGroup(ctx.components[g]) && ed.leaveGroup());
    Texts shown;
    // Empty canvas, the group and the transistor, so three of the menu's cases are opened in turn.
    for (const core::Vec2 at : {core::Vec2(700, 500), core::Vec2(320, 320), core::Vec2(96, 96)}) {
        kit.driver.moveTo(at);
        kit.driver.frame();
        kit.driver.click(kRight, at);
        kit.driver.frame();
        auto* tool = dynamic_cast<ToolEditMode*>(ed.currentTool.get());
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->contextMenu);
        allTexts(*tool->contextMenu, shown);
        tool->contextMenu->closePopup();
    }
    // Guards the loop below, which would pass without checking anything if no texts had been
    // collected.
    EXPECT_GT(shown.size(), 40u);
    for (const std::string& text : shown) {
        // A key without a text shows as itself, so an item that still starts with "ctx." is
        // missing from the catalog. A remaining %1 means that a pattern was shown without its
        // value.
        EXPECT_NE(text.rfind("ctx.", 0), 0u) << text << " has no text";
        EXPECT_EQ(text.find("%1"), std::string::npos) << text;
    }
}

} // namespace
