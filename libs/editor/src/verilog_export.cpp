// Verilog module text of a drawing level and the export of the current context: the analysis of a level
// into numbered nets and oriented switches, the names, the module writer and the module list.
#include "editor/verilog.h"

#include "context/checked_access.h"
#include "editor/document.h"
#include "verilog_analysis.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace editor {

namespace {

constexpr std::uint32_t gndNode = 0;
constexpr std::uint32_t vccNode = 1;
constexpr std::uint32_t firstPortNode = 2;
constexpr std::uint64_t pulledUp = 1;   // a VccR sits on the net
constexpr std::uint64_t pulledDown = 2; // a GndR sits on the net
// Transistors listed by component in the report line of omitted ones.
constexpr std::size_t omittedListed = 6;

using Port = std::pair<std::uint32_t, std::uint32_t>; // (node, component)

bool isTransistor(const Component& c) {
    return c.valid() && (c.type == ComponentType::Nmos || c.type == ComponentType::Pmos);
}

bool isPort(ComponentType type) {
    return type == ComponentType::Input || type == ComponentType::Output || type == ComponentType::IO;
}

// A drawing level as numbered nets and oriented switches. It writes nothing into the level but the
// vertices' visited flags, which its fills use as marks; the caller clears them first.
class Circuit {
public:
    explicit Circuit(Context& c)
        : vertexNode(c.vertices.size(), InvalidIndex), sourcePin(c.components.size(), InvalidIndex),
          drainPin(c.components.size(), InvalidIndex), context(&c), pinsQueued_(c.components.size(), false) {}

    std::vector<std::uint32_t> vertexNode; // per vertex slot
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    // IO components: inout ports, so that an instance can bind a group's IO pins by name.
    std::vector<Port> inouts;
    std::vector<std::uint32_t> wires; // inner nets in creation order
    std::vector<std::uint32_t> sourcePin;
    std::vector<std::uint32_t> drainPin;
    bool hasVcc = false;
    bool hasGnd = false;
    std::vector<std::uint64_t> nodeFlags;
    std::vector<std::uint32_t> gndDistance;
    std::vector<std::uint32_t> vccDistance;
    Context* context;
    // Pin vertices still to be given a node. An ordered set in effect: each wave is sorted and
    // deduplicated before it is walked.
    std::vector<std::uint32_t> pending;
    std::uint32_t nodeCount = firstPortNode;

    // Per component slot, how its switch is written: the pin (1 or 2) of the terminal the signal enters
    // by, written second in a one-way nmos/pmos, or InvalidIndex for a bidirectional tranif1/tranif0.
    std::vector<std::uint32_t> dataPin;

    void parseNodes();
    std::vector<std::uint32_t> railDistances(bool fromGround) const;
    void assignSourceDrain();
    void assignDirections();
    void orderPorts();
    std::vector<std::uint32_t> logicDepths() const;

    std::uint32_t nodeOf(std::uint32_t vertex) const {
        return checkedAt(vertexNode, vertex, "verilog: vertex");
    }
    bool validNode(std::uint32_t node) const { return node < nodeCount; }

private:
    void fill(std::uint32_t start, std::uint32_t node);
    void queuePins(std::uint32_t component);
    // Per component: its pins went into `pending` once already. Adding them again could only add
    // vertices that are visited before the wave that would take them, so it is skipped.
    std::vector<bool> pinsQueued_;
};

void Circuit::queuePins(std::uint32_t component) {
    const Component& c = checkedAt(context->components, component, "verilog: component");
    if (pinsQueued_[component]) return;
    pinsQueued_[component] = true;
    pending.insert(pending.end(), c.connected.begin(), c.connected.end());
}

void Circuit::fill(std::uint32_t start, std::uint32_t node) {
    Vertex* const base = context->vertices.data();
    context->floodfill(start, [&](Vertex& v) {
        vertexNode[static_cast<std::size_t>(&v - base)] = node;
        for (const NodeRef& r : v.connected) {
            if (r.type != ComponentType::Wire) queuePins(r.index);
        }
    });
}

void Circuit::parseNodes() {
    std::vector<Component>& components = context->components;
    // Rails first, in component order: the first fill that reaches a vertex decides its node.
    for (const Component& c : components) {
        if (c.invalid()) continue;
        if (c.type == ComponentType::Vcc) {
            hasVcc = true;
            for (const std::uint32_t v : c.connected) fill(v, vccNode);
        } else if (c.type == ComponentType::Gnd) {
            hasGnd = true;
            for (const std::uint32_t v : c.connected) fill(v, gndNode);
        }
    }
    // Each port takes a node even when its net was reached before; that node then has no vertices.
    nodeCount = firstPortNode;
    for (std::uint32_t k = 0; k < components.size(); ++k) {
        const Component& c = components[k];
        if (c.invalid() || !isPort(c.type)) continue;
        fill(checkedAt(c.connected, 0, "verilog: port pin"), nodeCount);
        const Port port{nodeCount, k};
        if (c.type == ComponentType::Input)
            inputs.push_back(port);
        else if (c.type == ComponentType::Output)
            outputs.push_back(port);
        else
            inouts.push_back(port);
        ++nodeCount;
    }
    // Inner nets in waves: the pins met during one wave's fills start the next wave.
    while (!pending.empty()) {
        std::vector<std::uint32_t> wave;
        wave.swap(pending);
        std::sort(wave.begin(), wave.end());
        wave.erase(std::unique(wave.begin(), wave.end()), wave.end());
        for (const std::uint32_t v : wave) {
            const Vertex& vertex = checkedAt(context->vertices, v, "verilog: pin vertex");
            if (vertex.visited || vertex.invalid()) continue;
            fill(v, nodeCount);
            wires.push_back(nodeCount);
            ++nodeCount;
        }
    }
    nodeFlags.assign(nodeCount, 0);
    for (const Component& c : components) {
        if (c.invalid() || (c.type != ComponentType::VccR && c.type != ComponentType::GndR)) continue;
        const std::uint32_t node = nodeOf(checkedAt(c.connected, 0, "verilog: pull pin"));
        if (!validNode(node)) continue;
        nodeFlags[node] |= c.type == ComponentType::VccR ? pulledUp : pulledDown;
    }
}

std::vector<std::uint32_t> Circuit::railDistances(bool fromGround) const {
    // Channel adjacency in compressed rows: node n's neighbours are at [start[n], start[n + 1]).
    std::vector<Port> links;
    for (const Component& c : context->components) {
        if (!isTransistor(c) || c.connected.size() <= 2) continue;
        const std::uint32_t a = nodeOf(c.connected[1]);
        const std::uint32_t b = nodeOf(c.connected[2]);
        if (validNode(a) && validNode(b)) links.emplace_back(a, b);
    }
    std::vector<std::uint32_t> start(nodeCount + 1, 0);
    for (const auto& [a, b] : links) {
        ++start[a + 1];
        ++start[b + 1];
    }
    for (std::uint32_t n = 0; n < nodeCount; ++n) start[n + 1] += start[n];
    std::vector<std::uint32_t> neighbours(start[nodeCount]);
    std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
    for (const auto& [a, b] : links) {
        neighbours[cursor[a]++] = b;
        neighbours[cursor[b]++] = a;
    }

    std::vector<std::uint32_t> distance(nodeCount, InvalidIndex);
    std::vector<std::uint32_t> level;
    const std::uint32_t rail = fromGround ? gndNode : vccNode;
    const std::uint64_t pull = fromGround ? pulledDown : pulledUp;
    distance[rail] = 0;
    level.push_back(rail);
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        if ((nodeFlags[n] & pull) != 0 && distance[n] == InvalidIndex) {
            distance[n] = 0;
            level.push_back(n);
        }
    }
    std::vector<std::uint32_t> next;
    for (std::uint32_t d = 1; !level.empty(); ++d) {
        next.clear();
        for (const std::uint32_t u : level) {
            for (std::uint32_t i = start[u]; i < start[u + 1]; ++i) {
                const std::uint32_t w = neighbours[i];
                if (distance[w] != InvalidIndex) continue;
                distance[w] = d;
                next.push_back(w);
            }
        }
        level.swap(next);
    }
    return distance;
}

void Circuit::assignSourceDrain() {
    gndDistance = railDistances(true);
    vccDistance = railDistances(false);
    std::vector<Component>& components = context->components;

    // Rail pass: a terminal on the own rail (or pulled toward it) is the source, one on the opposite
    // rail (or pulled toward it) the drain; pin 2's verdict replaces pin 1's.
    for (std::uint32_t k = 0; k < components.size(); ++k) {
        const Component& c = components[k];
        if (!isTransistor(c)) continue;
        if (c.connected.size() < 3) {
            throw std::out_of_range("verilog: transistor " + toDecimal(k) + " has fewer than three pins");
        }
        const bool p = c.type == ComponentType::Pmos;
        const std::uint32_t ownRail = p ? vccNode : gndNode;
        const std::uint32_t oppositeRail = p ? gndNode : vccNode;
        const std::uint64_t ownPull = p ? pulledUp : pulledDown;
        const std::uint64_t oppositePull = p ? pulledDown : pulledUp;
        // +1 a source terminal, -1 a drain terminal, 0 says nothing. Ownership is tested first, so a
        // node pulled both ways counts as pulled toward the own rail.
        const auto verdict = [&](std::uint32_t node) {
            if (!validNode(node)) return 0;
            if (node == ownRail || (nodeFlags[node] & ownPull) != 0) return 1;
            if (node == oppositeRail || (nodeFlags[node] & oppositePull) != 0) return -1;
            return 0;
        };
        const int first = verdict(nodeOf(c.connected[1]));
        if (first != 0) {
            sourcePin[k] = first > 0 ? 1 : 2;
            drainPin[k] = first > 0 ? 2 : 1;
        }
        const int second = verdict(nodeOf(c.connected[2]));
        if (second != 0) {
            sourcePin[k] = second > 0 ? 2 : 1;
            drainPin[k] = second > 0 ? 1 : 2;
        }
    }

    // What the rail pass leaves open, the drawing's own source mark decides (the import marks every
    // switch its netlist names a source for). Nearness to a rail is no sound guide where a parallel
    // branch is shorter: in y = !(a.b.c + d) it would make y the source of a, and the one-way Verilog
    // switch would then never pull y low through a, b and c.
    for (std::uint32_t k = 0; k < components.size(); ++k) {
        const Component& c = components[k];
        if (!isTransistor(c) || sourcePin[k] != InvalidIndex) continue;
        if (c.source_pin == 1 || c.source_pin == 2) {
            sourcePin[k] = c.source_pin;
            drainPin[k] = 3u - c.source_pin;
        }
    }

    // Distance pass, for unmarked switches: the terminal nearer to the own rail through channels is the
    // source; a tie is broken by the outputs (an output net is a drain), else the switch stays open.
    std::vector<bool> isOutput(nodeCount, false);
    for (const Port& port : outputs) isOutput[port.first] = true;
    for (std::uint32_t k = 0; k < components.size(); ++k) {
        const Component& c = components[k];
        if (!isTransistor(c) || c.connected.size() < 3 || sourcePin[k] != InvalidIndex) continue;
        const std::uint32_t a = nodeOf(c.connected[1]);
        const std::uint32_t b = nodeOf(c.connected[2]);
        if (!validNode(a) || !validNode(b)) continue;
        const std::vector<std::uint32_t>& distance =
            c.type == ComponentType::Pmos ? vccDistance : gndDistance;
        const std::uint32_t da = distance[a];
        const std::uint32_t db = distance[b];
        std::uint32_t source = InvalidIndex;
        if (da == InvalidIndex && db == InvalidIndex) {
            continue;
        } else if (da != db) {
            source = da < db ? 1 : 2;
        } else if (isOutput[a] != isOutput[b]) {
            source = isOutput[a] ? 2 : 1;
        } else {
            continue;
        }
        sourcePin[k] = source;
        drainPin[k] = 3 - source;
    }
}

// A Verilog nmos or pmos passes a signal from its second terminal to its first only, while a MOS
// switch conducts both ways. So a switch is written one-way only where the signal can take one
// direction alone: from a rail (either rail: a source follower drives its output from the opposite
// rail), inside a gate stack as its source mark says, or from an Input port. Every other switch is
// written as the bidirectional primitive.
void Circuit::assignDirections() {
    const std::vector<Component>& components = context->components;
    dataPin.assign(components.size(), InvalidIndex);

    // Stack nodes: inner nets that nothing touches but the channels of switches of one type. A set of
    // them joined through such switches is a gate stack when, besides them, those switches reach the
    // own rail and one signal net only: the signal can then only run from the rail to that net, the way
    // the import marks the sources of the stacks it draws. A mark elsewhere (a pass network, a bridge)
    // is no such promise.
    constexpr std::uint8_t touchedByN = 1;
    constexpr std::uint8_t touchedByP = 2;
    constexpr std::uint8_t touchedOtherwise = 4;
    std::vector<std::uint8_t> use(nodeCount, 0);
    const auto mark = [&](std::uint32_t vertex, std::uint8_t how) {
        const std::uint32_t node = vertex < vertexNode.size() ? vertexNode[vertex] : InvalidIndex;
        if (validNode(node)) use[node] |= how;
    };
    for (const Component& c : components) {
        if (c.invalid()) continue;
        if (isTransistor(c) && c.connected.size() > 2) {
            const std::uint8_t how = c.type == ComponentType::Pmos ? touchedByP : touchedByN;
            mark(c.connected[0], touchedOtherwise);
            mark(c.connected[1], how);
            mark(c.connected[2], how);
            continue;
        }
        for (const std::uint32_t v : c.connected) mark(v, touchedOtherwise);
    }
    std::vector<bool> inner(nodeCount, false);
    for (const std::uint32_t node : wires) inner[node] = true;
    const auto stackNode = [&](std::uint32_t node, bool p) {
        return inner[node] && nodeFlags[node] == 0 && use[node] == (p ? touchedByP : touchedByN);
    };

    // Regions of stack nodes (a disjoint-set forest over nodes), then the nets each region reaches.
    std::vector<std::uint32_t> parent(nodeCount);
    for (std::uint32_t n = 0; n < nodeCount; ++n) parent[n] = n;
    const auto find = [&](std::uint32_t n) {
        while (parent[n] != n) n = parent[n] = parent[parent[n]];
        return n;
    };
    const auto channel = [&](const Component& c, std::uint32_t& a, std::uint32_t& b) {
        if (!isTransistor(c) || c.connected.size() <= 2) return false;
        a = nodeOf(c.connected[1]);
        b = nodeOf(c.connected[2]);
        return validNode(a) && validNode(b);
    };
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    for (const Component& c : components) {
        const bool p = c.type == ComponentType::Pmos;
        if (channel(c, a, b) && stackNode(a, p) && stackNode(b, p)) parent[find(a)] = find(b);
    }
    // Per region root: the rail-or-signal nets it reaches, InvalidIndex while none, `mixed` for more
    // than one signal net or the wrong rail.
    constexpr std::uint32_t mixed = InvalidIndex - 1;
    std::vector<std::uint32_t> exitOf(nodeCount, InvalidIndex);
    std::vector<bool> reachesRail(nodeCount, false);
    for (const Component& c : components) {
        const bool p = c.type == ComponentType::Pmos;
        if (!channel(c, a, b)) continue;
        for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
            if (!stackNode(from, p) || stackNode(to, p)) continue;
            const std::uint32_t root = find(from);
            if (to == (p ? vccNode : gndNode)) {
                reachesRail[root] = true;
            } else if (to == vccNode || to == gndNode) {
                exitOf[root] = mixed;
            } else if (exitOf[root] == InvalidIndex) {
                exitOf[root] = to;
            } else if (exitOf[root] != to) {
                exitOf[root] = mixed;
            }
        }
    }
    const auto inStack = [&](std::uint32_t node, bool p) {
        if (!stackNode(node, p)) return false;
        const std::uint32_t root = find(node);
        return reachesRail[root] && exitOf[root] != InvalidIndex && exitOf[root] != mixed;
    };

    std::vector<bool> inputNode(nodeCount, false);
    for (const Port& port : inputs) inputNode[port.first] = true;
    for (std::uint32_t k = 0; k < components.size(); ++k) {
        const Component& c = components[k];
        if (!channel(c, a, b)) continue;
        const auto rail = [](std::uint32_t node) { return node == gndNode || node == vccNode; };
        if (rail(a) || rail(b)) {
            // Between the two rails the choice does not matter: both are supplies.
            dataPin[k] = rail(a) ? 1 : 2;
        } else if (inStack(a, c.type == ComponentType::Pmos) || inStack(b, c.type == ComponentType::Pmos)) {
            if (c.source_pin == 1 || c.source_pin == 2) dataPin[k] = c.source_pin;
        } else if (inputNode[a] != inputNode[b]) {
            dataPin[k] = inputNode[a] ? 1 : 2;
        }
    }
}

void Circuit::orderPorts() {
    struct Record {
        std::uint32_t component;
        std::uint32_t node;
        float coordinate; // y for orientations 0 and 2, x for 1 and 3
        ComponentType type;
    };
    // A NaN position sorts after every number, so the order stays strict.
    const auto key = [](float f) { return std::isnan(f) ? std::numeric_limits<float>::infinity() : f; };
    std::array<std::vector<Record>, 4> lists;
    for (const std::vector<Port>* list : {&inputs, &outputs, &inouts}) {
        for (const auto& [node, k] : *list) {
            const Component& c = checkedAt(context->components, k, "verilog: port");
            if (!isPort(c.type)) continue;
            // A mirrored marker is ordered with its unmirrored twin: it stays a port.
            const std::uint32_t side = c.transfo & 3u;
            lists[side].push_back({k, node, key(side % 2 == 0 ? c.pos.y : c.pos.x), c.type});
        }
    }
    inputs.clear();
    outputs.clear();
    inouts.clear();
    // Equal coordinates fall back to the component index, so the header is the same on every build.
    for (const std::uint32_t side : {0u, 2u, 1u, 3u}) {
        std::vector<Record>& list = lists[side];
        std::sort(list.begin(), list.end(), [](const Record& a, const Record& b) {
            return a.coordinate != b.coordinate ? a.coordinate < b.coordinate : a.component < b.component;
        });
        for (const Record& r : list) {
            const Port port{r.node, r.component};
            if (r.type == ComponentType::Output)
                outputs.push_back(port);
            else if (r.type == ComponentType::Input)
                inputs.push_back(port);
            else
                inouts.push_back(port);
        }
    }
}

std::vector<std::uint32_t> Circuit::logicDepths() const {
    // Edges gate -> drain in compressed rows by gate node (Kahn's order over them).
    std::vector<Port> edges;
    for (std::uint32_t k = 0; k < context->components.size(); ++k) {
        const Component& c = context->components[k];
        // The output of a one-way switch; a bidirectional one counts toward its drain where it has one.
        const std::uint32_t outPin =
            k < dataPin.size() && dataPin[k] != InvalidIndex ? 3 - dataPin[k] : drainPin[k];
        if (!isTransistor(c) || c.connected.size() <= 2 || outPin == InvalidIndex) continue;
        const std::uint32_t gate = nodeOf(c.connected[0]);
        const std::uint32_t drain = nodeOf(checkedAt(c.connected, outPin, "verilog: drain pin"));
        if (validNode(gate) && validNode(drain)) edges.emplace_back(gate, drain);
    }
    std::vector<std::uint32_t> start(nodeCount + 1, 0);
    std::vector<std::uint32_t> incoming(nodeCount, 0);
    for (const auto& [gate, drain] : edges) {
        ++start[gate + 1];
        ++incoming[drain];
    }
    for (std::uint32_t n = 0; n < nodeCount; ++n) start[n + 1] += start[n];
    std::vector<std::uint32_t> targets(edges.size());
    std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
    for (const auto& [gate, drain] : edges) targets[cursor[gate]++] = drain;

    std::vector<std::uint32_t> depth(nodeCount, 0);
    std::vector<bool> taken(nodeCount, false);
    std::vector<std::uint32_t> queue;
    queue.reserve(nodeCount);
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        if (incoming[n] == 0) queue.push_back(n);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t u = queue[head];
        taken[u] = true;
        for (std::uint32_t i = start[u]; i < start[u + 1]; ++i) {
            const std::uint32_t w = targets[i];
            depth[w] = std::max(depth[w], depth[u] + 1);
            if (--incoming[w] == 0) queue.push_back(w);
        }
    }
    // On a cycle or behind one.
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        if (!taken[n]) depth[n] = InvalidIndex;
    }
    return depth;
}

// --- The module writer ----------------------------------------------------------------------------

// Lower-cases ASCII letters only, as the rail names are compared.
std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Hands out names not taken yet: the wanted name, else it with "_2", "_3", ... appended. The set only
// grows, so the search for a name resumes where the last one for it stopped.
class NameSet {
public:
    bool contains(const std::string& name) const { return used_.count(name) != 0; }
    void insert(const std::string& name) { used_.insert(name); }
    std::string unused(const std::string& name) {
        if (!contains(name)) return name;
        std::uint32_t& n = nextSuffix_.try_emplace(name, 2).first->second;
        for (;; ++n) {
            std::string candidate = name + "_" + toDecimal(n);
            if (!contains(candidate)) return candidate;
        }
    }

private:
    std::unordered_set<std::string> used_;
    std::unordered_map<std::string, std::uint32_t> nextSuffix_;
};

// One module between its preparation (names, port table) and its text.
struct PreparedModule {
    PreparedModule(Context& c, std::string n) : context(&c), name(std::move(n)), circuit(c) {}

    Context* context;
    std::string name;
    Circuit circuit;
    std::vector<std::string> netNames;                  // per node; empty for none
    std::map<std::uint32_t, std::string> pullUpNames;   // by node, ascending
    std::map<std::uint32_t, std::string> pullDownNames; // by node, ascending
    std::map<std::uint32_t, std::string> devices;       // by component index
    // Ports whose pin sits on a rail or on the net an earlier port took: (port node, the node it
    // joins), and the name of the tran joining each.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> railPorts;
    std::vector<std::string> railJoins;
    std::vector<std::uint32_t> depths;
};

// The word for a port's kind in a note.
std::string portWord(ComponentType type) {
    return type == ComponentType::Input ? "input" : type == ComponentType::Output ? "output" : "inout";
}

void logInfo(Document& document, const std::string& line) {
    if (document.log) document.log->info(line, false);
}

std::unique_ptr<PreparedModule> prepareModule(Document& document, Context& context, const std::string& name,
                                              VerilogExportResult& result) {
    context.clearVisitedFlag();
    auto module = std::make_unique<PreparedModule>(context, name);
    Circuit& circuit = module->circuit;
    circuit.parseNodes();
    circuit.assignSourceDrain();
    circuit.assignDirections();

    std::vector<std::string>& netNames = module->netNames;
    netNames.assign(circuit.nodeCount, std::string());
    netNames[gndNode] = "gnd";
    netNames[vccNode] = "vcc";
    circuit.orderPorts();
    // Default names, given only to the nodes the user names not, after every name the drawing gives:
    // a made name never takes one the drawing gives another net or a device.
    std::vector<std::string> defaults(circuit.nodeCount);
    for (const std::uint32_t node : circuit.wires) defaults[node] = "wire_" + toDecimal(node);
    const auto numbered = [&](const std::vector<Port>& ports, const char* prefix) {
        std::uint32_t n = 0;
        for (const Port& port : ports) defaults[port.first] = prefix + toDecimal(++n);
    };
    numbered(circuit.outputs, "out_");
    numbered(circuit.inputs, "in_");
    numbered(circuit.inouts, "io_");

    NameSet used;
    for (const std::string& net : netNames) {
        if (!net.empty()) used.insert(net);
    }

    // User names: the lowest-index named vertex of a node proposes its name.
    std::map<std::uint32_t, const std::string*> proposals;
    for (std::size_t v = 0; v < context.vertices.size(); ++v) {
        const Vertex& vertex = context.vertices[v];
        if (vertex.invalid() || vertex.name.empty() || circuit.vertexNode[v] == InvalidIndex) continue;
        proposals.try_emplace(circuit.vertexNode[v], &vertex.name);
    }
    // A port whose pin sits on a rail, or on the net of a port met before it (an output that is also an
    // input), has a node that no vertex lies on: it proposes its pin's name, or its marker's, and the
    // writer joins it to that net, so that every port stays in the module.
    std::map<std::uint32_t, ComponentType> portKind; // by port node
    for (const std::vector<Port>* list : {&circuit.outputs, &circuit.inputs, &circuit.inouts})
        for (const auto& [node, k] : *list)
            portKind[node] = checkedAt(context.components, k, "verilog: port").type;
    std::set<std::uint32_t> sharing; // port nodes joined to another port's net
    for (const std::vector<Port>* list : {&circuit.outputs, &circuit.inputs, &circuit.inouts}) {
        for (const auto& [node, k] : *list) {
            const Component& port = checkedAt(context.components, k, "verilog: port");
            const std::uint32_t pin = checkedAt(port.connected, 0, "verilog: port pin");
            const std::uint32_t rail = circuit.nodeOf(pin);
            if (rail == node || !circuit.validNode(rail)) continue;
            if (rail != gndNode && rail != vccNode) sharing.insert(node);
            module->railPorts.emplace_back(node, rail);
            const std::string& pinName = context.vertices[pin].name;
            if (!pinName.empty()) {
                proposals.try_emplace(node, &pinName);
            } else if (!port.name.empty()) {
                proposals.try_emplace(node, &port.name);
            }
        }
    }
    for (const auto& [node, proposalPointer] : proposals) {
        const std::string& proposal = *proposalPointer;
        if (node == gndNode || node == vccNode) {
            const std::string& rail = netNames[node];
            if (asciiLower(proposal) != rail) {
                logInfo(document,
                        "verilog: net '" + proposal + "' is the " + rail + " rail; exported as " + rail);
            }
            continue;
        }
        std::string candidate = proposal;
        if (!isVerilogIdentifier(proposal)) {
            candidate = verilogIdentifier(proposal);
            logInfo(document, "verilog: net '" + proposal + "' is not a legal identifier; exported as '" +
                                  candidate + "'");
        }
        std::string final = used.unused(candidate);
        // A port on another port's net gets its own note below, naming both.
        if (final != candidate && !sharing.count(node)) {
            logInfo(document,
                    "verilog: net name '" + candidate + "' is already used; exported as '" + final + "'");
        }
        used.insert(final);
        netNames[node] = std::move(final);
    }

    // Instances share the module's one name space with the nets: a device the drawing names keeps its
    // name unless a net took it, a made name gets a suffix where one is taken.
    module->devices = verilogDeviceNames(context);
    const auto nameDevices = [&](bool named) {
        for (auto& [k, device] : module->devices) {
            const std::string& own = context.components[k].name;
            if (own.empty() == named) continue;
            device = used.unused(device);
            used.insert(device);
            if (named && device != own)
                logInfo(document, "verilog: device '" + own + "' is exported as '" + device + "'");
        }
    };
    nameDevices(true);
    for (std::uint32_t node = 0; node < circuit.nodeCount; ++node) {
        if (!netNames[node].empty() || defaults[node].empty()) continue;
        netNames[node] = used.unused(defaults[node]);
        used.insert(netNames[node]);
    }

    for (std::uint32_t node = 0; node < circuit.nodeCount; ++node) {
        if ((circuit.nodeFlags[node] & pulledUp) == 0) continue;
        std::string pull = used.unused("plu_" + toDecimal(node));
        used.insert(pull);
        module->pullUpNames.emplace(node, std::move(pull));
    }
    for (std::uint32_t node = 0; node < circuit.nodeCount; ++node) {
        if ((circuit.nodeFlags[node] & pulledDown) == 0) continue;
        std::string pull = used.unused("pld_" + toDecimal(node));
        used.insert(pull);
        module->pullDownNames.emplace(node, std::move(pull));
    }
    for (auto& [node, rail] : module->railPorts) {
        if (rail == gndNode || rail == vccNode) {
            logInfo(document, "verilog: port '" + netNames[node] + "' is on the " + netNames[rail] +
                                  " rail; it is joined to " + netNames[rail]);
            module->railJoins.push_back(used.unused("rail_" + toDecimal(node)));
        } else {
            // An output keeps its port under a free name, and an input on its net keeps the name.
            if (portKind[node] == ComponentType::Input && portKind[rail] == ComponentType::Output)
                std::swap(netNames[node], netNames[rail]);
            const bool outputMoved = portKind[rail] == ComponentType::Output;
            const std::uint32_t moved = outputMoved ? rail : node;
            const std::uint32_t kept = outputMoved ? node : rail;
            const auto declared = proposals.find(moved);
            const std::string& name = declared != proposals.end() ? *declared->second : netNames[moved];
            logInfo(document, "verilog: " + portWord(portKind[moved]) + " '" + name +
                                  "' shares its net with " + portWord(portKind[kept]) + " '" +
                                  netNames[kept] + "'; written as '" + netNames[moved] +
                                  "' and joined to it");
            module->railJoins.push_back(used.unused("join_" + toDecimal(node)));
        }
        used.insert(module->railJoins.back());
    }
    nameDevices(false);

    module->depths = circuit.logicDepths();

    std::map<std::uint32_t, std::string>& table = result.ports[name];
    for (const std::vector<Port>* list : {&circuit.outputs, &circuit.inputs, &circuit.inouts}) {
        for (const auto& [node, k] : *list) table.try_emplace(k, netNames[node]);
    }
    return module;
}

// "s" (or the given plural ending) unless the count is 1.
const char* plural(std::uint32_t count, const char* ending = "s") {
    return count == 1 ? "" : ending;
}

// The module names of the group definitions written in one export, by definition index.
using ModuleNames = std::map<std::uint32_t, std::string>;

std::string writeModule(Document& document, const PreparedModule& module,
                        const VerilogExportUiOptions& options, VerilogExportResult& result,
                        const ModuleNames* moduleNames = nullptr) {
    const Circuit& circuit = module.circuit;
    const Context& context = *module.context;
    const std::vector<std::string>& netNames = module.netNames;
    const std::string& moduleName = module.name;
    // The net name of a vertex's node, or null when it has none.
    const auto netOf = [&](std::uint32_t vertex) -> const std::string* {
        const std::uint32_t node = circuit.nodeOf(vertex);
        if (!circuit.validNode(node) || netNames[node].empty()) return nullptr;
        return &netNames[node];
    };

    std::string out;
    out += "module ";
    out += moduleName;
    out += '(';
    bool firstPort = true;
    for (const std::vector<Port>* list : {&circuit.outputs, &circuit.inputs, &circuit.inouts}) {
        for (const Port& port : *list) {
            if (!firstPort) out += ", ";
            firstPort = false;
            out += netNames[port.first];
        }
    }
    out += ");\n";
    const auto declare = [&](const std::vector<Port>& ports, const char* word) {
        for (const Port& port : ports) {
            out += "  ";
            out += word;
            out += netNames[port.first];
            out += ";\n";
        }
    };
    declare(circuit.outputs, "output ");
    declare(circuit.inputs, "input ");
    declare(circuit.inouts, "inout ");
    if (circuit.hasGnd) out += "  supply0 gnd;\n";
    if (circuit.hasVcc) out += "  supply1 vcc;\n";
    for (const std::uint32_t node : circuit.wires) {
        out += "  wire ";
        out += netNames[node];
        out += ";\n";
    }

    for (std::size_t i = 0; i < module.railPorts.size(); ++i) {
        const auto& [node, rail] = module.railPorts[i];
        out += "  tran ";
        out += module.railJoins[i];
        out += '(';
        out += netNames[node];
        out += ", ";
        out += netNames[rail];
        out += ");\n";
    }

    std::uint32_t pullLines = 0;
    const auto writePulls = [&](const std::map<std::uint32_t, std::string>& pulls, const char* word) {
        for (const auto& [node, instance] : pulls) {
            if (!netNames[node].empty()) {
                out += "  ";
                out += word;
                out += ' ';
                out += instance;
                out += '(';
                out += netNames[node];
                out += ");\n";
                ++pullLines;
            } else {
                out += "  // morl: ";
                out += word;
                out += ' ';
                out += instance;
                out += " omitted -- its net has no name\n";
                result.messages.push_back(moduleName + ": a " + word +
                                          " is on a net the export could not name");
            }
        }
    };
    writePulls(module.pullUpNames, "pullup");
    writePulls(module.pullDownNames, "pulldown");

    std::vector<std::uint32_t> omitted;
    std::uint32_t written = 0;
    std::uint32_t unstaged = 0;
    for (std::uint32_t k = 0; k < context.components.size(); ++k) {
        const Component& c = context.components[k];
        if (!isTransistor(c)) continue;
        const bool p = c.type == ComponentType::Pmos;
        const std::uint32_t data = circuit.dataPin[k];
        const bool oneWay = data != InvalidIndex;
        const char* keyword = oneWay ? (p ? "pmos" : "nmos") : (p ? "tranif0" : "tranif1");
        const std::string instance = nameOr(module.devices, k, "mos_");
        // One-way: the output terminal first, the data terminal second. Both ways the order does not
        // matter; the drain comes first where the analysis found one, so the line reads the same way.
        std::uint32_t firstPin = oneWay ? 3 - data : 2;
        if (!oneWay && circuit.drainPin[k] != InvalidIndex) firstPin = circuit.drainPin[k];
        const std::uint32_t firstVertex = checkedAt(c.connected, firstPin, "verilog: channel pin");
        const std::uint32_t secondVertex = checkedAt(c.connected, 3 - firstPin, "verilog: channel pin");
        const std::string* gate = netOf(c.connected[0]);
        const std::string* first = netOf(firstVertex);
        const std::string* second = netOf(secondVertex);
        if (!gate || !first || !second) {
            out += "  // morl: ";
            out += keyword;
            out += ' ';
            out += instance;
            out += " omitted -- a terminal is on no net\n";
            omitted.push_back(k);
            continue;
        }
        out += "  ";
        out += keyword;
        if (options.delays) out += " #(1)";
        out += ' ';
        out += instance;
        out += '(';
        out += *first;
        out += ", ";
        out += *second;
        out += ", ";
        out += *gate;
        out += ");";
        if (options.delays) {
            const std::uint32_t depth = module.depths[circuit.nodeOf(firstVertex)];
            if (depth == InvalidIndex) {
                out += "  // stage unknown (feedback)";
                ++unstaged;
            } else {
                out += "  // stage ";
                out += toDecimal(depth);
            }
        }
        out += '\n';
        ++written;
    }

    for (std::uint32_t k = 0; k < context.components.size(); ++k) {
        const Component& c = context.components[k];
        if (c.invalid() || c.type != ComponentType::Group) continue;
        const GroupDef& definition =
            checkedAt(document.group_defs, c.group_index, "verilog: group definition");
        const auto named = moduleNames ? moduleNames->find(c.group_index) : ModuleNames::const_iterator{};
        const std::string instanced =
            moduleNames && named != moduleNames->end() ? named->second : verilogModuleName(definition);
        const std::string instance = nameOr(module.devices, k, "c_");
        std::vector<const std::string*> nets;
        nets.reserve(c.connected.size());
        for (const std::uint32_t v : c.connected) nets.push_back(netOf(v));

        const auto table = result.ports.find(instanced);
        bool byName = table != result.ports.end();
        for (std::size_t i = 0; byName && i < nets.size(); ++i) {
            if (!nets[i]) continue;
            byName = i < definition.io.size() && table->second.count(definition.io[i].component) != 0;
        }
        out += "  ";
        out += instanced;
        out += ' ';
        out += instance;
        out += '(';
        bool first = true;
        for (std::size_t i = 0; i < nets.size(); ++i) {
            if (byName) {
                if (!nets[i]) continue;
                if (!first) out += ", ";
                out += '.';
                out += table->second.at(definition.io[i].component);
                out += '(';
                out += *nets[i];
                out += ')';
            } else {
                if (!first) out += ", ";
                if (nets[i]) out += *nets[i];
            }
            first = false;
        }
        out += ");\n";
        if (!byName) {
            std::string line = moduleName + ": instance " + instance + " of " + instanced +
                               " is connected BY POSITION -- its port names are not known here, so the order "
                               "is unchecked";
            if (options.delays) line += ", and it contributes no delay because its body is not in this file";
            result.messages.push_back(std::move(line));
        }
    }

    const auto omittedCount = static_cast<std::uint32_t>(omitted.size());
    if (omittedCount != 0) {
        out += "  // morl: " + toDecimal(omittedCount) + " of " + toDecimal(omittedCount + written) +
               " transistors omitted -- this module does not describe the circuit\n";
    }

    // Depth and stack over the outputs, computed with delays off too for the result's counters.
    std::uint32_t logicDepth = 0;
    std::uint32_t deepestStack = 0;
    for (const Port& port : circuit.outputs) {
        const std::uint32_t node = port.first;
        if (module.depths[node] != InvalidIndex) logicDepth = std::max(logicDepth, module.depths[node]);
        for (const std::uint32_t d : {circuit.gndDistance[node], circuit.vccDistance[node]}) {
            if (d != InvalidIndex) deepestStack = std::max(deepestStack, d);
        }
    }
    if (options.delays) {
        if (unstaged == 0 || logicDepth != 0) {
            out += "  // morl: logic depth " + toDecimal(logicDepth) + " stage" + plural(logicDepth);
            if (unstaged != 0) {
                out += " (excluding " + toDecimal(unstaged) + " device" + plural(unstaged) +
                       " in feedback loops)";
            }
            out +=
                ", deepest stack " + toDecimal(deepestStack) + " switch" + plural(deepestStack, "es") + "\n";
        } else {
            out +=
                "  // morl: logic depth not determinable -- every path to an output runs through feedback\n";
        }
        out += "  // morl: every switch carries #(1), so a device marked \"stage N\" settles at t=N\n";
    }

    result.devices += static_cast<std::int32_t>(written);
    result.omitted += static_cast<std::int32_t>(omittedCount);
    result.deepestStack = std::max(result.deepestStack, deepestStack);
    result.logicDepth = std::max(result.logicDepth, logicDepth);

    if (options.delays && unstaged != 0) {
        const bool one = unstaged == 1;
        result.messages.push_back(moduleName + ": " + toDecimal(unstaged) + " device" +
                                  (one ? " is" : "s are") + " in feedback loops and " +
                                  (one ? "has" : "have") + " no gate stage -- the delays on " +
                                  (one ? "it" : "them") + " are still correct, only unlabelled");
    }
    if (options.delays && pullLines != 0) {
        result.messages.push_back(moduleName + ": " + toDecimal(pullLines) + " pull-up/pull-down load" +
                                  plural(pullLines) +
                                  " carry no delay -- Verilog pull gates cannot take one, so the edges they "
                                  "drive are untimed");
    }
    if (omittedCount != 0) {
        std::string line = moduleName + ": " + toDecimal(omittedCount) + " of " +
                           toDecimal(omittedCount + written) + " transistors omitted (";
        for (std::size_t i = 0; i < omitted.size() && i < omittedListed; ++i) {
            if (i != 0) line += ", ";
            line += "component " + toDecimal(omitted[i]);
        }
        if (omitted.size() > omittedListed) {
            line += ", ... and " + toDecimal(static_cast<std::uint32_t>(omitted.size() - omittedListed)) +
                    " more";
        }
        line += ')';
        result.messages.push_back(std::move(line));
    }

    out += "endmodule\n";
    return out;
}

// The module list of an export: module name to (group definition, context), from the placements at
// any depth below the current context. A context is entered once; a definition already on the way
// down is not entered again, so a group placed inside its own contents ends the descent.
// Two definitions whose names give one module name: the later one met gets "_2", "_3", ... appended,
// as nets and devices do, and `names` tells each instance line which module its definition became. The
// name made for an unnamed definition never takes one a named definition gives, and gives way silently.
std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>
collectModules(Document& document, std::vector<std::string>& messages, ModuleNames& names) {
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> modules;
    NameSet used;
    std::unordered_set<std::string> given;
    for (const GroupDef& definition : document.group_defs)
        if (definition.index != InvalidIndex && !definition.name.empty())
            given.insert(verilogModuleName(definition));
    struct Frame {
        const Context* context;
        std::uint32_t next; // component to look at next
        std::uint32_t definition;
    };
    std::vector<Frame> stack{{document.current, 0, InvalidIndex}};
    std::unordered_set<const Context*> entered{document.current};
    std::vector<std::uint32_t> onPath(document.group_defs.size(), 0);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.context->components.size()) {
            if (frame.definition != InvalidIndex) --onPath[frame.definition];
            stack.pop_back();
            continue;
        }
        const Component& c = frame.context->components[frame.next++];
        if (c.invalid() || c.type != ComponentType::Group) continue;
        const GroupDef& definition =
            checkedAt(document.group_defs, c.group_index, "verilog: group definition");
        auto named = names.find(c.group_index);
        if (named == names.end()) {
            const std::string wanted = verilogModuleName(definition);
            std::string name = used.unused(wanted);
            if (definition.name.empty()) {
                for (std::uint32_t n = 2; used.contains(name) || given.count(name) != 0; ++n)
                    name = wanted + "_" + toDecimal(n);
            } else if (name != wanted) {
                messages.push_back("two groups share the exported module name '" + wanted +
                                   "'; the second is written as '" + name + "'");
            }
            used.insert(name);
            named = names.emplace(c.group_index, std::move(name)).first;
        }
        // The last placement of a definition decides which contents are written.
        modules.insert_or_assign(named->second, std::pair{c.group_index, c.context_index});
        if (c.context_index >= document.contexts.size()) continue;
        const Context* contents = document.contexts[c.context_index].get();
        if (!contents || onPath[c.group_index] != 0 || !entered.insert(contents).second) continue;
        ++onPath[c.group_index];
        stack.push_back({contents, 0, c.group_index});
    }
    return modules;
}

} // namespace

// --- The analysis seam for tests ------------------------------------------------------------------

namespace detail {

VerilogCircuitState analyzeVerilogCircuit(Context& context, bool orderPorts) {
    context.clearVisitedFlag();
    Circuit circuit(context);
    circuit.parseNodes();
    circuit.assignSourceDrain();
    circuit.assignDirections();
    if (orderPorts) circuit.orderPorts();
    VerilogCircuitState state;
    state.depths = circuit.logicDepths();
    state.vertexNode = std::move(circuit.vertexNode);
    state.inputs = std::move(circuit.inputs);
    state.outputs = std::move(circuit.outputs);
    state.inouts = std::move(circuit.inouts);
    state.wires = std::move(circuit.wires);
    state.sourcePin = std::move(circuit.sourcePin);
    state.drainPin = std::move(circuit.drainPin);
    state.dataPin = std::move(circuit.dataPin);
    state.hasVcc = circuit.hasVcc;
    state.hasGnd = circuit.hasGnd;
    state.nodeFlags = std::move(circuit.nodeFlags);
    state.gndDistance = std::move(circuit.gndDistance);
    state.vccDistance = std::move(circuit.vccDistance);
    state.nodeCount = circuit.nodeCount;
    return state;
}

} // namespace detail

// --- Names ----------------------------------------------------------------------------------------

std::string toDecimal(std::uint32_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::map<std::uint32_t, std::string> verilogDeviceNames(const Context& context) {
    std::map<std::uint32_t, std::string> names;
    std::unordered_map<std::string, std::uint32_t> counts;
    for (std::uint32_t k = 0; k < context.components.size(); ++k) {
        const Component& c = context.components[k];
        if (!isTransistor(c) && !(c.valid() && c.type == ComponentType::Group)) continue;
        std::string name = !c.name.empty()                  ? verilogIdentifier(c.name)
                           : c.type == ComponentType::Group ? "c_" + toDecimal(k)
                                                            : "mos_" + toDecimal(k);
        // A made name never makes one the drawing gives change.
        if (!c.name.empty()) ++counts[name];
        names.emplace(k, std::move(name));
    }
    for (auto& [k, name] : names) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary here.
        if (!context.components[k].name.empty() && counts[name] > 1) {
            name += '_';
            name += toDecimal(k);
        }
    }
    return names;
}

std::string nameOr(const std::map<std::uint32_t, std::string>& names, std::uint32_t key,
                   const std::string& prefix) {
    const auto it = names.find(key);
    return it != names.end() ? it->second : prefix + toDecimal(key);
}

std::string writeVerilogModule(Document& document, Context& context, const std::string& moduleName,
                               const VerilogExportUiOptions& options, VerilogExportResult& result) {
    const auto module = prepareModule(document, context, moduleName, result);
    return writeModule(document, *module, options, result);
}

// --- Export ---------------------------------------------------------------------------------------

std::string verilogModuleName(const GroupDef& definition) {
    if (!definition.name.empty()) return "morl_" + verilogIdentifier(definition.name);
    return "morl_group_" + toDecimal(definition.index);
}

VerilogExportResult exportVerilog(Document& document, const VerilogExportUiOptions& options) {
    VerilogExportResult result;
    std::vector<std::unique_ptr<PreparedModule>> modules;
    ModuleNames moduleNames;
    if (options.submodules) {
        for (const auto& [name, entry] : collectModules(document, result.messages, moduleNames)) {
            // A placement without contents names no context: nothing to write for it.
            if (entry.second == InvalidIndex) continue;
            Context* contents = checkedAt(document.contexts, entry.second, "verilog: context").get();
            if (contents) modules.push_back(prepareModule(document, *contents, name, result));
        }
    }
    const auto main = prepareModule(document, *document.current, "main", result);
    for (const auto& module : modules) {
        result.text += writeModule(document, *module, options, result, &moduleNames);
        result.text += '\n';
    }
    result.text += writeModule(document, *main, options, result, &moduleNames);
    return result;
}

void Document::copyVerilogToClipboard() {
    VerilogExportUiOptions options;
    options.submodules = true;
    options.delays = false;
    const VerilogExportResult result = exportVerilog(*this, options);
    if (clipboard) clipboard->setText(result.text);
}

} // namespace editor
