// Menus, the menu bar and menu popups driven through the root: opening and switching titles, the popup
// measures, highlight moves, submenus, choosing with its order of closes and signals, dismissal, and
// painting of icons, shortcuts and arrows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wyui/menu.h"
#include "wyui/menu_bar.h"
#include "wyui/menu_popup.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"
#include "wyui_test/overlay_stack.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::EventType;
using ui::Key;

// A root of 800 × 600 on a TestSkin at scale 1 (10 px per code point, 14 px lines) with a menu bar at (0, 0).
struct MenuRoot {
    // Before the skin: the skin's icon atlas leaves the renderer's client list when it goes.
    RecordingRenderer renderer;
    TestSkin skin;
    // Keeps a plain pointer to the skin, so it is declared after it and is destroyed first.
    ui::UiRoot ui;
    std::shared_ptr<ProbeContainer> tree = std::make_shared<ProbeContainer>("root");
    std::shared_ptr<ui::MenuBar> bar = std::make_shared<ui::MenuBar>();
    // Shared by the action callbacks and the finished handlers, so one ElementsAre checks both
    // what ran and in which order.
    std::vector<std::string> log;

    MenuRoot() {
        ui.skin = &skin;
        ui.setRoot(tree);
        ui.setSize(800, 600);
        tree->addChild(bar);
    }
    // Lays the tree out once the menus are built, so that the bar stays where its popups opened.
    void layOut() {
        ui.updateLayout();
        // The offered height of 0 is not taken: the bar keeps the 28 px of its own hint and takes
        // just the width.
        bar->resize({800, 0});
    }
    // Goes through the root as real input does, so hit testing, popup dismissal and routing to the
    // owner take part in the result.
    void mouse(EventType type, Pos p, int button = 0) {
        ui::Event e;
        e.type = type;
        e.mouse.pos = p;
        e.mouse.button = button;
        ui.handleEvent(e);
    }
    void click(Pos p) {
        mouse(EventType::MousePress, p);
        mouse(EventType::MouseRelease, p);
    }
    // Sends the key through the root, which deals with Escape itself. Tests that call a popup's
    // keyPress directly get the popup's own handling instead, and the two differ: the popup emits
    // finished with -1, the root does not.
    void key(Key k) {
        ui::Event e;
        e.type = EventType::KeyPress;
        e.key.key = k;
        ui.handleEvent(e);
    }
    // 1 up, 2 down, 3 left, 4 right.
    void nav(int direction) {
        ui::Event e;
        e.type = EventType::Navigate;
        e.nav.direction = direction;
        ui.handleEvent(e);
    }
    // Confirms the highlighted item. The direction keeps its default, so the event moves nothing.
    void enter() {
        ui::Event e;
        e.type = EventType::Navigate;
        e.nav.action = 1;
        ui.handleEvent(e);
    }
    // Logs "<title> finished <index>"; " while shown" would mean the popup had not closed first.
    void logFinished(ui::Menu& menu) {
        // Copied by value into the slot, so the logged name does not depend on the menu's title at
        // the time of the signal.
        const std::string name = menu.title;
        ui::Menu* plain = &menu; // a shared pointer in its own signal would keep the menu alive
        // The slot looks at shownPopup while the signal is being emitted. It must be connected
        // after the menu is built, because the expected logs rely on it running behind the handler
        // that addMenu connects.
        menu.finished.connect([this, name, plain](int i) {
            log.push_back(name + " finished " + std::to_string(i) +
                          (plain->shownPopup.expired() ? "" : " while shown"));
        });
    }
    // Gives null when no popup is shown. A caller that stores the result keeps the popup object
    // alive; after a dismissal by the root this also keeps shownPopup from expiring, so such tests
    // hold a weak pointer or reset theirs first.
    std::shared_ptr<ui::MenuPopup> popupOf(const ui::Menu& menu) const { return menu.shownPopup.lock(); }
};

constexpr int kUp = 1, kDown = 2, kLeft = 3, kRight = 4;

// File = [Open "Ctrl+O", separator, Recent = [a.txt]], Edit = [Undo].
struct FileMenus : MenuRoot {
    std::shared_ptr<ui::Menu> file = bar->addMenu("File");
    std::shared_ptr<ui::Menu> edit = bar->addMenu("Edit");
    // Filled in the constructor body rather than here, because the separator has to be added
    // before it: the indices are then Open 0, separator 1, Recent 2, and the tests rely on them.
    std::shared_ptr<ui::Menu> recent;

    FileMenus() {
        file->addAction(
            "Open", [this] { log.push_back("Open"); }, "Ctrl+O");
        file->addSeparator();
        recent = file->addMenu("Recent");
        // Records which popups are still open at the moment the action runs. That pins the order
        // of a choice inside a submenu: its own popup is closed first, the parent's is still
        // there.
        recent->addAction("a.txt", [this] {
            log.push_back(std::string("a.txt: recent ") + (recent->shownPopup.expired() ? "closed" : "open") +
                          ", file " + (file->shownPopup.expired() ? "closed" : "open"));
        });
        edit->addAction(
            "Undo", [this] { log.push_back("Undo"); }, "Ctrl+Z");
        logFinished(*file);
        logFinished(*edit);
        logFinished(*recent);
        // Comes after the titles are added, since the title rectangles are computed from them
        // during layout.
        layOut();
    }
};

// ---- the menu bar -------------------------------------------------------------------------------------

TEST(MenuBar, SizeHintAndTitleRectangles) {
    MenuRoot empty;
    empty.layOut();
    // With no titles the hint is just the outer padding, 2 × 4 = 8 wide, while the height still
    // holds one line: 14 + 2 × 5 + 2 × 2 = 28.
    EXPECT_EQ(empty.bar->sizeHint(), (Size{8, 28}));
    EXPECT_EQ(empty.bar->size, (Size{800, 28}));
    EXPECT_THAT(empty.bar->titleRects, IsEmpty());

    FileMenus m;
    // Each title is 4 letters × 10 + 2 × 9 = 58 wide and titles stand 2 apart, so the second one
    // starts at 4 + 58 + 2 = 64.
    EXPECT_EQ(m.bar->sizeHint(), (Size{8 + 58 + 2 + 58, 28}));
    EXPECT_THAT(m.bar->titleRects, ElementsAre(Rect{4, 2, 58, 24}, Rect{64, 2, 58, 24}));
    EXPECT_FALSE(m.bar->layoutDirty);
    // A fixed policy keeps the hint's width.
    m.bar->horizontalPolicy = ui::SizePolicy::Fixed;
    m.bar->resize({800, 100});
    EXPECT_EQ(m.bar->size, (Size{126, 28}));
    // Moving the bar has to carry the cached title rectangles along, as no new layout runs here;
    // hit tests would otherwise still look at the old place.
    m.bar->moveBy({10, 5});
    EXPECT_THAT(m.bar->titleRects, ElementsAre(Rect{14, 7, 58, 24}, Rect{74, 7, 58, 24}));
}

TEST(MenuBar, WithoutSkinTitlesAreSevenPixelsPerByteOnFourteenPixelLines) {
    auto bar = std::make_shared<ui::MenuBar>();
    // Four bytes × 7 = 28, plus the same 18 of item padding as with a skin, gives 46.
    bar->addMenu("File");
    bar->addMenu("Help");
    EXPECT_EQ(bar->sizeHint(), (Size{8 + 46 + 2 + 46, 28}));
}

TEST(MenuBar, TheOuterPaddingIsRoundedAsOneProduct) {
    TestSkin skin;
    skin.uiScale = 1.5f;
    auto bar = std::make_shared<ui::MenuBar>();
    bar->setSkin(&skin);
    bar->paddingX = 1;
    bar->paddingY = 1;
    bar->itemPaddingX = 1;
    bar->itemPaddingY = 1;
    bar->spacing = 1;
    // rounded(2 × 1 × 1.5) = 3, where two rounded(1.5) would give 4.
    EXPECT_EQ(bar->sizeHint(), (Size{3, 14 + 3 + 3}));
    bar->addMenu("ab");
    bar->addMenu("cd");
    // A title is 20 of text plus rounded(2 × 1 × 1.5) = 3, and the one gap is rounded(1.5) = 2, so
    // the hint is 3 + 46 + 2 = 51.
    EXPECT_EQ(bar->sizeHint().width, 3 + 2 * (20 + 3) + 2);
    bar->resize({0, 0});
    // Titles start rounded(1 × 1.5) = 2 in and are as high as the bar less twice that.
    EXPECT_THAT(bar->titleRects, ElementsAre(Rect{2, 2, 23, 16}, Rect{27, 2, 23, 16}));
}

TEST(MenuBar, APressOnATitleOpensItsMenuBelowItWithAnyButton) {
    for (const int button : {0, 1}) {
        SCOPED_TRACE(button);
        FileMenus m;
        m.mouse(EventType::MousePress, {10, 10}, button);
        EXPECT_EQ(m.bar->openIndex, 0);
        const std::shared_ptr<ui::MenuPopup> popup = m.popupOf(*m.file);
        ASSERT_TRUE(popup);
        // The left edge of the title and its bottom edge, 2 + 24 = 26.
        EXPECT_EQ(popup->pos, (Pos{4, 26}));
        // Opening by pointer highlights nothing, so the first Down lands on item 0 instead of item
        // 1.
        EXPECT_EQ(popup->highlightIndex, -1);
        // The menu remembers who opened it and on which root. The root uses the owner to tell a
        // press on the bar from a press outside.
        EXPECT_EQ(m.file->owner, m.bar.get());
        EXPECT_EQ(m.file->host, &m.ui);
        EXPECT_THAT(overlayStack(m.ui), ElementsAre(popup.get()));
    }
}

TEST(MenuBar, TitlesExcludeTheirRightAndBottomEdges) {
    FileMenus m;
    EXPECT_EQ(m.bar->titleAt({4, 2}), 0);
    // The last pixel inside: the rectangle spans x 4 to 61 and y 2 to 25.
    EXPECT_EQ(m.bar->titleAt({61, 25}), 0);
    EXPECT_EQ(m.bar->titleAt({62, 10}), -1);
    EXPECT_EQ(m.bar->titleAt({10, 26}), -1);
    EXPECT_EQ(m.bar->titleAt({3, 10}), -1);
    EXPECT_EQ(m.bar->titleAt({64, 10}), 1);
}

TEST(MenuBar, MovingToAnotherTitleSwitchesMenusWithoutFinished) {
    FileMenus m;
    m.mouse(EventType::MousePress, {10, 10});
    // The release over the title neither closes the menu nor chooses anything, so a click and a
    // held press open it alike.
    m.mouse(EventType::MouseRelease, {10, 10});
    // Weak, so that the test itself does not keep the popup alive and expired() tells whether the
    // bar and the root have let go of it.
    const std::weak_ptr<ui::MenuPopup> filePopup = m.popupOf(*m.file);
    // The gap between the titles changes nothing.
    m.mouse(EventType::MouseMove, {63, 10});
    EXPECT_EQ(m.bar->openIndex, 0);
    EXPECT_EQ(m.bar->hoverIndex, -1);
    EXPECT_FALSE(filePopup.expired());
    // With a menu open, reaching another title is enough to switch. The old popup must go first,
    // or the overlay stack would hold two.
    m.mouse(EventType::MouseMove, {70, 10});
    EXPECT_EQ(m.bar->openIndex, 1);
    EXPECT_EQ(m.bar->hoverIndex, 1);
    EXPECT_TRUE(filePopup.expired());
    ASSERT_TRUE(m.popupOf(*m.edit));
    EXPECT_EQ(m.popupOf(*m.edit)->pos, (Pos{64, 26}));
    EXPECT_THAT(overlayStack(m.ui), ElementsAre(m.popupOf(*m.edit).get()));
    // Switching is not a choice and not a cancel, so neither menu reports an index.
    EXPECT_THAT(m.log, IsEmpty());
    // Without an open menu, hovering only highlights.
    m.mouse(EventType::MousePress, {70, 10});
    EXPECT_EQ(m.bar->openIndex, -1);
    m.mouse(EventType::MouseMove, {10, 10});
    EXPECT_EQ(m.bar->openIndex, -1);
    EXPECT_EQ(m.bar->hoverIndex, 0);
    m.bar->leave({10, 40});
    EXPECT_EQ(m.bar->hoverIndex, -1);
}

TEST(MenuBar, APressOnTheOpenTitleClosesItAndASecondOpensItAgain) {
    FileMenus m;
    m.click({10, 10});
    ASSERT_EQ(m.bar->openIndex, 0);
    // The press reaches the bar as the popup's owner. If the root dismissed the popup first, the
    // bar would find nothing open and open the menu again at once.
    m.click({10, 10});
    EXPECT_EQ(m.bar->openIndex, -1);
    EXPECT_TRUE(m.file->shownPopup.expired());
    EXPECT_THAT(overlayStack(m.ui), IsEmpty());
    m.click({10, 10});
    EXPECT_EQ(m.bar->openIndex, 0);
    EXPECT_FALSE(m.file->shownPopup.expired());
    // A press elsewhere on the bar reaches the bar, which leaves its menu open.
    m.click({500, 10});
    EXPECT_EQ(m.bar->openIndex, 0);
    EXPECT_FALSE(m.file->shownPopup.expired());
}

TEST(MenuBar, APopupClosedByTheRootIsNoLongerDrawnOpen) {
    // The bar is not told when the root closes its popup. It compares openIndex with the menu's
    // shownPopup in both render and mouse move, and each path is tried alone.
    for (const bool byPaint : {true, false}) {
        SCOPED_TRACE(byPaint ? "paint" : "move");
        FileMenus m;
        m.click({10, 10});
        ASSERT_EQ(m.bar->openIndex, 0);
        // A press outside the popup and its owner: the root closes the popup.
        m.click({500, 300});
        EXPECT_TRUE(m.file->shownPopup.expired());
        EXPECT_EQ(m.bar->openIndex, 0) << "the bar notices at its next paint or move";
        if (byPaint) {
            RecordingRenderer renderer;
            m.skin.draws.clear();
            m.bar->render(renderer, {0, 0, 800, 600});
        } else {
            // The check must come before the hover logic: with a stale openIndex of 0 the move
            // onto Edit would count as a switch and open its menu.
            m.mouse(EventType::MouseMove, {70, 10});
        }
        EXPECT_EQ(m.bar->openIndex, -1);
        EXPECT_THAT(overlayStack(m.ui), IsEmpty()) << "moving over Edit opens nothing";
        EXPECT_THAT(m.log, IsEmpty());
    }
}

TEST(MenuBar, DrawsTheOpenTitlePressedAndTheHoveredOne) {
    FileMenus m;
    m.skin.loadStyledSkin("", "");
    m.click({10, 10});
    // Parked in the gap, because a real move onto Edit would open that menu. The hover is then set
    // by hand to have one open and one hovered title in the same paint.
    m.mouse(EventType::MouseMove, {63, 10});
    m.bar->hoverIndex = 1;
    RecordingRenderer renderer;
    m.skin.draws.clear();
    m.bar->render(renderer, {0, 0, 800, 600});
    std::vector<std::string> drawn;
    for (const SkinDrawCall& d : m.skin.draws) {
        if (d.op == "drawRole") drawn.push_back(d.role + ":" + std::to_string(d.state));
        if (d.op == "drawText")
            drawn.push_back(d.text + "@" + std::to_string(d.rect.x) + "," + std::to_string(d.rect.y));
    }
    // State 2 is the open title and state 1 the hovered one. The texts are placed by the centre of
    // their titles: 4 + 58 / 2 = 33, 64 + 29 = 93 and 2 + 24 / 2 = 14.
    EXPECT_THAT(drawn,
                ElementsAre("MenuBar:0", "MenuBarItem:2", "File@33,14", "MenuBarItem:1", "Edit@93,14"));
}

TEST(MenuBar, ChoosingAnItemClearsTheOpenTitle) {
    FileMenus m;
    m.click({10, 10});
    // The popup starts at y 26 with a 1 px frame, so the first row covers y 27 to 50.
    m.click({20, 30}); // Open
    // The action's own signal comes before the menu's finished, and by then the popup has already
    // closed, or the entry would end in " while shown".
    EXPECT_THAT(m.log, ElementsAre("Open", "File finished 0"));
    EXPECT_EQ(m.bar->openIndex, -1);
    EXPECT_THAT(overlayStack(m.ui), IsEmpty());
}

// ---- popups -------------------------------------------------------------------------------------------

TEST(MenuPopup, MeasuresOfAMenuWithShortcutSeparatorAndSubmenu) {
    FileMenus m;
    m.click({10, 10});
    const std::shared_ptr<ui::MenuPopup> popup = m.popupOf(*m.file);
    ASSERT_TRUE(popup);
    // The 14 px line plus 10 of vertical padding.
    EXPECT_EQ(popup->itemHeight, 24);
    EXPECT_EQ(popup->separatorHeight, 9);
    // "Open" 40 + 24 + "Ctrl+O" 60, then the arrow 14 + 24, both paddings and the frame.
    EXPECT_EQ(popup->contentWidth(), 182);
    EXPECT_EQ(popup->size, (Size{184, 59}));
    EXPECT_EQ(popup->itemTop(2), 26 + 1 + 24 + 9);
    // The popup covers x 4 to 187, and the side columns of the frame still count as part of a row.
    // Vertically the frame is left out, as the checks at y 26 and 84 show.
    EXPECT_EQ(popup->itemAt({4, 27}), 0);
    EXPECT_EQ(popup->itemAt({187, 27}), 0);
    EXPECT_EQ(popup->itemAt({188, 27}), -1) << "the right edge is out";
    // A separator has an index of its own here; whether it can be chosen is decided later, not by
    // the hit test.
    EXPECT_EQ(popup->itemAt({10, 51}), 1);
    EXPECT_EQ(popup->itemAt({10, 60}), 2);
    EXPECT_EQ(popup->itemAt({10, 26}), -1) << "the frame holds no item";
    EXPECT_EQ(popup->itemAt({10, 84}), -1);
    int index = 0;
    EXPECT_TRUE(popup->firstSubmenuItem(&index));
    EXPECT_EQ(index, 2);
    // When nothing is found the out parameter is overwritten with -1, so a caller cannot go on
    // using the index of an earlier search.
    EXPECT_FALSE(popup->firstIconItem(&index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(popup->firstSelectable(), 0);
    // The offered size plays no part.
    popup->resize({10, 10});
    EXPECT_EQ(popup->size, (Size{184, 59}));
}

TEST(MenuPopup, KeyboardThroughASubmenuChoosesInOrder) {
    FileMenus m;
    m.click({10, 10});
    const std::shared_ptr<ui::MenuPopup> filePopup = m.popupOf(*m.file);
    m.nav(kDown);
    EXPECT_EQ(filePopup->highlightIndex, 0);
    // Item 1 is the separator, so the highlight jumps from 0 to 2.
    m.nav(kDown);
    EXPECT_EQ(filePopup->highlightIndex, 2);
    m.nav(kRight);
    const std::shared_ptr<ui::MenuPopup> recentPopup = m.popupOf(*m.recent);
    ASSERT_TRUE(recentPopup);
    // The popup ends at x 4 + 184 = 188 and the submenu overlaps it by 3. Its y is the item's top
    // less the frame, 60 - 1 = 59, which puts the first submenu row level with its parent item.
    EXPECT_EQ(recentPopup->pos, (Pos{185, 59}));
    EXPECT_EQ(recentPopup->parentPopup, filePopup.get());
    // Opened by keyboard, the submenu starts with its first selectable item highlighted, so that
    // Enter can follow directly; opened by hovering it starts with none.
    EXPECT_EQ(recentPopup->highlightIndex, 0);
    EXPECT_EQ(filePopup->openSubmenuIndex, 2);
    EXPECT_THAT(overlayStack(m.ui), ElementsAre(filePopup.get(), recentPopup.get()));
    m.enter();
    // Recent's finished reaches File's handler, connected by addMenu, before the test's own slot.
    EXPECT_THAT(m.log,
                ElementsAre("a.txt: recent closed, file open", "File finished 2", "Recent finished 0"));
    EXPECT_EQ(m.bar->openIndex, -1);
    EXPECT_THAT(overlayStack(m.ui), IsEmpty());
}

TEST(MenuPopup, KeyPressesFollowTheSameTable) {
    FileMenus m;
    m.click({10, 10});
    const std::shared_ptr<ui::MenuPopup> filePopup = m.popupOf(*m.file);
    // Called on the popup itself, which leaves out the root and its own treatment of Escape.
    filePopup->keyPress({Key::Down});
    filePopup->keyPress({Key::Up});
    EXPECT_EQ(filePopup->highlightIndex, 2) << "Up wraps from the first to the last";
    // There is no parent to go back to, so Left must leave a first-level popup open.
    filePopup->keyPress({Key::Left});
    EXPECT_FALSE(m.file->shownPopup.expired());
    // Enter on an item with a submenu opens it instead of choosing it, so nothing is logged yet.
    filePopup->keyPress({Key::Enter});
    const std::shared_ptr<ui::MenuPopup> recentPopup = m.popupOf(*m.recent);
    ASSERT_TRUE(recentPopup);
    EXPECT_EQ(recentPopup->highlightIndex, 0);
    recentPopup->keyPress({Key::Left});
    // Expired although recentPopup still holds the object: closing through the menu clears
    // shownPopup and does not wait for the last reference to go.
    EXPECT_TRUE(m.recent->shownPopup.expired());
    EXPECT_FALSE(m.file->shownPopup.expired());
    // A cancelled submenu reports -1 and the parent's handler ignores it. Otherwise leaving the
    // submenu would close the whole chain.
    EXPECT_THAT(m.log, ElementsAre("Recent finished -1"));
    filePopup->keyPress({Key::Escape});
    EXPECT_THAT(m.log, ElementsAre("Recent finished -1", "File finished -1"));
    EXPECT_EQ(m.bar->openIndex, -1);
}

TEST(MenuPopup, LeftClosesOnlyASubmenuAndNothingInAFirstLevelPopup) {
    FileMenus m;
    m.click({10, 10});
    const std::shared_ptr<ui::MenuPopup> filePopup = m.popupOf(*m.file);
    m.nav(kDown);
    m.nav(kLeft);
    EXPECT_EQ(filePopup->highlightIndex, 0);
    EXPECT_FALSE(m.file->shownPopup.expired());
    m.nav(kDown);
    m.nav(kRight);
    ASSERT_FALSE(m.recent->shownPopup.expired());
    m.nav(kLeft);
    EXPECT_TRUE(m.recent->shownPopup.expired());
    EXPECT_EQ(filePopup->openSubmenuIndex, -1);
    // The parent keeps its highlight on the submenu's item, so Right would open the same submenu
    // again.
    EXPECT_EQ(filePopup->highlightIndex, 2);
    EXPECT_THAT(overlayStack(m.ui), ElementsAre(filePopup.get()));
    EXPECT_THAT(m.log, ElementsAre("Recent finished -1"));
    EXPECT_EQ(m.bar->openIndex, 0);
}

TEST(MenuPopup, EscapeThroughTheRootClosesTheInnermostPopupWithoutFinished) {
    FileMenus m;
    m.click({10, 10});
    std::shared_ptr<ui::MenuPopup> filePopup = m.popupOf(*m.file);
    m.nav(kDown);
    m.nav(kDown);
    m.nav(kRight);
    // The root removes the topmost overlay without asking the menu, which is why no finished
    // follows and the parent popup is not informed.
    m.key(Key::Escape);
    EXPECT_TRUE(m.recent->shownPopup.expired());
    EXPECT_THAT(overlayStack(m.ui), ElementsAre(filePopup.get()));
    // The parent keeps its record until a check clears it.
    EXPECT_EQ(filePopup->openSubmenuIndex, 2);
    filePopup->syncOpenSubmenu();
    EXPECT_EQ(filePopup->openSubmenuIndex, -1);
    // Right opens the submenu again.
    m.nav(kRight);
    // Opening again works because the highlight still stands on item 2 and the stale record was
    // cleared.
    EXPECT_FALSE(m.recent->shownPopup.expired());
    m.key(Key::Escape);
    m.key(Key::Escape);
    EXPECT_THAT(overlayStack(m.ui), IsEmpty());
    EXPECT_THAT(m.log, IsEmpty());
    filePopup.reset(); // the root held the only other reference
    m.mouse(EventType::MouseMove, {300, 10});
    EXPECT_EQ(m.bar->openIndex, -1);
}

TEST(MenuPopup, AnEmptyMenuIsOneItemHighAndOnlyCancelDoesAnything) {
    MenuRoot m;
    auto menu = m.bar->addMenu("Empty");
    m.logFinished(*menu);
    m.layOut();
    m.click({10, 10});
    const std::shared_ptr<ui::MenuPopup> popup = m.popupOf(*menu);
    ASSERT_TRUE(popup);
    // No text at all: the paddings 20 + the frame 2 give the width, and one item height 24 + 2 the
    // height.
    EXPECT_EQ(popup->size, (Size{22, 26}));
    m.nav(kUp);
    m.nav(kDown);
    m.enter();
    EXPECT_EQ(popup->highlightIndex, -1);
    EXPECT_FALSE(menu->shownPopup.expired());
    // The search gives up after one round; with nothing selectable an unbounded wrap would never
    // end.
    EXPECT_EQ(popup->nextSelectable(-1, 1), -1);
    EXPECT_TRUE(popup->cancel());
    EXPECT_TRUE(menu->shownPopup.expired());
    EXPECT_THAT(m.log, ElementsAre("Empty finished -1"));
    EXPECT_EQ(m.bar->openIndex, -1);
}

TEST(MenuPopup, MinimumWidthWinsOverANarrowerContent) {
    MenuRoot m;
    auto menu = std::make_shared<ui::Menu>("m");
    menu->addAction("ab");
    // Owner is null here: a menu can be shown by itself at a point, without a bar.
    menu->popup({50, 50}, &m.ui, nullptr, &m.skin, 100);
    ASSERT_TRUE(m.popupOf(*menu));
    // The content would need just 20 + 20 + 2 = 42. The 100 asked of popup() is the outer width,
    // with the frame included.
    EXPECT_EQ(m.popupOf(*menu)->size, (Size{100, 26}));
    // Without a skin the content is the minimum width alone.
    ui::MenuPopup bare(menu.get(), nullptr, {0, 0}, 30);
    EXPECT_EQ(bare.itemHeight, 22);
    EXPECT_EQ(bare.sizeHint(), (Size{32, 24}));
}

TEST(MenuPopup, HighlightMovesSkipUnselectableItemsAndWrap) {
    // One menu and one move. The two vectors run in parallel, one entry per item, and -1 in start
    // or result stands for no highlight.
    struct Case {
        const char* name;
        std::vector<bool> enabled; // false: disabled item; separators stand at the "sep" positions
        std::vector<bool> separator;
        int start;
        int step;
        int result;
    };
    // Up from none is the case plain modulo arithmetic gets wrong: (-1 - 1 + 3) % 3 is 1, while
    // the last item, 2, is wanted. From 0 over a separator and a disabled item, the step passes 1
    // and 2 and stops at 3.
    const Case cases[] = {
        {"down from none", {true, true, true}, {false, false, false}, -1, 1, 0},
        {"up from none", {true, true, true}, {false, false, false}, -1, -1, 2},
        {"down from the last wraps", {true, true, true}, {false, false, false}, 2, 1, 0},
        {"up from the first wraps", {true, true, true}, {false, false, false}, 0, -1, 2},
        {"over a separator and a disabled item",
         {true, false, false, true},
         {false, true, false, false},
         0,
         1,
         3},
        {"up from none skips a disabled last", {true, true, false}, {false, false, false}, -1, -1, 1},
        {"nothing selectable", {false, false}, {true, false}, -1, 1, -1},
        {"the only selectable stays", {false, true}, {false, false}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRoot m;
        auto menu = std::make_shared<ui::Menu>("m");
        for (std::size_t i = 0; i < c.enabled.size(); ++i) {
            if (c.separator[i]) {
                menu->addSeparator();
                continue;
            }
            menu->addAction("item" + std::to_string(i));
            // addAction creates enabled items, so the flag is set afterwards on the item just
            // added.
            menu->items.back().enabled = c.enabled[i];
        }
        menu->popup({0, 40}, &m.ui, nullptr, &m.skin, 0);
        const std::shared_ptr<ui::MenuPopup> popup = m.popupOf(*menu);
        ASSERT_TRUE(popup);
        // Set directly so that each case starts from its exact state, whatever opening the popup
        // highlighted.
        popup->highlightIndex = c.start;
        popup->moveHighlight(c.step);
        EXPECT_EQ(popup->highlightIndex, c.result);
    }
}

TEST(MenuPopup, AMenuTallerThanTheRootIsCutToItScrollsWithTheWheelAndKeepsTheHighlightInView) {
    MenuRoot m;
    auto menu = std::make_shared<ui::Menu>("long");
    for (int i = 0; i < 40; ++i) menu->addAction("item" + std::to_string(i));
    menu->popup({0, 40}, &m.ui, nullptr, &m.skin, 0);
    const std::shared_ptr<ui::MenuPopup> popup = m.popupOf(*menu);
    ASSERT_TRUE(popup);
    // Wide integers, matching the sums of item heights below, which are compared as 64-bit values.
    const std::int64_t h = popup->itemHeight;
    const std::int64_t f = popup->frameWidth;
    ASSERT_GT(40 * h, 600);
    // Asked for at y 40, but 40 × 24 + 2 = 962 does not fit in 600, so the popup moves up to the
    // top edge before it is cut.
    EXPECT_EQ(popup->pos.y, 0);
    EXPECT_EQ(popup->size.height, 600) << "cut to the root";
    const std::int64_t bottom = std::int64_t{popup->pos.y} + popup->size.height - f;

    // Up from none wraps to the last item, which comes into view at the bottom edge.
    popup->keyPress(ui::KeyEvent{Key::Up});
    EXPECT_EQ(popup->highlightIndex, 39);
    // The part that does not fit: 962 - 600 = 362.
    EXPECT_EQ(popup->scrollOffset, popup->maxScroll());
    // 0 + 1 + 39 × 24 - 362 = 575, and one row of 24 more ends at 599, just above the bottom
    // frame.
    EXPECT_EQ(popup->itemTop(39) + h, bottom);
    const Pos lastRow{popup->pos.x + 5, static_cast<int>(bottom - h / 2)};
    EXPECT_EQ(popup->itemAt(lastRow), 39) << "the pointer finds the scrolled row";

    // The wheel scrolls three rows a notch and stops at the top, where it is no longer taken.
    m.mouse(EventType::MouseMove, {popup->pos.x + 5, 300});
    const auto wheel = [&](float delta) {
        ui::Event e;
        e.type = EventType::Wheel;
        e.mouse.pos = {popup->pos.x + 5, 300};
        e.mouse.wheelDelta = delta;
        m.ui.handleEvent(e);
    };
    const std::int32_t end = popup->scrollOffset;
    wheel(1.0f);
    // Three rows are 72, so the first notch goes from 362 to 290. A positive delta scrolls towards
    // the top.
    EXPECT_EQ(popup->scrollOffset, end - 3 * h);
    // Far more notches than are needed, to show that the offset is clamped at 0 and does not turn
    // negative.
    for (int i = 0; i < 20; ++i) wheel(1.0f);
    EXPECT_EQ(popup->scrollOffset, 0);
    // Asked of the popup directly, because the return value that says whether the wheel was used
    // is not visible through the root.
    EXPECT_FALSE(popup->wheel(ui::MouseEvent{{popup->pos.x + 5, 300}, 0, 1.0f}));
    EXPECT_EQ(popup->itemAt({popup->pos.x + 5, static_cast<int>(popup->pos.y + f + h / 2)}), 0);

    // Down from the last wraps to the first, back at the top.
    popup->highlightIndex = 39;
    // Needed because setting highlightIndex by hand does not scroll; the key press then has to
    // bring the view all the way back.
    popup->scrollToItem(39);
    popup->keyPress(ui::KeyEvent{Key::Down});
    EXPECT_EQ(popup->highlightIndex, 0);
    EXPECT_EQ(popup->scrollOffset, 0);

    // A menu that fits never scrolls.
    auto shortMenu = std::make_shared<ui::Menu>("short");
    for (int i = 0; i < 3; ++i) shortMenu->addAction("item" + std::to_string(i));
    shortMenu->popup({0, 40}, &m.ui, nullptr, &m.skin, 0);
    const std::shared_ptr<ui::MenuPopup> small = m.popupOf(*shortMenu);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->maxScroll(), 0);
    EXPECT_FALSE(small->wheel(ui::MouseEvent{{5, 60}, 0, -1.0f}));
}

TEST(MenuPopup, PointerHighlightsSelectableItemsAndOpensSubmenusOnHover) {
    FileMenus m;
    // Added after the layout, which does no harm: the popup is measured when it opens, here 59 +
    // 24 = 83 high.
    m.file->addAction("Quit");
    m.file->items.back().enabled = false;
    m.click({10, 10});
    const std::shared_ptr<ui::MenuPopup> filePopup = m.popupOf(*m.file);
    ASSERT_EQ(filePopup->size.height, 83);
    // One point in each row: Open covers y 27 to 50, the separator 51 to 59, Recent 60 to 83 and
    // Quit 84 to 107.
    const Pos open{20, 30}, separator{20, 55}, recent{20, 70}, quit{20, 95};
    m.mouse(EventType::MouseMove, open);
    EXPECT_EQ(filePopup->highlightIndex, 0);
    m.mouse(EventType::MouseMove, recent);
    EXPECT_EQ(filePopup->highlightIndex, 2);
    const std::shared_ptr<ui::MenuPopup> recentPopup = m.popupOf(*m.recent);
    ASSERT_TRUE(recentPopup);
    EXPECT_EQ(recentPopup->highlightIndex, -1) << "hovering opens with nothing highlighted";
    EXPECT_EQ(recentPopup->pos, (Pos{185, 59}));
    // Within the item, and over the separator or the disabled item: the same submenu popup stays.
    for (const Pos p : {Pos{60, 72}, separator, quit}) {
        m.mouse(EventType::MouseMove, p);
        // Comparing the pointers, not just checking for a popup, shows that the submenu was not
        // closed and opened anew on each move.
        EXPECT_EQ(m.popupOf(*m.recent), recentPopup);
        EXPECT_EQ(filePopup->highlightIndex, 2);
    }
    // Another selectable item closes it.
    m.mouse(EventType::MouseMove, open);
    EXPECT_TRUE(m.recent->shownPopup.expired());
    EXPECT_EQ(filePopup->openSubmenuIndex, -1);
    // A release on a disabled item or a separator chooses nothing; on the submenu item it opens it.
    m.click(quit);
    m.click(separator);
    EXPECT_THAT(m.log, IsEmpty());
    EXPECT_FALSE(m.file->shownPopup.expired());
    m.mouse(EventType::MousePress, recent, 1);
    EXPECT_TRUE(m.recent->shownPopup.expired()) << "other buttons are ignored";
    // No move onto the item comes first, so it is the click alone that opens the submenu.
    m.click(recent);
    ASSERT_FALSE(m.recent->shownPopup.expired());
    // The submenu stands at (185, 59), so its only row covers y 60 to 83.
    m.click({200, 70}); // a.txt in the submenu
    EXPECT_THAT(m.log,
                ElementsAre("a.txt: recent closed, file open", "File finished 2", "Recent finished 0"));
}

TEST(MenuPopup, ADisabledSubmenuItemDoesNotOpen) {
    FileMenus m;
    m.file->items[2].enabled = false;
    m.click({10, 10});
    const std::shared_ptr<ui::MenuPopup> filePopup = m.popupOf(*m.file);
    filePopup->openSubmenu(2);
    // Keyboard moves would skip the disabled item, so the highlight is forced onto it to reach the
    // check in the opening call itself.
    filePopup->highlightIndex = 2;
    EXPECT_FALSE(filePopup->openHighlightedSubmenu());
    // Open has no submenu, and 7 and -1 lie outside the items. All three must be ignored without
    // an access to items.
    filePopup->openSubmenu(0);
    filePopup->openSubmenu(7);
    filePopup->openSubmenu(-1);
    EXPECT_TRUE(m.recent->shownPopup.expired());
    EXPECT_EQ(filePopup->openSubmenuIndex, -1);
}

TEST(MenuPopup, PaintsIconColumnShortcutsAndArrows) {
    FileMenus m;
    m.skin.loadStyledSkin("", "");
    // One icon is enough to give every row the 24 px icon column, so Recent's text is moved in
    // too.
    m.file->items[0].icon = ui::kCheckmarkIcon;
    m.file->items[2].shortcut = "Ctrl+R"; // a submenu item: not drawn, still counted
    m.click({10, 10});
    const std::shared_ptr<ui::MenuPopup> popup = m.popupOf(*m.file);
    ASSERT_TRUE(popup);
    // 124 from Open; "Recent" 60 + 24 + 60 = 144; arrow 38; icon column 24; padding 20; frame 2.
    EXPECT_EQ(popup->size.width, 144 + 38 + 24 + 20 + 2);
    popup->highlightIndex = 0;
    // The fixture's renderer, not a local one: an icon is drawn here, and the renderer has to
    // outlive the skin and its icon atlas.
    RecordingRenderer& renderer = m.renderer;
    m.skin.draws.clear();
    popup->render(renderer, {0, 0, 800, 600});
    std::vector<std::string> drawn;
    for (const SkinDrawCall& d : m.skin.draws) {
        if (d.op == "drawRole") drawn.push_back(d.role + ":" + std::to_string(d.state));
        if (d.op == "drawIcon")
            drawn.push_back("icon@" + std::to_string(d.rect.x) + "," + std::to_string(d.rect.y) + "," +
                            std::to_string(d.rect.width));
        if (d.op == "drawText")
            drawn.push_back(d.text + "@" + std::to_string(d.rect.x) + "," + std::to_string(d.rect.y) + "/" +
                            std::to_string(d.state));
    }
    // The right end of the row's content: popup x 4 + width 228 - frame 1 - padding 10 = 221. The
    // shortcut is placed against it.
    const int right = 4 + popup->size.width - 1 - 10;
    EXPECT_THAT(drawn,
                ElementsAre("Menu:0", "MenuItem:1", "icon@15,31,16", "Open@39,39/0",
                            "Ctrl+O@" + std::to_string(right) + ",39/2", "MenuItem:0", "Recent@39,72/0"));
    // The arrow of the submenu item is drawn by the skin's own chevron, in the item's text colour.
    const Color arrowColor = m.skin.menuItemTextColor(0);
    bool arrowDrawn = false;
    // The bounds keep other fills from passing as the arrow: it must lie in the last 14 px of the
    // content and below y 60, in Recent's row.
    for (const RendererCall& call : renderer.calls)
        if (call.op == "fillRect" && call.color == packColor(arrowColor) && call.x > right - 14 &&
            call.y > 60)
            arrowDrawn = true;
    EXPECT_TRUE(arrowDrawn);
}

TEST(MenuPopup, AddActionReturnsAWorkingSignalWithOrWithoutACallback) {
    auto menu = std::make_shared<ui::Menu>("m");
    int calls = 0;
    const std::shared_ptr<Signal<>> plain = menu->addAction("Plain");
    const std::shared_ptr<Signal<>> withCallback = menu->addAction(
        "Call", [&] { ++calls; }, "F5");
    ASSERT_TRUE(plain);
    plain->connect([&] { calls += 10; });
    // finish needs no shown popup. Item 0 adds 10 through the slot connected later and item 1 adds
    // 1 through its callback, which makes 11.
    menu->finish(0);
    menu->finish(1);
    EXPECT_EQ(calls, 11);
    const ui::Menu::Item& item = menu->items[1];
    EXPECT_EQ(item.text, "Call");
    EXPECT_EQ(item.shortcut, "F5");
    EXPECT_TRUE(item.enabled);
    EXPECT_FALSE(item.separator);
    // The returned pointer is the item's own signal, so slots connected to it later still run.
    EXPECT_EQ(item.triggered, withCallback);
    menu->addSeparator();
    EXPECT_TRUE(menu->items[2].separator);
    // Separators are stored as disabled items without a signal, so code that skips disabled items
    // skips them as well.
    EXPECT_FALSE(menu->items[2].enabled);
    EXPECT_FALSE(menu->items[2].triggered);
    auto sub = menu->addMenu("Sub");
    // A plain back pointer, while the parent's item shares ownership of the submenu; the two
    // therefore do not keep each other alive.
    EXPECT_EQ(sub->parent, menu.get());
    EXPECT_EQ(menu->items[3].text, "Sub");
    EXPECT_EQ(menu->items[3].submenu, sub);
    EXPECT_FALSE(menu->items[3].triggered);
}

TEST(MenuPopup, FinishEmitsFinishedWithTheIndexAndTriggeredOnlyForAChosenAction) {
    auto menu = std::make_shared<ui::Menu>("m");
    std::vector<std::string> log;
    menu->addAction("a", [&] { log.push_back("a"); });
    menu->addSeparator();
    menu->addAction("off", [&] { log.push_back("off"); });
    menu->items.back().enabled = false;
    menu->finished.connect([&](int i) { log.push_back("finished " + std::to_string(i)); });
    // A chosen action, a separator, a disabled item, a cancel and an index past the end. finished
    // repeats the index in each case, while triggered needs an enabled action at a valid index.
    for (const int i : {0, 1, 2, -1, 9}) menu->finish(i);
    EXPECT_THAT(log, ElementsAre("a", "finished 0", "finished 1", "finished 2", "finished -1", "finished 9"));
}

TEST(MenuPopup, ASlotMayDestroyTheMenuItChoseFrom) {
    MenuRoot m;
    auto menu = std::make_shared<ui::Menu>("m");
    std::weak_ptr<ui::Menu> watch = menu;
    int finished = 0;
    // Drops the test's reference while the menu is still emitting. The choice has to hold the menu
    // until finished has been sent, or that signal would be emitted on a destroyed object.
    menu->addAction("drop", [&] { menu.reset(); });
    menu->finished.connect([&](int) { ++finished; });
    menu->popup({10, 40}, &m.ui, nullptr, &m.skin, 0);
    m.click({20, 50});
    EXPECT_EQ(finished, 1);
    // The extra reference held during the choice must go as well, or the menu would leak.
    EXPECT_TRUE(watch.expired());
}

TEST(MenuPopup, AContextMenuWhoseOnlyReferenceIsDroppedSurvivesItsPopup) {
    MenuRoot m;
    m.layOut();
    int chosen = 0;
    std::weak_ptr<ui::Menu> watch;
    {
        auto context = std::make_shared<ui::Menu>("context");
        context->addAction("Cut");
        context->addAction("Copy", [&] { ++chosen; });
        context->popup({300, 200}, &m.ui, nullptr, &m.skin, 0);
        watch = context;
    }
    ASSERT_FALSE(watch.expired()) << "the popup holds its menu";
    RecordingRenderer renderer;
    m.ui.render(renderer);
    m.mouse(EventType::MouseMove, {310, 230});
    // The rows start at y 201, so Cut covers 201 to 224 and Copy 225 to 248; y 230 is Copy.
    m.click({310, 230});
    EXPECT_EQ(chosen, 1);
    EXPECT_THAT(overlayStack(m.ui), IsEmpty());
    EXPECT_TRUE(watch.expired()) << "and lets it go with the popup";
}

TEST(MenuPopup, ClosingAMenuWhosePopupIsGoneLeavesAnotherMenusPopupAlone) {
    MenuRoot m;
    m.layOut();
    auto first = std::make_shared<ui::Menu>("first");
    auto second = std::make_shared<ui::Menu>("second");
    first->addAction("a");
    second->addAction("b");
    first->popup({10, 40}, &m.ui, m.tree.get(), &m.skin, 0);
    // The second popup replaces the first for the same owner.
    second->popup({10, 40}, &m.ui, m.tree.get(), &m.skin, 0);
    ASSERT_TRUE(first->shownPopup.expired());
    // The root may find popups by owner, and both menus share one here. A menu without a popup
    // must therefore do nothing, or it would take down the popup of second.
    first->closePopup();
    EXPECT_FALSE(second->shownPopup.expired());
    EXPECT_THAT(overlayStack(m.ui), ElementsAre(m.popupOf(*second).get()));
}

TEST(MenuPopup, ClosingAParentClosesItsSubmenusDeepestFirst) {
    FileMenus m;
    auto deeper = m.recent->addMenu("Deeper");
    deeper->addAction("x");
    m.layOut();
    m.click({10, 10});
    // Up from no highlight goes to the last item, which is Recent.
    m.nav(kUp);
    m.nav(kRight);
    // The submenu opened with a.txt highlighted, so one Down reaches Deeper.
    m.nav(kDown);
    m.nav(kRight);
    ASSERT_FALSE(deeper->shownPopup.expired());
    // File, Recent and Deeper are all on the root before the close, so the empty stack below shows
    // that the whole chain went.
    ASSERT_EQ(m.ui.items.size(), 3u);
    m.bar->closeMenu();
    EXPECT_TRUE(deeper->shownPopup.expired());
    EXPECT_TRUE(m.recent->shownPopup.expired());
    EXPECT_TRUE(m.file->shownPopup.expired());
    EXPECT_THAT(overlayStack(m.ui), IsEmpty());
    // Closing from the bar is a dismissal, so none of the menus with a logging handler reports an
    // index.
    EXPECT_THAT(m.log, IsEmpty());
}

} // namespace
} // namespace wy::test
