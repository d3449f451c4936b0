/*
 * Wraps GLFW: library start and stop, a window with an OpenGL 3.3 core context, cursors, full
 * screen, and small helpers for monitor choice and coordinates. The window's constructor makes its
 * context current, loads the GL entry points, then starts the renderer and the segment batch; the
 * destructor shuts those down in reverse. Entering full screen saves the windowed position and
 * size, which the way back and the windowed size getters read. Cursor and monitor switches go
 * through a replaceable call table.
 */
#include "platform/window.h"

#include "platform/gpu.h"
#include "platform/render.h"
#include "window_internal.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace platform {

namespace detail {

GlfwCalls defaultGlfwCalls() {
    return GlfwCalls{&glfwCreateStandardCursor, &glfwCreateCursor, &glfwSetCursor, &glfwSetWindowMonitor,
                     &glfwGetClipboardString};
}

// The table is a function-local static, filled on first use, so the returned reference stays valid
// and an assignment through it changes what later calls reach.
GlfwCalls& glfwCalls() {
    static GlfwCalls calls = defaultGlfwCalls();
    return calls;
}

} // namespace detail

namespace {

// GLFW 3.3 lacks standard cursors for shapes 5 to 8; 3.4 names them, and 3.3's hand and resize cursors
// are the values 3.4 calls pointing hand, resize EW and resize NS.
constexpr int kStandardCursor[kCursorShapeCount] = {
    GLFW_ARROW_CURSOR,       GLFW_IBEAM_CURSOR,       GLFW_HAND_CURSOR,       GLFW_HRESIZE_CURSOR,
    GLFW_VRESIZE_CURSOR,
#ifdef GLFW_RESIZE_NWSE_CURSOR
    GLFW_RESIZE_NWSE_CURSOR, GLFW_RESIZE_NESW_CURSOR, GLFW_RESIZE_ALL_CURSOR, GLFW_NOT_ALLOWED_CURSOR,
#else
    0,                   0,                 0,                0,
#endif
};

GLFWcursor* createCursor(int shape) {
#ifndef GLFW_RESIZE_NWSE_CURSOR
    // Without the newer GLFW names the table holds 0 from index 5 on, which is no cursor shape, so
    // these shapes are built from a drawn image. GLFW copies the pixels, so the image may die on
    // return.
    if (shape >= 5) {
        core::Image image = drawnCursorImage(shape);
        GLFWimage glfwImage{image.width, image.height, reinterpret_cast<unsigned char*>(image.pixels.data())};
        return detail::glfwCalls().createCursor(&glfwImage, kDrawnCursorHotSpot, kDrawnCursorHotSpot);
    }
#endif
    return detail::glfwCalls().createStandardCursor(kStandardCursor[shape]);
}

// Length shared by two spans on one axis, 0 when they are apart or only touch. For 1800 + 400
// against 1920 + 1920 the nearer end is 2200, so the result is 280. The sums are 64-bit so that
// start plus length cannot overflow int, and the clamp keeps two negative gaps from multiplying
// into a positive area.
std::int64_t overlap(int start0, int length0, int start1, int length1) {
    const std::int64_t end = std::min(std::int64_t{start0} + length0, std::int64_t{start1} + length1);
    return std::max<std::int64_t>(0, end - std::max(start0, start1));
}

} // namespace

GlfwLibrary::GlfwLibrary() {
    // GLFW accepts an error callback before it is initialised, and setting it first lets a failing
    // glfwInit report its reason.
    glfwSetErrorCallback(&glfwErrorCallback);
    if (!glfwInit()) throw std::runtime_error("cannot initialize GLFW");
}

GlfwLibrary::~GlfwLibrary() {
    glfwTerminate();
}

void glfwErrorCallback(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code,
                 description != nullptr ? description : "(no description)");
    std::fflush(stderr);
}

Window::Window(int width, int height, const char* title) {
    // Hints set earlier by anyone else must not leak into this window.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    window_ = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (window_ == nullptr) {
        const char* description = nullptr;
        glfwGetError(&description);
        throw std::runtime_error(std::string("platform::Window: cannot create a GLFW window: ") +
                                 (description != nullptr ? description : "unknown error"));
    }
    glfwMakeContextCurrent(window_);
    // Loading needs the context made current just above, and the renderer setup below needs the
    // loaded entry points.
    if (!render::initGl(&glfwGetProcAddress)) {
        // The destructor does not run for a constructor that throws.
        glfwDestroyWindow(window_);
        window_ = nullptr;
        throw std::runtime_error("platform::Window: cannot load OpenGL 3.3 core entry points");
    }
    render::initRenderer();
    render::initSegmentBatch();
}

Window::~Window() {
    if (window_ == nullptr) return;
    // GL objects can only be freed while their context is current, and another one may be current
    // by now, so this comes before both shutdowns.
    glfwMakeContextCurrent(window_);
    render::shutdownSegmentBatch();
    render::shutdownRenderer();
    for (GLFWcursor*& cursor : cursors_) {
        if (cursor != nullptr) glfwDestroyCursor(cursor);
        cursor = nullptr;
    }
    glfwDestroyWindow(window_);
    window_ = nullptr;
}

bool Window::shouldClose() const {
    return glfwWindowShouldClose(window_) != 0;
}

void Window::requestClose() {
    glfwSetWindowShouldClose(window_, GLFW_TRUE);
}

void Window::cancelClose() {
    glfwSetWindowShouldClose(window_, GLFW_FALSE);
}

void Window::setTitle(const std::string& title) {
    glfwSetWindowTitle(window_, title.c_str());
}

void Window::swapBuffers() {
    glfwSwapBuffers(window_);
}

void Window::setVSync(bool on) {
    // The swap interval belongs to the current context, so this window's must be current first.
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(on ? 1 : 0);
}

int Window::width() const {
    int w = 0;
    glfwGetWindowSize(window_, &w, nullptr);
    return w;
}

int Window::height() const {
    int h = 0;
    glfwGetWindowSize(window_, nullptr, &h);
    return h;
}

// Framebuffer sizes are in pixels, window sizes in screen coordinates; on a high-density display
// the two can differ.
int Window::framebufferWidth() const {
    int w = 0;
    glfwGetFramebufferSize(window_, &w, nullptr);
    return w;
}

int Window::framebufferHeight() const {
    int h = 0;
    glfwGetFramebufferSize(window_, nullptr, &h);
    return h;
}

// In full screen the live size is the monitor's, so this answers with the size saved on entering.
int Window::windowedWidth() const {
    return fullscreen_ ? windowedW_ : width();
}

int Window::windowedHeight() const {
    return fullscreen_ ? windowedH_ : height();
}

void Window::setCursor(int shape) {
    if (window_ == nullptr || shape == currentCursor_) return;
    currentCursor_ = shape;
    if (shape < 0 || shape >= kCursorShapeCount) return;
    // A cursor that failed stays null in the cache, so this tries again.
    if (cursors_[shape] == nullptr) cursors_[shape] = createCursor(shape);
    detail::glfwCalls().setCursor(window_, cursors_[shape]);
}

void Window::setFullscreen(bool on) {
    if (window_ == nullptr || on == fullscreen_) return;
    if (on) {
        glfwGetWindowPos(window_, &windowedX_, &windowedY_);
        glfwGetWindowSize(window_, &windowedW_, &windowedH_);
        int count = 0;
        GLFWmonitor** monitors = glfwGetMonitors(&count);
        GLFWmonitor* primary = glfwGetPrimaryMonitor();
        GLFWmonitor* monitor = primary;
        if (monitors != nullptr && count > 0) {
            ScreenRect window;
            glfwGetWindowPos(window_, &window.x, &window.y);
            glfwGetWindowSize(window_, &window.width, &window.height);
            std::vector<MonitorArea> areas(static_cast<std::size_t>(count));
            int primaryIndex = -1;
            for (int i = 0; i < count; ++i) {
                MonitorArea& area = areas[static_cast<std::size_t>(i)];
                const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
                // A monitor without a readable mode keeps its slot, so indices into areas and
                // monitors agree; the chooser skips it.
                area.hasMode = mode != nullptr;
                glfwGetMonitorPos(monitors[i], &area.area.x, &area.area.y);
                if (mode != nullptr) {
                    area.area.width = mode->width;
                    area.area.height = mode->height;
                }
                if (monitors[i] == primary) primaryIndex = i;
            }
            const int chosen = chooseFullscreenMonitor(window, areas, primaryIndex);
            monitor = chosen >= 0 ? monitors[chosen] : primary;
        }
        const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
        // Leaves before fullscreen_ changes, so a switch that found no mode still counts as
        // windowed and can be tried again.
        if (mode == nullptr) return;
        detail::glfwCalls().setWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height,
                                             mode->refreshRate);
    } else {
        const ScreenRect place = windowedPlacement({windowedX_, windowedY_, windowedW_, windowedH_});
        detail::glfwCalls().setWindowMonitor(window_, nullptr, place.x, place.y, place.width, place.height,
                                             0);
    }
    fullscreen_ = on;
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(1);
}

// Picks the monitor that shows the largest part of the window. A window at x 1800, 400 wide,
// shares 120 columns with a monitor spanning 0 to 1920 and 280 with its right neighbour, so at
// equal heights the neighbour wins. Equal areas keep the earlier monitor, and a window on none of
// them gives primary, which may be -1.
int chooseFullscreenMonitor(const ScreenRect& window, const std::vector<MonitorArea>& monitors, int primary) {
    int best = -1;
    std::int64_t bestScore = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorArea& monitor = monitors[i];
        if (!monitor.hasMode) continue;
        const ScreenRect& m = monitor.area;
        const std::int64_t score =
            overlap(window.y, window.height, m.y, m.height) * overlap(window.x, window.width, m.x, m.width);
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best >= 0 ? best : primary;
}

bool primaryMonitorFacts(MonitorFacts& facts) {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) return false;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    glfwGetMonitorContentScale(monitor, &scaleX, &scaleY);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
    facts.contentScale = std::max(scaleX, scaleY);
    facts.workWidth = width;
    facts.workHeight = height;
    return true;
}

// Each side falls back on its own: a saved 800 × 0 keeps its width and takes only the fallback
// height.
ScreenRect windowedPlacement(const ScreenRect& saved) {
    return {saved.x, saved.y, saved.width > 0 ? saved.width : kFallbackWindowedWidth,
            saved.height > 0 ? saved.height : kFallbackWindowedHeight};
}

// The viewport is in framebuffer pixels but the projection in logical units, so drawing code can
// ignore the display scale. Passing the height as bottom and 0 as top puts the origin at the top
// left with y downwards.
void beginFrame2D(core::SizeT<float> logicalSize, int framebufferWidth, int framebufferHeight) {
    render::setViewport(0, 0, framebufferWidth, framebufferHeight);
    render::setOrtho(0, logicalSize.wid, logicalSize.hei, 0);
}

core::Vec2 toLogical(double x, double y, float scale) {
    if (scale == 0.0f) return {static_cast<float>(x), static_cast<float>(y)};
    return {static_cast<float>(x / scale), static_cast<float>(y / scale)};
}

} // namespace platform
