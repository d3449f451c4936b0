/*
 * Keeps the harness running on one global window pointer, which openContext sets and closeContext
 * clears. Environment calls that pair around the whole test run, so the resets and the cases in
 * between find a current context. A frame goes from finishFrame through readPixels to saveScreen,
 * which names the file after the running gtest case, and the returned image is then examined with
 * pixelNear or channel. Those two and describe take red from the lowest byte, the packing that
 * rgba() produces.
 */
#include "gl_test/harness.h"

#include "platform/gpu.h"
#include "platform/render.h"

#include <glad/gl.h>
// glad first: GLFW must not pull in the system GL header.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace gltest {

namespace {

GLFWwindow* gWindow = nullptr;
constexpr int kWindowSide = 256;

void onGlfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description ? description : "");
}

const char* glString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace

// Returns true at once while a window is open, without setting anything up again. A failure after
// glfwInit undoes the earlier steps, so gWindow is null again and a later call can start over.
// `error` may be null.
bool openContext(std::string* error) {
    if (gWindow != nullptr) return true;
    // GLFW accepts the callback before glfwInit, so a failing init is reported on stderr as well.
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
        if (error) *error = "glfwInit failed (is DISPLAY set? tools/run-with-display.sh provides one)";
        return false;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    gWindow = glfwCreateWindow(kWindowSide, kWindowSide, "gl tests", nullptr, nullptr);
    if (gWindow == nullptr) {
        glfwTerminate();
        if (error) *error = "no OpenGL 3.3 core context";
        return false;
    }
    // The context has to be current before initGl, because glfwGetProcAddress looks functions up
    // for the current context.
    glfwMakeContextCurrent(gWindow);
    if (!render::initGl(glfwGetProcAddress)) {
        closeContext();
        if (error) *error = "render::initGl failed";
        return false;
    }
    render::initRenderer();
    render::initSegmentBatch();
    // The framebuffer is measured in pixels and can differ from the 256 requested on a scaled
    // display.
    int fbw = 0, fbh = 0;
    glfwGetFramebufferSize(gWindow, &fbw, &fbh);
    render::setViewport(0, 0, fbw, fbh);
    return true;
}

void closeContext() {
    if (gWindow == nullptr) return;
    // The renderer goes down in reverse order of its setup and before the window, whose
    // destruction takes the GL context with it. The glReady() test covers the call from
    // openContext after a failed initGl.
    if (render::glReady()) {
        render::shutdownSegmentBatch();
        render::shutdownRenderer();
    }
    glfwDestroyWindow(gWindow);
    gWindow = nullptr;
    glfwTerminate();
}

void Environment::SetUp() {
    std::string error;
    ASSERT_TRUE(openContext(&error)) << error;
    const std::string version = glString(GL_VERSION);
    // rfind with position 0 is a prefix test: "3.3 (Core Profile)" gives 0, while "4.6" gives npos
    // and fails.
    ASSERT_EQ(version.rfind("3.3", 0), 0u)
        << "GL_VERSION is " << version
        << "; the GL tests expect Mesa capped at 3.3 "
           "(MESA_GL_VERSION_OVERRIDE=3.3, MESA_GLSL_VERSION_OVERRIDE=330)";
    std::printf("GL_VERSION=%s GL_RENDERER=%s\n", version.c_str(), glString(GL_RENDERER));
}

void Environment::TearDown() {
    closeContext();
}

void resetRenderState() {
    // What is queued goes out first, before the state below changes.
    render::flush();
    while (render::hasClip()) render::popClip();
    render::setColor(0xffffffffu);
    render::setPointSize(1);
    render::setLineWidth(1);
    render::setSmooth(false);
    render::setBlendMode(render::kBlendAlpha);
    render::setTexture(nullptr);
    render::setSegmentView(0, 0, 1);
}

std::string screensDir() {
    return QUORREL_SCREENS_DIR;
}

std::string screenPath() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running case there is no test info and the name is "unnamed". Suite "All/ShapesGl"
    // with case "Draws/0" becomes "All_ShapesGl.Draws_0.png".
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "unnamed";
    for (char& c : name)
        if (c == '/') c = '_';
    return screensDir() + "/" + name + ".png";
}

void saveScreen(const core::Image& frame) {
    // With the error code, create_directories does not throw; the result of savePng decides
    // whether the case fails.
    std::error_code ec;
    std::filesystem::create_directories(screensDir(), ec);
    const std::string path = screenPath();
    EXPECT_TRUE(frame.savePng(path)) << "could not write " << path;
}

core::Image finishFrame(render::RenderTarget& target) {
    if (target.active()) target.end();
    core::Image frame = target.readPixels();
    saveScreen(frame);
    return frame;
}

int channel(const core::Image& image, int x, int y, int which) {
    return static_cast<int>((image.pixel(x, y, 0) >> (8 * which)) & 0xff);
}

std::string describe(std::uint32_t color) {
    std::ostringstream out;
    // 0xff0000ff prints as "255,0,0,255": red is the low byte, and alpha needs no mask after the
    // shift by 24.
    out << (color & 0xff) << ',' << ((color >> 8) & 0xff) << ',' << ((color >> 16) & 0xff) << ','
        << (color >> 24);
    return out.str();
}

::testing::AssertionResult pixelNear(const core::Image& image, int x, int y, std::uint32_t expected,
                                     int tolerance) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return ::testing::AssertionFailure() << "(" << x << "," << y << ") lies outside the " << image.width
                                             << "x" << image.height << " image";
    const std::uint32_t got = image.pixel(x, y, 0);
    for (int c = 0; c < 4; ++c) {
        const int a = static_cast<int>((got >> (8 * c)) & 0xff);
        const int e = static_cast<int>((expected >> (8 * c)) & 0xff);
        // The tolerance is inclusive in both directions: with 2, an expected 100 accepts 98 to
        // 102. The first channel outside it ends the comparison.
        if (a - e > tolerance || e - a > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << describe(got)
                                                 << ", expected " << describe(expected) << " +-" << tolerance;
    }
    return ::testing::AssertionSuccess();
}

} // namespace gltest
