// A netlist imported with every combination of the import dialog's choices, each drawing checked alike:
// not refused, its nets apart, its circuit the netlist's, every declared port marked (or named by a
// warning), every drawn transistor in the document's circuit (or the import and the flat exports saying
// so) and its port markers those drawn without flattening, each read by the tests' own oracles.
#pragma once

#include "drawn_circuit.h"
#include "import_choices.h"
#include "nets_apart.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"

#include "morl/netlist/netlist.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace everychoice {

// What else a test asks of a drawing once the common checks hold; empty when it holds too.
using Also = std::function<std::string(editor::Document&, const editor::NetlistImportOptions&)>;

// The port markers of the level an import drew (in a packing import, its group's), each as its kind
// and name, sorted.
inline std::vector<std::string> portMarkers(const editor::Document& doc,
                                            const editor::NetlistImportOptions& options) {
    std::vector<std::string> markers;
    for (const editor::Component& c : drawncircuit::importedLevel(doc, *doc.current, options).components)
        if (c.valid() && (c.type == editor::ComponentType::Input || c.type == editor::ComponentType::Output ||
                          c.type == editor::ComponentType::IO))
            markers.push_back(editor::componentTypeName(c.type) + ":" + c.name);
    std::sort(markers.begin(), markers.end());
    return markers;
}

// The first declared port of the top level that a drawing with names and markers has no marker of its
// kind for, unless a warning names it; empty when every one has.
inline std::string portDropped(const editor::Document& doc, const morl::netlist::Netlist& netlist,
                               const editor::NetlistImportOptions& options,
                               const std::vector<std::string>& warnings) {
    if (!options.keep_names || !options.place_inputs || !options.place_outputs) return {};
    if (drawncircuit::nothingToDraw(netlist, drawncircuit::flatten(netlist, options.rails), options))
        return {};
    const std::vector<std::string> markers = portMarkers(doc, options);
    for (const auto& [list, kind] : {std::pair{&netlist.top.inputs, editor::ComponentType::Input},
                                     std::pair{&netlist.top.outputs, editor::ComponentType::Output},
                                     std::pair{&netlist.top.io, editor::ComponentType::IO}})
        for (const std::string& name : *list) {
            const std::string marker = editor::componentTypeName(kind) + ":" + name;
            if (std::binary_search(markers.begin(), markers.end(), marker)) continue;
            if (std::none_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
                    return w.find("'" + name + "'") != std::string::npos;
                }))
                return "no marker " + marker + " and no warning naming it";
        }
    return {};
}

// The transistors drawn in the level and in every group placed below it, by a walk of the tests' own.
inline std::uint64_t drawnTransistors(const editor::Workspace& ws, const editor::Context& level,
                                      std::uint32_t depth = 0) {
    constexpr std::uint32_t deepest = 64;
    std::uint64_t count = 0;
    for (const editor::Component& c : level.components) {
        if (!c.valid()) continue;
        if (c.type == editor::ComponentType::Nmos || c.type == editor::ComponentType::Pmos) ++count;
        if (c.type == editor::ComponentType::Group && depth < deepest &&
            c.context_index < ws.contexts.size() && ws.contexts[c.context_index])
            count += drawnTransistors(ws, *ws.contexts[c.context_index], depth + 1);
    }
    return count;
}

// How the circuit built from the drawing leaves drawn transistors out (a group without pins meets
// nothing) without the import warning of it and both flat exports noting it; empty when it leaves none
// out, or when all three say so.
inline std::string transistorsLeftOutUnsaid(editor::Document& doc, const std::vector<std::string>& warnings) {
    doc.buildCircuit(false);
    const std::uint64_t drawn = drawnTransistors(doc, *doc.current);
    const bool leftOut = doc.circuit.transistors.size() < drawn;
    const auto says = [](const std::vector<std::string>& lines) {
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("take no part in the circuit") != std::string::npos;
        });
    };
    if (says(warnings) != leftOut)
        return leftOut ? "the circuit leaves " + std::to_string(drawn - doc.circuit.transistors.size()) +
                             " drawn transistor(s) out, and the import does not warn of it"
                       : "the import warns of transistors the circuit leaves out, and it leaves none out";
    for (const std::uint32_t layout : {0u, 2u}) {
        editor::NetlistExportOptions flat;
        flat.expandGroups = true;
        flat.layout = layout;
        if (says(editor::buildNetlist(doc, flat).messages) != leftOut)
            return std::string("the flat export") + (layout ? " with positions" : "") +
                   (leftOut ? " does not note the transistors the circuit leaves out"
                            : " notes transistors left out of the circuit, and none is");
    }
    return {};
}

// The first way the import of `netlist` with the combination is refused, draws two nets joined, draws
// another circuit, drops a declared port without a warning, leaves drawn transistors out of the circuit
// without a word or fails `also`; empty when there is none.
inline std::string importDiffers(editor::Document& doc, const morl::netlist::Netlist& netlist,
                                 std::uint32_t combination, const Also& also = {}) {
    doc.clear();
    const editor::NetlistImportOptions options = importchoices::chosen(combination);
    const editor::NetlistImportResult r = editor::importNetlist(*doc.current, netlist, options);
    if (!r.errors.empty()) return "refused: " + r.errors.front();
    if (std::string clash = netsapart::firstClash(doc); !clash.empty()) return clash;
    if (std::string d = drawncircuit::meaningDiffers(doc, *doc.current, netlist, options); !d.empty())
        return d;
    if (std::string d = portDropped(doc, netlist, options, r.warnings); !d.empty()) return d;
    if (std::string d = transistorsLeftOutUnsaid(doc, r.warnings); !d.empty()) return d;
    return also ? also(doc, options) : std::string();
}

// The first combination whose import differs, described with its fault; empty when none does. Every
// combination must also draw the port markers of the same combination without flattening.
inline std::string firstDiffering(editor::Document& doc, const morl::netlist::Netlist& netlist,
                                  const Also& also = {}) {
    std::map<std::uint32_t, std::vector<std::string>> markers;
    for (std::uint32_t combination = 0; combination < importchoices::combinations; ++combination) {
        if (std::string fault = importDiffers(doc, netlist, combination, also); !fault.empty())
            return importchoices::describe(combination) + ": " + fault;
        markers.emplace(combination, portMarkers(doc, importchoices::chosen(combination)));
    }
    for (const auto& [combination, drawn] : markers) {
        if ((combination & importchoices::flattened) == 0) continue;
        const std::vector<std::string>& unflattened = markers.at(combination & ~importchoices::flattened);
        if (drawn == unflattened) continue;
        const auto list = [](const std::vector<std::string>& names) {
            std::string text;
            for (const std::string& n : names) text += " " + n;
            return names.empty() ? std::string(" none") : text;
        };
        return importchoices::describe(combination) + ": the port markers" + list(drawn) +
               " differ from those drawn without flattening:" + list(unflattened);
    }
    return {};
}

} // namespace everychoice
