// Argument conversion and form dispatch for the functions of the ImGui table.
#include "forms.h"

#include "guard.h"

#include "core/numbers.h"
#include "lua/binding.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace lua::imgui {

namespace {

// The number a one-form parameter reads: numbers and numeric strings, anything else 0; NaN 0.
lua_Number numberAt(lua_State* L, int index) {
    lua_Number v = lua_tonumber(L, index);
    return std::isnan(v) ? 0 : v;
}

// Matches strictly by Lua type, with no conversion: a numeric string such as "12" fits Text alone,
// although numberAt would read it as a number. Nil and functions fit only Value.
bool typeFits(lua_State* L, int index, Kind kind) {
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        return kind == Kind::Number || kind == Kind::Integer || kind == Kind::Id || kind == Kind::Double ||
               kind == Kind::FlagsNumber;
    case LUA_TSTRING:
        return kind == Kind::Text;
    case LUA_TBOOLEAN:
        return kind == Kind::Boolean;
    case LUA_TTABLE:
    case LUA_TUSERDATA:
        return kind == Kind::Table || kind == Kind::Value;
    default:
        return kind == Kind::Value;
    }
}

// Entry point behind every function that setFunctions installs; the closure's upvalue tells which
// binding was called.
int dispatch(lua_State* L) {
    const auto& binding = *static_cast<const Binding*>(lua_touserdata(L, lua_upvalueindex(1)));
    return guarded(L, [L, &binding] {
        requireFrame(binding.name);
        keepOpenModalsBlocking();
        const int count = lua_gettop(L);
        int form = 0;
        // With a single form neither count nor types are checked: extra arguments are ignored and
        // missing ones are converted as they stand.
        if (binding.forms.size() > 1) {
            auto fits = [&](const std::vector<int>& positions) {
                if (static_cast<int>(positions.size()) != count) return false;
                for (int a = 0; a < count; ++a)
                    if (!typeFits(L, a + 1, binding.params[positions[a]].kind)) return false;
                return true;
            };
            while (form < static_cast<int>(binding.forms.size()) && !fits(binding.forms[form])) ++form;
            // Forms are tried in order and the first that fits wins, so reaching the end means
            // none did.
            if (form == static_cast<int>(binding.forms.size())) raise(L, noMatchingFunctionText);
        }
        Call call(L, binding.name, form);
        const std::vector<int>& positions = binding.forms[form];
        for (std::size_t k = 0; k < binding.params.size(); ++k) {
            // Zero marks a parameter the chosen form does not supply, which makes read use its
            // fallback; Lua stack positions start at 1.
            int index = 0;
            for (std::size_t a = 0; a < positions.size(); ++a)
                if (positions[a] == static_cast<int>(k)) index = static_cast<int>(a) + 1;
            call.read(static_cast<int>(k), binding.params[k], index);
        }
        return binding.adapter(call);
    });
}

} // namespace

// Limits the value before the cast, since converting an out-of-range number to int is undefined.
// So 2.5 gives 3 and 1e12 gives INT_MAX.
int toInt(lua_Number value) {
    if (std::isnan(value)) return 0;
    value = std::round(value); // halves away from zero
    if (value <= INT_MIN) return INT_MIN;
    if (value >= INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

// Like toInt, but drops the fraction: 2.9 gives 2 and -2.9 gives -2.
int truncateToInt(lua_Number value) {
    if (std::isnan(value)) return 0;
    value = std::trunc(value);
    if (value <= INT_MIN) return INT_MIN;
    if (value >= INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

// Wraps modulo 2^32 instead of limiting: 4294967297 becomes 1, and -1 becomes 4294967295 through
// the correction for fmod's negative remainder.
ImGuiID toId(lua_Number value) {
    if (!std::isfinite(value)) return 0;
    constexpr lua_Number twoTo32 = 4294967296.0;
    lua_Number low = std::fmod(std::round(value), twoTo32);
    if (low < 0) low += twoTo32;
    return static_cast<ImGuiID>(low);
}

float toFloat(lua_Number value) {
    return std::isnan(value) ? 0.0f : core::roundToFloat(value);
}

ImVec2 canvasOrigin(bool canvas) {
    return canvas ? ImVec2(luaDrawOriginX(), luaDrawOriginY()) : ImVec2(0, 0);
}

// ImGui marks an unavailable mouse position with -FLT_MAX, so such a component is passed on
// without subtracting the origin.
ImVec2 fromImGui(ImVec2 p, bool canvas) {
    ImVec2 o = canvasOrigin(canvas);
    if (p.x > -FLT_MAX) p.x -= o.x;
    if (p.y > -FLT_MAX) p.y -= o.y;
    return p;
}

ImVec2 toImGui(ImVec2 p, bool canvas) {
    ImVec2 o = canvasOrigin(canvas);
    return {p.x + o.x, p.y + o.y};
}

// A fallback fills each numeric and boolean slot whatever the kind, while a supplied argument
// fills just the slot of its kind. An adapter must therefore ask for the type the parameter
// declares.
void Call::read(int k, const Param& p, int index) {
    if (index == 0) {
        floats_[k] = toFloat(p.fallback);
        ints_[k] = toInt(p.fallback);
        ids_[k] = toId(p.fallback);
        doubles_[k] = p.fallback;
        bools_[k] = p.fallback != 0;
        indices_[k] = 0;
        return;
    }
    switch (p.kind) {
    case Kind::Number:
        floats_[k] = toFloat(numberAt(L, index));
        break;
    case Kind::Integer:
        ints_[k] = toInt(numberAt(L, index));
        break;
    case Kind::Id:
        ids_[k] = toId(numberAt(L, index));
        break;
    case Kind::Double:
        doubles_[k] = numberAt(L, index);
        break;
    case Kind::FlagsNumber:
        // Goes through float and then truncates, so 1.9 gives 1 where Integer would give 2.
        ints_[k] = truncateToInt(toFloat(numberAt(L, index)));
        break;
    case Kind::Boolean:
        bools_[k] = lua_toboolean(L, index) != 0;
        break;
    case Kind::Text:
        if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
            lua_pushvalue(L, index); // converting a copy leaves the argument a number
            std::size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            // Copies by length, which keeps embedded zero bytes, and does so before the pop, while
            // the string is still held on the stack.
            texts_[k].assign(s, n);
            lua_pop(L, 1);
        }
        break;
    case Kind::Value:
    case Kind::Table:
        // Stores the stack position, not the value, so the arguments must stay in place until the
        // adapter has read them.
        indices_[k] = index;
        break;
    }
}

int Call::push(bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}
int Call::push(float value) {
    lua_pushnumber(L, value);
    return 1;
}
int Call::push(int value) {
    lua_pushnumber(L, value);
    return 1;
}
int Call::push(ImGuiID value) {
    lua_pushnumber(L, value);
    return 1;
}
int Call::push(double value) {
    lua_pushnumber(L, value);
    return 1;
}
int Call::push(const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}
// Pushes two results and returns 2, the count Lua needs from the adapter.
int Call::push(ImVec2 value) {
    lua_pushnumber(L, value.x);
    lua_pushnumber(L, value.y);
    return 2;
}
int Call::push(const ImVec4& value) {
    lua_pushnumber(L, value.x);
    lua_pushnumber(L, value.y);
    lua_pushnumber(L, value.z);
    lua_pushnumber(L, value.w);
    return 4;
}

void Call::fail(const std::string& what) const {
    throw std::runtime_error(std::string("ImGui.") + name + ": " + what);
}

// Each count n becomes the form 0 to n - 1: {1, 3} gives {0} and {0, 1, 2}.
std::vector<std::vector<int>> prefixes(std::initializer_list<int> counts) {
    std::vector<std::vector<int>> forms;
    for (int n : counts) {
        std::vector<int> form;
        for (int k = 0; k < n; ++k) form.push_back(k);
        forms.push_back(form);
    }
    return forms;
}

std::vector<std::vector<int>> all(int n) {
    return prefixes({n});
}

// Each closure keeps the address of its binding, so the vector must outlive the Lua functions and
// must not reallocate.
void setFunctions(lua_State* L, int tableIndex, const std::vector<Binding>& bindings) {
    // Made absolute first, because the pushes below would shift a relative index: with five values
    // on the stack, -1 becomes 5.
    if (tableIndex < 0) tableIndex = lua_gettop(L) + tableIndex + 1;
    for (const Binding& binding : bindings) {
        lua_pushlightuserdata(L, const_cast<Binding*>(&binding));
        lua_pushcclosure(L, &dispatch, 1);
        lua_setfield(L, tableIndex, binding.name);
    }
}

} // namespace lua::imgui
