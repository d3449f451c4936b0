// The netlist import: drawing a parsed netlist into a context, flat, flattened or with its cells as
// group definitions.
//
// Index:
//   - NetlistImportUiOptions   the seven check boxes of the import dialog
//   - NetlistImportResult      counts, what was placed, errors and warnings, bounds
//   - importNetlist            the entry
//   - formatImportSummary      the console lines that report a result
//
// The import never throws for a problem of the netlist: a problem that stops a definition is a line in
// `errors`, one worked around a line in `warnings`. A cell's lines start with "in '<cell>': ".
#pragma once

#include "editor/netlist_import_options.h"

#include "core/geometry.h"
#include "morl/netlist/netlist.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

class Context;

// The import dialog's choices, each labelled by the catalog key "netlist." + its name. place_io is
// handed to the import as both place_inputs and place_outputs.
struct NetlistImportUiOptions {
    bool split_power_lines = true;
    bool pack_in_group = false;
    bool flatten_subcircuits = false;
    bool route_gates = true;
    bool place_io = true;
    bool keep_names = true;
    bool select_placed = true;
};

struct NetlistImportResult {
    std::uint32_t gates = 0;        // gate stacks drawn
    std::uint32_t devices = 0;      // transistor components placed
    std::uint32_t cells = 0;        // cell definitions drawn into group contexts
    std::uint32_t placements = 0;   // instances placed
    std::uint32_t unstructured = 0; // networks drawn without a stack
    // Indices into the target context of the components and wire vertices the import placed.
    std::vector<std::uint32_t> components;
    std::vector<std::uint32_t> vertices;
    std::vector<std::string> errors;   // problems that stopped the drawing of a definition
    std::vector<std::string> warnings; // problems worked around
    // The box of every point placed; both (0, 0) when nothing was placed.
    core::Vec2 bounds_min;
    core::Vec2 bounds_max;
};

// Draws the netlist into `context`: its top level alone when it has no cells and no instances; the
// flattened netlist with flatten_subcircuits; otherwise every cell into a new group definition and its
// context (a cell may place only cells defined before it), then the top level with the cells' instances.
// A hierarchical import needs the context's workspace to be a Document.
//
// Nothing half-drawn stays: when the result has errors, or an exception of the model leaves the import
// (it is rethrown), the workspace is put back as it was before the call (contexts, group definitions,
// thumbnails, trace layers, the current context), and the result's counts, element lists and bounds are
// cleared; its errors and warnings stay.
NetlistImportResult importNetlist(Context& context, const morl::netlist::Netlist& netlist,
                                  const NetlistImportOptions& options);

// The lines the import command logs for a result: "Netlist: placed N devices in G gate(s)", with
// ", as C cell(s) placed P time(s)" when either count is not 0 and " (U network(s) drawn without a
// stack)" when U is not 0; then at most five warnings, each after two blanks, and "  ... and N more"
// when there are more.
std::vector<std::string> formatImportSummary(const NetlistImportResult& result);

} // namespace editor
