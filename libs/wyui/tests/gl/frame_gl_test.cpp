// Whole toolkit frames drawn through the GL renderer and backing store, checked by reading pixels back.
#include "gl/ui_frame.h"
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"
#include "wyui/box_layout.h"
#include "wyui/dock_area.h"
#include "wyui/dock_widget.h"
#include "wyui/form_layout.h"
#include "wyui/label.h"
#include "wyui/ui_root.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gltest::blend;
using gltest::pixelNear;
using wy::packColor;

class FrameGl : public gltest::GlTest {
protected:
    core::Image frame(wy::ui::UiRoot& ui, bool* painted) {
        return gltest::renderUiFrame(renderer, ui, painted);
    }

    uikit::WyuiRenderer renderer;
};

TEST_F(FrameGl, AModalWindowDimsThePanelBelowIt) {
    wy::test::FakeSkin skin;
    wy::ui::UiRoot ui;
    ui.skin = &skin;
    auto box = std::make_shared<wy::ui::VBoxLayout>();
    box->addWidget(std::make_shared<wy::ui::Label>("Nets"));
    auto form = std::make_shared<wy::ui::FormLayout>();
    auto field = std::make_shared<wy::test::ProbeWidget>("field");
    field->preferredSize = {60, 16};
    form->addRow("Width", field);
    box->addWidget(form);
    box->addStretch();
    ui.setRoot(box);
    ui.setSize(200, 150);

    auto window = std::make_shared<wy::test::ProbeWidget>("window");
    window->preferredSize = {80, 50};
    ui.addWindow(window, true);
    ASSERT_EQ(window->pos, (wy::Pos{60, 50}));

    bool painted = false;
    const core::Image image = frame(ui, &painted);
    EXPECT_TRUE(painted);
    ASSERT_EQ(image.width, 200);
    const wy::Color panel = wy::test::FakeSkin::fillFor("Panel");
    const wy::Color dim = wy::unpackColor(ui.modalDim);
    // The bottom-right corner: only the panel lies there, under the dim.
    EXPECT_TRUE(pixelNear(image, 195, 145, blend(panel, dim), 2));
    EXPECT_TRUE(pixelNear(image, 100, 75, packColor(window->color), 0));
    // The field lies under the dim too: its colour darkened, not its own.
    const wy::Pos fieldAt{field->pos.x + 2, field->pos.y + 2};
    ASSERT_FALSE(window->contains(fieldAt));
    EXPECT_TRUE(pixelNear(image, fieldAt.x, fieldAt.y, blend(field->color, dim), 2));
}

TEST_F(FrameGl, APartialFrameRepaintsOnlyTheRequestedArea) {
    wy::test::FakeSkin skin;
    wy::ui::UiRoot ui;
    ui.skin = &skin;
    auto root = std::make_shared<wy::test::ProbeContainer>("root");
    ui.setRoot(root);
    ui.setSize(64, 64);
    bool painted = false;
    frame(ui, &painted);
    ASSERT_TRUE(painted);

    // Recolour the root, but ask for one corner only: the rest keeps the old frame.
    const wy::Color before = root->color;
    root->color = {10, 200, 30, 255};
    ui.requestRepaint({0, 0, 16, 16});
    const core::Image image = frame(ui, &painted);
    EXPECT_TRUE(painted);
    EXPECT_TRUE(pixelNear(image, 4, 4, packColor(root->color)));
    EXPECT_TRUE(pixelNear(image, 40, 40, packColor(before)));

    // Nothing pending: the store is presented unchanged.
    root->color = {200, 10, 30, 255};
    const core::Image again = frame(ui, &painted);
    EXPECT_FALSE(painted);
    EXPECT_TRUE(pixelNear(again, 4, 4, gltest::rgba(10, 200, 30)));
}

TEST_F(FrameGl, ADockAreaWithTwoPanesAHoveredHandleAndACentralWidget) {
    wy::test::FakeSkin skin;
    wy::ui::UiRoot ui;
    ui.skin = &skin;
    auto area = std::make_shared<wy::ui::DockArea>();
    ui.setRoot(area);
    ui.setSize(240, 160);
    auto nets = std::make_shared<wy::ui::DockWidget>("Nets");
    auto layers = std::make_shared<wy::ui::DockWidget>("Layers");
    auto canvas = std::make_shared<wy::test::ProbeWidget>("canvas");
    area->setHandleWidth(4);
    area->addDock(nets, wy::ui::DockSide::Left);
    area->setCentralWidget(canvas);
    area->addDock(layers, wy::ui::DockSide::Bottom);
    ui.updateLayout();
    const wy::Rect handle = area->handleRect(area->root.get(), 0); // between the top row and Layers
    ASSERT_GT(handle.height, 0);
    area->mouseMove({{handle.x + 100, handle.y + 1}});
    ASSERT_EQ(area->hoveredHandle, 0);

    bool painted = false;
    const core::Image image = frame(ui, &painted);
    ASSERT_TRUE(painted);
    // The hovered handle: the selection colour at alpha 120 over the area's background.
    wy::Color selection = skin.styles.palette.selection;
    selection.a = 120;
    const wy::Color background = skin.styles.palette.window;
    EXPECT_TRUE(pixelNear(image, handle.x + 100, handle.y + 1, blend(background, selection), 2));
    // A tab outside its title: the skin's tab colour.
    const wy::Rect tab = area->paneOf(nets.get())->tabRects[0];
    EXPECT_TRUE(pixelNear(image, tab.x + 2, tab.y + 2, packColor(wy::test::FakeSkin::fillFor("Tab"))));
    // The central probe, right of the Nets pane.
    EXPECT_TRUE(pixelNear(image, canvas->pos.x + canvas->size.width / 2, canvas->pos.y + 10,
                          packColor(canvas->color)));
}

} // namespace
