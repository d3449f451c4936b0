// The toolkit's drawing interface and offscreen surface on the GL 2D renderer: texture slots with
// generation-checked handles, fills and outlines expanded into the shared batch, and a backing store
// on a render target that is presented upright into any framebuffer.
//
// Nearest-filtered textures of up to half a page side live on shared pages: box textures, the glyph
// page and the icon page then share one GL texture, so a frame of widgets goes out in a few draw
// calls instead of one per texture switch. Their handles behave exactly as those of textures of
// their own.
#pragma once

#include "platform/gpu.h"
#include "wyui/renderer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <vector>

namespace uikit {

class WyuiRenderer : public wy::IRenderer {
public:
    WyuiRenderer() = default;
    // Releases every resource client first, then deletes the textures still held.
    ~WyuiRenderer() override;
    WyuiRenderer(const WyuiRenderer&) = delete;
    WyuiRenderer& operator=(const WyuiRenderer&) = delete;

    void beginFrame(int width, int height) override;
    void flush() override;
    std::unique_ptr<wy::IBackingStore> createBackingStore() override;
    TextureHandle createTexture(int width, int height, const void* pixels, bool linear) override;
    void destroyTexture(TextureHandle texture) override;
    void updateTexture(TextureHandle texture, int x, int y, int w, int h, const void* pixels) override;
    void drawTexture(TextureHandle texture, std::uint32_t tint, float x, float y, float w, float h, float s0,
                     float t0, float s1, float t1) override;
    void drawImage(TextureHandle texture, std::uint32_t tint, float x, float y, float w, float h, float s0,
                   float t0, float s1, float t1) override;
    void fillRect(std::uint32_t color, float x, float y, float width, float height) override;
    void fillRoundedRect(std::uint32_t color, float x, float y, float w, float h, float radius) override;
    void fillRoundedRectGradient(std::uint32_t from, std::uint32_t to, int direction, float x, float y,
                                 float w, float h, float radius) override;
    void fillPolygon(const float* points, int count, std::uint32_t color) override;
    void strokeRoundedRect(std::uint32_t color, float x, float y, float w, float h, float radius,
                           float thickness) override;
    void fillCircle(std::uint32_t color, float cx, float cy, float radius) override;
    void strokeCircle(std::uint32_t color, float cx, float cy, float radius, float thickness) override;
    void clear(std::uint32_t color) override;
    void pushClip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void popClip() override;
    render::Stats stats() override;

    // The GL texture that holds a handle's pixels, or null for 0, a stale or an unknown handle. For a
    // texture kept on a shared page it is a view of the page that has the handle's own size.
    const render::Texture* texture(TextureHandle handle) const;
    // Where a handle's pixels lie on its shared page (page pixels), false when it has a texture of its
    // own or is not valid.
    bool pageRegion(TextureHandle handle, int& x, int& y) const;

    // The side of a shared page, and the largest side a texture may have to be kept on one.
    static constexpr int kPageSide = 2048;
    static constexpr int kMaxPagedSide = kPageSide / 2;

private:
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    // One GL texture holding many small ones, packed in shelves; the rectangles of destroyed textures
    // are reused, and a page left without textures starts empty again.
    struct Page {
        render::Texture texture;
        std::vector<Shelf> shelves;
        int bottom = 0;
        std::vector<Rect> freed;
        int live = 0;
    };
    struct Slot {
        render::Texture texture; // a view of the page for a paged texture
        std::uint32_t generation = 1;
        bool live = false;
        Page* page = nullptr;
        Rect region; // on the page
    };
    const Slot* liveSlot(TextureHandle handle) const;
    // Finds room for w × h on a page (made when none has room); null when no page can be made.
    Page* placeOnPage(int w, int h, Rect& region);
    static bool placeIn(Page& page, int w, int h, Rect& region);
    void freeOnPage(Page& page, const Rect& region);

    std::vector<std::unique_ptr<Page>> pages_; // stable addresses: the batch keys on the page texture
    // Grown at the back in blocks and never shrunk: a deque keeps slot addresses stable, so the batch's
    // texture pointers stay valid while slots are added.
    std::deque<Slot> slots_;
    // The indices of the slots that are not live, so that creation takes the lowest without a scan.
    std::set<std::size_t> freeSlots_;
};

class WyuiBackingStore : public wy::IBackingStore {
public:
    explicit WyuiBackingStore(WyuiRenderer& renderer);
    ~WyuiBackingStore() override;

    bool resize(int width, int height) override;
    void beginPaint(wy::IRenderer& renderer) override;
    void endPaint() override;
    void present(wy::IRenderer& renderer, std::uint32_t framebuffer, int width, int height) override;

    int width() const { return width_; }
    int height() const { return height_; }
    // The surface, null until the first successful resize.
    const render::RenderTarget* target() const { return target_.get(); }

private:
    int width_ = 0;
    int height_ = 0;
    WyuiRenderer& renderer_;
    std::unique_ptr<render::RenderTarget> target_;
    render::Texture colour_; // a view of the target's colour texture
};

} // namespace uikit
