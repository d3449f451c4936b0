// Number text of the JSON value: the short form the writer uses and the getters' reading of strings.
// Everything here goes through std::to_chars/std::from_chars, so the process locale never matters.
#include "json_internal.h"

#include "core/json.h"
#include "core/numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include <locale.h>

namespace core {
namespace json_detail {

namespace {

// Whole values below this magnitude are written as integers; above it a double no longer holds
// every integer of the neighbourhood and the integer form would suggest a precision it lacks.
constexpr double kIntegerLimit = 9e15;

// Precisions tried for values that a float holds exactly, and for all others.
constexpr int kFloatPrecisionFirst = 6;
constexpr int kFloatPrecisionLast = 9;
constexpr int kDoublePrecisionFirst = 15;
constexpr int kDoublePrecisionLast = 17;

std::size_t formatGeneral(double value, int precision, char* out) {
    auto result = std::to_chars(out, out + kNumberBufferSize, value, std::chars_format::general, precision);
    return static_cast<std::size_t>(result.ptr - out);
}

bool readBack(const char* text, std::size_t length, double& out) {
    auto result = std::from_chars(text, text + length, out);
    return result.ec == std::errc() && result.ptr == text + length;
}

// strtod in the "C" locale, for the rare text whose value lies beyond the double range.
double classicStrtod(std::string_view text) {
    const std::string copy(text);
    return ::strtod_l(copy.c_str(), nullptr, cLocale());
}

} // namespace

std::size_t formatNumber(double value, char* out) {
    if (!std::isfinite(value)) {
        out[0] = '0';
        return 1;
    }
    if (value == std::floor(value) && std::fabs(value) < kIntegerLimit) {
        // Negative zero becomes the integer 0, written "0".
        auto result = std::to_chars(out, out + kNumberBufferSize, static_cast<std::int64_t>(value));
        return static_cast<std::size_t>(result.ptr - out);
    }
    const float asFloat = roundToFloat(value);
    if (static_cast<double>(asFloat) == value) {
        for (int precision = kFloatPrecisionFirst; precision <= kFloatPrecisionLast; ++precision) {
            const std::size_t length = formatGeneral(value, precision, out);
            double back;
            if (readBack(out, length, back) && roundToFloat(back) == asFloat) return length;
        }
    }
    for (int precision = kDoublePrecisionFirst; precision < kDoublePrecisionLast; ++precision) {
        const std::size_t length = formatGeneral(value, precision, out);
        double back;
        if (readBack(out, length, back) && back == value) return length;
    }
    return formatGeneral(value, kDoublePrecisionLast, out);
}

bool parseNumberText(std::string_view text, double& out) {
    std::size_t start = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    // from_chars takes a '-' of its own; a second sign is not a number.
    if (start == text.size() || text[start] == '+' || text[start] == '-') return false;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    double value;
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ptr != last) return false;
    if (result.ec == std::errc::result_out_of_range)
        value = classicStrtod(std::string_view(first, static_cast<std::size_t>(last - first)));
    else if (result.ec != std::errc())
        return false;
    out = negative ? -value : value;
    return true;
}

bool readUnderflow(std::string_view digits, double& out) {
    const double value = classicStrtod(digits);
    if (!std::isfinite(value) || std::fabs(value) >= DBL_MIN) return false;
    out = value;
    return true;
}

} // namespace json_detail

std::string Json::formatJsonNumber(double value) {
    char buffer[json_detail::kNumberBufferSize];
    return std::string(buffer, json_detail::formatNumber(value, buffer));
}

} // namespace core
