// The form tables of the ImGui table's functions, by group.
#pragma once

#include "forms.h"

#include <string>
#include <string_view>
#include <vector>

namespace lua::imgui {

// Windows, layout, parameter stacks and identifiers, in ImGui's coordinates.
void addWindowFunctions(std::vector<Binding>& out);
// Text, buttons, value widgets, text input, trees, the widgets over tables of numbers and the choices
// over tables of strings.
void addWidgetFunctions(std::vector<Binding>& out);
// Menus, tooltips, popups, columns, tab bars and the docking stand-ins.
void addMenuFunctions(std::vector<Binding>& out);
// Logging, keyboard focus, the queries about items and the mouse, the utilities and the clipboard; with
// `canvasOnly`, the five of them that work in canvas coordinates, in their canvas versions.
void addQueryFunctions(std::vector<Binding>& out, bool canvasOnly);
// The ten functions that work in canvas coordinates.
void addCanvasFunctions(std::vector<Binding>& out);
// The metatable of the font handles of GetFont and PushFont.
void registerFontHandle(lua_State* L);

// The text of a two-text form: text k up to where text endK begins as its suffix, else the whole of
// text k (endK < 0: no second text). Never reaches outside text k.
std::string_view textUpTo(const Call& c, int k, int endK);

// Window flags without those ImGui keeps for itself and the docking flags the linked ImGui lacks; for
// windows without a parent, also without NavFlattened (ImGui aborts on it there).
int windowFlags(int flags);
int topLevelWindowFlags(int flags);
// The style colour a script names at parameter k, as the linked ImGui numbers it; -1 for the two
// docking colours, which it lacks. Throws for an index beyond the last colour.
int styleColor(const Call& c, int k);

// What ImGui shows for `text` used as a format with every '%' not part of "%%" doubled.
std::string displayText(std::string_view text);
// Whether a display format holds at most one directive, fitting a float (floating) or an int, with
// flags, width and precision digits only, besides any number of "%%".
bool formatFits(std::string_view format, bool floating);

} // namespace lua::imgui
