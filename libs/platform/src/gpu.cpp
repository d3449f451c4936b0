// Textures, render targets and the segment batch with its indexed program.
#include "platform/gpu.h"

#include "platform/render.h"
#include "render_internal.h"

#include <glad/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace render {

namespace {

// Restores GL_TEXTURE_BINDING_2D on scope exit.
class TextureBindingGuard {
public:
    // The query answers for the active texture unit, so that unit must not change while the guard
    // lives.
    TextureBindingGuard() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved_); }
    ~TextureBindingGuard() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved_)); }
    // A copy would restore the same binding a second time, possibly over a later one.
    TextureBindingGuard(const TextureBindingGuard&) = delete;
    TextureBindingGuard& operator=(const TextureBindingGuard&) = delete;

private:
    GLint saved_ = 0;
};

// Restores a pixel-store alignment (GL_UNPACK_ALIGNMENT or GL_PACK_ALIGNMENT) on scope exit, after
// setting it to 1 for tightly packed RGBA rows.
class AlignmentGuard {
public:
    // Under an alignment of 8 set elsewhere, GL would step 16 bytes for a row of 3 pixels that
    // takes only 12, and the rows would shear.
    explicit AlignmentGuard(GLenum which) : which_(which) {
        glGetIntegerv(which_, &saved_);
        glPixelStorei(which_, 1);
    }
    ~AlignmentGuard() { glPixelStorei(which_, saved_); }
    AlignmentGuard(const AlignmentGuard&) = delete;
    AlignmentGuard& operator=(const AlignmentGuard&) = delete;

private:
    GLenum which_;
    GLint saved_ = 4;
};

// The binding is read so that code which binds its own framebuffer for a while can put the
// caller's back; 0 is the window's own.
GLint currentFramebuffer() {
    GLint fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    return fb;
}

// ---- segment program state ----
struct SegmentProgram {
    // Set last by initSegmentBatch(); upload() and draw() do nothing while it is false.
    bool ready = false;
    GLuint program = 0;
    // GL gives -1 for a uniform the program lacks and ignores values sent to that location.
    GLint uProjection = -1, uViewPos = -1, uZoom = -1, uHalfWidth = -1, uSmooth = -1;
    float viewX = 0, viewY = 0;
    float zoom = 1.0f;
};

// One program and one view serve every batch. Being a function static, the state is built on the
// first call, whatever the order of static initialisation.
SegmentProgram& seg() {
    static SegmentProgram program;
    return program;
}

// Each segment is four vertices (corner gl_VertexID & 3: end a, end b, end b, end a; the last two on
// the other side) drawn as two indexed triangles (0, 1, 2) and (0, 2, 3) around the segment, each end
// pushed out by half the width (square caps); a zero-length segment is a round dot. Indexed rather than
// instanced: a software rasteriser runs an instanced draw as one small draw per instance.
//
// A software rasteriser shades the vertices and sets up every varying of every triangle on the calling
// thread, so the stage carries as little as it can: v_local.x is 0 along a wire, where the coverage
// distance length(v_local) is then exactly |v_local.y| (sqrt(y * y) rounds back to |y|), and only a
// dot, whose distance is radial, needs it; no separate flag tells the two apart.
const char* const kSegmentVertexSource = R"(#version 330 core
layout(location = 0) in vec4 i_seg;
layout(location = 1) in vec4 i_color;
uniform mat4 u_projection;
uniform vec2 u_view_pos;
uniform float u_zoom;
uniform float u_half_width;
out vec4 v_color;
out vec2 v_local;
void main() {
    int corner = gl_VertexID & 3;
    bool atB = (corner == 1 || corner == 2);
    float side = corner >= 2 ? 1.0 : -1.0;
    vec2 wd = i_seg.zw - i_seg.xy;
    float wl = length(wd);
    bool isDot = wl < 1e-9;
    vec2 dir = isDot ? vec2(1.0, 0.0) : wd / wl;
    vec2 perp = vec2(-dir.y, dir.x) * u_half_width;
    vec2 ext = dir * u_half_width;
    vec2 end = ((atB ? i_seg.zw : i_seg.xy) + u_view_pos) * u_zoom;
    vec2 pos = end - side * perp + (atB ? ext : -ext);
    v_color = i_color;
    v_local = vec2(isDot ? (atB ? 1.0 : -1.0) : 0.0, side);
    gl_Position = u_projection * vec4(pos, 0.0, 1.0);
}
)";

// The distance d runs from 0 on the centre line to 1 at the edge. Unsmoothed, that edge is a hard
// cut. Smoothed, coverage falls from 1 to 0 over about the last pixel, since fwidth(d) is the
// change of d from one pixel to the next: for a level wire 8 pixels wide, w is 0.25 and the fade
// runs from d = 0.75 to 1. The floor of 1e-5 keeps the two smoothstep edges apart, because equal
// edges give an undefined result.
const char* const kSegmentFragmentSource = R"(#version 330 core
in vec4 v_color;
in vec2 v_local;
uniform int u_smooth;
out vec4 frag_color;
void main() {
    if (v_color.a <= 0.0) discard;
    float d = length(v_local);
    float coverage;
    if (u_smooth == 0) {
        coverage = d <= 1.0 ? 1.0 : 0.0;
    } else {
        float w = max(fwidth(d), 1e-5);
        coverage = 1.0 - smoothstep(1.0 - w, 1.0, d);
    }
    if (coverage <= 0.0) discard;
    frag_color = vec4(v_color.rgb, v_color.a * coverage);
}
)";

// Bound to the shader: with indexed drawing gl_VertexID is the index value, so gl_VertexID & 3
// names the corner only while each segment starts at a multiple of 4.
constexpr std::uint64_t kCornersPerSegment = 4;
constexpr std::uint64_t kIndicesPerSegment = 6;

// Writes each of the n segments to its four corners.
void spreadCorners(const Segment* segments, std::uint64_t n, Segment* corners) {
    // The target may be write-only mapped memory, so it is written in order and not read back.
    for (std::uint64_t k = 0; k < n; ++k)
        for (std::uint64_t c = 0; c < kCornersPerSegment; ++c)
            corners[k * kCornersPerSegment + c] = segments[k];
}

// Writes each of the n colour records to its four corners: end a, end b, end b, end a.
void spreadColours(const SegmentColors* colors, std::uint64_t n, std::uint32_t* corners) {
    // The order must match the shader, which places corners 0 and 3 at end a and corners 1 and 2
    // at end b; the colour then blends along the wire.
    for (std::uint64_t k = 0; k < n; ++k) {
        std::uint32_t* out = &corners[k * kCornersPerSegment];
        out[0] = colors[k].a;
        out[1] = colors[k].b;
        out[2] = colors[k].b;
        out[3] = colors[k].a;
    }
}

// The attributes of a batch's vertex array: the segment record and the colour of each corner.
void pointSegmentAttributes(GLuint segmentBuffer, GLuint colourBuffer) {
    // glVertexAttribPointer records the buffer bound at the moment of the call, so each bind must
    // come right before its pointer. The caller must have the batch's vertex array bound, as that
    // is where the pointers are kept.
    glBindBuffer(GL_ARRAY_BUFFER, segmentBuffer);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Segment), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, colourBuffer);
    // The four bytes are read in memory order as red, green, blue and alpha and scaled to 0..1:
    // 255, 0, 0, 128 arrives as 1, 0, 0 and about 0.5.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(std::uint32_t), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// True when [first, first + n) is a non-empty range inside [0, count), without overflow.
bool inRange(std::uint64_t first, std::uint64_t n, std::uint64_t count) {
    // n <= count has to be tested first, or count - n would wrap. With count 10, first 8 and n 3,
    // the last test is 8 <= 7 and the range is refused.
    return n != 0 && n <= count && first <= count - n;
}

} // namespace

// The 0 given before GL is ready makes the Texture constructor refuse every image, since any
// positive side exceeds it.
int maxTextureSize() {
    if (!glReady()) return 0;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// ---- Texture -------------------------------------------------------------------------------------------

Texture::Texture(const core::Image& image, bool mipmaps) {
    const int max = maxTextureSize();
    // The pixel count must match exactly, because glTexImage2D gets a bare pointer and reads width
    // times height pixels from it. A refused image creates no GL texture.
    if (image.width <= 0 || image.height <= 0 || image.width > max || image.height > max ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return;
    name_ = name;
    width_ = image.width;
    height_ = image.height;
    mipmaps_ = mipmaps;
    owned_ = true;
    TextureBindingGuard binding;
    glBindTexture(GL_TEXTURE_2D, name_);
    {
        AlignmentGuard alignment(GL_UNPACK_ALIGNMENT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.pixels.data());
    }
    // The smaller levels are computed from level 0, so this has to follow the upload.
    if (mipmaps_) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL's default minifying filter expects mipmaps; a texture without them would count as
    // incomplete and not sample properly, so the filter is set in both cases.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps_ ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Wraps a texture that something else owns: release() will not delete it, so the owner must keep
// it alive while this object is used. With mipmaps_ false, setMinFilter() stays away from the
// mipmap filter.
Texture::Texture(std::uint32_t name, int width, int height)
    : name_(name), width_(width), height_(height), mipmaps_(false), owned_(false) {}

Texture::~Texture() {
    release();
}

// The source is left empty with name 0, so just one object deletes the texture. Its owned_ goes
// back to true, the same empty state that release() leaves.
Texture::Texture(Texture&& other) noexcept
    : name_(std::exchange(other.name_, 0)), width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)), mipmaps_(std::exchange(other.mipmaps_, false)),
      owned_(std::exchange(other.owned_, true)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        // The old texture must go before its name is overwritten, or nothing could delete it. The
        // self-assignment test keeps this call from destroying the very texture being moved.
        release();
        name_ = std::exchange(other.name_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        mipmaps_ = std::exchange(other.mipmaps_, false);
        owned_ = std::exchange(other.owned_, true);
    }
    return *this;
}

void Texture::update(int x, int y, int w, int h, const void* pixels) {
    // A rectangle that sticks out is refused whole, not clipped. The sums are made in 64 bits: x =
    // 2147483647 with w = 1 would overflow an int and could slip past the test. The caller's
    // pixels must hold w * h packed RGBA values.
    if (name_ == 0 || pixels == nullptr || w <= 0 || h <= 0 || x < 0 || y < 0 ||
        std::int64_t{x} + w > width_ || std::int64_t{y} + h > height_)
        return;
    TextureBindingGuard binding;
    glBindTexture(GL_TEXTURE_2D, name_);
    {
        AlignmentGuard alignment(GL_UNPACK_ALIGNMENT);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    // Without this the smaller levels would go on showing the old content.
    if (mipmaps_) glGenerateMipmap(GL_TEXTURE_2D);
}

// Leaves the binding changed, unlike update() and the filter setters; an empty object binds 0.
void Texture::bind() const {
    glBindTexture(GL_TEXTURE_2D, name_);
}

void Texture::unbind() {
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Mode 0 is nearest, mode 2 blends between mipmap levels, and any other value is linear. Mode 2
// without mipmaps also ends up linear, as the texture would be incomplete otherwise. The filter is
// stored in the GL texture itself, so setting it through a borrowing object changes it for the
// owner too.
void Texture::setMinFilter(int mode) {
    if (name_ == 0) return;
    GLint filter = GL_LINEAR;
    if (mode == 0)
        filter = GL_NEAREST;
    else if (mode == 2 && mipmaps_)
        filter = GL_LINEAR_MIPMAP_LINEAR;
    TextureBindingGuard binding;
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

void Texture::setMagFilter(bool linear) {
    if (name_ == 0) return;
    TextureBindingGuard binding;
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
}

void Texture::setFilter(int minMode, bool linearMag) {
    setMinFilter(minMode);
    setMagFilter(linearMag);
}

// A borrowed name, or any name once GL is no longer ready, is only forgotten. The object ends up
// empty, so a second call deletes nothing.
void Texture::release() {
    if (name_ != 0 && owned_ && glReady()) glDeleteTextures(1, &name_);
    name_ = 0;
    width_ = height_ = 0;
    mipmaps_ = false;
    owned_ = true;
}

// ---- RenderTarget ------------------------------------------------------------------------------------

RenderTarget::RenderTarget(float width, float height) {
    const int max = maxTextureSize();
    // Written so that NaN fails too; the upper bound keeps the conversion to int defined.
    if (!(width >= 1 && height >= 1) || !glReady() || !(width < float(max) + 1) || !(height < float(max) + 1))
        return;
    // The fraction is cut off, which is why the bound above is max + 1: with a maximum of 4096, a
    // width of 4096.5 passes and becomes 4096.
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    GLuint texture = 0;
    {
        TextureBindingGuard binding;
        glGenTextures(1, &texture);
        if (texture == 0) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        // Null data reserves storage without filling it, so the content is undefined until
        // something is drawn or cleared.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    const GLint savedFramebuffer = currentFramebuffer();
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // The check looks at the framebuffer bound now, so it must come before the old one is put
    // back. Restoring before the result is examined leaves the caller's binding intact on success
    // and failure alike.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
    if (status != GL_FRAMEBUFFER_COMPLETE || framebuffer == 0) {
        if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        return;
    }
    // Stored only after the framebuffer proved complete, so begin(), readPixels() and
    // colorTexture() can take a zero name to mean there is nothing to use.
    framebuffer_ = framebuffer;
    texture_ = texture;
    width_ = w;
    height_ = h;
}

RenderTarget::~RenderTarget() {
    release();
}

RenderTarget::RenderTarget(RenderTarget&& other) noexcept {
    *this = std::move(other);
}

RenderTarget& RenderTarget::operator=(RenderTarget&& other) noexcept {
    if (this != &other) {
        release();
        framebuffer_ = std::exchange(other.framebuffer_, 0);
        texture_ = std::exchange(other.texture_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        // The saved viewport and framebuffer travel with active_, so a target moved between
        // begin() and end() can be ended through its new object.
        active_ = std::exchange(other.active_, false);
        for (int i = 0; i < 4; ++i) savedViewport_[i] = std::exchange(other.savedViewport_[i], 0);
        savedFramebuffer_ = std::exchange(other.savedFramebuffer_, 0);
    }
    return *this;
}

// Redirects drawing into this target until end(). A second begin() on an active target returns at
// once; otherwise it would save the target's own framebuffer as the one to go back to. Different
// targets may nest if they are ended in reverse order, since each saves what it found.
void RenderTarget::begin() {
    if (framebuffer_ == 0 || active_) return;
    glGetIntegerv(GL_VIEWPORT, savedViewport_);
    savedFramebuffer_ = currentFramebuffer();
    // Drawing still pending belongs to the previous framebuffer and projection, so it has to go
    // out before either changes.
    flush();
    pushTransform();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    setViewport(0, 0, width_, height_);
    setOrtho(0, static_cast<float>(width_), static_cast<float>(height_), 0);
    active_ = true;
}

void RenderTarget::end() {
    if (!active_) return;
    // Mirrors begin(): pending drawing must land in this target while it is still bound, and only
    // then do the old framebuffer, transform and viewport return.
    flush();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
    popTransform();
    setViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    active_ = false;
}

// The result only borrows the texture and must not be used after this target has released it.
Texture RenderTarget::colorTexture() const {
    if (texture_ == 0) return Texture();
    return Texture(texture_, width_, height_);
}

// Waits for the GPU to finish what it was given and returns the image top row first. It does not
// call flush(), so read after end(), which does.
core::Image RenderTarget::readPixels() const {
    if (framebuffer_ == 0) return core::Image();
    const GLint savedFramebuffer = currentFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    core::Image image(core::SizeT<int>{width_, height_});
    {
        AlignmentGuard alignment(GL_PACK_ALIGNMENT);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
    // GL returns the bottom row first.
    const std::size_t w = static_cast<std::size_t>(width_);
    // Each row trades places with its mirror row. A height of 5 swaps rows 0 and 4, then 1 and 3,
    // and leaves row 2 alone; going past the middle would swap them back.
    for (int i = 0; i < height_ / 2; ++i) {
        auto top = image.pixels.begin() + static_cast<std::ptrdiff_t>(w * std::size_t(i));
        auto bottom = image.pixels.begin() + static_cast<std::ptrdiff_t>(w * std::size_t(height_ - 1 - i));
        std::swap_ranges(top, top + static_cast<std::ptrdiff_t>(w), bottom);
    }
    return image;
}

// The members are cleared even when GL is not ready and nothing can be deleted, so the object
// always ends up empty and may be released again.
void RenderTarget::release() {
    if (glReady()) {
        if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
        if (texture_ != 0) glDeleteTextures(1, &texture_);
    }
    framebuffer_ = 0;
    texture_ = 0;
    width_ = height_ = 0;
    active_ = false;
    for (int& v : savedViewport_) v = 0;
    savedFramebuffer_ = 0;
}

// ---- segment program ------------------------------------------------------------------------------------

void initSegmentBatch() {
    // Has to run after GL is ready and before the first upload(). Repeated calls return at once,
    // while a shader that fails to compile leaves ready false, so a later call tries again.
    SegmentProgram& p = seg();
    if (p.ready) return;
    if (!glReady()) {
        std::fputs("render: initSegmentBatch called before initGl\n", stderr);
        return;
    }
    const GLuint vs = detail::compileShader(GL_VERTEX_SHADER, kSegmentVertexSource,
                                            "render: segment shader compile failed: %s\n");
    if (vs == 0) return;
    const GLuint fs = detail::compileShader(GL_FRAGMENT_SHADER, kSegmentFragmentSource,
                                            "render: segment shader compile failed: %s\n");
    if (fs == 0) {
        glDeleteShader(vs);
        return;
    }
    p.program = glCreateProgram();
    glAttachShader(p.program, vs);
    glAttachShader(p.program, fs);
    detail::linkProgram(p.program, "render: segment program link failed: %s\n");
    // GL keeps an attached shader alive until its program is deleted, so the names can be given up
    // right after linking.
    glDeleteShader(vs);
    glDeleteShader(fs);
    // Locations are assigned by linking, so they can only be asked for now.
    p.uProjection = glGetUniformLocation(p.program, "u_projection");
    p.uViewPos = glGetUniformLocation(p.program, "u_view_pos");
    p.uZoom = glGetUniformLocation(p.program, "u_zoom");
    p.uHalfWidth = glGetUniformLocation(p.program, "u_half_width");
    p.uSmooth = glGetUniformLocation(p.program, "u_smooth");
    p.ready = true;
}

// Batches keep their own buffers, but their draw() does nothing until initSegmentBatch() has built
// a program again.
void shutdownSegmentBatch() {
    SegmentProgram& p = seg();
    if (!p.ready) return;
    glDeleteProgram(p.program);
    p.program = 0;
    p.ready = false;
}

// Only stores the values; draw() sends them, so a change affects every batch drawn afterwards. The
// shader computes (x + viewX) * zoom: x = 10 with viewX = -4 and zoom 2 lands at 12.
void setSegmentView(float viewX, float viewY, float zoom) {
    seg().viewX = viewX;
    seg().viewY = viewY;
    seg().zoom = zoom;
}

// ---- SegmentBatch ----------------------------------------------------------------------------------------

SegmentBatch::~SegmentBatch() {
    release();
}

SegmentBatch::SegmentBatch(SegmentBatch&& other) noexcept {
    *this = std::move(other);
}

SegmentBatch& SegmentBatch::operator=(SegmentBatch&& other) noexcept {
    if (this != &other) {
        release();
        vertexArray_ = std::exchange(other.vertexArray_, 0);
        segmentBuffer_ = std::exchange(other.segmentBuffer_, 0);
        colourBuffer_ = std::exchange(other.colourBuffer_, 0);
        indexBuffer_ = std::exchange(other.indexBuffer_, 0);
        // The capacity must move with the index buffer it describes, and the source must drop to 0
        // so that a later upload() there fills a new one.
        indexCapacity_ = std::exchange(other.indexCapacity_, 0);
        count_ = std::exchange(other.count_, 0);
        staging_ = std::move(other.staging_);
    }
    return *this;
}

// Replaces the whole content of the batch. The colour storage is only reserved, so updateColors()
// must fill it before the segments are drawn. A refused call leaves the previous content in place.
void SegmentBatch::upload(const Segment* segments, std::uint64_t count) {
    if (!glReady() || !seg().ready) return;
    // GL sizes are signed and the corners are numbered in 32 bits: a larger count is refused whole.
    constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max() / kIndicesPerSegment;
    // kMaxCount is 4294967295 / 6 = 715827882, whose 2863311528 corners still fit a 32-bit index.
    // Null is accepted only together with a count of 0, which empties the batch.
    if (count > kMaxCount || (segments == nullptr && count != 0)) return;
    if (vertexArray_ == 0) {
        glGenVertexArrays(1, &vertexArray_);
        glGenBuffers(1, &segmentBuffer_);
        glGenBuffers(1, &colourBuffer_);
        glGenBuffers(1, &indexBuffer_);
        glBindVertexArray(vertexArray_);
        for (GLuint i = 0; i < 2; ++i) glEnableVertexAttribArray(i);
        pointSegmentAttributes(segmentBuffer_, colourBuffer_);
        // Bound while the vertex array is active, so the array remembers it and draw() needs to
        // bind the array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBindVertexArray(0);
    }
    // Every later range passed to updateSegments(), updateColors() and draw() is checked against
    // this count.
    count_ = count;
    // Every corner carries its segment's record, written straight into the new storage.
    const std::uint64_t cornerBytes = count * kCornersPerSegment * sizeof(Segment);
    glBindBuffer(GL_ARRAY_BUFFER, segmentBuffer_);
    // New storage under the same buffer name keeps the attribute pointers valid, so the vertex
    // array needs no second setup.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cornerBytes), nullptr, GL_STATIC_DRAW);
    // Mapping a range of length zero is an error in GL.
    if (count != 0) {
        void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(cornerBytes),
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (mapped != nullptr) {
            spreadCorners(segments, count, static_cast<Segment*>(mapped));
            glUnmapBuffer(GL_ARRAY_BUFFER);
        } else {
            // When mapping fails, the same corners are built in ordinary memory and copied.
            std::vector<Segment> corners(count * kCornersPerSegment);
            spreadCorners(segments, count, corners.data());
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(cornerBytes), corners.data());
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, colourBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * kCornersPerSegment * sizeof(std::uint32_t)),
                 nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The indices depend on the count only: a batch that grows past them gets twice as many.
    if (count > indexCapacity_) {
        // Doubling keeps rebuilds rare while a batch grows: with room for 100, a count of 101
        // gives 200, while a count of 500 gives 500. Shrinking keeps the larger buffer.
        const std::uint64_t capacity = std::min(kMaxCount, std::max(count, 2 * indexCapacity_));
        std::vector<std::uint32_t> indices(capacity * kIndicesPerSegment);
        for (std::uint64_t k = 0; k < capacity; ++k) {
            // Segment 2 starts at corner 8 and gets the indices 8, 9, 10 and 8, 10, 11.
            const auto v = static_cast<std::uint32_t>(k * kCornersPerSegment);
            std::uint32_t* out = &indices[k * kIndicesPerSegment];
            out[0] = v;
            out[1] = v + 1;
            out[2] = v + 2;
            out[3] = v;
            out[4] = v + 2;
            out[5] = v + 3;
        }
        // The element binding belongs to the vertex array.
        glBindVertexArray(vertexArray_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        indexCapacity_ = capacity;
    }
}

// Rewrites the geometry of n segments and leaves their colours alone. Segment first starts at
// corner first * 4, so first = 3 begins at corner 12. A range outside the uploaded count is
// refused whole.
void SegmentBatch::updateSegments(const Segment* segments, std::uint64_t first, std::uint64_t n) {
    if (segmentBuffer_ == 0 || segments == nullptr || !inRange(first, n, count_)) return;
    std::vector<Segment> corners(n * kCornersPerSegment);
    spreadCorners(segments, n, corners.data());
    glBindBuffer(GL_ARRAY_BUFFER, segmentBuffer_);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * kCornersPerSegment * sizeof(Segment)),
                    static_cast<GLsizeiptr>(corners.size() * sizeof(Segment)), corners.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SegmentBatch::updateColors(const SegmentColors* colors, std::uint64_t first, std::uint64_t n) {
    if (colourBuffer_ == 0 || colors == nullptr || !inRange(first, n, count_)) return;
    // With first = 3 and n = 2, the write starts at byte 48 and covers 32 bytes, four colours of 4
    // bytes for each segment.
    const auto offset = static_cast<GLintptr>(first * kCornersPerSegment * sizeof(std::uint32_t));
    const auto bytes = static_cast<GLsizeiptr>(n * kCornersPerSegment * sizeof(std::uint32_t));
    glBindBuffer(GL_ARRAY_BUFFER, colourBuffer_);
    // Written straight into the buffer: every frame rewrites the colours of all wires in view, and a
    // staging copy would move them twice.
    void* mapped =
        glMapBufferRange(GL_ARRAY_BUFFER, offset, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    std::uint32_t* corners = static_cast<std::uint32_t*>(mapped);
    if (corners == nullptr) {
        // The vector stays with the batch, so repeated fallbacks reuse its memory.
        staging_.resize(n * kCornersPerSegment);
        corners = staging_.data();
    }
    // Invalidating made the old content of the range undefined, so every corner in it has to be
    // written here.
    spreadColours(colors, n, corners);
    if (mapped != nullptr) {
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, staging_.data());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SegmentBatch::draw(std::uint64_t first, std::uint64_t n) {
    const SegmentProgram& p = seg();
    if (!p.ready || vertexArray_ == 0 || !inRange(first, n, count_)) return;
    // One call draws at most GLsizei indices.
    if (n > std::uint64_t(std::numeric_limits<GLsizei>::max() / kIndicesPerSegment)) return;
    // Sends out pending drawing first, so that it lands beneath these segments and under its own
    // program and state.
    flush();
    glUseProgram(p.program);
    glUniformMatrix4fv(p.uProjection, 1, GL_FALSE, detail::projection().data());
    glUniform2f(p.uViewPos, p.viewX, p.viewY);
    glUniform1f(p.uZoom, p.zoom);
    // The width counts after zooming, so wires keep their thickness at any zoom. Widths below 1
    // are drawn as 1, and a width of 3 reaches 1.5 to each side.
    glUniform1f(p.uHalfWidth, std::max(lineWidth(), 1.0f) * 0.5f);
    glUniform1i(p.uSmooth, smooth() ? 1 : 0);
    detail::applyBlend(blendMode());
    glBindVertexArray(vertexArray_);
    // With an index buffer bound, GL takes the pointer argument as a byte offset into it: first =
    // 5 gives 5 * 6 * 4 = 120.
    const auto offset = static_cast<std::uintptr_t>(first * kIndicesPerSegment * sizeof(std::uint32_t));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * kIndicesPerSegment), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(offset));
    detail::countDraw(static_cast<std::uint32_t>(kIndicesPerSegment * n));
    detail::handOver(kIndicesPerSegment * n);
    // Unbound so that later index buffer bindings do not change this batch's vertex array.
    glBindVertexArray(0);
    glUseProgram(0);
}

// Unlike Texture and RenderTarget, the batch keeps its names while GL is not ready.
void SegmentBatch::release() {
    if (!glReady()) return;
    if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
    if (segmentBuffer_ != 0) glDeleteBuffers(1, &segmentBuffer_);
    if (colourBuffer_ != 0) glDeleteBuffers(1, &colourBuffer_);
    if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
    vertexArray_ = segmentBuffer_ = colourBuffer_ = indexBuffer_ = 0;
    // A capacity left over from the deleted index buffer would make the next upload() skip filling
    // the new one.
    count_ = indexCapacity_ = 0;
}

} // namespace render
