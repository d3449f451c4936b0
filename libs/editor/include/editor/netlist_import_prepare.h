// Preparing a netlist for import: flattening cells into the top level, isolating one definition for
// the network analysis, and the pre-check that refuses what the import cannot draw.
//
// Index:
//   - flattening: flatteningRefusal, flattenNetlist, flattenDefinition, renamePortsToNets, joinedNetNames,
//     railPullWarning, listsAPortTwice, portsJoinNets
//   - isolation: isolateDefinition, sharedChannelNets, analysisNetlist
//   - pre-check: replaysPositionalBlock, railJoins, checkNetlistImport, checkDefinition,
//     reportNonSeriesParallel, explainPlacedWithoutWires
//   - parts a gate stack cannot draw: endsOnOwnRail, offRailWarning
//
// Nothing here throws for a problem of the netlist, changes the netlist it is given, or recurses along
// the netlist's cell hierarchy.
#pragma once

#include "editor/netlist_import_options.h"
#include "morl/netlist/netlist.h"
#include "morl/netlist/network.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace editor {

// ---- flattening ------------------------------------------------------------------------------------

// Limits beyond which a netlist is not flattened: a few lines of cells that place each other many
// times over would otherwise expand into more than memory holds, or (cells without transistors) loop
// for hours producing nothing. The instance limit leaves room for every hierarchy within the transistor
// limit whose cells place at least two instances or one transistor each.
constexpr std::uint64_t maxFlatTransistors = 10000000;
constexpr std::uint64_t maxFlatInstances = 20000000;
constexpr std::uint32_t maxFlatDepth = 1000;

// Empty when flattenNetlist would flatten the netlist; otherwise the reason it refuses. Counts what the
// flattening would produce, without copying anything.
std::string flatteningRefusal(const morl::netlist::Netlist& netlist);

// By port name, the net a port lies on where the flattening joined it to a rail or an earlier port.
using PortNets = std::unordered_map<std::string, std::string>;

// The netlist with every instance replaced by its cell's contents under hierarchical names ("a/b/t"):
// same circuit name and top-level ports, flattened transistors and pulls, no instances, cells or
// positional block; transistor index rebuilt. A port that an instance joins to a rail or to an earlier
// port keeps its name in the port lists while the records use the joined net's (see
// flattenDefinition); `portNets`, when given, receives which. Problems are appended to `messages`; a
// netlist beyond the limits above gives its refusal there and an empty top level.
morl::netlist::Netlist flattenNetlist(const morl::netlist::Netlist& netlist,
                                      const morl::netlist::RailNames& rails,
                                      std::vector<std::string>& messages, PortNets* portNets = nullptr);

// Appends the flattened contents of `definition` to `into`: its transistors, then its pulls (a net
// pulled at several levels keeps every pull), then each instance's cell in turn. A net name resolves to
// itself when it is a rail, to its `netMap` entry when it has one, else to prefix + name; a device name
// to prefix + name. Where such a composed name is already another net's (or device's), the later one
// takes it with the first free suffix "_2", "_3"... An instance of an undefined cell, with the wrong number
// of nets, or of a cell already being flattened around it is skipped with a message. The nets an instance
// binds at the positions of one port name are one net, as is a net bound to a port named like a rail with
// that rail: at the end every net of `into` so joined (transistors and pulls) is renamed as
// joinedNetNames chooses, with `into`'s ports; their pulls add up, and a net that became a rail loses its
// own (railPullWarning in `messages`). `into`'s ports keep their names; `portNets`, when given, maps each
// renamed one to its net.
void flattenDefinition(const morl::netlist::Netlist& netlist, const morl::netlist::Definition& definition,
                       const std::string& prefix, const std::map<std::string, std::string>& netMap,
                       const morl::netlist::RailNames& rails, morl::netlist::Definition& into,
                       std::vector<std::string>& messages, PortNets* portNets = nullptr);

// Puts each port of `portNets` in the lists under the name of the net it lies on.
void renamePortsToNets(morl::netlist::Definition& definition, const PortNets& portNets);

// The names that joins make one net: each pair joins two net names of `definition`, and the joined
// names form classes. Every name of a class but its chosen one maps to that: the class's rail (ground
// when it holds both; rails in any spelling are one net and never renamed), else the first of its
// names among the definition's ports (inputs, outputs, io), else its outermost name (fewest '/', then
// byte order). Names no pair joins to another are left out.
std::unordered_map<std::string, std::string>
joinedNetNames(const std::vector<std::pair<std::string, std::string>>& joins,
               const morl::netlist::Definition& definition, const morl::netlist::RailNames& rails);

// The import's warning for a pull on a net that instances join to a rail: no resistor pulls a rail.
std::string railPullWarning(const std::string& net, const std::string& rail);

// Whether the definition lists one port name at several positions (in one list or in two): a cell
// whose pins lie on one inner net does, and the nets an instance binds at those positions are one net.
bool listsAPortTwice(const morl::netlist::Definition& definition);

// Whether the ports alone join nets: listsAPortTwice, or a port named like a rail (a cell pin on a
// rail inside), which joins the net an instance binds there to that rail.
bool portsJoinNets(const morl::netlist::Definition& definition, const morl::netlist::RailNames& rails);

// ---- isolation -------------------------------------------------------------------------------------

// A netlist whose top level is a copy of `definition` with every non-rail net bound to an instance
// appended to its inputs (in instance and net order, duplicates kept), so that the analysis sees those
// nets as boundaries. Empty circuit name, no cells; transistor index rebuilt.
morl::netlist::Netlist isolateDefinition(const morl::netlist::Definition& definition,
                                         const morl::netlist::RailNames& rails);

// The non-rail nets on which channels of both polarities meet (transistors marked ignore and those with
// an empty channel net left out, as the analysis leaves them out), each once in byte order. A gate
// stack draws its pull-up and its pull-down part apart, so such a net can be no node inside either part.
std::vector<std::string> sharedChannelNets(const morl::netlist::Definition& definition,
                                           const morl::netlist::RailNames& rails);

// What the import and its pre-check analyse: isolateDefinition, with sharedChannelNets appended to the
// inputs too, so that every net a part shares with the rest of the circuit is one of its terminals.
morl::netlist::Netlist analysisNetlist(const morl::netlist::Definition& definition,
                                       const morl::netlist::RailNames& rails);

// ---- pre-check -------------------------------------------------------------------------------------

// True when the import redraws the definition from its positional block rather than laying it out:
// layout mode 2, at least one transistor, no instance, at least one wire, every transistor placed.
bool replaysPositionalBlock(const morl::netlist::Definition& definition, std::uint32_t layout_mode);

// One line for each instance that joins the ground and the supply rail at a port of its cell: a port
// named like one rail and bound to the other, a port listed at several positions and bound to both, or
// ports the cell joins inside through its own instances ("instance 'u1' joins the rails 'gnd' and 'vcc'
// at port 'p' of 'cell'"). Cells in netlist order, each line prefixed "in '<name>': ", then the top
// level. Instances the flattening skips are left out.
std::vector<std::string> railJoins(const morl::netlist::Netlist& netlist,
                                   const morl::netlist::RailNames& rails);

// The problems that stop an import, one a line: railJoins, then cells in netlist order and the top
// level (or only the flattened top level with flatten_subcircuits). Empty when the import may proceed.
std::vector<std::string> checkNetlistImport(const morl::netlist::Netlist& netlist,
                                            const NetlistImportOptions& options);

// The problems of one definition, each prefixed "in '<name>': " unless the name is empty.
std::vector<std::string> checkDefinition(const morl::netlist::Definition& definition,
                                         const morl::netlist::RailNames& rails, const std::string& name,
                                         bool allow_unstructured, std::uint32_t layout_mode);

// One line per pull-up or pull-down part without series-parallel form; none with allow_unstructured.
std::vector<std::string> reportNonSeriesParallel(const std::vector<morl::netlist::GateNetworks>& networks,
                                                 bool allow_unstructured);

// Replaces a non-empty problem list by one line explaining that a file which places every device but
// has no wires cannot be redrawn, when that is the case.
void explainPlacedWithoutWires(const morl::netlist::Definition& definition, std::uint32_t layout_mode,
                               std::vector<std::string>& problems);

// ---- parts a gate stack cannot draw ------------------------------------------------------------------

// A gate stack draws a series-parallel part between its output node and its rail symbol. True when the
// part's terminals are exactly those two nets; false for a part joining two signal nets (a pass
// transistor, a transmission gate) or reaching the other rail, which the import draws unstructured.
// `definition` is the one the part was analysed in (the isolated definition).
bool endsOnOwnRail(const morl::netlist::Definition& definition, const morl::netlist::PullNetwork& part,
                   const morl::netlist::RailNames& rails);

// The import's warning for a series-parallel part that does not end on its own rail: "the pull-down
// network of 'in' does not end on the ground rail (it joins 'in' and 'x'); drawn unstructured".
std::string offRailWarning(const morl::netlist::Definition& definition,
                           const morl::netlist::PullNetwork& part, const morl::netlist::RailNames& rails);

// endsOnOwnRail and offRailWarning with the definition's morl::netlist::boundaryNets built once, for a
// loop over every part of one definition.
bool endsOnOwnRail(const std::unordered_set<std::string_view>& boundary,
                   const morl::netlist::PullNetwork& part, const morl::netlist::RailNames& rails);
// `output`, when not empty, is the net the warning names in place of the part's output.
std::string offRailWarning(const std::unordered_set<std::string_view>& boundary,
                           const morl::netlist::PullNetwork& part, const morl::netlist::RailNames& rails,
                           const std::string& output = {});

// The net a part drives, for the messages that name it: its output, unless that is one of the
// definition's inputs (a pass network is named after its first terminal); then the first of its other
// nets that is a terminal, else the first that is no input.
std::string drivenNet(const std::unordered_set<std::string_view>& boundary,
                      const std::set<std::string>& inputs, const morl::netlist::PullNetwork& part,
                      const morl::netlist::RailNames& rails);

} // namespace editor
