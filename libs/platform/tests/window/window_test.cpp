// The GLFW library guard and the window on a real display: the first frame, start-up failure without a
// display, the cursor cache and the drawn cursors, and full-screen switching.
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "window_fixture.h"

#include <glad/gl.h>
// glad first: GLFW must not pull in the system GL header.
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform::test {
namespace {

using gltest::channel;

// The colour channels of a pixel; the default framebuffer may lack alpha.
std::string rgbAt(const core::Image& image, int x, int y) {
    // The text form, such as "255,0,0", lets one failed comparison print the whole colour.
    return std::to_string(channel(image, x, y, 0)) + "," + std::to_string(channel(image, x, y, 1)) + "," +
           std::to_string(channel(image, x, y, 2));
}

using WindowGl = WindowTest;

TEST_F(WindowGl, FirstWindowHasACoreContextAndDrawsAFrame) {
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // A driver may answer a 3.3 request with a later compatible version, so the exact match
    // depends on the cap that main() puts into the environment when none is set.
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 3);
    // The profile is a bit mask, so the core bit is tested by itself.
    EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    EXPECT_TRUE(render::glReady());
    ASSERT_EQ(window->width(), 640);
    ASSERT_EQ(window->height(), 480);

    const int fbW = window->framebufferWidth();
    const int fbH = window->framebufferHeight();
    render::clearWithColor(0x00000000u);
    // The shapes are placed in a 640 × 480 frame but sampled further down as framebuffer pixels,
    // so the sample points fit only where the two sizes agree.
    beginFrame2D({640, 480}, fbW, fbH);
    render::setColor(gltest::rgba(255, 0, 0));
    render::drawRect(false, 10, 10, 50, 50);
    render::flush();
    // The segment program came up with the window: one green segment across the lower half.
    render::setLineWidth(4);
    render::SegmentBatch batch;
    const render::Segment segment{100, 300, 300, 300};
    batch.upload(&segment, 1);
    const render::SegmentColors green{gltest::rgba(0, 255, 0), gltest::rgba(0, 255, 0)};
    batch.updateColors(&green, 0, 1);
    batch.draw(0, 1);
    render::flush();

    // Read before swapBuffers(): after a swap the content of the back buffer is undefined.
    const core::Image frame = readBackBuffer(*window);
    gltest::saveScreen(frame);
    // The samples keep clear of edges, where rounding could change the colour: 30,30 is inside the
    // rectangle, 100,100 touches neither shape, and 200,300 is halfway along the segment from
    // 100,300 to 300,300.
    EXPECT_EQ(rgbAt(frame, 30, 30), "255,0,0");
    EXPECT_EQ(rgbAt(frame, 100, 100), "0,0,0");
    EXPECT_EQ(rgbAt(frame, 200, 300), "0,255,0");
    // OpenGL keeps an error flag until it is read, so this one check also covers the drawing and
    // reading above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    window->swapBuffers();
}

// A close request is only a flag and can be withdrawn. The title and the vertical sync setting are
// not read back: those calls are merely run.
TEST_F(WindowGl, CloseFlagTitleAndSizes) {
    EXPECT_FALSE(window->shouldClose());
    window->requestClose();
    EXPECT_TRUE(window->shouldClose());
    window->cancelClose();
    EXPECT_FALSE(window->shouldClose());
    window->setTitle("* gl test");
    window->setVSync(false);
    window->setVSync(true);
    EXPECT_EQ(window->framebufferWidth(), 640);
    EXPECT_EQ(window->framebufferHeight(), 480);
    EXPECT_EQ(window->windowedWidth(), 640);
    EXPECT_EQ(window->windowedHeight(), 480);
}

// The child has no display: GLFW reports its error on standard error and the guard throws. An alarm ends
// the child should GLFW ever wait for something.
TEST(GlfwLibraryDeathTest, WithoutADisplayReportsTheErrorAndThrows) {
    // The threadsafe style starts the test binary again for the child, which then runs main() and
    // this case alone, so it inherits no GLFW state from earlier cases.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(10);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            try {
                // A constructor that throws leaves no object behind, so the guard's destructor
                // does not run on the expected path.
                GlfwLibrary library;
                std::fputs("initialized\n", stderr);
                // Code 2 is not the expected 0, so a library that starts after all fails the case.
                std::_Exit(2);
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "thrown: [%s]\n", e.what());
                // _Exit() need not flush open streams, and the parent matches this text.
                std::fflush(stderr);
                std::_Exit(0);
            }
        },
        ::testing::ExitedWithCode(0),
        "(^|\n)GLFW error [0-9]+: [^\n]+\n(.*\n)?thrown: \\[cannot initialize GLFW\\]\n");
}

// A driver capped below 3.3 cannot give the context: GLFW's description reaches the exception. Mesa reads
// the cap when it loads, so the child sets it before anything opens.
TEST(WindowDeathTest, WithoutA33ContextReportsGlfwsDescription) {
    // A fresh process matters here: a merely forked child could inherit a driver that has already
    // read its cap. The child's setenv calls pass 1 to overwrite, because main() has run there too
    // and has already filled in 3.3 where nothing was set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);
            setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
            setenv("MESA_GLSL_VERSION_OVERRIDE", "130", 1);
            GlfwLibrary library;
            try {
                // Only the window is inside the try block. If GLFW itself failed to start, the
                // exception would escape the statement and fail the case instead of passing for a
                // refused context.
                Window window(64, 64, "no context");
                std::fputs("created\n", stderr);
                std::_Exit(2);
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "thrown: [%s]\n", e.what());
                std::fflush(stderr);
                std::_Exit(0);
            }
        },
        ::testing::ExitedWithCode(0),
        "(^|\n)GLFW error [0-9]+: [^\n]+\n(.*\n)?thrown: \\[platform::Window: cannot create a GLFW window: "
        "[^]\n]+\\]\n");
}

// The callback is called directly, so this case needs neither a display nor an initialized
// library. A null description has to come out as fixed text, since formatting a null string is
// undefined.
TEST(GlfwErrorCallback, WritesOneLinePerError) {
    ::testing::internal::CaptureStderr();
    glfwErrorCallback(65544, "X11: The DISPLAY environment variable is missing");
    glfwErrorCallback(65537, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "GLFW error 65544: X11: The DISPLAY environment variable is missing\n"
              "GLFW error 65537: (no description)\n");
}

// ---- cursors ----

// Counts the window's cursor calls; creation can be made to fail.
struct CursorLog {
    // This count and the next are of attempts, not successes: they go up before failCreation is
    // looked at.
    int standardCreated = 0;
    int imageCreated = 0;
    int set = 0;
    bool failCreation = false;
    // Null means either that nothing has been set yet or that the last call passed a null cursor;
    // the set counter tells the two apart.
    GLFWcursor* lastSet = nullptr;
    // Requested GLFW shapes in call order, failed attempts included.
    std::vector<int> standardShapes;
};
// A global, because the replacements are plain function pointers and cannot carry a reference to
// the test object.
CursorLog gCursors;

GLFWcursor* countingStandardCursor(int shape) {
    ++gCursors.standardCreated;
    gCursors.standardShapes.push_back(shape);
    return gCursors.failCreation ? nullptr : glfwCreateStandardCursor(shape);
}
GLFWcursor* countingImageCursor(const GLFWimage* image, int xhot, int yhot) {
    ++gCursors.imageCreated;
    return gCursors.failCreation ? nullptr : glfwCreateCursor(image, xhot, yhot);
}
// The real call still follows, so the window ends up with the cursor that was logged.
void countingSetCursor(GLFWwindow* window, GLFWcursor* cursor) {
    ++gCursors.set;
    gCursors.lastSet = cursor;
    glfwSetCursor(window, cursor);
}

// Replaces the three cursor calls after the window has been built. WindowTest::TearDown() restores
// the whole table before it destroys the window, so no later case sees the counters.
class CursorGl : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Clears what the previous case left in the global, including failCreation.
        gCursors = CursorLog{};
        detail::glfwCalls().createStandardCursor = &countingStandardCursor;
        detail::glfwCalls().createCursor = &countingImageCursor;
        detail::glfwCalls().setCursor = &countingSetCursor;
    }
};

// 9 and -1 lie just outside the shapes 0 to 8. The request is remembered, yet no cursor is created
// or set.
TEST_F(CursorGl, ShapeOutsideTheTableIsRememberedButNotShown) {
    window->setCursor(9);
    EXPECT_EQ(window->currentCursor(), 9);
    window->setCursor(-1);
    EXPECT_EQ(window->currentCursor(), -1);
    EXPECT_EQ(gCursors.set, 0);
    EXPECT_EQ(gCursors.standardCreated + gCursors.imageCreated, 0);
}

// Creation is cached per shape, while setting depends on the current shape. The sequence 1, 1, 2,
// 1 therefore sets three times but creates only two cursors.
TEST_F(CursorGl, EachShapeIsCreatedOnceAndSetOnlyWhenItChanges) {
    EXPECT_EQ(window->currentCursor(), 0);
    window->setCursor(0); // already the current shape
    EXPECT_EQ(gCursors.set, 0);
    window->setCursor(1);
    window->setCursor(1);
    EXPECT_EQ(gCursors.set, 1);
    window->setCursor(2);
    window->setCursor(1);
    EXPECT_EQ(gCursors.set, 3);
    EXPECT_EQ(gCursors.standardCreated, 2);
    EXPECT_EQ(gCursors.standardShapes, (std::vector<int>{GLFW_IBEAM_CURSOR, GLFW_HAND_CURSOR}));
    window->setCursor(3);
    window->setCursor(4);
    // Shape 0 was current from the start without being created, so the arrow is first made here,
    // on the way back to it.
    window->setCursor(0);
    EXPECT_EQ(gCursors.standardShapes,
              (std::vector<int>{GLFW_IBEAM_CURSOR, GLFW_HAND_CURSOR, GLFW_HRESIZE_CURSOR, GLFW_VRESIZE_CURSOR,
                                GLFW_ARROW_CURSOR}));
}

// A failed creation must not be cached, otherwise one failure would lose the shape for the life of
// the window.
TEST_F(CursorGl, AFailedCursorShowsTheDefaultAndIsTriedAgain) {
    gCursors.failCreation = true;
    window->setCursor(1);
    // The window is still given a cursor, a null one, which GLFW takes as the default arrow.
    // Skipping the call would leave the previous shape on screen.
    EXPECT_EQ(gCursors.set, 1);
    EXPECT_EQ(gCursors.lastSet, nullptr);
    // Moving to another shape first is necessary, since asking for the current one again does
    // nothing. Shape 0 fails as well, which is why the arrow stands between the two I-beams in the
    // list.
    window->setCursor(0);
    window->setCursor(1);
    EXPECT_EQ(gCursors.standardShapes,
              (std::vector<int>{GLFW_IBEAM_CURSOR, GLFW_ARROW_CURSOR, GLFW_IBEAM_CURSOR}));
    gCursors.failCreation = false;
    window->setCursor(0);
    window->setCursor(1);
    EXPECT_NE(gCursors.lastSet, nullptr);
}

// Shapes 5 to 8 are the ones drawnCursorImage() can draw.
TEST_F(CursorGl, DrawnShapesBecomeCursors) {
    for (int shape = 5; shape <= 8; ++shape) {
        SCOPED_TRACE(shape);
        window->setCursor(shape);
        EXPECT_EQ(window->currentCursor(), shape);
        EXPECT_NE(gCursors.lastSet, nullptr);
    }
#ifndef GLFW_RESIZE_NWSE_CURSOR
    // Without this macro GLFW has no standard cursor for these shapes, so all four must take the
    // image path. With it the split may differ, and the counts are not checked.
    EXPECT_EQ(gCursors.imageCreated, 4);
    EXPECT_EQ(gCursors.standardCreated, 0);
#endif
}

// ---- the drawn cursor images ----

constexpr std::uint32_t kWhite = 0xffffffffu;
// Alpha is the top byte, which keeps opaque black apart from a clear pixel, 0.
constexpr std::uint32_t kBlack = 0xff000000u;

// Sample points per shape: opaque ones need alpha 255 and may be white or black, clear ones need
// alpha 0.
struct CursorCase {
    int shape;
    std::vector<std::pair<int, int>> opaque;
    std::vector<std::pair<int, int>> clear;
};

TEST(DrawnCursorImage, ShapesWithTheirOutline) {
    // The clear points matter as much as the opaque ones. Shape 5 runs from 4,4 to 27,27 and must
    // leave the other two corners empty; in shape 8 the point 20,11 lies between centre and rim,
    // so a filled disc would fail.
    const std::vector<CursorCase> cases = {
        {5, {{4, 4}, {27, 27}, {10, 10}}, {{27, 4}, {4, 27}, {0, 31}}},
        {6, {{27, 4}, {4, 27}, {21, 10}}, {{4, 4}, {27, 27}, {31, 31}}},
        {7, {{16, 3}, {16, 28}, {3, 16}, {28, 16}}, {{3, 3}, {28, 3}, {3, 28}, {28, 28}}},
        {8, {{16, 5}, {16, 26}, {5, 16}, {26, 16}, {8, 8}}, {{0, 0}, {31, 0}, {0, 31}, {31, 31}, {20, 11}}},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape));
        const core::Image image = drawnCursorImage(c.shape);
        ASSERT_EQ(image.width, kDrawnCursorSide);
        ASSERT_EQ(image.height, kDrawnCursorSide);
        // The error is dropped because a missing directory shows up in the savePng() check that
        // follows.
        std::error_code ignored;
        std::filesystem::create_directories(gltest::screensDir(), ignored);
        EXPECT_TRUE(image.savePng(gltest::screensDir() + "/DrawnCursorImage.shape" + std::to_string(c.shape) +
                                  ".png"));

        EXPECT_EQ(image.pixel(kDrawnCursorHotSpot, kDrawnCursorHotSpot, 0), kWhite) << "the hot spot";
        for (auto [x, y] : c.opaque) EXPECT_EQ(channel(image, x, y, 3), 255) << x << "," << y;
        for (auto [x, y] : c.clear) EXPECT_EQ(channel(image, x, y, 3), 0) << x << "," << y;
        // White, black or clear only, and no white pixel touches a clear one: the outline is closed.
        int whites = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::uint32_t p = image.pixel(x, y, 0);
                // A blended edge pixel fails here: the images have no partial transparency or
                // grey.
                ASSERT_TRUE(p == kWhite || p == kBlack || p == 0u) << x << "," << y;
                if (p != kWhite) continue;
                ++whites;
                // Diagonal neighbours count too. For a white pixel at 10,10 the columns and rows 9
                // to 11 are checked, so a gap at a corner of the outline is found.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        ASSERT_NE(image.pixel(x + dx, y + dy, 0), 0u)
                            << "white " << x << "," << y << " is bare";
            }
        }
        // Without a minimum, an image with hardly any white would pass the outline check with
        // almost nothing tested.
        EXPECT_GT(whites, 40);
    }
    // The mirror image: shape 6 is shape 5 flipped left to right.
    const core::Image five = drawnCursorImage(5);
    const core::Image six = drawnCursorImage(6);
    // For a side of 32, column 4 pairs with column 27, the same swap as between the sample points
    // of shapes 5 and 6.
    for (int y = 0; y < kDrawnCursorSide; ++y)
        for (int x = 0; x < kDrawnCursorSide; ++x)
            ASSERT_EQ(six.pixel(x, y, 0), five.pixel(kDrawnCursorSide - 1 - x, y, 0)) << x << "," << y;
    // 4 and 9 are the neighbours of the drawn range; such shapes give an empty image.
    for (int shape : {-1, 0, 4, 9}) EXPECT_EQ(drawnCursorImage(shape).width, 0) << shape;
}

// ---- full screen ----

struct MonitorCall {
    // False stands for a null monitor, which is how GLFW is told to make the window windowed.
    bool toMonitor;
    int x, y, width, height, refreshRate;
};
std::vector<MonitorCall> gMonitorCalls;

// Records the arguments and then really switches, so the window's later state comes from GLFW.
void recordingSetWindowMonitor(GLFWwindow* window, GLFWmonitor* monitor, int x, int y, int width, int height,
                               int refreshRate) {
    gMonitorCalls.push_back({monitor != nullptr, x, y, width, height, refreshRate});
    glfwSetWindowMonitor(window, monitor, x, y, width, height, refreshRate);
}

class FullscreenGl : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gMonitorCalls.clear();
        detail::glfwCalls().setWindowMonitor = &recordingSetWindowMonitor;
    }
};

// Xvfb has one 1280 × 1024 monitor and no window manager.
TEST_F(FullscreenGl, EnterAndLeaveOnTheOneMonitor) {
    // The position is taken before the switch, because leaving full screen has to bring the window
    // back to it.
    int x = 0, y = 0;
    glfwGetWindowPos(window->handle(), &x, &y);
    window->setFullscreen(true);
    EXPECT_TRUE(window->fullscreen());
    // While full screen, the windowed size stays the size to restore, not the monitor's 1280 ×
    // 1024.
    EXPECT_EQ(window->windowedWidth(), 640);
    EXPECT_EQ(window->windowedHeight(), 480);
    window->setFullscreen(true); // already there
    ASSERT_EQ(gMonitorCalls.size(), 1u);
    EXPECT_TRUE(gMonitorCalls[0].toMonitor);
    EXPECT_EQ(gMonitorCalls[0].width, 1280);
    EXPECT_EQ(gMonitorCalls[0].height, 1024);

    window->setFullscreen(false);
    EXPECT_FALSE(window->fullscreen());
    ASSERT_EQ(gMonitorCalls.size(), 2u);
    EXPECT_FALSE(gMonitorCalls[1].toMonitor);
    EXPECT_EQ(gMonitorCalls[1].x, x);
    EXPECT_EQ(gMonitorCalls[1].y, y);
    EXPECT_EQ(gMonitorCalls[1].width, 640);
    EXPECT_EQ(gMonitorCalls[1].height, 480);
    EXPECT_EQ(gMonitorCalls[1].refreshRate, 0);
}

// The window was never full screen, so there is no earlier placement to restore and GLFW must not
// be called.
TEST_F(FullscreenGl, LeavingAWindowedWindowDoesNothing) {
    window->setFullscreen(false);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_TRUE(gMonitorCalls.empty());
}

} // namespace
} // namespace platform::test
