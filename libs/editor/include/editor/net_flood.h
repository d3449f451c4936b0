// The flood fill that spreads one circuit node over the flattened drawing while the circuit is built:
// along wires inside an instance, down into a placed group through its pins, and back up through the
// Input, Output or IO component that stands for a pin. A broken link between a placement pin and its
// definition's IO list stops the flood there and leaves a connection message.
#pragma once

#include "editor/instances.h"
#include "editor/workspace.h"

#include "core/invalid_index.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace editor {

class NetFlood {
public:
    // Per row: Group component index (in the row's context) -> the child row it places.
    using ChildRows = std::map<std::uint32_t, std::uint32_t>;

    // Every argument is borrowed for the flood's life; the build owns them. vertexNodes is written.
    NetFlood(const Workspace& workspace, const Instances& instances,
             const std::vector<std::uint8_t>& activeRow, const std::vector<ChildRows>& childRows,
             std::vector<std::vector<std::uint32_t>>& vertexNodes)
        : workspace(workspace), instances(instances), activeRow(activeRow), childRows(childRows),
          vertexNodes(vertexNodes) {}

    const Workspace& workspace;                 // its contexts (a null slot is missing) and group definitions
    const Instances& instances;                 // the build's rows
    const std::vector<std::uint8_t>& activeRow; // per row: 1 when the instance is in the circuit
    const std::vector<ChildRows>& childRows;
    std::vector<std::vector<std::uint32_t>>& vertexNodes; // per row, per vertex: the node so far
    std::set<std::string> messages;                       // each distinct connection message once

    // Gives `node` to every vertex reachable from (row, vertex) that has none yet; a vertex keeps the
    // first node it gets. Nothing for row InvalidIndex. A row, a placement or a port component index
    // that lies outside its table throws std::out_of_range (nodes given before stay).
    void fill(std::uint32_t vertex, std::uint32_t node, std::uint32_t row);

    // "group <group>, pin <pin>: <problem> (this connection is not in the netlist)", the group shown
    // as "?" when it is InvalidIndex.
    static std::string connectionMessage(std::uint32_t group, std::uint32_t pin, const char* problem);

private:
    // A list longer than this gets a lookup table for "first position of" instead of a scan.
    static constexpr std::size_t scanLimit = 32;

    const Context* context(std::uint32_t c) const;
    void down(std::uint32_t row, const Context& ctx, std::uint32_t vertex, std::uint32_t placement);
    void up(std::uint32_t row, const Context& ctx, std::uint32_t port);
    // The first position of `vertex` in the placement's pin list, InvalidIndex when absent.
    std::uint32_t pinOf(std::uint32_t contextIndex, std::uint32_t placement, const Component& p,
                        std::uint32_t vertex);
    // The first IO entry of the definition naming the component, InvalidIndex when none does.
    std::uint32_t ioEntryOf(std::uint32_t definition, std::uint32_t component);

    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack_; // (row, vertex) still to visit
    std::unordered_map<std::uint64_t, std::unordered_map<std::uint32_t, std::uint32_t>> pinTables_;
    std::unordered_map<std::uint32_t, std::unordered_map<std::uint32_t, std::uint32_t>> ioTables_;
};

} // namespace editor
