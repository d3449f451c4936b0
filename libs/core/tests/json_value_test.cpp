// The JSON value: construction, lookups with the shared null value, mutating accessors that change
// the kind, repeated keys, copies and moves, and the typed getters with their fallbacks.
#include "core/json.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using core::Json;

// Pins down core::Json through its public interface: each test builds a value from a constructor,
// a list of entries or parsed text, then compares its fields, getter results or compact text with
// literals. An object keeps its names in keys and its values in items, at matching indexes, and
// type says which fields count. dump(0) serves as a picture of the whole tree, so an edit that
// hits the wrong member or leaves old content behind shows up in the text. entry() wraps a value
// in a shared pointer because that is the form an object literal takes its members in.
Json::Entry entry(std::string key, Json value) {
    return {std::move(key), std::make_shared<Json>(std::move(value))};
}

TEST(JsonValue, Construction) {
    EXPECT_EQ(Json().type, Json::Type::Null);
    EXPECT_EQ(Json(true).type, Json::Type::Bool);
    EXPECT_EQ(Json(-1).number, -1.0);
    EXPECT_EQ(Json(4294967295u).number, 4294967295.0);
    EXPECT_EQ(Json(std::int64_t{-5000000000}).number, -5e9);
    // A double has 53 significant bits, but a power of two needs only one, so 2^60 survives the
    // conversion and can be compared exactly.
    EXPECT_EQ(Json(std::uint64_t{1} << 60).number, std::ldexp(1.0, 60));
    EXPECT_EQ(Json(0.1f).number, static_cast<double>(0.1f)); // widened exactly, not 0.1
    EXPECT_EQ(Json(0.1).number, 0.1);
    EXPECT_EQ(Json("abc").text, "abc");
    // A null C string gives an empty String value, not a Null one. The cast states which
    // constructor is meant.
    EXPECT_EQ(Json(static_cast<const char*>(nullptr)).type, Json::Type::String);
    EXPECT_EQ(Json(static_cast<const char*>(nullptr)).text, "");
    std::string moved = "a long text that does not fit in place";
    const Json fromMoved(std::move(moved));
    EXPECT_EQ(fromMoved.text, "a long text that does not fit in place");

    // An object literal: a repeated key replaces the earlier value and keeps its place.
    const Json object{entry("a", Json(1)), entry("b", Json(2)), entry("a", Json(3))};
    EXPECT_EQ(object.type, Json::Type::Object);
    // The third entry overwrites the item at index 0 instead of adding a third key, so the result
    // is a=3, b=2 in that order.
    EXPECT_EQ(object.keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(object.get("a").number, 3);
    EXPECT_EQ(object.get("b").number, 2);

    // The entries' values are copied, not shared.
    auto shared = std::make_shared<Json>(Json(1));
    Json holder{Json::Entry{"x", shared}};
    shared->number = 9;
    EXPECT_EQ(holder.get("x").number, 1);
}

TEST(JsonValue, Lookups) {
    const Json object{entry("a", Json(1)), entry("b", Json("two"))};
    // The temporary dies at the end of this statement. The reference stays usable only because a
    // miss returns an object that does not belong to the value asked, and the addresses compared
    // below depend on that.
    const Json& null = Json().get("anything");
    EXPECT_EQ(null.type, Json::Type::Null);

    // Misses of every kind give the one shared null value.
    EXPECT_EQ(&object.get("missing"), &null);
    EXPECT_EQ(&object.get(std::string("A")), &null); // case-sensitive
    EXPECT_EQ(&Json(5).get("a"), &null);
    EXPECT_EQ(&Json("a").get("a"), &null);
    Json list;
    list.push(Json(1));
    EXPECT_EQ(&list.get("a"), &null);
    // Two members means valid indexes 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(&object.at(2), &null);
    EXPECT_EQ(&Json(5).at(0), &null);
    EXPECT_FALSE(object.contains("missing"));
    EXPECT_FALSE(list.contains("a"));
    // A string value has no members, and its own text does not count as a key.
    EXPECT_FALSE(Json("a").contains(std::string("a")));

    EXPECT_TRUE(object.contains("b"));
    EXPECT_TRUE(object.contains(std::string("a")));
    EXPECT_EQ(object.get(std::string("b")).text, "two");
    EXPECT_EQ(object.at(0).number, 1); // the first member's value
    EXPECT_EQ(list.at(0).number, 1);
    EXPECT_EQ(object.size(), 2u);
    EXPECT_EQ(list.size(), 1u);
    // size() counts items, so a string reports 0 and not its length.
    EXPECT_EQ(Json("abc").size(), 0u);
    EXPECT_EQ(object.keyAt(1), "b");
    // An index past the end and an array both give the empty string. Since "" is also a legal key,
    // an empty result alone does not prove that there is no member.
    EXPECT_EQ(object.keyAt(2), "");
    EXPECT_EQ(list.keyAt(0), "");

    // The null pointer is the empty key; keys may hold any byte.
    Json odd;
    odd[""] = Json(1);
    // The length is passed explicitly because a construction from the bare literal would stop at
    // the zero byte and yield the key "a". The last check of this group makes sure the two keys
    // stay distinct.
    odd[std::string("a\0b", 3)] = Json(2);
    EXPECT_EQ(odd.get(static_cast<const char*>(nullptr)).number, 1);
    EXPECT_TRUE(odd.contains(static_cast<const char*>(nullptr)));
    EXPECT_EQ(odd.get(std::string("a\0b", 3)).number, 2);
    EXPECT_FALSE(odd.contains("a"));

    // Range-for walks the items; a scalar has none.
    int walked = 0;
    // A number adds 1 and anything else adds 10, so the members 1 and "two" give 11. If the scalar
    // below were walked as its own item, it would add another 103.
    for (const Json& item : object) walked += item.type == Json::Type::Number ? 1 : 10;
    for (const Json& item : Json(3)) walked += 100 + static_cast<int>(item.number);
    EXPECT_EQ(walked, 11);
}

TEST(JsonValue, MutatingAccessorsChangeTheKind) {
    Json value;
    // push turns the null into an array and returns that same array, so the chained call appends 2
    // beside 1 and not inside it.
    value.push(Json(1)).push(Json(2));
    EXPECT_EQ(value.dump(0), "[1,2]");

    value["a"] = Json(true); // an array becomes an object holding only the new key
    EXPECT_EQ(value.dump(0), "{\"a\":true}");
    // Naming a missing key through operator[] already inserts a null member, even with no
    // assignment. Code that only wants to look must use get or contains.
    value["b"];
    EXPECT_EQ(value.dump(0), "{\"a\":true,\"b\":null}");
    // Overwriting keeps the member's position, so "a" is still written before "b".
    value[std::string("a")] = Json(3);
    EXPECT_EQ(value.dump(0), "{\"a\":3,\"b\":null}");

    // Index 3 needs four items: the members a and b are dropped, 0 to 2 are filled with nulls and
    // 3 takes the value.
    value[3] = Json("x"); // an object becomes an array grown with nulls
    EXPECT_EQ(value.dump(0), "[null,null,null,\"x\"]");
    value[0] = Json(0);
    EXPECT_EQ(value.dump(0), "[0,null,null,\"x\"]");

    Json empty;
    empty.makeArray();
    // The growth happens in the accessor itself, so all four items are null when nothing is
    // assigned.
    empty[std::size_t{3}];
    EXPECT_EQ(empty.dump(0), "[null,null,null,null]");

    Json number(5);
    number.push(Json("a"));
    EXPECT_EQ(number.dump(0), "[\"a\"]");
    // After a change of kind the number field still reads 5, so readers must check type before
    // they use a field.
    EXPECT_EQ(number.number, 5); // unused fields keep what they held

    Json object;
    object.set("k", Json(1));
    object.set("j", Json(2));
    // set on an existing key replaces the value in place: k is written first although it was set
    // last.
    object.set("k", Json(3));
    EXPECT_EQ(object.dump(0), "{\"k\":3,\"j\":2}");
    object.makeArray();
    EXPECT_EQ(object.dump(0), "[]");
    object.makeObject();
    EXPECT_EQ(object.dump(0), "{}");
    // keys must be emptied together with items, or old names would be paired with members added
    // later.
    EXPECT_TRUE(object.keys.empty());
}

TEST(JsonValue, MembersMovedOrCopiedIntoTheirOwnParent) {
    // The source lives inside the destination: it must be taken before the old content goes.
    Json value = Json::parse("{\"a\":{\"b\":[1,2]},\"c\":3}");
    // get returns a reference into value's own items. Releasing those items first would destroy
    // the source before it is copied.
    value = value.get("a");
    EXPECT_EQ(value.dump(0), "{\"b\":[1,2]}");
    // The same hazard with a move: the array [1,2] must be detached from value before the object
    // that holds it is dropped.
    value = std::move(value["b"]);
    EXPECT_EQ(value.dump(0), "[1,2]");
    // The argument refers to an element of the array being appended to, and growing the storage
    // may move or free that element. The copy has to be taken first.
    value.push(value.at(0));
    EXPECT_EQ(value.dump(0), "[1,2,1]");

    Json object = Json::parse("{\"x\":[5]}");
    object.push(object.get("x")); // the object becomes an array, dropping the pushed member
    EXPECT_EQ(object.dump(0), "[[5]]");
    Json other = Json::parse("[{\"y\":1}]");
    // other[0] is a reference into the array, and set then turns that array into an object. The
    // element {"y":1} must be taken out before the change of kind discards it.
    other.set("z", std::move(other[0]));
    EXPECT_EQ(other.dump(0), "{\"z\":{\"y\":1}}");
}

TEST(JsonValue, CopyIsDeepAndMoveEmptiesTheSource) {
    Json original = Json::parse("{\"list\":[1,{\"deep\":[true]}],\"name\":\"n\"}");
    Json copy = original;
    // This reaches the innermost array of the copy. If any level on the way were shared, the added
    // false would also appear in the original's text.
    copy["list"][1]["deep"].push(Json(false));
    copy["name"] = Json("changed");
    EXPECT_EQ(original.dump(0), "{\"list\":[1,{\"deep\":[true]}],\"name\":\"n\"}");
    EXPECT_EQ(copy.dump(0), "{\"list\":[1,{\"deep\":[true,false]}],\"name\":\"changed\"}");

    Json assigned;
    assigned = original;
    EXPECT_EQ(assigned.dump(0), original.dump(0));

    Json text("a text long enough to live on the heap");
    Json moved = std::move(text);
    EXPECT_EQ(moved.text, "a text long enough to live on the heap");
    EXPECT_TRUE(text.text.empty());
    Json movedObject(std::move(original));
    // A moved-from object must lose items and keys alike, so that the two lists still match if the
    // value is used again.
    EXPECT_TRUE(original.items.empty());
    EXPECT_TRUE(original.keys.empty());
    EXPECT_EQ(movedObject.size(), 2u);
}

TEST(JsonValue, AsBool) {
    // Each value is asked twice with opposite fallbacks. Equal columns mean the value itself
    // decided, while differing columns mean the fallback came through.
    struct Case {
        const char* name;
        Json value;
        bool fromTrue;  // with fallback true
        bool fromFalse; // with fallback false
    };
    // A number is false only when it equals zero, so -0.0 is false and NaN is true. The strings
    // here always decide for themselves: exactly "true" and "1" are true, and the others, even the
    // empty one, are false without using the fallback.
    const std::vector<Case> cases = {
        {"null", Json(), true, false},
        {"array", Json::parse("[1]"), true, false},
        {"object", Json::parse("{}"), true, false},
        {"bool true", Json(true), true, true},
        {"bool false", Json(false), false, false},
        {"number 0", Json(0), false, false},
        {"number -0", Json(-0.0), false, false},
        {"number 0.5", Json(0.5), true, true},
        {"number NaN", Json(std::nan("")), true, true},
        {"string true", Json("true"), true, true},
        {"string 1", Json("1"), true, true},
        {"string TRUE", Json("TRUE"), false, false},
        {"string yes", Json("yes"), false, false},
        {"string 0", Json("0"), false, false},
        {"empty string", Json(""), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asBool(true), c.fromTrue);
        EXPECT_EQ(c.value.asBool(false), c.fromFalse);
    }
}

TEST(JsonValue, IntegerGetters) {
    // 77 is not the proper result of any row, so a fallback cannot be mistaken for a conversion.
    constexpr int kFallback = 77;
    struct Case {
        const char* name;
        Json value;
        int asInt;
        unsigned asUInt;
        std::int64_t asInt64;
        std::uint64_t asUInt64;
    };
    const double nan = std::nan("");
    const std::uint64_t u64max = std::numeric_limits<std::uint64_t>::max();
    // Fractions are cut toward zero, and values out of range give fixed results instead of the
    // fallback. asUInt matches the low 32 bits of asInt64: -1 gives 4294967295, 4294967296 gives
    // 0, and 1.8e19 gives 0 because asInt64 yields INT64_MIN. asUInt64 still holds 1.8e19 but
    // gives 0 from 2^64 on. A string must be a decimal number from its first to its last
    // character; "inf" and "1e400" qualify and are then treated as out of range.
    const std::vector<Case> cases = {
        {"null", Json(), kFallback, kFallback, kFallback, kFallback},
        {"object", Json::parse("{\"a\":1}"), kFallback, kFallback, kFallback, kFallback},
        {"true", Json(true), 1, 1, 1, 1},
        {"false", Json(false), 0, 0, 0, 0},
        {"3.9", Json(3.9), 3, 3, 3, 3},
        {"-3.9", Json(-3.9), -3, 4294967293u, -3, u64max - 2},
        {"-1", Json(-1), -1, 4294967295u, -1, u64max},
        {"4294967295", Json(4294967295u), INT_MIN, 4294967295u, 4294967295, 4294967295u},
        {"4294967296", Json(4294967296.0), INT_MIN, 0, 4294967296, 4294967296u},
        {"2147483647.9", Json(2147483647.9), INT_MAX, 2147483647u, 2147483647, 2147483647u},
        {"-2147483648.9", Json(-2147483648.9), INT_MIN, 2147483648u, -2147483648LL, u64max - 2147483647u},
        {"3e9", Json(3e9), INT_MIN, 3000000000u, 3000000000, 3000000000u},
        {"1.8e19", Json(1.8e19), INT_MIN, 0, INT64_MIN, 18000000000000000000u},
        {"2^64", Json(18446744073709551616.0), INT_MIN, 0, INT64_MIN, 0},
        {"-1e19", Json(-1e19), INT_MIN, 0, INT64_MIN, 0},
        {"NaN", Json(nan), INT_MIN, 0, INT64_MIN, 0},
        {"string +12", Json("+12"), 12, 12, 12, 12},
        {"string -12.7", Json("-12.7"), -12, 4294967284u, -12, u64max - 11},
        {"string 1e3", Json("1e3"), 1000, 1000, 1000, 1000},
        {"string .5", Json(".5"), 0, 0, 0, 0},
        {"string inf", Json("inf"), INT_MIN, 0, INT64_MIN, 0},
        {"string 1e400", Json("1e400"), INT_MIN, 0, INT64_MIN, 0},
        {"string leading blank", Json(" 12"), kFallback, kFallback, kFallback, kFallback},
        {"string trailing letter", Json("12a"), kFallback, kFallback, kFallback, kFallback},
        {"string trailing blank", Json("12 "), kFallback, kFallback, kFallback, kFallback},
        {"lone minus", Json("-"), kFallback, kFallback, kFallback, kFallback},
        {"empty string", Json(""), kFallback, kFallback, kFallback, kFallback},
        {"two signs", Json("+-1"), kFallback, kFallback, kFallback, kFallback},
        {"double minus", Json("--1"), kFallback, kFallback, kFallback, kFallback},
        {"hexadecimal", Json("0x10"), kFallback, kFallback, kFallback, kFallback},
        {"lone point", Json("."), kFallback, kFallback, kFallback, kFallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(kFallback), c.asInt);
        EXPECT_EQ(c.value.asUInt(kFallback), c.asUInt);
        EXPECT_EQ(c.value.asInt64(kFallback), c.asInt64);
        EXPECT_EQ(c.value.asUInt64(kFallback), c.asUInt64);
    }
}

TEST(JsonValue, FloatingGetters) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Json("0.5").asFloat(9.f), 0.5f);
    EXPECT_EQ(Json(0.1).asFloat(9.f), 0.1f);
    EXPECT_EQ(Json(true).asFloat(9.f), 1.f);
    EXPECT_EQ(Json::parse("[]").asFloat(9.f), 9.f);
    EXPECT_EQ(Json("x").asFloat(9.f), 9.f);
    // A finite double beyond float's range becomes infinity with its sign kept; the fallback is
    // only for values that are not numeric.
    EXPECT_EQ(Json(1e300).asFloat(9.f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Json(-1e300).asFloat(9.f), -std::numeric_limits<float>::infinity());

    EXPECT_EQ(Json("-2.5e-3").asDouble(9), -2.5e-3);
    EXPECT_EQ(Json(false).asDouble(9), 0.0);
    EXPECT_EQ(Json().asDouble(9), 9.0);
    EXPECT_EQ(Json("1e400").asDouble(9), inf);
    EXPECT_EQ(Json("-1e400").asDouble(9), -inf);
    // Too small for a double, the text rounds to zero and still counts as a number. 1e-310 on the
    // next line is subnormal and must not be flushed to zero.
    EXPECT_EQ(Json("1e-400").asDouble(9), 0.0);
    EXPECT_EQ(Json("1e-310").asDouble(9), 1e-310);
    EXPECT_EQ(Json("-Infinity").asDouble(9), -inf);
    EXPECT_TRUE(std::isnan(Json("nan").asDouble(9)));
}

TEST(JsonValue, AsString) {
    EXPECT_EQ(Json("text").asString("d"), "text");
    EXPECT_EQ(Json(2).asString("d"), "2");
    EXPECT_EQ(Json(0.5).asString("d"), "0.5");
    // The stored double is 0.1f widened, about 0.100000001490116, yet the text uses only the
    // digits a float needs.
    EXPECT_EQ(Json(0.1f).asString("d"), "0.1");
    EXPECT_EQ(Json(true).asString("d"), "true");
    EXPECT_EQ(Json(false).asString("d"), "false");
    EXPECT_EQ(Json().asString("d"), "d");
    EXPECT_EQ(Json::parse("{}").asString("d"), "d");
    // An array holding one string is not unwrapped; containers give the fallback.
    EXPECT_EQ(Json::parse("[\"a\"]").asString("d"), "d");
}

} // namespace
