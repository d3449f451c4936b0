// Frame and stack checks, window and level recovery, ImGuiScriptScope, and the calls that need ImGui's
// own records (popups, menus, tooltips, tab bars, columns, the log). This file alone reaches ImGui's
// internal state (stack sizes, the window stack, the recovery functions).
#include "guard.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace lua {

namespace {

using imgui::Level;

ImGuiScriptScope* innermost = nullptr;

// A window's own draw list holds this many clip rectangles once Begin has returned.
constexpr int windowClipRects = 2;
// ImGui's item flag stack holds its base entry at every level of a frame.
constexpr int baseItemFlags = 1;

constexpr const char* mainMenuBarName = "##MainMenuBar";

bool frameOpen() {
    return GImGui != nullptr && GImGui->WithinFrameScope && GImGui->CurrentWindow != nullptr;
}

[[noreturn]] void fail(const char* fn, const std::string& what) {
    throw std::runtime_error(std::string("ImGui.") + fn + ": " + what);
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

// The sizes the current window began with, as ImGui kept them.
imgui::Mark beginSizes() {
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

// The current window's mark: the scope's record, or outside a scope what ImGui kept when the window
// began.
imgui::Mark windowMark() {
    if (ImGuiScriptScope* scope = ImGuiScriptScope::current()) return scope->windowMark();
    return beginSizes();
}

// Pops, in the current window, the structure ImGui's end functions pop themselves (tree levels,
// groups, IDs, clip rectangles and, for columns, item widths) down to `floor`.
void popStructureTo(const imgui::Mark& floor, bool itemWidths) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.CurrentWindow;
    while (window->DC.TreeDepth > floor.treeDepth) ImGui::TreePop();
    while (g.GroupStack.Size > floor.groups) ImGui::EndGroup();
    while (window->IDStack.Size > floor.ids) ImGui::PopID();
    if (itemWidths)
        while (window->DC.ItemWidthStack.Size > floor.itemWidths) ImGui::PopItemWidth();
    while (window->DrawList->_ClipRectStack.Size > floor.clipRects) ImGui::PopClipRect();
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

bool isCurrent(const imgui::Mark& m) {
    ImGuiContext& g = *GImGui;
    return m.window == g.CurrentWindow && m.depth == g.CurrentWindowStack.Size;
}

// The index of the current window's own mark in the scope (0 at the entry level), or -1 for a window
// the scope does not know. The marks after it are the levels open in the window: windows opened later
// are closed whenever this one is current.
int windowMarkIndex(const ImGuiScriptScope& scope) {
    const auto& marks = scope.marks();
    for (int i = static_cast<int>(marks.size()) - 1; i > 0; --i)
        if (marks[i].level == Level::Window && isCurrent(marks[i])) return i;
    return isCurrent(marks.front()) ? 0 : -1;
}

// Ends the scope's innermost level, which lies in the current window, with ImGui's end function after
// popping what was left open in it; `log` records the recovery.
void closeInnermostLevel(ImGuiScriptScope& scope, bool log) {
    const imgui::Mark m = scope.marks().back();
    if (m.level != Level::Window && isCurrent(m)) {
        const char* name = GImGui->CurrentWindow->Name;
        popStructureTo(m, m.level == Level::Columns);
        switch (m.level) {
        case Level::MenuBar:
            if (log) collectRecovered(&scope, "Recovered from missing EndMenuBar() in '%s'", name);
            ImGui::EndMenuBar();
            break;
        case Level::TabBar:
            if (log) collectRecovered(&scope, "Recovered from missing EndTabBar() in '%s'", name);
            ImGui::EndTabBar();
            break;
        case Level::TabItem:
            // What EndTabItem does; ImGui's own reads the flags of the tab bar's last submitted tab.
            if (log) collectRecovered(&scope, "Recovered from missing EndTabItem() in '%s'", name);
            if (m.pushedId) ImGui::PopID();
            break;
        case Level::Columns:
            ImGui::EndColumns();
            break;
        case Level::Window:
            break;
        }
    }
    scope.dropMarks(scope.marks().size() - 1);
}

// Closes the levels of the current window after mark `index`, innermost first.
void closeLevelsAfter(ImGuiScriptScope& scope, int index, bool log) {
    if (index < 0) return;
    while (static_cast<int>(scope.marks().size()) - 1 > index) closeInnermostLevel(scope, log);
}

// Closes what is open in the current window and ends it with `end`, or with the function that matches
// its kind.
void closeWindow(ImGuiScriptScope* scope, void (*end)() = nullptr) {
    ImGuiContext& g = *GImGui;
    if (scope != nullptr) closeLevelsAfter(*scope, windowMarkIndex(*scope), true);
    // ImGui's recovery ends every open tab bar, those of outer windows too (in this window, popping
    // what is not theirs); the script's own in this window are closed above.
    ImGuiTabBar* tabBar = g.CurrentTabBar;
    g.CurrentTabBar = nullptr;
    ImGui::ErrorCheckEndWindowRecover(&collectRecovered, scope);
    g.CurrentTabBar = tabBar;
    // ImGui's recovery misses the font stack, the item flags, widths, wrap positions and clip
    // rectangles; the window's mark holds where they stood when it began.
    imgui::Mark mark = windowMark();
    if (g.FontStack.Size > mark.fonts)
        collectRecovered(scope, "Recovered from missing PopFont() in '%s'", g.CurrentWindow->Name);
    popTo(mark);
    ImGuiWindow* window = g.CurrentWindow;
    if (end != nullptr)
        end();
    else if (window->Flags & ImGuiWindowFlags_Popup) // menus and combo boxes too; child menus need it
        ImGui::EndPopup();
    else if (window->Flags & ImGuiWindowFlags_ChildWindow)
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

// The bits that tell ImGui's kinds of windows apart. A menu opened from a menu is also a child window:
// appended to from elsewhere, it would enter ImGui's focus order as a child and abort the next time
// ImGui walks it.
int windowKind(int flags) {
    return flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup |
                    ImGuiWindowFlags_Modal | ImGuiWindowFlags_ChildMenu);
}

// EndMainMenuBar after its menu bar has ended.
void endMainMenuBarWindow() {
    ImGuiContext& g = *GImGui;
    // As ImGui's own: leaving the menu layer gives the focus back to the window under the bar.
    if (g.CurrentWindow == g.NavWindow && g.NavLayer == ImGuiNavLayer_Main && !g.NavAnyRequest)
        ImGui::FocusTopMostWindowUnderOne(g.NavWindow, nullptr);
    ImGui::End();
}

// The current window, after checking that the script opened it and `isKind` holds for its flags;
// otherwise throws "ImGui.<fn>: no <what> was begun by this script" or "the current window is not a
// <what>".
ImGuiWindow* requireOwnWindow(const char* fn, const char* what, bool (*isKind)(const ImGuiWindow*)) {
    if (!openedByScript()) fail(fn, std::string("no ") + what + " was begun by this script");
    ImGuiWindow* window = GImGui->CurrentWindow;
    if (!isKind(window)) fail(fn, std::string("the current window is not a ") + what);
    return window;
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

void requireFirstColorWidget(const char* fn, const char* label) {
    // The frame it was last drawn in, in the window's own storage, under a key derived from its
    // identifier (the identifier itself may hold a tree node's state).
    ImGuiContext& g = *GImGui;
    const ImGuiID id = g.CurrentWindow->GetID(label);
    int* drawn = g.CurrentWindow->StateStorage.GetIntRef(ImHashStr("colour widget", 0, id), -1);
    if (*drawn == g.FrameCount)
        fail(fn, "a colour editor or picker of this label was already drawn in this window in this frame");
    *drawn = g.FrameCount;
}

void requireWindowNotOpen(const char* fn, const char* name, int kindFlags) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window == nullptr) return;
    for (const ImGuiWindowStackData& open : g.CurrentWindowStack)
        if (open.Window == window)
            throw std::runtime_error(std::string("ImGui.") + fn + ": the window is already open");
    if (window->Active && windowKind(window->Flags) != windowKind(kindFlags))
        fail(fn, "the window was begun as another kind of window in this frame");
    // ImGui's open popups keep their windows, and it aborts when it finds one that is no popup anymore.
    if (!(kindFlags & ImGuiWindowFlags_Popup))
        for (const ImGuiPopupData& popup : g.OpenPopupStack)
            if (popup.Window == window) fail(fn, "the window is an open popup");
}

void requireChildNotOpen(const char* fn, const char* childName, ImGuiID id) {
    // The name ImGui gives a child window, written into its text buffer: a long one is cut, and may then
    // be the parent's own.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08X", id);
    std::string title = std::string(GImGui->CurrentWindow->Name) + "/";
    if (childName != nullptr) title += std::string(childName) + "_";
    title += suffix;
    title.resize(std::min(title.size(), sizeof(GImGui->TempBuffer) - 1));
    requireWindowNotOpen(fn, title.c_str(), ImGuiWindowFlags_ChildWindow);
}

void requirePopupNotOpen(const char* fn, ImGuiID id) {
    char name[20];
    std::snprintf(name, sizeof name, "##Popup_%08x", id);
    requireWindowNotOpen(fn, name, ImGuiWindowFlags_Popup);
}

void requireMenuNotOpen(const char* fn) {
    ImGuiContext& g = *GImGui;
    char name[20];
    std::snprintf(name, sizeof name, "##Menu_%02d", g.BeginMenuCount);
    int kind = ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildMenu;
    if (g.CurrentWindow->Flags & ImGuiWindowFlags_ChildMenu) kind |= ImGuiWindowFlags_ChildWindow;
    requireWindowNotOpen(fn, name, kind);
}

void requireTooltipNotOpen(const char* fn, bool override) {
    ImGuiContext& g = *GImGui;
    char name[20];
    std::snprintf(name, sizeof name, "##Tooltip_%02d", g.TooltipOverrideCount);
    // SetTooltip moves on to the next name while the current one is in use in this frame.
    if (override)
        if (ImGuiWindow* window = ImGui::FindWindowByName(name); window != nullptr && window->Active)
            std::snprintf(name, sizeof name, "##Tooltip_%02d", g.TooltipOverrideCount + 1);
    requireWindowNotOpen(fn, name, ImGuiWindowFlags_Tooltip);
}

void requireMainMenuBarNotOpen(const char* fn) {
    requireWindowNotOpen(fn, mainMenuBarName, 0);
    ImGuiWindow* window = ImGui::FindWindowByName(mainMenuBarName);
    if (window != nullptr && window->Active && !(window->Flags & ImGuiWindowFlags_MenuBar))
        fail(fn, "the main menu bar's window was begun without a menu bar in this frame");
}

void requireComboNotOpen(const char* fn) {
    char name[20];
    std::snprintf(name, sizeof name, "##Combo_%02d", GImGui->BeginPopupStack.Size);
    requireWindowNotOpen(fn, name, ImGuiWindowFlags_Popup);
}

void requireScriptWindowName(const char* fn, const char* name) {
    for (const char* prefix : {"##Popup_", "##Menu_", "##Tooltip_", "##Combo_"})
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            fail(fn, "the name is one ImGui gives its own windows");
}

void markWindowWritten() {
    ImGui::GetCurrentWindow();
}

void windowOpened(bool listBox) {
    ImGuiScriptScope* scope = ImGuiScriptScope::current();
    if (scope == nullptr) return;
    Mark mark = currentMark();
    mark.listBox = listBox;
    scope->windowOpened(mark);
}

void requireScope(const char* fn) {
    if (ImGuiScriptScope::current() == nullptr) fail(fn, "not available outside a script scope");
}

void levelOpened(Level level, bool pushedId) {
    if (ImGuiScriptScope* scope = ImGuiScriptScope::current()) scope->levelOpened(level, pushedId);
}

bool innermostLevelIs(Level level) {
    ImGuiScriptScope* scope = ImGuiScriptScope::current();
    if (scope == nullptr) return false;
    int index = windowMarkIndex(*scope);
    const auto& marks = scope->marks();
    return index >= 0 && static_cast<int>(marks.size()) - 1 > index && marks.back().level == level &&
           isCurrent(marks.back());
}

void endLevel(const char* fn, Level level, const std::string& missing) {
    ImGuiScriptScope* scope = ImGuiScriptScope::current();
    if (scope == nullptr) fail(fn, missing);
    int index = windowMarkIndex(*scope);
    const auto& marks = scope->marks();
    int found = -1;
    for (int k = static_cast<int>(marks.size()) - 1; index >= 0 && k > index; --k)
        if (marks[k].level == level) {
            found = k;
            break;
        }
    if (found < 0) fail(fn, missing);
    closeLevelsAfter(*scope, found, true);
    closeInnermostLevel(*scope, false);
}

void endWindow(const char* fn, bool child) {
    ImGuiContext& g = *GImGui;
    std::string name = std::string("ImGui.") + fn;
    if (!openedByScript()) throw std::runtime_error(name + ": no window was begun by this script");
    ImGuiWindow* window = g.CurrentWindow;
    if (window->Flags & ImGuiWindowFlags_Popup)
        throw std::runtime_error(name + ": the current window is a popup (its own end function ends it)");
    if (window->Flags & ImGuiWindowFlags_Tooltip)
        throw std::runtime_error(name + ": the current window is a tooltip (EndTooltip ends it)");
    if (std::strcmp(window->Name, mainMenuBarName) == 0 && window->DC.MenuBarAppending)
        throw std::runtime_error(name + ": the current window is the main menu bar (EndMainMenuBar ends it)");
    bool isChild = (window->Flags & ImGuiWindowFlags_ChildWindow) != 0;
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
    // In a scope the list box is known; a child window after some other group (a menu bar's) is none.
    if (ImGuiScriptScope* scope = ImGuiScriptScope::current()) {
        int index = windowMarkIndex(*scope);
        listBox = listBox && index > 0 && scope->marks()[index].listBox;
    }
    if (!listBox)
        throw std::runtime_error(std::string("ImGui.") + fn + ": no list box was begun by this script");
    closeWindow(ImGuiScriptScope::current(), [] { ImGui::ListBoxFooter(); });
}

void endPopup(const char* fn) {
    requireOwnWindow(fn, "popup", [](const ImGuiWindow* w) {
        return (w->Flags & ImGuiWindowFlags_Popup) && !(w->Flags & ImGuiWindowFlags_ChildMenu);
    });
    closeWindow(ImGuiScriptScope::current(), [] { ImGui::EndPopup(); });
}

void endMenu(const char* fn) {
    requireOwnWindow(fn, "menu",
                     [](const ImGuiWindow* w) { return (w->Flags & ImGuiWindowFlags_ChildMenu) != 0; });
    closeWindow(ImGuiScriptScope::current(), [] { ImGui::EndMenu(); });
}

void endTooltip(const char* fn) {
    requireOwnWindow(fn, "tooltip",
                     [](const ImGuiWindow* w) { return (w->Flags & ImGuiWindowFlags_Tooltip) != 0; });
    closeWindow(ImGuiScriptScope::current(), [] { ImGui::EndTooltip(); });
}

void endMainMenuBar(const char* fn) {
    requireOwnWindow(fn, "main menu bar",
                     [](const ImGuiWindow* w) { return std::strcmp(w->Name, mainMenuBarName) == 0; });
    ImGuiScriptScope* scope = ImGuiScriptScope::current();
    if (scope != nullptr) {
        // Its menu bar ends as part of it; what is open inside the menu bar first.
        int index = windowMarkIndex(*scope);
        const auto& marks = scope->marks();
        for (int k = static_cast<int>(marks.size()) - 1; index >= 0 && k > index; --k)
            if (marks[k].level == Level::MenuBar) {
                closeLevelsAfter(*scope, k, true);
                closeInnermostLevel(*scope, false);
                break;
            }
    }
    closeWindow(scope, &endMainMenuBarWindow);
}

void keepOpenModalsBlocking() {
    for (const ImGuiPopupData& popup : GImGui->OpenPopupStack)
        if (popup.Window != nullptr && (popup.Window->Flags & ImGuiWindowFlags_Modal))
            popup.Window->WasActive = true;
}

void mainMenuBarOpened() {
    ImGuiScriptScope* scope = ImGuiScriptScope::current();
    if (scope == nullptr) return;
    scope->windowOpened(beginSizes());
    scope->levelOpened(Level::MenuBar, false);
}

bool menuBarOpen() {
    return GImGui->CurrentWindow->DC.MenuBarAppending;
}

ImGuiID lastItemId() {
    return GImGui->LastItemData.ID;
}

ImVec2 mousePosOnOpeningCurrentPopup() {
    ImGuiContext& g = *GImGui;
    // ImGui reads the open-popup record at the current popup's level, which CloseCurrentPopup has
    // already removed while the popup is still being drawn; the begun popup's own copy has the same.
    if (g.BeginPopupStack.Size > g.OpenPopupStack.Size) return g.BeginPopupStack.back().OpenMousePos;
    return ImGui::GetMousePosOnOpeningCurrentPopup();
}

void columns(const char* fn, int count, const char* id, bool border) {
    ImGuiWindow* window = GImGui->CurrentWindow;
    ImGuiOldColumns* current = window->DC.CurrentColumns;
    const int flags = border ? 0 : ImGuiOldColumnFlags_NoBorder;
    // What ImGui leaves as it is: the same columns again, or one column without columns.
    if (current != nullptr ? current->Count == count && current->Flags == flags : count == 1) return;
    requireScope(fn);
    if (current != nullptr)
        endLevel(fn, Level::Columns, "the columns in this window were not begun by this script");
    if (count != 1) {
        ImGui::Columns(count, id, border);
        levelOpened(Level::Columns, false);
    }
}

bool columnsActive() {
    return GImGui->CurrentWindow->DC.CurrentColumns != nullptr;
}

void logToFile(const char* fn, int depth, const char* filename) {
    ImGuiContext& g = *GImGui;
    if (g.LogEnabled) return;
    if (filename == nullptr) filename = g.IO.LogFilename;
    if (filename == nullptr || filename[0] == '\0') return;
    // ImGui aborts when the file does not open; the rest is its own LogToFile.
    std::FILE* file = std::fopen(filename, "ab");
    if (file == nullptr)
        fail(fn, std::string("cannot open the log file '") + filename + "': " + std::strerror(errno));
    ImGui::LogBegin(ImGuiLogType_File, depth);
    g.LogFile = file;
}

void logButtons(const char* fn) {
    // ImGui's LogButtons, whose file button would open the default log file through its own LogToFile.
    ImGuiContext& g = *GImGui;
    ImGui::PushID("LogButtons");
    const bool toTty = ImGui::Button("Log To TTY");
    ImGui::SameLine();
    const bool toFile = ImGui::Button("Log To File");
    ImGui::SameLine();
    const bool toClipboard = ImGui::Button("Log To Clipboard");
    ImGui::SameLine();
    ImGui::PushAllowKeyboardFocus(false);
    ImGui::SetNextItemWidth(80.0f);
    ImGui::SliderInt("Default Depth", &g.LogDepthToExpandDefault, 0, 9, nullptr);
    ImGui::PopAllowKeyboardFocus();
    ImGui::PopID();
    if (toTty) ImGui::LogToTTY();
    if (toFile) logToFile(fn, -1, nullptr);
    if (toClipboard) ImGui::LogToClipboard();
}

void requireOwnId(const char* fn) {
    Mark now = currentMark();
    Mark floor = floorMark();
    if ((now.ids - floor.ids) - (now.treeDepth - floor.treeDepth) < 1)
        throw std::runtime_error(std::string("ImGui.") + fn + ": no ID was pushed in this window");
}

void requireFontTexture(const char* fn) {
    if (GImGui->CurrentWindow->DrawList->_TextureIdStack.Size == 0)
        fail(fn, "the fonts left were pushed in other windows, whose drawing holds their textures");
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
    logAtEntry_ = GImGui->LogEnabled;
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
        while (marks_.size() > 1) closeInnermostLevel(*this, true);
        popTo(marks_.front());
        // A log the script started; ImGui itself finishes one when a window ends.
        if (!logAtEntry_ && g.LogEnabled) ImGui::LogFinish();
        // For the caller's windows after the script.
        imgui::keepOpenModalsBlocking();
    }
    active_ = false;
}

void ImGuiScriptScope::windowOpened() {
    if (active_) marks_.push_back(imgui::currentMark());
}

void ImGuiScriptScope::windowOpened(const Mark& mark) {
    if (active_) {
        marks_.push_back(mark);
        marks_.back().level = Level::Window;
    }
}

void ImGuiScriptScope::levelOpened(Level level, bool pushedId) {
    if (!active_) return;
    marks_.push_back(imgui::currentMark());
    marks_.back().level = level;
    marks_.back().pushedId = pushedId;
}

void ImGuiScriptScope::windowClosed(const void* window) {
    for (std::size_t i = marks_.size(); i-- > 1;)
        if (marks_[i].level == Level::Window && marks_[i].window == window) {
            dropMarks(i);
            return;
        }
}

void ImGuiScriptScope::dropMarks(std::size_t index) {
    if (index >= 1 && index < marks_.size()) marks_.resize(index);
}

ImGuiScriptScope::Mark ImGuiScriptScope::windowMark() const {
    Mark now = imgui::currentMark();
    if (active_)
        for (auto m = marks_.rbegin(); m != marks_.rend(); ++m)
            if (m->window == now.window && m->depth == now.depth) return *m;
    return now;
}

} // namespace lua
