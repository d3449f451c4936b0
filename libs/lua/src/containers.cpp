// The non-template parts of the list views: their metatables and their errors.
#include "lua/containers.h"

namespace lua::detail {

namespace {

int listToString(lua_State* L) {
    UserdataHeader* h = headerAt(L, 1);
    const char* name = h && h->tag && h->tag->name ? h->tag->name : "destroyed object";
    lua_pushfstring(L, "%s: %p", name, lua_touserdata(L, 1));
    return 1;
}

} // namespace

// For kind "Node", slot 5 and owner "Circuit" the message is "Node 5 of Circuit no longer exists",
// after the script position that raise adds.
void elementGone(lua_State* L, const char* kind, std::uint32_t slot, const std::string& owner) {
    raise(L, std::string(kind) + " " + std::to_string(slot) + " of " + owner + " no longer exists");
}

// Expects the offending index at stack position 2, after the list itself.
void badListIndex(lua_State* L, const char* listName) {
    raise(L, std::string("bad index for set on '") + listName + "' (integer expected, got " + describe(L, 2) +
                 ")");
}

// Registers one metatable under both keys of the type, so pushMetatable and pushPathMetatable find
// the same table. info.name must be set beforehand, as it is copied into __metatable here.
void makeListMetatable(lua_State* L, TypeInfo& info, lua_CFunction index, lua_CFunction newIndex,
                       lua_CFunction length) {
    luaL_checkstack(L, 4, "registering a list");
    lua_pushlightuserdata(L, &info);
    lua_createtable(L, 0, 6);
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, newIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, length);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, &listToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, info.name);
    lua_setfield(L, -2, "__metatable");
    // Lists are only ever path references: they own nothing and need no finaliser.
    lua_pushlightuserdata(L, pathMetatableKey(info));
    // Duplicates the metatable above the second key, so that each rawset below has its own key and
    // value pair to consume.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace lua::detail
