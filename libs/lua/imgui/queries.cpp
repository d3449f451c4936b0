// Logging and keyboard focus, the queries about items and the mouse, the utilities and the clipboard:
// one form table per name.
#include "tables.h"

#include "forms.h"
#include "guard.h"

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace lua::imgui {

namespace {

// ImGui indexes its tables of button states with these.
int mouseButton(const Call& c, int k) {
    // Accepts 0 to 4. Unlike in popupFlags the number is not masked, so negative ones have to be
    // refused too.
    int button = c.i(k);
    if (button < 0 || button >= ImGuiMouseButton_COUNT) c.fail("no mouse button " + std::to_string(button));
    return button;
}

// The window-only hover flags, on which ImGui's item query aborts.
constexpr int windowHoveredFlags = ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_RootWindow |
                                   ImGuiHoveredFlags_AnyWindow | ImGuiHoveredFlags_NoPopupHierarchy;

// The named keys of the key numbering scripts use: GetKeyIndex gives such a key back itself.
constexpr int firstNamedKey = 512;
// One past the last named key: 651 is accepted and 652 is not.
constexpr int namedKeyEnd = 652;

// The docking branch's two style colours, which the linked ImGui lacks, keep their names.
constexpr int dockingPreview = 38;
// Both numbers are answered in GetStyleColorName before any lookup in the linked ImGui.
constexpr int dockingEmptyBg = 39;

// Builds the functions that take or return a screen position, in two variants with the same names
// and forms. Positions from the script go through toImGui and results through fromImGui, each told
// by Canvas which coordinates the script uses. As a template parameter it is known inside the
// handlers, which capture nothing. A new function dealing in screen positions belongs here if it
// is to exist in both variants.
template <bool Canvas>
std::vector<Binding> positionFunctions() {
    return {
        {"IsMouseHoveringRect",
         {num(), num(), num(), num(), boolean(true)},
         prefixes({4, 5}),
         [](Call& c) {
             // The four numbers are two corners, not a corner and a size, so both are converted as
             // positions. The last argument asks ImGui to clip the rectangle to the current
             // window's visible part first.
             return c.push(
                 ImGui::IsMouseHoveringRect(toImGui(c.vec2(0), Canvas), toImGui(c.vec2(2), Canvas), c.b(4)));
         }},
        {"GetItemRectMin",
         {},
         all(0),
         [](Call& c) { return c.push(fromImGui(ImGui::GetItemRectMin(), Canvas)); }},
        {"GetItemRectMax",
         {},
         all(0),
         [](Call& c) { return c.push(fromImGui(ImGui::GetItemRectMax(), Canvas)); }},
        {"GetMousePos", {}, all(0), [](Call& c) { return c.push(fromImGui(ImGui::GetMousePos(), Canvas)); }},
        {"GetMousePosOnOpeningCurrentPopup",
         {},
         all(0),
         [](Call& c) { return c.push(fromImGui(mousePosOnOpeningCurrentPopup(), Canvas)); }},
    };
}

} // namespace

// Appends one of two sets to `out`. With canvasOnly it adds the canvas variants of the position
// functions and stops; otherwise it adds the whole table and then the variants that are not for
// the canvas. A function put in the table below is therefore absent from the canvas set.
void addQueryFunctions(std::vector<Binding>& out, bool canvasOnly) {
    if (canvasOnly) {
        std::vector<Binding> canvas = positionFunctions<true>();
        out.insert(out.end(), canvas.begin(), canvas.end());
        return;
    }
    const std::vector<Binding> bindings = {
        // Logging and keyboard focus
        {"LogToTTY",
         {integer(-1)},
         prefixes({0, 1}),
         [](Call& c) {
             // A negative depth, the default, leaves ImGui its own default for how many tree
             // levels are opened while logging.
             ImGui::LogToTTY(c.i(0));
             return 0;
         }},
        {"LogToClipboard",
         {integer(-1)},
         prefixes({0, 1}),
         [](Call& c) {
             // ImGui gathers the text in a buffer and sets the clipboard when logging finishes, so
             // the clipboard does not change at this call.
             ImGui::LogToClipboard(c.i(0));
             return 0;
         }},
        // The script names the file: scripts are the user's own.
        {"LogToFile",
         {integer(), text()},
         prefixes({1, 2}),
         [](Call& c) {
             // Form 1 is the call with a name; without one the null pointer selects ImGui's
             // default log file. The function's name is passed along for the error raised when the
             // file cannot be opened.
             logToFile(c.name, c.i(0), c.form == 1 ? c.s(1) : nullptr);
             return 0;
         }},
        {"LogFinish",
         {},
         all(0),
         [](Call&) {
             // ImGui returns at once when nothing is being logged, so a script may call this
             // without a matching start.
             ImGui::LogFinish();
             return 0;
         }},
        {"LogButtons",
         {},
         all(0),
         [](Call& c) {
             logButtons(c.name);
             return 0;
         }},
        {"LogText",
         {text()},
         all(1),
         [](Call& c) {
             // The text is data for "%s", not the format itself, so percent signs in it are logged
             // as written. Without active logging ImGui ignores the call.
             ImGui::LogText("%s", displayText(c.s(0)).c_str());
             return 0;
         }},
        {"SetItemDefaultFocus",
         {},
         all(0),
         [](Call&) {
             ImGui::SetItemDefaultFocus();
             return 0;
         }},
        {"SetKeyboardFocusHere",
         {integer()},
         prefixes({0, 1}),
         [](Call& c) {
             int offset = c.i(0);
             // ImGui aborts below -1. The value -1 means the item before, 0 the next one, and
             // higher numbers skip items. At the other end 2147483647 is cut to 1073741823 rather
             // than refused, which keeps ImGui's sum from overflowing.
             if (offset < -1) c.fail("offset " + std::to_string(offset) + " is below -1");
             // ImGui adds the offset to its item counters; no window holds this many items.
             ImGui::SetKeyboardFocusHere(std::min(offset, INT_MAX / 2));
             return 0;
         }},

        // Items
        {"IsItemHovered",
         {integer()},
         prefixes({0, 1}),
         [](Call& c) { return c.push(ImGui::IsItemHovered(c.i(0) & ~windowHoveredFlags)); }},
        {"IsItemClicked",
         {integer()},
         prefixes({0, 1}),
         [](Call& c) { return c.push(ImGui::IsItemClicked(mouseButton(c, 0))); }},
        {"IsItemActive", {}, all(0), [](Call& c) { return c.push(ImGui::IsItemActive()); }},
        {"IsItemFocused", {}, all(0), [](Call& c) { return c.push(ImGui::IsItemFocused()); }},
        {"IsItemVisible", {}, all(0), [](Call& c) { return c.push(ImGui::IsItemVisible()); }},
        {"IsItemEdited", {}, all(0), [](Call& c) { return c.push(ImGui::IsItemEdited()); }},
        {"IsItemActivated", {}, all(0), [](Call& c) { return c.push(ImGui::IsItemActivated()); }},
        {"IsItemDeactivated", {}, all(0), [](Call& c) { return c.push(ImGui::IsItemDeactivated()); }},
        {"IsItemDeactivatedAfterEdit",
         {},
         all(0),
         [](Call& c) { return c.push(ImGui::IsItemDeactivatedAfterEdit()); }},
        {"IsItemToggledOpen", {}, all(0), [](Call& c) { return c.push(ImGui::IsItemToggledOpen()); }},
        {"IsAnyItemHovered", {}, all(0), [](Call& c) { return c.push(ImGui::IsAnyItemHovered()); }},
        {"IsAnyItemActive", {}, all(0), [](Call& c) { return c.push(ImGui::IsAnyItemActive()); }},
        {"IsAnyItemFocused", {}, all(0), [](Call& c) { return c.push(ImGui::IsAnyItemFocused()); }},
        {"GetItemRectSize", {}, all(0), [](Call& c) { return c.push(ImGui::GetItemRectSize()); }},
        {"SetItemAllowOverlap",
         {},
         all(0),
         [](Call&) {
             ImGui::SetItemAllowOverlap();
             return 0;
         }},
        // Both forms in ImGui's coordinates: a size from the cursor, or two corners.
        {"IsRectVisible",
         {num(), num(), num(), num()},
         {{0, 1}, {0, 1, 2, 3}},
         [](Call& c) {
             // Here the form is a position in the list of argument lists, not a count: two numbers
             // match form 0 and four match form 1. vec2(0) reads arguments 0 and 1, vec2(2) reads
             // 2 and 3.
             if (c.form == 0) return c.push(ImGui::IsRectVisible(c.vec2(0)));
             return c.push(ImGui::IsRectVisible(c.vec2(0), c.vec2(2)));
         }},

        // Mouse
        {"IsMouseDown",
         {integer()},
         all(1),
         [](Call& c) { return c.push(ImGui::IsMouseDown(mouseButton(c, 0))); }},
        {"IsMouseReleased",
         {integer()},
         all(1),
         [](Call& c) { return c.push(ImGui::IsMouseReleased(mouseButton(c, 0))); }},
        {"IsMouseDoubleClicked",
         {integer()},
         all(1),
         [](Call& c) { return c.push(ImGui::IsMouseDoubleClicked(mouseButton(c, 0))); }},
        {"IsMouseClicked",
         {integer(), boolean()},
         prefixes({1, 2}),
         [](Call& c) { return c.push(ImGui::IsMouseClicked(mouseButton(c, 0), c.b(1))); }},
        {"IsAnyMouseDown", {}, all(0), [](Call& c) { return c.push(ImGui::IsAnyMouseDown()); }},
        {"IsMouseDragging",
         {integer(), num(-1)},
         prefixes({1, 2}),
         [](Call& c) { return c.push(ImGui::IsMouseDragging(mouseButton(c, 0), c.f(1))); }},
        {"GetMouseDragDelta",
         {integer(), num(-1)},
         prefixes({0, 1, 2}),
         [](Call& c) { return c.push(ImGui::GetMouseDragDelta(mouseButton(c, 0), c.f(1))); }},
        {"ResetMouseDragDelta",
         {integer()},
         prefixes({0, 1}),
         [](Call& c) {
             // Moves the origin of the drag to the present mouse position, so the next
             // GetMouseDragDelta counts from here while the button stays down.
             ImGui::ResetMouseDragDelta(mouseButton(c, 0));
             return 0;
         }},
        {"GetMouseCursor", {}, all(0), [](Call& c) { return c.push(ImGui::GetMouseCursor()); }},
        // The platform back end indexes its cursor table with the cursor.
        {"SetMouseCursor",
         {integer()},
         all(1),
         [](Call& c) {
             int cursor = c.i(0);
             // ImGuiMouseCursor_None is -1 and hides the cursor, so the lower bound is that value
             // and not 0.
             if (cursor < ImGuiMouseCursor_None || cursor >= ImGuiMouseCursor_COUNT)
                 c.fail("no mouse cursor " + std::to_string(cursor));
             ImGui::SetMouseCursor(cursor);
             return 0;
         }},
        {"CaptureMouseFromApp",
         {boolean(true)},
         prefixes({0, 1}),
         [](Call& c) {
             // ImGui applies this to its capture flag in the next frame and then decides for
             // itself again, so a script that wants to hold the mouse repeats the call in each
             // frame.
             ImGui::CaptureMouseFromApp(c.b(0));
             return 0;
         }},
        {"CaptureKeyboardFromApp",
         {boolean(true)},
         prefixes({0, 1}),
         [](Call& c) {
             // Works like the mouse version: it sets the keyboard capture flag for the next frame.
             ImGui::CaptureKeyboardFromApp(c.b(0));
             return 0;
         }},

        // Utilities and clipboard
        {"GetTime", {}, all(0), [](Call& c) { return c.push(ImGui::GetTime()); }},
        {"GetFrameCount", {}, all(0), [](Call& c) { return c.push(ImGui::GetFrameCount()); }},
        {"GetStyleColorName",
         {integer()},
         all(1),
         [](Call& c) {
             // These two comparisons must stay ahead of styleColor, since the linked ImGui has no
             // such colours to look up.
             if (c.i(0) == dockingPreview) return c.push(std::string("DockingPreview"));
             if (c.i(0) == dockingEmptyBg) return c.push(std::string("DockingEmptyBg"));
             return c.push(std::string(ImGui::GetStyleColorName(styleColor(c, 0))));
         }},
        // The linked ImGui numbers its keys apart and aborts on these; a named key is its own index.
        {"GetKeyIndex",
         {integer()},
         all(1),
         [](Call& c) {
             // No translation takes place: 512 gives 512. A number outside the named range raises
             // an error here instead of being passed to ImGui.
             int key = c.i(0);
             if (key < firstNamedKey || key >= namedKeyEnd) c.fail("no named key " + std::to_string(key));
             return c.push(key);
         }},
        {"ColorConvertRGBtoHSV",
         {num(), num(), num()},
         all(3),
         [](Call& c) {
             // ImGui writes the results through references. All components, the hue included, run
             // from 0 to 1 rather than to 255 or 360: pure red (1, 0, 0) gives hue 0, saturation 1
             // and value 1.
             float h = 0, s = 0, v = 0;
             ImGui::ColorConvertRGBtoHSV(c.f(0), c.f(1), c.f(2), h, s, v);
             return c.push(h) + c.push(s) + c.push(v);
         }},
        {"ColorConvertHSVtoRGB",
         {num(), num(), num()},
         all(3),
         [](Call& c) {
             // The hue is a fraction of the full circle. With saturation 0 it has no effect and
             // each result equals the value: (0.3, 0, 0.5) gives 0.5 three times.
             float r = 0, g = 0, b = 0;
             ImGui::ColorConvertHSVtoRGB(c.f(0), c.f(1), c.f(2), r, g, b);
             return c.push(r) + c.push(g) + c.push(b);
         }},
        {"CalcTextSize",
         {text(), text(), boolean(false), num(-1)},
         prefixes({1, 2, 3, 4}),
         [](Call& c) {
             // The second text is optional, and -1 stands for its absence. The view carries its
             // own length, so both its ends are passed to ImGui instead of relying on a
             // terminating zero.
             std::string_view t = textUpTo(c, 0, c.form >= 1 ? 1 : -1);
             return c.push(ImGui::CalcTextSize(t.data(), t.data() + t.size(), c.b(2), c.f(3)));
         }},
        {"GetClipboardText",
         {},
         all(0),
         [](Call& c) {
             const char* text = ImGui::GetClipboardText();
             // ImGui returns null when the clipboard cannot give text. Building a std::string from
             // null is undefined, so this test has to come before the push.
             if (text == nullptr) c.fail("the clipboard holds no text");
             return c.push(std::string(text));
         }},
        {"SetClipboardText",
         {text()},
         all(1),
         [](Call& c) {
             ImGui::SetClipboardText(c.s(0));
             return 0;
         }},
    };
    out.insert(out.end(), bindings.begin(), bindings.end());
    // The same builder as in the canvas branch, with the flag off. These entries come after the
    // table, so a full set holds every name of the canvas set as well.
    std::vector<Binding> positions = positionFunctions<false>();
    out.insert(out.end(), positions.begin(), positions.end());
}

} // namespace lua::imgui
