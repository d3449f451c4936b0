// The hierarchical netlist export: the group walk, cell names and pin orders, and the conversion of one
// context into one definition.
#include "editor/netlist_export_hierarchy.h"

#include "editor/document.h"

#include "morl/netlist/writer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace editor {

namespace {

bool writable(const std::string& name) {
    return morl::netlist::isValidName(name);
}

// A cell name must also read back as a definition: the reader takes a line starting with '.' for a
// directive and refuses a definition named after a transistor kind, in any letter case.
bool writableCellName(const std::string& name) {
    morl::netlist::TransistorKind kind;
    return writable(name) && name.front() != '.' && !morl::netlist::parseTransistorKind(name, kind);
}

bool live(const Context& ctx, std::uint32_t component) {
    return component < ctx.components.size() && ctx.components[component].valid();
}

// The state of one hierarchical export.
class HierarchyWalk {
public:
    HierarchyWalk(const Document& document, NetlistExportResult& result)
        : document_(document), result_(result) {
        findContents();
    }

    // Orders the definition after every definition it places; `placement` is the Group component of
    // `owner`'s contents (topLevel: the current context) that led here.
    void collectGroupOrder(std::uint32_t index, std::uint32_t owner, std::uint32_t placement);
    void nameCells();
    void orderPins();
    void convertCells(const NetlistExportOptions& options);
    void convertTop(const NetlistExportOptions& options);

private:
    static constexpr std::uint32_t topLevel = InvalidIndex;

    // The contents of a group definition: the child context of its first placement found scanning the
    // contexts in order and their components in index order; null when there is none.
    const Context* contents(std::uint32_t index) const {
        return index < contents_.size() ? contents_[index] : nullptr;
    }
    // One scan over the whole workspace instead of one per definition.
    void findContents();
    // Puts the definition on the path; false when it is done, on the path already (a cycle: reported
    // and the placement recorded), or no definition.
    bool enter(std::uint32_t index, std::uint32_t owner, std::uint32_t placement);

    const Document& document_;
    NetlistExportResult& result_;
    std::vector<const Context*> contents_; // per group definition slot

public:
    std::set<std::uint32_t> done;     // definitions ordered
    std::set<std::uint32_t> visiting; // definitions on the current path
    std::vector<std::uint32_t> order; // each definition after every definition it places
    CellNames cellNames;
    PinOrders pinOrders;
    // Per definition whose contents hold them (topLevel for the current context): the Group components
    // at which the walk met a definition already on its path.
    std::map<std::uint32_t, std::set<std::uint32_t>> innerPlacements;
};

void HierarchyWalk::findContents() {
    const std::size_t defCount = document_.group_defs.size();
    contents_.assign(defCount, nullptr);
    std::vector<bool> decided(defCount, false);
    for (const std::unique_ptr<Context>& ctx : document_.contexts) {
        if (ctx == nullptr) continue;
        for (const Component& c : ctx->components) {
            if (!c.valid() || c.type != ComponentType::Group || c.group_index >= defCount ||
                decided[c.group_index] || c.context_index >= document_.contexts.size()) {
                continue;
            }
            // A placement whose context slot is free ends the search for its definition.
            decided[c.group_index] = true;
            contents_[c.group_index] = document_.contexts[c.context_index].get();
        }
    }
}

bool HierarchyWalk::enter(std::uint32_t index, std::uint32_t owner, std::uint32_t placement) {
    if (done.count(index) != 0) return false;
    if (visiting.count(index) != 0) {
        result_.messages.push_back("a group contains itself; the inner placement is not exported");
        innerPlacements[owner].insert(placement);
        return false;
    }
    if (index >= document_.group_defs.size() || document_.group_defs[index].index == InvalidIndex)
        return false;
    visiting.insert(index);
    return true;
}

void HierarchyWalk::collectGroupOrder(std::uint32_t index, std::uint32_t owner, std::uint32_t placement) {
    if (!enter(index, owner, placement)) return;
    // Depth first with a stack of its own: a hand-edited document may nest groups deeper than the
    // call stack reaches.
    struct Frame {
        std::uint32_t index;
        const Context* inner;
        std::uint32_t next; // the next component of `inner` to look at
    };
    std::vector<Frame> stack{{index, contents(index), 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.inner != nullptr && f.next < f.inner->components.size()) {
            const std::uint32_t k = f.next++;
            const Component& c = f.inner->components[k];
            if (c.valid() && c.type == ComponentType::Group && enter(c.group_index, f.index, k)) {
                stack.push_back({c.group_index, contents(c.group_index), 0});
            }
            continue;
        }
        visiting.erase(f.index);
        done.insert(f.index);
        order.push_back(f.index);
        stack.pop_back();
    }
}

void HierarchyWalk::nameCells() {
    // A name made for a definition ("cell" and its index) never takes one a group is given.
    std::unordered_set<std::string> reserved;
    for (const std::uint32_t index : order) {
        const std::string& name = document_.group_defs[index].name;
        if (!name.empty() && writableCellName(name)) reserved.insert(name);
    }
    std::unordered_set<std::string> given;
    std::unordered_map<std::string, std::uint32_t> nextSuffix; // names only grow: lower suffixes stay taken
    for (const std::uint32_t index : order) {
        const std::string& own = document_.group_defs[index].name;
        const bool made = own.empty() || !writableCellName(own);
        const std::string name = made ? "cell" + std::to_string(index) : own;
        std::string candidate = name;
        if (given.count(candidate) != 0 || (made && reserved.count(candidate) != 0)) {
            std::uint32_t& n = nextSuffix.try_emplace(name, 2).first->second;
            do {
                candidate = name + "_" + std::to_string(n++);
            } while (given.count(candidate) != 0 || reserved.count(candidate) != 0);
        }
        if (!own.empty() && made) {
            result_.messages.push_back("group name '" + own +
                                       "' cannot be written down and is replaced by '" + candidate + "'");
        } else if (candidate != name && !made) {
            result_.messages.push_back("two groups are named '" + name +
                                       "'; the second definition is written as '" + candidate + "'");
        }
        given.insert(candidate);
        cellNames[index] = std::move(candidate);
    }
}

void HierarchyWalk::orderPins() {
    for (const std::uint32_t index : order) {
        const Context* inner = contents(index);
        pinOrders[index] = inner != nullptr ? groupPinOrder(*inner, document_.group_defs[index].io)
                                            : std::vector<std::uint32_t>{};
    }
}

void HierarchyWalk::convertCells(const NetlistExportOptions& options) {
    for (const std::uint32_t index : order) {
        const std::string& name = cellNames.at(index);
        morl::netlist::NamedDefinition cell{name, {}};
        if (const Context* inner = contents(index)) {
            const auto inners = innerPlacements.find(index);
            CellExporter exporter(document_, *inner, options, result_.messages, cellNames, pinOrders, name,
                                  inners != innerPlacements.end() ? inners->second
                                                                  : std::set<std::uint32_t>{});
            exporter.cells = &result_.netlist;
            const std::vector<std::uint32_t> pins = pinOrders.at(index);
            exporter.convert(cell.body, &document_.group_defs[index].io, &pins);
            // Later definitions place this cell: their instances bind only the ports it got.
            pinOrders[index] = std::move(exporter.exportedPins);
        } else {
            result_.messages.push_back("group '" + name +
                                       "' has no contents and is written as an empty definition");
        }
        result_.netlist.definitions.push_back(std::move(cell));
    }
}

void HierarchyWalk::convertTop(const NetlistExportOptions& options) {
    const auto inners = innerPlacements.find(topLevel);
    CellExporter exporter(document_, *document_.current, options, result_.messages, cellNames, pinOrders, {},
                          inners != innerPlacements.end() ? inners->second : std::set<std::uint32_t>{});
    exporter.cells = &result_.netlist;
    exporter.convert(result_.netlist.top);
    result_.netlist.indexTransistors();
}

} // namespace

std::vector<std::uint32_t> groupPinOrder(const Context& contents, const std::vector<IoEntry>& io) {
    std::vector<std::uint32_t> order;
    order.reserve(io.size());
    // Inputs, then outputs, then the rest.
    for (int pass = 0; pass < 3; ++pass) {
        for (std::uint32_t k = 0; k < io.size(); ++k) {
            const std::uint32_t c = io[k].component;
            if (c == InvalidIndex || !live(contents, c)) continue;
            const ComponentType type = contents.components[c].type;
            const int group = type == ComponentType::Input ? 0 : type == ComponentType::Output ? 1 : 2;
            if (group == pass) order.push_back(k);
        }
    }
    return order;
}

NetlistExportResult buildHierarchicalNetlist(const Document& document, const NetlistExportOptions& options) {
    NetlistExportResult result;
    result.netlist.circuitName = options.circuitName;
    if (document.current == nullptr) return result;
    result.exported = true;
    HierarchyWalk walk(document, result);
    const Context& top = *document.current;
    for (std::uint32_t k = 0; k < top.components.size(); ++k) {
        const Component& c = top.components[k];
        if (c.valid() && c.type == ComponentType::Group)
            walk.collectGroupOrder(c.group_index, InvalidIndex, k);
    }
    walk.nameCells();
    walk.orderPins();
    walk.convertCells(options);
    walk.convertTop(options);
    return result;
}

CellExporter::CellExporter(const Document& document_, const Context& context_,
                           const NetlistExportOptions& options_, std::vector<std::string>& messages_,
                           const CellNames& cellNames_, const PinOrders& pinOrders_, std::string cellName_,
                           std::set<std::uint32_t> innerPlacements_)
    : document(document_), context(context_), options(options_), messages(messages_), cellNames(cellNames_),
      pinOrders(pinOrders_), cellName(std::move(cellName_)), innerPlacements(std::move(innerPlacements_)) {}

std::int32_t CellExporter::netOf(std::uint32_t vertex) const {
    return vertex < vertexNet.size() ? vertexNet[vertex] : -1;
}

const std::string& CellExporter::pinNet(const Component& component, std::size_t k) const {
    if (k >= component.connected.size()) return noNet_;
    const std::int32_t net = netOf(component.connected[k]);
    return net < 0 ? noNet_ : netNames[static_cast<std::size_t>(net)];
}

std::string CellExporter::uniqueDeviceName(const std::string& name, bool given) {
    if ((given || reservedNames.count(name) == 0) && deviceNames.insert(name).second) return name;
    // Names are only ever added, so every suffix below the remembered one stays taken.
    std::uint32_t& counter = nextSuffix_.try_emplace(name, 2).first->second;
    std::string candidate;
    do {
        candidate = name + "_" + std::to_string(counter++);
    } while (reservedNames.count(candidate) != 0 || !deviceNames.insert(candidate).second);
    // A made name that gives way loses nothing the drawing says.
    if (given)
        messages.push_back("two devices are named '" + name + "'; the second is written as '" + candidate +
                           "'");
    return candidate;
}

bool CellExporter::written(const Component& transistor) const {
    return transistor.connected.size() >= 3 && !pinNet(transistor, 0).empty() &&
           !pinNet(transistor, 1).empty() && !pinNet(transistor, 2).empty();
}

bool CellExporter::placed(std::uint32_t k) const {
    const Component& c = context.components[k];
    return c.valid() && c.type == ComponentType::Group && innerPlacements.count(k) == 0 &&
           cellNames.count(c.group_index) != 0;
}

void CellExporter::reserveDeviceNames() {
    for (std::uint32_t k = 0; k < context.components.size(); ++k) {
        const Component& c = context.components[k];
        if (!c.valid() || c.name.empty() || !writable(c.name)) continue;
        const bool transistor = c.type == ComponentType::Nmos || c.type == ComponentType::Pmos;
        if ((transistor && written(c)) || placed(k)) reservedNames.insert(c.name);
    }
}

void CellExporter::nameNets() {
    const NetTable table = context.netTable(NetMerge::Separate);
    const std::size_t netCount = table.rows.size();
    vertexNet.assign(context.vertices.size(), -1);
    netNames.assign(netCount, std::string());
    std::vector<bool> named(netCount, false);
    for (std::size_t n = 0; n < netCount; ++n) {
        const NetRow& row = table.rows[n];
        for (std::uint32_t i = row.firstVertex; i < row.endVertex; ++i) {
            vertexNet[table.vertices[i]] = static_cast<std::int32_t>(n);
        }
    }

    // Rails. Pull resistors make none.
    std::vector<std::uint8_t> railKind(netCount, 0); // 1 ground, 2 supply
    for (std::size_t n = 0; n < netCount; ++n) {
        const NetRow& row = table.rows[n];
        bool gnd = false;
        bool vcc = false;
        for (std::uint32_t i = row.firstComponent; i < row.endComponent; ++i) {
            const ComponentType type = context.components[table.components[i]].type;
            gnd = gnd || type == ComponentType::Gnd;
            vcc = vcc || type == ComponentType::Vcc;
        }
        if (gnd && vcc) messages.push_back("a net reaches both rails and is written as ground");
        railKind[n] = gnd ? 1 : vcc ? 2 : 0;
        if (gnd || vcc) {
            netNames[n] = gnd ? options.gndName : options.vccName;
            named[n] = true;
        }
    }

    // Names of I/O components. A name a rail or an earlier component holds is passed over: two nets
    // written under one name would be joined when the netlist is read.
    std::unordered_set<std::string> used;
    used.reserve(netCount);
    for (std::size_t n = 0; n < netCount; ++n) {
        if (named[n] && !netNames[n].empty()) used.insert(netNames[n]);
    }
    // Two nets of the top level that groups join are one net of the circuit last built for it: a port
    // on the one keeps a name a port of the other, or the rail it is joined to, holds, rather than
    // losing it to a number.
    const CircuitIndex& built = document.circuitIndex;
    const bool top = cellName.empty() && built.generation != 0 && !built.instances.rows.empty() &&
                     built.instances.rows[0].context == context.index;
    const auto nodeOf = [&](std::uint32_t vertex) {
        return top ? built.vertexNode(0, vertex) : InvalidIndex;
    };
    std::unordered_map<std::string, std::uint32_t> portNodes;
    std::vector<bool> byPort(netCount, false); // named by an I/O component, whose name wins silently
    for (const Component& c : context.components) {
        if (!c.valid() || c.connected.empty() || c.name.empty()) continue;
        if (c.type != ComponentType::Input && c.type != ComponentType::Output && c.type != ComponentType::IO)
            continue;
        const std::int32_t net = netOf(c.connected[0]);
        if (net < 0 || named[static_cast<std::size_t>(net)] || !writable(c.name)) continue;
        const std::uint32_t node = nodeOf(c.connected[0]);
        if (!used.insert(c.name).second) {
            const bool rail =
                (node == 0 && c.name == options.gndName) || (node == 1 && c.name == options.vccName);
            const auto held = portNodes.find(c.name);
            if (!rail && (held == portNodes.end() || node == InvalidIndex || held->second != node)) continue;
        }
        if (node != InvalidIndex) portNodes.emplace(c.name, node);
        netNames[static_cast<std::size_t>(net)] = c.name;
        named[static_cast<std::size_t>(net)] = true;
        byPort[static_cast<std::size_t>(net)] = true;
    }

    // The nets' own names. A name that cannot be kept is noted once its net has a number.
    std::vector<std::pair<std::size_t, bool>> lost; // net, and whether its name is unwritable
    for (std::size_t n = 0; n < netCount; ++n) {
        const std::string& own = table.rows[n].name;
        if (named[n] || own.empty()) continue;
        if (!writable(own)) {
            lost.emplace_back(n, true);
        } else if (!used.insert(own).second) {
            lost.emplace_back(n, false);
        } else {
            netNames[n] = own;
            named[n] = true;
        }
    }

    // A number never takes a name the level gives, also one it drops (a marker on a rail, a second
    // vertex name): the file would write that name for another net.
    const std::unordered_set<std::string> given = levelNetNames();
    used.insert(given.begin(), given.end());
    std::uint32_t counter = 1;
    for (std::size_t n = 0; n < netCount; ++n) {
        if (named[n]) continue;
        std::string candidate;
        do {
            candidate = options.netPrefix + std::to_string(counter++);
        } while (!used.insert(candidate).second);
        netNames[n] = std::move(candidate);
        named[n] = true;
    }
    for (const auto& [n, unwritable] : lost) {
        const std::string& own = table.rows[n].name;
        messages.push_back(unwritable ? "net name '" + own + "' cannot be written down and is replaced by '" +
                                            netNames[n] + "'"
                                      : "two nets are named '" + own +
                                            "'; the second is numbered instead, as '" + netNames[n] + "'");
    }
    // Every other name a net's vertices carry, as the flat export reports them.
    for (std::size_t n = 0; n < netCount; ++n) {
        if (byPort[n]) continue;
        const NetRow& row = table.rows[n];
        const bool rail = railKind[n] != 0;
        std::set<std::string> said{netNames[n]};
        if (!rail) said.insert(row.name); // used, or its loss noted above
        for (std::uint32_t i = row.firstVertex; i < row.endVertex; ++i) {
            const std::string& name = context.vertices[table.vertices[i]].name;
            if (name.empty() || !said.insert(name).second) continue;
            messages.push_back(rail ? railNameNote(name, railKind[n] == 1, netNames[n])
                                    : otherNameNote(netNames[n], name));
        }
    }
}

std::unordered_set<std::string> CellExporter::levelNetNames() const {
    std::unordered_set<std::string> names;
    for (const Component& c : context.components)
        if (c.valid() && !c.name.empty() && writable(c.name) &&
            (c.type == ComponentType::Input || c.type == ComponentType::Output ||
             c.type == ComponentType::IO))
            names.insert(c.name);
    for (const Vertex& v : context.vertices)
        if (v.valid() && !v.name.empty() && writable(v.name)) names.insert(v.name);
    return names;
}

void CellExporter::renameBindingNets() {
    std::unordered_set<std::string> used = levelNetNames();
    used.insert(netNames.begin(), netNames.end());
    for (std::uint32_t k = 0; k < context.components.size(); ++k) {
        const Component& c = context.components[k];
        if (!c.valid() || c.type != ComponentType::Group || innerPlacements.count(k) != 0) continue;
        const auto pins = pinOrders.find(c.group_index);
        if (cellNames.count(c.group_index) == 0 || pins == pinOrders.end() || pins->second.empty()) continue;
        const std::uint32_t pin = pins->second.front();
        if (pin >= c.connected.size()) continue;
        const std::int32_t net = netOf(c.connected[pin]);
        if (net < 0) continue;
        const std::string name = netNames[static_cast<std::size_t>(net)];
        if (name.find('=') == std::string::npos) continue;
        // The writer binds such an instance by name where its cell's ports allow.
        const morl::netlist::NamedDefinition* cell =
            cells != nullptr ? cells->findDefinition(cellNames.at(c.group_index)) : nullptr;
        if (cell != nullptr) {
            morl::netlist::Instance instance;
            for (const std::uint32_t k : pins->second) instance.nets.push_back(pinNet(c, k));
            if (morl::netlist::bindsByName(instance, cell->body)) continue;
        }
        std::string base = name;
        std::replace(base.begin(), base.end(), '=', '_');
        std::string candidate = base;
        for (std::uint32_t suffix = 2; used.count(candidate) != 0; ++suffix)
            candidate = base + "_" + std::to_string(suffix);
        used.insert(candidate);
        messages.push_back("net '" + name + "' is written as '" + candidate +
                           "': as the first net of an instance it would read back as a named binding");
        // Nets of one name are one node that groups join: they keep one name.
        std::replace(netNames.begin(), netNames.end(), name, candidate);
    }
}

void CellExporter::exportCellPorts(morl::netlist::Definition& definition, const std::vector<IoEntry>& io,
                                   const std::vector<std::uint32_t>& pinOrder) {
    for (const std::uint32_t k : pinOrder) {
        const std::uint32_t c = io.at(k).component;
        if (c == InvalidIndex) continue;
        if (c >= context.components.size()) {
            throw std::out_of_range("group pin " + std::to_string(k) + " of '" + cellName +
                                    "' names component " + std::to_string(c) +
                                    ", which its context does not have");
        }
        const Component& component = context.components[c];
        if (!component.valid() || component.connected.empty()) continue;
        const std::string& net = pinNet(component, 0);
        if (net.empty()) {
            messages.push_back(
                component.name.empty()
                    ? "a group pin is not connected to anything inside the group and is not "
                      "exported"
                    : "group pin '" + component.name + "' of cell '" + cellName +
                          "' is not connected to anything inside the group and is not exported");
            continue;
        }
        if (std::string note = portNote(component.name, net, "", false); !note.empty())
            messages.push_back("in cell '" + cellName + "': " + note);
        if (component.type == ComponentType::Input) {
            definition.inputs.push_back(net);
        } else if (component.type == ComponentType::Output) {
            definition.outputs.push_back(net);
        } else {
            definition.io.push_back(net);
        }
        exportedPins.push_back(k);
    }
}

void CellExporter::exportTopPorts(morl::netlist::Definition& definition) {
    // The circuit builder refuses a net listed twice in one list, so a second component of one kind
    // on a listed net adds nothing.
    std::set<std::string> listed[3];
    for (const Component& c : context.components) {
        if (!c.valid() || c.connected.empty()) continue;
        std::size_t list = 0;
        const char* kind = nullptr;
        std::vector<std::string>* names = nullptr;
        if (c.type == ComponentType::Input) {
            list = 0, kind = "Input", names = &definition.inputs;
        } else if (c.type == ComponentType::Output) {
            list = 1, kind = "Output", names = &definition.outputs;
        } else if (c.type == ComponentType::IO) {
            list = 2, kind = "IO", names = &definition.io;
        } else {
            continue;
        }
        const std::string& net = pinNet(c, 0);
        if (net.empty()) continue;
        const bool again = !listed[list].insert(net).second;
        if (std::string note = portNote(c.name, net, kind, again); !note.empty())
            messages.push_back(std::move(note));
        if (!again) names->push_back(net);
    }
}

void CellExporter::exportPulls(morl::netlist::Definition& definition) {
    for (const Component& c : context.components) {
        if (!c.valid() || (c.type != ComponentType::GndR && c.type != ComponentType::VccR)) continue;
        const std::string& net = pinNet(c, 0);
        if (net.empty()) continue;
        morl::netlist::Pull& pull = definition.pulls[net];
        if (c.type == ComponentType::GndR) {
            pull.pulldown = true;
        } else {
            pull.pullup = true;
        }
    }
}

void CellExporter::exportTransistors(morl::netlist::Definition& definition) {
    deviceNames.reserve(context.components.size());
    std::uint32_t j = 0; // counts every transistor component, exported or not
    for (const Component& c : context.components) {
        if (!c.valid() || (c.type != ComponentType::Nmos && c.type != ComponentType::Pmos)) continue;
        const std::string number = std::to_string(++j);
        if (c.connected.size() < 3) {
            messages.push_back("a transistor has fewer than three pins and is not exported");
            continue;
        }
        if (!written(c)) {
            messages.push_back("a transistor has an unconnected pin and is not exported");
            continue;
        }
        const std::string& gate = pinNet(c, 0);
        const std::string& pin1 = pinNet(c, 1);
        const std::string& pin2 = pinNet(c, 2);
        if (c.source_pin == 3) {
            messages.push_back(
                "a transistor has both channels marked as the source; exported with no source designated");
        }
        const bool sourceKnown = c.source_pin == 1 || c.source_pin == 2;
        morl::netlist::Transistor t;
        t.kind = morl::netlist::transistorKind(c.type == ComponentType::Pmos, sourceKnown);
        t.gate = gate;
        // c2 is the source's net whenever the source is known.
        t.c1 = c.source_pin == 1 ? pin2 : pin1;
        t.c2 = c.source_pin == 1 ? pin1 : pin2;
        const bool given = !c.name.empty() && writable(c.name);
        t.name = uniqueDeviceName(given ? c.name : options.devicePrefix + number, given);
        if (!given && !c.name.empty()) {
            messages.push_back("transistor name '" + c.name +
                               "' cannot be written down and is replaced by '" + t.name + "'");
        }
        definition.transistors.push_back(std::move(t));
    }
}

void CellExporter::exportInstances(morl::netlist::Definition& definition) {
    for (std::uint32_t k = 0; k < context.components.size(); ++k) {
        const Component& c = context.components[k];
        if (!c.valid() || c.type != ComponentType::Group || innerPlacements.count(k) != 0) continue;
        if (!placed(k)) {
            messages.push_back("a group has no definition and is not exported");
            continue;
        }
        morl::netlist::Instance instance;
        instance.definition = cellNames.at(c.group_index);
        const bool given = !c.name.empty() && writable(c.name);
        if (given) {
            instance.name = uniqueDeviceName(c.name, true);
        } else {
            const std::string lower = morl::netlist::toLower(instance.definition);
            instance.name = uniqueDeviceName(lower + std::to_string(++instanceCounters[lower]), false);
            if (!c.name.empty()) {
                messages.push_back("group name '" + c.name + "' cannot be written down and is replaced by '" +
                                   instance.name + "'");
            }
        }
        const auto pins = pinOrders.find(c.group_index);
        bool connected = true;
        if (pins != pinOrders.end()) {
            for (const std::uint32_t pin : pins->second) {
                const std::string& net = pinNet(c, pin);
                if (net.empty()) {
                    connected = false;
                    break;
                }
                instance.nets.push_back(net);
            }
        }
        if (!connected) {
            messages.push_back("group '" + instance.name + "' has an unconnected pin and is not exported");
            continue;
        }
        definition.instances.push_back(std::move(instance));
    }
}

void CellExporter::convert(morl::netlist::Definition& definition, const std::vector<IoEntry>* io,
                           const std::vector<std::uint32_t>* pinOrder) {
    exportedPins.clear();
    nameNets();
    renameBindingNets();
    reserveDeviceNames();
    if (io != nullptr && pinOrder != nullptr) {
        exportCellPorts(definition, *io, *pinOrder);
    } else {
        exportTopPorts(definition);
    }
    exportPulls(definition);
    exportTransistors(definition);
    exportInstances(definition);
}

} // namespace editor
