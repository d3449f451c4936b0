/*
 * Copies a window's back buffer into an image; it reads from the current OpenGL context and
 * belongs before the swap, which leaves that buffer undefined.
 */
#include "window_fixture.h"

#include <glad/gl.h>

#include <vector>

namespace platform::test {

core::Image readBackBuffer(const Window& window) {
    const int w = window.framebufferWidth();
    const int h = window.framebufferHeight();
    core::Image image({w, h}, 0u);
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL returns the bottom row first: with h = 480, image row 0 comes from rows 479.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           rows[static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) +
                                static_cast<std::size_t>(x)]);
    return image;
}

} // namespace platform::test
