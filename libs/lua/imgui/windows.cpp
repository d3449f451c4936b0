// Windows, child windows, content region and scrolling, parameter stacks, cursor and layout, and
// identifiers: one form table per name.
#include "tables.h"

#include "forms.h"
#include "guard.h"

#include <imgui.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace lua::imgui {

namespace {

// ImGui takes only 0 or a single condition bit.
int condition(const Call& c, int k) {
    // The value is checked here, before ImGui sees it, because ImGui asserts on a condition with
    // more than one bit set.
    int cond = c.i(k);
    // Combined bits are refused: ImGuiCond_Always is 1 and ImGuiCond_Once is 2, so 3 matches none
    // of the comparisons and fails. 0 passes and ImGui treats it as Always.
    if (cond != 0 && cond != ImGuiCond_Always && cond != ImGuiCond_Once && cond != ImGuiCond_FirstUseEver &&
        cond != ImGuiCond_Appearing)
        c.fail("no condition " + std::to_string(cond));
    return cond;
}

// The scroll ratio: a fraction of the window, as ImGui requires.
float ratio(const Call& c, int k) {
    float r = c.f(k);
    // The test is a negated range rather than two "outside" comparisons so that NaN, which fails
    // both comparisons, is refused too. The ends 0 and 1 are accepted.
    if (!(r >= 0.0f && r <= 1.0f)) c.fail("ratio " + std::to_string(r) + " is outside 0 to 1");
    return r;
}

// Form 0 is the name alone and gives one result, the visibility. Forms 1 and 2 add the open flag,
// then the window flags, and give two results. When the window is reported as not open, no window
// is left for the script to end. When it is open but not visible, the script still has to call
// End.
int begin(Call& c) {
    // With an open flag of false nothing is called, so nothing can be refused either.
    if (c.form > 0 && !c.b(1)) return c.push(false) + c.push(false);
    // ImGui asserts on an empty name. This and the two checks after it have to come before
    // ImGui::Begin, since a failure after it would leave a window on ImGui's stack.
    if (c.s(0)[0] == '\0') c.fail("a window needs a name");
    requireScriptWindowName(c.name, c.s(0));
    requireWindowNotOpen(c.name, c.s(0), 0);
    if (c.form == 0) {
        bool visible = ImGui::Begin(c.s(0), nullptr, 0);
        // Recorded whatever Begin returned: ImGui puts a collapsed or clipped window on its stack
        // as well, and that window needs its End.
        windowOpened();
        return c.push(visible);
    }
    // It can start as true because a false flag has already returned above. ImGui sets it to false
    // when the user clicks the close button.
    bool open = true;
    bool visible = ImGui::Begin(c.s(0), &open, topLevelWindowFlags(c.i(2)));
    // This has to precede the test of open, because the branch below ends the window through the
    // same bookkeeping that End uses.
    windowOpened();
    if (!open) {
        // The close button was clicked in this frame, yet Begin has still pushed the window. It is
        // ended here, so the script sees the same two false results as for a flag of false and
        // calls End in neither case.
        endWindow(c.name, false);
        return c.push(false) + c.push(false);
    }
    return c.push(true) + c.push(visible);
}

// The inclusive upper limit for SetWindowFontScale. The error text there spells out 100 by hand,
// so the two have to change together.
constexpr float maxFontScale = 100.0f;

// Adapters shared by the canvas and the plain versions of a name.
template <bool Canvas>
int getWindowPos(Call& c) {
    return c.push(fromImGui(ImGui::GetWindowPos(), Canvas));
}
template <bool Canvas>
int setNextWindowPos(Call& c) {
    // The pivot in slots 3 and 4 is a fraction of the window size, not a position, so it skips the
    // coordinate conversion. The binding takes 2, 3 or 5 arguments, so half a pivot cannot be
    // given.
    ImGui::SetNextWindowPos(toImGui(c.vec2(0), Canvas), condition(c, 2), c.vec2(3));
    return 0;
}
template <bool Canvas>
int setWindowPos(Call& c) {
    // Arguments are read by slot, not by position in the call. SetWindowPos(10, 20) fills slots 1
    // and 2 and leaves the name slot empty, so vec2(1) is (10, 20) with or without a name.
    ImVec2 pos = toImGui(c.vec2(1), Canvas);
    // Forms 2 and 3 in the binding are the ones that include slot 0, the name. The others move the
    // current window. Reordering the form lists would break this test.
    if (c.form >= 2)
        ImGui::SetWindowPos(c.s(0), pos, condition(c, 3));
    else
        ImGui::SetWindowPos(pos, condition(c, 3));
    return 0;
}
template <bool Canvas>
int getCursorScreenPos(Call& c) {
    return c.push(fromImGui(ImGui::GetCursorScreenPos(), Canvas));
}
template <bool Canvas>
int setCursorScreenPos(Call& c) {
    ImGui::SetCursorScreenPos(toImGui(c.vec2(0), Canvas));
    return 0;
}

// Font handles: a full userdata holding the ImFont pointer, with a protected metatable.
constexpr const char* fontMetatable = "lua.imgui.ImFont";

// Gives the script a handle to the current font, or nil if there is none. The handle holds a bare
// pointer and owns nothing, so it can outlive the font, which is why pushFont looks the pointer up
// again. Two calls make two separate userdata, which do not compare equal in Lua even for the same
// font.
int getFont(Call& c) {
    ImFont* font = ImGui::GetFont();
    if (font == nullptr) {
        lua_pushnil(c.L);
        return 1;
    }
    *static_cast<ImFont**>(lua_newuserdata(c.L, sizeof(ImFont*))) = font;
    // The metatable is the mark by which pushFont recognises a handle, so registerFontHandle must
    // have run on this Lua state first.
    luaL_getmetatable(c.L, fontMetatable);
    lua_setmetatable(c.L, -2);
    return 1;
}

// Accepts nil or a handle from getFont. Each path either pushes exactly one font or fails, so a
// successful PushFont can be paired with one PopFont.
int pushFont(Call& c) {
    int index = c.index(0);
    // Index 0 stands for an argument that was not given and is tested first, as it is not a valid
    // stack index for Lua. ImGui takes a null font as a request for the default one.
    if (index == 0 || lua_isnoneornil(c.L, index)) {
        ImGui::PushFont(nullptr);
        return 0;
    }
    ImFont* font = nullptr;
    // Light userdata has a different type and is excluded, since its pointer does not lead to a
    // stored ImFont pointer. lua_getmetatable pushes nothing when there is no metatable, so the
    // pop belongs inside this block.
    if (lua_type(c.L, index) == LUA_TUSERDATA && lua_getmetatable(c.L, index)) {
        luaL_getmetatable(c.L, fontMetatable);
        // The block is read as an ImFont pointer only after its metatable proves to be the very
        // same table. Userdata from another library could be smaller or hold something else.
        if (lua_rawequal(c.L, -1, -2)) font = *static_cast<ImFont**>(lua_touserdata(c.L, index));
        // Removes both metatables, the value's own and the registered one, to leave the stack as
        // it was.
        lua_pop(c.L, 2);
    }
    if (font == nullptr) c.fail("a font from GetFont or nil expected");
    // The search compares addresses only, and IsLoaded is called only if the address was found. A
    // handle kept after its font left the atlas is therefore refused without being dereferenced.
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    if (std::find(fonts.begin(), fonts.end(), font) == fonts.end() || !font->IsLoaded())
        c.fail("the font is not in the current font atlas");
    ImGui::PushFont(font);
    return 0;
}

// The forms are a whole text, a text with an end text, and an integer, in that order. The integer
// has slot 2 to itself, so form 2 reads nothing from the text slots.
int pushID(Call& c) {
    if (c.form == 2) {
        ImGui::PushID(c.i(2));
    } else {
        // Only form 1 has a second text. For form 0 the -1 asks textUpTo for the whole string.
        std::string_view t = textUpTo(c, 0, c.form == 1 ? 1 : -1);
        ImGui::PushID(t.data(), t.data() + t.size());
    }
    return 0;
}

using M = Mark;

// The style colours of the docking branch, which the linked ImGui lacks; the colours after them are
// numbered two lower there.
constexpr int dockingPreview = 38;
constexpr int dockingEmptyBg = 39;
// Colours from 40 to 54 as scripts number them are 38 to 52 in the linked ImGui.
constexpr int firstShiftedColor = 40;
constexpr int lastColor = 54;
constexpr int shiftedColorGap = 2;

} // namespace

// Removes flags silently instead of failing, so a script that passes them still gets its window.
// Child windows use this directly, since ImGui adds the child flag itself in BeginChild.
int windowFlags(int flags) {
    // The flags ImGui keeps for itself (Begin aborts on some of them) and the two docking flags the
    // linked ImGui does not have.
    constexpr int internalWindowFlags = ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip |
                                        ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal |
                                        ImGuiWindowFlags_ChildMenu;
    // The shifts bind tighter than the bitwise or, so this is a mask of bits 21 and 29.
    constexpr int dockingWindowFlags = 1 << 21 | 1 << 29;
    return flags & ~(internalWindowFlags | dockingWindowFlags);
}

// ImGui accepts NavFlattened only on child windows and asserts when a top-level window has it.
// That is why Begin filters through here while BeginChild and BeginChildFrame keep the flag.
int topLevelWindowFlags(int flags) {
    return windowFlags(flags) & ~ImGuiWindowFlags_NavFlattened;
}

// Translates a script's colour number to the linked ImGui's. A result of -1 means a known colour
// that does not exist there, and callers must handle it before using the result as an index.
int styleColor(const Call& c, int k) {
    int idx = c.i(k);
    // Numbers 0 to 37 are the same in both numberings.
    if (idx >= 0 && idx < dockingPreview) return idx;
    if (idx == dockingPreview || idx == dockingEmptyBg) return -1;
    // For example 40 becomes 38 and 54 becomes 52, which closes the gap left by the two docking
    // colours.
    if (idx >= firstShiftedColor && idx <= lastColor) return idx - shiftedColorGap;
    // Negative numbers and those above 54 end here. The function has no return after this call, so
    // it relies on fail not returning.
    c.fail("no style colour " + std::to_string(idx));
}

// In C++ the end of a text is a pointer into it; a script gives the remaining text instead. With
// "Save##1" and "##1" the result is "Save". An end that is empty, longer than the text or not its
// suffix leaves the text whole. The view borrows the argument's characters and, when cut, has no
// terminator at its end, so callers pass both ends on.
std::string_view textUpTo(const Call& c, int k, int endK) {
    std::string_view first(c.s(k));
    if (endK < 0) return first;
    std::string_view end(c.s(endK));
    if (end.size() <= first.size() && first.substr(first.size() - end.size()) == end)
        return first.substr(0, first.size() - end.size());
    return first;
}

// Each entry holds a name, its parameter slots with defaults, the accepted combinations of slots,
// and an adapter returning the number of Lua results. c.form is the position of the matched
// combination in that list, so adapters that test it depend on the order of the list.
void addWindowFunctions(std::vector<Binding>& out) {
    const std::vector<Binding> bindings = {
        // Windows
        {"Begin", {text(), boolean(true), integer()}, prefixes({1, 2, 3}), &begin},
        {"End",
         {},
         all(0),
         [](Call& c) {
             // The second argument tells a plain window from a child: false here, true in EndChild
             // and EndChildFrame.
             endWindow(c.name, false);
             return 0;
         }},
        {"BeginChild",
         {text(), num(), num(), boolean(), integer()},
         prefixes({1, 2, 3, 4, 5}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // GetID hashes the label with the current identifier stack, so the same label under
             // another PushID counts as a different child.
             requireChildNotOpen(c.name, c.s(0), ImGui::GetID(c.s(0)));
             bool visible = ImGui::BeginChild(c.s(0), c.vec2(1), c.b(3), windowFlags(c.i(4)));
             // Recorded even if the child is not visible, because ImGui requires EndChild in that
             // case as well.
             windowOpened();
             return c.push(visible);
         }},
        {"EndChild",
         {},
         all(0),
         [](Call& c) {
             endWindow(c.name, true);
             return 0;
         }},
        {"BeginChildFrame",
         {id(), num(), num(), integer()},
         prefixes({3, 4}),
         [](Call& c) {
             // ImGui asserts on a child identifier of 0, so it is refused before any of the calls
             // below.
             if (c.id(0) == 0) c.fail("identifier 0 names no window");
             requireItemId(c.name, c.id(0));
             // A child frame has no label, so only its identifier is passed.
             requireChildNotOpen(c.name, nullptr, c.id(0));
             markWindowWritten();
             bool visible = ImGui::BeginChildFrame(c.id(0), c.vec2(1), windowFlags(c.i(3)));
             windowOpened();
             return c.push(visible);
         }},
        {"EndChildFrame",
         {},
         all(0),
         [](Call& c) {
             // Ended as a child, like EndChild, since ImGui's child frame is a child window with
             // frame styling.
             endWindow(c.name, true);
             return 0;
         }},
        {"IsWindowAppearing", {}, all(0), [](Call& c) { return c.push(ImGui::IsWindowAppearing()); }},
        {"IsWindowCollapsed", {}, all(0), [](Call& c) { return c.push(ImGui::IsWindowCollapsed()); }},
        {"IsWindowFocused",
         {integer()},
         prefixes({0, 1}),
         [](Call& c) { return c.push(ImGui::IsWindowFocused(c.i(0))); }},
        // AllowWhenOverlapped and AllowWhenDisabled belong to item queries: ImGui aborts when a window query
        // gets them.
        {"IsWindowHovered",
         {integer()},
         prefixes({0, 1}),
         [](Call& c) {
             constexpr int itemOnly =
                 ImGuiHoveredFlags_AllowWhenOverlapped | ImGuiHoveredFlags_AllowWhenDisabled;
             return c.push(ImGui::IsWindowHovered(c.i(0) & ~itemOnly));
         }},
        // The linked ImGui has no per-window DPI scale: every window is at scale 1.
        {"GetWindowDpiScale", {}, all(0), [](Call& c) { return c.push(1.0f); }},
        {"GetWindowWidth", {}, all(0), [](Call& c) { return c.push(ImGui::GetWindowWidth()); }},
        {"GetWindowHeight", {}, all(0), [](Call& c) { return c.push(ImGui::GetWindowHeight()); }},
        {"GetWindowSize", {}, all(0), [](Call& c) { return c.push(ImGui::GetWindowSize()); }},
        {"GetWindowPos", {}, all(0), &getWindowPos<false>},
        {"SetNextWindowPos",
         {num(), num(), integer(), num(), num()},
         prefixes({2, 3, 5}),
         &setNextWindowPos<false>},
        {"SetNextWindowSize",
         {num(), num(), integer()},
         prefixes({2, 3}),
         [](Call& c) {
             // condition runs while the arguments are evaluated, so a bad value fails before ImGui
             // stores anything for the next window.
             ImGui::SetNextWindowSize(c.vec2(0), condition(c, 2));
             return 0;
         }},
        {"SetNextWindowSizeConstraints",
         {num(), num(), num(), num()},
         all(4),
         [](Call& c) {
             ImGui::SetNextWindowSizeConstraints(c.vec2(0), c.vec2(2));
             return 0;
         }},
        {"SetNextWindowContentSize",
         {num(), num()},
         all(2),
         [](Call& c) {
             ImGui::SetNextWindowContentSize(c.vec2(0));
             return 0;
         }},
        {"SetNextWindowCollapsed",
         {boolean(), integer()},
         prefixes({1, 2}),
         [](Call& c) {
             ImGui::SetNextWindowCollapsed(c.b(0), condition(c, 1));
             return 0;
         }},
        {"SetNextWindowFocus",
         {},
         all(0),
         [](Call&) {
             ImGui::SetNextWindowFocus();
             return 0;
         }},
        {"SetNextWindowBgAlpha",
         {num()},
         all(1),
         [](Call& c) {
             ImGui::SetNextWindowBgAlpha(c.f(0));
             return 0;
         }},
        {"SetWindowPos",
         {text(), num(), num(), integer()},
         {{1, 2}, {1, 2, 3}, {0, 1, 2}, {0, 1, 2, 3}},
         &setWindowPos<false>},
        {"SetWindowSize",
         {text(), num(), num(), integer()},
         {{1, 2}, {1, 2, 3}, {0, 1, 2}, {0, 1, 2, 3}},
         [](Call& c) {
             // Slots and forms are laid out as for SetWindowPos: forms 2 and 3 carry the name, and
             // the size starts at slot 1 in each form.
             if (c.form >= 2)
                 ImGui::SetWindowSize(c.s(0), c.vec2(1), condition(c, 3));
             else
                 ImGui::SetWindowSize(c.vec2(1), condition(c, 3));
             return 0;
         }},
        {"SetWindowCollapsed",
         {text(), boolean(), integer()},
         {{1}, {1, 2}, {0, 1}, {0, 1, 2}},
         [](Call& c) {
             // The new state stays in slot 1 and the condition in slot 2, with or without the name
             // in slot 0.
             if (c.form >= 2)
                 ImGui::SetWindowCollapsed(c.s(0), c.b(1), condition(c, 2));
             else
                 ImGui::SetWindowCollapsed(c.b(1), condition(c, 2));
             return 0;
         }},
        {"SetWindowFocus",
         {text()},
         prefixes({0, 1}),
         [](Call& c) {
             if (c.form == 1)
                 ImGui::SetWindowFocus(c.s(0));
             else
                 ImGui::SetWindowFocus();
             return 0;
         }},
        {"SetWindowFontScale",
         {num()},
         all(1),
         [](Call& c) {
             // ImGui aborts on a scale of 0 or less; a font scaled to millions of pixels makes its
             // drawing index its tables with a garbage int.
             if (!(c.f(0) > 0.0f && c.f(0) <= maxFontScale))
                 c.fail("scale " + std::to_string(c.f(0)) + " is outside (0, 100]");
             // The check above is a negated range, so NaN is refused along with 0, negative scales
             // and anything over the limit.
             ImGui::SetWindowFontScale(c.f(0));
             return 0;
         }},

        // Content region and scrolling
        {"GetContentRegionMax", {}, all(0), [](Call& c) { return c.push(ImGui::GetContentRegionMax()); }},
        {"GetWindowContentRegionMin",
         {},
         all(0),
         [](Call& c) { return c.push(ImGui::GetWindowContentRegionMin()); }},
        {"GetWindowContentRegionMax",
         {},
         all(0),
         [](Call& c) { return c.push(ImGui::GetWindowContentRegionMax()); }},
        {"GetContentRegionAvail", {}, all(0), [](Call& c) { return c.push(ImGui::GetContentRegionAvail()); }},
        {"GetWindowContentRegionWidth",
         {},
         all(0),
         [](Call& c) {
             // Both edges are relative to the window, so their difference is the width: a minimum
             // of 8 and a maximum of 292 give 284.
             return c.push(ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x);
         }},
        {"GetScrollX", {}, all(0), [](Call& c) { return c.push(ImGui::GetScrollX()); }},
        {"GetScrollY", {}, all(0), [](Call& c) { return c.push(ImGui::GetScrollY()); }},
        {"GetScrollMaxX", {}, all(0), [](Call& c) { return c.push(ImGui::GetScrollMaxX()); }},
        {"GetScrollMaxY", {}, all(0), [](Call& c) { return c.push(ImGui::GetScrollMaxY()); }},
        {"SetScrollX",
         {num()},
         all(1),
         [](Call& c) {
             // ImGui keeps this as a target and applies and clamps it when the window next begins,
             // so GetScrollX does not show the new value at once.
             ImGui::SetScrollX(c.f(0));
             return 0;
         }},
        {"SetScrollY",
         {num()},
         all(1),
         [](Call& c) {
             ImGui::SetScrollY(c.f(0));
             return 0;
         }},
        {"SetScrollHereX",
         {num(0.5)},
         prefixes({0, 1}),
         [](Call& c) {
             // An omitted ratio is 0.5, which centres the current position in the view. 0 puts it
             // at the left edge and 1 at the right.
             ImGui::SetScrollHereX(ratio(c, 0));
             return 0;
         }},
        {"SetScrollHereY",
         {num(0.5)},
         prefixes({0, 1}),
         [](Call& c) {
             ImGui::SetScrollHereY(ratio(c, 0));
             return 0;
         }},
        {"SetScrollFromPosX",
         {num(), num(0.5)},
         prefixes({1, 2}),
         [](Call& c) {
             ImGui::SetScrollFromPosX(c.f(0), ratio(c, 1));
             return 0;
         }},
        {"SetScrollFromPosY",
         {num(), num(0.5)},
         prefixes({1, 2}),
         [](Call& c) {
             ImGui::SetScrollFromPosY(c.f(0), ratio(c, 1));
             return 0;
         }},

        // Parameter stacks
        {"PushFont", {value()}, all(1), &pushFont},
        {"PopFont",
         {},
         all(0),
         [](Call& c) {
             // The check comes before the pop because ImGui's font stack is shared by whatever
             // draws in the frame. The script may only take off fonts it pushed itself.
             requirePushed(c.name, &M::fonts, 1, "no font was pushed by this script");
             requireFontTexture(c.name);
             ImGui::PopFont();
             return 0;
         }},
        {"GetFont", {}, all(0), &getFont},
        {"GetFontSize", {}, all(0), [](Call& c) { return c.push(ImGui::GetFontSize()); }},
        {"GetFontTexUvWhitePixel",
         {},
         all(0),
         [](Call& c) { return c.push(ImGui::GetFontTexUvWhitePixel()); }},
        {"PushStyleColor",
         {integer(), num(), num(), num(), num()},
         all(5),
         [](Call& c) {
             // An unknown number fails here, before anything is pushed, so the colour stack stays
             // as it was.
             int idx = styleColor(c, 0);
             if (idx < 0) // keeps pushes and pops paired: the text colour, unchanged
                 ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_Text));
             else
                 ImGui::PushStyleColor(idx, ImVec4(c.f(1), c.f(2), c.f(3), c.f(4)));
             return 0;
         }},
        {"PopStyleColor",
         {integer(1)},
         prefixes({0, 1}),
         [](Call& c) {
             // An omitted count is 1, and 0 is accepted and pops nothing. The whole count is
             // checked before the first pop, so a count that is too large removes no colours at
             // all.
             int count = c.i(0);
             if (count < 0) c.fail("count " + std::to_string(count) + " is negative");
             requirePushed(c.name, &M::colors, count,
                           "fewer than " + std::to_string(count) + " colours were pushed by this script");
             ImGui::PopStyleColor(count);
             return 0;
         }},
        {"GetStyleColorVec4",
         {integer()},
         all(1),
         [](Call& c) {
             int idx = styleColor(c, 0);
             // The two docking colours have no value to read, so they come back as fully
             // transparent black. The test also keeps -1 from being used as an index.
             return c.push(idx < 0 ? ImVec4(0, 0, 0, 0) : ImGui::GetStyleColorVec4(idx));
         }},
        {"PushItemWidth",
         {num()},
         all(1),
         [](Call& c) {
             ImGui::PushItemWidth(c.f(0));
             return 0;
         }},
        {"SetNextItemWidth",
         {num()},
         all(1),
         [](Call& c) {
             ImGui::SetNextItemWidth(c.f(0));
             return 0;
         }},
        {"PopItemWidth",
         {},
         all(0),
         [](Call& c) {
             // ImGui keeps item widths per window, so a width pushed in a parent cannot be popped
             // inside its child. Colours and fonts are counted for the script as a whole instead.
             requirePushed(c.name, &M::itemWidths, 1, "no item width was pushed in this window");
             ImGui::PopItemWidth();
             return 0;
         }},
        {"CalcItemWidth", {}, all(0), [](Call& c) { return c.push(ImGui::CalcItemWidth()); }},
        {"PushTextWrapPos",
         {num()},
         prefixes({0, 1}),
         [](Call& c) {
             // ImGui reads 0 as the right edge of the content region, a positive value as a
             // position in the window and a negative one as no wrapping.
             ImGui::PushTextWrapPos(c.f(0));
             return 0;
         }},
        {"PopTextWrapPos",
         {},
         all(0),
         [](Call& c) {
             requirePushed(c.name, &M::textWrapPositions, 1, "no wrap position was pushed in this window");
             ImGui::PopTextWrapPos();
             return 0;
         }},
        {"PushAllowKeyboardFocus",
         {boolean()},
         all(1),
         [](Call& c) {
             ImGui::PushAllowKeyboardFocus(c.b(0));
             return 0;
         }},
        {"PopAllowKeyboardFocus",
         {},
         all(0),
         [](Call& c) {
             // Checks the same count as PopButtonRepeat, as both settings are item flags. The
             // count shows how many were pushed, not which kind, so a script has to pop them in
             // the reverse order of its pushes.
             requirePushed(c.name, &M::itemFlags, 1, "nothing was pushed by this script");
             ImGui::PopAllowKeyboardFocus();
             return 0;
         }},
        {"PushButtonRepeat",
         {boolean()},
         all(1),
         [](Call& c) {
             ImGui::PushButtonRepeat(c.b(0));
             return 0;
         }},
        {"PopButtonRepeat",
         {},
         all(0),
         [](Call& c) {
             requirePushed(c.name, &M::itemFlags, 1, "nothing was pushed by this script");
             ImGui::PopButtonRepeat();
             return 0;
         }},
        {"PushClipRect",
         {num(), num(), num(), num(), boolean()},
         all(5),
         [](Call& c) {
             // Slots 0 and 1 are the minimum corner and 2 and 3 the maximum. The last flag makes
             // ImGui intersect the rectangle with the current one.
             ImGui::PushClipRect(c.vec2(0), c.vec2(2), c.b(4));
             return 0;
         }},
        {"PopClipRect",
         {},
         all(0),
         [](Call& c) {
             requirePushed(c.name, &M::clipRects, 1, "no clip rectangle was pushed in this window");
             ImGui::PopClipRect();
             return 0;
         }},

        // Cursor and layout
        {"Separator",
         {},
         all(0),
         [](Call&) {
             ImGui::Separator();
             return 0;
         }},
        {"NewLine",
         {},
         all(0),
         [](Call&) {
             ImGui::NewLine();
             return 0;
         }},
        {"Spacing",
         {},
         all(0),
         [](Call&) {
             ImGui::Spacing();
             return 0;
         }},
        {"BeginGroup",
         {},
         all(0),
         [](Call&) {
             ImGui::BeginGroup();
             return 0;
         }},
        {"EndGroup",
         {},
         all(0),
         [](Call& c) {
             // A group must end in the window where it began, so it is counted per window.
             requirePushed(c.name, &M::groups, 1, "no group was begun in this window");
             ImGui::EndGroup();
             return 0;
         }},
        {"AlignTextToFramePadding",
         {},
         all(0),
         [](Call&) {
             ImGui::AlignTextToFramePadding();
             return 0;
         }},
        {"SameLine",
         {num(), num(-1)},
         prefixes({0, 1}),
         [](Call& c) {
             // With an offset of 0 the next item follows the previous one. The default spacing of
             // -1 makes ImGui use the style's item spacing in that case.
             ImGui::SameLine(c.f(0), c.f(1));
             return 0;
         }},
        {"Dummy",
         {num(), num()},
         all(2),
         [](Call& c) {
             ImGui::Dummy(c.vec2(0));
             return 0;
         }},
        {"Indent",
         {num()},
         prefixes({0, 1}),
         [](Call& c) {
             // ImGui takes a width of 0 as the style's indent spacing.
             ImGui::Indent(c.f(0));
             return 0;
         }},
        {"Unindent",
         {num()},
         prefixes({0, 1}),
         [](Call& c) {
             // ImGui keeps no stack of indents, so there is nothing to check here. To return to
             // the old position, the width must equal the one given to Indent.
             ImGui::Unindent(c.f(0));
             return 0;
         }},
        {"GetCursorPos", {}, all(0), [](Call& c) { return c.push(ImGui::GetCursorPos()); }},
        {"GetCursorStartPos", {}, all(0), [](Call& c) { return c.push(ImGui::GetCursorStartPos()); }},
        {"GetCursorPosX", {}, all(0), [](Call& c) { return c.push(ImGui::GetCursorPosX()); }},
        {"GetCursorPosY", {}, all(0), [](Call& c) { return c.push(ImGui::GetCursorPosY()); }},
        {"SetCursorPos",
         {num(), num()},
         all(2),
         [](Call& c) {
             ImGui::SetCursorPos(c.vec2(0));
             return 0;
         }},
        {"SetCursorPosX",
         {num()},
         all(1),
         [](Call& c) {
             ImGui::SetCursorPosX(c.f(0));
             return 0;
         }},
        {"SetCursorPosY",
         {num()},
         all(1),
         [](Call& c) {
             ImGui::SetCursorPosY(c.f(0));
             return 0;
         }},
        {"GetCursorScreenPos", {}, all(0), &getCursorScreenPos<false>},
        {"SetCursorScreenPos", {num(), num()}, all(2), &setCursorScreenPos<false>},
        {"GetTextLineHeight", {}, all(0), [](Call& c) { return c.push(ImGui::GetTextLineHeight()); }},
        {"GetTextLineHeightWithSpacing",
         {},
         all(0),
         [](Call& c) { return c.push(ImGui::GetTextLineHeightWithSpacing()); }},
        {"GetFrameHeight", {}, all(0), [](Call& c) { return c.push(ImGui::GetFrameHeight()); }},
        {"GetFrameHeightWithSpacing",
         {},
         all(0),
         [](Call& c) { return c.push(ImGui::GetFrameHeightWithSpacing()); }},

        // Identifiers
        {"PushID", {text(), text(), integer()}, {{0}, {0, 1}, {2}}, &pushID},
        {"PopID",
         {},
         all(0),
         [](Call& c) {
             // ImGui keeps the window's own identifier at the bottom of its identifier stack, so a
             // PopID without a matching PushID has to be stopped before it gets there.
             requireOwnId(c.name);
             ImGui::PopID();
             return 0;
         }},
        {"GetID",
         {text(), text()},
         prefixes({1, 2}),
         [](Call& c) {
             // The text is cut exactly as in pushID, so GetID returns the identifier that PushID
             // would push for the same arguments.
             std::string_view t = textUpTo(c, 0, c.form == 1 ? 1 : -1);
             return c.push(ImGui::GetID(t.data(), t.data() + t.size()));
         }},
    };
    out.insert(out.end(), bindings.begin(), bindings.end());
}

// Adds the versions of these names that convert screen positions to and from canvas coordinates.
// Sizes and window-relative cursor positions have no entry in this table. The slots and forms
// repeat those of the plain table because the shared adapters read the same slot numbers.
void addCanvasFunctions(std::vector<Binding>& out) {
    const std::vector<Binding> bindings = {
        {"SetWindowPos",
         {text(), num(), num(), integer()},
         {{1, 2}, {1, 2, 3}, {0, 1, 2}, {0, 1, 2, 3}},
         &setWindowPos<true>},
        {"SetNextWindowPos",
         {num(), num(), integer(), num(), num()},
         prefixes({2, 3, 5}),
         &setNextWindowPos<true>},
        {"SetCursorScreenPos", {num(), num()}, all(2), &setCursorScreenPos<true>},
        {"GetWindowPos", {}, all(0), &getWindowPos<true>},
        {"GetCursorScreenPos", {}, all(0), &getCursorScreenPos<true>},
    };
    out.insert(out.end(), bindings.begin(), bindings.end());
    // The flag asks for the canvas versions of the query functions, which follow the entries above
    // in the same list.
    addQueryFunctions(out, true);
}

// Must run once for each Lua state before GetFont is used there. A repeated call is harmless:
// luaL_newmetatable then pushes the existing table and the same field is set again.
void registerFontHandle(lua_State* L) {
    luaL_newmetatable(L, fontMetatable);
    lua_pushstring(L, "ImFont");
    // With this field set, getmetatable in a script returns the string "ImFont" rather than the
    // table, and setmetatable refuses the handle. The table therefore cannot be fetched that way
    // and put on another value.
    lua_setfield(L, -2, "__metatable");
    // Drops the metatable, which stays reachable through the registry, so the caller's stack is
    // unchanged.
    lua_pop(L, 1);
}

} // namespace lua::imgui
