// The hierarchical netlist export's conversion of one drawing context into one netlist definition: a
// group definition's contents into its cell, or the current context into the top level.
//
// Index:
//   - CellNames, PinOrders   the tables the export shares with every conversion
//   - CellExporter           the working state of one conversion: net names, ports, pulls, transistors,
//                            instances
//
// The entry point, buildHierarchicalNetlist, and groupPinOrder are declared in netlist_export.h.
// Names are unique per definition: a fresh CellExporter is made for each one.
#pragma once

#include "editor/group_def.h"
#include "editor/netlist_export.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace editor {

// Group definition index to the name its cell is written under.
using CellNames = std::map<std::uint32_t, std::string>;
// Group definition index to its pins as indices into the definition's io list. Before a cell is
// converted: groupPinOrder of its contents; after: only the pins that became its ports, so that every
// instance binds exactly the ports its cell has.
using PinOrders = std::map<std::uint32_t, std::vector<std::uint32_t>>;

class CellExporter {
public:
    // `cellName` names the definition being filled in error texts (empty for the top level);
    // `innerPlacements` are Group components of `context` that the group walk found inside their own
    // definition and that are not written as instances.
    CellExporter(const Document& document, const Context& context, const NetlistExportOptions& options,
                 std::vector<std::string>& messages, const CellNames& cellNames, const PinOrders& pinOrders,
                 std::string cellName = {}, std::set<std::uint32_t> innerPlacements = {});

    const Document& document;
    const Context& context;
    NetlistExportOptions options;
    std::vector<std::string>& messages;
    const CellNames& cellNames;
    const PinOrders& pinOrders;
    std::vector<std::int32_t> vertexNet;                   // per vertex slot: its net's position, -1 for none
    std::vector<std::string> netNames;                     // per net
    std::unordered_set<std::string> deviceNames;           // transistors and instances alike
    std::unordered_set<std::string> reservedNames;         // the drawing's names of written devices
    std::map<std::string, std::uint32_t> instanceCounters; // lower-cased cell name to the last number
    std::string cellName;                                  // empty for the top level
    std::set<std::uint32_t> innerPlacements;               // Group components left out
    std::vector<std::uint32_t> exportedPins; // filled by convert: the pins that became the cell's ports
    // The cells written so far, whose ports tell whether an instance can be bound by name; null: none.
    const morl::netlist::Netlist* cells = nullptr;

    // Fills `definition` from the context: ports, pulls, transistors, instances, in that order. A cell
    // passes its definition's io list and pin order; the top level passes neither. A pin naming a
    // component past the context's list throws std::out_of_range.
    void convert(morl::netlist::Definition& definition, const std::vector<IoEntry>* io = nullptr,
                 const std::vector<std::uint32_t>* pinOrder = nullptr);
    // The name if no device of this definition has it, else the first free of name_2, name_3, ...;
    // a changed name is reported. The result is recorded as used. A name the export makes (`given`
    // false) never takes one the drawing gives a device of this definition, and gives way silently.
    std::string uniqueDeviceName(const std::string& name, bool given = true);

private:
    // The net of a vertex; -1 for a vertex out of range or on no net.
    std::int32_t netOf(std::uint32_t vertex) const;
    // The name of the net of the component's pin k; empty when the pin is missing or on no net.
    const std::string& pinNet(const Component& component, std::size_t k) const;

    // A transistor with three pins on named nets, and a Group component written as an instance (its
    // name is used even when a pin leaves it out).
    bool written(const Component& transistor) const;
    bool placed(std::uint32_t component) const;
    // Records the names the drawing gives the devices written, before any name is made.
    void reserveDeviceNames();
    // Every writable name the context's I/O components and vertices give, kept or not: no name the
    // export makes takes one.
    std::unordered_set<std::string> levelNetNames() const;
    void nameNets();
    // Renames, with a message, a net that would be an instance's first net and holds '=' where the
    // instance cannot be bound by name: the reader takes such a line for one of named bindings.
    void renameBindingNets();
    void exportCellPorts(morl::netlist::Definition& definition, const std::vector<IoEntry>& io,
                         const std::vector<std::uint32_t>& pinOrder);
    void exportTopPorts(morl::netlist::Definition& definition);
    void exportPulls(morl::netlist::Definition& definition);
    void exportTransistors(morl::netlist::Definition& definition);
    void exportInstances(morl::netlist::Definition& definition);

    std::unordered_map<std::string, std::uint32_t> nextSuffix_; // per base name: the suffix to try next
    const std::string noNet_;
};

} // namespace editor
