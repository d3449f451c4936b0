// The JSON reader: accepted texts (checked through their compact dump), exact error texts and
// positions, the nesting bound, big objects with repeated keys, and parseFile.
#include "core/json.h"

#include "core/files.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using core::Json;

// Serves the nesting test, where one opening piece per level makes the count the depth. A count of
// zero or less gives an empty string.
std::string repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// The check goes through both reader and writer: each text is parsed and dumped again, so a
// mismatch may come from either side. The dump also hides some differences, such as the sign of
// "-0", which NumbersKeepSignAndKind looks at in the fields instead.
TEST(JsonReader, AcceptedTexts) {
    struct Case {
        std::string text;
        std::string compact;
    };
    const std::vector<Case> cases = {
        // Nothing but blanks and comments is null.
        {"", "null"},
        {" \t\r\n ", "null"},
        {"// only a comment", "null"},
        {"/* block */ // line\n", "null"},
        // Literals and their neighbours.
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"[true,false,null]", "[true,false,null]"},
        {"[true/**/,null//x\n]", "[true,null]"},
        // Numbers: sign, leading zeros, bare points, exponents, subnormals.
        {"+5", "5"},
        {"007", "7"},
        {"-0", "0"},
        {".5", "0.5"},
        {"5.", "5"},
        {"-.25", "-0.25"},
        {"1E3", "1000"},
        {"1e+2", "100"},
        {"2.5e-3", "0.0025"},
        {"0e99999", "0"},
        {"1e-310", "9.99999999999997e-311"}, // a subnormal holds fewer digits
        // Below the smallest subnormal a number reads as the nearest double, zero.
        {"1e-400", "0"},
        {"[-1e-400, 1e-99999]", "[0,0]"},
        {"{\"x\":1e-400}", "{\"x\":0}"},
        {"0."
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0"
         "00000000000000000000000001",
         "0"},
        // A UTF-8 byte-order mark, as some editors write, goes before the text, which reads as without it.
        {"\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"},
        {"\xEF\xBB\xBF", "null"},
        {"\xEF\xBB\xBF // only a comment", "null"},
        {"3", "3"},
        {"3.0", "3"},
        {"[1,2,]", "[1,2]"},
        {" [ 1 , 2 ] ", "[1,2]"},
        {"[1/*c*/,/*d*/2]", "[1,2]"},
        {"[[],{},[[]]]", "[[],{},[[]]]"},
        // Objects: trailing comma, repeated keys keep the first place, comments anywhere.
        {"{\"a\":1,}", "{\"a\":1}"},
        {"{ \"a\" : 1 , \"b\" : [ ] }", "{\"a\":1,\"b\":[]}"},
        {"{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}"},
        {"{\"k\":1/*c*/,//line\n\"k\":2}", "{\"k\":2}"},
        {"{\"\":0}", "{\"\":0}"},
        {"{\"a\":{\"b\":[{\"c\":null}]}}", "{\"a\":{\"b\":[{\"c\":null}]}}"},
        // Strings: escapes, surrogates, raw bytes.
        {R"("\"\/\\\b\f\n\r\t")", R"("\"/\\\b\f\n\r\t")"},
        {R"("\u0041\u00e9\u00E9")", "\"A\xC3\xA9\xC3\xA9\""},
        {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        {R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
        {R"("\ud83d")", "\"\xED\xA0\xBD\""},
        {R"("\ud83dx")", "\"\xED\xA0\xBDx\""},
        {R"("\ud83d\u0041")", "\"\xED\xA0\xBD"
                              "A\""},
        {R"("\ud83d\ud83d\ude00")", "\"\xED\xA0\xBD\xF0\x9F\x98\x80\""},
        {R"("\ude00")", "\"\xED\xB8\x80\""},
        {R"("\u0800\uffff")", "\"\xE0\xA0\x80\xEF\xBF\xBF\""},
        {R"("a\u0000b")", R"("a\u0000b")"},
        {"\"tab\there\nnext\x01\"", R"("tab\there\nnext\u0001")"},
        {"\"\xC3\xA9\x7F\xFF\"", "\"\xC3\xA9\x7F\xFF\""},
        {"\"/* not a comment */\"", "\"/* not a comment */\""},
    };
    for (const Case& c : cases) {
        // All cases share one assertion, so the trace is what tells which text failed.
        SCOPED_TRACE(c.text);
        // The try sits inside the loop, so a text that is refused counts as one failure and the
        // remaining cases still run.
        try {
            EXPECT_EQ(Json::parse(c.text).dump(0), c.compact);
        } catch (const core::json::error& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Reads the fields of the value directly, because the dump prints both zeros as "0" and would not
// show whether a sign was kept.
TEST(JsonReader, NumbersKeepSignAndKind) {
    const Json negativeZero = Json::parse("-0");
    EXPECT_EQ(negativeZero.type, Json::Type::Number);
    // -0.0 == 0.0 is true, so only the sign bit can tell the two zeros apart.
    EXPECT_TRUE(std::signbit(negativeZero.number));
    EXPECT_EQ(Json::parse("1e-310").number, 1e-310);
    // Past the subnormals: zero keeping its sign; between the two smallest subnormals the nearer one.
    EXPECT_TRUE(std::signbit(Json::parse("-1e-400").number));
    // This holds for either zero; together with the sign check before it, it pins the result to
    // negative zero.
    EXPECT_EQ(Json::parse("-1e-400").number, 0.0);
    // The smallest subnormal is about 4.94e-324, and half of it about 2.47e-324. 2e-324 lies below
    // that half and rounds to zero, 3e-324 lies above it and rounds up to the subnormal.
    EXPECT_EQ(Json::parse("2e-324").number, 0.0);
    EXPECT_EQ(Json::parse("3e-324").number, 4.9406564584124654e-324);
    EXPECT_EQ(Json::parse("-1.5").number, -1.5);
    // The doubled backslash hands the parser the six characters of the escape, not a NUL byte in
    // the source text.
    const Json nul = Json::parse("\"a\\u0000b\"");
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold only "a".
    EXPECT_EQ(nul.text, std::string("a\0b", 3));
}

// Compares the whole message, so a change of wording or position in the reader breaks these cases.
TEST(JsonReader, ErrorTextsAndPositions) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"[,]", "invalid number at line 1, column 2"},
        {"{,}", "expected '\"' at line 1, column 2"},
        {"1-2", "trailing content after JSON value at line 1, column 2"},
        {"[1,\nx", "invalid number at line 2, column 1"},
        {"tru", "invalid literal at line 1, column 1"},
        {"[nul]", "invalid literal at line 1, column 2"},
        {"truex", "trailing content after JSON value at line 1, column 5"},
        {"True", "invalid number at line 1, column 1"},
        {"1e400", "invalid number at line 1, column 1"},
        {"[-1e400]", "invalid number at line 1, column 2"},
        {"[ 1e99999]", "invalid number at line 1, column 3"},
        // Only one mark, and only at the start; columns count from after it.
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "invalid number at line 1, column 1"},
        {"\xEF\xBB\xBF{} x", "trailing content after JSON value at line 1, column 4"},
        {"[\xEF\xBB\xBF]", "invalid number at line 1, column 2"},
        {"1e", "invalid number at line 1, column 1"},
        {"1.2.3", "invalid number at line 1, column 1"},
        {".", "invalid number at line 1, column 1"},
        {"+", "invalid number at line 1, column 1"},
        {"[-]", "invalid number at line 1, column 2"},
        {"--1", "invalid number at line 1, column 1"},
        {"1e+-5", "invalid number at line 1, column 1"},
        {"/x", "invalid number at line 1, column 1"},
        {"1/", "trailing content after JSON value at line 1, column 2"},
        {"1 2", "trailing content after JSON value at line 1, column 3"},
        {"{}}", "trailing content after JSON value at line 1, column 3"},
        {"/*", "unterminated block comment at line 1, column 3"},
        {"/*x", "unterminated block comment at line 1, column 3"},
        {"/* ab", "unterminated block comment at line 1, column 5"},
        {"/*/", "unterminated block comment at line 1, column 3"},
        {"[1,/*\n*", "unterminated block comment at line 2, column 1"},
        {"[", "unexpected end of input at line 1, column 2"},
        {"[1", "unexpected end of input at line 1, column 3"},
        {"[1,", "unexpected end of input at line 1, column 4"},
        {"{", "unexpected end of input at line 1, column 2"},
        {"{\"a\"", "unexpected end of input at line 1, column 5"},
        {"{\"a\":", "unexpected end of input at line 1, column 6"},
        {"{\"a\":1", "unexpected end of input at line 1, column 7"},
        {"  \n  [ // open", "unexpected end of input at line 2, column 12"},
        {"{a:1}", "expected '\"' at line 1, column 2"},
        {"{\"a\" 1}", "expected ':' at line 1, column 6"},
        {"[1 2]", "expected ']' at line 1, column 4"},
        {"{\"a\":1 \"b\":2}", "expected '}' at line 1, column 8"},
        {"\"abc", "unterminated string at line 1, column 5"},
        {"\"ab\\", "unterminated escape sequence at line 1, column 5"},
        {"\"\\u12\"", "truncated \\u escape at line 1, column 4"},
        {"\"\\u12G4\"", "invalid hex digit in \\u escape at line 1, column 7"},
        {"\"\\x\"", "invalid escape sequence \\x at line 1, column 4"},
        {"\"\\'\"", "invalid escape sequence \\' at line 1, column 4"},
        // A NUL byte cannot stand in the text, which would end there and lose the position.
        {std::string("\"\\\0\"", 4), "invalid escape sequence \\<NUL> at line 1, column 4"},
        // A broken escape after a high surrogate is read as an escape of its own.
        {"\"\\ud83d\\uZZZZ\"", "invalid hex digit in \\u escape at line 1, column 11"},
        {"\"\\ud83d\\u12\"", "truncated \\u escape at line 1, column 10"},
        // Columns count bytes: a tab and each byte of a multi-byte character count one.
        {"\"\xC3\xA9\" x", "trailing content after JSON value at line 1, column 6"},
        {"\t\tx", "invalid number at line 1, column 3"},
        {"[\n1,\n\n  ?]", "invalid number at line 4, column 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // The value is kept so that a text wrongly accepted can be shown in the failure as it
            // was read.
            Json value = Json::parse(c.text);
            ADD_FAILURE() << "no error; read " << value.dump(0);
        } catch (const core::json::error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Turns the outcome of a parse into a string, so the nesting test can compare it in one line.
std::string parseError(const std::string& text) {
    try {
        Json::parse(text);
    } catch (const core::json::error& e) {
        // The return type copies the text; the exception that owns the what() buffer is gone once
        // the handler ends.
        return e.what();
    }
    // Matches none of the expected messages, so a text that parses fails the caller's comparison
    // and shows why.
    return "no error";
}

TEST(JsonReader, NestingIsBounded) {
    // 512 levels are read; the opening bracket of the 513th is refused.
    const std::string deepest = repeat("[", 512) + repeat("]", 512);
    // Nested empty arrays have no blanks or commas, so their compact dump is the input itself.
    EXPECT_EQ(Json::parse(deepest).dump(0), deepest);
    EXPECT_EQ(parseError(repeat("[", 513) + repeat("]", 513)), "nesting too deep at line 1, column 513");
    // Objects count towards the same bound as arrays. Each level takes 5 bytes, so the 513th brace
    // stands at 512 * 5 + 1 = 2561.
    EXPECT_EQ(parseError(repeat("{\"k\":", 600)), "nesting too deep at line 1, column 2561");

    // Hostile depth must give the error, not a crash.
    EXPECT_EQ(parseError(repeat("[", 10000)), "nesting too deep at line 1, column 513");
    EXPECT_EQ(parseError(repeat("[", 10000) + repeat("]", 10000)), "nesting too deep at line 1, column 513");
}

TEST(JsonReader, BigObjectsWithRepeatedKeys) {
    // Past a few keys the reader indexes the object; repeats must still land on their first place,
    // also across the index's growth.
    constexpr int kKeys = 3000;
    std::string text = "{";
    // Used both to write the text and to check the result, so the two cannot drift apart.
    const auto key = [](int i) {
        std::string name = "k";
        name += std::to_string(i);
        return name;
    };
    // The value goes in as raw JSON, so a string must bring its own quotes. The comma after each
    // member means that another member or the closing brace must follow.
    const auto member = [&](int i, const std::string& value) {
        text += '"';
        text += key(i);
        text += "\":";
        text += value;
        text += ',';
    };
    for (int i = 0; i < kKeys; ++i) member(i, std::to_string(i));
    // Every seventh key comes a second time with a string, so a repeat has to replace the kind of
    // the value as well as its content.
    for (int i = 0; i < kKeys; i += 7) member(i, "\"again\"");
    // k0 comes a third time here, after its number and "again", to show that the last value wins.
    // It also closes the object.
    text += "\"k0\":-1}";
    const Json object = Json::parse(text);
    // Fatal on purpose: the loop below asks for positions up to kKeys - 1, which must exist.
    ASSERT_EQ(object.size(), static_cast<std::size_t>(kKeys));
    for (int i = 0; i < kKeys; ++i) {
        SCOPED_TRACE(i);
        // Key i was first written as member i, so its position must still be i whatever repeats
        // came later.
        ASSERT_EQ(object.keyAt(i), key(i));
        // Tested before the multiples of 7, because 0 is one of them and would otherwise be
        // expected to hold "again".
        if (i == 0)
            EXPECT_EQ(object.at(i).number, -1);
        else if (i % 7 == 0)
            EXPECT_EQ(object.at(i).text, "again");
        else
            EXPECT_EQ(object.at(i).number, i);
    }
}

TEST(JsonReader, ParseFile) {
    test_support::TempDir dir;
    const std::string good = dir.file("good.json");
    // The comment and both trailing commas show that a file is read by the same lenient rules as a
    // text.
    core::writeFile(good, "// settings\n{\"a\":[1,2,],}\n");
    EXPECT_EQ(Json::parseFile(good).dump(0), "{\"a\":[1,2]}");

    const std::string bad = dir.file("bad.json");
    // On the second line two blanks, "a" with its quotes, the colon and a blank fill columns 1 to
    // 7, which puts the x at column 8.
    core::writeFile(bad, "{\n  \"a\": x\n}");
    try {
        Json::parseFile(bad);
        ADD_FAILURE() << "no error";
    } catch (const core::json::error& e) {
        // The path goes in front of the parser's own message, and the position counts within the
        // file.
        EXPECT_EQ(std::string(e.what()), bad + ": invalid number at line 2, column 8");
    }

    // Only the name is made; nothing is written there, so opening it has to fail.
    const std::string missing = dir.file("missing.json");
    try {
        Json::parseFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const core::json::error& e) {
        // The failure to open arrives as the same error type as a parse error, so one handler
        // covers both. The part in brackets is the system's own text for the error.
        EXPECT_EQ(std::string(e.what()), "cannot read JSON file: cannot open file for reading: " + missing +
                                             " (No such file or directory)");
    }

    const std::string marked = dir.file("marked.json");
    // The mark is written as raw bytes; the { is no hex digit, so it ends the last escape and the
    // literal needs no split.
    core::writeFile(marked, "\xEF\xBB\xBF{\"language\":\"de\"}");
    EXPECT_EQ(Json::parseFile(marked).dump(0), "{\"language\":\"de\"}");
}

} // namespace
