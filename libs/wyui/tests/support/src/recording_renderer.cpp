/*
 * A renderer that draws nothing and logs the calls it gets, so tests can check what was drawn and
 * in which order. Calls are built by small helpers that fill the common fields; the methods then
 * add extras such as radius or texture region to the entry just appended. Beside the log it keeps
 * the pixels given at texture creation and a stack of open clips. Backing stores it creates write
 * to a separate log that they share.
 */
#include "wyui_test/recording_renderer.h"

#include <cstring>

namespace wy::test {

namespace {

RendererCall makeCall(std::string op, std::uint32_t color = 0, float x = 0, float y = 0, float width = 0,
                      float height = 0, Rect clip = {}) {
    RendererCall call;
    call.op = std::move(op);
    call.color = color;
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.clip = clip;
    return call;
}

void setRegion(RendererCall& call, float s0, float t0, float s1, float t1) {
    call.s0 = s0;
    call.t0 = t0;
    call.s1 = s1;
    call.t1 = t1;
}

RendererCall textureCall(std::string op, IRenderer::TextureHandle texture, std::uint32_t color, float x,
                         float y, float w, float h) {
    RendererCall call = makeCall(std::move(op), color, x, y, w, h);
    call.texture = texture;
    return call;
}

} // namespace

FakeBackingStore::FakeBackingStore(std::shared_ptr<std::vector<BackingStoreCall>> log_)
    : log(std::move(log_)) {}

// Returns true when the surface has taken a new size. Asking for 100 by 50 twice gives true, then
// false; a width or height of zero or less gives false and keeps the old surface. The call is
// logged in each case.
bool FakeBackingStore::resize(int width, int height) {
    log->push_back({"resize", width, height, 0, nullptr});
    if (width <= 0 || height <= 0) return false;
    if (surface == Size{width, height}) return false;
    surface = {width, height};
    return true;
}

void FakeBackingStore::beginPaint(IRenderer& renderer) {
    log->push_back({"beginPaint", surface.width, surface.height, 0, &renderer});
}

void FakeBackingStore::endPaint() {
    log->push_back({"endPaint", 0, 0, 0, nullptr});
}

void FakeBackingStore::present(IRenderer& renderer, std::uint32_t framebuffer, int width, int height) {
    log->push_back({"present", width, height, framebuffer, &renderer});
}

// Clients are told in the destructor's body, while the members still exist, so a client that
// destroys its textures in response can still be logged.
RecordingRenderer::~RecordingRenderer() {
    for (ResourceClient* client : takeResourceClients()) client->releaseResources();
}

void RecordingRenderer::beginFrame(int width, int height) {
    calls.push_back(makeCall("beginFrame", 0, 0, 0, static_cast<float>(width), static_cast<float>(height)));
}

IRenderer::TextureHandle RecordingRenderer::createTexture(int width, int height, const void* pixels,
                                                          bool linear) {
    // An empty size yields handle 0 and does not use up a number. Other handles come from the
    // running count, so destroying a texture does not free its handle for reuse.
    const TextureHandle handle = width > 0 && height > 0 ? ++texturesCreated : 0;
    if (handle != 0) {
        std::vector<std::uint8_t>& kept = createdPixels[handle];
        // Four bytes per pixel, so 2 by 3 keeps 24 bytes; they stay zero when `pixels` is null.
        // Otherwise `pixels` must hold that many bytes. The factors are widened before multiplying
        // so that large sizes do not overflow int.
        kept.assign(std::size_t(width) * std::size_t(height) * 4, 0);
        if (pixels != nullptr) std::memcpy(kept.data(), pixels, kept.size());
    }
    calls.push_back(
        textureCall("createTexture", handle, 0, 0, 0, static_cast<float>(width), static_cast<float>(height)));
    calls.back().linear = linear;
    return handle;
}

// Logs the call and leaves the entry in `createdPixels`, so a test can still read the pixels
// afterwards.
void RecordingRenderer::destroyTexture(TextureHandle texture) {
    calls.push_back(textureCall("destroyTexture", texture, 0, 0, 0, 0, 0));
}

// The new pixels are not kept: `createdPixels` goes on showing what createTexture received.
void RecordingRenderer::updateTexture(TextureHandle texture, int x, int y, int w, int h, const void*) {
    calls.push_back(textureCall("updateTexture", texture, 0, static_cast<float>(x), static_cast<float>(y),
                                static_cast<float>(w), static_cast<float>(h)));
}

void RecordingRenderer::drawTexture(TextureHandle texture, std::uint32_t tint, float x, float y, float w,
                                    float h, float s0, float t0, float s1, float t1) {
    calls.push_back(textureCall("drawTexture", texture, tint, x, y, w, h));
    setRegion(calls.back(), s0, t0, s1, t1);
}

void RecordingRenderer::drawImage(TextureHandle texture, std::uint32_t tint, float x, float y, float w,
                                  float h, float s0, float t0, float s1, float t1) {
    calls.push_back(textureCall("drawImage", texture, tint, x, y, w, h));
    setRegion(calls.back(), s0, t0, s1, t1);
}

void RecordingRenderer::fillRoundedRect(std::uint32_t color, float x, float y, float w, float h,
                                        float radius) {
    calls.push_back(makeCall("fillRoundedRect", color, x, y, w, h));
    calls.back().radius = radius;
}

void RecordingRenderer::strokeRoundedRect(std::uint32_t color, float x, float y, float w, float h,
                                          float radius, float thickness) {
    calls.push_back(makeCall("strokeRoundedRect", color, x, y, w, h));
    calls.back().radius = radius;
    calls.back().thickness = thickness;
}

// For circles x and y hold the centre, and width and height both hold the radius, not the diameter
// or a bounding box.
void RecordingRenderer::fillCircle(std::uint32_t color, float cx, float cy, float radius) {
    calls.push_back(makeCall("fillCircle", color, cx, cy, radius, radius));
}

// The last argument is not logged, so two strokes that differ only in it look alike.
void RecordingRenderer::strokeCircle(std::uint32_t color, float cx, float cy, float radius, float) {
    calls.push_back(makeCall("strokeCircle", color, cx, cy, radius, radius));
}

void RecordingRenderer::flush() {
    calls.push_back(makeCall("flush"));
}

std::unique_ptr<IBackingStore> RecordingRenderer::createBackingStore() {
    calls.push_back(makeCall("createBackingStore"));
    ++storesCreated;
    // The stores share `storeLog`, so calls to several stores appear in one sequence. Shared
    // ownership keeps the log alive for a store that outlives the renderer.
    return std::make_unique<FakeBackingStore>(storeLog);
}

void RecordingRenderer::fillRect(std::uint32_t color, float x, float y, float width, float height) {
    calls.push_back(makeCall("fillRect", color, x, y, width, height));
}

void RecordingRenderer::clear(std::uint32_t color) {
    calls.push_back(makeCall("clear", color));
}

void RecordingRenderer::pushClip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // The rectangle goes into `clip`, and x, y, width and height stay 0. The stack holds
    // rectangles as passed, without intersecting them with the outer clip.
    calls.push_back(makeCall("pushClip", 0, 0, 0, 0, 0, {x, y, width, height}));
    clips.push_back({x, y, width, height});
}

void RecordingRenderer::popClip() {
    calls.push_back(makeCall("popClip"));
    // Counting an unmatched pop lets a test assert on it, where pop_back on an empty vector would
    // be undefined behaviour.
    if (clips.empty())
        ++popsWithoutPush;
    else
        clips.pop_back();
}

std::vector<std::string> RecordingRenderer::ops() const {
    std::vector<std::string> out;
    for (const RendererCall& c : calls) out.push_back(c.op);
    return out;
}

std::vector<RendererCall> RecordingRenderer::only(const std::string& op) const {
    std::vector<RendererCall> out;
    for (const RendererCall& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

} // namespace wy::test
