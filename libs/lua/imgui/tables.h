// The form tables of the ImGui table's functions, by group.
#pragma once

#include "forms.h"

#include <string_view>
#include <vector>

namespace lua::imgui {

// Windows, layout, parameter stacks and identifiers, in ImGui's coordinates.
void addWindowFunctions(std::vector<Binding>& out);
// The ten functions that work in canvas coordinates.
void addCanvasFunctions(std::vector<Binding>& out);
// The metatable of the font handles of GetFont and PushFont.
void registerFontHandle(lua_State* L);

// The text of a two-text form: text k up to where text endK begins as its suffix, else the whole of
// text k (endK < 0: no second text). Never reaches outside text k.
std::string_view textUpTo(const Call& c, int k, int endK);

} // namespace lua::imgui
