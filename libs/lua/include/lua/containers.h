// Views of std::vector members for scripts: `#v` is the length (free slots of the drawing's lists
// included), `v[i]` is element i - 1 (a path reference for records, a value for numbers), assigning to
// 1..n replaces, to n + 1 appends, and anywhere else raises the out-of-bounds error. Lua 5.1's ipairs
// and pairs do not see these metamethods; scripts walk a view with `for i = 1, #v`.
//
// A view is itself a path reference (owner, member), made by getField for a vector member; an element
// is a path reference (view, slot), so it is checked against the list's current length at each access.
#pragma once

#include "lua/binding.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace lua {

inline constexpr const char* tooBigText = "sol: out of bounds (too big) for set on '";
inline constexpr const char* tooSmallText = "sol: out of bounds (too small) for set on '";

// How an element that is gone is named: "<kind> <slot> of <owner> no longer exists". By default the kind
// is "element" and the owner the list's type name; a list type can name both better (the drawing's lists
// say "vertex 7 of context 2").
template <class E>
struct ElementNames {
    static const char* kind() { return "element"; }
    // The owner of the list at `viewIndex`, or empty for the list's type name.
    static std::string owner(lua_State*, int) { return {}; }
};

namespace detail {

struct ElementPath {
    std::uint32_t slot = 0;
};

[[noreturn]] void elementGone(lua_State* L, const char* kind, std::uint32_t slot, const std::string& owner);
[[noreturn]] void badListIndex(lua_State* L, const char* listName);
void makeListMetatable(lua_State* L, TypeInfo& info, lua_CFunction index, lua_CFunction newIndex,
                       lua_CFunction length);

template <class E>
void* resolveElement(lua_State* L, int index, UserdataHeader& header) {
    const std::uint32_t slot = static_cast<ElementPath*>(header.object)->slot;
    luaL_checkstack(L, 2, "resolving a reference");
    pushParent(L, index);
    auto* list = toObject<std::vector<E>>(L, -1);
    if (list == nullptr || slot >= list->size()) {
        std::string owner = list == nullptr ? std::string() : ElementNames<E>::owner(L, lua_gettop(L));
        if (owner.empty()) owner = typeInfo<std::vector<E>>.name;
        elementGone(L, ElementNames<E>::kind(), slot, owner);
    }
    lua_pop(L, 1);
    return &(*list)[slot];
}

// The 0-based slot named by the Lua index at `index`, when it is an integral number within [1, size].
inline bool slotOf(lua_State* L, int index, std::size_t size, std::uint32_t& slot) {
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    lua_Number n = lua_tonumber(L, index);
    if (!(n >= 1 && n <= static_cast<lua_Number>(size)) ||
        n != static_cast<lua_Number>(static_cast<std::uint64_t>(n)))
        return false;
    slot = static_cast<std::uint32_t>(n) - 1;
    return true;
}

template <class E>
int listIndex(lua_State* L) {
    return guarded(L, [L] {
        auto* list = toObject<std::vector<E>>(L, 1);
        std::uint32_t slot = 0;
        if (list == nullptr || !slotOf(L, 2, list->size(), slot)) {
            lua_pushnil(L);
        } else if constexpr (UsertypeValue<E>) {
            pushPath<E>(L, &resolveElement<E>, ElementPath{slot}, 1);
        } else {
            pushResult(L, (*list)[slot]);
        }
        return 1;
    });
}

template <class E>
int listNewIndex(lua_State* L) {
    return guarded(L, [L] {
        auto* list = toObject<std::vector<E>>(L, 1);
        const char* name = typeInfo<std::vector<E>>.name;
        if (list == nullptr) raise(L, std::string("bad list for set on '") + name + "'");
        std::uint64_t bits = 0;
        if (lua_type(L, 2) != LUA_TNUMBER || !integralBits(lua_tonumber(L, 2), bits)) badListIndex(L, name);
        const lua_Number key = lua_tonumber(L, 2);
        const auto size = static_cast<lua_Number>(list->size());
        if (key < 1) raise(L, std::string(tooSmallText) + name + "'");
        if (key > size + 1) raise(L, std::string(tooBigText) + name + "'");
        using Reader = std::conditional_t<UsertypeValue<E>, Arg<E&>, Arg<E>>;
        if (!Reader::fits(L, 3)) argError(L, 3, Reader::expected());
        // The value may be an element of this very list; copy it before the list can move.
        E value = Reader::get(L, 3);
        const auto slot = static_cast<std::size_t>(key) - 1;
        if (slot == list->size())
            list->push_back(std::move(value));
        else
            (*list)[slot] = std::move(value);
        return 0;
    });
}

template <class E>
int listLength(lua_State* L) {
    return guarded(L, [L] {
        auto* list = toObject<std::vector<E>>(L, 1);
        if (list == nullptr) raise(L, "bad list for the length operator");
        lua_pushnumber(L, static_cast<lua_Number>(list->size()));
        return 1;
    });
}

} // namespace detail

// Registers the view of std::vector<E> under `name` (the C++ type as the messages show it, e.g.
// "std::vector<editor::Vertex>"); E is a registered type or a number. Registering again is harmless.
template <class E>
void registerList(lua_State* L, const char* name) {
    TypeInfo& info = typeInfo<std::vector<E>>;
    info.name = name;
    info.destroy = [](void* object) { static_cast<std::vector<E>*>(object)->~vector(); };
    detail::makeListMetatable(L, info, &detail::listIndex<E>, &detail::listNewIndex<E>,
                              &detail::listLength<E>);
}

} // namespace lua
