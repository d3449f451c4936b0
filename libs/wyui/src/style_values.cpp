// The readers of style-sheet values and the text rules they share with the parser.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "wyui/style_sheet.h"

namespace wy::ui {

namespace {

// A plain range test that depends on no locale; bytes of 0x80 and above, negative where char is
// signed, are simply not digits.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Both letter cases are accepted; -1 marks a character that is no hex digit, and parseHexColor
// tests for it before doing any arithmetic.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// substr cuts the count to what is there, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The longest leading decimal number (sign, digits with an optional point, optional exponent); 0 when
// the text does not begin with one. Read without the C library's locale, which may want a comma.
double leadingDecimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    // The sign is taken off here because std::from_chars accepts no leading plus; it is put back
    // in the return.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    // The point may stand at either end of the digits: "5." and ".5" are both numbers, while "."
    // alone leaves digits at 0.
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    std::size_t end = i;
    // An exponent counts only with at least one digit.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // j looks ahead without moving end, so in "2em" the "e" is left out and the value is 2,
        // while "2e3" is taken whole.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t expDigits = j;
        while (j < text.size() && isDigit(text[j])) ++j;
        if (j > expDigits) end = j;
    }
    double value = 0.0;
    const char* first = text.data() + mantissaStart;
    const char* last = text.data() + end;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars leaves value untouched in this case, so the result has to be chosen by hand.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the exponent's sign, shifted by the integer digits,
        // tells which.
        long long exponent = 0;
        const std::string_view number(first, std::size_t(last - first));
        const std::size_t e = number.find_first_of("eE");
        // end took in the exponent only with a digit behind it, so number[e + 1] exists. A plus is
        // skipped because from_chars would refuse it; a minus is left for it to read.
        if (e != std::string_view::npos) {
            long long parsed = 0;
            std::from_chars(number.data() + e + (number[e + 1] == '+' ? 2 : 1), number.data() + number.size(),
                            parsed);
            exponent = parsed;
        }
        const std::size_t point = number.substr(0, e).find('.');
        // min covers a missing point, a missing exponent or both, since npos is the largest value
        // and substr cuts it to the length.
        const std::string_view integerPart = number.substr(0, std::min(point, e));
        // Leading zeros add nothing to the magnitude, so only the digits from the first nonzero
        // one are counted.
        const std::size_t leading = integerPart.find_first_not_of('0');
        const long long integerDigits =
            leading == std::string_view::npos ? 0 : static_cast<long long>(integerPart.size() - leading);
        // "1e400" gives 400 + 1, above 0, hence infinity; "1e-400" gives -400 + 1, hence 0.
        // Callers therefore test the upper bound before they cast to int.
        value = exponent + integerDigits > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != last) {
        value = 0.0;
    }
    return negative ? -value : value;
}

// The leading integer (sign and decimal digits), saturated to the int64 range; 0 without digits.
std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    // One below a tenth of the maximum, so value * 10 plus a digit cannot overflow. Saturated
    // results stop slightly short of the int64 maximum, which also keeps the negation in range.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10 - 1;
    for (; i < text.size() && isDigit(text[i]); ++i)
        value = value > kLimit ? kLimit * 10 : value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// Shorthand for an opaque colour; "transparent" is written out in the table because its alpha is
// 0.
constexpr Color named(int r, int g, int b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 255};
}

// Built on the first call and kept until the program ends. The keys are views of string literals,
// so they stay valid, and they are all lower case: a lookup must pass lowered text, as
// parseStyleColor does.
const std::unordered_map<std::string_view, Color>& colorNames() {
    static const std::unordered_map<std::string_view, Color> names = {
        {"transparent", {0, 0, 0, 0}},        {"black", named(0, 0, 0)},
        {"white", named(255, 255, 255)},      {"red", named(255, 0, 0)},
        {"green", named(0, 128, 0)},          {"lime", named(0, 255, 0)},
        {"blue", named(0, 0, 255)},           {"yellow", named(255, 255, 0)},
        {"cyan", named(0, 255, 255)},         {"aqua", named(0, 255, 255)},
        {"magenta", named(255, 0, 255)},      {"fuchsia", named(255, 0, 255)},
        {"silver", named(192, 192, 192)},     {"gray", named(128, 128, 128)},
        {"grey", named(128, 128, 128)},       {"darkgray", named(169, 169, 169)},
        {"darkgrey", named(169, 169, 169)},   {"lightgray", named(211, 211, 211)},
        {"lightgrey", named(211, 211, 211)},  {"maroon", named(128, 0, 0)},
        {"olive", named(128, 128, 0)},        {"navy", named(0, 0, 128)},
        {"purple", named(128, 0, 128)},       {"teal", named(0, 128, 128)},
        {"orange", named(255, 165, 0)},       {"gold", named(255, 215, 0)},
        {"pink", named(255, 192, 203)},       {"brown", named(165, 42, 42)},
        {"coral", named(255, 127, 80)},       {"salmon", named(250, 128, 114)},
        {"crimson", named(220, 20, 60)},      {"indigo", named(75, 0, 130)},
        {"violet", named(238, 130, 238)},     {"khaki", named(240, 230, 140)},
        {"beige", named(245, 245, 220)},      {"ivory", named(255, 255, 240)},
        {"tan", named(210, 180, 140)},        {"steelblue", named(70, 130, 180)},
        {"skyblue", named(135, 206, 235)},    {"royalblue", named(65, 105, 225)},
        {"slategray", named(112, 128, 144)},  {"slategrey", named(112, 128, 144)},
        {"seagreen", named(46, 139, 87)},     {"forestgreen", named(34, 139, 34)},
        {"limegreen", named(50, 205, 50)},    {"darkgreen", named(0, 100, 0)},
        {"midnightblue", named(25, 25, 112)}, {"dodgerblue", named(30, 144, 255)},
        {"tomato", named(255, 99, 71)},       {"chocolate", named(210, 105, 30)},
        {"goldenrod", named(218, 165, 32)},   {"whitesmoke", named(245, 245, 245)},
        {"gainsboro", named(220, 220, 220)},  {"dimgray", named(105, 105, 105)},
        {"dimgrey", named(105, 105, 105)},
    };
    return names;
}

// The text between the first "(" and the last ")", when both are there in that order.
bool parenthesised(std::string_view text, std::string_view& content) {
    // Searching from both ends keeps inner parentheses in the content: "f(a(1), b)" yields "a(1),
    // b". content is a view into text and is left alone on failure.
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    content = text.substr(open + 1, close - open - 1);
    return true;
}

// Takes the digits without the "#". Three or four digits are the short form and six or eight the
// long one, with alpha last in both; any other count fails and leaves color unchanged.
bool parseHexColor(std::string_view digits, Color& color) {
    // Checked up front, because the lambdas below would turn a -1 into a wrong channel value.
    for (char c : digits)
        if (hexValue(c) < 0) return false;
    // Times 17 repeats the digit, as the short form means: "a" is 10, and 10 * 17 is 170, the same
    // as "aa".
    const auto nibble = [&](std::size_t i) { return static_cast<std::uint8_t>(hexValue(digits[i]) * 17); };
    // i is the index of the high digit, which is why the calls step by two: "80" gives 8 * 16 + 0
    // = 128.
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint8_t>(hexValue(digits[i]) * 16 + hexValue(digits[i + 1]));
    };
    switch (digits.size()) {
    case 3:
        color = {nibble(0), nibble(1), nibble(2), 255};
        return true;
    case 4:
        color = {nibble(0), nibble(1), nibble(2), nibble(3)};
        return true;
    case 6:
        color = {byte(0), byte(2), byte(4), 255};
        return true;
    case 8:
        color = {byte(0), byte(2), byte(4), byte(6)};
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- text rules -------------------------------------------------------------------------------------------

bool isStyleSpace(char c) {
    // A fixed set of six characters, independent of the locale; trimming and word splitting both
    // rest on it.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The result is a view into the caller's characters and must not outlive them; blank text gives an
// empty view.
std::string_view trimStyleText(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isStyleSpace(text[begin])) ++begin;
    while (end > begin && isStyleSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Changes only ASCII letters, so UTF-8 bytes pass through and the length stays the same.
std::string lowerStyleText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Cuts at separators outside parentheses: "rgb(1,2,3),5" gives "rgb(1,2,3)" and "5". Pieces are
// untrimmed views into text and may be empty.
std::vector<std::string_view> splitStyleList(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A stray ")" is ignored; a negative depth would keep later separators from splitting.
            if (depth > 0) --depth;
        } else if (c == separator && depth == 0) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The tail is added even when empty, so the result always has one piece more than there were
    // splits, and empty text gives one empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

// Like splitStyleList, but cut at white space: "0 rgb(1, 2, 3)" gives "0" and "rgb(1, 2, 3)".
std::vector<std::string_view> splitStyleWords(std::string_view text) {
    std::vector<std::string_view> words;
    int depth = 0;
    std::size_t start = 0;
    const auto push = [&](std::size_t end) {
        // Drops the empty stretches between neighbouring spaces, so blank text gives no words at
        // all, unlike the list split.
        if (end > start) words.push_back(text.substr(start, end - start));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth > 0) --depth;
        } else if (isStyleSpace(c) && depth == 0) {
            push(i);
            start = i + 1;
        }
    }
    push(text.size());
    return words;
}

// ---- value readers ----------------------------------------------------------------------------------------

bool parseStyleLength(std::string_view text, std::int32_t& length) {
    // Reads a whole number of pixels with an optional "px" in either case, so "12 PX" is 12. On
    // failure length keeps its old value.
    text = trimStyleText(text);
    // The size test leaves a bare "px" whole, and the digit check below then refuses it.
    if (text.size() > 2 && lowerStyleText(text.substr(text.size() - 2)) == "px")
        text = trimStyleText(text.substr(0, text.size() - 2));
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    // Each remaining character must be a digit, so "1.5" and "3em" are refused rather than read up
    // to the first odd character.
    for (std::size_t j = i; j < text.size(); ++j)
        if (!isDigit(text[j])) return false;
    const std::int64_t value = leadingInteger(text);
    // Brings the 64-bit value into range instead of letting the cast wrap: "99999999999" becomes
    // 2147483647.
    length = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return true;
}

// Returns 0 to 255 for any input; text without a leading number counts as 0. Percentages are
// accepted for each channel, fractions only where the caller allows them.
int parseColorChannel(std::string_view text, bool allowFraction) {
    text = trimStyleText(text);
    if (!text.empty() && text.back() == '%') {
        const double n = leadingDecimal(text.substr(0, text.size() - 1));
        // Tested before the cast so that huge or infinite values never reach it. "50%" gives 127.5
        // + 0.5, hence 128.
        if (n >= 100.0) return 255;
        if (n > 0.0) return static_cast<int>(n / 100.0 * 255.0 + 0.5);
        return 0;
    }
    // The point is what marks a fraction: "1.0" is fully 255, while "1" goes on to the integer
    // branch and is 1 out of 255.
    if (allowFraction && text.find('.') != std::string_view::npos) {
        const double n = leadingDecimal(text);
        if (n >= 1.0) return 255;
        if (n > 0.0) return static_cast<int>(n * 255.0 + 0.5);
        return 0;
    }
    const std::int64_t n = leadingInteger(text);
    if (n > 254) return 255;
    if (n <= 0) return 0;
    return static_cast<int>(n);
}

// Accepts "#" with hex digits, rgb() or rgba(), or a name from the table, in any letter case;
// color is written only on success.
bool parseStyleColor(std::string_view text, Color& color) {
    text = trimStyleText(text);
    if (text.empty()) return false;
    if (text[0] == '#') return parseHexColor(text.substr(1), color);
    const std::string lower = lowerStyleText(text);
    // Both spellings share one path: a fourth piece is read as alpha for either, and without one
    // the colour is opaque.
    if (startsWith(lower, "rgba(") || startsWith(lower, "rgb(")) {
        std::string_view content;
        if (!parenthesised(lower, content)) return false;
        // The pieces point into lower, which lives until the function returns. Pieces after the
        // fourth are ignored.
        const std::vector<std::string_view> pieces = splitStyleList(content, ',');
        if (pieces.size() < 3) return false;
        const auto channel = [&](std::size_t i, bool fraction) {
            return static_cast<std::uint8_t>(parseColorChannel(pieces[i], fraction));
        };
        color = {channel(0, false), channel(1, false), channel(2, false),
                 pieces.size() > 3 ? channel(3, true) : std::uint8_t{255}};
        return true;
    }
    const auto& names = colorNames();
    const auto it = names.find(lower);
    if (it == names.end()) return false;
    color = it->second;
    return true;
}

// Reduces a gradient to its two end colours and one of four directions. The three outputs are
// written only once two usable stops have been found.
bool parseStyleGradient(std::string_view text, Color& first, Color& last, std::int32_t& direction) {
    text = trimStyleText(text);
    if (!startsWith(lowerStyleText(text.substr(0, 15)), "qlineargradient")) return false;
    std::string_view content;
    if (!parenthesised(text, content)) return false;

    // Coordinates missing from the text keep these values, which run from top to bottom and so
    // give Vertical.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 1;
    struct Stop {
        double position;
        Color color;
    };
    std::vector<Stop> stops;
    // Splitting outside parentheses keeps "stop:0 rgb(1, 2, 3)" in one piece although its colour
    // has commas.
    for (std::string_view raw : splitStyleList(content, ',')) {
        const std::string_view piece = trimStyleText(raw);
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos) continue;
        // Four characters are enough to compare "stop" whole, and the coordinates by their first
        // two.
        const std::string head = lowerStyleText(piece.substr(0, 4));
        const std::string_view after = trimStyleText(piece.substr(colon + 1));
        double* coordinate = nullptr;
        if (startsWith(head, "x1")) coordinate = &x1;
        if (startsWith(head, "y1")) coordinate = &y1;
        if (startsWith(head, "x2")) coordinate = &x2;
        if (startsWith(head, "y2")) coordinate = &y2;
        if (coordinate != nullptr) {
            *coordinate = leadingDecimal(after);
        } else if (head == "stop") {
            // A stop is a position and then a colour; one whose colour cannot be read is dropped
            // and the rest still count.
            const std::vector<std::string_view> words = splitStyleWords(after);
            Color c;
            if (words.size() >= 2 && parseStyleColor(words[1], c))
                stops.push_back({leadingDecimal(words[0]), c});
        }
    }
    if (stops.size() < 2) return false;
    // Stops may be written in any order. The stable sort keeps equal positions as written, which
    // decides the end colours when several share the lowest or highest position.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.position < b.position; });
    constexpr double kStraight = 0.000001;
    // Only the outermost stops are kept; the colours between them are lost.
    first = stops.front().color;
    last = stops.back().color;
    // x is compared first, so a line whose start and end coincide is Vertical. From (0,0) to (1,1)
    // y grows, giving Diagonal; from (0,1) to (1,0) it falls, giving AntiDiagonal.
    if (std::fabs(x2 - x1) < kStraight)
        direction = GradientDirection::Vertical;
    else if (std::fabs(y2 - y1) < kStraight)
        direction = GradientDirection::Horizontal;
    else
        direction = y2 - y1 > 0 ? GradientDirection::Diagonal : GradientDirection::AntiDiagonal;
    return true;
}

bool parseBorderStyle(std::string_view text, std::int32_t& style) {
    const std::string word = lowerStyleText(trimStyleText(text));
    // The index in this table is the value returned, "outset" being 2, so the order must not
    // change; the loop bound is the number of names.
    static constexpr std::string_view kNames[] = {"none", "solid", "outset", "inset"};
    for (std::int32_t i = 0; i < 4; ++i)
        if (word == kNames[i]) {
            style = i;
            return true;
        }
    return false;
}

} // namespace wy::ui
