// The drawing interface the toolkit paints through, and the offscreen surface a frame is painted into.
// Colours are the packed 32-bit form of wy::packColor.
#pragma once

#include <cstdint>
#include <memory>

namespace wy {

class IRenderer;

class IBackingStore {
public:
    virtual ~IBackingStore();
    // False when either side is not positive or the surface already has this size; otherwise a new
    // surface of that size (the old content is lost) and true.
    virtual bool resize(int width, int height) = 0;
    // Makes the surface the drawing target and starts a frame of its size.
    virtual void beginPaint(IRenderer& renderer) = 0;
    // Flushes and makes the window the drawing target again.
    virtual void endPaint() = 0;
    // Draws the content over (0, 0, width, height) of the framebuffer (0 the window); nothing without
    // a surface or with a non-positive size.
    virtual void present(IRenderer& renderer, std::uint32_t framebuffer, int width, int height) = 0;
};

class IRenderer {
public:
    virtual ~IRenderer();
    // Submits all pending drawing.
    virtual void flush() = 0;
    virtual std::unique_ptr<IBackingStore> createBackingStore() = 0;
    // Nothing when width or height is not positive.
    virtual void fillRect(std::uint32_t color, float x, float y, float width, float height) = 0;
    // Clears the whole current target.
    virtual void clear(std::uint32_t color);
    // Restricts drawing to the rectangle inside the current clip until the matching popClip.
    virtual void pushClip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    virtual void popClip() = 0;
};

} // namespace wy
