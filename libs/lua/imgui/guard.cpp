// Frame and stack checks, window recovery and ImGuiScriptScope. This file alone reaches ImGui's
// internal state (stack sizes, the window stack, the recovery functions).
#include "guard.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace lua {

namespace {

ImGuiScriptScope* innermost = nullptr;

// A window's own draw list holds this many clip rectangles once Begin has returned.
constexpr int windowClipRects = 2;
// ImGui's item flag stack holds its base entry at every level of a frame.
constexpr int baseItemFlags = 1;

bool frameOpen() {
    return GImGui != nullptr && GImGui->WithinFrameScope && GImGui->CurrentWindow != nullptr;
}

void collectRecovered(void* scope, const char* fmt, ...) {
    char line[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    if (scope != nullptr) static_cast<ImGuiScriptScope*>(scope)->addRecovered(line);
}

// The current window's mark: the scope's record, or outside a scope what ImGui kept when the window
// began.
imgui::Mark windowMark() {
    if (ImGuiScriptScope* scope = ImGuiScriptScope::current()) return scope->windowMark();
    ImGuiContext& g = *GImGui;
    const ImGuiStackSizes& begun = g.CurrentWindowStack.back().StackSizesOnBegin;
    imgui::Mark m;
    m.window = g.CurrentWindow;
    m.depth = g.CurrentWindowStack.Size;
    m.ids = begun.SizeOfIDStack;
    m.colors = begun.SizeOfColorStack;
    m.styleVars = begun.SizeOfStyleVarStack;
    m.fonts = begun.SizeOfFontStack;
    m.focusScopes = begun.SizeOfFocusScopeStack;
    m.groups = begun.SizeOfGroupStack;
    m.itemFlags = begun.SizeOfItemFlagsStack;
    m.clipRects = windowClipRects;
    return m;
}

// Pops, in the current window, everything above `floor`.
void popTo(const imgui::Mark& floor) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.CurrentWindow;
    while (window->DC.TreeDepth > floor.treeDepth) ImGui::TreePop();
    while (g.GroupStack.Size > floor.groups) ImGui::EndGroup();
    while (window->IDStack.Size > floor.ids) ImGui::PopID();
    if (g.ColorStack.Size > floor.colors) ImGui::PopStyleColor(g.ColorStack.Size - floor.colors);
    if (g.StyleVarStack.Size > floor.styleVars) ImGui::PopStyleVar(g.StyleVarStack.Size - floor.styleVars);
    while (g.FocusScopeStack.Size > floor.focusScopes) ImGui::PopFocusScope();
    while (g.FontStack.Size > floor.fonts) ImGui::PopFont();
    while (g.ItemFlagsStack.Size > floor.itemFlags) ImGui::PopItemFlag();
    while (window->DC.ItemWidthStack.Size > floor.itemWidths) ImGui::PopItemWidth();
    while (window->DC.TextWrapPosStack.Size > floor.textWrapPositions) ImGui::PopTextWrapPos();
    while (window->DrawList->_ClipRectStack.Size > floor.clipRects) ImGui::PopClipRect();
}

// Closes what is open in the current window and ends it with the function that matches its kind.
void closeWindow(ImGuiScriptScope* scope) {
    ImGuiContext& g = *GImGui;
    ImGui::ErrorCheckEndWindowRecover(&collectRecovered, scope);
    // ImGui's recovery misses the font stack, the item flags, widths, wrap positions and clip
    // rectangles; the window's mark holds where they stood when it began.
    imgui::Mark mark = windowMark();
    if (g.FontStack.Size > mark.fonts)
        collectRecovered(scope, "Recovered from missing PopFont() in '%s'", g.CurrentWindow->Name);
    popTo(mark);
    ImGuiWindow* window = g.CurrentWindow;
    if ((window->Flags & ImGuiWindowFlags_ChildWindow) && !(window->Flags & ImGuiWindowFlags_Popup))
        ImGui::EndChild();
    else
        ImGui::End();
    if (scope != nullptr) scope->windowClosed(window);
}

} // namespace

namespace imgui {

void requireFrame(const char* fn) {
    if (!frameOpen()) throw std::runtime_error(std::string("ImGui.") + fn + ": no ImGui frame is open");
}

Mark currentMark() {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.CurrentWindow;
    Mark m;
    m.window = window;
    m.depth = g.CurrentWindowStack.Size;
    m.ids = window->IDStack.Size;
    m.colors = g.ColorStack.Size;
    m.styleVars = g.StyleVarStack.Size;
    m.fonts = g.FontStack.Size;
    m.focusScopes = g.FocusScopeStack.Size;
    m.groups = g.GroupStack.Size;
    m.itemFlags = g.ItemFlagsStack.Size;
    m.itemWidths = window->DC.ItemWidthStack.Size;
    m.textWrapPositions = window->DC.TextWrapPosStack.Size;
    m.clipRects = window->DrawList->_ClipRectStack.Size;
    m.treeDepth = window->DC.TreeDepth;
    return m;
}

Mark floorMark() {
    Mark m = windowMark();
    ImGuiScriptScope* scope = ImGuiScriptScope::current();
    if (scope != nullptr) {
        const Mark& entry = scope->entryMark();
        m.colors = entry.colors;
        m.styleVars = entry.styleVars;
        m.fonts = entry.fonts;
        m.itemFlags = entry.itemFlags;
    } else {
        m.colors = m.styleVars = m.fonts = 0;
        m.itemFlags = baseItemFlags;
    }
    return m;
}

void requireItemId(const char* fn, ImGuiID id) {
    if (id == GImGui->CurrentWindow->ID)
        throw std::runtime_error(
            std::string("ImGui.") + fn +
            ": an empty label at the root of a window has no identifier (name it after ##)");
}

void requireItemLabel(const char* fn, const char* label) {
    requireItemId(fn, GImGui->CurrentWindow->GetID(label));
}

void markWindowWritten() {
    ImGui::GetCurrentWindow();
}

void windowOpened() {
    if (ImGuiScriptScope* scope = ImGuiScriptScope::current()) scope->windowOpened();
}

void endWindow(const char* fn, bool child) {
    ImGuiContext& g = *GImGui;
    ImGuiScriptScope* scope = ImGuiScriptScope::current();
    bool opened = false;
    if (scope == nullptr) {
        opened = g.CurrentWindowStack.Size > 1; // never the frame's own fallback window
    } else {
        Mark mark = scope->windowMark();
        opened = mark.window == g.CurrentWindow && mark.depth > scope->entryMark().depth;
    }
    std::string name = std::string("ImGui.") + fn;
    if (!opened) throw std::runtime_error(name + ": no window was begun by this script");
    ImGuiWindow* window = g.CurrentWindow;
    bool isChild =
        (window->Flags & ImGuiWindowFlags_ChildWindow) && !(window->Flags & ImGuiWindowFlags_Popup);
    if (isChild && !child)
        throw std::runtime_error(name + ": the current window is a child window (EndChild ends it)");
    if (!isChild && child) throw std::runtime_error(name + ": the current window is not a child window");
    closeWindow(scope);
}

void requirePushed(const char* fn, int Mark::*member, int count, const std::string& what) {
    if (currentMark().*member - floorMark().*member < count)
        throw std::runtime_error(std::string("ImGui.") + fn + ": " + what);
}

} // namespace imgui

ImGuiScriptScope* ImGuiScriptScope::current() {
    // A scope made without an open frame, or already closed, has no marks to go by: the rules outside
    // any scope apply in it.
    for (ImGuiScriptScope* scope = innermost; scope != nullptr; scope = scope->outer_)
        if (scope->active_) return scope;
    return nullptr;
}

ImGuiScriptScope::ImGuiScriptScope() {
    outer_ = innermost;
    innermost = this;
    if (!frameOpen()) return;
    active_ = true;
    marks_.push_back(imgui::currentMark());
}

ImGuiScriptScope::~ImGuiScriptScope() {
    close();
    innermost = outer_;
}

void ImGuiScriptScope::close() {
    if (active_ && frameOpen()) {
        ImGuiContext& g = *GImGui;
        while (g.CurrentWindowStack.Size > marks_.front().depth) closeWindow(this);
        marks_.resize(1);
        popTo(marks_.front());
    }
    active_ = false;
}

void ImGuiScriptScope::windowOpened() {
    if (active_) marks_.push_back(imgui::currentMark());
}

void ImGuiScriptScope::windowClosed(const void* window) {
    if (marks_.size() > 1 && marks_.back().window == window) marks_.pop_back();
}

ImGuiScriptScope::Mark ImGuiScriptScope::windowMark() const {
    Mark now = imgui::currentMark();
    if (active_)
        for (auto m = marks_.rbegin(); m != marks_.rend(); ++m)
            if (m->window == now.window && m->depth == now.depth) return *m;
    return now;
}

} // namespace lua
