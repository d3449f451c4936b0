// The headless ImGui context of tests and fuzzing.
#include "lua/imgui_headless.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace lua {

HeadlessImGui::HeadlessImGui(ImFontAtlas* sharedFonts) {
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext(sharedFonts);
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(displayWidth, displayHeight);
    io.DeltaTime = frameSeconds;
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // As the program's OpenGL 3 back end: a draw list may pass 65,536 vertices (ImGui's 16-bit indices
    // then start again at an offset); without it ImGui aborts on a window with a long text.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
    if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
}

HeadlessImGui::~HeadlessImGui() {
    ImGui::SetCurrentContext(context_);
    endFrame();
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
}

void HeadlessImGui::beginFrame() {
    ImGui::SetCurrentContext(context_);
    ImGui::NewFrame();
}

void HeadlessImGui::endFrame() {
    if (frameOpen()) ImGui::Render();
}

bool HeadlessImGui::frameOpen() const {
    return context_->WithinFrameScope;
}

ImGuiIO& HeadlessImGui::io() {
    return context_->IO;
}

} // namespace lua
