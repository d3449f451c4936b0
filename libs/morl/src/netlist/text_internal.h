// Allocation-free forms of the text helpers, for the reader's and writer's inner loops.
#pragma once

#include <cstdint>
#include <string_view>

namespace morl::netlist::detail {

// parsePinRef without copying the device: `device` views into `text`.
bool splitPinRef(std::string_view text, std::string_view& device, std::uint32_t& pin);

constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace morl::netlist::detail
