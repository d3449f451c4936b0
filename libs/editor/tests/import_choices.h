// The import dialog's seven choices as the tests run them: bit k of a combination turns choice k from
// its default, so the 128 combinations are every way the dialog can be filled in.
#pragma once

#include "editor/netlist_import.h"

#include <cstdint>
#include <iterator>
#include <string>

namespace importchoices {

constexpr std::uint32_t combinations = 128;

// In the dialog's order.
inline const char* const choiceNames[] = {"power lines kept", "packed in a group", "flattened",
                                          "no gate routing",  "no port markers",   "names dropped",
                                          "nothing selected"};
constexpr std::uint32_t flattened = 1u << 2;
constexpr std::uint32_t namesDropped = 1u << 5;

// The options the import command passes for a combination: a part without a stack form is drawn
// unstructured.
inline editor::NetlistImportOptions chosen(std::uint32_t combination) {
    editor::NetlistImportOptions o;
    o.allow_unstructured = true;
    const auto on = [&](std::uint32_t k) { return (combination >> k & 1) != 0; };
    o.split_power_lines = !on(0);
    o.pack_in_group = on(1);
    o.flatten_subcircuits = on(2);
    o.route_gates = !on(3);
    o.place_inputs = o.place_outputs = !on(4);
    o.keep_names = !on(5);
    o.select_placed = !on(6);
    return o;
}

inline std::string describe(std::uint32_t combination) {
    std::string text;
    for (std::uint32_t k = 0; k < std::size(choiceNames); ++k)
        if (combination >> k & 1) text += (text.empty() ? "" : ", ") + std::string(choiceNames[k]);
    return text.empty() ? "defaults" : text;
}

} // namespace importchoices
