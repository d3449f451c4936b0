// The canvas frame on a real GL context (header-only: only the `gl` test binary includes it): the
// window-less editor under synthetic input, rendered as `main` renders it into an off-screen target
// of a fixed size and read back.
#pragma once

#include "quorrel_test/editor_driver.h"

#include "core/image.h"
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorrel_test {

template <int Width, int Height>
class CanvasGlTest : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_FALSE(target.empty());
        driver.viewport = {float(Width), float(Height)};
    }
    void TearDown() override {
        if (target.active()) target.end();
        GlTest::TearDown();
    }
    editor::Editor& ed() { return driver.ed(); }
    core::Image draw() {
        driver.renderFrame(target);
        return gltest::finishFrame(target);
    }
    // Pixels within 2 of the colour inside the rectangle [x0, x1) × [y0, y1).
    static int count(const core::Image& frame, int x0, int y0, int x1, int y1, std::uint32_t color) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (gltest::pixelNear(frame, x, y, color, 2)) ++n;
        return n;
    }

    EditorDriver driver;
    render::RenderTarget target{Width, Height};
};

} // namespace quorrel_test
