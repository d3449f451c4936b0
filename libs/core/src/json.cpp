// The JSON value: construction, copying without recursion, lookups, mutating accessors and getters.
#include "core/json.h"
#include "core/numbers.h"

#include "json_internal.h"

#include <climits>
#include <cmath>
#include <new>
#include <utility>

namespace core {

// Implements a value tree in which one node holds every kind of content and its type decides which
// fields count. An object stores its members as two parallel lists, so each change that adds a
// member must extend both or neither. Lookups that miss return one shared null instead of failing,
// while the mutating accessors turn the value into the container they need and drop its old
// children. Copying and destroying use work lists in place of recursion, so deep nesting does not
// consume the stack. The getters convert between scalar kinds and use the fallback where no
// conversion exists.
json::error::~error() = default;

namespace {

// Lookups return references, so a miss needs an object that outlives the call. Every miss shares
// this one, and callers can chain lookups through absent members.
const Json& sharedNull() {
    static const Json value;
    return value;
}

bool isContainer(const Json& value) {
    return value.type == Json::Type::Array || value.type == Json::Type::Object;
}

// Linear on purpose: objects are small (one element's fields, the settings), and the reader keeps
// its own index for the rare big one.
std::size_t findKey(const Json& object, std::string_view key) {
    // The position found in keys is used by callers to index items, which is why both lists must
    // keep the same length and order.
    const std::size_t count = object.keys.size();
    for (std::size_t i = 0; i < count; ++i)
        if (object.keys[i] == key) return i;
    return std::string::npos;
}

// A null pointer is looked up as the empty key, because building a string_view from null is
// undefined.
std::string_view keyView(const char* key) {
    return key ? std::string_view(key) : std::string_view();
}

// Every field but the items.
void copyOwnFields(Json& to, const Json& from) {
    to.type = from.type;
    to.boolean = from.boolean;
    to.number = from.number;
    to.text = from.text;
    to.keys = from.keys;
}

// Destroys a tree level by level, so that no destructor below recurses more than one level.
void releaseNested(std::vector<Json>& items) noexcept {
    try {
        std::vector<std::vector<Json>> pending;
        for (Json& child : items)
            if (!child.items.empty()) pending.push_back(std::move(child.items));
        while (!pending.empty()) {
            // The list leaves pending before the loop below pushes to it, since a push may
            // reallocate pending. Once the grandchildren are moved out, level dies at the end of
            // this pass holding only childless values.
            std::vector<Json> level = std::move(pending.back());
            pending.pop_back();
            for (Json& child : level)
                if (!child.items.empty()) pending.push_back(std::move(child.items));
        }
    } catch (...) {
        // Out of memory for the work list: what is left goes by ordinary recursive destruction.
    }
}

// The number a getter works from: bools as 1 or 0, numbers, and strings that read as numbers.
bool numericValue(const Json& value, double& out) {
    // Null, arrays and objects have no numeric reading, and neither does text that fails to parse;
    // the getters then return their fallback.
    switch (value.type) {
    case Json::Type::Bool:
        out = value.boolean ? 1.0 : 0.0;
        return true;
    case Json::Type::Number:
        out = value.number;
        return true;
    case Json::Type::String:
        return json_detail::parseNumberText(value.text, out);
    default:
        return false;
    }
}

constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

bool inInt64Range(double truncated) {
    // The upper bound is exclusive because 2^63 does not fit in int64 while -2^63 does. NaN fails
    // both comparisons and so counts as out of range.
    return truncated >= -kTwoPow63 && truncated < kTwoPow63;
}

} // namespace

// ---- Construction --------------------------------------------------------------------------------

Json::Json(std::initializer_list<Entry> entries) : type(Type::Object) {
    // Going through set means a repeated key keeps its first position and takes its last value. An
    // entry without a value becomes null.
    for (const Entry& entry : entries) set(entry.key, entry.value ? Json(*entry.value) : Json());
}

Json::Json(const Json& other)
    : type(other.type), boolean(other.boolean), number(other.number), text(other.text), keys(other.keys) {
    if (other.items.empty()) return;
    // Each pair is a copy whose items are still to be filled from its source. Items are reserved
    // to their final count first, so the pointers into them stay valid.
    std::vector<std::pair<Json*, const Json*>> pending{{this, &other}};
    // For [[1,2],3] the first pass copies the inner array's own fields and the 3, and queues only
    // the inner array; the second pass fills in 1 and 2.
    while (!pending.empty()) {
        auto [to, from] = pending.back();
        pending.pop_back();
        to->items.reserve(from->items.size());
        for (const Json& child : from->items) {
            Json& copy = to->items.emplace_back();
            copyOwnFields(copy, child);
            if (!child.items.empty()) pending.emplace_back(&copy, &child);
        }
    }
}

Json& Json::operator=(const Json& other) {
    if (this != &other) {
        // If this copy runs out of memory, the exception leaves the current value untouched.
        Json copy(other); // first, as `other` may live inside this value
        *this = std::move(copy);
    }
    return *this;
}

Json& Json::operator=(Json&& other) noexcept {
    if (this != &other) {
        // Taken out first, as `other` may live inside this value; the old content dies with `taken`.
        Json taken(std::move(other));
        std::swap(type, taken.type);
        std::swap(boolean, taken.boolean);
        std::swap(number, taken.number);
        text.swap(taken.text);
        items.swap(taken.items);
        keys.swap(taken.keys);
    }
    return *this;
}

// Only a value with grandchildren needs the level-by-level walk; the members' own destructors
// finish the job.
void Json::releaseItems() noexcept {
    for (const Json& child : items) {
        if (!child.items.empty()) {
            releaseNested(items);
            return;
        }
    }
}

void Json::makeArray() {
    // The scalar fields keep their old contents, which the typed getters do not see because they
    // choose by type. References to former children become invalid.
    type = Type::Array;
    items.clear();
    keys.clear();
}

void Json::makeObject() {
    type = Type::Object;
    items.clear();
    keys.clear();
}

// ---- Lookups -------------------------------------------------------------------------------------

const Json& Json::get(const std::string& key) const {
    if (type != Type::Object) return sharedNull();
    const std::size_t index = findKey(*this, key);
    return index == std::string::npos ? sharedNull() : items[index];
}

const Json& Json::get(const char* key) const {
    if (type != Type::Object) return sharedNull();
    const std::size_t index = findKey(*this, keyView(key));
    return index == std::string::npos ? sharedNull() : items[index];
}

bool Json::contains(const std::string& key) const {
    return type == Type::Object && findKey(*this, key) != std::string::npos;
}

bool Json::contains(const char* key) const {
    return type == Type::Object && findKey(*this, keyView(key)) != std::string::npos;
}

const Json& Json::at(std::uint64_t index) const {
    // Objects are accepted too, so at and keyAt with the same index give a member's value and its
    // key.
    if (!isContainer(*this) || index >= items.size()) return sharedNull();
    return items[index];
}

std::size_t Json::size() const {
    return isContainer(*this) ? items.size() : 0;
}

const std::string& Json::keyAt(std::uint64_t index) const {
    static const std::string empty;
    if (type != Type::Object || index >= keys.size()) return empty;
    return keys[index];
}

// ---- Mutating accessors --------------------------------------------------------------------------

Json& Json::operator[](const std::string& key) {
    return member(key);
}

Json& Json::operator[](const char* key) {
    return member(keyView(key));
}

Json& Json::member(std::string_view name) {
    // Writing a key to a scalar or array discards its content and starts an empty object.
    if (type != Type::Object) makeObject();
    const std::size_t index = findKey(*this, name);
    if (index != std::string::npos) return items[index];
    // The item goes in first and is taken back if storing the key throws, so the two lists never
    // differ in length. Adding may reallocate items, which invalidates references returned
    // earlier.
    items.emplace_back();
    try {
        keys.emplace_back(name);
    } catch (...) {
        items.pop_back();
        throw;
    }
    return items.back();
}

Json& Json::element(std::uint64_t index) {
    if (type != Type::Array) makeArray();
    if (index >= items.size()) {
        // Checked first so that an absurd index reports as out of memory rather than as the
        // length_error of resize, and index + 1 cannot wrap.
        if (index >= items.max_size()) throw std::bad_alloc();
        // The gap is filled with nulls: index 3 on a one-element array creates positions 1 to 3.
        items.resize(index + 1);
    }
    return items[index];
}

Json& Json::push(const Json& value) {
    if (type != Type::Array) {
        Json copy(value); // `value` may be a member that makeArray drops
        makeArray();
        items.push_back(std::move(copy));
    } else {
        items.push_back(value);
    }
    return *this;
}

Json& Json::push(Json&& value) {
    if (type != Type::Array) {
        // Moved out before makeArray, which would destroy the value if it is a child of this one.
        Json taken(std::move(value));
        makeArray();
        items.push_back(std::move(taken));
    } else {
        items.push_back(std::move(value));
    }
    return *this;
}

void Json::set(std::string key, Json&& value) {
    if (type != Type::Object) {
        Json taken(std::move(value));
        makeObject();
        items.push_back(std::move(taken));
        keys.push_back(std::move(key));
        return;
    }
    const std::size_t index = findKey(*this, key);
    if (index != std::string::npos) {
        // Replacing leaves the key list alone, so the member keeps its place in the order.
        items[index] = std::move(value);
        return;
    }
    items.push_back(std::move(value));
    try {
        keys.push_back(std::move(key));
    } catch (...) {
        items.pop_back();
        throw;
    }
}

// ---- Typed getters -------------------------------------------------------------------------------

bool Json::asBool(bool fallback) const {
    switch (type) {
    case Type::Bool:
        return boolean;
    case Type::Number:
        return number != 0.0; // NaN too
    case Type::String:
        // Any other string is false, not the fallback, which is kept for null, arrays and objects.
        return text == "true" || text == "1";
    default:
        return fallback;
    }
}

int Json::asInt(int fallback) const {
    double value;
    if (!numericValue(*this, value)) return fallback;
    // Truncating before the range test lets 2147483647.9 through as 2147483647. The negated test
    // also catches NaN, so NaN and 3e9 both give INT_MIN rather than the fallback.
    const double truncated = std::trunc(value);
    if (!(truncated >= static_cast<double>(INT_MIN) && truncated <= static_cast<double>(INT_MAX)))
        return INT_MIN;
    return static_cast<int>(truncated);
}

unsigned Json::asUInt(unsigned fallback) const {
    double value;
    if (!numericValue(*this, value)) return fallback;
    const double truncated = std::trunc(value);
    if (!inInt64Range(truncated)) return 0;
    // Going through int64 makes the result wrap modulo the unsigned range: -1 becomes the largest
    // unsigned value.
    return static_cast<unsigned>(static_cast<std::uint64_t>(static_cast<std::int64_t>(truncated)));
}

float Json::asFloat(float fallback) const {
    double value;
    return numericValue(*this, value) ? roundToFloat(value) : fallback;
}

double Json::asDouble(double fallback) const {
    double value;
    return numericValue(*this, value) ? value : fallback;
}

std::int64_t Json::asInt64(std::int64_t fallback) const {
    double value;
    if (!numericValue(*this, value)) return fallback;
    const double truncated = std::trunc(value);
    if (!inInt64Range(truncated)) return INT64_MIN;
    return static_cast<std::int64_t>(truncated);
}

std::uint64_t Json::asUInt64(std::uint64_t fallback) const {
    double value;
    if (!numericValue(*this, value)) return fallback;
    const double truncated = std::trunc(value);
    // This upper half does not fit in int64, so 2^63 is subtracted, which is exact here, and added
    // back as an integer. Below it, negatives wrap, so -1 gives 2^64 - 1; NaN and values from 2^64
    // up give 0.
    if (truncated >= kTwoPow63 && truncated < kTwoPow64)
        return static_cast<std::uint64_t>(truncated - kTwoPow63) + (std::uint64_t{1} << 63);
    if (!inInt64Range(truncated)) return 0;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(truncated));
}

std::string Json::asString(const std::string& fallback) const {
    switch (type) {
    case Type::String:
        return text;
    case Type::Number:
        // Uses the writer's number form, so 3.0 reads "3" and an infinity or NaN reads "0".
        return formatJsonNumber(number);
    case Type::Bool:
        return boolean ? "true" : "false";
    default:
        return fallback;
    }
}

} // namespace core
