// The net flood of the circuit build: one stack of (row, vertex) items over the flattened drawing.
#include "editor/net_flood.h"

#include "context/checked_access.h"

namespace editor {

namespace {

// The problems a broken group connection reports.
constexpr const char* noIoEntry = "pin has no IO entry";
constexpr const char* missingIoComponent = "IO names a component that does not exist";
constexpr const char* deletedIoComponent = "IO names a deleted component";
constexpr const char* placementNotInParent = "group placement is not in its parent";
constexpr const char* noPlacementPin = "IO entry has no pin on the placement";

// Linear search for the lowest matching index, InvalidIndex when nothing matches. It must agree
// with firstPositions plus lookup, because pinOf and ioEntryOf pick one or the other by list
// length alone.
template <typename T, typename Key>
std::uint32_t firstPosition(const std::vector<T>& list, const Key& key, const auto& project) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (project(list[i]) == key) return static_cast<std::uint32_t>(i);
    return InvalidIndex;
}

// "First position of" as a table: later duplicates do not overwrite.
template <typename T>
std::unordered_map<std::uint32_t, std::uint32_t> firstPositions(const std::vector<T>& list,
                                                                const auto& project) {
    std::unordered_map<std::uint32_t, std::uint32_t> table;
    table.reserve(list.size());
    // emplace leaves an existing key alone, so the list 7, 9, 7 gives 7 -> 0 and 9 -> 1, the same
    // answer as the scan.
    for (std::size_t i = 0; i < list.size(); ++i)
        table.emplace(project(list[i]), static_cast<std::uint32_t>(i));
    return table;
}

// A miss becomes InvalidIndex, so callers need not know whether a table or a scan answered.
std::uint32_t lookup(const std::unordered_map<std::uint32_t, std::uint32_t>& table, std::uint32_t key) {
    const auto it = table.find(key);
    return it == table.end() ? InvalidIndex : it->second;
}

} // namespace

// A group of InvalidIndex prints as "?", for the case in up where the placement, and with it the
// group, cannot be found.
std::string NetFlood::connectionMessage(std::uint32_t group, std::uint32_t pin, const char* problem) {
    return "group " + (group == InvalidIndex ? std::string("?") : std::to_string(group)) + ", pin " +
           std::to_string(pin) + ": " + problem + " (this connection is not in the netlist)";
}

const Context* NetFlood::context(std::uint32_t c) const {
    return c < workspace.contexts.size() ? workspace.contexts[c].get() : nullptr;
}

// Gives node to each vertex reachable from the start through wires, group pins and ports, crossing
// between instance rows as it goes. An explicit stack replaces recursion, so a long net does not
// deepen the call stack. An InvalidIndex row does nothing.
void NetFlood::fill(std::uint32_t vertex, std::uint32_t node, std::uint32_t row) {
    if (row == InvalidIndex) return;
    // down and up push onto this same member stack, so it has to start empty for each flood.
    stack_.clear();
    stack_.emplace_back(row, vertex);
    while (!stack_.empty()) {
        // Copied out, because the pop and the pushes below would invalidate a reference into the
        // stack.
        const auto [r, v] = stack_.back();
        stack_.pop_back();
        const InstanceRow& at = checkedAt(instances.rows, r, "NetFlood: instance row");
        const Context* ctx = context(at.context);
        // Wires, down and up push vertex indices without a range check; this is where they are
        // checked.
        if (ctx == nullptr || v >= ctx->vertices.size()) continue;
        // The reference stays good while vertexNodes keeps its size; down and up add only to the
        // stack, the messages and the lookup tables.
        std::uint32_t& assigned = checkedAt(checkedAt(vertexNodes, r, "NetFlood: vertex table of row"), v,
                                            "NetFlood: vertex table entry");
        const Vertex& vx = ctx->vertices[v];
        // An assigned vertex counts as visited. This ends loops in the drawing and drops items
        // stacked more than once, and a vertex that an earlier fill numbered keeps its node.
        if (assigned != InvalidIndex || vx.invalid()) continue;
        assigned = node;

        for (const NodeRef& ref : vx.connected) {
            switch (ref.type) {
            case ComponentType::Wire:
                if (ref.index < ctx->segments.size()) {
                    const Segment& s = ctx->segments[ref.index];
                    // Goes to the far end: for a wire 4-9, reaching 9 pushes 4 and reaching 4
                    // pushes 9. The row stays the same, since a wire lies within one context.
                    if (s.valid()) stack_.emplace_back(r, s.a == v ? s.b : s.a);
                }
                break;
            case ComponentType::Group:
                down(r, *ctx, v, ref.index);
                break;
            case ComponentType::Input:
            case ComponentType::Output:
            case ComponentType::IO:
                up(r, *ctx, ref.index);
                break;
            default: // transistors, rails and pulls do not conduct
                break;
            }
        }
    }
}

// Steps from a placement's pin into the group's own context. With connected = {5, 7} and vertex 7
// the pin is 1, so io[1] names the port component inside, and that port's first vertex is pushed
// with the child's row.
void NetFlood::down(std::uint32_t row, const Context& ctx, std::uint32_t vertex, std::uint32_t placement) {
    const Component& p = checkedAt(ctx.components, placement, "NetFlood: group placement");
    if (p.invalid()) return;
    const ChildRows& children = checkedAt(childRows, row, "NetFlood: child rows of row");
    const auto child = children.find(placement);
    if (child == children.end()) return;
    const std::uint32_t childRow = child->second;
    // An inactive child row is not entered, and a placement without pins has nothing to follow;
    // neither is reported.
    if (!checkedAt(activeRow, childRow, "NetFlood: active flag of row") || p.connected.empty()) return;
    const std::uint32_t pin = pinOf(ctx.index, placement, p, vertex);
    if (pin == InvalidIndex) return;
    const Context* inside = context(checkedAt(instances.rows, childRow, "NetFlood: instance row").context);
    if (inside == nullptr) return;

    const GroupDef& def = checkedAt(workspace.group_defs, p.group_index, "NetFlood: group definition");
    // Pin positions on the placement and entries in the definition's io share one numbering, so a
    // placement with more pins than entries is reported and the flood carries on elsewhere.
    if (pin >= def.io.size()) {
        messages.insert(connectionMessage(p.group_index, pin, noIoEntry));
        return;
    }
    const std::uint32_t k = def.io[pin].component;
    if (k >= inside->components.size()) {
        messages.insert(connectionMessage(p.group_index, pin, missingIoComponent));
        return;
    }
    const Component& port = inside->components[k];
    if (port.invalid() || port.connected.empty()) {
        messages.insert(connectionMessage(p.group_index, pin, deletedIoComponent));
        return;
    }
    stack_.emplace_back(childRow, port.connected[0]);
}

// The reverse of down: finds the io entry that names this port, then pushes the vertex on the
// same-numbered pin of the placement in the parent row. A row without a parent ends here, as its
// ports lead nowhere further.
void NetFlood::up(std::uint32_t row, const Context& ctx, std::uint32_t port) {
    const Component& c = checkedAt(ctx.components, port, "NetFlood: port component");
    // Indexed directly because fill has already checked this row.
    const InstanceRow& at = instances.rows[row];
    if (at.parent == InvalidIndex) return;
    const Context* outside = context(checkedAt(instances.rows, at.parent, "NetFlood: instance row").context);
    if (outside == nullptr) return;
    const std::uint32_t h = at.component;
    if (h >= outside->components.size()) {
        // The message's pin field carries the component index h here, as no pin is known yet.
        messages.insert(connectionMessage(InvalidIndex, h, placementNotInParent));
        return;
    }
    const Component& placement = outside->components[h];
    const std::uint32_t g = placement.group_index;
    // Besides skipping groups without pins, this range check covers the unchecked group_defs index
    // in ioEntryOf.
    if (g >= workspace.group_defs.size() || workspace.group_defs[g].io.empty()) return;
    // A freed component stands for no pin, even where an entry names no component either.
    if (c.invalid()) return;
    const std::uint32_t entry = ioEntryOf(g, c.index());
    if (entry == InvalidIndex) return;
    if (entry >= placement.connected.size()) {
        messages.insert(connectionMessage(g, entry, noPlacementPin));
        return;
    }
    stack_.emplace_back(at.parent, placement.connected[entry]);
}

// Position of vertex among the placement's pins. Short lists are scanned; longer ones get a table
// on first use, which is then reused, so the pins must not change while pinTables_ holds it.
std::uint32_t NetFlood::pinOf(std::uint32_t contextIndex, std::uint32_t placement, const Component& p,
                              std::uint32_t vertex) {
    const auto same = [](std::uint32_t pin) { return pin; };
    if (p.connected.size() <= scanLimit) return firstPosition(p.connected, vertex, same);
    // Context in the high half, placement in the low half: context 2, placement 5 gives
    // 8589934597. Placement indices repeat between contexts, so the placement alone would mix up
    // their tables.
    const std::uint64_t key = (std::uint64_t{contextIndex} << 32) | placement;
    auto it = pinTables_.find(key);
    if (it == pinTables_.end()) it = pinTables_.emplace(key, firstPositions(p.connected, same)).first;
    return lookup(it->second, vertex);
}

// Position of the entry naming component, the first if several do. definition must already be in
// range. Tables are kept per definition, so placements of one group share them.
std::uint32_t NetFlood::ioEntryOf(std::uint32_t definition, std::uint32_t component) {
    const std::vector<IoEntry>& io = workspace.group_defs[definition].io;
    const auto named = [](const IoEntry& e) { return e.component; };
    if (io.size() <= scanLimit) return firstPosition(io, component, named);
    auto it = ioTables_.find(definition);
    if (it == ioTables_.end()) it = ioTables_.emplace(definition, firstPositions(io, named)).first;
    return lookup(it->second, component);
}

} // namespace editor
