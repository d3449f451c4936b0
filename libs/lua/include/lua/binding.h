// The binding layer between program types and Lua 5.1: userdata that own a value or refer to one,
// usertypes with one metatable each, strict argument readers, overload sets chosen by argument count and
// Lua types, read-only enumeration tables, and the conversion of C++ exceptions into Lua errors.
//
// Index
//   - Errors: raise, argError, describe
//   - Userdata: TypeInfo, UserdataHeader, toObject, pushValue, pushReference, pushPath
//   - Arguments and results: Arg<P>, Self, pushResult
//   - Functions: function<F>, overloaded<Fs...>, guarded
//   - Fields: getField<M>, setField<M>
//   - Types and tables: Usertype, makeReadOnlyEnum
//
// Every lua_CFunction made here catches C++ exceptions and turns them into Lua errors: with the C++ build
// of Lua a foreign exception would otherwise reach lua_pcall as an error without a message.
#pragma once

#include "core/numbers.h"

#include <lua.hpp>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace lua {

// ---- Errors ------------------------------------------------------------------------------------------

inline constexpr const char* noMatchingFunctionText =
    "sol: no matching function call takes this number of arguments and the specified types";
inline constexpr const char* enumModificationText = "sol: cannot modify the elements of an enumeration table";
inline constexpr const char* unknownExceptionText = "caught (...) exception";

// Raises a Lua error whose message is the script position of the calling Lua code ("file:line: ") followed
// by `message`.
[[noreturn]] void raise(lua_State* L, const std::string& message);
// Raises Lua's argument error: "bad argument #n to 'name' (<expected> expected, got <value>)".
[[noreturn]] void argError(lua_State* L, int index, const char* expected);
// A short description of a value for messages: a number's value, a usertype's name, else the Lua type.
std::string describe(lua_State* L, int index);

// Runs `body` (which returns the number of results) and turns what it throws into a Lua error. Lua's own
// errors pass: the C++ build of Lua throws a pointer.
template <class Body>
int guarded(lua_State* L, Body&& body) {
    std::string message;
    try {
        return body();
    } catch (void*) {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = unknownExceptionText;
    }
    raise(L, message);
}

// ---- Userdata ----------------------------------------------------------------------------------------

// One per registered C++ type; its address is the type tag kept in every userdata of the type.
struct TypeInfo {
    const char* name = nullptr;
    void (*destroy)(void*) = nullptr; // runs the destructor of an owned value
};

template <class T>
inline TypeInfo typeInfo{};

struct UserdataHeader;

// How a path reference finds its object: from the header's payload and the userdata at `index` (an
// absolute index), whose environment table holds the parent it hangs from. Raises a Lua error when the
// object no longer exists; never returns null.
using Resolver = void* (*)(lua_State* L, int index, UserdataHeader& header);

// The start of every userdata this layer makes. An owned value follows the header in the same block;
// a reference holds only the header; a path reference keeps its payload after the header and finds its
// object through `resolve` at every access, so it never keeps a pointer that the program can invalidate
// (an element of a vector that grows, a context that is deleted). The finaliser clears `tag`, so an
// object reached again after it (another finaliser can resurrect it) fails every type check instead of
// touching destroyed memory.
struct UserdataHeader {
    const TypeInfo* tag = nullptr;
    void* object = nullptr; // the value or referred object; a path reference's payload
    bool owned = false;
    Resolver resolve = nullptr; // set for a path reference only
};

template <class T>
inline constexpr std::size_t valueOffset = (sizeof(UserdataHeader) + alignof(T) - 1) / alignof(T) *
                                           alignof(T);

// The header of the value at `index` when it is a userdata of this layer (alive or finalised), else null.
UserdataHeader* headerAt(lua_State* L, int index);
// Pushes the metatable of a registered type; raises when the type is not registered in this state.
void pushMetatable(lua_State* L, const TypeInfo& info);
// The same for a path reference of the type: it has no finaliser, since a path owns nothing, and so
// it costs the collector less.
void pushPathMetatable(lua_State* L, const TypeInfo& info);
// The registry key of that metatable.
void* pathMetatableKey(const TypeInfo& info);

inline int absoluteIndex(lua_State* L, int index) {
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// The object of the userdata at `index` when it is a live userdata of exactly type T, else null. A path
// reference is resolved here, at each access; one whose object is gone raises a Lua error.
template <class T>
T* toObject(lua_State* L, int index) {
    UserdataHeader* h = headerAt(L, index);
    if (h == nullptr || h->tag != &typeInfo<T>) return nullptr;
    if (h->resolve != nullptr) return static_cast<T*>(h->resolve(L, absoluteIndex(L, index), *h));
    return static_cast<T*>(h->object);
}

// Pushes a new userdata that owns a T built from `args`; Lua's collector destroys it.
template <class T, class... A>
T& pushValue(lua_State* L, A&&... args) {
    static_assert(alignof(T) <= alignof(void*), "Lua aligns userdata blocks only to pointers and doubles");
    pushMetatable(L, typeInfo<T>); // first, so that an unregistered type raises before anything is built
    void* block = lua_newuserdata(L, valueOffset<T> + sizeof(T));
    auto* h = new (block) UserdataHeader{};
    T* object = new (static_cast<char*>(block) + valueOffset<T>) T(std::forward<A>(args)...);
    h->tag = &typeInfo<T>;
    h->object = object;
    h->owned = true;
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_remove(L, -2);
    return *object;
}

// Pushes a userdata that refers to `object` without owning it: the program keeps it alive. When
// `ownerIndex` is not 0, the value there (the object that contains `object`) is kept alive as long as
// the reference.
template <class T>
void pushReference(lua_State* L, T& object, int ownerIndex = 0) {
    if (ownerIndex < 0 && ownerIndex > LUA_REGISTRYINDEX) ownerIndex = lua_gettop(L) + ownerIndex + 1;
    pushMetatable(L, typeInfo<T>);
    auto* h = new (lua_newuserdata(L, sizeof(UserdataHeader))) UserdataHeader{};
    h->tag = &typeInfo<T>;
    h->object = &object;
    h->owned = false;
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_remove(L, -2);
    if (ownerIndex != 0) {
        lua_createtable(L, 1, 0);
        lua_pushvalue(L, ownerIndex);
        lua_rawseti(L, -2, 1);
        lua_setfenv(L, -2);
    }
}

// Pushes a path reference of type T: a userdata holding a copy of `payload` (plain data) that `resolve`
// turns into the object at each access. When `parentIndex` is not 0, the value there (what the path
// starts from: the owner of a field, the list of an element) is kept alive in the userdata's
// environment table, where pushParent finds it.
template <class T, class Payload>
void pushPath(lua_State* L, Resolver resolve, const Payload& payload, int parentIndex) {
    static_assert(std::is_trivially_copyable_v<Payload> && std::is_trivially_destructible_v<Payload>);
    static_assert(alignof(Payload) <= alignof(void*),
                  "Lua aligns userdata blocks only to pointers and doubles");
    if (parentIndex != 0) parentIndex = absoluteIndex(L, parentIndex);
    pushPathMetatable(L, typeInfo<T>);
    void* block = lua_newuserdata(L, valueOffset<Payload> + sizeof(Payload));
    auto* h = new (block) UserdataHeader{};
    h->tag = &typeInfo<T>;
    h->object = new (static_cast<char*>(block) + valueOffset<Payload>) Payload(payload);
    h->resolve = resolve;
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_remove(L, -2);
    if (parentIndex != 0) {
        lua_createtable(L, 1, 0);
        lua_pushvalue(L, parentIndex);
        lua_rawseti(L, -2, 1);
        lua_setfenv(L, -2);
    }
}

// Pushes the parent kept by the path reference at `index`.
void pushParent(lua_State* L, int index);

// The parent of the path reference at `index` as a P, resolved in turn; raises when it is gone.
template <class P>
P& parentObject(lua_State* L, int index) {
    luaL_checkstack(L, 2, "resolving a reference");
    pushParent(L, index);
    P* parent = toObject<P>(L, -1);
    lua_pop(L, 1);
    if (parent == nullptr) raise(L, "the object this reference belongs to no longer exists");
    return *parent;
}

// ---- Arguments and results ---------------------------------------------------------------------------

// Arg<P> reads a parameter of type P: `fits` says whether the Lua value qualifies (overload sets pick by
// it), `expected` names what qualifies, `get` converts a value that fits. Types are strict: a number
// parameter takes no numeric string, a boolean no other value.
template <class P>
struct Arg;

template <>
struct Arg<bool> {
    static bool fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
    static const char* expected() { return "boolean"; }
    static bool get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};

template <std::floating_point P>
struct Arg<P> {
    static bool fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static const char* expected() { return "number"; }
    static P get(lua_State* L, int i) {
        if constexpr (std::is_same_v<P, float>)
            return core::roundToFloat(lua_tonumber(L, i));
        else
            return static_cast<P>(lua_tonumber(L, i));
    }
};

// The integral value of a number when it is finite and in [-2^63, 2^64), as its low 64 bits.
bool integralBits(lua_Number value, std::uint64_t& bits);

template <class P>
requires std::integral<P> &&(!std::is_same_v<P, bool>)struct Arg<P> {
    static bool fits(lua_State* L, int i) {
        std::uint64_t bits;
        return lua_type(L, i) == LUA_TNUMBER && integralBits(lua_tonumber(L, i), bits);
    }
    static const char* expected() { return "integer"; }
    // Keeps the low bits: -1 as a 32-bit unsigned is 4294967295, 300 as a byte is 44.
    static P get(lua_State* L, int i) {
        std::uint64_t bits = 0;
        integralBits(lua_tonumber(L, i), bits);
        return static_cast<P>(bits);
    }
};

// An enumeration travels as its number, with the rules of its underlying integer type.
template <class P>
requires std::is_enum_v<P>
struct Arg<P> {
    using Underlying = std::underlying_type_t<P>;
    static bool fits(lua_State* L, int i) { return Arg<Underlying>::fits(L, i); }
    static const char* expected() { return "integer"; }
    static P get(lua_State* L, int i) { return static_cast<P>(Arg<Underlying>::get(L, i)); }
};

template <>
struct Arg<std::string> {
    static bool fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static const char* expected() { return "string"; }
    static std::string get(lua_State* L, int i) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return std::string(s, n);
    }
};

template <class T>
concept UsertypeValue = std::is_class_v<T> && !std::is_same_v<T, std::string>;

// A constant reference reads like a value.
template <class P>
struct Arg<const P&> : Arg<P> {};

template <UsertypeValue T>
struct Arg<T&> {
    static bool fits(lua_State* L, int i) { return toObject<T>(L, i) != nullptr; }
    static const char* expected() { return typeInfo<T>.name ? typeInfo<T>.name : "userdata"; }
    static T& get(lua_State* L, int i) { return *toObject<T>(L, i); }
};
template <UsertypeValue T>
struct Arg<const T&> : Arg<T&> {};
template <UsertypeValue T>
struct Arg<T> : Arg<T&> {};

// A function that returns Self hands back its first argument itself (the same Lua object).
struct Self {};

template <class R>
void pushResult(lua_State* L, R&& result) {
    using V = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<V, Self>)
        lua_pushvalue(L, 1);
    else if constexpr (std::is_same_v<V, bool>)
        lua_pushboolean(L, result ? 1 : 0);
    else if constexpr (std::is_arithmetic_v<V>)
        lua_pushnumber(L, static_cast<lua_Number>(result));
    else if constexpr (std::is_enum_v<V>)
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<V>>(result)));
    else if constexpr (std::is_same_v<V, std::string>)
        lua_pushlstring(L, result.data(), result.size());
    else
        pushValue<V>(L, std::forward<R>(result));
}

// ---- Functions ---------------------------------------------------------------------------------------

namespace detail {

template <class S>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)> {};

template <class F>
struct CallableSignature : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct CallableSignature<R (*)(A...)> : Signature<R (*)(A...)> {};

template <auto F>
using SignatureOf = CallableSignature<decltype(F)>;

template <auto F, class... A, std::size_t... I>
int invoke(lua_State* L, std::tuple<A...>*, std::index_sequence<I...>) {
    // Braced initialisation reads the arguments from left to right.
    std::tuple<A...> args{Arg<A>::get(L, static_cast<int>(I) + 1)...};
    using R = typename SignatureOf<F>::Result;
    if constexpr (std::is_void_v<R>) {
        std::apply(F, std::move(args));
        return 0;
    } else {
        pushResult(L, std::apply(F, std::move(args)));
        return 1;
    }
}

template <class... A, std::size_t... I>
bool fitsExactly(lua_State* L, std::tuple<A...>*, std::index_sequence<I...>) {
    return lua_gettop(L) == static_cast<int>(sizeof...(A)) &&
           (Arg<A>::fits(L, static_cast<int>(I) + 1) && ...);
}

template <class... A, std::size_t... I>
void checkArguments(lua_State* L, std::tuple<A...>*, std::index_sequence<I...>) {
    [[maybe_unused]] auto check = [L](int i, bool fits, const char* expected) {
        if (!fits) argError(L, i, expected);
    };
    (check(static_cast<int>(I) + 1, Arg<A>::fits(L, static_cast<int>(I) + 1), Arg<A>::expected()), ...);
}

template <auto F>
bool tryCall(lua_State* L, int& results) {
    using Args = typename SignatureOf<F>::Args;
    constexpr auto indices = std::make_index_sequence<std::tuple_size_v<Args>>();
    if (!fitsExactly(L, static_cast<Args*>(nullptr), indices)) return false;
    results = invoke<F>(L, static_cast<Args*>(nullptr), indices);
    return true;
}

} // namespace detail

// A lua_CFunction calling F (a function pointer or a captureless lambda) with its arguments read by Arg;
// an argument that does not fit raises an argument error naming it. Surplus arguments are ignored, as
// Lua functions ignore them.
template <auto F>
int function(lua_State* L) {
    return guarded(L, [L] {
        using Args = typename detail::SignatureOf<F>::Args;
        constexpr auto indices = std::make_index_sequence<std::tuple_size_v<Args>>();
        detail::checkArguments(L, static_cast<Args*>(nullptr), indices);
        return detail::invoke<F>(L, static_cast<Args*>(nullptr), indices);
    });
}

// A lua_CFunction calling the first of Fs whose parameter count equals the number of arguments and whose
// parameters all fit them; raises noMatchingFunctionText when none does.
template <auto... Fs>
int overloaded(lua_State* L) {
    return guarded(L, [L] {
        int results = 0;
        if ((detail::tryCall<Fs>(L, results) || ...)) return results;
        raise(L, noMatchingFunctionText);
    });
}

// ---- Fields ------------------------------------------------------------------------------------------

namespace detail {
template <class M>
struct MemberOf;
template <class T, class V>
struct MemberOf<V T::*> {
    using Owner = T;
    using Value = V;
};
// Raises the error for an object of the wrong type (or a finalised one) at index 1 of an accessor.
[[noreturn]] void badSelf(lua_State* L, const char* expected);
[[noreturn]] void badFieldValue(lua_State* L, const char* owner, const char* expected);
} // namespace detail

// A member reached through its owner at each access: a path reference of payload MemberPath.
struct MemberPath {};

template <auto Member>
void* resolveMember(lua_State* L, int index, UserdataHeader&) {
    using Owner = typename detail::MemberOf<decltype(Member)>::Owner;
    return &(parentObject<Owner>(L, index).*Member);
}

// Accessors for a data member, called by the type's __index (object, key) and __newindex (object, key,
// value). A member of a registered type (a list included) reads as a path reference (owner, member):
// it keeps its owner alive and finds the member through it at each access, so it stays valid wherever
// the owner moves.
template <auto Member>
int getField(lua_State* L) {
    using Owner = typename detail::MemberOf<decltype(Member)>::Owner;
    using Value = typename detail::MemberOf<decltype(Member)>::Value;
    Owner* object = toObject<Owner>(L, 1);
    if (object == nullptr) detail::badSelf(L, Arg<Owner&>::expected());
    if constexpr (UsertypeValue<Value>)
        pushPath<Value>(L, &resolveMember<Member>, MemberPath{}, 1);
    else
        pushResult(L, object->*Member);
    return 1;
}

template <auto Member>
int setField(lua_State* L) {
    using Owner = typename detail::MemberOf<decltype(Member)>::Owner;
    using Value = typename detail::MemberOf<decltype(Member)>::Value;
    Owner* object = toObject<Owner>(L, 1);
    if (object == nullptr) detail::badSelf(L, Arg<Owner&>::expected());
    using Reader = std::conditional_t<UsertypeValue<Value>, Arg<Value&>, Arg<Value>>;
    if (!Reader::fits(L, 3)) detail::badFieldValue(L, Arg<Owner&>::expected(), Reader::expected());
    object->*Member = Reader::get(L, 3);
    return 0;
}

// ---- Types and tables --------------------------------------------------------------------------------

// Registers a type: its metatable in the registry (keyed by the type tag, with __index and __newindex
// dispatch, __gc, __tostring, and __metatable set to the type name so that scripts cannot reach it) and a
// global table under its name holding its methods, statics and `new`. Objects find their members through
// the metatable, so they keep them however they were made or reached. Use:
//   lua::Usertype<core::Vec2> vec2(L, "Vec2");  vec2.set("length", ...);  ...;  vec2.finish();
// The builder keeps its tables on the Lua stack until finish() pops them and sets the global.
class UsertypeBuilder {
public:
    UsertypeBuilder(lua_State* L, TypeInfo& info, const char* name);
    UsertypeBuilder(const UsertypeBuilder&) = delete;
    UsertypeBuilder& operator=(const UsertypeBuilder&) = delete;

    // A method, static or constructor: a member of the type table, reachable from objects too.
    UsertypeBuilder& set(const char* key, lua_CFunction f);
    UsertypeBuilder& field(const char* key, lua_CFunction get, lua_CFunction set);
    void finish();

private:
    lua_State* L_;
    const char* name_;
    int base_; // stack index of the type table; the getters and the setters follow it
};

template <class T>
class Usertype : public UsertypeBuilder {
public:
    Usertype(lua_State* L, const char* name) : UsertypeBuilder(L, prepared(name), name) {}

    template <auto Member>
    Usertype& field(const char* key) {
        UsertypeBuilder::field(key, &getField<Member>, &setField<Member>);
        return *this;
    }

private:
    static TypeInfo& prepared(const char* name) {
        typeInfo<T>.name = name;
        typeInfo<T>.destroy = [](void* object) { static_cast<T*>(object)->~T(); };
        return typeInfo<T>;
    }
};

// Stores in the global `name` a read-only enumeration table: an empty table whose metatable has exactly
// __index (the table of entries) and __newindex (raising enumModificationText).
void makeReadOnlyEnum(lua_State* L, const char* name,
                      std::initializer_list<std::pair<const char*, lua_Number>> entries);

} // namespace lua
