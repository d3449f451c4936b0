// The colour swatch: its fixed size whatever it is offered, its look in each button state and its
// clicks.
#include "dialog_widgets.h"

#include "wyui/geometry.h"
#include "wyui_test/recording_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using editor::SwatchButton;

// Pins the swatch button's size, painting and clicks. The size is 28 × 20 in the hint, in both
// limits and under fixed policies, so resize() changes nothing whatever it is given. Painting goes
// to a recording renderer, which lets the test compare the draw calls, their order and their
// arguments without a window. Clicks are made by calling the mouse handlers directly, with button
// 0 as the left and 1 as the right.
TEST(SwatchButton, KeepsItsSizeWhateverTheLayoutOffers) {
    auto swatch = std::make_shared<SwatchButton>();
    for (const wy::Size offered : {wy::Size{200, 100}, wy::Size{4, 4}, wy::Size{28, 20}}) {
        SCOPED_TRACE(std::to_string(offered.width) + " × " + std::to_string(offered.height));
        swatch->resize(offered);
        EXPECT_EQ(swatch->size, (wy::Size{28, 20}));
    }
    EXPECT_EQ(swatch->sizeHint(), (wy::Size{28, 20}));
    EXPECT_EQ(swatch->minimumSize, (wy::Size{28, 20}));
    EXPECT_EQ(swatch->maximumSize, (wy::Size{28, 20}));
    EXPECT_EQ(swatch->horizontalPolicy, wy::ui::SizePolicy::Fixed);
    EXPECT_EQ(swatch->verticalPolicy, wy::ui::SizePolicy::Fixed);
}

TEST(SwatchButton, PaintsTheColourOpaqueWithAnOutlineByState) {
    struct Case {
        std::string what;
        int state;
        bool focus;
        wy::Color outline;
        float width;
    };
    // Pressed outranks focus: with both, the outline is the fully opaque white. Hover and focus
    // look the same, and the normal state has a thinner, dark outline.
    const Case cases[] = {
        {"normal", 0, false, {0, 0, 0, 120}, 1.0f},
        {"hovered", 1, false, {255, 255, 255, 160}, 2.0f},
        {"focused", 0, true, {255, 255, 255, 160}, 2.0f},
        {"pressed", 2, false, {255, 255, 255, 255}, 2.0f},
        {"pressed and focused", 2, true, {255, 255, 255, 255}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwatchButton swatch;
        swatch.pos = {10, 30};
        swatch.size = {28, 20};
        swatch.color = wy::packColor({89, 144, 255, 7}); // a stray alpha is painted opaque
        swatch.state = c.state;
        swatch.hasFocus = c.focus;
        wy::test::RecordingRenderer renderer;
        swatch.paint(renderer);
        // The fill has to come first, or it would paint over the outline.
        ASSERT_EQ(renderer.ops(), (std::vector<std::string>{"fillRoundedRect", "strokeRoundedRect"}));
        const wy::test::RendererCall& fill = renderer.calls[0];
        EXPECT_EQ(fill.color, wy::packColor({89, 144, 255, 255}));
        EXPECT_EQ(fill.rect(), (wy::Rect{10, 30, 28, 20}));
        EXPECT_EQ(fill.radius, 3.0f);
        const wy::test::RendererCall& stroke = renderer.calls[1];
        EXPECT_EQ(stroke.color, wy::packColor(c.outline));
        EXPECT_EQ(stroke.rect(), (wy::Rect{10, 30, 28, 20}));
        EXPECT_EQ(stroke.radius, 3.0f);
        EXPECT_EQ(stroke.thickness, c.width);
    }
}

TEST(SwatchButton, APressAndReleaseOnItClicks) {
    auto swatch = std::make_shared<SwatchButton>();
    swatch->pos = {0, 0};
    swatch->size = {28, 20};
    int clicks = 0;
    swatch->clicked.connect([&] { ++clicks; });
    swatch->mousePress({{5, 5}, 0});
    // State 2 is the pressed state of the painting test; the click itself is counted after the
    // release.
    EXPECT_EQ(swatch->state, 2);
    swatch->mouseRelease({{5, 5}, 0});
    EXPECT_EQ(clicks, 1);
    swatch->mousePress({{5, 5}, 1});
    swatch->mouseRelease({{5, 5}, 1});
    EXPECT_EQ(clicks, 1) << "the right button does not click";
}

} // namespace
