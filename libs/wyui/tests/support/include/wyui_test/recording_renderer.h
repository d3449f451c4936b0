// A renderer and backing store that draw nothing and record every call with its arguments.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/renderer.h"

namespace wy::test {

struct RendererCall {
    // "beginFrame", "flush", "createBackingStore", "createTexture", "destroyTexture", "updateTexture",
    // "drawTexture", "drawImage", "fillRect", "fillRoundedRect", "strokeRoundedRect", "fillCircle",
    // "strokeCircle", "clear", "pushClip", "popClip"
    std::string op;
    std::uint32_t color = 0;                   // the fill, stroke or tint colour
    float x = 0, y = 0, width = 0, height = 0; // the rectangle (circles: centre and radius in width)
    std::uint64_t texture = 0;                 // the texture handle of texture operations
    Rect clip;                                 // pushClip's rectangle
    bool linear = false;                       // createTexture's filtering
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;      // the texture region of drawTexture and drawImage
    float radius = 0, thickness = 0;           // rounded rectangles' radius, the stroke's width

    // fillRect's rectangle truncated to integers.
    Rect rect() const {
        return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(width),
                static_cast<std::int32_t>(height)};
    }
};

struct BackingStoreCall {
    std::string op; // "resize", "beginPaint", "endPaint", "present"
    int width = 0, height = 0;
    std::uint32_t framebuffer = 0;
    const IRenderer* renderer = nullptr;
};

class FakeBackingStore : public IBackingStore {
public:
    // The log may be shared with the renderer that made the store, so it outlives either.
    explicit FakeBackingStore(std::shared_ptr<std::vector<BackingStoreCall>> log =
                                  std::make_shared<std::vector<BackingStoreCall>>());

    bool resize(int width, int height) override;
    void beginPaint(IRenderer& renderer) override;
    void endPaint() override;
    void present(IRenderer& renderer, std::uint32_t framebuffer, int width, int height) override;

    Size surface; // 0 by 0 until the first successful resize
    std::shared_ptr<std::vector<BackingStoreCall>> log;
};

class RecordingRenderer : public IRenderer {
public:
    // Releases its resource clients, as a real renderer does when it goes away, so that a font, atlas or
    // box cache that outlives it never calls it.
    ~RecordingRenderer() override;

    void beginFrame(int width, int height) override;
    void flush() override;
    std::unique_ptr<IBackingStore> createBackingStore() override;
    // Handles 1, 2, 3, ... in creation order; 0 for a non-positive size. updateTexture and destroyTexture
    // calls keep their rectangle and handle in `calls`; the resource clients are the base's list.
    TextureHandle createTexture(int width, int height, const void* pixels, bool linear) override;
    void destroyTexture(TextureHandle texture) override;
    void updateTexture(TextureHandle texture, int x, int y, int w, int h, const void* pixels) override;
    void drawTexture(TextureHandle texture, std::uint32_t tint, float x, float y, float w, float h, float s0,
                     float t0, float s1, float t1) override;
    void drawImage(TextureHandle texture, std::uint32_t tint, float x, float y, float w, float h, float s0,
                   float t0, float s1, float t1) override;
    void fillRect(std::uint32_t color, float x, float y, float width, float height) override;
    void fillRoundedRect(std::uint32_t color, float x, float y, float w, float h, float radius) override;
    void strokeRoundedRect(std::uint32_t color, float x, float y, float w, float h, float radius,
                           float thickness) override;
    void fillCircle(std::uint32_t color, float cx, float cy, float radius) override;
    void strokeCircle(std::uint32_t color, float cx, float cy, float radius, float thickness) override;
    void clear(std::uint32_t color) override;
    void pushClip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void popClip() override;
    render::Stats stats() override { return {}; }

    std::vector<RendererCall> calls;
    // The clips pushed and not yet popped, innermost last.
    std::vector<Rect> clips;
    // Shared by every backing store this renderer made.
    std::shared_ptr<std::vector<BackingStoreCall>> storeLog =
        std::make_shared<std::vector<BackingStoreCall>>();
    int storesCreated = 0;
    std::uint64_t texturesCreated = 0;
    // The RGBA bytes each texture was created with (zeros for a null pointer), by handle.
    std::map<TextureHandle, std::vector<std::uint8_t>> createdPixels;
    int popsWithoutPush = 0;

    // The operation names in order, optionally only those named.
    std::vector<std::string> ops() const;
    std::vector<RendererCall> only(const std::string& op) const;
};

} // namespace wy::test
