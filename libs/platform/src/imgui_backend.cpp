#include "platform/imgui_backend.h"

#include "platform/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cfloat>
#include <stdexcept>

namespace platform {

namespace {

constexpr const char* kGlslVersion = "#version 330 core";

static_assert(ImGuiMouseCursor_TextInput == 1 && ImGuiMouseCursor_ResizeNWSE == 6 &&
                  ImGuiMouseCursor_NotAllowed == 8,
              "the cursor table below follows Dear ImGui's numbering");

// Dear ImGui 1.86's GLFW back end knows window coordinates only; this puts its frame into logical units.
// It polls the mouse in its new frame, so the position it left there is scaled too, unless it is the
// "no mouse" value.
void applyCoordinateFactor(ImGuiIO& io, float factor, int framebufferWidth, int framebufferHeight) {
    io.DisplaySize.x *= factor;
    io.DisplaySize.y *= factor;
    if (io.DisplaySize.x > 0.0f && io.DisplaySize.y > 0.0f)
        io.DisplayFramebufferScale = ImVec2(static_cast<float>(framebufferWidth) / io.DisplaySize.x,
                                            static_cast<float>(framebufferHeight) / io.DisplaySize.y);
    if (io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX) {
        io.MousePos.x *= factor;
        io.MousePos.y *= factor;
    }
}

} // namespace

ImGuiBackend::ImGuiBackend(Window& window, float uiScale) : window_(window) {
    scale_ = uiScale > 0.0f ? uiScale : 1.0f;
    const float factor = 1.0f / scale_;
    factor_ = factor > 0.0f ? factor : 1.0f;
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // Dear ImGui's window memory is no setting of the program (those live in config.json), and its
    // imgui.ini would land in the working folder, which is the installation.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplGlfw_InitForOpenGL(window_.handle(), true)) {
        ImGui::DestroyContext(context_);
        throw std::runtime_error("cannot initialize the ImGui GLFW backend");
    }
    if (!ImGui_ImplOpenGL3_Init(kGlslVersion)) {
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext(context_);
        throw std::runtime_error("cannot initialize the ImGui OpenGL 3 backend");
    }
}

ImGuiBackend::~ImGuiBackend() {
    ImGui::SetCurrentContext(context_);
    // The OpenGL 3 back end deletes its GL objects in the window's context.
    glfwMakeContextCurrent(window_.handle());
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(context_);
}

void ImGuiBackend::newFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    applyCoordinateFactor(ImGui::GetIO(), factor_, window_.framebufferWidth(), window_.framebufferHeight());
    ImGui::NewFrame();
}

void ImGuiBackend::render() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

ImGuiInputLayer::ImGuiInputLayer(input::Router& router) : router_(router) {
    router_.addLayer(this);
}

ImGuiInputLayer::~ImGuiInputLayer() {
    router_.removeLayer(this);
}

namespace {

bool wantsKeyboard() {
    return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureKeyboard;
}

bool wantsMouse() {
    return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureMouse;
}

} // namespace

bool ImGuiInputLayer::onKey(int, bool, int) {
    return wantsKeyboard();
}

bool ImGuiInputLayer::onChar(unsigned) {
    return wantsKeyboard();
}

bool ImGuiInputLayer::onMouseButton(int, bool) {
    return wantsMouse();
}

bool ImGuiInputLayer::onScroll(double, double) {
    return wantsMouse();
}

bool ImGuiInputLayer::capturesKeyboard() {
    return wantsKeyboard();
}

bool ImGuiInputLayer::capturesMouse() {
    return wantsMouse();
}

int cursorShapeFromImGui(int imguiCursor) {
    // Indexed by Dear ImGui's cursor: text input, resize all, N-S, E-W, NE-SW, NW-SE, hand, not allowed.
    static constexpr int kShapes[] = {0, 1, 7, 4, 3, 6, 5, 2, 8};
    constexpr int count = static_cast<int>(sizeof(kShapes) / sizeof(kShapes[0]));
    return imguiCursor >= 0 && imguiCursor < count ? kShapes[imguiCursor] : 0;
}

} // namespace platform
