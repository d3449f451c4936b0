// Number text shared by the JSON value's getters, its reader and its writer.
#pragma once

#include <cstddef>
#include <string_view>

namespace core::json_detail {

// Longest text formatNumber writes, with room to spare ("-2.2250738585072014e-308" is 24 bytes).
constexpr std::size_t kNumberBufferSize = 32;

// Writes the writer's number text into `out` (kNumberBufferSize bytes) and returns its length.
std::size_t formatNumber(double value, char* out);

// A getter's reading of text as a number: one optional sign, then a decimal number in the general
// notation (or an infinity or NaN word) that takes up the whole rest. Overflow gives an infinity and
// underflow a zero or subnormal, as the C library's reader would.
bool parseNumberText(std::string_view text, double& out);

// The reader's value for an unsigned decimal number that std::from_chars found out of range: true with
// zero or the nearest subnormal when it lies below the smallest double, false when it is too large.
bool readUnderflow(std::string_view digits, double& out);

} // namespace core::json_detail
