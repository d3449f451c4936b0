// Menus and tooltips, popups, columns, tab bars and the docking stand-ins: one form table per name.
// Menu bars, tab bars, tab items and columns are levels the script's scope records (guard.h); popups,
// menus and tooltips are windows it records.
#include "tables.h"

#include "forms.h"
#include "guard.h"

#include <imgui.h>

#include <string>

namespace lua::imgui {

namespace {

constexpr int maxColumns = 1024; // ImGui keeps every column of a window; nothing else bounds them
// Keeps bits 0 to 7 (255). BeginTabBar masks the script's flags with it, so a higher bit such as
// 256 is dropped without an error and never reaches ImGui.
constexpr int publicTabBarFlags = (1 << 8) - 1;
// The same eight bits for tab items, applied in tabItemFlags before anything else looks at the
// flags.
constexpr int publicTabItemFlags = (1 << 8) - 1;

// Popup flags whose low five bits name a mouse button: ImGui indexes its button tables with it.
int popupFlags(const Call& c, int k) {
    int flags = c.i(k);
    // The mask leaves 0 to 31 even for negative flags, so an upper bound is the one check needed.
    // Flags 33 name button 1 and pass; flags 37 name button 5 and fail, as ImGui has buttons 0 to
    // 4.
    int button = flags & ImGuiPopupFlags_MouseButtonMask_;
    if (button >= ImGuiMouseButton_COUNT)
        c.fail("flags " + std::to_string(flags) + " name mouse button " + std::to_string(button) +
               ", beyond the last");
    // The whole value goes back, not the button: the bits above the mask still carry options for
    // ImGui.
    return flags;
}

// Drops the bits outside the public ones, then refuses a pair on which ImGui aborts. The message
// quotes the number the script passed, not the masked one: 448 is masked to 192, which is leading
// (64) and trailing (128) together, and is reported as 448.
int tabItemFlags(const Call& c, int k) {
    int flags = c.i(k) & publicTabItemFlags;
    if ((flags & ImGuiTabItemFlags_Leading) && (flags & ImGuiTabItemFlags_Trailing))
        c.fail("flags " + std::to_string(c.i(k)) + " place the tab both leading and trailing");
    return flags;
}

// A column index of the current columns (one column without any): -1 names the current one.
int columnIndex(const Call& c, int k) {
    int index = c.i(k);
    // ImGui counts one column when none are active, so -1 and 0 pass then. With three columns -1
    // to 2 pass and 3 is refused.
    int count = ImGui::GetColumnsCount();
    if (index < -1 || index >= count)
        c.fail("no column " + std::to_string(index) + " (" + std::to_string(count) + " columns)");
    // -1 is handed on as it is; ImGui turns it into the current column itself.
    return index;
}

// The two setters need this besides columnIndex, which accepts 0 and -1 without any columns, where
// ImGui aborts. The getters do without it, since ImGui answers them in a window that has no
// columns.
void requireColumns(const Call& c) {
    if (!columnsActive()) c.fail("no columns are active in this window");
}

// The identifier of a context popup: the text's, or for the forms without one `fallback` (null: the
// last item's).
ImGuiID contextPopupId(const Call& c, const char* fallback) {
    ImGuiID id = 0;
    // The form is the position of the matched argument list, so with prefixes({0, 1, 2}) form 0 is
    // the call without arguments and any higher one has the text. The text is hashed on the
    // current window's ID stack, as ImGui does.
    if (c.form > 0)
        id = ImGui::GetID(c.s(0));
    else if (fallback != nullptr)
        id = ImGui::GetID(fallback);
    else if ((id = lastItemId()) == 0)
        c.fail("the last item has no identifier (give the popup one)");
    // A last item without identifier has been reported above, so a 0 here comes from hashing a
    // name.
    if (id == 0) c.fail("the popup's identifier is 0");
    return id;
}

// BeginPopupContextItem, BeginPopupContextWindow and BeginPopupContextVoid share this: the name and
// ImGui's function, called with the text or null.
template <bool (*Begin)(const char*, ImGuiPopupFlags)>
int beginContextPopup(Call& c, const char* fallback) {
    int flags = popupFlags(c, 1);
    // This has to come before Begin, which may already open the window. It works only while the
    // identifier is the one ImGui will compute, so `fallback` must repeat the name ImGui uses when
    // it is given null.
    requirePopupNotOpen(c.name, contextPopupId(c, fallback));
    bool open = Begin(c.form > 0 ? c.s(0) : nullptr, flags);
    // A popup that did not open has no window to end, so nothing is recorded and the script must
    // not call EndPopup for it.
    if (open) windowOpened();
    return c.push(open);
}

} // namespace

// Appends the table to `out` and leaves what is there in place. In each handler the number given
// to c.s, c.i, c.b or c.f is the parameter's position, and c.form tells which of the listed
// argument counts was used: BeginMenu("a") is form 0, BeginMenu("a", false) form 1. A handler
// returns the number of values it pushed.
void addMenuFunctions(std::vector<Binding>& out) {
    const std::vector<Binding> bindings = {
        // Menus and tooltips
        {"BeginMenuBar",
         {},
         all(0),
         [](Call& c) {
             requireScope(c.name);
             // ImGui aborts when a menu bar is begun while one is being filled in the same window.
             if (menuBarOpen()) c.fail("a menu bar is already open in this window");
             bool open = ImGui::BeginMenuBar();
             // ImGui returns false for a window made without the menu bar flag; no level is then
             // recorded, and EndMenuBar would raise its error.
             if (open) levelOpened(Level::MenuBar);
             return c.push(open);
         }},
        {"BeginMainMenuBar",
         {},
         all(0),
         [](Call& c) {
             requireScope(c.name);
             requireMainMenuBarNotOpen(c.name);
             bool open = ImGui::BeginMainMenuBar();
             // Two things were opened here, a window and the menu bar in it, so a plain
             // levelOpened as in BeginMenuBar would record too little.
             if (open) mainMenuBarOpened();
             return c.push(open);
         }},
        {"EndMenuBar",
         {},
         all(0),
         [](Call& c) {
             endLevel(c.name, Level::MenuBar, "no menu bar was begun in this window");
             return 0;
         }},
        {"EndMainMenuBar",
         {},
         all(0),
         [](Call& c) {
             endMainMenuBar(c.name);
             return 0;
         }},
        {"EndMenu",
         {},
         all(0),
         [](Call& c) {
             endMenu(c.name);
             return 0;
         }},
        {"BeginMenu",
         {text(), boolean(true)},
         prefixes({1, 2}),
         [](Call& c) {
             // The menu's label is an item of the current window before it is a window of its own,
             // so both the item and the menu window are checked before ImGui is called.
             requireItemLabel(c.name, c.s(0));
             requireMenuNotOpen(c.name);
             bool open = ImGui::BeginMenu(c.s(0), c.b(1));
             if (open) windowOpened();
             return c.push(open);
         }},
        {"MenuItem",
         {text(), text(), boolean(false), boolean(true)},
         prefixes({1, 2, 3, 4}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             const char* shortcut = c.form >= 1 ? c.s(1) : nullptr;
             // Without a selected state from the script there is nothing to toggle, so just the
             // activation is returned and the item is enabled.
             if (c.form < 2) return c.push(ImGui::MenuItem(c.s(0), shortcut, false, true));
             // ImGui flips this local when the item is activated: an unselected item that is
             // clicked leaves it true. The script has to keep the new state for its next call.
             bool selected = c.b(2);
             bool activated = ImGui::MenuItem(c.s(0), shortcut, &selected, c.b(3));
             return c.push(selected) + c.push(activated);
         }},
        {"BeginTooltip",
         {},
         all(0),
         [](Call& c) {
             requireTooltipNotOpen(c.name, false);
             ImGui::BeginTooltip();
             // BeginTooltip reports no result in the linked ImGui, so the window is recorded
             // without a condition and EndTooltip is always due.
             windowOpened();
             return 0;
         }},
        {"EndTooltip",
         {},
         all(0),
         [](Call& c) {
             endTooltip(c.name);
             return 0;
         }},
        {"SetTooltip",
         {text()},
         all(1),
         [](Call& c) {
             requireTooltipNotOpen(c.name, true);
             // SetTooltip begins and ends its window itself, so nothing is recorded. The text goes
             // through "%s" because ImGui takes a format: a percent sign in it would otherwise be
             // read as a conversion.
             ImGui::SetTooltip("%s", displayText(c.s(0)).c_str());
             return 0;
         }},

        // Popups
        {"BeginPopup",
         {text(), integer()},
         prefixes({1, 2}),
         [](Call& c) {
             // BeginPopup hashes the name in the current window the same way, so this is the
             // identifier it will open.
             requirePopupNotOpen(c.name, ImGui::GetID(c.s(0)));
             bool open = ImGui::BeginPopup(c.s(0), topLevelWindowFlags(c.i(1)));
             if (open) windowOpened();
             return c.push(open);
         }},
        // The open flag is passed, never returned: ImGui closes the popup itself when it turns false.
        {"BeginPopupModal",
         {text(), boolean(), integer()},
         prefixes({1, 2, 3}),
         [](Call& c) {
             // ImGui aborts on a window with an empty name. The other popups are found by a hashed
             // identifier, but a modal is a window under its own name, hence the checks by name
             // here.
             if (c.s(0)[0] == '\0') c.fail("a modal popup needs a name");
             requireScriptWindowName(c.name, c.s(0));
             requireWindowNotOpen(c.name, c.s(0), ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal);
             int flags = topLevelWindowFlags(c.i(2));
             bool openFlag = c.b(1);
             // A null pointer, for the form with the name alone, gives a modal without a close
             // button.
             bool open = ImGui::BeginPopupModal(c.s(0), c.form == 0 ? nullptr : &openFlag, flags);
             if (open) {
                 keepOpenModalsBlocking();
                 windowOpened();
             }
             return c.push(open);
         }},
        {"EndPopup",
         {},
         all(0),
         [](Call& c) {
             endPopup(c.name);
             return 0;
         }},
        {"CloseCurrentPopup",
         {},
         all(0),
         [](Call&) {
             // This marks the popup as closed but does not end its window; the script still calls
             // EndPopup in this frame.
             ImGui::CloseCurrentPopup();
             return 0;
         }},
        {"OpenPopup",
         {text(), integer()},
         prefixes({1, 2}),
         [](Call& c) {
             // Opening marks the popup as open without beginning a window, so no check for an open
             // window and no record is needed; BeginPopup does both.
             ImGui::OpenPopup(c.s(0), c.i(1));
             return 0;
         }},
        {"OpenPopupOnItemClick",
         {text(), integer(1)},
         prefixes({0, 1, 2}),
         [](Call& c) {
             int flags = popupFlags(c, 1);
             // Called for its errors alone. ImGui works out the identifier again and aborts when
             // it needs the last item's and there is none.
             contextPopupId(c, nullptr);
             ImGui::OpenPopupOnItemClick(c.form > 0 ? c.s(0) : nullptr, flags);
             return 0;
         }},
        {"BeginPopupContextItem",
         {text(), integer(1)},
         prefixes({0, 1, 2}),
         [](Call& c) { return beginContextPopup<&ImGui::BeginPopupContextItem>(c, nullptr); }},
        {"BeginPopupContextWindow",
         {text(), integer(1)},
         prefixes({0, 1, 2}),
         [](Call& c) { return beginContextPopup<&ImGui::BeginPopupContextWindow>(c, "window_context"); }},
        {"BeginPopupContextVoid",
         {text(), integer(1)},
         prefixes({0, 1, 2}),
         [](Call& c) { return beginContextPopup<&ImGui::BeginPopupContextVoid>(c, "void_context"); }},
        {"IsPopupOpen",
         {text(), integer()},
         prefixes({1, 2}),
         [](Call& c) {
             int flags = c.i(1);
             // ImGui aborts when asked for one name across all levels. With the any-popup bit the
             // name is ignored, so both bits together are accepted.
             if ((flags & ImGuiPopupFlags_AnyPopupLevel) && !(flags & ImGuiPopupFlags_AnyPopupId))
                 c.fail("flags " + std::to_string(flags) + " search every level for a named popup");
             return c.push(ImGui::IsPopupOpen(c.s(0), flags));
         }},

        // Columns
        {"Columns",
         {integer(1), text(), boolean(true)},
         prefixes({0, 1, 2, 3}),
         [](Call& c) {
             int count = c.i(0);
             if (count < 1 || count > maxColumns)
                 c.fail("count " + std::to_string(count) + " is outside 1 to " + std::to_string(maxColumns));
             // Columns() arrives as a count of 1, which ends the columns in use. The identifier is
             // null for the forms that leave it out.
             columns(c.name, count, c.form >= 2 ? c.s(1) : nullptr, c.b(2));
             return 0;
         }},
        {"NextColumn",
         {},
         all(0),
         [](Call&) {
             // Without active columns ImGui does nothing here, so no check comes first.
             ImGui::NextColumn();
             return 0;
         }},
        {"GetColumnIndex", {}, all(0), [](Call& c) { return c.push(ImGui::GetColumnIndex()); }},
        {"GetColumnsCount", {}, all(0), [](Call& c) { return c.push(ImGui::GetColumnsCount()); }},
        {"GetColumnWidth",
         {integer(-1)},
         prefixes({0, 1}),
         [](Call& c) { return c.push(ImGui::GetColumnWidth(columnIndex(c, 0))); }},
        {"GetColumnOffset",
         {integer(-1)},
         prefixes({0, 1}),
         [](Call& c) { return c.push(ImGui::GetColumnOffset(columnIndex(c, 0))); }},
        {"SetColumnWidth",
         {integer(), num()},
         all(2),
         [](Call& c) {
             requireColumns(c);
             ImGui::SetColumnWidth(columnIndex(c, 0), c.f(1));
             return 0;
         }},
        {"SetColumnOffset",
         {integer(), num()},
         all(2),
         [](Call& c) {
             requireColumns(c);
             ImGui::SetColumnOffset(columnIndex(c, 0), c.f(1));
             return 0;
         }},

        // Tab bars
        {"BeginTabBar",
         {text(), integer()},
         prefixes({1, 2}),
         [](Call& c) {
             requireScope(c.name);
             bool open = ImGui::BeginTabBar(c.s(0), c.i(1) & publicTabBarFlags);
             // A bar that is not shown gets no level, so BeginTabItem after a false result raises
             // its error.
             if (open) levelOpened(Level::TabBar);
             return c.push(open);
         }},
        {"EndTabBar",
         {},
         all(0),
         [](Call& c) {
             endLevel(c.name, Level::TabBar, "no tab bar was begun in this window");
             return 0;
         }},
        {"EndTabItem",
         {},
         all(0),
         [](Call& c) {
             endLevel(c.name, Level::TabItem, "no tab item was begun in this window");
             return 0;
         }},
        // Like Begin's open flag, but the script calls EndTabItem itself whenever the tab is selected.
        {"BeginTabItem",
         {text(), boolean(), integer()},
         prefixes({1, 2, 3}),
         [](Call& c) {
             // An open tab item is tested first to give the more exact message; the second test
             // alone would claim that no tab bar was begun.
             if (innermostLevelIs(Level::TabItem)) c.fail("the tab item before it was not ended");
             if (!innermostLevelIs(Level::TabBar)) c.fail("no tab bar was begun in this window");
             requireItemLabel(c.name, c.s(0));
             int flags = tabItemFlags(c, 2);
             bool open = c.b(1);
             bool selected = ImGui::BeginTabItem(c.s(0), c.form == 0 ? nullptr : &open, flags);
             // ImGui pushes the tab's identifier on the ID stack for a selected tab unless the
             // flag forbids it. The level notes whether it did, as that entry belongs to the tab
             // item and not to the script.
             if (selected) levelOpened(Level::TabItem, !(flags & ImGuiTabItemFlags_NoPushId));
             if (c.form == 0) return c.push(selected);
             return c.push(open) + c.push(selected);
         }},
        {"SetTabItemClosed",
         {text()},
         all(1),
         [](Call& c) {
             ImGui::SetTabItemClosed(c.s(0));
             return 0;
         }},

        // Docking: the linked ImGui has none; these stand in for it, so that scripts written for it run.
        {"DockSpace",
         {id(), num(), num(), integer()},
         prefixes({1, 3, 4}),
         [](Call& c) { return c.push(c.id(0)); }},
        {"SetNextWindowDockID", {id(), integer()}, prefixes({1, 2}), [](Call&) { return 0; }},
        {"GetWindowDockID", {}, all(0), [](Call& c) { return c.push(ImGuiID(0)); }},
        {"IsWindowDocked", {}, all(0), [](Call& c) { return c.push(false); }},
    };
    out.insert(out.end(), bindings.begin(), bindings.end());
}

} // namespace lua::imgui
