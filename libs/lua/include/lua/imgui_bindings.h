// The Lua table `ImGui` with which scripted panels draw, the enumeration tables scripts take flags and
// indices from, the canvas origin, and the scope every script call that may draw runs in.
//
// Index
//   - Registration: registerImGuiBindings, createImGuiTable, bindCanvasPositionFunctions,
//     registerImGuiEnums
//   - Canvas origin: setLuaDrawOrigin, luaDrawOriginX, luaDrawOriginY
//   - ImGuiScriptScope
//
// Every function of the table acts on the current ImGui context and raises a Lua error naming itself
// ("ImGui.Text: no ImGui frame is open") when there is none or no frame is open. Calls that ImGui itself
// would answer by aborting the program (an End without a window, a pop with nothing pushed, an index
// beyond its tables, a mouse button beyond the last) raise a Lua error instead.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace lua {

// ---- Registration ------------------------------------------------------------------------------------

// Builds the ImGui table: createImGuiTable, then bindCanvasPositionFunctions. The editor's registration
// calls it first, once, before any script runs. Throws std::runtime_error when Lua fails (out of memory).
void registerImGuiBindings(lua_State* L);
// Registers the enumeration tables, then stores a new table in the global `ImGui` (replacing what it
// held) and sets every function into it.
void createImGuiTable(lua_State* L);
// Sets the ten functions that work in canvas coordinates into the global `ImGui`, replacing the entries
// of the same names: SetWindowPos, SetNextWindowPos, SetCursorScreenPos, IsMouseHoveringRect,
// GetWindowPos, GetCursorScreenPos, GetItemRectMin, GetItemRectMax, GetMousePos,
// GetMousePosOnOpeningCurrentPopup.
void bindCanvasPositionFunctions(lua_State* L);
// The nineteen read-only enumeration tables (ImGuiWindowFlags ... ImGuiMouseCursor), each stored in the
// global of its name.
void registerImGuiEnums(lua_State* L);

// ---- Canvas origin -----------------------------------------------------------------------------------

// The top-left corner of the canvas area in ImGui's coordinates, process-wide, (0, 0) until first set.
// The shell sets it once per frame; the canvas-coordinate functions read it at every call.
void setLuaDrawOrigin(float x, float y);
float luaDrawOriginX();
float luaDrawOriginY();

// ---- ImGuiScriptScope --------------------------------------------------------------------------------

// Put around every script call that may use the ImGui table. It records the window depth and the sizes
// of ImGui's stacks at entry, and a mark for each window (popups, menus and tooltips included) and each
// level inside a window (menu bar, tab bar, tab item, columns) the script opens; the binding's End…,
// EndGroup and Pop… functions refuse to close what was opened before it, and pops stop at the innermost
// level. When it ends, even after a script error, it closes what the script left open: the levels and
// windows it opened, innermost first, popping what was pushed in each, then what it pushed at the entry
// level, and it finishes a log the script started, so that ImGui's own checks at the end of the window
// or the frame never fail. Scopes nest. Outside any scope (and in a scope made without an open frame, or
// closed) a script may end any window but the frame's own fallback window and pop down to what each
// window began with, and cannot open menu bars, tab bars, tab items or columns.
class ImGuiScriptScope {
public:
    ImGuiScriptScope();
    // Runs close() and stops being the current scope.
    ~ImGuiScriptScope();
    ImGuiScriptScope(const ImGuiScriptScope&) = delete;
    ImGuiScriptScope& operator=(const ImGuiScriptScope&) = delete;

    // Closes what the script left open (see above); later calls do nothing.
    void close();

    // What was closed for the script, one line each ("Recovered from missing PopID() in 'w'"), filled
    // when the scope ends and by End or EndChild with something still open in their window.
    const std::vector<std::string>& recovered() const { return recovered_; }

    // What a mark stands for: a window (the first mark: the scope's entry), or a level the script opened
    // inside the current window, which ImGui closes with an end function of its own.
    enum class Level : std::uint8_t { Window, MenuBar, TabBar, TabItem, Columns };

    // The sizes of ImGui's stacks: at the entry of a scope, as each window the script opened began, and
    // right after each level it opened.
    struct Mark {
        const void* window = nullptr; // ImGui's window
        int depth = 0;                // windows on ImGui's window stack
        int ids = 0, colors = 0, styleVars = 0, fonts = 0, focusScopes = 0, groups = 0, itemFlags = 0;
        int itemWidths = 0, textWrapPositions = 0, clipRects = 0, treeDepth = 0;
        Level level = Level::Window;
        bool pushedId = false; // a tab item that pushed its identifier
        bool listBox = false;  // a window that is a list box's frame, inside the list box's group
    };

    // For the binding: the innermost scope that recorded an entry (made while a frame was open and not
    // yet closed), or null.
    static ImGuiScriptScope* current();
    // For the binding: a window was opened (it is the current window); remember its mark, the sizes now
    // or the given ones.
    void windowOpened();
    void windowOpened(const Mark& mark);
    // For the binding: a level was opened in the current window; remember the sizes now.
    void levelOpened(Level level, bool pushedId);
    // For the binding: `window` (ImGui's) was ended; forgets its mark and the levels in it.
    void windowClosed(const void* window);
    // For the binding: the innermost mark of the current window (a level, its own, or the entry mark at
    // the entry level); for a window the scope does not know, the sizes now (nothing may be popped).
    Mark windowMark() const;
    const Mark& entryMark() const { return marks_.front(); }
    // For the binding: every mark, the entry first; and forgetting mark `index` with every later one.
    const std::vector<Mark>& marks() const { return marks_; }
    void dropMarks(std::size_t index);
    bool active() const { return active_; }
    void addRecovered(std::string line) { recovered_.push_back(std::move(line)); }

private:
    bool active_ = false;
    bool logAtEntry_ = false;
    ImGuiScriptScope* outer_ = nullptr;
    std::vector<Mark> marks_; // marks_[0] is the entry mark
    std::vector<std::string> recovered_;
};

} // namespace lua
