#include "platform/imgui_backend.h"

#include "platform/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cfloat>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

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

// Dear ImGui's own checks abort on bytes that are no font, so the file's tag is looked at first: a
// TrueType or OpenType face, or a collection (whose first face is used).
bool looksLikeFace(const std::vector<char>& bytes) {
    if (bytes.size() < 12) return false;
    static constexpr const char* kTags[] = {"\x00\x01\x00\x00", "true", "typ1", "OTTO",
                                            "1\x00\x00\x00",    "ttcf"};
    for (const char* tag : kTags)
        if (std::memcmp(bytes.data(), tag, 4) == 0) return true;
    return false;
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

bool ImGuiBackend::useFace(const std::string& path, float size) {
    if (!(size > 0.0f)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !looksLikeFace(bytes)) return false;

    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas& atlas = *io.Fonts;
    // The atlas frees what it owns with Dear ImGui's allocator.
    void* data = ImGui::MemAlloc(bytes.size());
    std::memcpy(data, bytes.data(), bytes.size());
    ImFontConfig config;
    config.FontDataOwnedByAtlas = true;
    atlas.Clear();
    ImFont* font = atlas.AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), size * scale_, &config);
    if (font == nullptr || !atlas.Build()) {
        atlas.Clear();
        atlas.AddFontDefault();
        io.FontGlobalScale = 1.0f;
        atlas.Build();
        if (framed_) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        return false;
    }
    io.FontGlobalScale = 1.0f / scale_;
    if (framed_) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    return true;
}

core::Vec2 ImGuiBackend::framebufferToLogical(float x, float y) const {
    const int framebufferWidth = window_.framebufferWidth();
    const int framebufferHeight = window_.framebufferHeight();
    float toWindowX = 1.0f;
    float toWindowY = 1.0f;
    if (framebufferWidth > 0 && framebufferHeight > 0) {
        toWindowX = static_cast<float>(window_.width()) / static_cast<float>(framebufferWidth);
        toWindowY = static_cast<float>(window_.height()) / static_cast<float>(framebufferHeight);
    }
    if (!(toWindowX > 0.0f) || !(toWindowY > 0.0f)) return {x, y};
    return {x * toWindowX * factor_, y * toWindowY * factor_};
}

void ImGuiBackend::newFrame() {
    framed_ = true;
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
