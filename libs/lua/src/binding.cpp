// The binding layer's non-template parts: errors, userdata headers, type registration and enumerations.
#include "lua/binding.h"

#include <cstdio>

namespace lua {

// Puts the caller's position (chunk and line, from luaL_where at level 1) before the message. When
// no position is known, luaL_where pushes an empty string, so there are still two values to
// concatenate.
void raise(lua_State* L, const std::string& message) {
    luaL_where(L, 1);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    lua_error(L);
    std::terminate(); // lua_error does not return
}

std::string describe(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNONE:
        return "no value";
    // Numbers are shown by value rather than by type, so a fraction passed for an integer reads
    // "got 1.5" and not "got number".
    case LUA_TNUMBER: {
        lua_Number value = lua_tonumber(L, index);
        if (std::isnan(value)) return "nan"; // the sign of a NaN says nothing to a script's author
        char text[32];
        std::snprintf(text, sizeof text, "%.14g", value);
        return text;
    }
    case LUA_TUSERDATA: {
        UserdataHeader* h = headerAt(L, index);
        // A userdata whose tag was cleared by collectObject, or one too small for a header, falls
        // through to plain "userdata".
        if (h != nullptr && h->tag != nullptr && h->tag->name != nullptr) return h->tag->name;
        return "userdata";
    }
    default:
        return luaL_typename(L, index);
    }
}

// luaL_argerror adds the argument number and function name around this text: expected "integer"
// with nil at index 2 gives "bad argument #2 to ... (integer expected, got nil)".
void argError(lua_State* L, int index, const char* expected) {
    std::string message = std::string(expected) + " expected, got " + describe(L, index);
    luaL_argerror(L, index, message.c_str());
    std::terminate();
}

// Turns an integral number from -2^63 up to, but not including, 2^64 into its 64-bit two's
// complement pattern, so signed and unsigned parameters can share it: -1 gives all ones, 2^63
// gives just the top bit. On false, bits is left untouched.
bool integralBits(lua_Number value, std::uint64_t& bits) {
    constexpr lua_Number twoTo63 = 9223372036854775808.0;
    constexpr lua_Number twoTo64 = 18446744073709551616.0;
    // The range test is written as a negation so that NaN, for which each comparison is false, is
    // refused along with the infinities.
    if (!(value >= -twoTo63 && value < twoTo64) || value != std::floor(value)) return false;
    // Negative values must go through the signed type, since converting a negative floating-point
    // value to an unsigned type is undefined. Values from 2^63 up do not fit the signed type and
    // convert directly.
    if (value < twoTo63)
        bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    else
        bits = static_cast<std::uint64_t>(value);
    return true;
}

// Returns null for anything but a full userdata with room for a header. A non-null result may
// still have a null tag, once collectObject has run, so callers check that too.
UserdataHeader* headerAt(lua_State* L, int index) {
    // Only this layer makes full userdata large enough for a header (newproxy's are empty), and each
    // starts with one.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(UserdataHeader)) return nullptr;
    return static_cast<UserdataHeader*>(lua_touserdata(L, index));
}

// The parent is kept in slot 1 of the userdata's environment table. Exactly one value is pushed,
// nil when the environment is no table or the slot is empty.
void pushParent(lua_State* L, int index) {
    lua_getfenv(L, index);
    if (lua_istable(L, -1))
        lua_rawgeti(L, -1, 1);
    else
        lua_pushnil(L);
    lua_remove(L, -2);
}

// The address of the destroy member serves as a second registry key beside the address of the
// TypeInfo itself. The two must differ, so destroy must not become the first member.
void* pathMetatableKey(const TypeInfo& info) {
    return const_cast<void (**)(void*)>(&info.destroy);
}

void pushPathMetatable(lua_State* L, const TypeInfo& info) {
    lua_pushlightuserdata(L, pathMetatableKey(info));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        raise(L,
              std::string("the type ") + (info.name ? info.name : "?") + " is not registered in this state");
    }
}

void pushMetatable(lua_State* L, const TypeInfo& info) {
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(&info));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        raise(L,
              std::string("the type ") + (info.name ? info.name : "?") + " is not registered in this state");
    }
}

namespace detail {

// Relies on the stack that indexObject and newIndexObject leave: the object at 1 and the key at 2.
void badSelf(lua_State* L, const char* expected) {
    const char* key = lua_tostring(L, 2);
    raise(L, std::string("bad object for field '") + (key ? key : "?") + "' (" + expected +
                 " expected, got " + describe(L, 1) + ")");
}

void badFieldValue(lua_State* L, const char* owner, const char* expected) {
    const char* key = lua_tostring(L, 2);
    raise(L, std::string("bad value for field '") + (key ? key : "?") + "' of " + owner + " (" + expected +
                 " expected, got " + describe(L, 3) + ")");
}

} // namespace detail

namespace {

// __index(object, key): the type's members first, then the field getters (upvalues 1 and 2).
int indexObject(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    // A raw lookup, so a member hides a field of the same name.
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    lua_CFunction getter = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (getter == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    // The getter is called as a plain C++ function, not through lua_call, so it sees this same
    // stack of object and key.
    return getter(L);
}

// __newindex(object, key, value): the field setters (upvalue 1); nothing else can be assigned.
int newIndexObject(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    lua_CFunction setter = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (setter == nullptr) {
        // The type is tested first because lua_tostring would turn a number key into a string in
        // place. Keys that are not strings are named by type.
        const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
        raise(L, std::string("cannot assign to '") + (key ? key : luaL_typename(L, 2)) + "' of " +
                     lua_tostring(L, lua_upvalueindex(2)) + ": it has no such field");
    }
    return guarded(L, [L, setter] { return setter(L); });
}

// __gc: destroys an owned value through the tag kept in the userdata, never through the metatable, so
// the destructor always matches the memory.
int collectObject(lua_State* L) {
    UserdataHeader* h = headerAt(L, 1);
    if (h == nullptr || h->tag == nullptr) return 0;
    const TypeInfo* tag = h->tag;
    // Cleared before the destructor runs, so a second call on this userdata returns early and
    // objectToString reports a destroyed object.
    h->tag = nullptr;
    if (h->owned && tag->destroy != nullptr) tag->destroy(h->object);
    h->object = nullptr;
    return 0;
}

int objectToString(lua_State* L) {
    UserdataHeader* h = headerAt(L, 1);
    const char* name = h && h->tag && h->tag->name ? h->tag->name : "destroyed object";
    lua_pushfstring(L, "%s: %p", name, lua_touserdata(L, 1));
    return 1;
}

int refuseEnumAssignment(lua_State* L) {
    raise(L, enumModificationText);
}

} // namespace

// Leaves three tables on the stack until finish: the type table at base_, getters at base_ + 1 and
// setters at base_ + 2. The closures made here hold the same tables, so entries added later by set
// and field are seen by objects.
UsertypeBuilder::UsertypeBuilder(lua_State* L, TypeInfo& info, const char* name) : L_(L), name_(name) {
    luaL_checkstack(L, 10, "registering a type");
    lua_newtable(L); // type table
    base_ = lua_gettop(L);
    lua_newtable(L); // getters
    lua_newtable(L); // setters

    lua_pushlightuserdata(L, &info);
    lua_newtable(L); // metatable
    lua_pushvalue(L, base_);
    lua_pushvalue(L, base_ + 1);
    lua_pushcclosure(L, &indexObject, 2);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, base_ + 2);
    lua_pushstring(L, name);
    lua_pushcclosure(L, &newIndexObject, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &collectObject);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &objectToString);
    lua_setfield(L, -2, "__tostring");
    // With this field set, getmetatable gives scripts the name instead of the table, and
    // setmetatable refuses to replace it.
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__metatable");
    // The path references' metatable: the same, without the finaliser.
    lua_pushlightuserdata(L, pathMetatableKey(info));
    lua_createtable(L, 0, 4);
    for (const char* key : {"__index", "__newindex", "__tostring", "__metatable"}) {
        lua_getfield(L, -3, key);
        lua_setfield(L, -2, key);
    }
    // The first rawset stores the path metatable under its key; the second stores the full one
    // under &info, whose key and table were waiting below.
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

UsertypeBuilder& UsertypeBuilder::set(const char* key, lua_CFunction f) {
    lua_pushcfunction(L_, f);
    lua_setfield(L_, base_, key);
    return *this;
}

UsertypeBuilder& UsertypeBuilder::field(const char* key, lua_CFunction get, lua_CFunction set) {
    lua_pushcfunction(L_, get);
    lua_setfield(L_, base_ + 1, key);
    lua_pushcfunction(L_, set);
    lua_setfield(L_, base_ + 2, key);
    return *this;
}

// Drops the getter and setter tables, which live on as upvalues, then pops the type table into the
// global. The stack is back at its height before the constructor, so set and field must not be
// called afterwards.
void UsertypeBuilder::finish() {
    lua_settop(L_, base_);
    lua_setglobal(L_, name_);
}

void makeReadOnlyEnum(lua_State* L, const char* name,
                      std::initializer_list<std::pair<const char*, lua_Number>> entries) {
    luaL_checkstack(L, 4, "registering an enumeration");
    // This table stays empty: reads fall through to __index, and assigning even an existing name
    // reaches __newindex, which Lua consults only for absent keys.
    lua_newtable(L); // the enumeration table, empty
    lua_createtable(L, 0, 2);
    lua_createtable(L, 0, static_cast<int>(entries.size()));
    for (const auto& [key, value] : entries) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, key);
    }
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &refuseEnumAssignment);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, name);
}

} // namespace lua
