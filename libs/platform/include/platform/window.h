// The program's window: the GLFW library guard with its error report, the window with its OpenGL 3.3
// core context (which also brings up the GL 2D renderer), its cursor shapes and full-screen switching,
// and the two small conversions the main loop uses every frame.
//
// Index
//   - GlfwLibrary, glfwErrorCallback
//   - Window
//   - full screen: ScreenRect, MonitorArea, chooseFullscreenMonitor, windowedPlacement
//   - the primary monitor: MonitorFacts, primaryMonitorFacts
//   - cursors: the shape numbers, drawnCursorImage
//   - frame functions: beginFrame2D, toLogical
//
// Main thread only. No GLFW header here: the handles are forward-declared.
#pragma once

#include "core/geometry.h"
#include "core/image.h"

#include <array>
#include <string>
#include <vector>

struct GLFWwindow;
struct GLFWcursor;

namespace platform {

// ---- the library ------------------------------------------------------------------------------------
// Installs glfwErrorCallback, then initialises GLFW; throws std::runtime_error "cannot initialize GLFW"
// when that fails (no display server, for one). The destructor terminates GLFW, so every window must be
// gone by then.
class GlfwLibrary {
public:
    GlfwLibrary();
    ~GlfwLibrary();
    GlfwLibrary(const GlfwLibrary&) = delete;
    GlfwLibrary& operator=(const GlfwLibrary&) = delete;
};

// Writes "GLFW error <code>: <description>" (or "(no description)") and a newline to standard error and
// flushes it.
void glfwErrorCallback(int code, const char* description);

// ---- the window -------------------------------------------------------------------------------------
// Cursor shapes of setCursor: 0 arrow, 1 I-beam, 2 pointing hand, 3 resize east-west, 4 resize
// north-south, 5 resize north-west to south-east, 6 resize north-east to south-west, 7 move, 8 not
// allowed.
inline constexpr int kCursorShapeCount = 9;

class Window {
public:
    // A resizable window with an OpenGL 3.3 core, forward-compatible context, made current; then the GL
    // 2D renderer and the segment program are set up in it. Throws std::runtime_error
    // "platform::Window: cannot create a GLFW window: " + GLFW's description (or "unknown error"), or
    // "platform::Window: cannot load OpenGL 3.3 core entry points".
    Window(int width, int height, const char* title);
    // Shuts the renderer down in this context while it is still current, destroys the cached cursors,
    // then the window.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool shouldClose() const;
    void requestClose();
    // Withdraws a close request (the user still has to answer about unsaved changes).
    void cancelClose();
    void setTitle(const std::string& title);
    void swapBuffers();
    // Makes the context current, then swap interval 1 when on, else 0.
    void setVSync(bool on);

    // Window size in screen coordinates.
    int width() const;
    int height() const;
    // Framebuffer size in pixels.
    int framebufferWidth() const;
    int framebufferHeight() const;
    // While full screen the size the window had before; otherwise the current size. The application
    // keeps these in the user settings.
    int windowedWidth() const;
    int windowedHeight() const;

    // Shows a cursor shape (0–8, see above), creating it on first use. The shape last asked for is
    // remembered even outside 0–8, where the cursor on screen stays as it is. A cursor that could not be
    // created is tried again the next time its shape is asked for.
    void setCursor(int shape);
    int currentCursor() const { return currentCursor_; }

    // Puts the window full screen on the monitor it overlaps most (see chooseFullscreenMonitor), or
    // back at its saved place and size. Vertical sync is on again after every switch.
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }

    GLFWwindow* handle() const { return window_; }

private:
    GLFWwindow* window_ = nullptr;
    std::array<GLFWcursor*, kCursorShapeCount> cursors_{};
    int currentCursor_ = 0;
    bool fullscreen_ = false;
    int windowedX_ = 0;
    int windowedY_ = 0;
    int windowedW_ = 0;
    int windowedH_ = 0;
};

// ---- full screen --------------------------------------------------------------------------------------
// A rectangle in screen coordinates.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A monitor as the full-screen choice sees it: its position and current video mode size; hasMode false
// when it reports no video mode.
struct MonitorArea {
    ScreenRect area;
    bool hasMode = true;
};

// The index of the monitor, among those with a video mode, whose area overlaps the window most; a later
// monitor wins only with a strictly larger overlap, so ties keep the first listed. `primary` when no
// monitor overlaps the window at all (or the list is empty).
int chooseFullscreenMonitor(const ScreenRect& window, const std::vector<MonitorArea>& monitors, int primary);

// Size of a window that leaves full screen without a saved size (the saved size is not above 0).
inline constexpr int kFallbackWindowedWidth = 1280;
inline constexpr int kFallbackWindowedHeight = 738;

// Where a window leaving full screen goes: the saved position and size, each dimension that is not
// above 0 replaced by its fallback.
ScreenRect windowedPlacement(const ScreenRect& saved);

// ---- the primary monitor ------------------------------------------------------------------------------
// What a first start sizes the interface and the window by.
struct MonitorFacts {
    // The larger of the monitor's two content scales (1 on an ordinary 96 dpi screen).
    float contentScale = 1.0f;
    // The work area (the monitor less task bars and docks), screen coordinates.
    int workWidth = 0;
    int workHeight = 0;
};

// The primary monitor's facts; false when GLFW reports no monitor. Needs a live GlfwLibrary: it opens no
// display connection of its own.
bool primaryMonitorFacts(MonitorFacts& facts);

// ---- cursors ------------------------------------------------------------------------------------------
// Shapes 5 to 8 have no standard cursor in GLFW 3.3, so the program draws them: 32 × 32 RGBA, white with
// a black outline on transparency, the hot spot at the centre.
inline constexpr int kDrawnCursorSide = 32;
inline constexpr int kDrawnCursorHotSpot = 16;

// The drawn image of shape 5 (diagonal double arrow, top-left to bottom-right), 6 (its mirror), 7 (four
// arrows) or 8 (a circle with a slash); an empty image for any other shape.
core::Image drawnCursorImage(int shape);

// ---- frame functions ---------------------------------------------------------------------------------
// Viewport (0, 0, framebufferWidth, framebufferHeight) and a projection with (0, 0) at the top-left and
// logicalSize at the bottom-right corner.
void beginFrame2D(core::SizeT<float> logicalSize, int framebufferWidth, int framebufferHeight);

// Window coordinates divided by the UI scale (in double precision); a scale of exactly 0 only converts.
core::Vec2 toLogical(double x, double y, float scale);

} // namespace platform
