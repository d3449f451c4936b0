// Frame and stack checks, window recovery and ImGuiScriptScope. This file alone reaches ImGui's
// internal state (stack sizes, the window stack, the recovery functions).
#include "guard.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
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
    // Scripts have no TreePop: tree levels left open are their normal way, not a mistake to report.
    if (std::strstr(line, "TreePop()") != nullptr) return;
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

// Closes what is open in the current window and ends it with `end`, or with the function that matches
// its kind.
void closeWindow(ImGuiScriptScope* scope, void (*end)() = nullptr) {
    ImGuiContext& g = *GImGui;
    ImGui::ErrorCheckEndWindowRecover(&collectRecovered, scope);
    // ImGui's recovery misses the font stack, the item flags, widths, wrap positions and clip
    // rectangles; the window's mark holds where they stood when it began.
    imgui::Mark mark = windowMark();
    if (g.FontStack.Size > mark.fonts)
        collectRecovered(scope, "Recovered from missing PopFont() in '%s'", g.CurrentWindow->Name);
    popTo(mark);
    ImGuiWindow* window = g.CurrentWindow;
    if (end != nullptr)
        end();
    else if ((window->Flags & ImGuiWindowFlags_ChildWindow) && !(window->Flags & ImGuiWindowFlags_Popup))
        ImGui::EndChild();
    else
        ImGui::End();
    if (scope != nullptr) scope->windowClosed(window);
}

// Whether the script opened the current window (outside a scope: any window but the frame's own).
bool openedByScript() {
    ImGuiContext& g = *GImGui;
    ImGuiScriptScope* scope = ImGuiScriptScope::current();
    if (scope == nullptr) return g.CurrentWindowStack.Size > 1;
    imgui::Mark mark = scope->windowMark();
    return mark.window == g.CurrentWindow && mark.depth > scope->entryMark().depth;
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

void requireWindowNotOpen(const char* fn, const char* name) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window == nullptr) return;
    for (const ImGuiWindowStackData& open : g.CurrentWindowStack)
        if (open.Window == window)
            throw std::runtime_error(std::string("ImGui.") + fn + ": the window is already open");
}

void requireChildNotOpen(const char* fn, const char* childName, ImGuiID id) {
    // The name ImGui gives a child window.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08X", id);
    std::string title = std::string(GImGui->CurrentWindow->Name) + "/";
    if (childName != nullptr) title += std::string(childName) + "_";
    requireWindowNotOpen(fn, (title + suffix).c_str());
}

void markWindowWritten() {
    ImGui::GetCurrentWindow();
}

void windowOpened() {
    if (ImGuiScriptScope* scope = ImGuiScriptScope::current()) scope->windowOpened();
}

void endWindow(const char* fn, bool child) {
    ImGuiContext& g = *GImGui;
    std::string name = std::string("ImGui.") + fn;
    if (!openedByScript()) throw std::runtime_error(name + ": no window was begun by this script");
    ImGuiWindow* window = g.CurrentWindow;
    bool isChild =
        (window->Flags & ImGuiWindowFlags_ChildWindow) && !(window->Flags & ImGuiWindowFlags_Popup);
    if (isChild && !child)
        throw std::runtime_error(name + ": the current window is a child window (EndChild ends it)");
    if (!isChild && child) throw std::runtime_error(name + ": the current window is not a child window");
    closeWindow(ImGuiScriptScope::current());
}

void endCombo(const char* fn) {
    ImGuiContext& g = *GImGui;
    if (!openedByScript() || !(g.CurrentWindow->Flags & ImGuiWindowFlags_Popup) ||
        g.BeginPopupStack.Size == 0)
        throw std::runtime_error(std::string("ImGui.") + fn + ": no combo box was begun by this script");
    closeWindow(ImGuiScriptScope::current(), [] { ImGui::EndCombo(); });
}

void endListBox(const char* fn) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.CurrentWindow;
    bool listBox = openedByScript() && (window->Flags & ImGuiWindowFlags_ChildWindow) &&
                   !(window->Flags & ImGuiWindowFlags_Popup) && window->ParentWindow != nullptr &&
                   g.GroupStack.Size > 0 && g.GroupStack.back().WindowID == window->ParentWindow->ID;
    if (!listBox)
        throw std::runtime_error(std::string("ImGui.") + fn + ": no list box was begun by this script");
    closeWindow(ImGuiScriptScope::current(), [] { ImGui::ListBoxFooter(); });
}

void requireOwnId(const char* fn) {
    Mark now = currentMark();
    Mark floor = floorMark();
    if ((now.ids - floor.ids) - (now.treeDepth - floor.treeDepth) < 1)
        throw std::runtime_error(std::string("ImGui.") + fn + ": no ID was pushed in this window");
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
