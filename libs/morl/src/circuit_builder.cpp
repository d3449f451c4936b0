// The circuit of a netlist definition: node numbering, transistors, pulls, ports and their checks.
#include "morl/circuit_builder.h"

#include <algorithm>
#include <utility>

namespace morl::mos {

// Turns a parsed netlist definition into a switch-level circuit together with a list of messages.
// Ports, transistor terminals and pulled nets get their node numbers through one shared name map,
// and the node array is then sized once and filled by number. Problems are collected as errors or
// warnings while the build runs on to its end, so a result holds a circuit even after an error and
// has to be asked whether it is ok. circuitFromNetlist uses a fresh builder for each call, because
// the result is filled in place and then moved out.
bool BuildResult::ok() const {
    return countMessages(MessageKind::Error) == 0;
}

std::uint32_t BuildResult::countMessages(MessageKind kind) const {
    return static_cast<std::uint32_t>(std::count_if(
        messages.begin(), messages.end(), [kind](const BuildMessage& m) { return m.kind == kind; }));
}

// Finds a name only as it was spelled in the netlist or the rail names. With a ground rail "gnd",
// the spelling "GND" is found only if the definition used it too; otherwise the answer is
// InvalidIndex.
std::uint32_t BuildResult::nodeIndex(std::string_view name) const {
    const auto it = nodeOfName.find(std::string(name));
    return it == nodeOfName.end() ? InvalidIndex : it->second;
}

// A number without a name still gets a printable one: node 7 becomes "node_7".
std::string BuildResult::nodeName(std::uint32_t node) const {
    if (node < names.size() && !names[node].empty()) return names[node];
    return "node_" + std::to_string(node);
}

std::string messageLine(const BuildMessage& message) {
    return (message.kind == MessageKind::Error ? "error: " : "warning: ") + message.text;
}

CircuitBuilder::CircuitBuilder(netlist::RailNames railNames, std::string definitionName)
    : rails(std::move(railNames)), definitionName(std::move(definitionName)) {}

void CircuitBuilder::error(std::string text) {
    result.messages.push_back({MessageKind::Error, std::move(text)});
}

void CircuitBuilder::warning(std::string text) {
    result.messages.push_back({MessageKind::Warning, std::move(text)});
}

// Returns the number of a name, giving it the next free one at its first use. Another casing of a
// rail name gets its own map entry but the rail's number, so `names` does not grow; other names
// must match exactly.
std::uint32_t CircuitBuilder::nodeFor(const std::string& name) {
    const auto it = result.nodeOfName.lower_bound(name);
    if (it != result.nodeOfName.end() && it->first == name) return it->second;
    std::uint32_t node;
    if (netlist::equalsIgnoreCase(name, rails.gnd)) {
        node = GroundNode;
    } else if (netlist::equalsIgnoreCase(name, rails.vcc)) {
        node = SupplyNode;
    } else {
        node = static_cast<std::uint32_t>(result.names.size());
        result.names.push_back(name);
    }
    result.nodeOfName.emplace_hint(it, name, node);
    return node;
}

namespace {

bool isRail(std::uint32_t node) {
    return node == GroundNode || node == SupplyNode;
}

} // namespace

void CircuitBuilder::build(const netlist::Definition& def) {
    BuildResult& r = result;
    // The position in `names` is the node number, so the rails have to be entered first, in this
    // order.
    r.names = {rails.gnd, rails.vcc};
    r.nodeOfName[rails.gnd] = GroundNode;
    r.nodeOfName[rails.vcc] = SupplyNode;

    // Nodes are numbered by first appearance: ports, transistor terminals, then pulled nets. The
    // numbers are kept so that later steps need not look the names up again.
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint32_t> outputs;
    std::vector<Transistor> transistors;
    inputs.reserve(def.inputs.size());
    outputs.reserve(def.outputs.size());
    transistors.reserve(def.transistors.size());
    for (const std::string& n : def.inputs) inputs.push_back(nodeFor(n));
    for (const std::string& n : def.outputs) outputs.push_back(nodeFor(n));
    for (const netlist::Transistor& t : def.transistors) {
        Transistor mt;
        mt.gate = nodeFor(t.gate);
        mt.c1 = nodeFor(t.c1);
        mt.c2 = nodeFor(t.c2);
        mt.pmos = t.isP(); // pass devices switch like their mos kind
        mt.on = mt.pmos;   // the state for a low gate
        mt.ignore = t.ignore;
        transistors.push_back(mt);
    }
    std::vector<std::uint32_t> pulled;
    pulled.reserve(def.pulls.size());
    for (const auto& entry : def.pulls) pulled.push_back(nodeFor(entry.first));

    // Only this definition's own transistors are built, so a circuit made of instances would run
    // with parts missing and answer wrongly; an ignored instance is left out on purpose, like an
    // ignored transistor.
    const std::string builtPart =
        definitionName.empty() ? std::string("this definition") : "'" + definitionName + "'";
    for (const netlist::Instance& instance : def.instances) {
        if (instance.ignore) continue;
        error("instance '" + instance.name + "' of '" + instance.definition +
              "' cannot be simulated: only the transistors of " + builtPart + " are built; write the " +
              "netlist flat");
    }

    Circuit& c = r.circuit;
    // The node count is final here: the nodeFor calls all come earlier, and a name numbered later
    // would have no entry in `nodes`.
    c.nodes.resize(r.names.size());
    for (std::size_t i = 0; i < c.nodes.size(); ++i) c.nodes[i].index = static_cast<std::uint32_t>(i);

    c.transistors = std::move(transistors);
    touchedNodes.assign(c.nodes.size(), 0);
    inputNodes.assign(c.nodes.size(), 0);
    transistorNames.reserve(def.transistors.size());
    for (std::size_t i = 0; i < def.transistors.size(); ++i) {
        const std::string& name = def.transistors[i].name;
        // Ignored transistors take part in this check too. Each repeat is reported, so three
        // transistors of one name give two errors.
        if (!transistorNames.insert(name).second) error("two transistors are named '" + name + "'");
        const Transistor& t = c.transistors[i];
        // An ignored transistor does not count as a connection, so a port wired only to ignored
        // ones still gets the warning below.
        if (!t.ignore) touchedNodes[t.gate] = touchedNodes[t.c1] = touchedNodes[t.c2] = 1;
    }

    std::size_t p = 0;
    for (const auto& [net, pull] : def.pulls) {
        // `pulled` was filled in the iteration order of `def.pulls`, so the counter has to advance
        // for rails as well, before the `continue`.
        const std::uint32_t node = pulled[p++];
        if (isRail(node)) {
            warning("'" + net + "' is a rail, so its pull flags do nothing");
            continue;
        }
        if (pull.pullup && pull.pulldown) warning("'" + net + "' is pulled both up and down");
        c.nodes[node].pullup = pull.pullup;
        c.nodes[node].pulldown = pull.pulldown;
    }

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::uint32_t node = inputs[i];
        const std::string& n = def.inputs[i];
        if (isRail(node)) {
            error("input '" + n + "' is the " + (node == GroundNode ? "ground" : "supply") +
                  " rail, which cannot be driven");
        } else if (inputNodes[node]) {
            error("node '" + n + "' is listed as an input twice");
        }
        inputNodes[node] = 1;
    }
    // Rails and repeated nodes stay in the list, which keeps position i here equal to input i of
    // the definition.
    c.inputs = inputs;

    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (isRail(outputs[i])) warning("output '" + def.outputs[i] + "' is a rail and will never change");
    c.outputs = outputs;

    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (!isRail(inputs[i]) && !touchedNodes[inputs[i]])
            warning("input '" + def.inputs[i] + "' is not connected to any transistor");
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!isRail(outputs[i]) && !touchedNodes[outputs[i]])
            warning("output '" + def.outputs[i] + "' is not driven by any transistor");

    // The order matters: the dependent lists are worked out from the `gates` lists that the
    // cross-reference fills. The reset then replaces the provisional `on` states, so an n-channel
    // transistor gated by the supply starts closed.
    c.crossReferenceTransistors();
    c.setupNodesDependent();
    c.resetValues();
}

BuildResult circuitFromNetlist(const netlist::Definition& definition, const netlist::RailNames& rails,
                               std::string_view definitionName) {
    CircuitBuilder builder(rails, std::string(definitionName));
    builder.build(definition);
    // A member of a local object is not moved implicitly, so without the explicit move the whole
    // circuit would be copied.
    return std::move(builder.result);
}

} // namespace morl::mos
