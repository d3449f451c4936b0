// The drawing interface the toolkit paints through, and the offscreen surface a frame is painted into.
// Colours are the packed 32-bit form of wy::packColor.
#pragma once

#include "platform/render_stats.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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
    // A 64-bit texture name: the slot index + 1 in the low half (0 = no texture), the slot's generation
    // in the high half, so that a handle of a destroyed texture never names a later one.
    using TextureHandle = std::uint64_t;

    // An object that holds textures of this renderer (fonts, atlases). It joins the renderer's list
    // when it creates a texture there, leaves it when it moves or dies, and is told when the renderer
    // goes away.
    class ResourceClient {
    public:
        // The renderer is going away: forget its handles and the renderer itself, without calling it.
        virtual void releaseResources() = 0;
        // Forget the handles only; the textures are made again on next use.
        virtual void invalidateResources() = 0;

    protected:
        ~ResourceClient() = default;
    };

    virtual ~IRenderer();
    // Starts drawing a frame of this size in pixels, origin top-left.
    virtual void beginFrame(int width, int height) = 0;
    // Submits all pending drawing.
    virtual void flush() = 0;
    virtual std::unique_ptr<IBackingStore> createBackingStore() = 0;
    // A texture of width × height RGBA pixels (null: transparent black); 0 when it cannot be made.
    virtual TextureHandle createTexture(int width, int height, const void* pixels, bool linear) = 0;
    // Stale and invalid handles are ignored by every operation.
    virtual void destroyTexture(TextureHandle texture) = 0;
    // Replaces a w × h rectangle; ignored unless it lies inside the texture.
    virtual void updateTexture(TextureHandle texture, int x, int y, int w, int h, const void* pixels) = 0;
    // The texture's (s0, t0)-(s1, t1) part over the rectangle, multiplied by the tint.
    virtual void drawTexture(TextureHandle texture, std::uint32_t tint, float x, float y, float w, float h,
                             float s0, float t0, float s1, float t1) = 0;
    virtual void drawTextureExt(TextureHandle texture, std::uint32_t tint, float x, float y, float w, float h,
                                float s0, float t0, float s1, float t1) {
        drawTexture(texture, tint, x, y, w, h, s0, t0, s1, t1);
    }
    virtual void drawImage(TextureHandle texture, std::uint32_t tint, float x, float y, float w, float h,
                           float s0, float t0, float s1, float t1) = 0;
    // Nothing when width or height is not positive.
    virtual void fillRect(std::uint32_t color, float x, float y, float width, float height) = 0;
    virtual void fillRoundedRect(std::uint32_t color, float x, float y, float w, float h, float radius) = 0;
    virtual void fillRoundedRectExt(std::uint32_t color, float x, float y, float w, float h, float radius) {
        fillRoundedRect(color, x, y, w, h, radius);
    }
    // Direction 0 top to bottom, 1 left to right, 2 top-left to bottom-right, 3 bottom-left to top-right.
    // This default fills with the mean of the two colours.
    virtual void fillRoundedRectGradient(std::uint32_t from, std::uint32_t to, int direction, float x,
                                         float y, float w, float h, float radius) {
        std::uint32_t mean = 0;
        for (int shift = 0; shift < 32; shift += 8)
            mean |= ((((from >> shift) & 0xffu) + ((to >> shift) & 0xffu)) / 2) << shift;
        (void)direction;
        fillRoundedRect(mean, x, y, w, h, radius);
    }
    virtual void reservedA() {}
    virtual void reservedB() {}
    // A convex polygon of `count` (x, y) pairs; this default draws nothing.
    virtual void fillPolygon(const float* points, int count, std::uint32_t color) {
        (void)points;
        (void)count;
        (void)color;
    }
    virtual void strokeRoundedRect(std::uint32_t color, float x, float y, float w, float h, float radius,
                                   float thickness) = 0;
    virtual void fillCircle(std::uint32_t color, float cx, float cy, float radius) = 0;
    virtual void strokeCircle(std::uint32_t color, float cx, float cy, float radius, float thickness) = 0;
    // Clears the whole current target.
    virtual void clear(std::uint32_t color);
    // Restricts drawing to the rectangle inside the current clip until the matching popClip.
    virtual void pushClip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    virtual void popClip() = 0;
    virtual render::Stats stats() = 0;

    // The resource clients, in the order they registered.
    const std::vector<ResourceClient*>& resourceClients() const { return resourceClients_; }
    // Appends the client unless it is already there.
    void addResourceClient(ResourceClient* client) {
        if (std::find(resourceClients_.begin(), resourceClients_.end(), client) == resourceClients_.end())
            resourceClients_.push_back(client);
    }
    void removeResourceClient(ResourceClient* client) {
        resourceClients_.erase(std::remove(resourceClients_.begin(), resourceClients_.end(), client),
                               resourceClients_.end());
    }

protected:
    // Empties the list and returns it: a dying renderer releases the clients it held.
    std::vector<ResourceClient*> takeResourceClients() { return std::exchange(resourceClients_, {}); }

private:
    std::vector<ResourceClient*> resourceClients_;
};

using TextureHandle = IRenderer::TextureHandle;

} // namespace wy
