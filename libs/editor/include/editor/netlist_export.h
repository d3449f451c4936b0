// The flat netlist export: the circuit last built from the drawing, with the drawing's names, ports,
// selection and pull resistors, as one top-level netlist definition.
//
// Index:
//   - NetlistExportUiOptions   the three check boxes of the export dialog
//   - NetlistExportOptions     the argument of buildNetlist
//   - NetlistExportResult      the netlist, whether anything was exported, the problems met
//   - buildNetlist, currentContextHasGroups
//   - buildHierarchicalNetlist, groupPinOrder   groups as cells (netlist_export_hierarchy.h: the rest)
//   - NetlistExporter          the working state of one flat export, one member per step
//   - wirePointOf, WireTracer  the positional block's wires (netlist_export_layout.cpp)
//
// Every exported net is one node of the last circuit build and every exported transistor one circuit
// transistor; the drawing only adds names, ports, the selection and the pulls. Problems never stop the
// export: each one is a line in `messages`.
#pragma once

#include "morl/netlist/netlist.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace editor {

class Context;
class Document;
struct IoEntry;

struct NetlistExportUiOptions {
    bool expandGroups = false;  // one flat definition even when the context places groups
    bool selectionOnly = false; // only the selected part of the drawing
    bool withLayout = false;    // write the positional block
};

// Defaults are the values the export command passes.
struct NetlistExportOptions {
    std::string circuitName = "cell";
    bool selectionOnly = false;
    bool expandGroups = false;
    std::string gndName = "gnd"; // node 0
    std::string vccName = "vcc"; // node 1
    std::string netPrefix = "n"; // unnamed nets: prefix and node number
    std::string devicePrefix = "t";
    // 0 no positional block; 1 placements and port markers; 2 those and wires and vias.
    std::uint32_t layout = 0;
};

struct NetlistExportResult {
    morl::netlist::Netlist netlist;
    bool exported = false;             // false: there was nothing to export
    std::vector<std::string> messages; // one line per problem, in the order met
};

// True when the current context exists and holds a live Group component.
bool currentContextHasGroups(const Document& document);

// Converts the document's last built circuit (the context it was built for and every group placement
// below it). Reads the document only. When the current context places groups and neither expandGroups
// nor selectionOnly is set, the result is buildHierarchicalNetlist's.
NetlistExportResult buildNetlist(const Document& document, const NetlistExportOptions& options);

// The current context as the top level and every group definition it reaches as one cell, each placed
// before the cells that place it; group placements become instances. Reads the drawing's nets, not a
// built circuit, and writes no positional block.
NetlistExportResult buildHierarchicalNetlist(const Document& document, const NetlistExportOptions& options);

// The order of a group's pins as cell ports and instance nets: indices into `io` of the entries whose
// component in `contents` is an Input, then an Output, then anything else, each in list order. Entries
// naming no component, a component past the list or a free slot are left out.
std::vector<std::uint32_t> groupPinOrder(const Context& contents, const std::vector<IoEntry>& io);

// One flat export. The steps run in buildNetlist's order; later ones read what earlier ones filled.
class NetlistExporter {
public:
    NetlistExporter(const Document& document, const NetlistExportOptions& options);

    const Document& document;
    std::string circuitName;
    bool selectionOnly;
    bool expandGroups;
    std::string gndName;
    std::string vccName;
    std::string netPrefix;
    std::string devicePrefix;
    std::uint32_t layout;
    morl::netlist::Netlist netlist; // the steps fill netlist.top
    bool exported = false;
    std::vector<std::string> messages;
    std::vector<std::string> netNames;      // per circuit node
    std::set<std::uint32_t> exportedNodes;  // touched by an exported transistor or a declared port
    std::vector<std::uint8_t> selectedRows; // per instance row: inside a selected group placement
    std::set<std::uint32_t> gateNodes;      // gate of an exported transistor, channel of none
    std::set<std::uint32_t> channelNodes;   // channel terminal of an exported transistor
    std::set<std::uint32_t> outsideNodes;   // touched by a pin of a component outside the selection
    std::set<std::uint32_t> portNodes;      // declared as an input or output
    std::map<std::string, std::uint32_t> placedDevices; // top-level device name to component index
    bool nestedDevices = false;                         // a transistor inside a group placement
    std::map<std::uint32_t, std::string> layerNames;    // trace layer position to written layer name
    const std::string emptyName;                        // stands for "no net"

    // Rows inside a selected group placement (selection exports only).
    void markSelectedRows();
    // A name for every circuit node from the rails, port components and vertex names, else a number.
    void nameNets();
    // Makes every name writable and unique, nodes in number order.
    void legalizeNetNames();
    void exportTransistors();
    // The Input and Output components of the top row.
    void exportPorts();
    // Nets crossing the edge of the selection become inputs or outputs.
    void exportBoundary();
    void exportPulls();
    // Placements, port markers and, at layout 2, wires and vias of row 0, shifted so that the smallest
    // coordinates are 0, in canonical order.
    void exportLayout();
    // The name a wire on the trace layer at `position` is written with (cached; empty: no layer).
    const std::string& layerName(std::uint32_t position);

    // The net name of a node; emptyName when there is none.
    const std::string& netName(std::uint32_t node) const;

private:
    // The first of base, base_2, base_3, ... not in `taken`, added to it. `next` remembers per base the
    // counter to try next: names are only ever added, so every counter below it stays taken.
    static std::string uniqueName(const std::string& base, std::unordered_set<std::string>& taken,
                                  std::unordered_map<std::string, std::uint32_t>& next);
};

// The point a wire of the positional block names for a vertex: a pin reference (device, position in
// the pin list) when a component of `deviceOf` has its pin there, the first such reference winning;
// otherwise the vertex's coordinate.
morl::netlist::WirePoint wirePointOf(const Context& ctx, std::uint32_t vertex,
                                     const std::unordered_map<std::uint32_t, std::string>& deviceOf);

// Turns the segments of one net into the wires of the positional block. Segments belong to one net
// only, so one tracer serves every net of an export; `visited` is never reset.
class WireTracer {
public:
    // One adjacency entry: a segment and the vertex at its other end.
    struct Entry {
        std::uint32_t segment = 0;
        std::uint32_t vertex = 0;
    };

    WireTracer(NetlistExporter& exporter, const Context& ctx,
               const std::unordered_map<std::uint32_t, std::string>& deviceOf);

    // The wires (end points first, then closed loops) and vias of the net drawn by `segments` (live,
    // with live ends, vertex a on the net), appended to `layout`.
    void traceNet(const std::string& net, const std::vector<std::uint32_t>& segments,
                  morl::netlist::Layout& layout);
    // One wire from `start` along `firstSegment` to `next` and on through inner points; appended to the
    // current layout when it has two points or more.
    void emitWire(std::uint32_t start, std::uint32_t firstSegment, std::uint32_t next);

    // The adjacency entries of a vertex of the current net, in the order found.
    const Entry* entriesBegin(std::uint32_t vertex) const;
    const Entry* entriesEnd(std::uint32_t vertex) const;

private:
    // A wire ends here: a pin, not exactly two entries, or two entries on different layers.
    bool stopsWalk(std::uint32_t vertex) const;

    NetlistExporter& exporter_;
    const Context& ctx_;
    const std::unordered_map<std::uint32_t, std::string>& deviceOf_;
    std::vector<std::uint8_t> visited_;   // per segment slot
    std::vector<std::uint32_t> slot_;     // per vertex slot: its position in vertices_ (current net only)
    std::vector<std::uint32_t> vertices_; // the current net's vertices, ascending
    std::vector<std::uint32_t> begin_;    // per position in vertices_, its first entry; one more at the end
    std::vector<Entry> entries_;
    const std::string* net_ = nullptr;
    morl::netlist::Layout* layout_ = nullptr;
};

} // namespace editor
