// The check of a JSON text that follows the lenient reader step by step, and the walker over checked
// text.
#include "json_outline.h"

#include "core/blank.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace editor::json_outline {

namespace {

// The reader's own limit: deeper nesting is refused.
constexpr int kMaxDepth = 512;

// A number of only digits and at most one point, this long or shorter, is always one decimal number
// within range (no exponent: it can neither overflow nor underflow to zero), so the check skips the
// conversion the reader makes for it.
constexpr std::ptrdiff_t kPlainNumberLength = 300;

// Items parsed at a time by forEachItem, and the text that closes a run early.
constexpr std::size_t kItemsPerRun = 256;
// Items are not split, so a run ends with the item that reaches this size and can be longer than
// it.
constexpr std::size_t kBytesPerRun = std::size_t{1} << 18;

bool isNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// The -1 for any other byte is what the callers test to find a bad escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The decoded text of a key token (quotes included) of checked text.
std::string keyText(std::string_view token) {
    // The token must hold both quotes, so its length is at least two. Only a key with a backslash
    // pays for a parse; decoding it makes an escaped spelling compare equal to the plain one.
    const std::string_view inner = token.substr(1, token.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return std::string(inner);
    return core::Json::parse(token).text;
}

// The members in order of first appearance, each with its last value, as the parser keeps them.
std::vector<Member> withoutRepeats(std::vector<Member> members) {
    std::unordered_map<std::string_view, std::size_t> position;
    std::vector<Member> out;
    out.reserve(members.size());
    for (Member& m : members) {
        const auto it = position.find(m.key);
        if (it != position.end()) {
            // Only the value changes and the place stays: a:1, b:2, a:3 comes out as a:3, b:2.
            out[it->second].value = m.value;
            continue;
        }
        out.push_back(std::move(m));
        // `out` never reallocates (reserved), so the key it holds stays where the view points.
        position.emplace(out.back().key, out.size() - 1);
    }
    return out;
}

// The reader's grammar and messages, position for position; see core's json_reader.cpp, which this
// must follow in every change.
class Checker {
public:
    // Only pointers and views are kept, so both texts must outlive the checker.
    Checker(std::string_view text, std::string_view cutMember)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), cutMember_(cutMember) {}

    Root run() {
        Root& root = root_;
        skip();
        // Text that is empty or holds only blanks and comments passes, giving a root with no
        // members and object unset.
        if (p_ == end_) return root;
        if (*p_ == '{') {
            root.object = true;
            object(&root.members);
            root.members = withoutRepeats(std::move(root.members));
        } else {
            value();
        }
        skip();
        if (p_ != end_) fail(p_, "trailing content after JSON value");
        // The result is moved out, so a checker is good for one run.
        return std::move(root_);
    }

private:
    [[noreturn]] void fail(const char* at, std::string_view message) const {
        // Line and column are counted from the start of the text only once an error is certain,
        // which spares the normal path any bookkeeping. Both start at 1, and the column counts
        // bytes.
        std::size_t line = 1;
        const char* lineStart = begin_;
        for (const char* c = begin_; c < at; ++c) {
            if (*c == '\n') {
                ++line;
                lineStart = c + 1;
            }
        }
        const std::size_t column = static_cast<std::size_t>(at - lineStart) + 1;
        std::string text(message);
        text += " at line ";
        text += std::to_string(line);
        text += ", column ";
        text += std::to_string(column);
        throw core::json::error(text);
    }

    [[noreturn]] void failAtEnd() const { fail(end_, "unexpected end of input"); }

    void skip() {
        for (;;) {
            while (p_ != end_ && core::isBlank(*p_, core::Blanks::Json)) ++p_;
            // A slash that starts no comment is left in place; the caller then meets it as an
            // unexpected byte and reports the error there.
            if (end_ - p_ < 2 || p_[0] != '/') return;
            if (p_[1] == '/') {
                const void* lineFeed = std::memchr(p_ + 2, '\n', static_cast<std::size_t>(end_ - p_ - 2));
                // The position stops on the line feed itself, which the next pass of the loop
                // takes as a blank.
                p_ = lineFeed ? static_cast<const char*>(lineFeed) : end_;
            } else if (p_[1] == '*') {
                // The search starts after both opening bytes, so the star of the opening cannot
                // also serve in the closing pair.
                const char* c = p_ + 2;
                for (;;) {
                    if (end_ - c < 2) fail(c, "unterminated block comment");
                    if (c[0] == '*' && c[1] == '/') break;
                    ++c;
                }
                p_ = c + 2;
            } else {
                return;
            }
        }
    }

    void skipToToken() {
        skip();
        if (p_ == end_) failAtEnd();
    }

    // p_ is not the end and not a blank.
    void value() {
        switch (*p_) {
        case '"':
            string();
            return;
        case '[':
            array();
            return;
        case '{':
            // Members of nested objects are checked but not collected; only the root object passes
            // a list.
            object(nullptr);
            return;
        case 't':
            literal("true");
            return;
        case 'f':
            literal("false");
            return;
        case 'n':
            literal("null");
            return;
        default:
            // Any byte that starts no other value ends up here, so stray characters are reported
            // as an invalid number.
            number();
            return;
        }
    }

    void literal(std::string_view word) {
        // The length is compared first so that memcmp stays inside the text. What follows the word
        // is not looked at here: in trueX the X fails in the enclosing container or in run().
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0)
            fail(p_, "invalid literal");
        p_ += word.size();
    }

    void number() {
        const char* start = p_;
        if (*p_ == '+' || *p_ == '-') ++p_;
        // The sign is left out of the converted range because from_chars takes no leading plus.
        const char* digits = p_;
        bool exponent = false;
        std::ptrdiff_t points = 0;
        // The loop gathers anything shaped roughly like a number and leaves the judgement to the
        // conversion: for 1.2.3, from_chars stops at the second point, short of p_, and the number
        // is refused.
        while (p_ != end_) {
            const char c = *p_;
            if (isNumberByte(c)) {
                points += c == '.';
                ++p_;
            } else if (c == 'e' || c == 'E') {
                exponent = true;
                ++p_;
                if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            } else {
                break;
            }
        }
        const std::ptrdiff_t length = p_ - digits;
        // length > points demands at least one digit: 5. passes here with length 2 and one point,
        // while a lone point goes on to the conversion and fails.
        if (!exponent && points <= 1 && length > points && length <= kPlainNumberLength) return;
        double value;
        const auto result = std::from_chars(digits, p_, value, std::chars_format::general);
        if (digits == p_ || result.ptr != p_) fail(start, "invalid number");
        // Out of range: the reader takes a number below the smallest double as the nearest one, which
        // only its own conversion decides.
        if (result.ec == std::errc::result_out_of_range && readsAsNumber(digits, p_)) return;
        if (result.ec != std::errc()) fail(start, "invalid number");
    }

    // The reader's exception is the answer; the parsed value is dropped.
    static bool readsAsNumber(const char* first, const char* last) {
        try {
            core::Json::parse(std::string_view(first, static_cast<std::size_t>(last - first)));
            return true;
        } catch (const core::json::error&) {
            return false;
        }
    }

    // p_ is at the opening quote.
    void string() {
        ++p_;
        for (;;) {
            while (p_ != end_ && *p_ != '"' && *p_ != '\\') ++p_;
            if (p_ == end_) fail(end_, "unterminated string");
            if (*p_ == '"') {
                ++p_;
                return;
            }
            ++p_;
            if (p_ == end_) fail(end_, "unterminated escape sequence");
            // The byte after the backslash is consumed here, so an escaped quote does not end the
            // string. Errors about it therefore point one byte past it.
            const char escape = *p_++;
            switch (escape) {
            case '"':
            case '/':
            case '\\':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u':
                unicodeEscape();
                break;
            default:
                fail(p_, std::string("invalid escape sequence \\") +
                             (escape == '\0' ? "<NUL>" : std::string(1, escape)));
            }
        }
    }

    // p_ is after the 'u'.
    void unicodeEscape() {
        if (end_ - p_ < 4) fail(p_, "truncated \\u escape");
        std::uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(p_[i]);
            if (digit < 0) fail(p_ + i + 1, "invalid hex digit in \\u escape");
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        p_ += 4;
        // A high surrogate followed by an escaped low one is taken as a pair, as in D83D DE00.
        // Otherwise only the first escape is consumed and accepted alone, and string() checks
        // whatever follows on its own, including a second escape with bad digits.
        if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            std::uint32_t low = 0;
            bool valid = true;
            for (int i = 2; i < 6 && valid; ++i) {
                const int digit = hexValue(p_[i]);
                valid = digit >= 0;
                low = low * 16 + static_cast<std::uint32_t>(digit);
            }
            if (valid && low >= 0xDC00 && low <= 0xDFFF) p_ += 6;
        }
    }

    void enter(const char* opening) {
        // The root container is at depth 1, so 512 levels pass and the 513th is refused at its
        // opening bracket. array() and object() lower the depth again once they have closed.
        if (++depth_ > kMaxDepth) fail(opening, "nesting too deep");
        ++p_;
    }

    void array() {
        const char* opening = p_;
        enter(p_);
        // Root object, the cut member's array, its item, the item's member.
        constexpr int cutDepth = 4;
        // In {"m":[{"k":[1,2]}]} with cut member m, the array of k is at depth 4 and is cut.
        // Arrays deeper inside it are not, so cut arrays never nest and the runs of each lie side
        // by side in root_.runs.
        const bool cutting = inCutMember_ && depth_ == cutDepth;
        CutArray cut{static_cast<std::size_t>(opening - begin_), 0, root_.runs.size(), 0};
        const char* runStart = nullptr;
        std::uint64_t inRun = 0;
        for (;;) {
            skipToToken();
            // The closing bracket is accepted at the start of every pass, so both an empty array
            // and a comma after the last item are valid.
            if (*p_ == ']') break;
            const char* itemStart = p_;
            value();
            if (cutting) {
                ++cut.items;
                if (inRun++ == 0) runStart = itemStart;
                // The run is closed right after an item, before its comma, and the next item
                // starts a new one.
                if (inRun == kItemsPerRun || static_cast<std::size_t>(p_ - runStart) >= kBytesPerRun) {
                    root_.runs.push_back(span(runStart, p_));
                    inRun = 0;
                }
            }
            skipToToken();
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') fail(p_, "expected ']'");
            break;
        }
        if (cutting) {
            // The last run reaches up to the closing bracket, so it may take in a trailing comma
            // and comments, with the line feed that ends a line comment. parseRun can still put
            // brackets round it, because a trailing comma is valid.
            if (inRun > 0) root_.runs.push_back(span(runStart, p_));
            cut.runCount = root_.runs.size() - cut.firstRun;
            // Cut arrays are added in text order, which the binary search in Root::cutArray relies
            // on.
            root_.cut.push_back(cut);
        }
        ++p_;
        --depth_;
    }

    Span span(const char* from, const char* to) const {
        // Spans are byte offsets from the start of the text, with the end one past the last byte,
        // so they stay usable after the checker is gone.
        return {static_cast<std::size_t>(from - begin_), static_cast<std::size_t>(to - begin_)};
    }

    // `members`, when given, receives the object's members.
    void object(std::vector<Member>* members) {
        enter(p_);
        for (;;) {
            skipToToken();
            if (*p_ == '}') break;
            if (*p_ != '"') fail(p_, "expected '\"'");
            const char* keyStart = p_;
            string();
            const char* keyEnd = p_;
            skipToToken();
            if (*p_ != ':') fail(p_, "expected ':'");
            ++p_;
            skipToToken();
            const char* valueStart = p_;
            const std::string_view token(keyStart, static_cast<std::size_t>(keyEnd - keyStart));
            // Only the root's members are told apart; below, the flag holds for the whole value.
            const bool cut = depth_ == 1 && !cutMember_.empty() && keyText(token) == cutMember_;
            // If the root repeats this member, each occurrence is cut. withoutRepeats later keeps
            // the last value, and a lookup by the array's begin finds the entries that belong to
            // it.
            if (cut) inCutMember_ = true;
            value();
            if (cut) inCutMember_ = false;
            if (members) {
                // The span runs from the value's first byte to just after its last, without the
                // blanks or comments around it.
                members->push_back(
                    {keyText(token),
                     {static_cast<std::size_t>(valueStart - begin_), static_cast<std::size_t>(p_ - begin_)}});
            }
            skipToToken();
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') fail(p_, "expected '}'");
            break;
        }
        ++p_;
        --depth_;
    }

    const char* begin_;
    // The reading position, kept between begin_ and end_; every method leaves it just after what
    // it accepted.
    const char* p_;
    const char* end_;
    int depth_ = 0;
    std::string_view cutMember_;
    bool inCutMember_ = false;
    Root root_;
};

// ---- Moving over checked text: no errors, never past the end -----------------------------------

// Bytes the walker must look at inside a container, and those that end a scalar.
constexpr std::array<bool, 256> byteTable(std::string_view bytes, bool blanks) {
    std::array<bool, 256> table{};
    // The cast matters because a plain char can be negative, which would index outside the table.
    for (const char c : bytes) table[static_cast<unsigned char>(c)] = true;
    if (blanks) table[' '] = table['\t'] = table['\n'] = table['\r'] = true;
    return table;
}
// Commas, colons and scalars are jumped over. Quotes and slashes must stop the scan, since
// brackets inside strings and comments do not count.
constexpr std::array<bool, 256> kInContainer = byteTable("\"[]{}/", false);
constexpr std::array<bool, 256> kEndsScalar = byteTable(",]}:/", true);
constexpr std::array<bool, 256> kInString = byteTable("\"\\", false);

bool in(const std::array<bool, 256>& table, char c) {
    return table[static_cast<unsigned char>(c)];
}

std::size_t skipBlanks(std::string_view text, std::size_t p) {
    const std::size_t end = text.size();
    for (;;) {
        while (p < end && core::isBlank(text[p], core::Blanks::Json)) ++p;
        // The subtraction is unsigned, so p must not be past the end when this is called.
        if (end - p < 2 || text[p] != '/') return p;
        if (text[p + 1] == '/') {
            const std::size_t lineFeed = text.find('\n', p + 2);
            p = lineFeed == std::string_view::npos ? end : lineFeed;
        } else if (text[p + 1] == '*') {
            const std::size_t close = text.find("*/", p + 2);
            p = close == std::string_view::npos ? end : close + 2;
        } else {
            return p;
        }
    }
}

// p is at the opening quote; returns the position after the closing one.
std::size_t skipString(std::string_view text, std::size_t p) {
    const std::size_t end = text.size();
    ++p;
    for (;;) {
        while (p < end && !in(kInString, text[p])) ++p;
        if (p >= end) return end;
        if (text[p] == '"') return p + 1;
        // Which escape it is does not matter: the four digits after a u are ordinary bytes to the
        // scan. If the step goes past the end, the next pass returns end.
        p += 2; // an escape and the byte after it
    }
}

std::size_t skipValue(std::string_view text, std::size_t p) {
    const std::size_t end = text.size();
    if (p >= end) return end;
    const char first = text[p];
    if (first == '"') return skipString(text, p);
    if (first != '[' && first != '{') {
        while (p < end && !in(kEndsScalar, text[p])) ++p;
        return p;
    }
    // Square and curly brackets share one counter, which is enough because checked text has them
    // matched: [1,{"a":[2]}] goes 1, 2, 3, 2, 1, 0.
    std::size_t depth = 0;
    for (;;) {
        while (p < end && !in(kInContainer, text[p])) ++p;
        if (p >= end) return end;
        const char c = text[p];
        if (c == '"') {
            p = skipString(text, p);
        } else if (c == '[' || c == '{') {
            ++depth;
            ++p;
        } else if (c == ']' || c == '}') {
            ++p;
            if (--depth == 0) return p;
        } else {
            // Outside strings a slash only starts a comment.
            const std::size_t after = skipBlanks(text, p);
            // A slash that starts no comment is stepped over, so the loop always moves on.
            p = after > p ? after : p + 1;
        }
    }
}

// Calls visit(span) for each item of the array whose opening bracket is at `array.begin`.
template <typename Visit>
void walkItems(std::string_view text, Span array, Visit visit) {
    std::size_t p = array.begin + 1;
    for (;;) {
        p = skipBlanks(text, p);
        if (p >= array.end || text[p] == ']') return;
        const std::size_t start = p;
        p = skipValue(text, p);
        visit(Span{start, p});
        p = skipBlanks(text, p);
        // After a trailing comma the next pass meets the closing bracket and returns, so no empty
        // item is visited.
        if (p < array.end && text[p] == ',') ++p;
    }
}

} // namespace

// Keys are compared in decoded form. The pointer leads into members, so it lasts only as long as
// that list is unchanged; an absent key gives null.
const Span* Root::find(std::string_view key) const {
    for (const Member& m : members)
        if (m.key == key) return &m.value;
    return nullptr;
}

const CutArray* Root::cutArray(Span array) const {
    // lower_bound gives the first cut array at or after the wanted position, so an exact match of
    // begin is still needed; an array that was not cut gives null.
    const auto it = std::lower_bound(cut.begin(), cut.end(), array.begin,
                                     [](const CutArray& c, std::size_t begin) { return c.begin < begin; });
    return it != cut.end() && it->begin == array.begin ? &*it : nullptr;
}

// Throws core::json::error at the first fault. With an empty cutMember no array is cut, and the
// root has members only.
Root checkText(std::string_view text, std::string_view cutMember) {
    return Checker(text, cutMember).run();
}

core::Json Walker::parse(Span value) const {
    // The span must come from the same text the walker holds, as its offsets are applied directly.
    return core::Json::parse(text_.substr(value.begin, value.end - value.begin));
}

std::vector<Member> Walker::members(Span object) const {
    std::vector<Member> out;
    std::size_t p = object.begin + 1;
    for (;;) {
        p = skipBlanks(text_, p);
        // Anything but a quote ends the walk, which in checked text is the closing brace, also
        // after a trailing comma. Repeated keys are then merged as in the root.
        if (p >= object.end || text_[p] != '"') return withoutRepeats(std::move(out));
        const std::size_t keyStart = p;
        p = skipString(text_, p);
        std::string key = keyText(text_.substr(keyStart, p - keyStart));
        // Stepping over one byte unseen relies on checked text, where a colon must follow the key.
        p = skipBlanks(text_, p) + 1; // the colon
        p = skipBlanks(text_, p);
        const std::size_t valueStart = p;
        p = skipValue(text_, p);
        out.push_back({std::move(key), {valueStart, p}});
        p = skipBlanks(text_, p);
        if (p < object.end && text_[p] == ',') ++p;
    }
}

std::vector<Span> Walker::items(Span array) const {
    std::vector<Span> out;
    walkItems(text_, array, [&](Span item) { out.push_back(item); });
    return out;
}

void Walker::eachItem(Span array, const std::function<void(Span)>& visit) const {
    walkItems(text_, array, visit);
}

std::uint64_t Walker::count(Span array) const {
    // Items are counted by moving over them, without parsing or storing any.
    std::uint64_t n = 0;
    walkItems(text_, array, [&](Span) { ++n; });
    return n;
}

void Walker::parseRun(Span run, const std::function<void(const core::Json&)>& visit) const {
    // The text from the run's first item to its last, separators and comments included, in brackets:
    // in checked text, a valid array of the same items.
    std::string text;
    text.reserve(run.end - run.begin + 2);
    text += '[';
    text += text_.substr(run.begin, run.end - run.begin);
    text += ']';
    const core::Json parsed = core::Json::parse(text);
    // The items belong to parsed, which ends with this call, so visit must copy whatever it wants
    // to keep.
    for (const core::Json& item : parsed) visit(item);
}

void Walker::forEachItem(Span array, const std::function<void(const core::Json&)>& visit) const {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t items = 0;
    // Items are parsed in batches, so only one run is held as parsed values at a time: 600 short
    // items are parsed as 256, 256 and 88. The limits match those in Checker::array.
    walkItems(text_, array, [&](Span item) {
        if (items == 0) first = item.begin;
        last = item.end;
        ++items;
        if (items == kItemsPerRun || last - first >= kBytesPerRun) {
            parseRun({first, last}, visit);
            items = 0;
        }
    });
    // The last run is usually short of both limits, so it is parsed here; an empty array parses
    // nothing.
    if (items > 0) parseRun({first, last}, visit);
}

void Walker::forEachItem(const Root& root, const CutArray& array,
                         const std::function<void(const core::Json&)>& visit) const {
    // The runs found by the check are used as they are, so the array is not walked again. root and
    // array must come from one check of the text this walker holds.
    for (std::size_t r = 0; r < array.runCount; ++r) parseRun(root.runs[array.firstRun + r], visit);
}

} // namespace editor::json_outline
