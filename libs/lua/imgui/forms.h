// The declarative form tables from which every function of the ImGui table is made: for each name its
// full parameter list (with the value passed for a parameter a form leaves out), its forms in order
// (each a list of parameter positions), and the adapter that calls ImGui with the converted values.
//
// A name with one form reads its arguments by position without checking their Lua types: numbers and
// numeric strings read as numbers, anything else as 0; integers round half away from zero; booleans
// follow Lua's truthiness; strings take numbers as Lua writes them, anything else as "". A name with
// several forms runs the first form whose length equals the number of arguments and whose parameters
// all have the arguments' Lua types (a string for a text, a boolean for a boolean, a number for the
// numeric kinds), or raises the no-matching error.
#pragma once

#include <lua.hpp>

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lua::imgui {

enum class Kind : std::uint8_t {
    Number,      // a float
    Integer,     // an int: rounded half away from zero, NaN 0, clamped to the int range
    Id,          // an unsigned identifier: rounded, its low 32 bits (a GetID result passes back exactly)
    Double,      // a number kept at 64 bits
    FlagsNumber, // a number narrowed to a float, then truncated toward zero to an int
    Boolean,
    Text,
    Value, // the Lua value itself, read by the adapter (the font handle)
    Table, // a table or a full userdata, read by the adapter; in a form, nothing else matches
};

struct Param {
    Kind kind;
    double fallback = 0; // for a form that leaves the parameter out (texts are then "")
};

inline Param num(double fallback = 0) {
    return {Kind::Number, fallback};
}
inline Param integer(double fallback = 0) {
    return {Kind::Integer, fallback};
}
inline Param id() {
    return {Kind::Id, 0};
}
inline Param dbl(double fallback = 0) {
    return {Kind::Double, fallback};
}
inline Param flagsNumber() {
    return {Kind::FlagsNumber, 0};
}
inline Param table() {
    return {Kind::Table, 0};
}
inline Param boolean(bool fallback = false) {
    return {Kind::Boolean, fallback ? 1.0 : 0.0};
}
inline Param text() {
    return {Kind::Text, 0};
}
inline Param value() {
    return {Kind::Value, 0};
}

inline constexpr std::size_t maxParams = 8;

// The arguments of one call, converted to the full parameter list, and the results it pushes.
class Call {
public:
    Call(lua_State* L, const char* name, int form) : L(L), name(name), form(form) {}

    lua_State* const L;
    const char* const name; // the function's name in the table, for messages
    const int form;         // the index of the form that matched

    float f(int k) const { return floats_[k]; }
    ImVec2 vec2(int k) const { return {floats_[k], floats_[k + 1]}; }
    int i(int k) const { return ints_[k]; }
    ImGuiID id(int k) const { return ids_[k]; }
    double d(int k) const { return doubles_[k]; }
    bool b(int k) const { return bools_[k]; }
    const std::string& text(int k) const { return texts_[k]; }
    // The text as ImGui reads it: up to its first zero byte.
    const char* s(int k) const { return texts_[k].c_str(); }
    // The Lua stack index of a Value parameter, 0 when the form left it out.
    int index(int k) const { return indices_[k]; }

    int push(bool value);
    int push(float value);
    int push(int value);
    int push(ImGuiID value);
    int push(double value);
    int push(const std::string& value);
    int push(ImVec2 value);
    int push(const ImVec4& value);

    // Throws std::runtime_error "ImGui.<name>: <what>".
    [[noreturn]] void fail(const std::string& what) const;

    // Reads the argument at Lua stack `index` into parameter k (as the one-form rules say), or sets
    // the parameter to its fallback when index is 0.
    void read(int k, const Param& p, int index);

private:
    std::array<float, maxParams> floats_{};
    std::array<int, maxParams> ints_{};
    std::array<ImGuiID, maxParams> ids_{};
    std::array<double, maxParams> doubles_{};
    std::array<bool, maxParams> bools_{};
    std::array<std::string, maxParams> texts_{};
    std::array<int, maxParams> indices_{};
};

using Adapter = int (*)(Call&);

struct Binding {
    const char* name;
    std::vector<Param> params;
    std::vector<std::vector<int>> forms; // each form: the positions of its parameters, in order
    Adapter adapter;
};

// The forms that give the first n parameters, for n in `counts`: prefixes(1, 2, 3) is (a); (a, b);
// (a, b, c).
std::vector<std::vector<int>> prefixes(std::initializer_list<int> counts);
// The one form that gives all n parameters in order.
std::vector<std::vector<int>> all(int n);

// Sets a function for each binding into the table at `tableIndex`. The bindings must outlive the state.
void setFunctions(lua_State* L, int tableIndex, const std::vector<Binding>& bindings);

// Conversions shared with adapters that read Lua values themselves.
int toInt(lua_Number value);
// Truncated toward zero, NaN 0, clamped to the int range.
int truncateToInt(lua_Number value);
ImGuiID toId(lua_Number value);
float toFloat(lua_Number value);

// The canvas origin as an offset: (luaDrawOriginX(), luaDrawOriginY()), or (0, 0) for the adapters
// that work in ImGui's coordinates.
ImVec2 canvasOrigin(bool canvas);
// A position ImGui returns, moved by that offset; ImGui's "no position" (-FLT_MAX) stays as it is.
ImVec2 fromImGui(ImVec2 p, bool canvas);
// A position the script gives, moved into ImGui's coordinates.
ImVec2 toImGui(ImVec2 p, bool canvas);

} // namespace lua::imgui
