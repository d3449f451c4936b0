// One toolkit frame drawn through the GL renderer into a screen-sized target, read back and kept as the
// running case's PNG.
#pragma once

#include "gl_test/harness.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"
#include "wyui/geometry.h"
#include "wyui/ui_root.h"

#include <glad/gl.h>

#include <gtest/gtest.h>

#include <array>

namespace gltest {

// A colour drawn over `below` with the alpha blend of the renderer, as an opaque pixel.
inline std::uint32_t blend(wy::Color below, wy::Color over) {
    const auto mix = [&](int b, int o) { return (o * over.a + b * (255 - over.a) + 127) / 255; };
    return rgba(mix(below.r, over.r), mix(below.g, over.g), mix(below.b, over.b), 255);
}

// `painted` receives whether the root painted (false when it only presented its unchanged store).
inline core::Image renderUiFrame(uikit::WyuiRenderer& renderer, wy::ui::UiRoot& ui, bool* painted) {
    render::RenderTarget screen(static_cast<float>(ui.size.width), static_cast<float>(ui.size.height));
    EXPECT_FALSE(screen.empty());
    ui.targetFramebuffer = screen.framebuffer();
    std::array<int, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    render::pushTransform();
    *painted = ui.render(renderer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    render::popTransform();
    render::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    core::Image image = screen.readPixels();
    saveScreen(image);
    return image;
}

// The frame of a root that must paint.
inline core::Image renderUiFrame(uikit::WyuiRenderer& renderer, wy::ui::UiRoot& ui) {
    bool painted = false;
    core::Image image = renderUiFrame(renderer, ui, &painted);
    EXPECT_TRUE(painted);
    return image;
}

} // namespace gltest
