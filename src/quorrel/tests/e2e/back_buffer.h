// The pictures the end-to-end runs check: the back buffer of the frame being drawn, read before the
// swap, and a search for a colour in a rectangle of it.
#pragma once

#include "core/image.h"
#include "gl_test/harness.h"

#include <glad/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace e2e {

// The back buffer of the frame being drawn, top row first.
inline core::Image readBackBuffer(int width, int height) {
    core::Image image(core::SizeT<int>{width, height});
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, height - 1 - y, row[static_cast<std::size_t>(y) * width + x] | 0xff000000u);
    return image;
}

// Some pixel of the rectangle near the colour.
inline bool regionHolds(const core::Image& image, int x0, int y0, int w, int h, std::uint32_t colour,
                        int tolerance) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (gltest::pixelNear(image, x, y, colour, tolerance)) return true;
    return false;
}

} // namespace e2e
