// Reading a large JSON text without its whole tree: a check that accepts and refuses exactly what
// core::Json::parse does, with the same error, and a walker over checked text that finds members,
// counts items and parses the items of an array a few at a time.
//
// A tree costs about fifteen times its text, which a document of a million wires cannot afford; the
// document reader takes its lists item by item from here and parses everything else as usual.
#pragma once

#include "core/json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace editor::json_outline {

// A value's bytes in the text, [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A member of an object. A key given twice keeps one entry holding its last value, as the parser
// keeps it.
struct Member {
    std::string key;
    Span value;
};

// An array that checkText cut into runs of items: its item count and its runs in `Root::runs`.
struct CutArray {
    std::size_t begin = 0; // offset of its '['
    std::uint64_t items = 0;
    std::size_t firstRun = 0;
    std::size_t runCount = 0;
};

struct Root {
    bool object = false;         // the text holds an object (an empty text is null)
    std::vector<Member> members; // its members, when it is one
    std::vector<CutArray> cut;   // in text order
    std::vector<Span> runs;      // each from the first item of a run to the end of its last

    // The member's value, or null without that key.
    const Span* find(std::string_view key) const;
    // The array at that place when it was cut, else null.
    const CutArray* cutArray(Span array) const;
};

// Checks the whole text as core::Json::parse reads it, without building anything, and throws the
// core::json::error that parse would throw for it. Returns the root object's members. The arrays
// that are members of the items of the root member `cutMember` (the element lists of a document's
// contexts) are counted and cut into runs of a few hundred items on the way.
Root checkText(std::string_view text, std::string_view cutMember = {});

// Walks text that checkText accepted; on other text its results mean nothing (it never reads
// outside the text).
class Walker {
public:
    explicit Walker(std::string_view text) : text_(text) {}

    // The first byte of the value: '{', '[', '"', or that of a literal or number.
    char first(Span value) const { return text_[value.begin]; }
    // core::Json::parse of the value.
    core::Json parse(Span value) const;
    // The members of the object value.
    std::vector<Member> members(Span object) const;
    // The item spans of the array value.
    std::vector<Span> items(Span array) const;
    // Visits the item spans of the array value in order, without collecting them.
    void eachItem(Span array, const std::function<void(Span)>& visit) const;
    // The item count of the array value.
    std::uint64_t count(Span array) const;
    // Visits the items of the array value in order, parsed in runs of a few hundred.
    void forEachItem(Span array, const std::function<void(const core::Json&)>& visit) const;
    // The same for an array checkText cut, without walking it again.
    void forEachItem(const Root& root, const CutArray& array,
                     const std::function<void(const core::Json&)>& visit) const;

private:
    void parseRun(Span run, const std::function<void(const core::Json&)>& visit) const;

    std::string_view text_;
};

} // namespace editor::json_outline
