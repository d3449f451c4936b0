/*
 * Turns the toolkit's drawing calls into vertices for the shared render batch and keeps its
 * textures in numbered slots. Creating a texture finds it a place on a shared page or gives it a
 * GL texture of its own, then records it in a slot whose index and generation form the handle;
 * later calls resolve that handle through liveSlot. Because drawing is queued, code that changes
 * or frees texture memory flushes first. The backing store redirects painting into a render target
 * between beginPaint and endPaint, and present then draws the result as one quad.
 */
#include "uikit/wyui_renderer.h"

#include "platform/render.h"

#include <glad/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace uikit {

namespace {

constexpr std::size_t kSlotBlock = 21; // slots are added in blocks of this many
constexpr std::uint32_t kOpaqueWhite = 0xffffffffu;
// Corner arcs and circles get about 0.6 steps per pixel of radius per quarter, 2 to 16.
constexpr float kStepsPerRadius = 0.6f;
constexpr int kMinSteps = 2;
constexpr int kMaxSteps = 16;

struct Point {
    float x = 0, y = 0;
};

// ceil(0.6 × radius) clamped to 2..16; a radius that is not a number gives 2.
int stepsFor(float radius) {
    const float s = std::ceil(kStepsPerRadius * radius);
    if (s >= static_cast<float>(kMaxSteps)) return kMaxSteps;
    if (s > static_cast<float>(kMinSteps)) return static_cast<int>(s);
    return kMinSteps;
}

// Clockwise on screen from the left end of the top-left arc: 4 × (steps + 1) points.
std::vector<Point> roundedOutline(float x, float y, float w, float h, float radius, int steps) {
    // The radius is capped at half the shorter side, so opposite arcs never overlap. A negative or
    // NaN radius becomes 0, where the points of each arc all fall on the corner; the count stays
    // the same either way.
    float r = std::min(0.5f * std::min(w, h), radius);
    if (!(r > 0)) r = 0;
    const Point centres[4] = {{x + r, y + r}, {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}};
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(4 * (steps + 1)));
    constexpr float pi = std::numbers::pi_v<float>;
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= steps; ++i) {
            // Corner k starts at angle π + k·π/2. With y growing downward, the first arc runs from
            // the left edge (cos π = -1) to the top edge (sin 3π/2 = -1). Radius 8 gives ceil(4.8)
            // = 5 steps, so 6 points per corner and 24 in all.
            const float a = static_cast<float>(k) * pi / 2 + pi +
                            static_cast<float>(i) / static_cast<float>(steps) * pi / 2;
            out.push_back({centres[k].x + r * std::cos(a), centres[k].y + r * std::sin(a)});
        }
    }
    return out;
}

// Every triangle shares the first point, so the outline must be convex, or at least have all of
// its area visible from that point, to be filled correctly. Fewer than three points draw nothing.
void fillFan(const std::vector<Point>& p, std::uint32_t color) {
    if (p.size() < 3) return;
    render::setColor(color);
    render::begin(render::kTriangles);
    for (std::size_t j = 2; j < p.size(); ++j) {
        render::vertex(p[0].x, p[0].y);
        render::vertex(p[j - 1].x, p[j - 1].y);
        render::vertex(p[j].x, p[j].y);
    }
    render::end();
}

// 4 × clamp(ceil(0.6 × radius), 2, 16) segments.
int circleSegments(float radius) {
    return 4 * stepsFor(radius);
}

Point onCircle(float cx, float cy, float radius, int i, int count) {
    // Index 0 lies at the right end and indices run clockwise on screen. An index equal to count
    // is a full turn, back at the starting point, which strokeCircle uses to close its ring.
    const float a = static_cast<float>(i) / static_cast<float>(count) * 2 * std::numbers::pi_v<float>;
    return {cx + radius * std::cos(a), cy + radius * std::sin(a)};
}

std::uint32_t gradientColor(std::uint32_t from, std::uint32_t to, float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((from >> shift) & 0xffu);
        const float b = static_cast<float>((to >> shift) & 0xffu);
        // Each byte is blended separately, so the order of the channels does not matter. Adding
        // 0.5 rounds to nearest: from 0 to 255 at 0.5 gives 127.5 + 0.5 = 128.
        out |= static_cast<std::uint32_t>(static_cast<int>(a + (b - a) * f + 0.5f)) << shift;
    }
    return out;
}

// Gives how far a point lies along the gradient, 0 at the from colour and 1 at the to colour.
// Direction 1 runs left to right, 2 from top left to bottom right, 3 from bottom left to top
// right, and other values top to bottom. A side of zero length contributes 0 instead of dividing
// by zero.
float gradientFactor(int direction, const Point& p, float x, float y, float w, float h) {
    const float tx = w > 0 ? (p.x - x) / w : 0;
    const float ty = h > 0 ? (p.y - y) / h : 0;
    switch (direction) {
    case 1:
        return tx;
    case 2:
        return (tx + ty) / 2;
    case 3:
        return (tx + 1 - ty) / 2;
    default:
        return ty;
    }
}

} // namespace

// ---- WyuiRenderer --------------------------------------------------------------------------------------

WyuiRenderer::~WyuiRenderer() {
    // Nothing queued may sample a texture deleted below.
    render::flush();
    // Clients may hand their handles back to destroyTexture here, so this runs while the slots and
    // pages still exist.
    for (ResourceClient* client : takeResourceClients()) client->releaseResources();
    for (Slot& slot : slots_)
        if (slot.live) slot.texture.release();
    // Pages go last, because paged slots hold only views of the page textures.
    pages_.clear();
}

void WyuiRenderer::beginFrame(int width, int height) {
    if (width <= 0 || height <= 0) return;
    // One unit is one pixel, with the origin at the top left and y growing downward.
    render::setOrtho(0, static_cast<float>(width), static_cast<float>(height), 0);
    render::setBlendMode(render::kBlendAlpha);
    render::setTexture(nullptr);
    render::setSmooth(false);
}

void WyuiRenderer::flush() {
    render::flush();
}

std::unique_ptr<wy::IBackingStore> WyuiRenderer::createBackingStore() {
    return std::make_unique<WyuiBackingStore>(*this);
}

wy::TextureHandle WyuiRenderer::createTexture(int width, int height, const void* pixels, bool linear) {
    if (width < 1 || height < 1) return 0;
    // Checked before any pixel is allocated; also bounds the copy below in 64 bits.
    const int max = render::maxTextureSize();
    if (width > max || height > max || width > core::Image::kMaxDimension ||
        height > core::Image::kMaxDimension || std::int64_t{width} * height * 4 > core::Image::kMaxBytes)
        return 0;
    render::Texture texture;
    Page* page = nullptr;
    Rect region;
    // Filtered textures stay off the pages: rectangles are packed without a gap, so linear
    // sampling at an edge would blend in a neighbour's pixels.
    if (!linear && width <= kMaxPagedSide && height <= kMaxPagedSide) {
        render::flush(); // nothing queued may sample a rectangle that is being reused
        page = placeOnPage(width, height, region);
    }
    if (page != nullptr) {
        if (pixels != nullptr) {
            page->texture.update(region.x, region.y, width, height, pixels);
        } else {
            // A reused rectangle still holds the pixels of its former texture, so a texture made
            // without pixels has to be cleared explicitly.
            const std::vector<std::uint32_t> zeros(std::size_t(width) * std::size_t(height), 0u);
            page->texture.update(region.x, region.y, width, height, zeros.data());
        }
        // The view shares the page's GL name but carries the requested size, which the update
        // check and the drawing coordinates rely on.
        texture = render::Texture(page->texture.name(), width, height);
        // Balanced by freeOnPage; the page is emptied when this count returns to 0.
        page->live += 1;
    } else {
        core::Image image(core::SizeT<int>{width, height}, 0u);
        if (pixels != nullptr)
            std::memcpy(image.pixels.data(), pixels, image.pixels.size() * sizeof(std::uint32_t));
        texture = render::Texture(image, false);
        if (texture.empty()) return 0;
        texture.setFilter(linear ? 1 : 0, linear);
        render::flush();
    }

    if (freeSlots_.empty()) {
        const std::size_t first = slots_.size();
        slots_.resize(first + kSlotBlock);
        // The new indices are larger than any in the set, so the end is the right insertion hint.
        for (std::size_t i = first; i < slots_.size(); ++i) freeSlots_.insert(freeSlots_.end(), i);
    }
    // The lowest slot that is not live.
    const std::size_t index = *freeSlots_.begin();
    freeSlots_.erase(freeSlots_.begin());
    Slot& slot = slots_[index];
    slot.texture = std::move(texture);
    slot.live = true;
    slot.page = page;
    slot.region = region;
    // The high 32 bits hold the generation and the low 32 the index plus one, so that a valid
    // handle is never 0. The first slot at generation 1 gives 0x100000001.
    return std::uint64_t{slot.generation} << 32 | (std::uint64_t{index} + 1);
}

const WyuiRenderer::Slot* WyuiRenderer::liveSlot(TextureHandle handle) const {
    const std::uint64_t low = handle & 0xffffffffu;
    if (low == 0 || low - 1 >= slots_.size()) return nullptr;
    const Slot& slot = slots_[static_cast<std::size_t>(low - 1)];
    // A slot is reused after its texture is destroyed. The generation tells an old handle from the
    // current one with the same index.
    if (!slot.live || slot.generation != static_cast<std::uint32_t>(handle >> 32)) return nullptr;
    return &slot;
}

const render::Texture* WyuiRenderer::texture(TextureHandle handle) const {
    const Slot* slot = liveSlot(handle);
    return slot != nullptr ? &slot->texture : nullptr;
}

bool WyuiRenderer::pageRegion(TextureHandle handle, int& x, int& y) const {
    const Slot* slot = liveSlot(handle);
    if (slot == nullptr || slot->page == nullptr) return false;
    x = slot->region.x;
    y = slot->region.y;
    return true;
}

WyuiRenderer::Page* WyuiRenderer::placeOnPage(int w, int h, Rect& region) {
    for (const std::unique_ptr<Page>& page : pages_)
        if (placeIn(*page, w, h, region)) return page.get();
    // The pages in use are tried first. Without support for a full page side this returns null,
    // and createTexture falls back to a texture of its own.
    if (render::maxTextureSize() < kPageSide) return nullptr;
    auto page = std::make_unique<Page>();
    page->texture = render::Texture(core::Image(core::SizeT<int>{kPageSide, kPageSide}, 0u), false);
    if (page->texture.empty()) return nullptr;
    page->texture.setFilter(0, false);
    // Both sides are at most half a page here, so an empty page has room.
    if (!placeIn(*page, w, h, region)) return nullptr;
    pages_.push_back(std::move(page));
    return pages_.back().get();
}

bool WyuiRenderer::placeIn(Page& page, int w, int h, Rect& region) {
    // The smallest freed rectangle that holds it.
    auto best = page.freed.end();
    for (auto it = page.freed.begin(); it != page.freed.end(); ++it)
        if (it->w >= w && it->h >= h &&
            (best == page.freed.end() || std::int64_t{it->w} * it->h < std::int64_t{best->w} * best->h))
            best = it;
    if (best != page.freed.end()) {
        // The whole freed rectangle is handed over, even when it is larger than asked for. The
        // region may therefore exceed the texture, and its full size becomes reusable again when
        // this texture is destroyed.
        region = *best;
        page.freed.erase(best);
        return true;
    }
    // The shelf that wastes the least height; a new shelf rather than one more than twice as high.
    Shelf* shelf = nullptr;
    for (Shelf& s : page.shelves)
        if (s.height >= h && kPageSide - s.used >= w && (shelf == nullptr || s.height < shelf->height))
            shelf = &s;
    const bool roomBelow = kPageSide - page.bottom >= h;
    // For a height of 10, a shelf of 20 is accepted (10 wasted) while one of 21 leads to a new
    // shelf. Once the page has no room below, the taller shelf is used after all.
    if (roomBelow && (shelf == nullptr || shelf->height - h > h)) {
        page.shelves.push_back({page.bottom, h, 0});
        page.bottom += h;
        // Taken afresh from the vector, since push_back may have moved the shelves.
        shelf = &page.shelves.back();
    }
    if (shelf == nullptr) return false;
    region = {shelf->used, shelf->y, w, h};
    shelf->used += w;
    return true;
}

void WyuiRenderer::freeOnPage(Page& page, const Rect& region) {
    page.live -= 1;
    // While other textures remain, the rectangle is only listed for reuse; neighbouring free
    // rectangles are not merged. When the last one goes, the packing starts over and the page's GL
    // texture is kept.
    if (page.live > 0) {
        page.freed.push_back(region);
        return;
    }
    page.shelves.clear();
    page.freed.clear();
    page.bottom = 0;
}

void WyuiRenderer::destroyTexture(TextureHandle handle) {
    if (liveSlot(handle) == nullptr) return;
    // Queued quads may still sample this texture or its rectangle, so they are drawn before it is
    // given up.
    render::flush();
    const auto index = static_cast<std::size_t>((handle & 0xffffffffu) - 1);
    Slot& slot = slots_[index];
    if (slot.page != nullptr) freeOnPage(*slot.page, slot.region);
    slot.texture = render::Texture();
    slot.page = nullptr;
    // From here on, every handle given out earlier for this slot fails the check in liveSlot.
    slot.generation += 1;
    slot.live = false;
    freeSlots_.insert(index);
}

void WyuiRenderer::updateTexture(TextureHandle handle, int x, int y, int w, int h, const void* pixels) {
    const Slot* slot = liveSlot(handle);
    if (slot == nullptr) return;
    // Quads queued earlier must be drawn with the old pixels.
    render::flush();
    if (slot->page == nullptr) {
        const_cast<render::Texture&>(slot->texture).update(x, y, w, h, pixels);
        return;
    }
    // The same rule as a texture of its own: only rectangles wholly inside land.
    if (pixels == nullptr || w <= 0 || h <= 0 || x < 0 || y < 0 || x > slot->texture.width() - w ||
        y > slot->texture.height() - h)
        return;
    slot->page->texture.update(slot->region.x + x, slot->region.y + y, w, h, pixels);
}

void WyuiRenderer::drawTexture(TextureHandle handle, std::uint32_t tint, float x, float y, float w, float h,
                               float s0, float t0, float s1, float t1) {
    const Slot* slot = liveSlot(handle);
    if (slot == nullptr) return;
    const render::Texture* t = &slot->texture;
    if (slot->page != nullptr) {
        // The handle's coordinates, moved onto its rectangle of the page.
        t = &slot->page->texture;
        constexpr float side = kPageSide;
        const float rx = float(slot->region.x), ry = float(slot->region.y);
        // The size comes from the texture and not from the region, which may be a larger reused
        // rectangle. With the region at x 512 and a width of 256, s 0.5 becomes (512 + 128) / 2048
        // = 0.3125.
        const float rw = float(slot->texture.width()), rh = float(slot->texture.height());
        s0 = (rx + s0 * rw) / side;
        s1 = (rx + s1 * rw) / side;
        t0 = (ry + t0 * rh) / side;
        t1 = (ry + t1 * rh) / side;
    }
    render::setTexture(t);
    render::setColor(tint);
    render::begin(render::kQuads);
    render::vertex(x, y, s0, t0);
    render::vertex(x + w, y, s1, t0);
    render::vertex(x + w, y + h, s1, t1);
    render::vertex(x, y + h, s0, t1);
    render::end();
    // Leaves no texture set, as the fills and outlines that follow give no texture coordinates.
    render::setTexture(nullptr);
}

void WyuiRenderer::drawImage(TextureHandle handle, std::uint32_t tint, float x, float y, float w, float h,
                             float s0, float t0, float s1, float t1) {
    drawTexture(handle, tint, x, y, w, h, s0, t0, s1, t1);
}

void WyuiRenderer::fillRect(std::uint32_t color, float x, float y, float width, float height) {
    // Written as negated comparisons so that NaN sizes are dropped along with zero and negative
    // ones.
    if (!(width > 0) || !(height > 0)) return;
    render::setColor(color);
    render::drawRect(false, x, y, x + width, y + height);
}

void WyuiRenderer::fillRoundedRect(std::uint32_t color, float x, float y, float w, float h, float radius) {
    if (!(w > 0) || !(h > 0)) return;
    fillFan(roundedOutline(x, y, w, h, radius, stepsFor(radius)), color);
}

void WyuiRenderer::fillRoundedRectGradient(std::uint32_t from, std::uint32_t to, int direction, float x,
                                           float y, float w, float h, float radius) {
    if (!(w > 0) || !(h > 0)) return;
    const std::vector<Point> p = roundedOutline(x, y, w, h, radius, stepsFor(radius));
    const Point centre{x + w / 2, y + h / 2};
    // The centre gets factor 0.5 in every direction. Fanning from it, instead of from an outline
    // point, gives each triangle one centre vertex and two edge vertices; the factor is linear in
    // position, so blending between them follows the gradient.
    const std::uint32_t centreColor = gradientColor(from, to, gradientFactor(direction, centre, x, y, w, h));
    render::begin(render::kTriangles);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point& a = p[i];
        // The modulo joins the last outline point to the first and closes the shape.
        const Point& b = p[(i + 1) % p.size()];
        render::setColor(centreColor);
        render::vertex(centre.x, centre.y);
        render::setColor(gradientColor(from, to, gradientFactor(direction, a, x, y, w, h)));
        render::vertex(a.x, a.y);
        render::setColor(gradientColor(from, to, gradientFactor(direction, b, x, y, w, h)));
        render::vertex(b.x, b.y);
    }
    render::end();
}

void WyuiRenderer::fillPolygon(const float* points, int count, std::uint32_t color) {
    if (points == nullptr || count <= 2) return;
    std::vector<Point> p(static_cast<std::size_t>(count));
    // The array holds x, y pairs, so it must contain 2 × count floats.
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = {points[2 * i], points[2 * i + 1]};
    fillFan(p, color);
}

void WyuiRenderer::strokeRoundedRect(std::uint32_t color, float x, float y, float w, float h, float radius,
                                     float thickness) {
    if (!(w > 0) || !(h > 0) || !(thickness > 0)) return;
    const int steps = stepsFor(radius);
    const std::vector<Point> outer = roundedOutline(x, y, w, h, radius, steps);
    // Built with the outer outline's step count, although its radius is smaller, so that point i
    // of one faces point i of the other. When the thickness reaches the radius, the inner corners
    // become square.
    const std::vector<Point> inner = roundedOutline(x + thickness, y + thickness, w - 2 * thickness,
                                                    h - 2 * thickness, radius - thickness, steps);
    if (outer.size() != inner.size()) return;
    render::setColor(color);
    render::begin(render::kQuads);
    const std::size_t n = outer.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        render::vertex(outer[i].x, outer[i].y);
        render::vertex(outer[j].x, outer[j].y);
        render::vertex(inner[j].x, inner[j].y);
        render::vertex(inner[i].x, inner[i].y);
    }
    render::end();
}

void WyuiRenderer::fillCircle(std::uint32_t color, float cx, float cy, float radius) {
    if (!(radius > 0)) return;
    const int count = circleSegments(radius);
    std::vector<Point> p;
    p.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) p.push_back(onCircle(cx, cy, radius, i, count));
    fillFan(p, color);
}

void WyuiRenderer::strokeCircle(std::uint32_t color, float cx, float cy, float radius, float thickness) {
    if (!(radius > 0) || !(thickness > 0)) return;
    const int count = circleSegments(radius);
    // A thickness of at least the radius puts the inner points on the centre, and the ring becomes
    // a full disc.
    const float innerRadius = std::max(radius - thickness, 0.0f);
    render::setColor(color);
    render::begin(render::kQuads);
    for (int i = 0; i < count; ++i) {
        const Point o0 = onCircle(cx, cy, radius, i, count), o1 = onCircle(cx, cy, radius, i + 1, count);
        const Point i0 = onCircle(cx, cy, innerRadius, i, count),
                    i1 = onCircle(cx, cy, innerRadius, i + 1, count);
        render::vertex(o0.x, o0.y);
        render::vertex(o1.x, o1.y);
        render::vertex(i1.x, i1.y);
        render::vertex(i0.x, i0.y);
    }
    render::end();
}

void WyuiRenderer::clear(std::uint32_t color) {
    // Shapes queued before the clear must be drawn before it, or they would appear on top of the
    // cleared surface.
    render::flush();
    render::clearWithColor(color);
}

void WyuiRenderer::pushClip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    render::pushClip(x, y, width, height);
}

void WyuiRenderer::popClip() {
    render::popClip();
}

render::Stats WyuiRenderer::stats() {
    return render::stats();
}

// ---- WyuiBackingStore ------------------------------------------------------------------------------------

WyuiBackingStore::WyuiBackingStore(WyuiRenderer& renderer) : renderer_(renderer) {}

WyuiBackingStore::~WyuiBackingStore() {
    // The view is dropped before the target whose colour texture it refers to.
    colour_ = render::Texture();
    target_.reset();
}

// True only when a new surface was made, whose contents then need painting. An unchanged size, a
// side of 0 or less and a failed creation all give false.
bool WyuiBackingStore::resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (target_ && width_ == width && height_ == height) return false;
    // A queued quad may still sample the surface about to be replaced.
    render::flush();
    colour_ = render::Texture();
    target_ = std::make_unique<render::RenderTarget>(static_cast<float>(width), static_cast<float>(height));
    if (!target_->empty()) {
        colour_ = target_->colorTexture();
        colour_.setFilter(0, false);
        width_ = width;
        height_ = height;
        return true;
    }
    // The old surface is already gone here. Clearing the target turns painting and presenting into
    // no-ops, and lets the next resize try again even with the same size.
    target_.reset();
    width_ = height_ = 0;
    return false;
}

void WyuiBackingStore::beginPaint(wy::IRenderer& renderer) {
    if (!target_) return;
    target_->begin();
    // Comes after the switch to the target and uses the store's own size, so painted coordinates
    // are pixels of the surface.
    renderer.beginFrame(width_, height_);
}

void WyuiBackingStore::endPaint() {
    if (!target_) return;
    // The queue must be drawn while the target is still current, otherwise the last shapes would
    // land in whatever framebuffer comes next.
    render::flush();
    target_->end();
}

void WyuiBackingStore::present(wy::IRenderer& renderer, std::uint32_t framebuffer, int width, int height) {
    if (!target_ || colour_.empty() || width <= 0 || height <= 0) return;
    // Anything queued belongs to the framebuffer bound until now, so it is drawn before the
    // switch.
    render::flush();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    renderer.beginFrame(width, height);
    render::setViewport(0, 0, width, height);
    // Blending lets what the framebuffer already shows remain visible wherever the surface is
    // transparent.
    render::setBlendMode(render::kBlendAlpha);
    render::setTexture(&colour_);
    render::setColor(kOpaqueWhite);
    // The quad covers the given size, so a surface of another size is stretched to fit.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The target's image is bottom row first: v runs 1 to 0 down the screen to stand it upright.
    render::begin(render::kQuads);
    render::vertex(0, 0, 0, 1);
    render::vertex(w, 0, 1, 1);
    render::vertex(w, h, 1, 0);
    render::vertex(0, h, 0, 0);
    render::end();
    render::flush();
    render::setTexture(nullptr);
}

} // namespace uikit
