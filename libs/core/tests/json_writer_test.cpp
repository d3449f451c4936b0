// The JSON writer and the number text: exact output at indent 0 and 2, escaping, number forms and
// their round trip, values deeper than the reader allows, and saveFile.
#include "core/json.h"

#include "core/files.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using core::Json;

// Checks the text that dump, formatJsonNumber and saveFile produce, by comparing it byte for byte
// with literals or by reading it back with Json::parse. Values are put together with array(),
// which calls makeArray first so that an empty list gives [] and not null, and with entry(), which
// makes the members of an object literal. Numbers are covered by a table of chosen forms and by
// random bit patterns. Very deep and very long values then show that the writer neither recurses
// nor loses bytes where its buffers end.
Json array(std::vector<Json> items) {
    Json value;
    value.makeArray();
    for (Json& item : items) value.push(std::move(item));
    return value;
}

Json::Entry entry(std::string key, Json value) {
    return {std::move(key), std::make_shared<Json>(std::move(value))};
}

TEST(JsonWriter, Texts) {
    struct Case {
        std::string name;
        Json value;
        std::string compact;
        std::string indented; // at indent 2
    };
    // A default Json is null, so the empty containers must be given their kind explicitly.
    Json emptyObject;
    emptyObject.makeObject();
    Json emptyArray;
    emptyArray.makeArray();
    const std::vector<Case> cases = {
        {"null", Json(), "null", "null"},
        {"true", Json(true), "true", "true"},
        {"false", Json(false), "false", "false"},
        {"integer", Json(-7), "-7", "-7"},
        {"fraction", Json(2.5), "2.5", "2.5"},
        {"empty array", emptyArray, "[]", "[]"},
        {"empty object", emptyObject, "{}", "{}"},
        {"array holding an empty object", array({emptyObject}), "[{}]", "[\n  {}\n]"},
        {"members in insertion order", Json{entry("z", Json(1)), entry("a", Json(2))}, "{\"z\":1,\"a\":2}",
         "{\n  \"z\":1,\n  \"a\":2\n}"},
        {"object with a nested array", Json{entry("a", Json(1)), entry("b", array({Json(true), Json()}))},
         "{\"a\":1,\"b\":[true,null]}", "{\n  \"a\":1,\n  \"b\":[\n    true,\n    null\n  ]\n}"},
        {"deeper nesting", Json{entry("a", Json{entry("b", array({Json(1), array({Json(2)}), emptyArray}))})},
         "{\"a\":{\"b\":[1,[2],[]]}}",
         "{\n  \"a\":{\n    \"b\":[\n      1,\n      [\n        2\n      ],\n      []\n    ]\n  }\n}"},
        {"escaped key", Json{entry("a\"b\n", Json("v"))}, "{\"a\\\"b\\n\":\"v\"}",
         "{\n  \"a\\\"b\\n\":\"v\"\n}"},
        {"short escapes", Json("\"\\\b\t\n\f\r"), R"("\"\\\b\t\n\f\r")", R"("\"\\\b\t\n\f\r")"},
        {"other control bytes", Json(std::string("\x01\x1f\0", 3)), R"("\u0001\u001f\u0000")",
         R"("\u0001\u001f\u0000")"},
        {"bytes written unchanged", Json("/\x7f\xc3\xa9\xff"), "\"/\x7f\xc3\xa9\xff\"",
         "\"/\x7f\xc3\xa9\xff\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.dump(0), c.compact);
        EXPECT_EQ(c.value.dump(2), c.indented);
    }
}

TEST(JsonWriter, IndentWidth) {
    const Json value = Json{entry("a", array({Json(1)}))};
    // A negative width behaves like 0 and gives the compact form.
    EXPECT_EQ(value.dump(-3), "{\"a\":[1]}");
    EXPECT_EQ(value.dump(4), "{\n    \"a\":[\n        1\n    ]\n}");
}

TEST(JsonWriter, NumberTexts) {
    struct Case {
        double value;
        std::string text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no text for NaN or infinity, so they are written as 0, and -0.0 loses its sign.
    // Whole numbers are written in plain digits below 9e15 and in the shorter exponent form from
    // there on. Other values get as many digits as reading back needs: 16 for 1/3, 17 for 0.1 +
    // 0.2. A double that equals some float gets only the digits that float needs.
    const std::vector<Case> cases = {
        {std::nan(""), "0"},
        {inf, "0"},
        {-inf, "0"},
        {0.0, "0"},
        {-0.0, "0"},
        {-7, "-7"},
        {1234567890123.0, "1234567890123"},
        {1e15, "1000000000000000"},
        {8999999999999999.0, "8999999999999999"},
        {9e15, "9e+15"},
        {1e16, "1e+16"},
        {-1e16, "-1e+16"},
        {2.5, "2.5"},
        {0.0001, "0.0001"},
        {1e-7, "1e-07"},
        {1.5e300, "1.5e+300"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {static_cast<double>(0.1f), "0.1"},
        {static_cast<double>(3.14159274f), "3.1415927"},
        {static_cast<double>(16777216.5f), "16777216"}, // the float itself is whole
        {static_cast<double>(-1.17549435e-38f), "-1.1754944e-38"},
        {static_cast<double>(std::numeric_limits<float>::max()), "3.4028235e+38"},
        {5e-324, "4.94065645841247e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Json::formatJsonNumber(c.value), c.text);
        EXPECT_EQ(Json(c.value).dump(0), c.text);
    }
}

TEST(JsonWriter, NumbersReadBack) {
    // Doubles come back exactly; values a float holds come back as that float.
    std::mt19937_64 random(42);
    for (int i = 0; i < 4000; ++i) {
        const std::uint64_t bits = random();
        double value;
        // Copying raw bits reaches every exponent, including subnormal values, which a uniform
        // range of numbers would hardly touch. Patterns for NaN and infinity are skipped because
        // they are written as 0.
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = Json::formatJsonNumber(value);
        SCOPED_TRACE(text);
        const double back = Json::parse(text).number;
        // For a value that is exactly a float, the text may read back as a different double: 0.1f
        // is written "0.1", which parses to the double 0.1. Only the float is promised to return.
        if (static_cast<double>(static_cast<float>(value)) == value)
            EXPECT_EQ(static_cast<float>(back), static_cast<float>(value));
        else
            EXPECT_EQ(back, value);
    }
    // Random doubles are rarely exact floats, so this loop starts from float bits to exercise the
    // shorter form.
    for (int i = 0; i < 4000; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = Json::formatJsonNumber(value);
        SCOPED_TRACE(text);
        EXPECT_EQ(static_cast<float>(Json::parse(text).number), value);
    }
}

TEST(JsonWriter, ValuesDeeperThanTheReaderAllows) {
    // Built in code, far past what recursion could survive: writing, copying and destroying must
    // not recurse.
    constexpr int kDepth = 100000;
    Json root;
    // Each array on the way down receives one item only, so no later push reallocates the storage
    // this pointer refers to.
    Json* innermost = &root;
    for (int i = 0; i < kDepth; ++i) {
        innermost->push(Json());
        innermost = &innermost->items.back();
    }
    innermost->push(Json(1));
    const std::string text = root.dump(0);
    // The loop makes kDepth arrays and the last push turns the innermost null into one more:
    // 100001 pairs of brackets and the digit give 200003 characters.
    EXPECT_EQ(text.size(), 2u * kDepth + 3);
    EXPECT_EQ(text.substr(kDepth - 2, 7), "[[[1]]]");

    Json copy = root;
    EXPECT_EQ(copy.dump(0), text);
    // This destroys the deep copy while root is still in use, and root must not change. Root's own
    // destruction at the end of the test is just as deep.
    copy = Json();
    EXPECT_EQ(root.dump(0), text);
}

TEST(JsonWriter, LongOutput) {
    // Texts, escapes and indents far longer than the writer's buffers, split at every boundary.
    constexpr int kLength = 1500000; // longer than the largest output block
    std::string text(kLength, 'a');
    std::string escaped;
    escaped.reserve(kLength + kLength / 1000);
    for (int i = 0; i < kLength; ++i) {
        // Every 1000th byte is a newline, whose escape takes two characters and so can fall across
        // the end of a buffer.
        if (i % 1000 == 999) {
            text[i] = '\n';
            escaped += "\\n";
        } else {
            // Cycling letters make a lost, repeated or shifted block visible, which a run of one
            // letter would hide.
            text[i] = static_cast<char>('a' + i % 26);
            escaped += text[i];
        }
    }
    // The second text starts at another offset in the output, so buffer ends fall on different
    // bytes of it.
    const Json big = array({Json(text), Json(std::string(text))});
    std::string expectedPair = "[\"";
    expectedPair.append(escaped).append("\",\"").append(escaped).append("\"]");
    EXPECT_EQ(big.dump(0), expectedPair);

    constexpr int kDepth = 3000; // 6000 spaces on the innermost line
    // The value is built from the inside out: each round moves the nest so far into a new outer
    // array, which avoids copying it.
    Json nested(7);
    for (int i = 0; i < kDepth; ++i) {
        Json outer;
        outer.push(std::move(nested));
        nested = std::move(outer);
    }
    std::string expected;
    for (int i = 0; i < kDepth; ++i) expected.append(2 * i, ' ').append("[\n");
    expected.append(2 * kDepth, ' ').append("7");
    // The closing brackets run from the deepest level back to 0, each on a line with its opening
    // bracket's indent.
    for (int i = kDepth - 1; i >= 0; --i) expected.append("\n").append(2 * i, ' ').append("]");
    EXPECT_EQ(nested.dump(2), expected);
}

TEST(JsonWriter, SaveFile) {
    test_support::TempDir dir;
    const std::string path = dir.file("settings.json");
    const Json value = Json{entry("name", Json("x")), entry("list", array({Json(1), Json(0.5f)}))};
    value.saveFile(path, 2);
    EXPECT_EQ(core::readFile(path), value.dump(2));
    // The compact text is shorter than the one already in the file, so this also shows that the
    // old content does not remain behind it.
    value.saveFile(path, 0);
    EXPECT_EQ(core::readFile(path), "{\"name\":\"x\",\"list\":[1,0.5]}");
    EXPECT_EQ(Json::parseFile(path).dump(2), value.dump(2));

    // The file writer's own failures come through unchanged.
    const std::string unwritable = dir.file("no/such/folder/x.json");
    try {
        // The folders do not exist, and saveFile is expected to fail and not to create them.
        // Handlers are tried in order, so the one for JSON errors stands before the more general
        // one.
        value.saveFile(unwritable, 2);
        ADD_FAILURE() << "no error";
    } catch (const core::json::error&) {
        ADD_FAILURE() << "a write failure is no JSON error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open file for writing: " + unwritable);
    }
}

} // namespace
