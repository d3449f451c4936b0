// The flat netlist export: net names, transistors, ports, the selection boundary and pulls.
#include "editor/netlist_export.h"

#include "editor/document.h"

#include "morl/netlist/writer.h"

#include <utility>

namespace editor {

namespace {

// The context an instance row shows; null when the row or its context does not exist.
const Context* rowContext(const Document& doc, std::uint32_t row) {
    const std::vector<InstanceRow>& rows = doc.circuitIndex.instances.rows;
    if (row >= rows.size()) return nullptr;
    const std::uint32_t c = rows[row].context;
    if (c >= doc.contexts.size()) return nullptr;
    return doc.contexts[c].get();
}

bool isPortType(ComponentType type) {
    return type == ComponentType::Input || type == ComponentType::Output || type == ComponentType::IO;
}

// Any byte that fails the name test on its own becomes "_".
std::string replaceBadCharacters(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (!morl::netlist::isValidName(std::string_view(&c, 1))) c = '_';
    }
    return out;
}

} // namespace

bool currentContextHasGroups(const Document& document) {
    if (document.current == nullptr) return false;
    for (const Component& c : document.current->components) {
        if (c.valid() && c.type == ComponentType::Group) return true;
    }
    return false;
}

NetlistExporter::NetlistExporter(const Document& document_, const NetlistExportOptions& options)
    : document(document_), circuitName(options.circuitName), selectionOnly(options.selectionOnly),
      expandGroups(options.expandGroups), gndName(options.gndName), vccName(options.vccName),
      netPrefix(options.netPrefix), devicePrefix(options.devicePrefix), layout(options.layout) {}

const std::string& NetlistExporter::netName(std::uint32_t node) const {
    return node < netNames.size() ? netNames[node] : emptyName;
}

std::string NetlistExporter::uniqueName(const std::string& base, std::unordered_set<std::string>& taken,
                                        std::unordered_map<std::string, std::uint32_t>& next) {
    if (taken.insert(base).second) return base;
    std::uint32_t& counter = next.try_emplace(base, 2).first->second;
    for (;; ++counter) {
        std::string candidate = base + "_" + std::to_string(counter);
        if (taken.insert(candidate).second) {
            ++counter;
            return candidate;
        }
    }
}

void NetlistExporter::markSelectedRows() {
    const std::vector<InstanceRow>& rows = document.circuitIndex.instances.rows;
    for (std::uint32_t r = 1; r < rows.size(); ++r) {
        const std::uint32_t parent = rows[r].parent;
        // Rows are in pre-order, so a parent below the row was decided already.
        if (parent < r && selectedRows[parent] != 0) {
            selectedRows[r] = 1;
            continue;
        }
        const Context* ctx = rowContext(document, parent);
        const std::uint32_t g = rows[r].component;
        if (ctx != nullptr && g < ctx->components.size() && ctx->components[g].valid() &&
            ctx->components[g].selected) {
            selectedRows[r] = 1;
        }
    }
}

void NetlistExporter::nameNets() {
    const CircuitIndex& index = document.circuitIndex;
    const std::size_t nodeCount = document.circuit.nodes.size();
    netNames.assign(nodeCount, std::string());
    if (nodeCount >= 1) netNames[0] = gndName;
    if (nodeCount >= 2) netNames[1] = vccName;

    std::unordered_set<std::string> portNames;
    std::vector<bool> namedByPort(nodeCount, false);
    const std::uint32_t rowCount = static_cast<std::uint32_t>(index.instances.rows.size());
    for (std::uint32_t r = 0; r < rowCount; ++r) {
        const Context* ctx = rowContext(document, r);
        if (ctx == nullptr) continue;
        for (const Component& c : ctx->components) {
            if (!c.valid() || !isPortType(c.type) || c.connected.empty() || c.name.empty()) continue;
            const std::uint32_t node = index.vertexNode(r, c.connected[0]);
            if (node >= nodeCount || node < 2 || !netNames[node].empty()) continue;
            if (!morl::netlist::isValidName(c.name) || portNames.count(c.name) != 0) continue;
            portNames.insert(c.name);
            netNames[node] = c.name;
            namedByPort[node] = true;
        }
    }

    for (std::uint32_t r = 0; r < rowCount; ++r) {
        const Context* ctx = rowContext(document, r);
        if (ctx == nullptr) continue;
        for (const Vertex& v : ctx->vertices) {
            if (!v.valid() || v.name.empty()) continue;
            const std::uint32_t node = index.vertexNode(r, v.index());
            if (node >= nodeCount) continue;
            std::string& name = netNames[node];
            if (node < 2) {
                if (v.name != name) {
                    messages.push_back("net '" + v.name + "' is the " + (node == 0 ? "ground" : "supply") +
                                       " rail and is exported as '" + name + "'");
                }
            } else if (!name.empty()) {
                if (!namedByPort[node] && v.name != name) {
                    messages.push_back("net '" + name + "' also carries the name '" + v.name +
                                       "'; using the first");
                }
            } else {
                name = v.name;
            }
        }
    }

    // A generated name never takes one the drawing gives another net: that net would be renamed, and
    // an exported name would then stand for a different net than in the drawing.
    std::unordered_set<std::string> chosen(netNames.begin(), netNames.end());
    for (std::size_t n = 0; n < nodeCount; ++n) {
        if (!netNames[n].empty()) continue;
        std::string name = netPrefix + std::to_string(n);
        for (std::uint32_t suffix = 2; chosen.count(name) != 0; ++suffix)
            name = netPrefix + std::to_string(n) + "_" + std::to_string(suffix);
        chosen.insert(name);
        netNames[n] = std::move(name);
    }
}

void NetlistExporter::legalizeNetNames() {
    std::unordered_set<std::string> given;
    std::unordered_map<std::string, std::uint32_t> nextSuffix;
    given.reserve(netNames.size());
    for (std::size_t n = 0; n < netNames.size(); ++n) {
        const std::string& old = netNames[n];
        std::string name = old;
        if (!morl::netlist::isValidName(name)) {
            name = replaceBadCharacters(name);
            if (!morl::netlist::isValidName(name)) name = netPrefix + std::to_string(n);
        }
        std::string final = uniqueName(name, given, nextSuffix);
        if (final != old) messages.push_back("net '" + old + "' is written as '" + final + "'");
        netNames[n] = std::move(final);
    }
}

void NetlistExporter::exportTransistors() {
    const CircuitIndex& index = document.circuitIndex;
    const std::size_t count = document.circuit.transistors.size();
    struct Owner {
        std::uint32_t row = InvalidIndex;
        std::uint32_t component = InvalidIndex;
    };
    std::vector<Owner> owners(count);
    for (std::uint32_t r = 0; r < index.transistorIndex.size(); ++r) {
        const std::vector<std::uint32_t>& table = index.transistorIndex[r];
        for (std::uint32_t c = 0; c < table.size(); ++c) {
            if (table[c] < count) owners[table[c]] = {r, c}; // a later row wins
        }
    }

    std::unordered_set<std::string> deviceNames;
    std::unordered_map<std::string, std::uint32_t> nextSuffix;
    deviceNames.reserve(count);
    for (std::uint32_t t = 0; t < count; ++t) {
        const Owner owner = owners[t];
        const std::string number = std::to_string(t);
        if (owner.row == InvalidIndex) {
            messages.push_back("transistor " + number +
                               " is in the circuit but not in any context, and is not exported");
            continue;
        }
        const Context* ctx = rowContext(document, owner.row);
        if (ctx == nullptr || owner.component >= ctx->components.size() ||
            !ctx->components[owner.component].valid() ||
            ctx->components[owner.component].connected.size() < 3) {
            // Silently skipping would let an export with devices missing pass as complete.
            messages.push_back("transistor " + number +
                               " has no usable component in the drawing and is not exported");
            continue;
        }
        const Component& comp = ctx->components[owner.component];
        if (selectionOnly && selectedRows[owner.row] == 0 && !comp.selected) continue;

        std::uint32_t pins[3];
        bool connected = true;
        for (std::size_t k = 0; k < 3; ++k) {
            pins[k] = index.vertexNode(owner.row, comp.connected[k]);
            if (pins[k] >= netNames.size()) connected = false;
        }
        if (!connected) {
            messages.push_back("a transistor has an unconnected pin and is not exported");
            continue;
        }
        if (comp.source_pin == 3) {
            messages.push_back(
                "a transistor has both channels marked as the source; exported with no source designated");
        }
        const bool sourceKnown = comp.source_pin == 1 || comp.source_pin == 2;

        morl::netlist::Transistor record;
        record.kind = morl::netlist::transistorKind(comp.type == ComponentType::Pmos, sourceKnown);
        record.gate = netNames[pins[0]];
        // c2 is the source's net whenever the source is known.
        const bool swap = comp.source_pin == 1;
        record.c1 = netNames[pins[swap ? 2 : 1]];
        record.c2 = netNames[pins[swap ? 1 : 2]];

        std::string name = comp.name.empty() ? devicePrefix + number : comp.name;
        if (!morl::netlist::isValidName(name)) {
            messages.push_back("transistor name '" + name + "' cannot be written down and is replaced");
            name = devicePrefix + number;
        }
        // A placed device's pins are written as "name.pin", which for a name like 12 reads back as a
        // coordinate.
        const auto readsAsNumber = [](const std::string& device) {
            for (std::uint32_t pin = 0; pin < 3; ++pin)
                if (morl::netlist::looksLikeNumber(morl::netlist::pinRefText(device, pin))) return true;
            return false;
        };
        if (layout != 0 && owner.row == 0 && readsAsNumber(name)) {
            const std::string renamed = devicePrefix + number;
            messages.push_back("device '" + name + "' is written as '" + renamed +
                               "': its pin references would read back as coordinates");
            name = renamed;
        }
        record.name = uniqueName(name, deviceNames, nextSuffix);
        if (record.name != name) {
            messages.push_back("two devices are named '" + name + "'; the second is written as '" +
                               record.name + "'");
        }
        if (owner.row != 0) {
            nestedDevices = true;
        } else {
            placedDevices[record.name] = owner.component;
        }

        exportedNodes.insert(pins, pins + 3);
        if (channelNodes.count(pins[0]) == 0) gateNodes.insert(pins[0]);
        for (std::size_t k = 1; k < 3; ++k) {
            channelNodes.insert(pins[k]);
            gateNodes.erase(pins[k]);
        }
        netlist.top.transistors.push_back(std::move(record));
    }
}

void NetlistExporter::exportPorts() {
    const Context* ctx = rowContext(document, 0);
    if (ctx == nullptr) return;
    // A net declared twice in one list is refused when the netlist is read back, so a second Input
    // (or Output) component on a listed net adds nothing.
    std::set<std::uint32_t> listedInputs;
    std::set<std::uint32_t> listedOutputs;
    for (const Component& c : ctx->components) {
        if (!c.valid() || (c.type != ComponentType::Input && c.type != ComponentType::Output) ||
            c.connected.empty()) {
            continue;
        }
        if (selectionOnly && !c.selected) continue;
        const std::uint32_t node = document.circuitIndex.vertexNode(0, c.connected[0]);
        if (node >= netNames.size()) {
            messages.push_back("an I/O component is not connected to any net and is not exported");
            continue;
        }
        exportedNodes.insert(node);
        portNodes.insert(node);
        const bool input = c.type == ComponentType::Input;
        if (!(input ? listedInputs : listedOutputs).insert(node).second) {
            messages.push_back("net '" + netNames[node] + "' has more than one " +
                               (input ? "Input" : "Output") + " component; it is listed once");
            continue;
        }
        (input ? netlist.top.inputs : netlist.top.outputs).push_back(netNames[node]);
        // A flat file names a port by its net: a marker on a rail or on another port's net loses its name.
        if (!c.name.empty() && morl::netlist::isValidName(c.name) && c.name != netNames[node])
            messages.push_back("port '" + c.name + "' lies on net '" + netNames[node] +
                               "' and is written under that name");
    }
}

void NetlistExporter::exportBoundary() {
    const CircuitIndex& index = document.circuitIndex;
    const std::uint32_t rowCount = static_cast<std::uint32_t>(index.instances.rows.size());
    for (std::uint32_t r = 0; r < rowCount; ++r) {
        if (selectedRows[r] != 0) continue;
        const Context* ctx = rowContext(document, r);
        if (ctx == nullptr) continue;
        for (const Component& c : ctx->components) {
            if (!c.valid() || c.selected) continue;
            for (const std::uint32_t v : c.connected) {
                const std::uint32_t node = index.vertexNode(r, v);
                if (node != InvalidIndex) outsideNodes.insert(node);
            }
        }
    }

    for (auto it = exportedNodes.lower_bound(2); it != exportedNodes.end(); ++it) {
        const std::uint32_t node = *it;
        if (portNodes.count(node) != 0 || outsideNodes.count(node) == 0) continue;
        const std::string& name = netName(node);
        if (gateNodes.count(node) != 0) {
            netlist.top.inputs.push_back(name);
            messages.push_back("net '" + name +
                               "' leaves the selection and is only gated inside it; exported as an input");
        } else {
            netlist.top.outputs.push_back(name);
            messages.push_back("net '" + name +
                               "' leaves the selection and is driven inside it; exported as an output");
        }
        portNodes.insert(node);
    }
}

void NetlistExporter::exportPulls() {
    const std::vector<morl::mos::Node>& nodes = document.circuit.nodes;
    // A pull resistor whose net another one already numbered leaves a node without vertices.
    std::vector<bool> drawn(nodes.size(), false);
    for (const std::vector<std::uint32_t>& row : document.circuitIndex.vertexNodes)
        for (const std::uint32_t node : row)
            if (node < drawn.size()) drawn[node] = true;
    for (std::uint32_t n = 0; n < nodes.size(); ++n) {
        if (!nodes[n].pullup && !nodes[n].pulldown) continue;
        // A net that carries only its pull is traced data all the same; only a partial export leaves
        // out what the selection does not reach.
        if (exportedNodes.count(n) != 0 || (!selectionOnly && drawn[n])) {
            netlist.top.pulls[netName(n)] = {nodes[n].pullup, nodes[n].pulldown};
        } else {
            messages.push_back(
                "a pull-up or pull-down resistor is on a net that carries nothing else, and is not exported");
        }
    }
}

NetlistExportResult buildNetlist(const Document& document, const NetlistExportOptions& options) {
    if (!options.selectionOnly && !options.expandGroups && currentContextHasGroups(document)) {
        NetlistExportResult hierarchical = buildHierarchicalNetlist(document, options);
        if (options.layout != 0) {
            hierarchical.messages.push_back(
                "positional data is not written for a hierarchical export; export "
                "with expand_groups to write it flat");
        }
        return hierarchical;
    }
    NetlistExporter ex(document, options);
    NetlistExportResult result;
    if (document.circuitIndex.generation == 0) {
        result.messages.push_back("the document has no built circuit; nothing was exported");
        return result;
    }
    ex.exported = true;
    ex.netlist.circuitName = ex.circuitName;
    ex.selectedRows.assign(document.circuitIndex.instances.rows.size(), 0);
    if (ex.selectionOnly) ex.markSelectedRows();
    ex.nameNets();
    ex.legalizeNetNames();
    ex.exportTransistors();
    // Transistors the circuit leaves out, in placements of groups without pins, are told.
    for (const std::string& note : document.pinlessPlacementNotes(
             document.circuitIndex.instances, ex.selectionOnly ? &ex.selectedRows : nullptr))
        ex.messages.push_back(note + " and are not exported");
    ex.exportPorts();
    if (ex.selectionOnly) ex.exportBoundary();
    ex.exportPulls();
    ex.exportLayout();
    ex.netlist.indexTransistors();
    result.netlist = std::move(ex.netlist);
    result.exported = ex.exported;
    result.messages = std::move(ex.messages);
    return result;
}

} // namespace editor
