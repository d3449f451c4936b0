// The combo box and its list: items and the current index with their signals, the measures and size
// hint, painting, opening and closing through the root, picking by click, keys and wheel, and the list
// never outliving its box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wyui/combo_box.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"
#include "wyui_test/overlay_stack.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::ComboBox;
using ui::ComboPopup;
using ui::EventType;
using ui::Key;

// Logs both signals of a box.
struct Logged {
    // Shared ownership matters here: the tree takes a reference to the same box, so the box is
    // destroyed only when both this pointer and the container's have gone.
    std::shared_ptr<ComboBox> box = std::make_shared<ComboBox>();
    std::vector<std::string> log;
    Logged() {
        // Both slots capture this, so a Logged has to stay where it was constructed. They write to
        // one log, which is how the tests see the order of the two signals and not just their
        // count.
        box->currentIndexChanged.connect([this](int i) { log.push_back("changed " + std::to_string(i)); });
        box->activated.connect([this](int i) { log.push_back("activated " + std::to_string(i)); });
    }
};

// A box at (10, 10), 120 × 28, in an 800 × 600 root on a styled TestSkin at scale 1 (item height 22).
struct Root : Logged {
    RecordingRenderer renderer;
    // Declared before the root, which gets its address below, so the skin is destroyed after the
    // root that points at it.
    TestSkin skin;
    ui::UiRoot ui;
    std::shared_ptr<ProbeContainer> tree = std::make_shared<ProbeContainer>("root");

    explicit Root(std::vector<std::string> items = {"alpha", "beta", "gamma"}) {
        skin.loadStyledSkin("", "");
        ui.skin = &skin;
        ui.setRoot(tree);
        ui.setSize(800, 600);
        // Every pixel number in the tests comes from this rectangle: the box spans x 10 to 130 and
        // y 10 to 38.
        box->pos = {10, 10};
        box->size = {120, 28};
        tree->addChild(box);
        ui.updateLayout();
        // Filling an empty box selects item 0 and emits, so the log is cleared afterwards. A test
        // therefore starts at index 0 with an empty log, or at -1 when it passes no items.
        box->addItems(items);
        log.clear();
    }
    // The event enters through the root and not the box, so the root decides whether the box or an
    // open list receives it.
    void mouse(EventType type, Pos p, float wheel = 0.0f) {
        ui::Event e;
        e.type = type;
        e.mouse.pos = p;
        e.mouse.wheelDelta = wheel;
        ui.handleEvent(e);
    }
    void click(Pos p) {
        mouse(EventType::MousePress, p);
        mouse(EventType::MouseRelease, p);
    }
    void key(Key k) {
        ui::Event e;
        e.type = EventType::KeyPress;
        e.key.key = k;
        ui.handleEvent(e);
    }
    void focusByTab() { ui.setFocus(box, 2, false); }
    // The centre of a list row.
    static Pos row(int r) { return {40, 10 + 28 + 2 + 22 * r + 11}; }
    std::shared_ptr<ComboPopup> popup() const { return box->popup(); }
};

TEST(ComboBox, SetCurrentIndexClampsAndEmitsOnlyChanges) {
    Logged l;
    l.box->setCurrentIndex(3); // empty: stays -1 silently
    EXPECT_EQ(l.box->currentIndex(), -1);
    EXPECT_THAT(l.log, IsEmpty());
    l.box->addItems({"a", "b", "c"});
    struct Case {
        int index, result;
    };
    // addItems has already moved the index from -1 to 0, which is the first entry of the log. Then
    // 5 clamps to 2, -7 clamps to 0, 1 is taken, the second 1 is silent and 2 is taken: five
    // calls, four more signals.
    const Case cases[] = {{5, 2}, {-7, 0}, {1, 1}, {1, 1}, {2, 2}};
    for (const Case& c : cases) l.box->setCurrentIndex(c.index);
    EXPECT_EQ(l.box->currentIndex(), 2);
    EXPECT_THAT(l.log, ElementsAre("changed 0", "changed 2", "changed 0", "changed 1", "changed 2"));
    EXPECT_EQ(l.box->currentText(), "c");
}

TEST(ComboBox, ItemEditsKeepTheCurrentItemAndSignalOnlyIndexChanges) {
    Logged l;
    l.box->addItem("a");
    l.box->addItem("b");
    l.box->addItem("c");
    // The first item moves the index from -1 to 0; the two later ones leave it alone, so three
    // additions give one signal.
    EXPECT_THAT(l.log, ElementsAre("changed 0"));
    l.box->setCurrentIndex(2);
    l.log.clear();

    l.box->insertItem(0, "z"); // same item, index 3, silently
    EXPECT_EQ(l.box->currentIndex(), 3);
    EXPECT_EQ(l.box->currentText(), "c");
    EXPECT_THAT(l.log, IsEmpty());
    // Removal is not the mirror of insertion. The insert above moved the index from 2 to 3 in
    // silence, while this removal moves it back from 3 to 2 and emits, although the current item
    // is "c" throughout.
    l.box->removeItem(0);
    EXPECT_EQ(l.box->currentIndex(), 2);
    EXPECT_THAT(l.log, ElementsAre("changed 2"));
    l.box->insertItem(99, "d"); // clamped to the end, after the current item
    EXPECT_EQ(l.box->itemText(3), "d");
    EXPECT_EQ(l.box->currentIndex(), 2);

    // Removing the current item that is not the last: the next item takes the index silently.
    l.log.clear();
    l.box->removeItem(2);
    EXPECT_EQ(l.box->currentIndex(), 2);
    EXPECT_EQ(l.box->currentText(), "d");
    EXPECT_THAT(l.log, IsEmpty());
    // The current last item: the index moves and emits.
    l.box->removeItem(2);
    // Only "a" and "b" are left, so index 2 would lie past the end and drops to 1.
    EXPECT_EQ(l.box->currentIndex(), 1);
    EXPECT_THAT(l.log, ElementsAre("changed 1"));
    l.box->removeItem(7); // out of range
    l.box->removeItem(-1);
    EXPECT_EQ(l.box->count(), 2);
    // With "b" current at index 1, removing "a" shifts it to 0, and removing "b" itself empties
    // the box and gives -1. Each step emits; the two out-of-range calls before them added nothing
    // to the log.
    l.box->removeItem(0);
    l.box->removeItem(0);
    EXPECT_EQ(l.box->currentIndex(), -1);
    EXPECT_THAT(l.log, ElementsAre("changed 1", "changed 0", "changed -1"));

    l.log.clear();
    l.box->addItems({"x", "y"});
    // clear takes the index to -1 without a signal, unlike removing the last item one by one. The
    // log below therefore holds two "changed 0", from addItems and from the insert at -3 that
    // clamps to 0, and no "changed -1".
    l.box->clear();
    EXPECT_EQ(l.box->currentIndex(), -1);
    EXPECT_EQ(l.box->count(), 0);
    l.box->insertItem(-3, "first");
    EXPECT_THAT(l.log, ElementsAre("changed 0", "changed 0"));
}

TEST(ComboBox, TextsAndIconsOutOfRangeReadEmptyAndAreIgnored) {
    Logged l;
    // With two arguments the icon comes first and the text second.
    l.box->addItem("gear", "Settings");
    EXPECT_THAT(l.log, ElementsAre("changed 0"));
    EXPECT_EQ(l.box->itemIcon(0), "gear");
    EXPECT_TRUE(l.box->hasIcons());
    // The column is the icon plus its spacing, 16 + 8 at scale 1; both double in the scaled check
    // of the next test.
    EXPECT_EQ(l.box->iconColumnWidth(), 24);
    l.box->setItemText(0, "Options");
    l.box->setItemText(4, "nope");
    l.box->setItemIcon(-1, "nope");
    EXPECT_EQ(l.box->itemText(0), "Options");
    EXPECT_EQ(l.box->itemText(4), "");
    EXPECT_EQ(l.box->itemIcon(4), "");
    // The column belongs to the whole list: it exists while some item has an icon and falls to 0
    // when the last icon is cleared.
    l.box->setItemIcon(0, "");
    EXPECT_FALSE(l.box->hasIcons());
    EXPECT_EQ(l.box->iconColumnWidth(), 0);
    EXPECT_EQ(l.box->itemHeight(), 20); // no skin
    EXPECT_EQ(l.box->sizeHint(), (Size{0, 0}));
}

TEST(ComboBox, MeasuresAndSizeHintFollowTheSkin) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    auto box = std::make_shared<ComboBox>();
    box->setSkin(&skin);
    box->addItems({"alpha", "be"});
    EXPECT_EQ(box->itemHeight(), 22);
    EXPECT_EQ(box->sizeHint(), (Size{88, 28})); // 50 + 16 + 22, as tall as a push button
    // The icon sits on the shorter item, yet the hint grows by the full 24, because the icon
    // column is added to the whole box and not to one row.
    box->setItemIcon(1, "gear");
    EXPECT_EQ(box->sizeHint(), (Size{88 + 24, 28}));
    // The width is taken as given, but the height stays at 28 whatever is asked.
    box->resize({300, 300});
    EXPECT_EQ(box->size, (Size{300, 28}));

    // Scale and line height are changed after setSkin, so the box must read them from the skin on
    // each call and not keep measures from before. The row height of 31 stays below the icon size
    // of 32: icons do not stretch a row.
    skin.uiScale = 2.0f;
    skin.lineHeightPx = 15;
    EXPECT_EQ(box->itemHeight(), 31);
    EXPECT_EQ(box->iconSize(), 32);
    EXPECT_EQ(box->iconSpacing(), 16);
}

TEST(ComboBox, PaintsTheCurrentTextClippedAndAnArrowOfScaledRows) {
    Root r;
    r.box->setCurrentIndex(1);
    r.skin.draws.clear();
    // One paint leaves two records: styled boxes and text go to skin.draws, plain fills such as
    // the arrow go to the renderer's calls.
    RecordingRenderer rr;
    r.box->paint(rr);
    ASSERT_FALSE(r.skin.draws.empty());
    EXPECT_EQ(r.skin.draws[0].role, "ComboBox");
    EXPECT_EQ(r.skin.draws[0].state, ui::StyleState::Normal);
    const SkinDrawCall& text = r.skin.draws.back();
    EXPECT_EQ(text.op, "drawText");
    EXPECT_EQ(text.text, "beta");
    EXPECT_EQ(text.rect.x, 10 + 8);
    // The y of a text draw is the vertical middle of the box, half of 28 below its top, and not
    // the top of the line.
    EXPECT_EQ(text.rect.y, 10 + 14);
    int arrowRows = 0;
    for (const RendererCall& c : rr.calls)
        if (c.op == "fillRect" && c.height == 1) ++arrowRows;
    EXPECT_EQ(arrowRows, 4);
    // The first arrow row: 2s wide, centred in the 22-pixel column.
    for (const RendererCall& c : rr.calls) {
        // The arrow column starts at x 108 and its centre is 119, so a row 8 wide starts at 115.
        // Four rows around the middle at y 24 start at 22. Only the first match is compared, hence
        // the break.
        if (c.op == "fillRect" && c.height == 1) {
            EXPECT_EQ(c.rect(), (Rect{10 + 120 - 22 + 11 - 4, 10 + 14 - 2, 8, 1}));
            break;
        }
    }

    // At scale 2 with a 15-pixel line the arrow has 8 rows; an empty box shows no text.
    r.skin.uiScale = 2.0f;
    r.skin.lineHeightPx = 15;
    r.box->clear();
    r.skin.draws.clear();
    rr.calls.clear();
    r.box->paint(rr);
    arrowRows = 0;
    for (const RendererCall& c : rr.calls)
        if (c.op == "fillRect" && c.height == 1) ++arrowRows;
    EXPECT_EQ(arrowRows, 8);
    for (const SkinDrawCall& d : r.skin.draws) EXPECT_NE(d.op, "drawText");
}

TEST(ComboBox, StatesOfTheBoxAndItsTextColour) {
    Root r;
    // Clearing the record first makes draws[0] the frame of this paint and leaves draws.back() as
    // its text, which the colour check below relies on.
    const auto paintState = [&] {
        r.skin.draws.clear();
        RecordingRenderer rr;
        r.box->paint(rr);
        return r.skin.draws[0].state;
    };
    EXPECT_EQ(paintState(), ui::StyleState::Normal);
    r.focusByTab();
    EXPECT_EQ(paintState(), ui::StyleState::Focus);
    EXPECT_EQ(r.skin.draws.back().color, r.skin.textColor("ComboBox", ui::WidgetState::Focused, ""));
    r.mouse(EventType::MouseMove, {20, 20});
    EXPECT_TRUE(r.box->hovered());
    // The box still has the focus here, so hover wins over focus.
    EXPECT_EQ(paintState(), ui::StyleState::Hover);
    r.click({20, 20});
    ASSERT_TRUE(r.box->popupOpen());
    // The mouse button is already up and the pointer still over the box: the open list alone keeps
    // the box drawn as pressed, ahead of hover and focus.
    EXPECT_EQ(paintState(), ui::StyleState::Pressed);
}

TEST(ComboBox, TheListOpensBelowTheBoxAndPicksByClick) {
    Root r;
    r.box->setCurrentIndex(1);
    r.log.clear();
    r.click({20, 20});
    const auto list = r.popup();
    ASSERT_TRUE(list);
    EXPECT_THAT(overlayStack(r.ui), ElementsAre(list.get()));
    EXPECT_EQ(list->pos, (Pos{10, 38}));
    // Three rows of 22 plus an inset of 2 above and below, 70 in all, at the width of the box and
    // starting at its lower edge, 10 + 28.
    EXPECT_EQ(list->size, (Size{120, 3 * 22 + 4}));
    EXPECT_EQ(list->highlighted, 1);

    // Row 2 has its centre at 38 + 2 + 44 + 11 = 95. Moving over it shifts the highlight only; the
    // log at the end of this block shows no signal from it.
    r.mouse(EventType::MouseMove, Root::row(2));
    EXPECT_EQ(list->highlighted, 2);
    r.click({40, 38 + 1}); // the inset: nothing
    EXPECT_TRUE(r.box->popupOpen());
    r.click(Root::row(1)); // the current item: activated alone
    EXPECT_FALSE(r.box->popupOpen());
    EXPECT_THAT(overlayStack(r.ui), IsEmpty());
    EXPECT_THAT(r.log, ElementsAre("activated 1"));

    r.log.clear();
    r.click({20, 20});
    r.click(Root::row(0));
    // The index has already changed when activated is emitted, so the order of the two is part of
    // the contract.
    EXPECT_THAT(r.log, ElementsAre("changed 0", "activated 0"));

    // A second press on the box closes the list without a pick.
    r.log.clear();
    r.click({20, 20});
    // Should the press that closes the list also count as a fresh press on the box, the list would
    // be open again at the end.
    r.click({20, 20});
    EXPECT_FALSE(r.box->popupOpen());
    EXPECT_THAT(r.log, IsEmpty());
}

TEST(ComboBox, KeysOnAClosedAndAnOpenBox) {
    Root r;
    r.focusByTab();
    // A jump with Home activates even when the index stays, whereas Up at the first item has
    // nowhere to step and emits nothing.
    r.key(Key::Home); // already at 0
    EXPECT_THAT(r.log, ElementsAre("activated 0"));
    r.log.clear();
    r.key(Key::Up);
    EXPECT_THAT(r.log, IsEmpty());
    r.key(Key::End);
    r.key(Key::Up);
    EXPECT_THAT(r.log, ElementsAre("changed 2", "activated 2", "changed 1", "activated 1"));

    r.log.clear();
    // On a closed box Down opens the list instead of stepping, while Up above stepped the item
    // directly.
    r.key(Key::Down); // opens, the item stays
    ASSERT_TRUE(r.box->popupOpen());
    EXPECT_EQ(r.box->currentIndex(), 1);
    r.key(Key::Down); // moves the highlight
    EXPECT_EQ(r.popup()->highlighted, 2);
    r.key(Key::Down); // no wrap-around
    EXPECT_EQ(r.popup()->highlighted, 2);
    r.key(Key::Home);
    EXPECT_EQ(r.popup()->highlighted, 0);
    r.key(Key::Up);
    EXPECT_EQ(r.popup()->highlighted, 0);
    EXPECT_THAT(r.log, IsEmpty());
    // Row 0 is highlighted and item 1 is current, so only now does the index change: moving
    // through the open list emitted nothing.
    r.key(Key::Enter);
    EXPECT_FALSE(r.box->popupOpen());
    EXPECT_THAT(r.log, ElementsAre("changed 0", "activated 0"));

    r.log.clear();
    r.key(Key::Enter); // opens
    EXPECT_TRUE(r.box->popupOpen());
    r.key(Key::Escape); // the root closes the list, the item stays
    EXPECT_FALSE(r.box->popupOpen());
    EXPECT_THAT(overlayStack(r.ui), IsEmpty());
    EXPECT_EQ(r.box->currentIndex(), 0);
    EXPECT_THAT(r.log, IsEmpty());

    // Focus out closes an open list; a disabled box ignores keys.
    r.key(Key::Down);
    ASSERT_TRUE(r.box->popupOpen());
    r.ui.setFocus(nullptr, 0, false);
    EXPECT_FALSE(r.box->popupOpen());
    r.box->disabled = true;
    // Called on the box directly, because the focus was dropped just above and the root's key
    // routing should play no part in the result.
    r.box->keyPress({Key::Down});
    EXPECT_FALSE(r.box->popupOpen());
    EXPECT_FALSE(r.box->activate());
    EXPECT_FALSE(r.box->acceptsFocus());
}

TEST(ComboBox, TheWheelStepsTheItemOrTheHighlight) {
    Root r;
    r.mouse(EventType::Wheel, {20, 20}, 1.0f); // at item 0: consumed, silent
    EXPECT_THAT(r.log, IsEmpty());
    // From here the box is called directly, since its return value, whether the wheel was
    // consumed, is what counts. A positive delta steps towards the first item, and at the end of
    // the range the event is still consumed.
    ui::MouseEvent e;
    e.wheelDelta = 1.0f;
    EXPECT_TRUE(r.box->wheel(e));
    e.wheelDelta = -1.0f;
    EXPECT_TRUE(r.box->wheel(e));
    EXPECT_THAT(r.log, ElementsAre("changed 1", "activated 1"));
    e.wheelDelta = 0.0f;
    EXPECT_FALSE(r.box->wheel(e));

    r.log.clear();
    r.box->showPopup();
    e.wheelDelta = -1.0f;
    EXPECT_TRUE(r.box->wheel(e));
    // The first step takes the highlight from 1 to 2; the second finds no row 3, stays, and still
    // reports the event as consumed.
    EXPECT_TRUE(r.box->wheel(e));
    EXPECT_EQ(r.popup()->highlighted, 2);
    EXPECT_EQ(r.box->currentIndex(), 1);
    EXPECT_THAT(r.log, IsEmpty());

    // The empty vector is spelled out because the default argument would supply three items. The
    // event still carries a delta of -1, so the refusal comes from the empty box and not from a
    // zero delta.
    Root empty(std::vector<std::string>{});
    EXPECT_FALSE(empty.box->wheel(e));
    empty.click({20, 20});
    EXPECT_FALSE(empty.box->popupOpen());
    EXPECT_THAT(overlayStack(empty.ui), IsEmpty());
}

TEST(ComboBox, ALongListShowsTenRowsButKeysReachEveryItem) {
    std::vector<std::string> items;
    for (int i = 0; i < 25; ++i) items.push_back("item " + std::to_string(i));
    Root r(items);
    r.focusByTab();
    r.key(Key::Down);
    const auto list = r.popup();
    ASSERT_TRUE(list);
    // Ten rows of 22 and the two insets of 2; the other fifteen items do not count towards the
    // height.
    EXPECT_EQ(list->size.height, 224);
    r.skin.draws.clear();
    RecordingRenderer rr;
    list->paint(rr);
    std::vector<std::string> texts;
    for (const SkinDrawCall& d : r.skin.draws)
        if (d.op == "drawText") texts.push_back(d.text);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts.front(), "item 0");
    EXPECT_EQ(texts.back(), "item 9");
    // The highlight is a rounded fill inside row 0.
    bool lit = false;
    for (const RendererCall& c : rr.calls)
        if (c.op == "fillRoundedRect") {
            lit = true;
            // Row 0 is 116 × 22 at (12, 40). The fill leaves 4 free at each side and 2 above and
            // below, giving 108 × 18 at (16, 42).
            EXPECT_EQ(c.rect(), (Rect{10 + 2 + 4, 38 + 2 + 2, 120 - 4 - 8, 22 - 4}));
        }
    EXPECT_TRUE(lit);

    // The highlight indexes items and not visible rows, so it may pass the ten rows shown and
    // reach 24.
    r.key(Key::End);
    EXPECT_EQ(list->highlighted, 24);
    r.key(Key::Enter);
    EXPECT_EQ(r.box->currentIndex(), 24);
    EXPECT_THAT(r.log, ElementsAre("changed 24", "activated 24"));
}

TEST(ComboBox, TheListServesTheRootsNavigationSteps) {
    Root r;
    r.box->showPopup();
    const auto list = r.popup();
    ASSERT_TRUE(list);
    ui::NavigationEvent down;
    down.direction = 2;
    ui::NavigationEvent left;
    left.direction = 3;
    EXPECT_TRUE(list->canNavigate(1));
    EXPECT_TRUE(list->canNavigate(2));
    EXPECT_FALSE(list->canNavigate(3));
    // The step down moves the highlight from 0 to 1; the refused step left changes nothing, so
    // activate picks row 1.
    EXPECT_TRUE(list->navigate(down));
    EXPECT_FALSE(list->navigate(left));
    EXPECT_EQ(list->highlighted, 1);
    EXPECT_TRUE(list->activate());
    EXPECT_FALSE(r.box->popupOpen());
    EXPECT_THAT(r.log, ElementsAre("changed 1", "activated 1"));

    r.log.clear();
    EXPECT_TRUE(r.box->activate());
    ASSERT_TRUE(r.popup());
    EXPECT_TRUE(r.popup()->cancel());
    EXPECT_FALSE(r.box->popupOpen());
    EXPECT_THAT(r.log, IsEmpty());
}

TEST(ComboBox, AListOverAClearedBoxPicksNothing) {
    Root r;
    r.box->setCurrentIndex(2);
    r.box->showPopup();
    // Holding the list keeps it usable while the box is emptied. A pick has to be checked against
    // the items at that moment, because the highlight may be older than they are.
    const auto list = r.popup();
    r.box->clear();
    r.log.clear();
    EXPECT_TRUE(list->activate()); // the highlighted row 2 is gone
    EXPECT_FALSE(r.box->popupOpen());
    EXPECT_EQ(r.box->currentIndex(), -1);
    EXPECT_THAT(r.log, IsEmpty());
}

TEST(ComboBox, ABoxDestroyedWithItsListOpenLeavesNoListBehind) {
    Root r;
    r.box->showPopup();
    // A weak pointer, since a shared one would keep the list alive and hide whether the box and
    // the root let go of it.
    std::weak_ptr<ComboPopup> list = r.popup();
    ASSERT_FALSE(list.expired());
    // The container lets go of the box the way containers do: the box leaves with no parent.
    std::shared_ptr<ui::Widget> held = r.tree->removeChild(r.box.get());
    // Two references remain after the removal, this one and the fixture's. The box dies with the
    // second reset, without a parent, and has to take its list off the root's overlays by then.
    held.reset();
    r.box.reset();
    EXPECT_TRUE(list.expired());
    EXPECT_THAT(overlayStack(r.ui), IsEmpty());
    // Rendering and input after that touch nothing of the box.
    r.ui.render(r.renderer);
    // The point where row 0 was: a list left in the overlay stack would receive this click.
    r.click(Root::row(0));
    r.key(Key::Escape);
}

TEST(ComboBox, WithoutAPopupHostTheListDoesNotOpen) {
    TestSkin skin;
    auto box = std::make_shared<ComboBox>();
    box->setSkin(&skin);
    box->addItem("a");
    // A box outside a root has no popup host, and showPopup then leaves it closed.
    box->showPopup();
    EXPECT_FALSE(box->popupOpen());
    // A recording host sees the box as owner and its rectangle as anchor.
    RecordingPopupHost host;
    box->popupHost = &host;
    box->pos = {5, 6};
    box->size = {70, 20};
    box->showPopup();
    ASSERT_TRUE(box->popupOpen());
    ASSERT_EQ(host.popups.size(), 1u);
    EXPECT_EQ(host.popups[0].owner, box.get());
    EXPECT_EQ(host.popups[0].anchor, (Rect{5, 6, 70, 20}));
    // Closing has to empty the host as well as the box's own state, so both are checked.
    box->hidePopup();
    EXPECT_FALSE(box->popupOpen());
    EXPECT_TRUE(host.popups.empty());
}

} // namespace
} // namespace wy::test
