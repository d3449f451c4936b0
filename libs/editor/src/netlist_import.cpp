// The netlist import entry: choosing a flat, flattened or hierarchical import, the cell table, the
// templates no instance took over, putting the workspace back after a failure, and the summary lines.
#include "editor/netlist_import.h"

#include "netlist_importer.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import_prepare.h"
#include "editor/record_delta.h"
#include "editor/workspace.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace editor {

namespace detail {

namespace {

// The workspace as it stood before an import, to be put back when the import fails. What the import
// can touch: context slots (new ones, and the contents of existing ones), group definitions, trace
// layers, thumbnails (only slots it added: it frees the picture of no definition it did not make), the
// current context and the edit counter of changes the revisions miss.
class WorkspaceCapture {
public:
    explicit WorkspaceCapture(Workspace& ws)
        : ws_(ws), groupDefs_(ws.group_defs), thumbnailCount_(ws.thumbnails.size()),
          traceLayers_(ws.trace_layers), currentLayer_(ws.currentLayer),
          unrevisedChanges_(ws.unrevisedChanges), currentIndex_(ws.current ? ws.current->index : 0),
          contextPath_(ws.contextPath) {
        contexts_.reserve(ws.contexts.size());
        revisions_.reserve(ws.contexts.size());
        for (const auto& context : ws.contexts) {
            contexts_.push_back(snapshotContext(context.get()));
            revisions_.push_back(context ? context->revision : 0);
        }
    }

    void restore() {
        Context* const shownBefore = ws_.current;
        const std::vector<std::uint32_t> pathBefore = ws_.contextPath;
        // Never left pointing at a context that is about to go.
        ws_.current = nullptr;
        if (ws_.contexts.size() < contexts_.size()) ws_.contexts.resize(contexts_.size());
        for (std::size_t i = 0; i < ws_.contexts.size(); ++i) {
            std::unique_ptr<Context>& slot = ws_.contexts[i];
            if (i >= contexts_.size() || !contexts_[i].exists) {
                slot.reset();
                continue;
            }
            const ContextSnapshot& before = contexts_[i];
            if (!slot) {
                slot = std::make_unique<Context>(ws_, static_cast<std::uint32_t>(i), before.parent);
            } else if (historyEqual(before, slot.get())) {
                continue;
            }
            slot->parent = before.parent;
            slot->vertices = before.vertices;
            slot->segments = before.segments;
            slot->components = before.components;
            // The contents are those of that revision again, so what was learned at it holds once more
            // (the slot searches) and the unsaved-changes tests see no edit; the spatial index may have
            // been built in between.
            slot->revision = revisions_[i];
            slot->spatial.invalidate();
        }
        ws_.contexts.resize(contexts_.size());
        ws_.group_defs = groupDefs_;
        if (ws_.thumbnails.size() > thumbnailCount_) ws_.thumbnails.resize(thumbnailCount_);
        ws_.trace_layers = traceLayers_;
        ws_.currentLayer = currentLayer_;
        ws_.unrevisedChanges = unrevisedChanges_;

        if (currentIndex_ < ws_.contexts.size() && ws_.contexts[currentIndex_]) {
            ws_.current = ws_.contexts[currentIndex_].get();
            ws_.contextPath = contextPath_;
        } else {
            ws_.current = ws_.contexts.empty() ? nullptr : ws_.contexts[0].get();
            ws_.contextPath.clear();
        }
        if (ws_.current != shownBefore || ws_.contextPath != pathBefore) ws_.contextChanged();
    }

private:
    Workspace& ws_;
    std::vector<ContextSnapshot> contexts_;
    std::vector<std::uint64_t> revisions_;
    std::vector<GroupDef> groupDefs_;
    std::size_t thumbnailCount_;
    std::vector<TraceLayer> traceLayers_;
    std::uint32_t currentLayer_;
    std::uint64_t unrevisedChanges_;
    std::uint32_t currentIndex_;
    std::vector<std::uint32_t> contextPath_;
};

void append(std::vector<std::string>& to, const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) to.push_back(prefix + line);
}

void addCounts(NetlistImportResult& to, const NetlistImportResult& from) {
    to.gates += from.gates;
    to.devices += from.devices;
    to.placements += from.placements;
    to.unstructured += from.unstructured;
}

// The pins of a cell that lists a port name at several positions: per position, the index in the
// group's pin list of the pin drawn for that name, of the position's kind when there is one (an output
// that is also an input has a marker of each kind). The port is drawn once, so every position binds
// that one pin and the nets bound there are joined at it. Empty when no name repeats (the pins then
// follow the positions one to one) or a position has no pin.
std::vector<std::uint64_t>
repeatedPortPins(const morl::netlist::Definition& body, const Context& contents,
                 const std::vector<IoEntry>& io, const std::vector<std::uint32_t>& order,
                 const std::vector<std::pair<std::string, std::uint32_t>>& markers) {
    if (!listsAPortTwice(body)) return {};
    const std::vector<std::string> ports = body.ports();
    std::map<std::uint32_t, const std::string*> markerName; // by component
    for (const auto& [name, c] : markers) markerName.emplace(c, &name);
    const std::size_t firstOutput = body.inputs.size();
    const std::size_t firstIo = firstOutput + body.outputs.size();
    std::vector<std::uint64_t> pins;
    for (std::size_t k = 0; k < ports.size(); ++k) {
        const ComponentType kind = k < firstOutput ? ComponentType::Input
                                   : k < firstIo   ? ComponentType::Output
                                                   : ComponentType::IO;
        std::optional<std::uint32_t> found;
        for (const std::uint32_t p : order) {
            const auto name = markerName.find(io[p].component);
            if (name == markerName.end() || *name->second != ports[k]) continue;
            if (contents.components[io[p].component].type == kind) {
                found = p;
                break;
            }
            if (!found) found = p;
        }
        if (!found) return {};
        pins.push_back(*found);
    }
    return pins;
}

// One cell of a hierarchical import: a template Group at the caller's origin with a new definition and
// context, the cell drawn into that context, and the cell entered into the table.
void drawCell(Context& target, const morl::netlist::NamedDefinition& cell, core::Vec2 origin,
              const NetlistImportOptions& cellOptions, const PlaceStep& place, CellTable& cells,
              NetlistImportResult& result) {
    const std::string& name = cell.name;
    if (cells.count(name)) {
        result.warnings.push_back("'" + name + "' is defined twice; the second is ignored");
        return;
    }
    Workspace& ws = *target.workspace;
    const std::uint32_t component = target.addComponent(ComponentType::Group, origin, 0, true);
    const std::uint32_t groupIndex = target.components[component].group_index;
    const std::uint32_t contextIndex = target.components[component].context_index;
    if (groupIndex == InvalidIndex || contextIndex == InvalidIndex || contextIndex >= ws.contexts.size() ||
        !ws.contexts[contextIndex]) {
        result.warnings.push_back("'" + name + "' could not be given a context and is skipped");
        target.removeComponent(component);
        return;
    }
    Context& contents = *ws.contexts[contextIndex];
    // The model makes the new context a child of the current context; the cell's drawing belongs under
    // the context its template is placed in.
    contents.parent = target.index;
    ws.group_defs[groupIndex].name = name;

    Importer importer(contents, cell.body, cellOptions, &cells);
    const NetlistImportResult drawn = importer.run(place);
    const std::string prefix = "in '" + name + "': ";
    append(result.errors, drawn.errors, prefix);
    append(result.warnings, drawn.warnings, prefix);
    addCounts(result, drawn);

    ws.rebuildGroupIo(target, component);
    const std::vector<std::uint32_t> order = groupPinOrder(contents, ws.group_defs[groupIndex].io);
    std::vector<std::uint64_t> pins =
        repeatedPortPins(cell.body, contents, ws.group_defs[groupIndex].io, order, importer.placed_markers);
    if (pins.empty()) pins.assign(order.begin(), order.end());
    const std::size_t ports = cell.body.inputs.size() + cell.body.outputs.size() + cell.body.io.size();
    if (ports != pins.size()) {
        result.warnings.push_back("'" + name + "' declares " + std::to_string(ports) +
                                  " port(s) but was drawn with " + std::to_string(pins.size()));
    }
    cells[name] = CellEntry{groupIndex, contextIndex, component, &target, false, std::move(pins), &cell.body};
    ++result.cells;
}

// After the top level was drawn: every template that no instance took over goes; a cell placed nowhere
// else is reported.
void removeUnusedTemplates(Context& target, CellTable& cells, NetlistImportResult& result) {
    Workspace& ws = *target.workspace;
    for (auto& [name, entry] : cells) {
        if (entry.placed || entry.context != &target || entry.component_index == InvalidIndex ||
            entry.component_index >= target.components.size() ||
            target.components[entry.component_index].invalid())
            continue;
        if (ws.countPlacements(entry.context_index) < 2)
            result.warnings.push_back("'" + name + "' is defined but never placed, and is not drawn");
        target.removeComponent(entry.component_index);
        entry.component_index = InvalidIndex;
    }
}

NetlistImportResult importHierarchy(Context& target, const morl::netlist::Netlist& netlist,
                                    const NetlistImportOptions& options, const PlaceStep& place) {
    NetlistImportResult result;
    if (!dynamic_cast<Document*>(target.workspace)) {
        result.errors.push_back("a netlist with subcircuits needs a document to import into");
        return result;
    }

    NetlistImportOptions cellOptions = options;
    cellOptions.origin = {0, 0};
    cellOptions.place_inputs = true;
    cellOptions.place_outputs = true;
    cellOptions.pack_in_group = false;
    cellOptions.select_placed = false;
    CellTable cells;
    for (const morl::netlist::NamedDefinition& cell : netlist.definitions)
        drawCell(target, cell, options.origin, cellOptions, place, cells, result);
    if (!result.errors.empty()) return result;

    Importer top(target, netlist.top, options, &cells);
    const bool placed = place(top);
    // A top level that draws nothing leaves no template behind either: they would all stand at the
    // origin, on each other's pins.
    if (top.errors.empty()) removeUnusedTemplates(target, cells, result);
    if (placed) top.finish();
    NetlistImportResult drawn = top.takeResult();
    addCounts(result, drawn);
    result.components = std::move(drawn.components);
    result.vertices = std::move(drawn.vertices);
    result.bounds_min = drawn.bounds_min;
    result.bounds_max = drawn.bounds_max;
    append(result.errors, drawn.errors, "");
    append(result.warnings, drawn.warnings, "");
    return result;
}

NetlistImportResult importAny(Context& target, const morl::netlist::Netlist& netlist,
                              const NetlistImportOptions& options, const PlaceStep& place) {
    if (netlist.definitions.empty() && netlist.top.instances.empty()) {
        Importer importer(target, netlist.top, options, nullptr);
        return importer.run(place);
    }
    // Neither a flattening nor a drawing keeps apart rails that a port joins: refused in both alike.
    if (std::vector<std::string> joined = railJoins(netlist, options.rails); !joined.empty()) {
        NetlistImportResult refused;
        refused.errors = std::move(joined);
        return refused;
    }
    if (options.flatten_subcircuits && !netlist.definitions.empty()) {
        std::vector<std::string> messages;
        PortNets portNets;
        morl::netlist::Netlist flat = flattenNetlist(netlist, options.rails, messages, &portNets);
        // The drawing is made of the nets the ports lie on; the markers keep the ports' own names.
        morl::netlist::Definition declared;
        declared.inputs = flat.top.inputs;
        declared.outputs = flat.top.outputs;
        declared.io = flat.top.io;
        renamePortsToNets(flat.top, portNets);
        Importer importer(target, flat.top, options, nullptr);
        importer.flattened_cells = !netlist.top.instances.empty();
        if (!portNets.empty()) {
            importer.declared_ports = &declared;
            importer.port_nets = std::move(portNets);
        }
        NetlistImportResult result = importer.run(place);
        result.warnings.insert(result.warnings.begin(), messages.begin(), messages.end());
        return result;
    }
    return importHierarchy(target, netlist, options, place);
}

// The live Group components of a context, by slot.
std::vector<bool> liveGroups(const Context& context) {
    std::vector<bool> live(context.components.size());
    for (std::size_t c = 0; c < live.size(); ++c)
        live[c] = context.components[c].valid() && context.components[c].type == ComponentType::Group;
    return live;
}

// The group placements an import added (packing its drawing or placing cells) of groups without pins
// hold transistors that a circuit build leaves out: each such group is named in a warning. `before`:
// the context's Group components before the import.
void warnOfPinlessPlacements(const Context& target, const std::vector<bool>& before,
                             NetlistImportResult& result) {
    const std::vector<bool> now = liveGroups(target);
    bool added = false;
    for (std::size_t c = 0; c < now.size() && !added; ++c)
        added = now[c] && (c >= before.size() || !before[c]);
    if (!added) return;
    const Workspace& ws = *target.workspace;
    const Instances instances = ws.enumerateInstances(target.index);
    const std::vector<InstanceRow>& rows = instances.rows;
    std::vector<std::uint8_t> within(rows.size(), 0);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::uint32_t p = rows[r].parent;
        if (p == 0) {
            within[r] = rows[r].component >= before.size() || !before[rows[r].component];
        } else if (p < r) {
            within[r] = within[p];
        }
    }
    for (std::string& note : ws.pinlessPlacementNotes(instances, &within))
        result.warnings.push_back(std::move(note));
}

} // namespace

NetlistImportResult importNetlist(Context& context, const morl::netlist::Netlist& netlist,
                                  const NetlistImportOptions& options, const PlaceStep& place) {
    WorkspaceCapture before(*context.workspace);
    const std::vector<bool> groupsBefore = liveGroups(context);
    NetlistImportResult result;
    try {
        result = importAny(context, netlist, options, place);
    } catch (...) {
        before.restore();
        throw;
    }
    if (!result.errors.empty()) {
        before.restore();
        NetlistImportResult failed;
        failed.errors = std::move(result.errors);
        failed.warnings = std::move(result.warnings);
        result = std::move(failed);
    } else {
        warnOfPinlessPlacements(context, groupsBefore, result);
    }
    return result;
}

} // namespace detail

NetlistImportResult importNetlist(Context& context, const morl::netlist::Netlist& netlist,
                                  const NetlistImportOptions& options) {
    return detail::importNetlist(context, netlist, options,
                                 [](detail::Importer& importer) { return importer.placeAndVerify(); });
}

std::vector<std::string> formatImportSummary(const NetlistImportResult& result) {
    constexpr std::size_t shownWarnings = 5;
    auto plural = [](std::uint32_t n, const char* one, const char* many) {
        return std::to_string(n) + (n == 1 ? one : many);
    };
    std::string summary = "Netlist: placed " + std::to_string(result.devices) + " devices in " +
                          plural(result.gates, " gate", " gates");
    if (result.cells != 0 || result.placements != 0) {
        summary += ", as " + plural(result.cells, " cell", " cells") + " placed " +
                   plural(result.placements, " time", " times");
    }
    if (result.unstructured != 0)
        summary += " (" + plural(result.unstructured, " network", " networks") + " drawn without a stack)";

    std::vector<std::string> lines{std::move(summary)};
    for (std::size_t i = 0; i < result.warnings.size() && i < shownWarnings; ++i)
        lines.push_back("  " + result.warnings[i]);
    if (result.warnings.size() > shownWarnings)
        lines.push_back("  ... and " + std::to_string(result.warnings.size() - shownWarnings) + " more");
    return lines;
}

} // namespace editor
