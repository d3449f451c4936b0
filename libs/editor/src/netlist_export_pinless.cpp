// The flat export's note on group placements the circuit leaves out: a group without pins meets
// nothing, so the build leaves its placements, and every transistor in them, out of the circuit.
#include "editor/netlist_export.h"

#include "editor/document.h"

#include <map>
#include <utility>

namespace editor {

void NetlistExporter::notePinlessGroups() {
    const Instances& instances = document.circuitIndex.instances;
    const std::vector<InstanceRow>& rows = instances.rows;
    // Per row: inside a placement the circuit leaves out, so that only the outermost one is told.
    std::vector<std::uint8_t> leftOut(rows.size(), 0);
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> byGroup; // placements, transistors
    for (std::uint32_t r = 1; r < rows.size(); ++r) {
        const std::uint32_t p = rows[r].parent;
        if (p >= r) continue;
        if (leftOut[p]) {
            leftOut[r] = 1;
            continue;
        }
        const std::uint32_t c = rows[p].context;
        const Context* outside = c < document.contexts.size() ? document.contexts[c].get() : nullptr;
        if (!outside || rows[r].component >= outside->components.size()) continue;
        const std::uint32_t g = outside->components[rows[r].component].group_index;
        if (g >= document.group_defs.size() || !document.group_defs[g].io.empty()) continue;
        leftOut[r] = 1;
        if (selectionOnly && selectedRows[r] == 0) continue;
        const std::uint64_t transistors = document.countTransistors(instances, r);
        if (transistors == 0) continue;
        auto& [placements, count] = byGroup[g];
        ++placements;
        count += transistors;
    }
    for (const auto& [g, left] : byGroup) {
        const std::string& name = document.group_defs[g].name;
        messages.push_back((name.empty() ? "an unnamed group" : "group '" + name + "'") +
                           " has no pins: the " + std::to_string(left.second) + " transistor(s) of its " +
                           std::to_string(left.first) +
                           " placement(s) take no part in the circuit and are not exported");
    }
}

} // namespace editor
