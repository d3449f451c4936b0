// The fakes other tests rely on: they must record faithfully and behave as the interfaces promise.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/skin.h"
#include "wyui/widget.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"

namespace wy::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(FakeBackingStore, ResizeRefusesNonPositiveAndUnchangedSizes) {
    FakeBackingStore store;
    struct Case {
        int width, height;
        bool result;
    };
    // The cases run in order on one store, so each depends on the size left by those before it.
    // 10x20 is accepted once and refused when repeated, and 11x20 passes because a change in one
    // dimension is enough.
    const Case cases[] = {{0, 10, false},  {10, -1, false}, {10, 20, true},
                          {10, 20, false}, {11, 20, true},  {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(store.resize(c.width, c.height), c.result);
    }
    // The closing 0x0 was refused and must leave the last accepted size alone.
    EXPECT_EQ(store.surface, (Size{11, 20}));
    // Six calls give six entries, so refused resizes are logged as well.
    EXPECT_EQ(store.log->size(), 6u);
}

TEST(RecordingRenderer, RecordsCallsClipsAndTheStoresItMade) {
    RecordingRenderer renderer;
    renderer.pushClip(1, 2, 3, 4);
    renderer.fillRect(0xff0000ffu, 1.5f, 2, 3, 4);
    // Checked while the clip is still pushed, before the pops below take it away.
    EXPECT_THAT(renderer.clips, ElementsAre(Rect{1, 2, 3, 4}));
    renderer.popClip();
    // This pop has no push to match. It is counted in popsWithoutPush and still appears in ops, so
    // a test can detect unbalanced clipping without the fake failing by itself.
    renderer.popClip();
    EXPECT_EQ(renderer.popsWithoutPush, 1);
    auto store = renderer.createBackingStore();
    store->resize(5, 6);
    store->beginPaint(renderer);
    store->endPaint();
    store->present(renderer, 7, 5, 6);
    store.reset(); // the shared log outlives the store
    EXPECT_EQ(renderer.storesCreated, 1);
    // The four entries are resize, beginPaint, endPaint and present, which puts present at index
    // 3. The ASSERT stops the test before at(3) could go out of range.
    ASSERT_EQ(renderer.storeLog->size(), 4u);
    EXPECT_EQ(renderer.storeLog->at(3).op, "present");
    EXPECT_EQ(renderer.storeLog->at(3).framebuffer, 7u);
    // Calls on the store go to storeLog only. The renderer's own list shows just the creation of
    // the store.
    EXPECT_THAT(renderer.ops(),
                ElementsAre("pushClip", "fillRect", "popClip", "popClip", "createBackingStore"));
    EXPECT_EQ(renderer.only("fillRect")[0].x, 1.5f);
}

TEST(Color, PacksRedIntoTheLowestByte) {
    // Reading the number from the top byte down gives alpha 0x44, blue 0x33, green 0x22 and red
    // 0x11. The four values differ, so any swapped pair of channels would show.
    EXPECT_EQ(packColor({0x11, 0x22, 0x33, 0x44}), 0x44332211u);
    EXPECT_EQ(unpackColor(0x44332211u), (Color{0x11, 0x22, 0x33, 0x44}));
}

TEST(Skin, FreshSkinWithoutFontsDrawsNothing) {
    ui::Skin skin;
    RecordingRenderer renderer;
    // The starting values add up to 4, so the sum of 40 below shows that padding wrote to them.
    int l = 1, t = 1, r = 1, b = 1;
    skin.padding("PushButton", 0, l, t, r, b, "");
    EXPECT_EQ(l + t + r + b, 40);
    EXPECT_TRUE(skin.hasStyle("TabPane"));
    EXPECT_EQ(skin.textWidth("abc"), 0);
    EXPECT_EQ(skin.lineHeight(), 0);
    EXPECT_FALSE(skin.iconLibrary().contains("close"));
    skin.drawRole(renderer, "Panel", 0, {0, 0}, {10, 10}, "");
    skin.drawIcon(renderer, "close", {0, 0, 10, 10}, {});
    skin.drawText(renderer, {0, 0}, "abc", 0, 1, {});
    // Covers the three draws above together: with no fonts or icons loaded, none of them may reach
    // the renderer.
    EXPECT_THAT(renderer.calls, IsEmpty());
    // Sprite-mode panels and tabs fill with the skin colours; without strips that is all they draw.
    skin.drawPanel(renderer, {0, 0}, {10, 10});
    skin.drawTab(renderer, {0, 0}, {10, 10}, 2);
    skin.drawTabPane(renderer, {0, 0}, {10, 10}, false);
    // Each also passes on an empty list, so the next line is needed to show that something was
    // drawn. It also guards the access to calls[0], which comes from drawPanel.
    EXPECT_THAT(renderer.ops(), testing::Each(testing::Eq("fillRect")));
    ASSERT_FALSE(renderer.calls.empty());
    EXPECT_EQ(renderer.calls[0].color, packColor(skin.colors.panel));
    EXPECT_EQ(skin.uiScale, 1.0f);
    EXPECT_FALSE(skin.styled);
    EXPECT_EQ(skin.styles.palette.window, (Color{27, 30, 32, 255}));
    EXPECT_EQ(skin.styles.palette.selection, (Color{0, 230, 118, 85}));
}

TEST(FakeSkin, LogsEachDrawAndFillsItThroughTheRenderer) {
    FakeSkin skin;
    RecordingRenderer renderer;
    // Only registered names count as known icons, which separates "close" from "missing" further
    // down.
    skin.icons.names.insert("close");
    skin.drawRole(renderer, "DockTab", 1, {1, 2}, {3, 4}, "DockTab#x");
    skin.drawPanel(renderer, {0, 0}, {5, 5});
    skin.drawIcon(renderer, "close", {1, 1, 2, 2}, {9, 9, 9, 255});
    skin.drawIcon(renderer, "missing", {1, 1, 2, 2}, {9, 9, 9, 255});
    skin.drawText(renderer, {60, 20}, "abcd", 1, 1, {1, 2, 3, 255});
    // The unknown icon is logged like the others, so there are five entries here against four
    // fills below.
    EXPECT_THAT(skin.drawOps(), ElementsAre("drawRole", "drawPanel", "drawIcon", "drawIcon", "drawText"));
    EXPECT_EQ(skin.draws[0].role, "DockTab");
    EXPECT_EQ(skin.draws[0].state, 1);
    EXPECT_EQ(skin.draws[0].rect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(skin.draws[0].text, "DockTab#x");
    EXPECT_EQ(skin.draws[4].text, "abcd");
    // Four fills: the unknown icon paints nothing. The text box is centred on its anchor.
    const auto fills = renderer.only("fillRect");
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[0].color, packColor(FakeSkin::fillFor("DockTab")));
    EXPECT_NE(FakeSkin::fillFor("DockTab"), FakeSkin::fillFor("Panel"));
    // "abcd" is 4 * 8 = 32 wide and 16 high. Centred on (60, 20), it starts at 60 - 16 = 44 and 20
    // - 8 = 12.
    EXPECT_EQ(fills[3].rect(), (Rect{44, 12, 32, 16}));
}

TEST(FakeSkin, AnswersFromDefinedRolesAndSettableMetrics) {
    FakeSkin skin;
    // The five numbers are the left, top, right and bottom padding and then the border width, as
    // the checks below read them back. A role without an entry, such as DockArea, has no style but
    // still answers with a border of 1.
    skin.roles["TabPane"] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(skin.hasStyle("TabPane"));
    EXPECT_FALSE(skin.hasStyle("DockArea"));
    EXPECT_EQ(skin.borderWidth("TabPane"), 5);
    EXPECT_EQ(skin.borderWidth("DockArea"), 1);
    // Left uninitialised on purpose of the check below: padding has to write all four.
    int l, t, r, b;
    skin.padding("TabPane", 0, l, t, r, b, "");
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(skin.textWidth("abc"), 24);
    EXPECT_EQ(skin.lineHeight(), 16);
    EXPECT_NE(skin.textColor("Label", 0, ""), skin.textColor("Label", 4, ""));
    // The override is keyed by role and state only, so the query with the object key "Label#x"
    // finds it too.
    skin.textColors[{"Label", 4}] = {1, 2, 3, 4};
    EXPECT_EQ(skin.textColor("Label", 4, "Label#x"), (Color{1, 2, 3, 4}));
    // Two queries come from the EXPECT_NE above and one from the line before. C++ doesn't fix the
    // order in which the first two are evaluated, so only the third is examined.
    ASSERT_EQ(skin.textColorQueries.size(), 3u);
    EXPECT_EQ(skin.textColorQueries[2].objectKey, "Label#x");
}

// The interface's own defaults, seen through a host that implements only what it must.
class MinimalPopupHost : public ui::PopupHost {
public:
    void showPopup(std::shared_ptr<ui::Widget> popup, ui::Widget* owner, const Rect& anchor) override {
        // Keeps the popup alive through its shared pointer, while the owner is only a plain
        // pointer used for comparison.
        shown.push_back({std::move(popup), owner, anchor});
    }
    void closePopup(ui::Widget*) override {}
    std::shared_ptr<ui::Widget> topPopup() override { return nullptr; }
    void raiseWindow(ui::Widget*) override {}
    std::vector<RecordingPopupHost::Popup> shown;
};

TEST(PopupHost, SubPopupsForwardToShowPopupAndWindowsAreIgnored) {
    MinimalPopupHost host;
    auto popup = std::make_shared<ProbeWidget>("popup");
    auto owner = std::make_shared<ProbeWidget>("owner");
    // MinimalPopupHost doesn't override showSubPopup, so an entry in shown proves that the
    // interface's default forwards the popup, owner and anchor unchanged.
    host.showSubPopup(popup, owner.get(), {1, 2, 3, 4});
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].widget, popup);
    EXPECT_EQ(host.shown[0].owner, owner.get());
    EXPECT_EQ(host.shown[0].anchor, (Rect{1, 2, 3, 4}));
    // These two also run the interface's defaults. The count must stay at 1, since a window isn't
    // a popup.
    host.addWindow(popup, true);
    host.removeWindow(popup.get());
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST(RecordingPopupHost, KeepsWhatItIsGivenAndClosesByOwner) {
    RecordingPopupHost host;
    auto a = std::make_shared<ProbeWidget>("a");
    auto b = std::make_shared<ProbeWidget>("b");
    auto ownerA = std::make_shared<ProbeWidget>("ownerA");
    host.showPopup(a, ownerA.get(), {0, 0, 1, 1});
    host.showSubPopup(b, nullptr, {});
    EXPECT_EQ(host.topPopup(), b);
    // Closes by owner and not by position: b was shown with a null owner, so it stays on top.
    host.closePopup(ownerA.get());
    EXPECT_EQ(host.topPopup(), b);
    // Afterwards no popup is left, which also shows that a went away in the earlier call.
    host.closePopup(nullptr);
    EXPECT_EQ(host.topPopup(), nullptr);
    auto w1 = std::make_shared<ProbeWidget>("w1");
    auto w2 = std::make_shared<ProbeWidget>("w2");
    host.addWindow(w1, false);
    host.addWindow(w2, true);
    host.raiseWindow(w1.get());
    // Raising moves a window to the end of the list, so the last element is the topmost one.
    EXPECT_THAT(host.windows, ElementsAre(w2, w1));
    host.removeWindow(w2.get());
    EXPECT_THAT(host.windows, ElementsAre(w1));
    // Queries are logged too, so each topPopup check above adds an entry. That puts the second
    // addWindow, the modal one, at index 8.
    EXPECT_THAT(host.ops(),
                ElementsAre("showPopup", "showSubPopup", "topPopup", "closePopup", "topPopup", "closePopup",
                            "topPopup", "addWindow", "addWindow", "raiseWindow", "removeWindow"));
    EXPECT_TRUE(host.calls[8].modal);
}

TEST(ProbeWidget, SharedLogsKeepTheOrderAcrossProbes) {
    // Both probes write to this one log. With separate logs the order between a and b would be
    // lost.
    auto log = std::make_shared<ProbeLog>();
    auto a = std::make_shared<ProbeWidget>("a", log);
    auto b = std::make_shared<ProbeWidget>("b", log);
    a->focusOut();
    // Has to be set before focusIn, because the logged line includes the value the probe holds at
    // that moment. Setting the field adds no line of its own.
    b->focusState = 2;
    b->focusIn();
    a->focusChangedWithin(b.get());
    b->focusChangedWithin(nullptr);
    a->resize({40, 30});
    b->mousePress({{3, 4}, 1});
    EXPECT_THAT(log->lines(),
                ElementsAre("a.focusOut", "b.focusIn(2)", "a.focusChangedWithin(b)",
                            "b.focusChangedWithin(null)", "a.resize(40,30)", "b.mousePress(3,4,1)"));
    // lines filters by operation across probes, while opsOf filters by probe name and drops the
    // arguments.
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("a.resize(40,30)"));
    EXPECT_THAT(log->opsOf("b"), ElementsAre("focusIn", "focusChangedWithin", "mousePress"));
    EXPECT_TRUE(b->hasFocus);
}

TEST(ProbeWidget, GivesTheAnswersATestSets) {
    auto p = std::make_shared<ProbeWidget>("p");
    p->acceptsFocusAnswer = true;
    // Only direction 3 is allowed. Direction 4, which was left unset, and the value 9 must both
    // answer false.
    p->canNavigateAnswer[3] = true;
    p->activateAnswer = true;
    p->wheelAnswer = true;
    p->cursor = 4;
    EXPECT_TRUE(p->acceptsFocus());
    EXPECT_TRUE(p->canNavigate(3));
    EXPECT_FALSE(p->canNavigate(4));
    EXPECT_FALSE(p->canNavigate(9));
    EXPECT_TRUE(p->activate());
    EXPECT_FALSE(p->cancel());
    EXPECT_TRUE(p->wheel({}));
    EXPECT_EQ(p->cursorAt({}), 4);
    std::vector<std::string> seen;
    // Installed after the calls above, so only step reaches it. The lambda refers to the local
    // seen, which is declared after p and so is destroyed first; p must not be called once seen is
    // gone.
    p->onCall = [&](const std::string& op) { seen.push_back(op); };
    p->step(-1);
    EXPECT_THAT(seen, ElementsAre("step"));
    EXPECT_EQ(p->log->calls.back().line(), "p.step(-1)");
}

TEST(ProbeContainer, HitTestsMovesAndCollectsLikeABoxLayout) {
    auto log = std::make_shared<ProbeLog>();
    auto box = std::make_shared<ProbeContainer>("box", log);
    auto first = std::make_shared<ProbeWidget>("first", log);
    auto second = std::make_shared<ProbeWidget>("second", log);
    FakeSkin skin;
    box->size = {100, 100};
    // first covers 0 to 50 on both axes and second 25 to 75, so (30, 30) lies in both and (10, 10)
    // only in first.
    first->size = second->size = {50, 50};
    second->pos = {25, 25};
    first->acceptsFocusAnswer = second->acceptsFocusAnswer = true;
    box->addChild(first);
    box->addChild(second);
    EXPECT_EQ(first->parent, box.get());

    EXPECT_EQ(box->childAt({30, 30}), second); // the later of two overlapping children
    EXPECT_EQ(box->childAt({10, 10}), first);
    EXPECT_EQ(box->childAt({90, 90}), box);
    // One pixel past the box's width of 100. A point outside gives null and not the box itself.
    EXPECT_EQ(box->childAt({101, 0}), nullptr);

    std::vector<ui::Widget*> chain;
    box->collectFocusChain(chain);
    // The children appear in the order they were added, and the box itself isn't part of the
    // chain.
    EXPECT_THAT(chain, ElementsAre(first.get(), second.get()));

    box->moveBy({5, 6});
    // Children hold positions in the same coordinates as their container, so a move has to reach
    // them: 25 + 5 = 30 and 25 + 6 = 31.
    EXPECT_EQ(second->pos, (Pos{30, 31}));
    box->setSkin(&skin);
    EXPECT_EQ(second->skin, &skin);

    auto late = std::make_shared<ProbeWidget>("late", log);
    box->addChild(late);
    // The skin was set before this child existed, so addChild has to pass it on.
    EXPECT_EQ(late->skin, &skin);
    // Removal hands the shared pointer back to the caller and clears the parent link.
    EXPECT_EQ(box->removeChild(late.get()), late);
    EXPECT_EQ(late->parent, nullptr);
}

TEST(ProbeContainer, RendersItselfThenItsChildrenWithTheIncomingClip) {
    RecordingRenderer renderer;
    auto log = std::make_shared<ProbeLog>();
    auto box = std::make_shared<ProbeContainer>("box", log);
    auto child = std::make_shared<ProbeWidget>("child", log);
    box->size = {50, 50};
    // The child runs from x 40 to 70, past the box's right edge at 50. It must still receive the
    // incoming clip as it is, not one cut down to the box.
    child->pos = {40, 0};
    child->size = {30, 10};
    box->addChild(child);
    box->render(renderer, {0, 0, 200, 200});
    EXPECT_THAT(log->lines({"render", "draw"}),
                ElementsAre("box.render(0,0,200,200)", "box.draw(0,0,50,50)", "child.render(0,0,200,200)",
                            "child.draw(40,0,30,10)"));
    log->clear();
    // This clip starts at 60 and misses the box, which ends at 50. The box logs the render call
    // but doesn't draw or go on to its child.
    box->render(renderer, {60, 60, 10, 10});
    EXPECT_THAT(log->lines({"render", "draw"}), ElementsAre("box.render(60,60,10,10)"));
}

} // namespace
} // namespace wy::test
