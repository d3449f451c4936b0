// The check of a document's JSON text against the JSON reader it stands in for: the same texts pass,
// the same errors at the same places, and the walker's members, items and runs of parsed items.
#include "json_outline.h"

#include "core/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::Json;
using editor::json_outline::Span;
using editor::json_outline::Walker;

// "" when the text passes, else the error's text.
std::string readerSays(const std::string& text) {
    // Only the reader's own error type is caught, so another exception leaves the helper and fails
    // the test that called it.
    try {
        Json::parse(text);
        return "";
    } catch (const core::json::error& e) {
        return e.what();
    }
}

// Has the same shape as readerSays, so the two results can be compared as plain strings: equal
// means both passed, or both failed with the same wording.
std::string checkSays(const std::string& text) {
    try {
        editor::json_outline::checkText(text);
        return "";
    } catch (const core::json::error& e) {
        return e.what();
    }
}

// No expected message is written here; the reader's answer is the expectation, so a change in its
// wording needs no edit. Several texts sit on either side of a limit: 512 nested arrays against
// 513, or a 299-digit number, which a double can hold, against a 400-digit one, which it can't.
// The text with a zero byte is built with an explicit length of 4, as a plain literal would end at
// that byte.
TEST(JsonOutline, CheckAgreesWithTheReader) {
    const std::vector<std::string> texts = {
        // Accepted.
        "",
        "  // only a comment",
        "null",
        "{}",
        "[]",
        "[1,2,]",
        "{\"a\":1,}",
        "+5",
        "-0.5e-3",
        "00012",
        "5.",
        ".5",
        "4.9e-324",
        "[true,false,null]",
        "\"\\u00e9\\ud83d\\ude00\\n\\/\"",
        "\"\\ud800\\u0041\"",
        "\"raw\ttab\"",
        "{\"a\":1,\"a\":{\"b\":[]}}",
        "/* x */ {\"k\" /* y */ : // z\n 3}",
        "[" + std::string(299, '9') + "]",
        "[1" + std::string(298, '0') + ".5]",
        std::string(512, '[') + std::string(512, ']'),
        // Refused.
        "{",
        "[",
        "]",
        "{]",
        "[}",
        "{\"a\"}",
        "{\"a\" 1}",
        "{1:2}",
        "{\"a\":}",
        "[,]",
        "[1 2]",
        "[1,,2]",
        "tru",
        "nul",
        "falsey",
        "1 2",
        "{} x",
        "-",
        "+",
        ".",
        "1.2.3",
        "1e",
        "1e+",
        "e5",
        "1e400",
        "-1e400",
        "1e-400",
        std::string(400, '9'),
        "0x10",
        "--1",
        "+-1",
        "\"abc",
        "\"\\",
        "\"\\q\"",
        std::string("\"\\\0\"", 4),
        "\"\\u12\"",
        "\"\\u12g4\"",
        "\"\\ud800\\uZZZZ\"",
        "/* open",
        "/*/",
        "[1,/*]",
        "/",
        "[1]/",
        "\n\n  [1,\n  2 x]",
        std::string(513, '[') + std::string(513, ']'),
        "[\"a\",\n\"b\" \"c\"]",
        "{\"a\":1 \"b\":2}",
        "\"\xff\xfe\"",
    };
    for (const std::string& text : texts) {
        // Cut to 60 characters so that a text of a thousand brackets doesn't swamp the failure
        // output.
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(checkSays(text), readerSays(text));
    }
}

TEST(JsonOutline, RootMembersAndWalker) {
    const std::string text =
        "{\"a\":[1,2,3], \"b\" : {\"x\":1,\"y\":[{\"z\":2}],\"x\":3}, \"a\":[4, /* c */ 5,],"
        "\"k\\u00e9y\":\"v\"}";
    const auto root = editor::json_outline::checkText(text);
    ASSERT_TRUE(root.object);
    // The text has four members but "a" comes twice, which leaves three. The repeated key keeps
    // its first place, ahead of "b", and takes its last value.
    ASSERT_EQ(root.members.size(), 3u);
    EXPECT_EQ(root.members[0].key, "a");
    EXPECT_EQ(root.members[2].key, "k\xc3\xa9y");
    // Spans are positions in a text, so the walker has to be built over the same text that
    // checkText read.
    const Walker walker(text);
    const Span* a = root.find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(walker.parse(*a).dump(0), "[4,5]") << "the last value of a repeated key";
    EXPECT_EQ(walker.count(*a), 2u);
    const auto items = walker.items(*a);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(walker.parse(items[1]).dump(0), "5");

    // Nested objects follow the root's rule for repeated keys: "x" stays first and has its last
    // value, 3.
    const auto members = walker.members(*root.find("b"));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].key, "x");
    EXPECT_EQ(walker.parse(members[0].value).dump(0), "3");
    EXPECT_EQ(walker.first(members[1].value), '[');
    EXPECT_EQ(root.find("none"), nullptr);

    // A root that isn't an object still passes the check; only the flag tells the caller that
    // there are no members to look up.
    EXPECT_FALSE(editor::json_outline::checkText("[1]").object);
}

TEST(JsonOutline, ItemsParsedInRuns) {
    // Items of every kind, with comments and strings holding brackets, over several runs.
    std::string text = "[";
    std::vector<std::string> expected;
    for (int i = 0; i < 700; ++i) {
        std::string item;
        // The kinds put brackets, commas, an escaped quote and // inside strings, so a scan that
        // lost track of where a string ends would miscount the items or cut one in two.
        switch (i % 4) {
        case 0:
            item = "{\"id\":" + std::to_string(i) + ",\"s\":\"]}[{,\\\"\"}";
            break;
        case 1:
            item = "[" + std::to_string(i) + ", [], {}]";
            break;
        case 2:
            item = "\"" + std::to_string(i) + "//\"";
            break;
        default:
            item = std::to_string(i) + ".5";
        }
        // The kind repeats every 4 items and the separator every 5, so each kind meets both
        // separators. The newline after // } is needed: without it the line comment would swallow
        // the next item.
        text += item + (i % 5 == 0 ? " /* ] */ ,\n// }\n" : ",");
        // Passing the item through the reader and dump gives both sides the same spacing.
        expected.push_back(Json::parse(item).dump(0));
    }
    // Item 699 also ends with a comma, so the array closes after a trailing one and must still
    // count 700.
    text += "]";
    ASSERT_EQ(checkSays(text), "");
    const Walker walker(text);
    const Span all{0, text.size()};
    EXPECT_EQ(walker.count(all), expected.size());
    std::vector<std::string> seen;
    walker.forEachItem(all, [&](const Json& item) { seen.push_back(item.dump(0)); });
    EXPECT_EQ(seen, expected);

    // The same array as an element list of a document: the check cuts it into runs on its way, and
    // only the lists inside the items of "contexts".
    const std::string document =
        "{\"other\":[[[" + text + "]]],\"contexts\":[{\"a\":" + text + ",\"b\":[1,2,]},[[" + text + "]]]}";
    const auto root = editor::json_outline::checkText(document, "contexts");
    // The three are the lists "a" and "b" of the first item and one list from the second item.
    ASSERT_EQ(root.cut.size(), 3u);
    const Walker documentWalker(document);
    // cutArray looks a list up by the span of its value, so the test first walks to that span:
    // "contexts", its first item, then that item's members.
    const auto members = documentWalker.members(documentWalker.items(*root.find("contexts"))[0]);
    const auto* a = root.cutArray(members[0].value);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->items, expected.size());
    // With 700 items in three runs, the walk below crosses two run boundaries, where an item could
    // be lost or repeated.
    EXPECT_EQ(a->runCount, 3u);
    seen.clear();
    documentWalker.forEachItem(root, *a, [&](const Json& item) { seen.push_back(item.dump(0)); });
    EXPECT_EQ(seen, expected);
    const auto* b = root.cutArray(members[1].value);
    ASSERT_NE(b, nullptr);
    // A list far shorter than a run is recorded too, and its trailing comma isn't counted.
    EXPECT_EQ(b->items, 2u);
    EXPECT_EQ(root.cutArray(*root.find("other")), nullptr);
}

} // namespace
