// The binding layer: exception conversion, type tags, references into owners, enumeration tables.
#include "lua/binding.h"

#include "core/contract.h"
#include "core/geometry.h"
#include "lua/core_bindings.h"
#include "lua/runtime.h"
#include "lua_test_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

using lua_test::run;
using testing::HasSubstr;
using testing::StartsWith;

// Counts Guard destructions over the whole run; one test uses it, and it is not reset.
int destroyedGuards = 0;
struct Guard {
    ~Guard() { ++destroyedGuards; }
};

// Raises a Lua error while a C++ object is alive inside `guarded`. The destructor of `guard` shows
// whether leaving the lambda this way still unwinds its frame.
int raiseLuaErrorWithGuard(lua_State* L) {
    return lua::guarded(L, [L] {
        Guard guard;
        // luaL_error does not return; the `return 0` after it only gives the lambda its int result
        // type.
        luaL_error(L, "lua error %d", 7);
        return 0;
    });
}

// lua_setglobal pops the function just pushed, so the stack is as high afterwards as before. The
// test below relies on that when it expects a height of 0.
void setGlobal(lua_State* L, const char* name, lua_CFunction f) {
    lua_pushcfunction(L, f);
    lua_setglobal(L, name);
}

TEST(Binding, ExceptionsBecomeLuaErrorsAtTheCallingLine) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    setGlobal(L, "throwsStd", &lua::function<[]() -> int { throw std::runtime_error("boom"); }>);
    setGlobal(L, "throwsInt", &lua::function<[]() -> int { throw 42; }>);
    // The failed condition's text and its place in the source become part of the message, which is
    // why the expected text stops at "at ".
    setGlobal(L, "breaksContract", &lua::function<[](int n) {
                  CORE_PRECONDITION(n > 0);
                  return n;
              }>);
    setGlobal(L, "raisesLua", &raiseLuaErrorWithGuard);

    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"throwsStd()", "test:1: boom\n"},
        {"\nthrowsInt()", "test:2: caught (...) exception\n"},
        {"breaksContract(-1)", "test:1: precondition violated: n > 0 at "},
        {"raisesLua()", "test:1: lua error 7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // `run` gives nullopt on success. The empty fallback then fails the prefix match, so a
        // script that wrongly succeeds is caught as well.
        EXPECT_THAT(run(L, c.code).value_or(""), StartsWith(c.message));
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // Only `raisesLua()` creates a Guard, and it runs once, so the count is exactly 1.
    EXPECT_EQ(destroyedGuards, 1) << "a Lua error unwinds the C++ frames it leaves";
    // pcall returns false and the message, two values, when the function fails.
    EXPECT_EQ(run(L, "assert(select('#', pcall(throwsStd)) == 2)"), std::nullopt) << "scripts can catch them";
}

// Counts the destruction of objects that were not moved from.
struct Counted {
    // Null once the object has been moved from; the destructor then counts nothing.
    int* counter;
    explicit Counted(int* c) : counter(c) {}
    // A copy keeps the pointer and is counted separately. It has to be declared because the move
    // constructor below would otherwise delete it.
    Counted(const Counted& other) = default;
    // Hands the counter over, so an object that is moved from a temporary into its final place is
    // counted once, at the end of its last holder.
    Counted(Counted&& other) noexcept : counter(std::exchange(other.counter, nullptr)) {}
    ~Counted() {
        if (counter) ++*counter;
    }
};

// Two types with destructors that must never run on each other's memory.
int destroyedA = 0;
int destroyedB = 0;
struct TypeA {
    int value = 1;
    Counted counted{&destroyedA};
};
// Differs from TypeA in layout and in what it must release: a text of 100 characters normally
// exceeds a string's inline buffer, so its destructor frees heap memory. Finalising it as a TypeA
// would go wrong noticeably.
struct TypeB {
    std::string text = std::string(100, 'b');
    Counted counted{&destroyedB};
};

// Gives TypeA a field and a method but TypeB only methods, so the tests can reach a type check
// through both a field read and a method call.
void registerTestTypes(lua_State* L) {
    lua::Usertype<TypeA> a(L, "TypeA");
    a.field<&TypeA::value>("value").set("new", &lua::function<[] { return TypeA(); }>);
    a.set("get", &lua::function<[](const TypeA& x) { return x.value; }>);
    a.finish();
    lua::Usertype<TypeB> b(L, "TypeB");
    b.set("new", &lua::function<[] { return TypeB(); }>);
    b.set("length", &lua::function<[](const TypeB& x) { return x.text.size(); }>);
    b.finish();
}

// Exchanges one metatable entry between the two types. After the two reads the stack is A, B, A's
// entry, B's entry. The first write pops B's entry into A at -4, the second pops A's entry into B
// at -2, and the last pop removes both metatables.
void swapMetafield(lua_State* L, const char* key) {
    lua::pushMetatable(L, lua::typeInfo<TypeA>);
    lua::pushMetatable(L, lua::typeInfo<TypeB>);
    lua_getfield(L, -2, key);
    lua_getfield(L, -2, key);
    lua_setfield(L, -4, key);
    lua_setfield(L, -2, key);
    lua_pop(L, 2);
}

// Swapped finalisers and accessors (reachable through the C API, or through a hole in the metatable
// protection) still destroy and read each object as its own type.
TEST(Binding, TypeTagsGuardAgainstSwappedMetamethods) {
    destroyedA = destroyedB = 0;
    {
        lua::LuaRuntime runtime;
        lua_State* L = runtime.state();
        registerTestTypes(L);
        ASSERT_EQ(run(L, "a, b = TypeA.new(), TypeB.new()"), std::nullopt);
        swapMetafield(L, "__gc");
        swapMetafield(L, "__index");
        // With `__index` swapped, `a` finds `length`, a method of TypeB. The lookup succeeds, so
        // the error has to come from the check of the object's own type tag inside the method.
        EXPECT_THAT(run(L, "return a:length()").value_or(""),
                    HasSubstr("calling 'length' on bad self (TypeB expected, got TypeA)"));
        EXPECT_THAT(run(L, "return b:get()").value_or(""), HasSubstr("(TypeA expected, got TypeB)"));
        // Here the swapped `__index` leads to a field accessor of TypeA instead of a method, and
        // that must check the tag too.
        EXPECT_THAT(run(L, "return b.value").value_or(""), HasSubstr("(TypeA expected, got TypeB)"));
        // `a` is now finalised through TypeB's `__gc` and `b` through TypeA's, yet each counter
        // must grow by one.
        ASSERT_EQ(run(L, "a, b = nil, nil collectgarbage() collectgarbage()"), std::nullopt);
        EXPECT_EQ(destroyedA, 1);
        EXPECT_EQ(destroyedB, 1);
        // These two objects are still referenced when the runtime leaves its scope, so closing the
        // state has to destroy them and bring both counters to 2.
        ASSERT_EQ(run(L, "a = TypeA.new() b = TypeB.new()"), std::nullopt);
    }
    EXPECT_EQ(destroyedA, 2) << "closing the state destroys what Lua still owns";
    EXPECT_EQ(destroyedB, 2);
}

// Counts Holder objects destroyed, whether Lua or the program owned them.
int destroyedHolders = 0;
struct Holder {
    core::Vec2 at{1, 2};
    Counted counted{&destroyedHolders};
};

TEST(Binding, ReferencesChangeTheirTargetAndKeepTheirOwner) {
    destroyedHolders = 0;
    Holder program; // owned by the program, lent to Lua
    {
        lua::LuaRuntime runtime;
        lua_State* L = runtime.state();
        lua::registerCoreBindings(L);
        lua::Usertype<Holder> holder(L, "Holder");
        holder.field<&Holder::at>("at").set("new", &lua::function<[] { return Holder(); }>);
        holder.finish();

        // Lends the object: Lua gets a reference to `program` and must not destroy it.
        lua::pushReference(L, program);
        lua_setglobal(L, "lent");
        // `at` becomes (5, 2) through the first write, and turning it by 180 degrees makes x -5.
        // As `program.at` shows the result, neither `lent.at` nor the local `at` was a copy.
        EXPECT_EQ(run(L, R"(
            lent.at.x = 5
            local at = lent.at
            at:rotate(180)
            assert(getmetatable(at) == "Vec2")
            lent = nil
            collectgarbage()
        )"),
                  std::nullopt);
        EXPECT_EQ(program.at.x, -5.0f) << "a field of a registered type reads as a reference into its owner";
        EXPECT_EQ(destroyedHolders, 0) << "a reference does not destroy";

        // After `h = nil` the Holder can be reached only through `kept`, a reference to its field.
        // x must still be the initial 1 after two collections, and writing y must reach live
        // memory.
        EXPECT_EQ(run(L, R"(
            local h = Holder.new()
            kept = h.at
            h = nil
            collectgarbage() collectgarbage()
            kept.y = 9
            assert(kept.x == 1 and kept.y == 9)
        )"),
                  std::nullopt);
        EXPECT_EQ(destroyedHolders, 0) << "the owner of `kept` lives";
        // Dropping the field reference releases the last hold on its owner, which is then
        // destroyed exactly once.
        ASSERT_EQ(run(L, "kept = nil collectgarbage() collectgarbage()"), std::nullopt);
        EXPECT_EQ(destroyedHolders, 1);
    }
    // `program` is still in scope here, so the one destruction counted is that of the Holder made
    // by the script.
    EXPECT_EQ(destroyedHolders, 1) << "closing the state leaves the lent object alone";
}

TEST(Binding, TypesAreRegisteredPerState) {
    lua::LuaRuntime registered;
    registerTestTypes(registered.state());
    lua::LuaRuntime other;
    // The second state gets a function that returns a TypeA but no metatable for it. The
    // registration in the first state must not help, so returning the object raises an error.
    setGlobal(other.state(), "makeA", &lua::function<[] { return TypeA(); }>);
    EXPECT_THAT(run(other.state(), "makeA()").value_or(""),
                StartsWith("test:1: the type TypeA is not registered in this state"));
}

TEST(Binding, ReadOnlyEnumerationTables) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    lua::makeReadOnlyEnum(L, "Color", {{"Red", 1}, {"Green", 2}, {"None", -1}});
    EXPECT_EQ(lua_gettop(L), 0);
    // The visible table is empty and the entries sit behind `__index`, so `next` and `#` see
    // nothing while a read by name works. A rawset stores into the visible table itself, where the
    // 5 hides the 1 behind `__index`.
    EXPECT_EQ(run(L, R"(
        assert(Color.Red == 1 and Color.Green == 2 and Color.None == -1)
        assert(Color.Blue == nil and Color.red == nil)
        assert(next(Color) == nil and #Color == 0, "the table itself is empty")
        local mt = getmetatable(Color)
        assert(type(mt) == "table", "no __metatable field")
        local fields = 0
        for k in pairs(mt) do fields = fields + 1 end
        assert(fields == 2 and type(mt.__newindex) == "function")
        local keys = 0
        for k in pairs(mt.__index) do keys = keys + 1 end
        assert(keys == 3)
        rawset(Color, "Red", 5)
        assert(Color.Red == 5, "rawset bypasses the guard")
        Color = {}
    )"),
              std::nullopt);
    // The script above replaced the global with a plain table; this call puts a fresh guarded
    // table in its place.
    lua::makeReadOnlyEnum(L, "Color", {{"Red", 1}});
    // `__newindex` runs only for keys absent from the table. Since the visible table is empty, it
    // catches the existing name Red as well as the new name Blue.
    for (const char* code : {"Color.Red = 5", "Color.Blue = 0"}) {
        SCOPED_TRACE(code);
        EXPECT_THAT(run(L, code).value_or(""),
                    StartsWith("test:1: sol: cannot modify the elements of an enumeration table\n"));
    }
    EXPECT_EQ(run(L, "assert(Color.Red == 1 and Color.Blue == nil)"), std::nullopt);
}

} // namespace
