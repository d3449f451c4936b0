// The GL 2D renderer's GPU resources: textures made from images, offscreen render targets that read
// back, and the segment batch that keeps the canvas's wires in GPU buffers between frames.
//
// All three own their GL names and delete them on destruction; they move and never copy. Every function
// that borrows shared GL state (texture binding, framebuffer binding, pixel-store alignment) restores it.
#pragma once

#include "core/image.h"

#include <cstdint>
#include <vector>

namespace render {

// GL's largest texture side, 0 before initGl.
int maxTextureSize();

// ---- textures -------------------------------------------------------------------------------------
class Texture {
public:
    Texture() = default;
    // An RGBA8 texture of the image (top row first); empty when a side is 0, exceeds maxTextureSize()
    // or GL is not loaded. Clamp-to-edge; linear filters (between mipmap levels with mipmaps).
    Texture(const core::Image& image, bool mipmaps);
    // A view of a texture owned elsewhere: never deleted through this object.
    Texture(std::uint32_t name, int width, int height);
    ~Texture();
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Replaces a sub-rectangle with w × h RGBA pixels; ignored unless it lies wholly inside.
    void update(int x, int y, int w, int h, const void* pixels);
    void bind() const;
    static void unbind();
    // 0 nearest, 2 linear between mipmap levels when there are mipmaps, anything else linear.
    void setMinFilter(int mode);
    void setMagFilter(bool linear);
    void setFilter(int minMode, bool linearMag);
    // Deletes an owned texture and leaves this one empty.
    void release();

    std::uint32_t name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool mipmaps() const { return mipmaps_; }
    bool owned() const { return owned_; }
    bool empty() const { return name_ == 0; }

private:
    std::uint32_t name_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool mipmaps_ = false;
    bool owned_ = true;
};

// ---- render targets ----------------------------------------------------------------------------------
class RenderTarget {
public:
    RenderTarget() = default;
    // Sides truncated to whole pixels; empty when a side is below 1 (or not a number), too large for
    // GL, GL is not loaded or the framebuffer is not complete.
    RenderTarget(float width, float height);
    ~RenderTarget();
    RenderTarget(RenderTarget&& other) noexcept;
    RenderTarget& operator=(RenderTarget&& other) noexcept;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Redirects the GL 2D renderer into the target with its own top-left pixel projection; end()
    // returns to the framebuffer, viewport and projection begin() found. Targets nest.
    void begin();
    void end();
    // A view of the colour texture; empty for an empty target.
    Texture colorTexture() const;
    // The pixels, top row first; an empty image for an empty target.
    core::Image readPixels() const;
    void release();

    std::uint32_t framebuffer() const { return framebuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool active() const { return active_; }
    bool empty() const { return framebuffer_ == 0; }

private:
    std::uint32_t framebuffer_ = 0;
    std::uint32_t texture_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool active_ = false;
    int savedViewport_[4] = {0, 0, 0, 0};
    int savedFramebuffer_ = 0;
};

// ---- segment batch ---------------------------------------------------------------------------------
// One segment: two end points in world units (16 bytes).
struct Segment {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// One segment's colours: end a then end b, bytes r, g, b, a each (8 bytes).
struct SegmentColors {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
};
static_assert(sizeof(Segment) == 16 && sizeof(SegmentColors) == 8);

// Builds the segment program; nothing when ready, a message on standard error before initGl.
void initSegmentBatch();
void shutdownSegmentBatch();
// The view offset (world units, added before the zoom) and zoom of every later SegmentBatch::draw.
void setSegmentView(float viewX, float viewY, float zoom);

class SegmentBatch {
public:
    SegmentBatch() = default;
    ~SegmentBatch();
    SegmentBatch(SegmentBatch&& other) noexcept;
    SegmentBatch& operator=(SegmentBatch&& other) noexcept;
    SegmentBatch(const SegmentBatch&) = delete;
    SegmentBatch& operator=(const SegmentBatch&) = delete;

    // Replaces the segments; their colours are undefined until updateColors writes them.
    void upload(const Segment* segments, std::uint64_t count);
    // Rewrites segments first .. first + n - 1 in place; ignored when that runs past count().
    void updateSegments(const Segment* segments, std::uint64_t first, std::uint64_t n);
    // Rewrites the colours of segments first .. first + n - 1; ignored when that runs past count().
    void updateColors(const SegmentColors* colors, std::uint64_t first, std::uint64_t n);
    // One call for segments first .. first + n - 1 with the renderer's projection, line
    // width (at least 1, not zoomed), smoothing and blend mode; nothing past count().
    void draw(std::uint64_t first, std::uint64_t n);
    // Deletes the GL objects (only while GL is loaded) and empties the batch.
    void release();

    std::uint64_t count() const { return count_; }

private:
    std::uint32_t vertexArray_ = 0;
    std::uint32_t segmentBuffer_ = 0;
    std::uint32_t colourBuffer_ = 0;
    std::uint32_t indexBuffer_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t indexCapacity_ = 0;    // segments the index buffer numbers
    std::vector<std::uint32_t> staging_; // corner colours, when the buffer cannot be mapped
};

} // namespace render
