// The flat netlist export: net names, transistors, ports, the selection boundary and pulls.
#include "editor/netlist_export.h"

#include "editor/document.h"

#include "morl/netlist/writer.h"

#include <algorithm>
#include <numeric>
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

std::string portNote(const std::string& port, const std::string& net, const char* kind, bool listed) {
    const bool renamed = !port.empty() && port != net;
    if (listed) {
        return "net '" + net + "' has more than one " + kind + " component; it is listed once" +
               (renamed ? ", and port '" + port + "' is written as '" + net + "'" : std::string());
    }
    // A file names a port by its net: a marker on a rail or on another port's net loses its name.
    if (renamed) return "port '" + port + "' lies on net '" + net + "' and is written under that name";
    return {};
}

std::string railNameNote(const std::string& name, bool ground, const std::string& rail) {
    return "net '" + name + "' is the " + (ground ? "ground" : "supply") + " rail and is exported as '" +
           rail + "'";
}

std::string otherNameNote(const std::string& net, const std::string& name) {
    return "net '" + net + "' also carries the name '" + name + "'; using the first";
}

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
    nameSource.assign(nodeCount, NameSource::Made);
    levelNames.clear();
    if (nodeCount >= 1) netNames[0] = gndName;
    if (nodeCount >= 2) netNames[1] = vccName;

    std::unordered_set<std::string> portNames;
    std::vector<bool> namedByPort(nodeCount, false);
    const std::uint32_t rowCount = static_cast<std::uint32_t>(index.instances.rows.size());
    const auto portComponentNames = [&](std::uint32_t r) {
        const Context* ctx = rowContext(document, r);
        if (ctx == nullptr) return;
        for (const Component& c : ctx->components) {
            if (!c.valid() || !isPortType(c.type) || c.connected.empty() || c.name.empty()) continue;
            if (r == 0) levelNames.insert(c.name);
            const std::uint32_t node = index.vertexNode(r, c.connected[0]);
            if (node >= nodeCount || node < 2 || !netNames[node].empty()) continue;
            if (!morl::netlist::isValidName(c.name) || portNames.count(c.name) != 0) continue;
            portNames.insert(c.name);
            netNames[node] = c.name;
            namedByPort[node] = true;
            nameSource[node] = r == 0 ? NameSource::Level : NameSource::Placement;
        }
    };
    const auto vertexNames = [&](std::uint32_t r) {
        const Context* ctx = rowContext(document, r);
        if (ctx == nullptr) return;
        for (const Vertex& v : ctx->vertices) {
            if (!v.valid() || v.name.empty()) continue;
            if (r == 0) levelNames.insert(v.name);
            const std::uint32_t node = index.vertexNode(r, v.index());
            if (node >= nodeCount) continue;
            std::string& name = netNames[node];
            if (node < 2) {
                if (v.name != name) messages.push_back(railNameNote(v.name, node == 0, name));
            } else if (!name.empty()) {
                // A placement's name for a net the level names is one a flat file cannot carry.
                const bool levelName = r != 0 && nameSource[node] == NameSource::Level;
                if (!namedByPort[node] && !levelName && v.name != name)
                    messages.push_back(otherNameNote(name, v.name));
            } else {
                name = v.name;
                nameSource[node] = r == 0 ? NameSource::Level : NameSource::Placement;
            }
        }
    };
    // The level exported names its nets before the placements below it do: a net a placement's port is
    // bound to keeps the name the level gives it, whichever placement is met first.
    if (rowCount > 0) {
        portComponentNames(0);
        vertexNames(0);
    }
    for (std::uint32_t r = 1; r < rowCount; ++r) portComponentNames(r);
    for (std::uint32_t r = 1; r < rowCount; ++r) vertexNames(r);

    // A generated name never takes one the drawing gives another net: that net would be renamed, and
    // an exported name would then stand for a different net than in the drawing. Nor does it take a
    // name the level gives and the file drops.
    std::unordered_set<std::string> chosen(netNames.begin(), netNames.end());
    chosen.insert(levelNames.begin(), levelNames.end());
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
    nameSource.resize(netNames.size(), NameSource::Made);
    // Who keeps a name two nets would share: the rails, then names the exported level gives, then names
    // from inside placements, then names made here (repaired or numbered); each kind in node order.
    const std::size_t count = netNames.size();
    std::vector<std::string> written(count);
    std::vector<std::uint8_t> rank(count);
    for (std::size_t n = 0; n < count; ++n) {
        const bool made = !morl::netlist::isValidName(netNames[n]) || nameSource[n] == NameSource::Made;
        rank[n] = n < 2 ? 0 : made ? 3 : nameSource[n] == NameSource::Level ? 1 : 2;
    }
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return rank[a] < rank[b]; });
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, std::uint32_t> nextSuffix;
    taken.reserve(count);
    bool levelDone = false;
    for (const std::uint32_t n : order) {
        // A name the level gives a net, also one the file drops there, is no placement's to take.
        if (!levelDone && rank[n] > 1) {
            levelDone = true;
            for (const std::string& name : levelNames)
                if (morl::netlist::isValidName(name)) taken.insert(name);
        }
        std::string name = netNames[n];
        if (!morl::netlist::isValidName(name)) {
            name = replaceBadCharacters(name);
            if (!morl::netlist::isValidName(name)) name = netPrefix + std::to_string(n);
        }
        written[n] = uniqueName(name, taken, nextSuffix);
    }
    for (std::size_t n = 0; n < count; ++n) {
        if (written[n] != netNames[n])
            messages.push_back("net '" + netNames[n] + "' is written as '" + written[n] + "'");
    }
    netNames = std::move(written);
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
    // A placed device's pins are written as "name.pin", which for a name like 12 reads back as a
    // coordinate.
    const auto readsAsNumber = [](const std::string& device) {
        for (std::uint32_t pin = 0; pin < 3; ++pin)
            if (morl::netlist::looksLikeNumber(morl::netlist::pinRefText(device, pin))) return true;
        return false;
    };

    // What each transistor is written as, decided before any is named: a name the drawing gives, kept
    // by its first device (those of the level exported before those inside placements), or one made
    // here, which never takes a name the drawing gives.
    enum class Naming : std::uint8_t { Skipped, Given, Unnamed, Unwritable, ReadsAsNumber };
    struct Device {
        const Component* component = nullptr;
        std::uint32_t pins[3] = {};
        Naming naming = Naming::Skipped;
        std::string name;    // the drawing's
        std::string written; // what the file says
    };
    std::vector<Device> devices(count);
    std::vector<std::string> problems(count); // per transistor, the message that stops it
    for (std::uint32_t t = 0; t < count; ++t) {
        const Owner owner = owners[t];
        const std::string number = std::to_string(t);
        Device& d = devices[t];
        if (owner.row == InvalidIndex) {
            problems[t] =
                "transistor " + number + " is in the circuit but not in any context, and is not exported";
            continue;
        }
        const Context* ctx = rowContext(document, owner.row);
        if (ctx == nullptr || owner.component >= ctx->components.size() ||
            !ctx->components[owner.component].valid() ||
            ctx->components[owner.component].connected.size() < 3) {
            // Silently skipping would let an export with devices missing pass as complete.
            problems[t] =
                "transistor " + number + " has no usable component in the drawing and is not exported";
            continue;
        }
        const Component& comp = ctx->components[owner.component];
        if (selectionOnly && selectedRows[owner.row] == 0 && !comp.selected) continue;
        bool connected = true;
        for (std::size_t k = 0; k < 3; ++k) {
            d.pins[k] = index.vertexNode(owner.row, comp.connected[k]);
            if (d.pins[k] >= netNames.size()) connected = false;
        }
        if (!connected) {
            problems[t] = "a transistor has an unconnected pin and is not exported";
            continue;
        }
        d.component = &comp;
        d.name = comp.name;
        if (comp.name.empty()) {
            d.naming = Naming::Unnamed;
        } else if (!morl::netlist::isValidName(comp.name)) {
            d.naming = Naming::Unwritable;
        } else if (layout != 0 && owner.row == 0 && readsAsNumber(comp.name)) {
            d.naming = Naming::ReadsAsNumber;
        } else {
            d.naming = Naming::Given;
        }
    }

    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, std::uint32_t> nextSuffix;
    taken.reserve(count);
    std::vector<std::uint32_t> again; // given a name an earlier device keeps
    for (const bool level : {true, false}) {
        for (std::uint32_t t = 0; t < count; ++t) {
            Device& d = devices[t];
            if (d.naming != Naming::Given || (owners[t].row == 0) != level) continue;
            if (taken.insert(d.name).second) {
                d.written = d.name;
            } else {
                again.push_back(t);
            }
        }
    }
    for (const std::uint32_t t : again) devices[t].written = uniqueName(devices[t].name, taken, nextSuffix);
    for (std::uint32_t t = 0; t < count; ++t) {
        Device& d = devices[t];
        if (d.naming == Naming::Skipped || d.naming == Naming::Given) continue;
        d.written = uniqueName(devicePrefix + std::to_string(t), taken, nextSuffix);
    }

    for (std::uint32_t t = 0; t < count; ++t) {
        if (!problems[t].empty()) messages.push_back(problems[t]);
        const Device& d = devices[t];
        if (d.naming == Naming::Skipped) continue;
        const Component& comp = *d.component;
        const std::uint32_t* pins = d.pins;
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
        record.name = d.written;
        if (d.naming == Naming::Unwritable) {
            messages.push_back("transistor name '" + d.name +
                               "' cannot be written down and is replaced by '" + d.written + "'");
        } else if (d.naming == Naming::ReadsAsNumber) {
            messages.push_back("device '" + d.name + "' is written as '" + d.written +
                               "': its pin references would read back as coordinates");
        } else if (d.naming == Naming::Given && d.written != d.name) {
            messages.push_back("two devices are named '" + d.name + "'; the second is written as '" +
                               d.written + "'");
        }
        if (owners[t].row != 0) {
            nestedDevices = true;
        } else {
            placedDevices[record.name] = owners[t].component;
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
        if (!c.valid() || !isPortType(c.type) || c.connected.empty()) continue;
        if (selectionOnly && !c.selected) continue;
        const std::uint32_t node = document.circuitIndex.vertexNode(0, c.connected[0]);
        if (c.type == ComponentType::IO) {
            // Only a name for its net here, lost on a rail or on a net another name took.
            if (node >= netNames.size() || c.name.empty() || c.name == netNames[node]) continue;
            messages.push_back(node < 2 ? railNameNote(c.name, node == 0, netNames[node])
                                        : otherNameNote(netNames[node], c.name));
            continue;
        }
        if (node >= netNames.size()) {
            messages.push_back("an I/O component is not connected to any net and is not exported");
            continue;
        }
        exportedNodes.insert(node);
        portNodes.insert(node);
        const bool input = c.type == ComponentType::Input;
        const bool listed = !(input ? listedInputs : listedOutputs).insert(node).second;
        if (std::string note = portNote(c.name, netNames[node], input ? "Input" : "Output", listed);
            !note.empty())
            messages.push_back(std::move(note));
        if (!listed) (input ? netlist.top.inputs : netlist.top.outputs).push_back(netNames[node]);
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
