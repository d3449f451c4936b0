// The lenient JSON reader: comments, trailing commas, a leading '+' and leading zeros in numbers, and
// raw control bytes in strings are accepted; anything else stops it with json::error.
#include "core/json.h"

#include "json_internal.h"

#include "core/blank.h"
#include "core/files.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>

namespace core {

namespace {

// Arrays and objects nested deeper than this are refused: the reader recurses once per level, and
// clipboard text or a file from elsewhere must not be able to exhaust the stack.
constexpr int kMaxDepth = 512;

// Objects with this many keys get a hash index while they are read, so that the duplicate-key
// check stays linear in the size of big objects.
constexpr std::size_t kIndexFrom = 16;

bool isNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Open-addressing index from key to its position in an object's key list, built only for big
// objects. Slots hold position + 1; 0 is free.
class KeyIndex {
public:
    bool active() const { return !slots_.empty(); }

    void build(const std::vector<std::string>& keys) {
        std::size_t capacity = 64;
        while (capacity < keys.size() * 2) capacity *= 2;
        slots_.assign(capacity, 0);
        for (std::size_t i = 0; i < keys.size(); ++i) place(keys[i], i);
    }

    // The position of an earlier key equal to keys[last], or npos after recording `last`.
    std::size_t findOrAdd(const std::vector<std::string>& keys, std::size_t last) {
        const std::string& key = keys[last];
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash(key) & mask;; slot = (slot + 1) & mask) {
            const std::size_t held = slots_[slot];
            if (held == 0) break;
            if (keys[held - 1] == key) return held - 1;
        }
        if ((last + 1) * 2 > slots_.size())
            build(keys); // keeps the load at most one half; `last` is placed by the rebuild
        else
            place(key, last);
        return std::string::npos;
    }

private:
    static std::size_t hash(const std::string& key) { return std::hash<std::string>()(key); }

    void place(const std::string& key, std::size_t position) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash(key) & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = position + 1;
    }

    std::vector<std::size_t> slots_;
};

class Reader {
public:
    explicit Reader(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    Json document() {
        skip();
        if (p_ == end_) return Json();
        std::vector<Json> result;
        value(result);
        skip();
        if (p_ != end_) fail(p_, "trailing content after JSON value");
        return std::move(result.back());
    }

private:
    [[noreturn]] void fail(const char* at, std::string_view message) const {
        const std::size_t offset = static_cast<std::size_t>(at - begin_);
        std::size_t line = 1;
        const char* lineStart = begin_;
        for (const char* c = begin_; c < begin_ + offset; ++c) {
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
        throw json::error(text);
    }

    [[noreturn]] void failAtEnd() const { fail(end_, "unexpected end of input"); }

    // Whitespace and comments.
    void skip() {
        for (;;) {
            while (p_ != end_ && isBlank(*p_, Blanks::Json)) ++p_;
            if (end_ - p_ < 2 || p_[0] != '/') return;
            if (p_[1] == '/') {
                const void* lineFeed = std::memchr(p_ + 2, '\n', static_cast<std::size_t>(end_ - p_ - 2));
                p_ = lineFeed ? static_cast<const char*>(lineFeed) : end_;
            } else if (p_[1] == '*') {
                // The closing pair may not reuse the opening asterisk. An unclosed comment is
                // reported at the last byte of the input, or at the end when it is just the opening.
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

    // Appends the value at p_, which is not the end and not a blank. Each kind is built in place by
    // its own constructor.
    void value(std::vector<Json>& into) {
        switch (*p_) {
        case '"':
            string(into.emplace_back(std::string()).text);
            return;
        case '[':
            array(into.emplace_back());
            return;
        case '{':
            object(into.emplace_back());
            return;
        case 't':
            literal("true");
            into.emplace_back(true);
            return;
        case 'f':
            literal("false");
            into.emplace_back(false);
            return;
        case 'n':
            literal("null");
            into.emplace_back();
            return;
        default:
            into.emplace_back(number());
            return;
        }
    }

    void literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0)
            fail(p_, "invalid literal");
        p_ += word.size();
    }

    double number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (*p_ == '+' || *p_ == '-') ++p_;
        const char* digits = p_;
        while (p_ != end_) {
            const char c = *p_;
            if (isNumberByte(c)) {
                ++p_;
            } else if (c == 'e' || c == 'E') {
                ++p_;
                if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            } else {
                break;
            }
        }
        // from_chars stops early on a run that is not one decimal number ("1e", "1.2.3", "."), and
        // refuses overflow (an error here) and underflow to zero (read as the nearest double).
        double value;
        const auto result = std::from_chars(digits, p_, value, std::chars_format::general);
        if (digits == p_ || result.ptr != p_) fail(start, "invalid number");
        if (result.ec == std::errc::result_out_of_range) {
            if (!json_detail::readUnderflow(std::string_view(digits, static_cast<std::size_t>(p_ - digits)),
                                            value))
                fail(start, "invalid number");
        } else if (result.ec != std::errc()) {
            fail(start, "invalid number");
        }
        return negative ? -value : value;
    }

    // p_ is at the opening quote.
    void string(std::string& out) {
        ++p_;
        const char* run = p_;
        for (;;) {
            while (p_ != end_ && *p_ != '"' && *p_ != '\\') ++p_;
            if (p_ == end_) fail(end_, "unterminated string");
            out.append(run, p_);
            if (*p_ == '"') {
                ++p_;
                return;
            }
            ++p_; // the backslash
            if (p_ == end_) fail(end_, "unterminated escape sequence");
            const char escape = *p_++;
            switch (escape) {
            case '"':
                out += '"';
                break;
            case '/':
                out += '/';
                break;
            case '\\':
                out += '\\';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                unicodeEscape(out);
                break;
            default:
                // The error's text is a C string: a NUL byte would end it before the position.
                fail(p_, std::string("invalid escape sequence \\") +
                             (escape == '\0' ? "<NUL>" : std::string(1, escape)));
            }
            run = p_;
        }
    }

    // p_ is after the 'u'.
    void unicodeEscape(std::string& out) {
        if (end_ - p_ < 4) fail(p_, "truncated \\u escape");
        std::uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(p_[i]);
            if (digit < 0) fail(p_ + i + 1, "invalid hex digit in \\u escape");
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        p_ += 4;
        if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            // A pair only with a well-formed low surrogate; anything else after a high surrogate is
            // left in place and read again as an escape of its own.
            std::uint32_t low = 0;
            bool valid = true;
            for (int i = 2; i < 6 && valid; ++i) {
                const int digit = hexValue(p_[i]);
                valid = digit >= 0;
                low = low * 16 + static_cast<std::uint32_t>(digit);
            }
            if (valid && low >= 0xDC00 && low <= 0xDFFF) {
                p_ += 6;
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return;
            }
        }
        appendUtf8(out, unit);
    }

    void enter(const char* opening) {
        if (++depth_ > kMaxDepth) fail(opening, "nesting too deep");
        ++p_;
    }

    // Skips to the next token, which must exist.
    void skipToToken() {
        skip();
        if (p_ == end_) failAtEnd();
    }

    // Items and keys of an open container collect in its level's scratch lists, which are reused
    // from one container to the next, and are moved into the value only at the closing bracket:
    // one exactly sized allocation per container instead of a growing vector.
    struct Level {
        std::vector<Json> items;
        std::vector<std::string> keys;
    };

    Level& level() {
        // Capacity for every level is reserved up front, so a deeper level never moves this one.
        if (levels_.capacity() == 0) levels_.reserve(kMaxDepth + 1);
        while (levels_.size() <= static_cast<std::size_t>(depth_)) levels_.emplace_back();
        return levels_[static_cast<std::size_t>(depth_)];
    }

    static void take(std::vector<Json>& to, std::vector<Json>& from) {
        to.assign(std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        from.clear();
    }

    void array(Json& out) {
        enter(p_);
        Level& scratch = level();
        for (;;) {
            skipToToken();
            if (*p_ == ']') break;
            value(scratch.items);
            skipToToken();
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') fail(p_, "expected ']'");
            break;
        }
        ++p_;
        out.type = Json::Type::Array;
        take(out.items, scratch.items);
        --depth_;
    }

    void object(Json& out) {
        enter(p_);
        Level& scratch = level();
        KeyIndex index;
        for (;;) {
            skipToToken();
            if (*p_ == '}') break;
            if (*p_ != '"') fail(p_, "expected '\"'");
            string(scratch.keys.emplace_back());
            skipToToken();
            if (*p_ != ':') fail(p_, "expected ':'");
            ++p_;
            skipToToken();
            const std::size_t earlier = findEarlier(scratch.keys, index);
            if (earlier == std::string::npos) {
                value(scratch.items);
            } else {
                // A repeated key: the new value takes the earlier one's place.
                scratch.keys.pop_back();
                std::vector<Json> replacement;
                value(replacement);
                scratch.items[earlier] = std::move(replacement.back());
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
        out.type = Json::Type::Object;
        take(out.items, scratch.items);
        out.keys.assign(std::make_move_iterator(scratch.keys.begin()),
                        std::make_move_iterator(scratch.keys.end()));
        scratch.keys.clear();
        --depth_;
    }

    // The position of an earlier key equal to the last one, or npos.
    static std::size_t findEarlier(const std::vector<std::string>& keys, KeyIndex& index) {
        const std::size_t last = keys.size() - 1;
        if (index.active()) return index.findOrAdd(keys, last);
        const std::string& key = keys[last];
        for (std::size_t i = 0; i < last; ++i)
            if (keys[i] == key) return i;
        if (keys.size() >= kIndexFrom) index.build(keys);
        return std::string::npos;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_ = 0;
    std::vector<Level> levels_;
};

} // namespace

Json Json::parse(std::string_view text) {
    return Reader(withoutByteOrderMark(text)).document();
}

Json Json::parseFile(const std::string& path) {
    std::string content;
    try {
        content = readFile(path);
    } catch (const std::runtime_error& e) {
        throw json::error("cannot read JSON file: " + describeError(e));
    }
    try {
        return parse(content);
    } catch (const json::error& e) {
        throw json::error(path + ": " + e.what());
    }
}

} // namespace core
