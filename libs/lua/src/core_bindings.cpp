// The Lua API of the core types. Real values are single precision inside: numbers are narrowed to float
// on the way in and widened back on the way out.
#include "lua/core_bindings.h"

#include "lua/binding.h"
#include "lua/simulator_bindings.h"

#include "core/geometry.h"
#include "core/stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lua {

namespace {

using core::StreamData;
using core::StreamReader;
using core::Vec2;

// The globals lendirx and lendiry convert degrees with their own constant, multiplied first.
constexpr float lendirPi = 3.1415927f;
constexpr float halfTurnDegrees = 180.0f;

// The angle is in degrees. The multiplication comes before the division, and swapping them could
// change the last bits of the result.
float lendirCos(float len, float dir) {
    return len * std::cos(dir * lendirPi / halfTurnDegrees);
}
// The minus sign makes y grow downwards: length 10 at 90 degrees gives -10, so that direction
// points up on a screen.
float lendirSin(float len, float dir) {
    return -len * std::sin(dir * lendirPi / halfTurnDegrees);
}

// Lower bound first: with lo above hi, a value below lo gives lo and any other value hi.
template <class T>
T clampLowFirst(T v, T lo, T hi) {
    // With lo 10 and hi 0, the value 5 gives 10 and the value 20 gives 0. A float NaN fails both
    // comparisons and comes back unchanged.
    return v < lo ? lo : std::min(v, hi);
}

// Each function becomes a plain global. The lambda's parameter types fix how the arguments are
// converted, so float parameters narrow Lua's doubles before any arithmetic is done.
void registerMath(lua_State* L) {
    auto global = [L](const char* name, lua_CFunction f) {
        lua_pushcfunction(L, f);
        lua_setglobal(L, name);
    };
    // Zero and NaN both give 0, since neither comparison holds for them.
    global("sign", &function<([](float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; })>);
    global("abs", &function<[](float x) { return x < 0.0f ? -x : x; }>);
    // A lone argument is the direction, not the length; the length is then 1.
    global("lendirx", &overloaded<[](float len, float dir) { return lendirCos(len, dir); },
                                  [](float dir) { return lendirCos(1.0f, dir); }>);
    global("lendiry", &overloaded<[](float len, float dir) { return lendirSin(len, dir); },
                                  [](float dir) { return lendirSin(1.0f, dir); }>);
    global("pointDirection", &function<&core::pointDirection>);
    global("pointDistance", &function<&core::pointDistance>);
    // The sign tells the turn from the first vector to the second: (1, 0) and (0, 1) give 1, and
    // swapping them gives -1.
    global("crossProduct",
           &function<[](float x1, float y1, float x2, float y2) { return x1 * y2 - y1 * x2; }>);
    global("dotProduct", &function<[](float x1, float y1, float x2, float y2) { return x1 * x2 + y1 * y2; }>);
    global("pointDistanceToLine", &function<&core::pointDistanceToLine>);
    // t is not clamped, so lerp(0, 10, 1.5) gives 15.
    global("lerp", &function<[](float a, float b, float t) { return a + (b - a) * t; }>);
    // The integer version keeps all 32-bit values exact. The float version below rounds beyond
    // 2^24: 16777217 comes back as 16777216.
    global("clampi", &function<&clampLowFirst<std::int32_t>>);
    global("clamp", &function<&clampLowFirst<float>>);
}

void registerSize(lua_State* L) {
    using Size = core::SizeT<float>;
    Usertype<Size> size(L, "Size");
    size.field<&Size::wid>("wid").field<&Size::hei>("hei");
    size.set("new", &overloaded<[] { return Size{}; }, [](float w, float h) { return Size{w, h}; }>);
    size.finish();
}

// Functions that take a vector first work with a colon call, such as v:dot(w). lendirRad and new
// take no vector as the object, so scripts call them with a dot, as in Vec2.new(1, 2). Those
// taking a non-const Vec2 change the script's own vector, while the rest return a new value.
void registerVec2(lua_State* L) {
    Usertype<Vec2> vec2(L, "Vec2");
    vec2.field<&Vec2::x>("x").field<&Vec2::y>("y");
    vec2.set("scalar", &function<[](const Vec2& v, const Vec2& other) { return v.scalar(other); }>)
        .set("dot", &function<[](const Vec2& v, const Vec2& other) { return v.dot(other); }>)
        .set("project", &function<[](const Vec2& v, const Vec2& other) { return v.project(other); }>)
        .set("cross", &function<[](const Vec2& v, const Vec2& other) { return v.cross(other); }>)
        .set("crossf", &function<[](const Vec2& v, float s) { return v.crossf(s); }>)
        .set("length", &function<[](const Vec2& v) { return v.length(); }>)
        .set("lengthSquared", &function<[](const Vec2& v) { return v.lengthSquared(); }>)
        .set("normalize", &function<[](Vec2& v) {
                 v.normalize();
                 // Self stands for the first argument, so the script gets the same vector back and
                 // can chain calls, as in v:normalize():rotate(90). The normalized function leaves
                 // v alone and returns another vector.
                 return Self{};
             }>)
        .set("normalized", &function<[](const Vec2& v) { return v.normalized(); }>)
        .set("isNormalized", &function<[](const Vec2& v) { return v.isNormalized(); }>)
        .set("lendir", &overloaded<[](Vec2& v, float dir) {
                 v.lendir(dir);
                 return Self{};
             },
                                   [](Vec2& v, float len, float dir) {
                                       v.lendir(len, dir);
                                       return Self{};
                                   }>)
        .set("lendirRad", &overloaded<[](float a) { return Vec2::lendirRad(a); },
                                      [](float len, float a) { return Vec2::lendirRad(len, a); }>)
        .set("rotate", &overloaded<[](Vec2& v, float deg) {
                 v.rotate(deg);
                 return Self{};
             },
                                   [](Vec2& v, const Vec2& centre, float deg) {
                                       // The overload with a centre takes it before the angle:
                                       // v:rotate(centre, 90).
                                       v.rotate(centre, deg);
                                       return Self{};
                                   }>)
        .set("rotated", &overloaded<[](const Vec2& v, float deg) { return Vec2(v.rotated(deg)); },
                                    [](const Vec2& v, const Vec2& centre, float deg) {
                                        // The explicit Vec2 fixes the lambda's return type, so the
                                        // binding hands out a Vec2 whatever type rotated itself
                                        // returns.
                                        return Vec2(v.rotated(centre, deg));
                                    }>)
        .set("angle", &overloaded<[](const Vec2& v) { return v.angle(); },
                                  [](const Vec2& v, const Vec2& p) { return v.angle(p); },
                                  [](const Vec2& v, const Vec2& a, const Vec2& b) { return v.angle(a, b); }>)
        .set("lerp", &function<[](const Vec2& a, const Vec2& b, float t) { return Vec2::lerp(a, b, t); }>)
        .set("distanceSqr",
             &function<[](const Vec2& a, const Vec2& b) { return core::distanceSquared(a, b); }>)
        .set("new", &overloaded<[] { return Vec2(); }, [](float x, float y) { return Vec2(x, y); },
                                [](const Vec2& v) { return Vec2(v); }>);
    vec2.finish();
    // Pos is a second name for the same table, not a copy: a function a script adds to one shows
    // up under the other, and objects made through Pos are named Vec2 in messages. This must
    // follow finish, which is what sets the global.
    lua_getglobal(L, "Vec2");
    lua_setglobal(L, "Pos");
}

template <class Stream>
void addStreamMembers(UsertypeBuilder& type) {
    // These lambdas are instantiated once per stream type, so each checks its object against that
    // type. The builder is passed by its base class, which lets one template serve both
    // registrations.
    type.set("seek", &function<[](Stream& s, std::uint64_t n) { s.seek(n); }>)
        .set("rewind", &function<[](Stream& s) { s.rewind(); }>)
        .set("tell", &function<[](const Stream& s) { return s.tell(); }>)
        .set("eof", &function<[](const Stream& s) { return s.eof(); }>)
        .set("size", &function<[](const Stream& s) { return s.size(); }>);
}

void registerStreams(lua_State* L) {
    Usertype<StreamData> data(L, "StreamData");
    addStreamMembers<StreamData>(data);
    // Only StreamData gets members that change the content or its size; StreamReader has just the
    // shared positioning members.
    data.set("clear", &function<[](StreamData& s) { s.clear(); }>)
        .set("resize", &function<[](StreamData& s, std::uint64_t n) { s.resize(n); }>)
        .set("new", &overloaded<[] { return StreamData(); }>);
    // Must run before the next Usertype is built: finish cuts the stack down to its own type table
    // and would drop the tables of any type started after it.
    data.finish();

    Usertype<StreamReader> reader(L, "StreamReader");
    addStreamMembers<StreamReader>(reader);
    reader.set("new", &overloaded<[] { return StreamReader(); }>);
    reader.finish();
}

// A value read from either kind of stream; 0 when the read fails.
template <class T, class Stream>
T readValue(Stream& s) {
    // The braces zero the value, so a read that stores nothing returns 0 rather than an
    // indeterminate value.
    T value{};
    s.read(value);
    return value;
}

template <class Stream>
Vec2 readVec2(Stream& s) {
    Vec2 v;
    // x comes before y, the order in which write2f stores them; the two must stay in step.
    s.read(v.x);
    s.read(v.y);
    return v;
}

void registerStreamFunctions(lua_State* L) {
    auto global = [L](const char* name, lua_CFunction f) {
        lua_pushcfunction(L, f);
        lua_setglobal(L, name);
    };
    // The write functions take a StreamData only and return it, so that calls can be nested.
    global("write1b", &function<[](StreamData& s, std::uint8_t v) {
               s.write(v);
               return Self{};
           }>);
    global("write2b", &function<[](StreamData& s, std::uint16_t v) {
               s.write(v);
               return Self{};
           }>);
    global("write4b", &function<[](StreamData& s, std::uint32_t v) {
               s.write(v);
               return Self{};
           }>);
    global("write1f", &function<[](StreamData& s, float v) {
               s.write(v);
               return Self{};
           }>);
    global("write2f", &function<[](StreamData& s, const Vec2& v) {
               s.write(v.x).write(v.y);
               return Self{};
           }>);
    // The type of the first argument picks the instantiation, so the read functions accept both
    // stream types, unlike the write functions.
    global("read1b",
           &overloaded<&readValue<std::uint8_t, StreamData>, &readValue<std::uint8_t, StreamReader>>);
    global("read2b",
           &overloaded<&readValue<std::uint16_t, StreamData>, &readValue<std::uint16_t, StreamReader>>);
    global("read4b",
           &overloaded<&readValue<std::uint32_t, StreamData>, &readValue<std::uint32_t, StreamReader>>);
    global("read1f", &overloaded<&readValue<float, StreamData>, &readValue<float, StreamReader>>);
    global("read2f", &overloaded<&readVec2<StreamData>, &readVec2<StreamReader>>);
}

// Only the first argument of a bit function may be a boolean (1 for true, 0 for false).
std::int32_t bitOf(bool b) {
    return b ? 1 : 0;
}

// Operands and results are signed 32-bit integers, so a result with the top bit set is negative,
// unlike in the bit32 library of Lua 5.2. A boolean first operand counts as a number:
// bit32_bor(true, 4) gives 5.
void registerBitFunctions(lua_State* L) {
    auto global = [L](const char* name, lua_CFunction f) {
        lua_pushcfunction(L, f);
        lua_setglobal(L, name);
    };
    global("bit32_bor", &overloaded<[](std::int32_t a, std::int32_t b) { return a | b; },
                                    [](bool a, std::int32_t b) { return bitOf(a) | b; }>);
    global("bit32_band", &overloaded<[](std::int32_t a, std::int32_t b) { return a & b; },
                                     [](bool a, std::int32_t b) { return bitOf(a) & b; }>);
    global("bit32_bxor", &overloaded<[](std::int32_t a, std::int32_t b) { return a ^ b; },
                                     [](bool a, std::int32_t b) { return bitOf(a) ^ b; }>);
    // The complement is taken over all 32 bits, also for booleans: false gives -1 and true gives
    // -2, not the opposite truth value.
    global("bit32_bnot", &overloaded<[](std::int32_t a) { return ~a; },
                                     [](bool a) { return static_cast<std::int32_t>(~bitOf(a)); }>);
    // Shift counts are taken mod 32. The right shift copies the sign bit; the left shift works on the
    // unsigned pattern, so that no shift overflows a signed value.
    constexpr int countMask = 31;
    // For example, -8 shifted by 1 gives -4, and 8 shifted by 33 gives 4, as 33 & 31 is 1. A count
    // of -1 becomes 31.
    global("bit32_bsr", &overloaded<([](std::int32_t a, std::int32_t n) { return a >> (n & countMask); }),
                                    ([](bool a, std::int32_t n) { return bitOf(a) >> (n & countMask); })>);
    global("bit32_bsl", &overloaded<[](std::int32_t a, std::int32_t n) {
               // Shifting 1 by 31 sets the top bit and gives -2147483648; shifting it by 32 leaves
               // it at 1.
               return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (n & countMask));
           },
                                    [](bool a, std::int32_t n) {
                                        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bitOf(a))
                                                                         << (n & countMask));
                                    }>);
}

// Runs inside lua_cpcall, so an error raised by any step ends the whole registration and surfaces
// in registerCoreBindings. Globals set by earlier steps stay in place.
int registerAll(lua_State* L) {
    registerMath(L);
    registerSize(L);
    registerVec2(L);
    registerStreams(L);
    registerStreamFunctions(L);
    registerBitFunctions(L);
    registerSimulatorBindings(L);
    return 0;
}

} // namespace

void registerCoreBindings(lua_State* L) {
    // The protected call is needed because a Lua error raised outside one calls the panic function
    // and ends the process. Here it becomes a C++ exception instead.
    if (lua_cpcall(L, &registerAll, nullptr) != 0) {
        // The text is copied before the pop, after which Lua may collect the string. An error
        // value that is not a string or number is reported as "?".
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        throw std::runtime_error("cannot register the core bindings: " + message);
    }
}

} // namespace lua
