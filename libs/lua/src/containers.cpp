// The non-template parts of the list views: their metatables and their errors.
#include "lua/containers.h"

namespace lua::detail {

namespace {

// Views and elements never own what they show; the finaliser only marks the userdata dead.
int collectList(lua_State* L) {
    if (UserdataHeader* h = headerAt(L, 1)) h->tag = nullptr;
    return 0;
}

int listToString(lua_State* L) {
    UserdataHeader* h = headerAt(L, 1);
    const char* name = h && h->tag && h->tag->name ? h->tag->name : "destroyed object";
    lua_pushfstring(L, "%s: %p", name, lua_touserdata(L, 1));
    return 1;
}

} // namespace

void elementGone(lua_State* L, const char* kind, std::uint32_t slot, const std::string& owner) {
    raise(L, std::string(kind) + " " + std::to_string(slot) + " of " + owner + " no longer exists");
}

void badListIndex(lua_State* L, const char* listName) {
    raise(L, std::string("bad index for set on '") + listName + "' (integer expected, got " + describe(L, 2) +
                 ")");
}

void makeListMetatable(lua_State* L, TypeInfo& info, lua_CFunction index, lua_CFunction newIndex,
                       lua_CFunction length) {
    luaL_checkstack(L, 3, "registering a list");
    lua_pushlightuserdata(L, &info);
    lua_createtable(L, 0, 6);
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, newIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, length);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, &collectList);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &listToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, info.name);
    lua_setfield(L, -2, "__metatable");
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace lua::detail
