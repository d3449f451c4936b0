// The JSON value every file and clipboard text of the program goes through, with its lenient reader
// and its writer.
//
// Index
//   core::json::error   the one exception of the reader (message, line and column in its text)
//   core::Json          tagged value: construction, kind changes, lookups, mutating accessors,
//                       typed getters, text form (parse, parseFile, dump, saveFile)
//
// Lookups never throw and give a shared null value; getters never fail and give the caller's
// default; mutating accessors turn the value into the kind they need. Objects keep insertion order.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

namespace json {

// Thrown by the reader. Its text is complete: "<problem> at line <n>, column <m>" (columns count
// bytes from 1); parseFile puts "<path>: " before a parse error.
class error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~error() override;
};

} // namespace json

class Json {
public:
    enum class Type : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

    // One member of an object literal; the value is deep-copied into the object.
    struct Entry {
        std::string key;
        std::shared_ptr<Json> value;
    };

    // Fields a kind does not use keep whatever they held and are never read. For an object `keys`
    // and `items` run in parallel (key i names item i) with no key twice; for every other kind `keys`
    // is empty, and `items` is empty for every kind but array and object.
    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;        // bytes as read, not checked to be UTF-8
    std::vector<Json> items; // array elements, or object member values in key order
    std::vector<std::string> keys;

    Json() = default;
    Json(bool value) : type(Type::Bool), boolean(value) {}
    Json(std::int32_t value) : type(Type::Number), number(value) {}
    Json(std::uint32_t value) : type(Type::Number), number(value) {}
    Json(std::int64_t value) : type(Type::Number), number(static_cast<double>(value)) {}
    Json(std::uint64_t value) : type(Type::Number), number(static_cast<double>(value)) {}
    Json(float value) : type(Type::Number), number(value) {} // widened exactly
    Json(double value) : type(Type::Number), number(value) {}
    Json(const char* value) : type(Type::String), text(value ? value : "") {}
    Json(std::string&& value) : type(Type::String), text(std::move(value)) {}
    Json(const std::string& value) : type(Type::String), text(value) {}
    // An object; a repeated key replaces the earlier value and keeps its place.
    Json(std::initializer_list<Entry> entries);

    // Copying is deep. Copying, moving and destroying work without recursion, so a value of any
    // depth built in code cannot exhaust the stack.
    Json(const Json& other);
    Json(Json&& other) noexcept
        : type(other.type), boolean(other.boolean), number(other.number), text(std::move(other.text)),
          items(std::move(other.items)), keys(std::move(other.keys)) {
        other.text.clear();
    }
    Json& operator=(const Json& other);
    Json& operator=(Json&& other) noexcept;
    ~Json() {
        if (!items.empty()) releaseItems();
    }

    // Kind changes that drop every member or element.
    void makeArray();
    void makeObject();

    // ---- Lookups: never throw, never change the value -------------------------------------------
    // The member with that key (nullptr is the empty key), or the shared null value.
    const Json& get(const std::string& key) const;
    const Json& get(const char* key) const;
    bool contains(const std::string& key) const;
    bool contains(const char* key) const;
    // Item i of an array or object (for an object the value of key i), or the shared null value.
    const Json& at(std::uint64_t index) const;
    // Item count of an array or object; 0 otherwise.
    std::size_t size() const;
    // Key i of an object; a shared empty string for any other kind or an index out of range.
    const std::string& keyAt(std::uint64_t index) const;

    // The items in order; nothing for scalars.
    std::vector<Json>::const_iterator begin() const { return items.begin(); }
    std::vector<Json>::const_iterator end() const { return items.end(); }
    std::vector<Json>::iterator begin() { return items.begin(); }
    std::vector<Json>::iterator end() { return items.end(); }

    // ---- Mutating accessors -----------------------------------------------------------------------
    // A returned reference points into `items`: adding to the same array or object may move it.
    // Makes the value an object if it is not one; appends a null member when the key is missing.
    Json& operator[](const std::string& key);
    Json& operator[](const char* key);
    // Makes the value an array if it is not one; grows it with nulls to index + 1 items.
    template <std::integral I>
    Json& operator[](I index) {
        return element(static_cast<std::uint64_t>(index));
    }
    // Makes the value an array if it is not one and appends; returns the array, so pushes chain.
    Json& push(const Json& value);
    Json& push(Json&& value);
    // Makes the value an object if it is not one; an existing key gets the new value in its place.
    void set(std::string key, Json&& value);

    // ---- Typed getters: the fallback when the value cannot give one ------------------------------
    // Strings are read as numbers only when the whole text, after one optional sign, is a decimal
    // number (or an infinity or NaN word); no blanks.
    bool asBool(bool fallback) const;         // strings: exactly "true" or "1" is true, anything else false
    int asInt(int fallback) const;            // out of range or NaN: INT_MIN
    unsigned asUInt(unsigned fallback) const; // low 32 bits of the int64 truncation; outside int64: 0
    float asFloat(float fallback) const;
    double asDouble(double fallback) const;
    std::int64_t asInt64(std::int64_t fallback) const;       // outside int64 or NaN: INT64_MIN
    std::uint64_t asUInt64(std::uint64_t fallback) const;    // negatives wrap as int64; outside: 0
    std::string asString(const std::string& fallback) const; // numbers by formatJsonNumber

    // The short number text the writer uses, in the classic locale: "0" for NaN and the infinities,
    // whole values below 9e15 as integers, float-exact values at the first precision from 6 to 9 that
    // reads back as the same float, others at the first from 15 to 17 that reads back exactly.
    static std::string formatJsonNumber(double value);

    // ---- Text form --------------------------------------------------------------------------------
    // One value; empty or comment-only text is null. Nesting deeper than 512 arrays and objects is
    // refused. Throws json::error.
    static Json parse(std::string_view text);
    // Throws json::error: "cannot read JSON file: <reader's message>" or "<path>: <parse error>".
    static Json parseFile(const std::string& path);
    // Compact text for indent <= 0, else one item per line indented by `indent` spaces per level.
    std::string dump(int indent) const;
    // dump(indent) written atomically by core::writeFile, whose errors propagate.
    void saveFile(const std::string& path, int indent) const;

private:
    void releaseItems() noexcept;
    Json& member(std::string_view key);
    Json& element(std::uint64_t index);
};

} // namespace core
