// The import's last look at what it drew: element slots in the netlist's order and every net named.
//
// The settle of a switch-level circuit depends on the order of its transistors and nodes where two
// nodes race (a property of the method, not a fault): the circuit built from the drawing numbers its
// transistors in component order, its pulled nodes in pull-resistor order and its other nodes in vertex
// order, so the import hands out the slots it filled in the order the netlist numbers the same things.
#include "netlist_importer.h"

#include "morl/netlist/network.h"
#include "morl/netlist/writer.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace editor::detail {

namespace {

bool isTransistor(ComponentType type) {
    return type == ComponentType::Nmos || type == ComponentType::Pmos;
}

bool isPull(ComponentType type) {
    return type == ComponentType::VccR || type == ComponentType::GndR;
}

// The position of each signal net in the order the netlist's circuit numbers its nodes: inputs, outputs,
// then each transistor's gate and channel ends, then the nets only a pull names.
std::unordered_map<std::string, std::uint32_t> netlistNetOrder(const morl::netlist::Definition& definition,
                                                               const morl::netlist::RailNames& rails) {
    std::unordered_map<std::string, std::uint32_t> order;
    auto add = [&](const std::string& net) {
        if (net.empty()) return;
        std::string name = morl::netlist::canonicalNetName(net, rails);
        if (rails.isRail(name)) return;
        order.try_emplace(std::move(name), static_cast<std::uint32_t>(order.size()));
    };
    for (const std::string& net : definition.inputs) add(net);
    for (const std::string& net : definition.outputs) add(net);
    for (const morl::netlist::Transistor& t : definition.transistors) {
        add(t.gate);
        add(t.c1);
        add(t.c2);
    }
    for (const auto& [net, pull] : definition.pulls) add(net);
    return order;
}

// Gives the listed slots to their elements in the order `before` sorts them, each keeping one of the
// slots the list held: returns the permutation old slot -> new slot (identity outside the list).
template <typename Before>
std::vector<std::uint32_t> reassignSlots(std::vector<std::uint32_t> slots, std::size_t size, Before before) {
    std::vector<std::uint32_t> to(size);
    std::iota(to.begin(), to.end(), 0u);
    std::vector<std::uint32_t> elements = slots;
    std::sort(slots.begin(), slots.end());
    std::stable_sort(elements.begin(), elements.end(), before);
    for (std::size_t k = 0; k < slots.size(); ++k) to[elements[k]] = slots[k];
    return to;
}

bool identity(const std::vector<std::uint32_t>& to) {
    for (std::uint32_t i = 0; i < to.size(); ++i)
        if (to[i] != i) return false;
    return true;
}

// Moves each element of `items` to its slot in `to` (a permutation), in place: one cycle of swaps at a
// time, so nothing of the size of the drawing is allocated or copied. Live elements learn their slot.
template <typename T>
void permuteInPlace(std::vector<T>& items, const std::vector<std::uint32_t>& to) {
    std::vector<bool> placed(to.size(), false);
    for (std::uint32_t start = 0; start < to.size(); ++start) {
        if (placed[start] || to[start] == start) continue;
        T carried = std::move(items[start]);
        for (std::uint32_t slot = to[start]; slot != start; slot = to[slot]) {
            std::swap(carried, items[slot]);
            placed[slot] = true;
            if (items[slot].valid()) items[slot]._index = slot;
        }
        items[start] = std::move(carried);
        placed[start] = true;
        if (items[start].valid()) items[start]._index = start;
    }
}

// Moves every component to its new slot; the vertices' references follow.
void permuteComponents(Context& context, const std::vector<std::uint32_t>& to) {
    permuteInPlace(context.components, to);
    for (Vertex& v : context.vertices)
        for (NodeRef& r : v.connected)
            if (r.type != ComponentType::Wire && r.index < to.size()) r.index = to[r.index];
}

// Moves every vertex to its new slot; segment ends and component pins follow.
void permuteVertices(Context& context, const std::vector<std::uint32_t>& to) {
    permuteInPlace(context.vertices, to);
    for (Segment& s : context.segments) {
        if (s.invalid()) continue;
        if (s.a < to.size()) s.a = to[s.a];
        if (s.b < to.size()) s.b = to[s.b];
    }
    for (Component& c : context.components)
        for (std::uint32_t& pin : c.connected)
            if (pin < to.size()) pin = to[pin];
}

void remap(std::vector<std::uint32_t>& list, const std::vector<std::uint32_t>& to) {
    for (std::uint32_t& i : list)
        if (i < to.size()) i = to[i];
}

} // namespace

void Importer::followNetlistOrder() {
    if (verified_row_of.size() != context.vertices.size()) return; // nothing verified, or drawn since
    const std::unordered_map<std::string, std::uint32_t> netOrder = netlistNetOrder(definition, rails);
    // Rails and rows the binding left open sort before every signal net: the build floods the rails
    // first whatever their order, and an open row has nothing to match. Keys are looked up once per row
    // and per vertex, not in every comparison.
    std::vector<std::uint32_t> rowKey(verified_net_on.size(), 0);
    for (std::uint32_t row = 0; row < verified_net_on.size(); ++row) {
        if (verified_net_on[row].empty()) continue;
        const auto found = netOrder.find(verified_net_on[row]);
        if (found != netOrder.end()) rowKey[row] = found->second + 1;
    }
    std::vector<std::uint32_t> vertexKey(verified_row_of.size(), 0);
    for (std::uint32_t v = 0; v < verified_row_of.size(); ++v)
        if (verified_row_of[v] < rowKey.size()) vertexKey[v] = rowKey[verified_row_of[v]];
    auto vertexOrder = [&](std::uint32_t v) { return v < vertexKey.size() ? vertexKey[v] : 0; };

    // Components: the transistors in the netlist's order, the pull resistors in their nets' order.
    constexpr std::uint64_t notPlaced = ~std::uint64_t{0};
    std::vector<std::uint64_t> transistorOf(context.components.size(), notPlaced);
    for (const auto& [t, c] : placed_devices)
        if (c < transistorOf.size()) transistorOf[c] = t;
    std::vector<std::uint32_t> transistorSlots;
    std::vector<std::uint32_t> pullSlots;
    for (const std::uint32_t c : components) {
        if (c >= context.components.size() || context.components[c].invalid()) continue;
        const Component& component = context.components[c];
        if (isTransistor(component.type) && transistorOf[c] != notPlaced) transistorSlots.push_back(c);
        if (isPull(component.type) && !component.connected.empty()) pullSlots.push_back(c);
    }
    std::vector<std::uint32_t> to =
        reassignSlots(transistorSlots, context.components.size(),
                      [&](std::uint32_t a, std::uint32_t b) { return transistorOf[a] < transistorOf[b]; });
    const std::vector<std::uint32_t> pullTo =
        reassignSlots(pullSlots, context.components.size(), [&](std::uint32_t a, std::uint32_t b) {
            return vertexOrder(context.components[a].connected[0]) <
                   vertexOrder(context.components[b].connected[0]);
        });
    for (const std::uint32_t c : pullSlots) to[c] = pullTo[c];
    const bool componentsMoved = !identity(to);
    if (componentsMoved) {
        permuteComponents(context, to);
        remap(components, to);
        for (auto& [t, c] : placed_devices) c = to[c];
        for (auto& [name, c] : placed_markers) c = to[c];
        for (std::uint32_t& c : placed_instances)
            if (c != InvalidIndex) c = to[c];
        for (auto& [name, c] : device_components) c = to[c];
    }

    // Vertices: the wire and pin vertices this import made, by their nets' order.
    std::vector<std::uint32_t> vertexSlots = vertices;
    for (const std::uint32_t c : components) {
        if (c >= context.components.size() || context.components[c].invalid()) continue;
        const std::vector<std::uint32_t>& pins = context.components[c].connected;
        vertexSlots.insert(vertexSlots.end(), pins.begin(), pins.end());
    }
    std::sort(vertexSlots.begin(), vertexSlots.end());
    vertexSlots.erase(std::unique(vertexSlots.begin(), vertexSlots.end()), vertexSlots.end());
    vertexSlots.erase(std::remove_if(vertexSlots.begin(), vertexSlots.end(),
                                     [&](std::uint32_t v) {
                                         return v >= context.vertices.size() || context.vertices[v].invalid();
                                     }),
                      vertexSlots.end());
    const std::vector<std::uint32_t> vertexTo =
        reassignSlots(vertexSlots, context.vertices.size(),
                      [&](std::uint32_t a, std::uint32_t b) { return vertexOrder(a) < vertexOrder(b); });
    const bool verticesMoved = !identity(vertexTo);
    if (verticesMoved) {
        permuteVertices(context, vertexTo);
        remap(vertices, vertexTo);
        for (auto& [name, v] : pull_only_nets) v = vertexTo[v];
        std::vector<std::uint32_t> rowOf(verified_row_of.size(), InvalidIndex);
        for (std::uint32_t v = 0; v < vertexTo.size(); ++v) rowOf[vertexTo[v]] = verified_row_of[v];
        verified_row_of = std::move(rowOf);
    }
    if (componentsMoved || verticesMoved) {
        context.bumpRevision();
        context.spatial.invalidate();
    }

    // Names: a net that no vertex or port marker names yet gets its name on its first wire vertex (a pin
    // when it has none), so that the export writes the netlist's own names back.
    if (!keep_names) return;
    std::vector<bool> named(verified_net_on.size(), false);
    std::vector<std::uint32_t> firstWire(verified_net_on.size(), InvalidIndex);
    std::vector<std::uint32_t> firstPin(verified_net_on.size(), InvalidIndex);
    for (std::uint32_t v = 0; v < context.vertices.size(); ++v) {
        const Vertex& vertex = context.vertices[v];
        const std::uint32_t row = verified_row_of[v];
        if (vertex.invalid() || row >= verified_net_on.size() || verified_net_on[row].empty()) continue;
        if (vertex.name == verified_net_on[row]) named[row] = true;
        if (!vertex.name.empty()) continue;
        std::uint32_t& first = vertex.component() ? firstPin[row] : firstWire[row];
        if (first == InvalidIndex) first = v;
    }
    for (const auto& [name, c] : placed_markers) {
        const Component& marker = context.components.at(c);
        if (marker.connected.empty() || marker.connected[0] >= verified_row_of.size()) continue;
        const std::uint32_t row = verified_row_of[marker.connected[0]];
        if (row < named.size() && marker.name == verified_net_on[row]) named[row] = true;
    }
    for (std::uint32_t row = 0; row < verified_net_on.size(); ++row) {
        if (named[row] || verified_net_on[row].empty() || !morl::netlist::isValidName(verified_net_on[row]))
            continue;
        const std::uint32_t v = firstWire[row] != InvalidIndex ? firstWire[row] : firstPin[row];
        if (v != InvalidIndex) context.vertices[v].name = verified_net_on[row];
    }
}

} // namespace editor::detail
