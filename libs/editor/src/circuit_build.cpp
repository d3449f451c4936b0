// Building the simulated circuit from the drawing, its index maps, and the circuit view that copies
// the maps of the shown instance into the elements.
#include "editor/document.h"
#include "editor/net_flood.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace editor {

namespace {

// The circuit may settle through a truth table only up to this many inputs (16 combinations).
constexpr std::size_t truthTableInputLimit = 4;

std::uint32_t entryOr(const std::vector<std::vector<std::uint32_t>>& tables, std::uint32_t row,
                      std::uint32_t i) {
    if (row >= tables.size() || i >= tables[row].size()) return InvalidIndex;
    return tables[row][i];
}

// The node of a component's pin: std::out_of_range for a missing pin or a pin vertex outside the
// level's vertex table (the row's table has one entry per vertex slot).
std::uint32_t pinNode(const std::vector<std::uint32_t>& nodes, const Component& c, std::uint32_t k,
                      std::uint32_t row) {
    const auto where = [&] {
        return componentTypeName(c.type) + " component " + std::to_string(c.index()) + " of instance row " +
               std::to_string(row);
    };
    if (k >= c.connected.size())
        throw std::out_of_range("circuit build: " + where() + " has no pin " + std::to_string(k));
    const std::uint32_t v = c.connected[k];
    if (v >= nodes.size()) {
        throw std::out_of_range("circuit build: pin " + std::to_string(k) + " of " + where() + " is vertex " +
                                std::to_string(v) + ", outside the vertex table (size " +
                                std::to_string(nodes.size()) + ")");
    }
    return nodes[v];
}

} // namespace

std::uint32_t CircuitIndex::vertexNode(std::uint32_t row, std::uint32_t vertex) const {
    return entryOr(vertexNodes, row, vertex);
}

std::uint32_t CircuitIndex::transistorOf(std::uint32_t row, std::uint32_t component) const {
    return entryOr(transistorIndex, row, component);
}

std::uint32_t CircuitIndex::findInstance(const std::vector<std::uint32_t>& path) const {
    if (path.size() < buildPath.size() || !std::equal(buildPath.begin(), buildPath.end(), path.begin()))
        return InvalidIndex;
    return instances.find({path.begin() + static_cast<std::ptrdiff_t>(buildPath.size()), path.end()});
}

void Document::buildCircuit(bool withTruthTable, std::uint32_t seed) {
    // Everything is built aside and swapped in at the end, so a throw leaves the last build whole.
    CircuitIndex index;
    index.instances = enumerateInstances(current->index);
    for (const std::string& m : index.instances.messages)
        if (log) log->error(m);
    const std::vector<InstanceRow>& rows = index.instances.rows;
    const std::size_t rowCount = rows.size();
    auto contextOf = [&](std::uint32_t row) -> Context* {
        const std::uint32_t c = rows[row].context;
        return c < contexts.size() ? contexts[c].get() : nullptr;
    };

    // A child instance takes part only when its parent does and its definition has pins to meet it.
    std::vector<std::uint8_t> active(rowCount, 1);
    std::vector<NetFlood::ChildRows> childRows(rowCount);
    for (std::size_t r = 0; r < rowCount; ++r) {
        const std::uint32_t p = rows[r].parent;
        if (p == InvalidIndex) continue;
        childRows[p][rows[r].component] = static_cast<std::uint32_t>(r);
        const Context* outside = contextOf(p);
        bool usable = active[p] && outside != nullptr && rows[r].component < outside->components.size();
        if (usable) usable = groupHasPins(outside->components[rows[r].component]);
        active[r] = usable ? 1 : 0;
    }

    std::vector<std::uint32_t> order;
    for (std::size_t r = 0; r < rowCount; ++r)
        if (active[r]) order.push_back(static_cast<std::uint32_t>(r));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return rows[a].context < rows[b].context; });

    index.vertexNodes.resize(rowCount);
    index.transistorIndex.resize(rowCount);
    for (std::size_t r = 0; r < rowCount; ++r) {
        if (const Context* ctx = contextOf(static_cast<std::uint32_t>(r))) {
            index.vertexNodes[r].assign(ctx->vertices.size(), InvalidIndex);
            index.transistorIndex[r].assign(ctx->components.size(), InvalidIndex);
        }
    }

    NetFlood flood(*this, index.instances, active, childRows, index.vertexNodes);
    auto floodPins = [&](const Component& c, std::uint32_t node, std::uint32_t row) {
        for (const std::uint32_t v : c.connected) flood.fill(v, node, row);
    };

    // Rails first: where a net touches both, the first rail in this order claims it.
    for (const std::uint32_t r : order) {
        const Context* ctx = contextOf(r);
        if (ctx == nullptr) continue;
        for (const Component& c : ctx->components) {
            if (c.invalid()) continue;
            if (c.type == ComponentType::Vcc) floodPins(c, morl::mos::SupplyNode, r);
            if (c.type == ComponentType::Gnd) floodPins(c, morl::mos::GroundNode, r);
        }
    }
    // Nets are numbered in vertex order, pulled ones included: a pull is a flag of its net's node, as in
    // a netlist, so a drawing whose vertices follow a netlist's net order numbers its nodes alike (the
    // settle's order, and so the winner of a race, depends on the numbering).
    std::uint32_t nextNode = 2;
    for (const std::uint32_t r : order) {
        const Context* ctx = contextOf(r);
        if (ctx == nullptr) continue;
        const std::vector<std::uint32_t>& nodes = index.vertexNodes[r];
        for (std::uint32_t v = 0; v < ctx->vertices.size(); ++v) {
            if (ctx->vertices[v].valid() && nodes[v] == InvalidIndex) flood.fill(v, nextNode++, r);
        }
    }
    std::vector<std::uint32_t> pullUps;
    std::vector<std::uint32_t> pullDowns;
    for (const std::uint32_t r : order) {
        const Context* ctx = contextOf(r);
        if (ctx == nullptr) continue;
        const std::vector<std::uint32_t>& nodes = index.vertexNodes[r];
        for (const Component& c : ctx->components) {
            if (c.invalid() || (c.type != ComponentType::VccR && c.type != ComponentType::GndR)) continue;
            for (const std::uint32_t v : c.connected) {
                // A rail is never pulled; a pin outside the table has no net.
                if (v >= nodes.size() || nodes[v] == InvalidIndex || nodes[v] < 2) continue;
                (c.type == ComponentType::VccR ? pullUps : pullDowns).push_back(nodes[v]);
            }
        }
    }
    for (const std::string& m : flood.messages) // a std::set: byte order, each once
        if (log) log->error(m);

    morl::mos::Circuit built;
    built.nodes.resize(nextNode);
    for (std::uint32_t n = 0; n < nextNode; ++n) built.nodes[n].index = n;
    for (const std::uint32_t n : pullUps) built.nodes[n].pullup = true;
    for (const std::uint32_t n : pullDowns) built.nodes[n].pulldown = true;

    for (const std::uint32_t r : order) {
        const Context* ctx = contextOf(r);
        if (ctx == nullptr) continue;
        const std::vector<std::uint32_t>& nodes = index.vertexNodes[r];
        for (std::uint32_t k = 0; k < ctx->components.size(); ++k) {
            const Component& c = ctx->components[k];
            if (c.invalid() || (c.type != ComponentType::Nmos && c.type != ComponentType::Pmos)) continue;
            morl::mos::Transistor t;
            t.gate = pinNode(nodes, c, 0, r);
            t.c1 = pinNode(nodes, c, 1, r);
            t.c2 = pinNode(nodes, c, 2, r);
            t.pmos = t.on = c.type == ComponentType::Pmos;
            index.transistorIndex[r][k] = static_cast<std::uint32_t>(built.transistors.size());
            built.transistors.push_back(t);
        }
    }
    // Only the current context's own Inputs and Outputs are ports; IO components never are.
    if (rowCount > 0) {
        if (const Context* ctx = contextOf(0)) {
            for (const Component& c : ctx->components) {
                if (c.invalid()) continue;
                if (c.type == ComponentType::Input)
                    built.inputs.push_back(pinNode(index.vertexNodes[0], c, 0, 0));
                if (c.type == ComponentType::Output)
                    built.outputs.push_back(pinNode(index.vertexNodes[0], c, 0, 0));
            }
        }
    }
    index.buildPath = contextPath;
    index.generation = circuitIndex.generation + 1;

    built.crossReferenceTransistors();
    built.setupNodesDependent();
    morl::mos::TruthTable table;
    bool settled = false;
    if (withTruthTable && built.inputs.size() <= truthTableInputLimit) {
        try {
            table = morl::mos::computeTruthTable(built, seed);
            settled = true;
        } catch (const std::exception& e) {
            // A refused table (more than 32 outputs) is no reason to refuse the circuit.
            if (log) log->error(std::string("truth table not computed: ") + e.what());
        }
    }
    // Made before the swap, on the circuit the table settled: whatever it needs is allocated and
    // checked here. Without a table it settles the circuit itself, so that what an oscillation left
    // queued is recomputed by the first step and the cut is reported.
    morl::mos::Simulation fresh(built);
    if (!settled) fresh.stabilize();

    // Nothing below throws.
    circuit = std::move(built);
    fresh.circuit = &circuit; // the moved circuit has a new stamp: the first step copies its wiring
    simulation = std::move(fresh);
    truthTable = std::move(table);
    circuitIndex = std::move(index);
    syncCircuitView();
}

void Document::refreshCircuitView(std::uint32_t row) {
    const std::vector<InstanceRow>& rows = circuitIndex.instances.rows;
    std::vector<std::uint32_t> shown(contexts.size(), InvalidIndex);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint32_t c = rows[r].context;
        if (c < shown.size() && shown[c] == InvalidIndex) shown[c] = static_cast<std::uint32_t>(r);
    }
    // The levels the user went through show exactly the instances entered. Parents have lower rows;
    // the step bound also ends a walk over rows that loop.
    std::size_t steps = 0;
    for (std::uint32_t r = row; r < rows.size() && steps <= rows.size(); r = rows[r].parent, ++steps) {
        if (rows[r].context < shown.size()) shown[rows[r].context] = r;
    }

    for (std::size_t c = 0; c < contexts.size(); ++c) {
        Context* ctx = contexts[c].get();
        if (ctx == nullptr) continue;
        const std::uint32_t r = shown[c];
        for (Vertex& v : ctx->vertices) {
            v.node = r == InvalidIndex ? InvalidIndex : circuitIndex.vertexNode(r, v.index());
            v.visited = v.node != InvalidIndex;
        }
        for (Component& k : ctx->components)
            k.t_index = r == InvalidIndex ? InvalidIndex : circuitIndex.transistorOf(r, k.index());
    }
    circuitViewRow = row;
    circuitViewGeneration = circuitIndex.generation;
    circuitViewPath = contextPath;
}

void Document::syncCircuitView() {
    if (circuitIndex.generation == 0) return;
    if (circuitViewGeneration == circuitIndex.generation && circuitViewPath == contextPath &&
        circuitViewRow == circuitIndex.findInstance(circuitViewPath)) {
        return;
    }
    refreshCircuitView(circuitIndex.findInstance(contextPath));
}

void Document::reportUnsettledSimulation() {
    const std::uint32_t cut = simulation.cutSettles;
    simulation.cutSettles = 0;
    const bool again = unsettledReported;
    unsettledReported = cut != 0;
    if (cut == 0 || again || log == nullptr) return;
    // A last settle cut at the pass bound without repeating a state is named so; any other cut
    // came back to a state it had been in.
    const std::string how = !simulation.quiet && !simulation.oscillates
                                ? " within " + std::to_string(simulation.passLimit()) + " passes; "
                                : ": the circuit oscillates; ";
    log->error(cut == 1 ? "the simulation did not settle" + how + "its outputs are those of the last pass"
                        : std::to_string(cut) + " simulation steps did not settle" + how +
                              "their outputs are those of the last pass");
}

} // namespace editor
