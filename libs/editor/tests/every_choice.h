// A netlist imported with every combination of the import dialog's choices, each drawing checked alike:
// not refused, its nets apart and its circuit the netlist's, each read by the tests' own oracles.
#pragma once

#include "drawn_circuit.h"
#include "import_choices.h"
#include "nets_apart.h"

#include "editor/document.h"
#include "editor/netlist_import.h"

#include "morl/netlist/netlist.h"

#include <cstdint>
#include <functional>
#include <string>

namespace everychoice {

// What else a test asks of a drawing once the common checks hold; empty when it holds too.
using Also = std::function<std::string(editor::Document&, const editor::NetlistImportOptions&)>;

// The first way the import of `netlist` with the combination is refused, draws two nets joined, draws
// another circuit or fails `also`; empty when there is none.
inline std::string importDiffers(editor::Document& doc, const morl::netlist::Netlist& netlist,
                                 std::uint32_t combination, const Also& also = {}) {
    doc.clear();
    const editor::NetlistImportOptions options = importchoices::chosen(combination);
    const editor::NetlistImportResult r = editor::importNetlist(*doc.current, netlist, options);
    if (!r.errors.empty()) return "refused: " + r.errors.front();
    if (std::string clash = netsapart::firstClash(doc); !clash.empty()) return clash;
    if (std::string d = drawncircuit::meaningDiffers(doc, *doc.current, netlist, options); !d.empty())
        return d;
    return also ? also(doc, options) : std::string();
}

// The first combination whose import differs, described with its fault; empty when none does.
inline std::string firstDiffering(editor::Document& doc, const morl::netlist::Netlist& netlist,
                                  const Also& also = {}) {
    for (std::uint32_t combination = 0; combination < importchoices::combinations; ++combination)
        if (std::string fault = importDiffers(doc, netlist, combination, also); !fault.empty())
            return importchoices::describe(combination) + ": " + fault;
    return {};
}

} // namespace everychoice
