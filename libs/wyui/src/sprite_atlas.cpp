// Sprite strips: loading, shelf packing into one page, the page texture and frame drawing.
#include "wyui/sprite_atlas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/image.h"

namespace wy {

namespace {

// A strip starts a new shelf when it would reach this x.
constexpr int kShelfWidth = 2048;

} // namespace

SpriteAtlas::~SpriteAtlas() {
    dropTexture();
}

void SpriteAtlas::releaseResources() {
    // Forgets the handle and the renderer without calling the renderer, so a later dropTexture()
    // has nothing left to destroy or unregister.
    texture_ = 0;
    renderer_ = nullptr;
}

void SpriteAtlas::invalidateResources() {
    // Keeps the renderer but drops the handle, so the next texture() call uploads the page again
    // from pixels.
    texture_ = 0;
}

void SpriteAtlas::dropTexture() {
    // A null renderer means no texture was made or it was already released, which lets the
    // destructor call this in any state.
    if (renderer_ == nullptr) return;
    if (texture_ != 0) renderer_->destroyTexture(texture_);
    renderer_->removeResourceClient(this);
    texture_ = 0;
    renderer_ = nullptr;
}

// Reads the frame count from the digits after the last underscore of the file name: "a1_8.png"
// gives 8, "button_9p_4.png" gives 4 and "h4.png" gives 1. A suffix that is empty, zero or not all
// digits also means 1, and huge numbers stop at the int maximum, so the result is at least 1.
int SpriteAtlas::frameCountFromName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
    const std::size_t underscore = stem.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == stem.size()) return 1;
    long long value = 0;
    for (std::size_t i = underscore + 1; i < stem.size(); ++i) {
        const char c = stem[i];
        if (c < '0' || c > '9') return 1;
        value = std::min<long long>(value * 10 + (c - '0'), std::numeric_limits<int>::max());
    }
    return value == 0 ? 1 : static_cast<int>(value);
}

int SpriteAtlas::addSprite(const std::string& path, int frames) {
    // Indices of later strips would name no record: the page is already laid out.
    if (packed) return -1;
    PendingSprite strip{path, frames > 0 ? frames : frameCountFromName(path), loadPng(path)};
    if (strip.image.width < 1 || strip.image.height < 1) {
        std::fprintf(stderr, "atlas: failed to load %s\n", path.c_str());
        // A failed strip still takes an index, which keeps pending and sprites in step and the
        // indexes of later strips unchanged. pack() gives it one transparent pixel.
        strip.image = PngImage{};
    }
    pending.push_back(std::move(strip));
    sprites.push_back(Sprite{});
    return static_cast<int>(sprites.size()) - 1;
}

void SpriteAtlas::pack() {
    if (packed) return;
    // Set before any early return, so the layout is made once and addSprite() refuses strips from
    // here on, even if the page turns out too large.
    packed = true;
    if (pending.empty()) {
        atlasWidth = 1;
        atlasHeight = 2;
        pixels.assign(std::size_t(atlasWidth) * std::size_t(atlasHeight) * 4, 0);
        return;
    }
    // Placement in 64 bits: strips can be up to the reader's limit on each side.
    struct Place {
        std::int64_t x, y;
    };
    std::vector<Place> places(pending.size());
    // Starting at 1 and stepping by size plus 1 leaves an empty pixel around each strip, so
    // neighbours don't touch.
    std::int64_t x = 1, y = 1, shelf = 0, widest = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const PngImage& image = pending[i].image;
        const bool loaded = image.width > 0 && image.height > 0;
        const std::int64_t w = loaded ? image.width : 1;
        const std::int64_t h = loaded ? image.height : 1;
        // Closes the shelf and starts the next below its tallest strip. After a strip 1000 wide, x
        // is 1002; one of 1100 would reach 2102, so it moves down to x = 1. A strip wider than the
        // shelf is still placed whole, and the page grows to hold it.
        if (x + w >= kShelfWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        places[i] = {x, y};
        x += w + 1;
        shelf = std::max(shelf, h);
        widest = std::max(widest, x);
    }
    const std::int64_t width = std::max<std::int64_t>(widest, 1);
    const std::int64_t height = y + shelf + 1;
    // The sides are checked before the product, so the byte count is computed only from sizes
    // already within the limit.
    if (width > core::Image::kMaxDimension || height > core::Image::kMaxDimension ||
        width * height * 4 > core::Image::kMaxBytes) {
        // Sprites keep their initial records: they draw as nothing rather than exhaust memory.
        std::fprintf(stderr, "atlas: the packed page of %lldx%lld pixels is too large\n",
                     static_cast<long long>(width), static_cast<long long>(height));
        pending.clear();
        atlasWidth = 1;
        atlasHeight = 2;
        pixels.assign(8, 0);
        return;
    }
    atlasWidth = static_cast<int>(width);
    atlasHeight = static_cast<int>(height);
    pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const PendingSprite& strip = pending[i];
        const PngImage& image = strip.image;
        const bool loaded = image.width > 0 && image.height > 0;
        const int w = loaded ? image.width : 1;
        const int h = loaded ? image.height : 1;
        Sprite& sprite = sprites[i];
        sprite.frames = strip.frames;
        // Whole pixels only: a strip of 100 pixels with 8 frames gets 12 per frame, and the last 4
        // columns are never drawn. A failed strip with several frames gets width 0.
        sprite.frameWidth = w / strip.frames;
        sprite.frameHeight = h;
        sprite.x = static_cast<int>(places[i].x);
        sprite.y = static_cast<int>(places[i].y);
        if (!loaded) continue;
        const std::size_t rowBytes = std::size_t(w) * 4;
        // Copied row by row because a page row is longer than a strip row.
        for (int row = 0; row < h; ++row)
            std::memcpy(pixels.data() +
                            (std::size_t(sprite.y + row) * std::size_t(width) + std::size_t(sprite.x)) * 4,
                        image.pixels.data() + std::size_t(row) * rowBytes, rowBytes);
    }
    // The decoded strips are no longer needed, but pixels stays: texture() uploads from it again
    // for a new renderer or after a lost texture.
    pending.clear();
    pending.shrink_to_fit();
}

// Uploads on first use and then returns the cached handle. Only one renderer is served at a time,
// so another one makes the old texture go first. The result is 0 until pack() has filled the page.
TextureHandle SpriteAtlas::texture(IRenderer& renderer) {
    if (pixels.empty() || atlasWidth <= 0 || atlasHeight <= 0) return 0;
    if (renderer_ == &renderer && texture_ != 0) return texture_;
    if (renderer_ != &renderer) dropTexture();
    texture_ = renderer.createTexture(atlasWidth, atlasHeight, pixels.data(), false);
    renderer_ = &renderer;
    renderer.addResourceClient(this);
    return texture_;
}

const SpriteAtlas::Sprite* SpriteAtlas::spriteAt(int index) const {
    // Covers the -1 that addSprite() returns too, so the getters answer with zeros and drawFrame()
    // draws nothing for such an index.
    if (index < 0 || static_cast<std::size_t>(index) >= sprites.size()) return nullptr;
    return &sprites[static_cast<std::size_t>(index)];
}

int SpriteAtlas::frameWidth(int sprite) const {
    const Sprite* s = spriteAt(sprite);
    return s != nullptr ? s->frameWidth : 0;
}

int SpriteAtlas::frameHeight(int sprite) const {
    const Sprite* s = spriteAt(sprite);
    return s != nullptr ? s->frameHeight : 0;
}

int SpriteAtlas::frameCount(int sprite) const {
    const Sprite* s = spriteAt(sprite);
    return s != nullptr ? s->frames : 0;
}

Pos SpriteAtlas::stripPosition(int sprite) const {
    const Sprite* s = spriteAt(sprite);
    return s != nullptr ? Pos{s->x, s->y} : Pos{};
}

void SpriteAtlas::drawFrame(IRenderer& renderer, int sprite, int frame, Color color, float x, float y) {
    drawFrame(renderer, sprite, frame, color, x, y, 1.0f, 1.0f);
}

void SpriteAtlas::drawFrame(IRenderer& renderer, int sprite, int frame, Color color, float x, float y,
                            float sx, float sy) {
    const Sprite* s = spriteAt(sprite);
    if (s == nullptr) return;
    const TextureHandle page = texture(renderer);
    if (page == 0) return;
    // Frames outside the strip show its first or last frame. The inner max keeps the bounds in
    // order for a record without frames.
    frame = std::clamp(frame, 0, std::max(s->frames - 1, 0));
    const float fw = static_cast<float>(s->frameWidth);
    const float fh = static_cast<float>(s->frameHeight);
    const float fx = static_cast<float>(s->x + frame * s->frameWidth);
    const float aw = static_cast<float>(atlasWidth);
    const float ah = static_cast<float>(atlasHeight);
    // Texture coordinates are page fractions: for a strip at x = 1 with frames 12 wide, frame 2
    // starts at 25 and spans 25/aw to 37/aw.
    renderer.drawTexture(page, packColor(color), x, y, sx * fw, sy * fh, fx / aw,
                         static_cast<float>(s->y) / ah, (fx + fw) / aw, (static_cast<float>(s->y) + fh) / ah);
}

} // namespace wy
