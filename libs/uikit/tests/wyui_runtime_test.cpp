// The toolkit runtime built window-less on a recording renderer: how it sets up the root, its place in
// the router, resize, the cursor query, the clipboard hooks, the frame's ticks and style sheets.
#include "uikit/wyui_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/clipboard.h"
#include "platform/input_router.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"
#include "wyui/spin_box.h"
#include "wyui/text_edit.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"

namespace uikit {
namespace {

using testing::IsEmpty;
using wy::Pos;
namespace ui = wy::ui;

// Keeps the text in a public string, so a test can preset what a paste will read and look at what
// a copy wrote without going through the hooks.
class FakeClipboard : public Clipboard {
public:
    void setText(const std::string& t) override { text = t; }
    std::string getText() override { return text; }
    std::string text;
};

// The skin in styled mode without reading a file, as the window-less runtime expects it.
struct StyledSkin : ui::Skin {
    StyledSkin() { loadStyledSkin("", ""); }
};

class RuntimeTest : public testing::Test {
protected:
    // The order of these four members matters. The runtime is constructed with the other three, so
    // they must exist first, and since members are destroyed in reverse order it also goes before
    // them. Its destruction takes its layer out of the router, which therefore has to be alive at
    // that point. New members that the runtime uses belong above it.
    input::Router router;
    wy::test::RecordingRenderer renderer;
    StyledSkin skin;
    std::unique_ptr<WyuiRuntime> runtime = std::make_unique<WyuiRuntime>(router, renderer, skin, 320, 200);
};

TEST_F(RuntimeTest, TheRootHoldsABareBoxOverTheWholeFramebufferAndRepaintsItTransparentEveryFrame) {
    ui::UiRoot& root = runtime->uiRoot();
    ui::VBoxLayout& box = runtime->rootWidget();
    EXPECT_EQ(root.root.get(), &box);
    EXPECT_EQ(root.skin, &skin);
    EXPECT_EQ(box.skin, &skin);
    EXPECT_EQ(box.host, &root);
    EXPECT_EQ(box.popupHost, &root);
    EXPECT_FALSE(box.panel);
    EXPECT_FALSE(box.isPanel());
    EXPECT_EQ(box.spacing, 0);
    EXPECT_EQ(root.size, (wy::Size{320, 200}));
    // Construction alone leaves the layout pending; the first render() carries it out.
    EXPECT_TRUE(root.layoutPending);
    EXPECT_TRUE(root.clearWholeTarget);
    EXPECT_EQ(root.background, 0u);

    // No margins: a child fills the box.
    auto child = std::make_shared<wy::test::ProbeWidget>("child");
    child->horizontalPolicy = ui::SizePolicy::Expanding;
    child->verticalPolicy = ui::SizePolicy::Expanding;
    box.addWidget(child, 1);
    EXPECT_TRUE(runtime->render());
    EXPECT_EQ(child->pos, (Pos{0, 0}));
    EXPECT_EQ(child->size, (wy::Size{320, 200}));
    // Nothing changed, yet the next frame paints again: every frame starts from a cleared store.
    EXPECT_TRUE(runtime->render());
    // The recorder gathers calls across frames, so two clears mean one for each render() above,
    // the second of them with nothing changed in between.
    EXPECT_EQ(renderer.only("clear").size(), 2u);
    EXPECT_EQ(renderer.only("clear").back().color, 0u);
}

TEST_F(RuntimeTest, ItsLayerIsOfferedEventsBeforeTheLayersAddedEarlierAndLeavesTheRouterFirst) {
    // A router of its own, because the fixture's runtime has already added its layer to the shared
    // one and would upset the counts.
    input::Router withImgui;
    input::Layer imguiStandIn;
    withImgui.addLayer(&imguiStandIn);
    {
        WyuiRuntime second(withImgui, renderer, skin, 100, 100);
        ASSERT_EQ(withImgui.layerList().size(), 2u);
        EXPECT_EQ(withImgui.layerList().front(), &second.inputLayer());
    }
    EXPECT_EQ(withImgui.layerList(), std::vector<input::Layer*>{&imguiStandIn});
}

TEST_F(RuntimeTest, ResizeTakesOnlyANewPositiveSize) {
    // Construction leaves layoutPending set. A frame clears it, so a true value further down can
    // only come from resize().
    runtime->render();
    ui::UiRoot& root = runtime->uiRoot();
    ASSERT_FALSE(root.layoutPending);
    struct Case {
        int w, h;
    };
    // The unchanged size, one zero side each way, and both sides negative. A single bad side
    // rejects the whole size: 0 x 200 must not change the height or the width.
    for (const Case c : {Case{320, 200}, Case{0, 200}, Case{320, 0}, Case{-5, -5}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        runtime->resize(c.w, c.h);
        EXPECT_FALSE(root.layoutPending);
        EXPECT_EQ(root.size, (wy::Size{320, 200}));
        EXPECT_EQ(runtime->framebufferWidth(), 320);
    }
    runtime->resize(640, 400);
    EXPECT_TRUE(root.layoutPending);
    EXPECT_EQ(root.size, (wy::Size{640, 400}));
    EXPECT_EQ(runtime->framebufferWidth(), 640);
    EXPECT_EQ(runtime->framebufferHeight(), 400);
}

TEST_F(RuntimeTest, CursorComesFromTheGrabbingWidgetThenTheTopOverlayThenTheTree) {
    auto left = std::make_shared<wy::test::ProbeWidget>("left");
    auto right = std::make_shared<wy::test::ProbeWidget>("right");
    left->cursor = 1;
    right->cursor = 3;
    for (auto* probe : {left.get(), right.get()}) {
        probe->horizontalPolicy = ui::SizePolicy::Expanding;
        probe->verticalPolicy = ui::SizePolicy::Expanding;
    }
    auto row = std::make_shared<ui::HBoxLayout>();
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    runtime->rootWidget().addWidget(row, 1);
    ui::UiRoot& root = runtime->uiRoot();
    // The widgets have no useful positions before layout, and the test points below are computed
    // from them.
    root.updateLayout();
    const Pos overLeft{left->pos.x + 5, left->pos.y + 5};
    const Pos overRight{right->pos.x + 5, right->pos.y + 5};
    ASSERT_TRUE(right->contains(overRight));
    EXPECT_EQ(runtime->cursorShapeAt(overLeft.x, overLeft.y), 1);
    EXPECT_EQ(runtime->cursorShapeAt(overRight.x, overRight.y), 3);

    // A popup over the right widget answers for it, although the widget below wants another shape.
    auto popup = std::make_shared<wy::test::ProbeWidget>("popup");
    popup->preferredSize = {60, 40};
    popup->cursor = 7;
    // The popup starts 10 to the right of and below the right widget's corner, and the probe point
    // is 2 further in, so at 12, 12 it lies over both. Shapes 7 and 3 then tell which of the two
    // answered.
    popup->pos = {right->pos.x + 10, right->pos.y + 10}; // the opener places its popup
    root.showPopup(popup, right.get(), {right->pos.x, right->pos.y, 10, 10});
    const Pos overPopup{popup->pos.x + 2, popup->pos.y + 2};
    ASSERT_TRUE(right->contains(overPopup));
    EXPECT_EQ(runtime->cursorShapeAt(overPopup.x, overPopup.y), 7);
    // A hit widget with the default shape ends the search with 0.
    popup->cursor = 0;
    EXPECT_EQ(runtime->cursorShapeAt(overPopup.x, overPopup.y), 0);
    root.closePopup(nullptr);

    // While the left widget holds the press, its shape holds everywhere.
    ui::Event press;
    press.type = ui::EventType::MousePress;
    press.mouse.pos = overLeft;
    root.handleEvent(press);
    // The root holds the pressed widget weakly, so it has to be locked before the comparison.
    ASSERT_EQ(root.pressed.lock(), left);
    EXPECT_EQ(runtime->cursorShapeAt(overRight.x, overRight.y), 1);
    // This point is outside the 320 x 200 framebuffer, where no widget could be hit, so the answer
    // must come from the grab and not from a position lookup.
    EXPECT_EQ(runtime->cursorShapeAt(-50, 9000), 1);
    // The release keeps the press position over the left widget. Once it ends the grab, the same
    // query over the right widget gives 3 again instead of 1.
    ui::Event release = press;
    release.type = ui::EventType::MouseRelease;
    root.handleEvent(release);
    EXPECT_EQ(runtime->cursorShapeAt(overRight.x, overRight.y), 3);
}

// The hooks are reached through static functions of the widget classes, so widgets made outside
// the runtime's tree, like the field here, use them too. That is also why the runtime has to empty
// them when it goes: they would otherwise outlast it.
TEST_F(RuntimeTest, TheClipboardHooksReachTheGivenClipboardUntilTheRuntimeGoes) {
    FakeClipboard clipboard;
    runtime->setClipboard(clipboard);
    ui::LineEdit field;
    field.setText("trace");
    field.selectAll();
    field.keyPress({ui::Key::KeyC, true, false, false});
    EXPECT_EQ(clipboard.text, "trace");
    clipboard.text = "net 7";
    field.keyPress({ui::Key::KeyV, true, false, false});
    // The copy left everything selected, so the paste replaces "trace" rather than adding to it.
    EXPECT_EQ(field.text, "net 7");

    // The text edit's and the spin box's hooks lead to the same clipboard.
    clipboard.text = "from the system";
    // The loop takes addresses to work on the stored hooks themselves. This needs both functions
    // to return references to the same type.
    for (auto* getter : {&ui::TextEdit::defaultClipboardGetter(), &ui::SpinBox::defaultClipboardGetter()}) {
        ASSERT_TRUE(*getter);
        EXPECT_EQ((*getter)(), "from the system");
    }
    ui::TextEdit::defaultClipboardSetter()("text edit");
    EXPECT_EQ(clipboard.text, "text edit");
    ui::SpinBox::defaultClipboardSetter()("42");
    EXPECT_EQ(clipboard.text, "42");

    runtime.reset();
    EXPECT_FALSE(ui::LineEdit::defaultClipboardGetter());
    EXPECT_FALSE(ui::LineEdit::defaultClipboardSetter());
    EXPECT_FALSE(ui::TextEdit::defaultClipboardGetter());
    EXPECT_FALSE(ui::TextEdit::defaultClipboardSetter());
    EXPECT_FALSE(ui::SpinBox::defaultClipboardGetter());
    EXPECT_FALSE(ui::SpinBox::defaultClipboardSetter());
    clipboard.text = "kept";
    field.selectAll();
    // The field now holds "net 7", all selected. A setter still in place would overwrite "kept",
    // and a getter still in place would paste "kept" over the field.
    field.keyPress({ui::Key::KeyC, true, false, false});
    EXPECT_EQ(clipboard.text, "kept");
    field.keyPress({ui::Key::KeyV, true, false, false});
    EXPECT_EQ(field.text, "net 7");
}

TEST_F(RuntimeTest, FramesEndThePressedLookOfAButtonActivatedByEnter) {
    auto button = std::make_shared<ui::PushButton>("OK");
    runtime->rootWidget().addWidget(button);
    // The frame clock is real: the hold is only checked when the two frames came within the flash
    // time, which a loaded machine need not manage.
    const auto before = std::chrono::steady_clock::now();
    runtime->render();
    ASSERT_TRUE(button->activate());
    ASSERT_EQ(button->state, 2);
    runtime->render(); // the look holds for a moment
    // Measured from before the first frame to after the second, so it is never shorter than the
    // gap between them. If even this is below the flash time, the look cannot have run out yet.
    const std::chrono::duration<float> spent = std::chrono::steady_clock::now() - before;
    if (spent.count() < ui::AbstractButton::kFlashSeconds) {
        EXPECT_EQ(button->state, 2);
    }
    // The wait must outlast kFlashSeconds, so raising that constant to 0.15 or more means
    // lengthening it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    runtime->render();
    EXPECT_EQ(button->state, 0);
    // Once the look has ended, the button must no longer be asking the root for ticks.
    EXPECT_THAT(runtime->uiRoot().tickRequests, IsEmpty());
}

TEST_F(RuntimeTest, TheBuiltInSheetDressesWindowsAndDialogsOverTheRoleStyles) {
    for (const char* role : {"Window", "Dialog"}) {
        SCOPED_TRACE(role);
        // The fixture's runtime dressed this skin while it was being constructed; no frame or
        // setStyleSheet() call is needed first.
        const ui::StateStyle& s = skin.lookupStyle(role, 0, "");
        EXPECT_EQ(s.background, (wy::Color{0x31, 0x36, 0x3b, 0xff}));
        EXPECT_EQ(s.borderColor, (wy::Color{0x1e, 0x22, 0x25, 0xff}));
        EXPECT_EQ(s.borderWidth, 1);
        EXPECT_EQ(s.borderStyle, ui::BorderStyle::Solid);
        EXPECT_EQ(s.radiusTopLeft, 3);
        EXPECT_EQ(s.radiusTopRight, 3);
        EXPECT_EQ(s.radiusBottomRight, 3);
        EXPECT_EQ(s.radiusBottomLeft, 3);
    }
    // A skin still in sprite mode is left as it is.
    ui::Skin sprite;
    // Shares the fixture's router, so two runtime layers are registered until this one leaves
    // scope.
    WyuiRuntime plain(router, renderer, sprite, 10, 10);
    EXPECT_FALSE(sprite.styled);
    EXPECT_NE(sprite.lookupStyle("Window", 0, "").background, (wy::Color{0x31, 0x36, 0x3b, 0xff}));
}

TEST_F(RuntimeTest, SetStyleSheetStartsAgainFromTheRoleStylesAndRelaysOutTheTree) {
    runtime->render();
    ASSERT_FALSE(runtime->uiRoot().layoutPending);
    // Copied by value, since lookupStyle() returns a reference and the sheets set below change the
    // style behind it.
    const wy::Color before = skin.lookupStyle("Label", 0, "").textColor;
    std::vector<std::string> errors;
    EXPECT_TRUE(runtime->setStyleSheet("Label { color: #ff0000; }", &errors));
    EXPECT_THAT(errors, IsEmpty());
    EXPECT_EQ(skin.lookupStyle("Label", 0, "").textColor, (wy::Color{0xff, 0, 0, 0xff}));
    EXPECT_TRUE(runtime->uiRoot().layoutPending);
    EXPECT_TRUE(runtime->uiRoot().fullRepaint);

    // Clears the pending layout, so that the next true value is due to the second sheet and not
    // left over from the first.
    runtime->render();
    runtime->setStyleSheet("", nullptr);
    // The red from the previous sheet is gone: a new sheet replaces the old one instead of being
    // laid over it.
    EXPECT_EQ(skin.lookupStyle("Label", 0, "").textColor, before);
    EXPECT_TRUE(runtime->uiRoot().layoutPending);
    // A bad sheet still relays out, and its messages reach the list.
    runtime->render();
    // Emptied so that a message found afterwards must come from the cut-off declaration below.
    errors.clear();
    runtime->setStyleSheet("Label { color: ", &errors);
    EXPECT_FALSE(errors.empty());
    EXPECT_TRUE(runtime->uiRoot().layoutPending);
}

} // namespace
} // namespace uikit
