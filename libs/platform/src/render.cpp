// The GL 2D renderer's state, CPU expansion of primitives, batching, projection and clip.
#include "platform/render.h"

#include "platform/gpu.h"
#include "render_internal.h"

#include <glad/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the vertex colour is read by GL as the bytes r, g, b, a of the packed word");

namespace render {

namespace {

constexpr int kCoverageFilled = 0;
constexpr int kCoveragePoint = 1;
constexpr int kCoverageLine = 2;
// Below this length a line is drawn as a square of its width.
constexpr float kMinLineLength = 1e-6f;
constexpr float kDashLength = 6.0f;
constexpr float kDashPeriod = 11.0f;
constexpr float kMinDashedLength = 0.001f;
constexpr std::uint32_t kOpaqueWhite = 0xffffffffu;

struct ClipRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ClipRect&) const = default;
};

// The vertices of the open batch from `first` on were emitted under this clip (none when `clipped` is
// false). A clip change starts a new run instead of flushing: the flush draws runs that lie inside
// their clip without the scissor, so widgets clipped to their own rectangle share one draw call.
struct ClipRun {
    std::size_t first = 0;
    bool clipped = false;
    ClipRect clip;
};

struct State {
    bool ready = false;
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    std::uint64_t bufferCapacity = 0;
    // Batches are appended to the stream buffer from here on; storage is renewed (orphaned) only when
    // the next batch does not fit, not once per batch.
    std::uint64_t streamOffset = 0;
    std::uint64_t bufferAllocations = 0;
    GLint uProjection = -1, uTexture = -1, uTextured = -1, uCoverage = -1, uSmooth = -1;
    // Filled batches, the bulk of every frame, use these two when they built: the quad program's
    // arithmetic for coverage 0 without its branches, so the rasteriser shades fewer instructions.
    GLuint fillProgram = 0, texturedFillProgram = 0;
    GLint fillProjection = -1, texturedFillProjection = -1, texturedFillTexture = -1;
    Matrix projection{};
    std::vector<Matrix> transformStack;
    int viewport[4] = {0, 0, 0, 0};
    std::vector<ClipRect> clipStack;
    std::vector<ClipRun> runs{ClipRun{}}; // never empty; the first starts at vertex 0
    std::uint32_t color = kOpaqueWhite;
    float pointSize = 1.0f;
    float lineWidth = 1.0f;
    bool smooth = false;
    BlendMode blendMode = kBlendAlpha;
    const Texture* texture = nullptr;
    std::vector<Vertex> vertices;
    // The open batch's key.
    const Texture* batchTexture = nullptr;
    int batchCoverage = kCoverageFilled;
    BlendMode batchBlend = kBlendAlpha;
    bool batchSmooth = false;
    bool batchOpen = false;
    PrimitiveMode mode = kPoints;
    Vertex pending[4];
    int pendingCount = 0;
    Vertex loopFirst;
    bool loopStarted = false;
    Stats stats;
};

bool gGlReady = false;

State& st() {
    static State state;
    return state;
}

int coverageOf(PrimitiveMode mode) {
    if (mode == kPoints) return kCoveragePoint;
    if (mode == kLines || mode == kLineLoop) return kCoverageLine;
    return kCoverageFilled;
}

void startPrimitive(PrimitiveMode mode) {
    State& s = st();
    s.mode = mode;
    s.pendingCount = 0;
    s.loopStarted = false;
    const int coverage = coverageOf(mode);
    if (s.batchOpen && (s.texture != s.batchTexture || coverage != s.batchCoverage ||
                        s.blendMode != s.batchBlend || s.smooth != s.batchSmooth))
        flush();
    s.batchTexture = s.texture;
    s.batchCoverage = coverage;
    s.batchBlend = s.blendMode;
    s.batchSmooth = s.smooth;
    s.batchOpen = true;
}

Vertex at(const Vertex& from, float x, float y, float localX, float localY) {
    Vertex v = from;
    v.x = x;
    v.y = y;
    v.localX = localX;
    v.localY = localY;
    return v;
}

// Room for n more vertices at the end of the open batch, for the caller to fill: one size check per
// shape rather than one per vertex.
Vertex* append(std::size_t n) {
    std::vector<Vertex>& out = st().vertices;
    const std::size_t size = out.size();
    out.resize(size + n);
    return out.data() + size;
}

void emitPoint(const Vertex& p, float size) {
    const float h = size / 2;
    Vertex* out = append(6);
    out[0] = at(p, p.x - h, p.y - h, -1, -1);
    out[1] = at(p, p.x + h, p.y - h, 1, -1);
    out[2] = at(p, p.x + h, p.y + h, 1, 1);
    out[3] = out[0];
    out[4] = out[2];
    out[5] = at(p, p.x - h, p.y + h, -1, 1);
}

void emitLine(const Vertex& p, const Vertex& q, float width) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len < kMinLineLength) {
        emitPoint(p, width);
        return;
    }
    const float k = width / 2 / len;
    const float nx = -dy * k, ny = dx * k; // normal
    const float tx = dx * k, ty = dy * k;  // tangent: square caps reach half the width past the ends
    const Vertex a = at(p, p.x + nx - tx, p.y + ny - ty, 0, -1);
    const Vertex b = at(q, q.x + nx + tx, q.y + ny + ty, 0, -1);
    const Vertex c = at(q, q.x - nx + tx, q.y - ny + ty, 0, 1);
    const Vertex d = at(p, p.x - nx - tx, p.y - ny - ty, 0, 1);
    Vertex* out = append(6);
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = a;
    out[4] = c;
    out[5] = d;
}

void setScissor(bool enabled, const ClipRect& c);

void applyClip() {
    State& s = st();
    if (!s.ready) return;
    if (s.clipStack.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    setScissor(true, s.clipStack.back());
}

// The clip of the vertices emitted from now on.
void startRun() {
    State& s = st();
    ClipRun run{s.vertices.size(), !s.clipStack.empty(),
                s.clipStack.empty() ? ClipRect{} : s.clipStack.back()};
    if (s.runs.back().first == run.first)
        s.runs.back() = run;
    else
        s.runs.push_back(run);
}

// After a flush the next batch starts under the current clip.
void resetRuns() {
    State& s = st();
    s.runs.clear();
    s.runs.push_back(ClipRun{});
    startRun();
}

// A rectangle in GL window pixels (bottom-left origin), as the scissor box takes it.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Box scissorBox(const ClipRect& c) {
    const State& s = st();
    const float x = static_cast<float>(std::int64_t{s.viewport[0]} + c.x);
    const float y = static_cast<float>(std::int64_t{s.viewport[1]} + s.viewport[3] - c.y - c.h);
    return {x, y, x + static_cast<float>(c.w), y + static_cast<float>(c.h)};
}

// Fragments are made only at pixel centres inside a triangle, so a shape whose window extent lies
// inside the box, give or take a quarter pixel of rounding, has no fragment the scissor would remove.
bool within(const Box& inner, const Box& outer) {
    constexpr float slack = 0.25f;
    if (inner.x0 > inner.x1 || inner.y0 > inner.y1) return true; // wholly outside the viewport
    return inner.x0 >= outer.x0 - slack && inner.x1 <= outer.x1 + slack && inner.y0 >= outer.y0 - slack &&
           inner.y1 <= outer.y1 + slack;
}

// The window extent of vertices [first, last), false when it cannot be known (a projection that is
// not a plane affine map, or no viewport set through setViewport).
bool windowExtent(std::size_t first, std::size_t last, Box& out) {
    const State& s = st();
    const Matrix& m = s.projection;
    if (m[3] != 0 || m[7] != 0 || m[15] != 1 || s.viewport[2] <= 0 || s.viewport[3] <= 0) return false;
    float minX = s.vertices[first].x, maxX = minX, minY = s.vertices[first].y, maxY = minY;
    for (std::size_t i = first + 1; i < last; ++i) {
        const Vertex& v = s.vertices[i];
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    const float halfW = 0.5f * static_cast<float>(s.viewport[2]);
    const float halfH = 0.5f * static_cast<float>(s.viewport[3]);
    bool firstCorner = true;
    for (const float x : {minX, maxX}) {
        for (const float y : {minY, maxY}) {
            const float wx = static_cast<float>(s.viewport[0]) + (m[0] * x + m[4] * y + m[12] + 1) * halfW;
            const float wy = static_cast<float>(s.viewport[1]) + (m[1] * x + m[5] * y + m[13] + 1) * halfH;
            if (firstCorner) {
                out = {wx, wy, wx, wy};
                firstCorner = false;
            } else {
                out = {std::min(out.x0, wx), std::min(out.y0, wy), std::max(out.x1, wx),
                       std::max(out.y1, wy)};
            }
        }
    }
    // Nothing is rasterised outside the viewport: only the part of the extent inside it counts.
    out.x0 = std::max(out.x0, static_cast<float>(s.viewport[0]));
    out.y0 = std::max(out.y0, static_cast<float>(s.viewport[1]));
    out.x1 = std::min(out.x1, static_cast<float>(std::int64_t{s.viewport[0]} + s.viewport[2]));
    out.y1 = std::min(out.y1, static_cast<float>(std::int64_t{s.viewport[1]} + s.viewport[3]));
    // A NaN anywhere fails every comparison made with the extent; make that explicit.
    return out.x0 == out.x0 && out.y0 == out.y0 && out.x1 == out.x1 && out.y1 == out.y1;
}

void setScissor(bool enabled, const ClipRect& c) {
    if (!enabled) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const State& s = st();
    glEnable(GL_SCISSOR_TEST);
    glScissor(s.viewport[0] + c.x, s.viewport[1] + s.viewport[3] - c.y - c.h, c.w, c.h);
}

// One draw call of the batch's vertices [first, first + count) under the given scissor; the batch
// starts at vertex `base` of the stream buffer.
void drawRange(std::size_t base, std::size_t first, std::size_t count, bool scissor, const ClipRect& clip) {
    if (count == 0) return;
    setScissor(scissor, clip);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(base + first), static_cast<GLsizei>(count));
    detail::countDraw(static_cast<std::uint32_t>(count));
    detail::handOver(count);
}

// Draws the uploaded batch: consecutive runs share a draw call while one scissor state suits them all
// (none while every run lies inside its clip; a clip's box while everything lies inside that box).
void drawRuns(std::size_t base) {
    State& s = st();
    const std::size_t total = s.vertices.size();
    std::size_t groupFirst = 0;
    bool groupScissor = false; // the group's draw call uses the scissor of groupClip
    ClipRect groupClip;
    bool groupKnown = true; // groupExtent holds the extent of the group's vertices
    bool groupEmpty = true;
    Box groupExtent;
    for (std::size_t r = 0; r < s.runs.size(); ++r) {
        const ClipRun& run = s.runs[r];
        const std::size_t last = r + 1 < s.runs.size() ? s.runs[r + 1].first : total;
        if (run.first >= last) continue;
        Box extent;
        const bool known = windowExtent(run.first, last, extent);
        const bool inside = !run.clipped || (known && within(extent, scissorBox(run.clip)));
        bool joins = false;
        if (groupEmpty) {
            groupScissor = !inside;
            groupClip = run.clip;
            joins = true;
        } else if (inside) {
            joins = !groupScissor || (known && within(extent, scissorBox(groupClip)));
        } else if (groupScissor) {
            joins = groupClip == run.clip;
        } else if (groupKnown && within(groupExtent, scissorBox(run.clip))) {
            groupScissor = true;
            groupClip = run.clip;
            joins = true;
        }
        if (!joins) {
            drawRange(base, groupFirst, run.first - groupFirst, groupScissor, groupClip);
            groupFirst = run.first;
            groupScissor = !inside;
            groupClip = run.clip;
            groupEmpty = true;
        }
        if (groupEmpty) {
            groupKnown = known;
            groupExtent = extent;
            groupEmpty = false;
        } else if (groupKnown && known) {
            groupExtent = {std::min(groupExtent.x0, extent.x0), std::min(groupExtent.y0, extent.y0),
                           std::max(groupExtent.x1, extent.x1), std::max(groupExtent.y1, extent.y1)};
        } else {
            groupKnown = false;
        }
    }
    drawRange(base, groupFirst, total - groupFirst, groupScissor, groupClip);
}

// The stream buffer (bound) receives the batch after the batches already in it and the index of its
// first vertex is returned. Earlier batches may still be read by queued draws, so they are never
// overwritten: when the batch does not fit, the buffer gets fresh storage (orphaning), grown so that a
// frame's batches soon fit into one allocation. Renewing the storage per batch would have the driver
// allocate, and clear, the whole buffer for every flush.
std::size_t streamBatch(const Vertex* vertices, std::uint64_t bytes) {
    // Doubling from this up to the cap; a single larger batch gets a buffer of its own size.
    constexpr std::uint64_t kMinStreamBytes = std::uint64_t{256} << 10;
    constexpr std::uint64_t kMaxStreamBytes = std::uint64_t{16} << 20;
    State& s = st();
    if (s.streamOffset + bytes > s.bufferCapacity) {
        const std::uint64_t grown =
            std::min(std::max(s.bufferCapacity * 2, kMinStreamBytes), kMaxStreamBytes);
        const std::uint64_t capacity = std::max({grown, s.bufferCapacity, bytes});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        s.bufferCapacity = capacity;
        s.streamOffset = 0;
        s.bufferAllocations += 1;
    }
    const std::uint64_t offset = s.streamOffset;
    // Unsynchronised: the range written is one no queued draw reads.
    void* out =
        glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (out != nullptr) {
        std::memcpy(out, vertices, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                        vertices);
    }
    s.streamOffset = offset + bytes;
    return static_cast<std::size_t>(offset / sizeof(Vertex));
}

void setProjection(const Matrix& m) {
    st().projection = m;
}

const char* const kVertexSource = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec2 a_local;
layout(location = 3) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec2 v_local;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_local = a_local;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_pos, 0.0, 1.0);
}
)";

// fwidth is floored so that smoothstep never gets equal edges (undefined in GLSL) where d is flat.
const char* const kFillFragmentSource = R"(#version 330 core
in vec4 v_color;
out vec4 frag_color;
void main() { frag_color = v_color; }
)";

const char* const kTexturedFillFragmentSource = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 frag_color;
void main() { frag_color = v_color * texture(u_texture, v_uv); }
)";

// A program of the shared vertex stage and the given fragment stage; 0 when it does not build.
GLuint buildFillProgram(GLuint vs, const char* fragmentSource) {
    const GLuint fs =
        detail::compileShader(GL_FRAGMENT_SHADER, fragmentSource, "render: shader compile failed: %s\n");
    if (fs == 0) return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    glDeleteProgram(program);
    return 0;
}

const char* const kFragmentSource = R"(#version 330 core
in vec2 v_uv;
in vec2 v_local;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_textured;
uniform int u_coverage;
uniform int u_smooth;
out vec4 frag_color;
float edgeCoverage(float d) {
    if (u_smooth == 0) return d <= 1.0 ? 1.0 : 0.0;
    float w = max(fwidth(d), 1e-5);
    return 1.0 - smoothstep(1.0 - w, 1.0, d);
}
float pointCoverage(float d) { return edgeCoverage(d); }
float lineCoverage(float d) { return edgeCoverage(d); }
void main() {
    vec4 c = v_color;
    if (u_textured != 0) c *= texture(u_texture, v_uv);
    float coverage = 1.0;
    if (u_coverage == 1) coverage = pointCoverage(length(v_local));
    else if (u_coverage == 2) coverage = lineCoverage(abs(v_local.y));
    if (coverage <= 0.0) discard;
    c.a *= coverage;
    frag_color = c;
}
)";

} // namespace

// ---- shared with the GPU resources ---------------------------------------------------------------

namespace detail {

const Matrix& projection() {
    return st().projection;
}

void countDraw(std::uint32_t vertices) {
    st().stats.drawCalls += 1;
    st().stats.vertices += vertices;
}

void handOver(std::uint64_t vertices) {
    // Below this a submission costs more than the overlap it buys.
    constexpr std::uint64_t kHandOverVertices = 24576;
    if (vertices >= kHandOverVertices) glFlush();
}

void applyBlend(BlendMode mode) {
    switch (mode) {
    case kBlendNone:
        glDisable(GL_BLEND);
        break;
    case kBlendAlpha:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case kBlendAdditive:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case kBlendPremultiplied:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        break;
    }
}

std::uint32_t compileShader(std::uint32_t stage, const char* source, const char* failureFormat) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    std::fprintf(stderr, failureFormat, log);
    glDeleteShader(shader);
    return 0;
}

void linkProgram(std::uint32_t program, const char* failureFormat) {
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return;
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
    std::fprintf(stderr, failureFormat, log);
}

} // namespace detail

// ---- set-up -------------------------------------------------------------------------------------------

bool initGl(ProcAddress procAddress) {
    const int version = procAddress ? gladLoadGL(reinterpret_cast<GLADloadfunc>(procAddress)) : 0;
    gGlReady = version != 0 && (GLAD_VERSION_MAJOR(version) > 3 ||
                                (GLAD_VERSION_MAJOR(version) == 3 && GLAD_VERSION_MINOR(version) >= 3));
    return gGlReady;
}

bool glReady() {
    return gGlReady;
}

void initRenderer() {
    State& s = st();
    if (s.ready) return;
    if (!gGlReady) {
        std::fputs("render: initRenderer called before initGl\n", stderr);
        return;
    }
    const GLuint vs =
        detail::compileShader(GL_VERTEX_SHADER, kVertexSource, "render: shader compile failed: %s\n");
    const GLuint fs =
        detail::compileShader(GL_FRAGMENT_SHADER, kFragmentSource, "render: shader compile failed: %s\n");
    if (vs == 0 || fs == 0) {
        if (vs != 0) glDeleteShader(vs);
        if (fs != 0) glDeleteShader(fs);
        return;
    }
    s.program = glCreateProgram();
    glAttachShader(s.program, vs);
    glAttachShader(s.program, fs);
    detail::linkProgram(s.program, "render: program link failed: %s\n");
    s.fillProgram = buildFillProgram(vs, kFillFragmentSource);
    s.texturedFillProgram = buildFillProgram(vs, kTexturedFillFragmentSource);
    s.fillProjection = glGetUniformLocation(s.fillProgram, "u_projection");
    s.texturedFillProjection = glGetUniformLocation(s.texturedFillProgram, "u_projection");
    s.texturedFillTexture = glGetUniformLocation(s.texturedFillProgram, "u_texture");
    glDeleteShader(vs);
    glDeleteShader(fs);
    s.uProjection = glGetUniformLocation(s.program, "u_projection");
    s.uTexture = glGetUniformLocation(s.program, "u_texture");
    s.uTextured = glGetUniformLocation(s.program, "u_textured");
    s.uCoverage = glGetUniformLocation(s.program, "u_coverage");
    s.uSmooth = glGetUniformLocation(s.program, "u_smooth");

    glGenVertexArrays(1, &s.vertexArray);
    glGenBuffers(1, &s.vertexBuffer);
    s.bufferCapacity = 0;
    s.streamOffset = 0;
    glBindVertexArray(s.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    constexpr GLsizei stride = sizeof(Vertex);
    for (GLuint i = 0; i < 4; ++i) glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, localX)));
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    flush(); // discards what was queued while not ready
    s.ready = true;
    Matrix m{};
    m[0] = 2;
    m[5] = -2;
    m[10] = -1;
    m[12] = -1;
    m[13] = 1;
    m[15] = 1;
    setProjection(m);
}

void shutdownRenderer() {
    State& s = st();
    if (!s.ready) return;
    s.clipStack.clear();
    resetRuns();
    glDisable(GL_SCISSOR_TEST);
    glDeleteBuffers(1, &s.vertexBuffer);
    glDeleteVertexArrays(1, &s.vertexArray);
    glDeleteProgram(s.program);
    if (s.fillProgram != 0) glDeleteProgram(s.fillProgram);
    if (s.texturedFillProgram != 0) glDeleteProgram(s.texturedFillProgram);
    s.vertexBuffer = s.vertexArray = s.program = s.fillProgram = s.texturedFillProgram = 0;
    s.bufferCapacity = 0;
    s.streamOffset = 0;
    s.ready = false;
}

// ---- drawing state -----------------------------------------------------------------------------------

void setColor(std::uint32_t color) {
    st().color = color;
}
std::uint32_t color() {
    return st().color;
}
void setPointSize(float diameter) {
    st().pointSize = diameter;
}
float pointSize() {
    return st().pointSize;
}
void setLineWidth(float width) {
    st().lineWidth = width;
}
float lineWidth() {
    return st().lineWidth;
}
void setSmooth(bool smooth) {
    st().smooth = smooth;
}
bool smooth() {
    return st().smooth;
}
void setBlendMode(BlendMode mode) {
    st().blendMode = mode;
}
BlendMode blendMode() {
    return st().blendMode;
}
void setTexture(const Texture* texture) {
    st().texture = texture;
}

BlendModeScope::BlendModeScope(BlendMode mode) : saved_(blendMode()) {
    setBlendMode(mode);
}
BlendModeScope::~BlendModeScope() {
    setBlendMode(saved_);
}
SmoothScope::SmoothScope(bool smooth) : saved_(render::smooth()) {
    setSmooth(smooth);
}
SmoothScope::~SmoothScope() {
    setSmooth(saved_);
}

// ---- primitives ----------------------------------------------------------------------------------------

void begin(PrimitiveMode mode) {
    startPrimitive(mode);
}

void vertex(float x, float y) {
    vertex(x, y, 0, 0);
}

void vertex(float x, float y, float u, float v) {
    State& s = st();
    Vertex vx;
    vx.x = x;
    vx.y = y;
    vx.u = u;
    vx.v = v;
    vx.color = s.color;
    switch (s.mode) {
    case kPoints:
        emitPoint(vx, s.pointSize);
        break;
    case kLines:
        if (s.pendingCount > 0) {
            emitLine(s.pending[0], vx, s.lineWidth);
            s.pendingCount = 0;
        } else {
            s.pending[0] = vx;
            s.pendingCount = 1;
        }
        break;
    case kLineLoop:
        if (s.loopStarted) {
            emitLine(s.pending[0], vx, s.lineWidth);
            ++s.pendingCount;
            s.pending[0] = vx;
        } else {
            s.loopFirst = vx;
            s.pending[0] = vx;
            s.pendingCount = 1;
            s.loopStarted = true;
        }
        break;
    case kTriangles:
        s.vertices.push_back(vx);
        break;
    case kQuads:
        s.pending[s.pendingCount++] = vx;
        if (s.pendingCount == 4) {
            const Vertex* p = s.pending;
            Vertex* out = append(6);
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            out[3] = p[0];
            out[4] = p[2];
            out[5] = p[3];
            s.pendingCount = 0;
        }
        break;
    default:
        break;
    }
}

void end() {
    State& s = st();
    if (s.mode == kLineLoop && s.loopStarted && s.pendingCount > 2)
        emitLine(s.pending[0], s.loopFirst, s.lineWidth);
    s.pendingCount = 0;
    s.loopStarted = false;
}

void drawPoint(float x, float y) {
    begin(kPoints);
    vertex(x, y);
    end();
}

void drawLine(float x0, float y0, float x1, float y1) {
    begin(kLines);
    vertex(x0, y0);
    vertex(x1, y1);
    end();
}

void drawRect(bool outline, float x0, float y0, float x1, float y1) {
    begin(outline ? kLineLoop : kQuads);
    vertex(x0, y0);
    vertex(x1, y0);
    vertex(x1, y1);
    vertex(x0, y1);
    end();
}

bool fillViewportRect(float x0, float y0, float x1, float y1) {
    State& s = st();
    const bool opaque = (s.color >> 24) == 0xffu;
    if (!s.ready || !opaque || s.texture != nullptr || !s.clipStack.empty() ||
        (s.blendMode != kBlendNone && s.blendMode != kBlendAlpha))
        return false;
    const Matrix& m = s.projection;
    // Only an axis-aligned plane map keeps a rectangle a rectangle.
    if (m[1] != 0 || m[4] != 0 || m[3] != 0 || m[7] != 0 || m[15] != 1) return false;
    const int* vp = s.viewport;
    if (vp[2] <= 0 || vp[3] <= 0) return false;
    auto windowX = [&](float x) { return float(vp[0]) + (m[0] * x + m[12] + 1) * 0.5f * float(vp[2]); };
    auto windowY = [&](float y) { return float(vp[1]) + (m[5] * y + m[13] + 1) * 0.5f * float(vp[3]); };
    const float wx0 = std::min(windowX(x0), windowX(x1)), wx1 = std::max(windowX(x0), windowX(x1));
    const float wy0 = std::min(windowY(y0), windowY(y1)), wy1 = std::max(windowY(y0), windowY(y1));
    // Not negated: NaN fails.
    if (!(wx0 <= float(vp[0]) && wy0 <= float(vp[1]) && wx1 >= float(std::int64_t{vp[0]} + vp[2]) &&
          wy1 >= float(std::int64_t{vp[1]} + vp[3])))
        return false;
    flush();
    // The quad would reach every pixel of the viewport and no other; the scissor keeps the clear there.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp[0], vp[1], vp[2], vp[3]);
    GLfloat saved[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    const std::uint32_t c = s.color;
    glClearColor(static_cast<float>(c & 0xff) / 255.0f, static_cast<float>((c >> 8) & 0xff) / 255.0f,
                 static_cast<float>((c >> 16) & 0xff) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
    applyClip();
    return true;
}

void drawTexturedRect(float x0, float y0, float x1, float y1) {
    begin(kQuads);
    vertex(x0, y0, 0, 0);
    vertex(x1, y0, 1, 0);
    vertex(x1, y1, 1, 1);
    vertex(x0, y1, 0, 1);
    end();
}

void dashedLine(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len >= kMinDashedLength)) return;
    for (float s = 0; s < len; s += kDashPeriod) {
        const float e = std::min(len, s + kDashLength);
        vertex(x0 + dx * s / len, y0 + dy * s / len);
        vertex(x0 + dx * e / len, y0 + dy * e / len);
    }
}

void drawDashedRect(float x0, float y0, float x1, float y1) {
    x0 = std::floor(x0) + 0.5f;
    y0 = std::floor(y0) + 0.5f;
    x1 = std::floor(x1) + 0.5f;
    y1 = std::floor(y1) + 0.5f;
    dashedLine(x0, y0, x1, y0);
    dashedLine(x1, y0, x1, y1);
    dashedLine(x1, y1, x0, y1);
    dashedLine(x0, y1, x0, y0);
}

// ---- batch and frame -----------------------------------------------------------------------------------

void flush() {
    State& s = st();
    if (!s.ready || s.vertices.empty()) {
        s.vertices.clear();
        s.batchOpen = false;
        resetRuns();
        return;
    }
    s.stats.flushes += 1;
    const bool filled = s.batchCoverage == kCoverageFilled;
    if (filled && s.batchTexture != nullptr && s.texturedFillProgram != 0) {
        glUseProgram(s.texturedFillProgram);
        glUniformMatrix4fv(s.texturedFillProjection, 1, GL_FALSE, s.projection.data());
        glActiveTexture(GL_TEXTURE0);
        s.batchTexture->bind();
        glUniform1i(s.texturedFillTexture, 0);
    } else if (filled && s.batchTexture == nullptr && s.fillProgram != 0) {
        glUseProgram(s.fillProgram);
        glUniformMatrix4fv(s.fillProjection, 1, GL_FALSE, s.projection.data());
    } else {
        glUseProgram(s.program);
        glUniformMatrix4fv(s.uProjection, 1, GL_FALSE, s.projection.data());
        glUniform1i(s.uCoverage, s.batchCoverage);
        glUniform1i(s.uSmooth, s.batchSmooth ? 1 : 0);
        if (s.batchTexture != nullptr) {
            glActiveTexture(GL_TEXTURE0);
            s.batchTexture->bind();
            glUniform1i(s.uTexture, 0);
            glUniform1i(s.uTextured, 1);
        } else {
            glUniform1i(s.uTextured, 0);
        }
    }
    detail::applyBlend(s.batchBlend);

    glBindVertexArray(s.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    const std::uint64_t bytes = std::uint64_t{s.vertices.size()} * sizeof(Vertex);
    const std::size_t base = streamBatch(s.vertices.data(), bytes);
    drawRuns(base);
    applyClip(); // what comes next outside the batch (clears, segments) sees the current clip

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    s.vertices.clear();
    s.batchOpen = false;
    resetRuns();
}

void submit() {
    flush();
    if (gGlReady) glFlush();
}

void clear() {
    flush();
    if (!gGlReady) return;
    glClear(GL_COLOR_BUFFER_BIT);
}

void clearWithColor(std::uint32_t color) {
    flush();
    if (!gGlReady) return;
    GLfloat saved[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glClearColor(static_cast<float>(color & 0xff) / 255.0f, static_cast<float>((color >> 8) & 0xff) / 255.0f,
                 static_cast<float>((color >> 16) & 0xff) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
}

Stats stats() {
    return st().stats;
}

void resetStats() {
    st().stats = Stats{};
}

// ---- projection, viewport, clip ---------------------------------------------------------------------

void setOrtho(float left, float right, float bottom, float top) {
    flush();
    if (right == left || top == bottom) return; // no projection maps an empty range
    Matrix m{};
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -1;
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[15] = 1;
    setProjection(m);
}

void pushTransform() {
    flush();
    st().transformStack.push_back(st().projection);
}

void popTransform() {
    State& s = st();
    if (s.transformStack.empty()) return;
    flush();
    s.projection = s.transformStack.back();
    s.transformStack.pop_back();
}

void setViewport(int x, int y, int width, int height) {
    flush();
    State& s = st();
    if (gGlReady) glViewport(x, y, width, height);
    s.viewport[0] = x;
    s.viewport[1] = y;
    s.viewport[2] = width;
    s.viewport[3] = height;
    applyClip();
}

void pushClip(int x, int y, int width, int height) {
    State& s = st();
    ClipRect c{x, y, std::max(width, 0), std::max(height, 0)};
    if (!s.clipStack.empty()) {
        const ClipRect& top = s.clipStack.back();
        // 64-bit ends: a caller's huge rectangle must not wrap around.
        const std::int64_t right =
            std::min<std::int64_t>(std::int64_t{c.x} + c.w, std::int64_t{top.x} + top.w);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::int64_t{c.y} + c.h, std::int64_t{top.y} + top.h);
        c.x = std::max(c.x, top.x);
        c.y = std::max(c.y, top.y);
        c.w = static_cast<int>(std::max<std::int64_t>(0, right - c.x));
        c.h = static_cast<int>(std::max<std::int64_t>(0, bottom - c.y));
    }
    s.clipStack.push_back(c);
    applyClip();
    startRun();
}

void popClip() {
    State& s = st();
    if (s.clipStack.empty()) return;
    s.clipStack.pop_back();
    applyClip();
    startRun();
}

bool hasClip() {
    return !st().clipStack.empty();
}

// ---- probe ---------------------------------------------------------------------------------------------

namespace probe {

Batch openBatch() {
    const State& s = st();
    Batch b;
    b.vertices = s.vertices;
    b.texture = s.batchTexture;
    b.coverage = s.batchCoverage;
    b.blend = s.batchBlend;
    b.smooth = s.batchSmooth;
    b.open = s.batchOpen;
    return b;
}

Matrix projection() {
    return st().projection;
}

std::uint64_t streamBufferBytes() {
    return st().bufferCapacity;
}

std::uint64_t streamBufferAllocations() {
    return st().bufferAllocations;
}

} // namespace probe

} // namespace render
