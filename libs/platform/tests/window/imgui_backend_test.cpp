// Dear ImGui on a real window: logical units through the coordinate factor, the input layer hiding what
// Dear ImGui wants, the chained callbacks, and one drawn window.
#include "gl_test/harness.h"
#include "lua/imgui_bindings.h"
#include "platform/glfw_input.h"
#include "platform/imgui_backend.h"
#include "platform/key_codes.h"
#include "platform/render.h"
#include "test_support/current_dir.h"
#include "test_support/temp_dir.h"
#include "window_fixture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <lua.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform::test {
namespace {

namespace keys = input::keys;

// The application's start-up order: input object, Dear ImGui layer, back end; torn down in reverse.
class ImGuiGl : public WindowTest {
protected:
    void SetUp() override {
        windowWidth = 1280;
        windowHeight = 720;
        WindowTest::SetUp();
    }
    void start(float uiScale) {
        input = std::make_unique<GlfwInput>(*window);
        layer = std::make_unique<ImGuiInputLayer>(*input);
        backend = std::make_unique<ImGuiBackend>(*window, uiScale);
    }
    void TearDown() override {
        backend.reset();
        layer.reset();
        input.reset();
        WindowTest::TearDown();
    }
    // One Dear ImGui frame around `body`.
    void frame(const std::function<void()>& body) {
        backend->newFrame();
        body();
        backend->render();
    }
    // Frames until `done` holds after a new frame, at most a few.
    bool framesUntil(const std::function<void()>& body, const std::function<bool()>& done) {
        for (int i = 0; i < 6; ++i) {
            frame(body);
            if (done()) return true;
        }
        return false;
    }
    // The callbacks installed now, as GLFW would call them: Dear ImGui's, which chain the input object's.
    void sendKey(int key, int action) {
        const GLFWkeyfun installed = glfwSetKeyCallback(window->handle(), nullptr);
        glfwSetKeyCallback(window->handle(), installed);
        ASSERT_NE(installed, nullptr);
        installed(window->handle(), key, glfwGetKeyScancode(key), action, 0);
    }
    void sendButton(int button, int action) {
        const GLFWmousebuttonfun installed = glfwSetMouseButtonCallback(window->handle(), nullptr);
        glfwSetMouseButtonCallback(window->handle(), installed);
        ASSERT_NE(installed, nullptr);
        installed(window->handle(), button, action, 0);
    }
    void sendScroll(double dy) {
        const GLFWscrollfun installed = glfwSetScrollCallback(window->handle(), nullptr);
        glfwSetScrollCallback(window->handle(), installed);
        ASSERT_NE(installed, nullptr);
        installed(window->handle(), 0, dy);
    }
    void sendCursor(double x, double y) {
        const GLFWcursorposfun installed = glfwSetCursorPosCallback(window->handle(), nullptr);
        glfwSetCursorPosCallback(window->handle(), installed);
        ASSERT_NE(installed, nullptr);
        installed(window->handle(), x, y);
    }
    // A Dear ImGui window at logical (20, 20), 200 × 100.
    static void panel() {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        ImGui::Begin("panel");
        ImGui::Text("scripted panel");
        ImGui::End();
    }

    std::unique_ptr<GlfwInput> input;
    std::unique_ptr<ImGuiInputLayer> layer;
    std::unique_ptr<ImGuiBackend> backend;
};

struct ScaleCase {
    float uiScale;
    float displayW, displayH, mouseX, mouseY, framebufferScale;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << "UI scale " << c.uiScale;
}

class ImGuiScaleGl : public ImGuiGl, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ImGuiScaleGl, DisplaySizeAndMouseAreInLogicalUnits) {
    const ScaleCase& c = GetParam();
    start(c.uiScale);
    EXPECT_EQ(backend->scale(), c.uiScale > 0 ? c.uiScale : 1.0f);
    glfwSetCursorPos(window->handle(), 200, 100);
    backend->newFrame();
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.DisplaySize.x, c.displayW);
    EXPECT_EQ(io.DisplaySize.y, c.displayH);
    EXPECT_EQ(io.DisplayFramebufferScale.x, c.framebufferScale);
    EXPECT_EQ(io.DisplayFramebufferScale.y, c.framebufferScale);
    EXPECT_EQ(io.MousePos.x, c.mouseX);
    EXPECT_EQ(io.MousePos.y, c.mouseY);
    backend->render();
}

// Scales 0 and below act as 1.
INSTANTIATE_TEST_SUITE_P(Scales, ImGuiScaleGl,
                         ::testing::Values(ScaleCase{2.0f, 640, 360, 100, 50, 2.0f},
                                           ScaleCase{0.0f, 1280, 720, 200, 100, 1.0f},
                                           ScaleCase{-1.0f, 1280, 720, 200, 100, 1.0f}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             return info.index == 0   ? std::string("Two")
                                    : info.index == 1 ? std::string("Zero")
                                                      : std::string("MinusOne");
                         });

TEST_F(ImGuiGl, BackEndChainsTheInputObjectAndPutsItBack) {
    start(1.0f);
    GLFWwindow* w = window->handle();
    const GLFWkeyfun installed = glfwSetKeyCallback(w, nullptr);
    glfwSetKeyCallback(w, installed);
    EXPECT_NE(installed, &GlfwInput::keyCallback);
    input->beginFrame();
    sendKey(GLFW_KEY_SPACE, GLFW_PRESS);
    EXPECT_TRUE(input->keyPressed(keys::Space)); // reached the router through Dear ImGui's callback
    sendKey(GLFW_KEY_SPACE, GLFW_RELEASE);

    backend.reset();
    EXPECT_EQ(glfwSetKeyCallback(w, nullptr), &GlfwInput::keyCallback);
    EXPECT_EQ(glfwSetCharCallback(w, nullptr), &GlfwInput::charCallback);
    EXPECT_EQ(glfwSetMouseButtonCallback(w, nullptr), &GlfwInput::mouseButtonCallback);
    EXPECT_EQ(glfwSetScrollCallback(w, nullptr), &GlfwInput::scrollCallback);
    EXPECT_EQ(glfwSetCursorPosCallback(w, nullptr), &GlfwInput::cursorPosCallback);
    EXPECT_EQ(glfwSetWindowFocusCallback(w, nullptr), &GlfwInput::focusCallback);
    EXPECT_EQ(glfwSetDropCallback(w, nullptr), &GlfwInput::dropCallback);
}

TEST_F(ImGuiGl, AnActiveTextFieldHidesKeys) {
    start(1.0f);
    char text[32] = "";
    const auto field = [&] {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::Begin("field");
        if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##text", text, sizeof text);
        ImGui::End();
    };
    // Before the field takes the keyboard, keys reach the application.
    frame([] {});
    input->beginFrame();
    sendKey(GLFW_KEY_SPACE, GLFW_PRESS);
    EXPECT_TRUE(input->keyPressed(keys::Space));
    sendKey(GLFW_KEY_SPACE, GLFW_RELEASE);

    ASSERT_TRUE(framesUntil(field, [] { return ImGui::GetIO().WantCaptureKeyboard; }));
    input->beginFrame();
    sendKey(GLFW_KEY_SPACE, GLFW_PRESS);
    EXPECT_FALSE(input->keyPressed(keys::Space));
    EXPECT_FALSE(input->keyDown(keys::Space));
    EXPECT_TRUE(layer->capturesKeyboard());
    sendKey(GLFW_KEY_SPACE, GLFW_RELEASE);
}

TEST_F(ImGuiGl, HoveringAWindowHidesClicksAndTheWheelButNotTheCursor) {
    start(2.0f);
    glfwSetCursorPos(window->handle(), 100, 100); // logical (50, 50): inside the panel
    ASSERT_TRUE(framesUntil(panel, [] { return ImGui::GetIO().WantCaptureMouse; }));
    input->beginFrame();
    sendButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    sendScroll(1.0);
    sendCursor(123, 77);
    EXPECT_FALSE(input->mousePressed(0));
    EXPECT_FALSE(input->mouseDown(0));
    EXPECT_EQ(input->wheel(), 0.0);
    double x = 0, y = 0;
    input->cursorPos(x, y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 77);
    sendButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);

    // Away from the panel the same click reaches the application.
    glfwSetCursorPos(window->handle(), 1000, 600);
    ASSERT_TRUE(framesUntil([] { panel(); }, [] { return !ImGui::GetIO().WantCaptureMouse; }));
    input->beginFrame();
    sendButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    EXPECT_TRUE(input->mousePressed(0));
    sendButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
}

TEST_F(ImGuiGl, DrawsAWindowOverTheFrameInLogicalUnits) {
    // UI scale 2: the panel at logical (20, 20), 200 × 100, covers pixels (40, 40) to (440, 240).
    start(2.0f);
    const std::uint32_t clearColor = gltest::rgba(0, 0, 64);
    for (int i = 0; i < 2; ++i) {
        render::clearWithColor(clearColor);
        frame(panel);
    }
    const core::Image image = readBackBuffer(*window);
    gltest::saveScreen(image);
    const auto isClear = [&](int x, int y) {
        return gltest::channel(image, x, y, 0) == 0 && gltest::channel(image, x, y, 1) == 0 &&
               gltest::channel(image, x, y, 2) == 64;
    };
    EXPECT_FALSE(isClear(240, 180));
    EXPECT_FALSE(isClear(430, 230));
    EXPECT_TRUE(isClear(450, 250));
    EXPECT_TRUE(isClear(30, 30));
    EXPECT_TRUE(isClear(1000, 600));
}

// Dear ImGui's window memory is not kept: nothing is read from or written to imgui.ini in the working
// folder, which for the program is its installation.
TEST_F(ImGuiGl, KeepsNoIniFile) {
    const test_support::TempDir folder;
    const test_support::CurrentDirectory inFolder(folder.path());
    start(1.0f);
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    for (int i = 0; i < 2; ++i) frame(panel);
    backend.reset(); // a context with a file name saves it here
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// ---- script panels -------------------------------------------------------------------------------------

const std::string kInterfaceFace = std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/DejaVuSans.ttf";

// A Lua state with the ImGui table, closed with the case.
struct ScriptState {
    ScriptState() : L(luaL_newstate()) {
        luaL_openlibs(L);
        lua::registerImGuiBindings(L);
    }
    ~ScriptState() {
        lua_close(L);
        lua::setLuaDrawOrigin(0, 0);
    }
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;
    // Runs a chunk in a script scope; the error text, or "" when it ran.
    std::string run(const char* chunk) {
        lua::ImGuiScriptScope scope;
        if (luaL_dostring(L, chunk) == 0) return "";
        std::string error = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return error;
    }
    double number(const char* name) {
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    lua_State* L;
};

// At scale 2 the canvas below a 66-pixel menu row starts 33 logical units down: a script's window at
// canvas (0, 0) sits on the canvas's top edge, and the mouse reads relative to that corner.
TEST_F(ImGuiGl, AScriptPanelAtScaleTwoPlacesItsWindowAndReadsTheMouseFromTheCanvasOrigin) {
    start(2.0f);
    ScriptState script;
    constexpr float kCanvasX = 40.0f; // framebuffer pixels, as the dock host gives them
    constexpr float kCanvasY = 66.0f;
    const core::Vec2 origin = backend->framebufferToLogical(kCanvasX, kCanvasY);
    EXPECT_EQ(origin.x, 20.0f);
    EXPECT_EQ(origin.y, 33.0f);
    glfwSetCursorPos(window->handle(), 140, 166); // canvas pixels (100, 100): 50 units each way

    const std::uint32_t clearColor = gltest::rgba(0, 0, 64);
    std::string error;
    for (int i = 0; i < 3; ++i) {
        render::clearWithColor(clearColor);
        frame([&] {
            lua::setLuaDrawOrigin(origin.x, origin.y);
            error = script.run(R"(
                ImGui.SetNextWindowPos(0, 0)
                ImGui.SetNextWindowSize(200, 100)
                ImGui.Begin("script panel")
                wx, wy = ImGui.GetWindowPos()
                mx, my = ImGui.GetMousePos()
                ImGui.End()
            )");
        });
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(script.number("wx"), 0.0);
    EXPECT_EQ(script.number("wy"), 0.0);
    EXPECT_EQ(script.number("mx"), 50.0);
    EXPECT_EQ(script.number("my"), 50.0);
    const ImGuiWindow* panelWindow = ImGui::FindWindowByName("script panel");
    ASSERT_NE(panelWindow, nullptr);
    EXPECT_EQ(panelWindow->Pos.x, 20.0f);
    EXPECT_EQ(panelWindow->Pos.y, 33.0f);

    // Drawn from the canvas's corner: nothing above it or left of it, the title bar right below.
    const core::Image image = readBackBuffer(*window);
    gltest::saveScreen(image);
    EXPECT_TRUE(gltest::pixelNear(image, 200, 63, clearColor));
    EXPECT_TRUE(gltest::pixelNear(image, 37, 120, clearColor));
    EXPECT_FALSE(gltest::pixelNear(image, 200, 69, clearColor, 8));
    EXPECT_FALSE(gltest::pixelNear(image, 43, 120, clearColor, 8));
}

// Pixels of a region brighter than the window's background: the text's ink.
int inkedPixels(const core::Image& image, int x0, int y0, int x1, int y1) {
    int inked = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (gltest::channel(image, x, y, 0) > 90) ++inked;
    return inked;
}

// The interface's face rasterised at 13 × 2 pixels and shown at 13 units: Dear ImGui's text is as
// large as at scale 1 in logical units and its glyphs are made for the screen's pixels, not a 13-pixel
// bitmap font magnified twice.
TEST_F(ImGuiGl, AtScaleTwoScriptPanelsWriteInTheInterfaceFace) {
    start(2.0f);
    ASSERT_TRUE(backend->useFace(kInterfaceFace, 13.0f));
    const auto text = [] {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(300, 80));
        ImGui::Begin("face");
        ImGui::Text("Quorrel script panel 0123");
        ImGui::End();
    };
    float fontSize = 0.0f;
    float atlasSize = 0.0f;
    for (int i = 0; i < 2; ++i) {
        render::clearWithColor(gltest::rgba(0, 0, 0));
        frame([&] {
            text();
            fontSize = ImGui::GetFontSize();
            atlasSize = ImGui::GetFont()->FontSize;
        });
    }
    EXPECT_EQ(fontSize, 13.0f);
    EXPECT_EQ(atlasSize, 26.0f);
    const core::Image image = readBackBuffer(*window);
    gltest::saveScreen(image);
    // The text line: logical (28, ~40) to (300, ~58), pixels twice that; below it the window is empty.
    EXPECT_GT(inkedPixels(image, 56, 80, 600, 120), 1000);
    EXPECT_EQ(inkedPixels(image, 56, 130, 600, 180), 0);

    // A face chosen later replaces the atlas the frames were drawn with.
    ASSERT_TRUE(backend->useFace(kInterfaceFace, 16.0f));
    frame([&] {
        text();
        fontSize = ImGui::GetFontSize();
    });
    EXPECT_EQ(fontSize, 16.0f);
}

TEST_F(ImGuiGl, AFaceThatDoesNotLoadLeavesTheFontInUse) {
    start(2.0f);
    const test_support::TempDir folder;
    const std::string notAFont = folder.file("notes.ttf");
    {
        std::ofstream out(notAFont, std::ios::binary);
        out << "these are no glyphs, only some words of text";
    }
    for (const std::string& path : {folder.file("missing.ttf"), notAFont}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(backend->useFace(path, 13.0f));
        frame([] {
            ImGui::Begin("built-in");
            ImGui::Text("still drawn");
            ImGui::End();
        });
        EXPECT_EQ(ImGui::GetIO().FontGlobalScale, 1.0f);
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FontSize, 13.0f) << "Dear ImGui's built-in font";
    }
    EXPECT_FALSE(backend->useFace(kInterfaceFace, 0.0f));
}

TEST_F(ImGuiGl, LayerAnswersNothingWithoutAContext) {
    GlfwInput router(*window);
    ImGuiInputLayer lonely(router);
    EXPECT_FALSE(lonely.onKey(keys::Space, true, 0));
    EXPECT_FALSE(lonely.onMouseButton(0, true));
    EXPECT_FALSE(lonely.capturesKeyboard());
    EXPECT_FALSE(lonely.capturesMouse());
    EXPECT_EQ(router.layerList().size(), 1u);
}

} // namespace
} // namespace platform::test
