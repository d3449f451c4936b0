// The Importer of a netlist import: construction, run and its finishing steps, the drawing primitives,
// the pin hookups of the instances and the collection of port markers.
#include "netlist_importer.h"

#include "editor/document.h"
#include "editor/workspace.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace editor::detail {

// Draws one netlist definition into a live editor context and hands back what was drawn. A
// placement step does the drawing; only when it reports success do the finishing steps rework the
// result, and the collected lists, counters and messages are then moved out. The drawing
// primitives share one bookkeeping: new elements go by index into `components` and `vertices`, and
// their positions widen the bounds, which later steps rely on to select, group or find free room.
// Collecting pin hookups needs the instance slots and channel ranks filled first, and collecting
// ports looks up the anchors, output nodes and track heads that earlier drawing left behind.
Importer::Importer(Context& context_, const morl::netlist::Definition& definition_,
                   const NetlistImportOptions& options, CellTable* cells_)
    : context(context_), definition(definition_), rails(options.rails), origin(options.origin),
      pitch(options.pitch), gate_gap(options.gate_gap), rail_offset(options.rail_offset),
      route_gates(options.route_gates), track_spacing(options.track_spacing),
      place_inputs(options.place_inputs), place_outputs(options.place_outputs),
      keep_names(options.keep_names), split_power_lines(options.split_power_lines),
      pack_in_group(options.pack_in_group), layout_mode(options.layout_mode),
      allow_unstructured(options.allow_unstructured), flatten_subcircuits(options.flatten_subcircuits),
      select_placed(options.select_placed), cells(cells_) {}

// ---- run and its finishing steps ---------------------------------------------------------------------

NetlistImportResult Importer::run() {
    return run(&Importer::placeAndVerify);
}

// The result is taken even when the step returns false, so the messages it left still reach the
// caller; only the finishing steps are skipped.
NetlistImportResult Importer::run(const PlaceStep& placeStep) {
    if (placeStep(*this)) finish();
    return takeResult();
}

// The order matters. Splitting rebuilds both index lists, and packing replaces them with the
// single group, so whatever works on individual elements has to come before packing. Selecting
// comes last because splitting puts the earlier selection back and packing uses the selection for
// itself.
void Importer::finish() {
    followNetlistOrder();
    splitPowerLines();
    layerWires();
    packInGroup();
    selectPlaced();
}

// Counters and bounds are copied, lists are moved. A moved-from vector may hold anything, so each
// is cleared to leave the importer with lists that are certainly empty.
NetlistImportResult Importer::takeResult() {
    NetlistImportResult result;
    result.gates = gates;
    result.devices = devices;
    result.placements = placements;
    result.unstructured = unstructured;
    result.components = std::move(components);
    result.vertices = std::move(vertices);
    result.errors = std::move(errors);
    result.warnings = std::move(warnings);
    result.bounds_min = bounds_min;
    result.bounds_max = bounds_max;
    components.clear();
    vertices.clear();
    errors.clear();
    warnings.clear();
    return result;
}

namespace {

void deselectAll(Context& context) {
    context.componentsSelectAll(false);
    context.verticesSelectAll(false);
}

} // namespace

// Finds out what the refactoring made by comparing slots before and after. With 10 component slots
// of which slot 4 was free, a live component afterwards at 4 or at 10 is new, while one at 5 is
// listed only if the import had placed it.
void Importer::splitPowerLines() {
    if (!split_power_lines) return;
    const std::size_t oldComponents = context.components.size();
    const std::size_t oldVertices = context.vertices.size();
    std::vector<bool> liveComponent(oldComponents);
    std::vector<bool> liveVertex(oldVertices);
    // The user's selection has to be noted before selectPlacedElements, which deselects everything
    // in the context.
    std::vector<std::uint32_t> selectedComponents;
    std::vector<std::uint32_t> selectedVertices;
    for (std::uint32_t c = 0; c < oldComponents; ++c) {
        liveComponent[c] = context.components[c].valid();
        if (liveComponent[c] && context.components[c].selected) selectedComponents.push_back(c);
    }
    for (std::uint32_t v = 0; v < oldVertices; ++v) {
        liveVertex[v] = context.vertices[v].valid();
        if (liveVertex[v] && context.vertices[v].selected) selectedVertices.push_back(v);
    }

    // The refactoring works on the selection: exactly what was placed.
    selectPlacedElements();
    // Symbols that hangAll could not put on a split spot leave the selection and so stay out of
    // the refactoring. They remain in `components`, so the rebuilt lists still report them.
    for (const std::uint32_t c : unsplit_components)
        if (c < context.components.size() && context.components[c].valid())
            context.selectComponent(context.components[c], false);
    for (const std::uint32_t v : unsplit_vertices)
        if (v < context.vertices.size() && context.vertices[v].valid())
            context.selectVertex(context.vertices[v], false);
    context.refactorPowerLines({ComponentType::Gnd, ComponentType::Vcc});

    // The lists are kept as sets before being emptied, because the loops below rebuild them from
    // the context itself: elements the refactoring removed drop out, and the indices come out
    // ascending, each once.
    const std::set<std::uint32_t> placedComponents(components.begin(), components.end());
    const std::set<std::uint32_t> placedVertices(vertices.begin(), vertices.end());
    components.clear();
    vertices.clear();
    for (std::uint32_t c = 0; c < context.components.size(); ++c) {
        if (!context.components[c].valid()) continue;
        const bool isNew = c >= oldComponents || !liveComponent[c];
        if (isNew || placedComponents.count(c)) components.push_back(c);
    }
    for (std::uint32_t v = 0; v < context.vertices.size(); ++v) {
        const Vertex& vertex = context.vertices[v];
        // Pin vertices belong to their component and are left out, so `vertices` holds wire
        // vertices only.
        if (!vertex.valid() || vertex.component()) continue;
        const bool isNew = v >= oldVertices || !liveVertex[v];
        if (isNew || placedVertices.count(v)) vertices.push_back(v);
    }

    deselectAll(context);
    // An element that was selected earlier may have been removed by the refactoring, hence the
    // test for a live slot. The indices are used without a range check, which relies on the slot
    // lists not getting shorter.
    for (const std::uint32_t c : selectedComponents)
        if (context.components[c].valid()) context.selectComponent(context.components[c], true);
    for (const std::uint32_t v : selectedVertices)
        if (context.vertices[v].valid()) context.selectVertex(context.vertices[v], true);
}

namespace {

// Shows a context for as long as it lives (grouping works on the current context), then the one that
// was shown.
class ShownContext {
public:
    // The initialisers take the index and path before showContext changes them. If the context is
    // shown already, nothing is switched; if none was shown, the saved index is InvalidIndex and
    // there is nothing to return to.
    ShownContext(Workspace& workspace, Context& context)
        : workspace_(workspace), saved_(workspace.current),
          savedIndex_(workspace.current ? workspace.current->index : InvalidIndex),
          savedPath_(workspace.contextPath) {
        if (saved_ != &context) workspace.showContext(&context);
    }
    // Being a destructor, this also runs when grouping throws, so the earlier view comes back on
    // that path too.
    ~ShownContext() {
        if (workspace_.current == saved_) return;
        // Compared by address only: the context shown before may have gone meanwhile.
        if (savedIndex_ < workspace_.contexts.size() && workspace_.contexts[savedIndex_].get() == saved_)
            workspace_.setCurrentContext(savedIndex_, savedPath_);
    }
    // A copy would switch the view back a second time, at the end of its own life.
    ShownContext(const ShownContext&) = delete;
    ShownContext& operator=(const ShownContext&) = delete;

private:
    Workspace& workspace_;
    // Never dereferenced; together with the index it tells whether that slot still holds the same
    // context.
    const Context* saved_;
    std::uint32_t savedIndex_;
    std::vector<std::uint32_t> savedPath_;
};

} // namespace

// Without a document the placed elements stay as they are, with a warning. Once grouping was
// tried, both lists are emptied whatever came of it, so the result names either the new group
// alone or nothing.
void Importer::packInGroup() {
    if (!pack_in_group || components.empty()) return;
    auto* document = dynamic_cast<Document*>(context.workspace);
    if (!document) {
        warnings.push_back("pack in group: not available without a document");
        return;
    }
    selectPlacedElements();
    std::uint32_t group = InvalidIndex;
    {
        // The inner block ends this object's life right after the grouping, so the earlier context
        // is shown again before the lists are rewritten.
        const ShownContext shown(*document, context);
        group = document->groupFromSelection();
    }
    components.clear();
    vertices.clear();
    if (group == InvalidIndex) {
        warnings.push_back("pack in group: nothing was grouped");
    } else {
        components.push_back(group);
    }
}

// When packing made a group, `components` lists only that, so the group is what ends up selected.
void Importer::selectPlaced() {
    if (!select_placed) return;
    selectPlacedElements();
}

void Importer::selectPlacedElements() {
    deselectAll(context);
    for (const std::uint32_t c : components) {
        Component& component = context.components.at(c);
        if (component.valid()) context.selectComponent(component, true);
    }
    // selectVertex leaves pin vertices and free slots alone.
    for (const std::uint32_t v : vertices) context.selectVertex(context.vertices.at(v), true);
}

// ---- drawing primitives ------------------------------------------------------------------------------

std::uint32_t Importer::addVertex(core::Vec2 position) {
    const std::uint32_t v = context.addVertex();
    context.vertices[v].pos = position;
    vertices.push_back(v);
    extendBounds(position);
    return v;
}

// The component is first created at the position and then shifted by its pin offset. Asked for
// (10, 10) with pin 0 landing on (9, 12), it moves by (1, -2), which puts pin 0 on (10, 10).
std::uint32_t Importer::addComponent(ComponentType type, std::uint8_t orientation, core::Vec2 position) {
    const std::uint32_t c = context.addComponent(type, position, orientation, true);
    components.push_back(c);
    extendBounds(position);
    // Checked before pin 0 is used, since the return value below would otherwise read an empty
    // list.
    if (context.components[c].connected.empty()) {
        throw std::out_of_range("netlist import: a component of type " + componentTypeName(type) +
                                " has no pin 0");
    }
    movePinTo(c, 0, false, position);
    return context.components[c].connected[0];
}

// The pair is stored smaller index first, so wire(7, 3) after wire(3, 7) finds (3, 7) in the set
// and draws nothing. The set knows only wires drawn through here.
void Importer::wire(std::uint32_t a, std::uint32_t b) {
    if (a == InvalidIndex || b == InvalidIndex || a == b) return;
    if (wired.insert(std::minmax(a, b)).second) context.connectVertices(a, b);
}

// From (0, 0) to (4, 3) the corner is (4, 0) with horizontalFirst and (0, 3) without. Coordinates
// are compared exactly, so ends that differ by a rounding error still get a corner; each corner is
// a new vertex, even where one already lies.
void Importer::connectL(std::uint32_t from, std::uint32_t to, bool horizontalFirst) {
    if (from == InvalidIndex || to == InvalidIndex || from == to) return;
    const core::Vec2 a = context.vertices.at(from).pos;
    const core::Vec2 b = context.vertices.at(to).pos;
    if (a.x != b.x && a.y != b.y) {
        const std::uint32_t corner = addVertex(horizontalFirst ? core::Vec2{b.x, a.y} : core::Vec2{a.x, b.y});
        wire(from, corner);
        wire(corner, to);
        return;
    }
    wire(from, to);
}

// The first point sets both corners; otherwise the default values would count as a drawn point and
// stretch the bounds.
void Importer::extendBounds(core::Vec2 position) {
    if (!bounds_valid) {
        bounds_min = bounds_max = position;
        bounds_valid = true;
        return;
    }
    bounds_min = {std::min(bounds_min.x, position.x), std::min(bounds_min.y, position.y)};
    bounds_max = {std::max(bounds_max.x, position.x), std::max(bounds_max.y, position.y)};
}

void Importer::movePinTo(std::uint32_t component, std::uint32_t pin, bool horizontalOnly, core::Vec2 target) {
    const Component& c = context.components.at(component);
    if (pin >= c.connected.size()) return;
    const std::uint32_t pinVertex = c.connected[pin];
    const core::Vec2 from = context.vertices.at(pinVertex).pos;
    const core::Vec2 d{target.x - from.x, horizontalOnly ? 0.0f : target.y - from.y};
    if (d == core::Vec2{}) return;

    // The new pin positions are worked out before the move, because moveComponent may change the
    // vertices they are computed from.
    std::vector<core::Vec2> moved;
    moved.reserve(c.connected.size());
    for (const std::uint32_t v : c.connected) moved.push_back(context.vertices.at(v).pos + d);
    context.moveComponent(component, c.pos + d);
    // Written directly so that the pin lands exactly on the target whatever the rounding of d.
    const Component& after = context.components[component];
    for (std::size_t k = 0; k < after.connected.size(); ++k)
        context.vertices[after.connected[k]].pos = moved[k];
    // Comes after the loop, which also writes this pin: from + (target - from) can miss the target
    // by a last bit, and connectL would then see two different coordinates.
    context.vertices[pinVertex].pos = {target.x, horizontalOnly ? from.y : target.y};
    for (const std::uint32_t v : after.connected) extendBounds(context.vertices[v].pos);
    extendBounds(after.pos);
}

// Vertices with equal x compare false both ways, so a stable sort keeps them in their given order.
bool Importer::lessX(std::uint32_t a, std::uint32_t b) const {
    return context.vertices.at(a).pos.x < context.vertices.at(b).pos.x;
}

bool Importer::lessY(std::uint32_t a, std::uint32_t b) const {
    return context.vertices.at(a).pos.y < context.vertices.at(b).pos.y;
}

// ---- collection steps --------------------------------------------------------------------------------

void Importer::collectPinHookups() {
    const std::vector<morl::netlist::Instance>& instances = definition.instances;
    // Every instance starts as not placeable and is marked only after passing all the checks
    // below; a flat import, having no cell table, leaves them all so.
    placeable.assign(instances.size(), false);
    pin_hookups.clear();
    if (!cells) return;
    const std::vector<GroupDef>& groupDefs = context.workspace->group_defs;

    for (std::uint32_t i = 0; i < instances.size(); ++i) {
        const morl::netlist::Instance& instance = instances[i];
        const auto found = cells->find(instance.definition);
        if (found == cells->end()) {
            warnings.push_back("instance '" + instance.name + "' places '" + instance.definition +
                               "', which was not drawn, and is skipped");
            continue;
        }
        const CellEntry& entry = found->second;
        // Nets and pins are paired by position alone, so the loop over k needs both lists to be
        // equally long.
        if (instance.nets.size() != entry.pins.size()) {
            warnings.push_back("instance '" + instance.name + "' binds " +
                               std::to_string(instance.nets.size()) + " net(s) to a definition with " +
                               std::to_string(entry.pins.size()) + " port(s), and is skipped");
            continue;
        }
        if (entry.group_index == InvalidIndex || entry.group_index >= groupDefs.size()) continue;
        const std::vector<IoEntry>& io = groupDefs[entry.group_index].io;

        // Output positions follow the inputs in an instance's nets.
        std::size_t firstOutput = 0;
        // With 2 inputs and 1 output the range is 2 to 3, so only k = 2 counts as an output.
        // Without a definition both ends stay 0 and no net is recorded as driven.
        std::size_t endOutput = 0;
        if (entry.definition) {
            firstOutput = entry.definition->inputs.size();
            endOutput = firstOutput + entry.definition->outputs.size();
        }
        for (std::size_t k = 0; k < entry.pins.size(); ++k) {
            const std::uint64_t pin = entry.pins[k];
            if (pin >= io.size()) continue;
            const std::string& net = instance.nets[k];
            // An instance output that is an input of the definition does not drive it: the input keeps
            // its marker, as it does under a stack.
            if (k >= firstOutput && k < endOutput && !inputNames().count(net)) driven_nets.insert(net);
            const auto ioIndex = static_cast<std::uint32_t>(pin);
            // A rail pin needs no channel track, so it is recorded without a net name and with x
            // 0.
            if (rails.isRail(net)) {
                pin_hookups.push_back({i, ioIndex, "", true, rails.isVcc(net), 0.0f});
                continue;
            }
            // An offset of exactly 0 counts as the right side.
            const bool left = io[pin].x1 < 0;
            const InstanceSlot& slot = instance_slots.at(i);
            const auto& channels = left ? left_channels : right_channels;
            const auto column = channels.find(slot.column);
            // A net without a rank in this channel gets no hookup, yet the instance itself stays
            // placeable.
            if (column == channels.end()) continue;
            const auto rank = column->second.find(net);
            if (rank == column->second.end()) continue;
            // Rank 0 lies one spacing outside the column. With slot.x 100, both extents 20,
            // spacing 4 and rank 1, the reach is 8: x is 72 on the left and 128 on the right.
            const float reach = static_cast<float>(rank->second + 1) * track_spacing;
            const float x = left ? slot.x - (slot.left_extent + reach) : slot.x + (slot.right_extent + reach);
            pin_hookups.push_back({i, ioIndex, net, false, false, x});
        }
        placeable[i] = true;
    }
}

std::uint32_t Importer::loneVertex() {
    // Below everything drawn so far, one row per port, so that its wire crosses nothing.
    const core::Vec2 at{bounds_valid ? bounds_min.x : origin.x,
                        (bounds_valid ? bounds_max.y : origin.y) + pitch.y};
    // addVertex widens the bounds, which is what moves the next lone vertex a row further: with
    // the lowest point at 50 and a pitch of 10 they land at 60, then 70.
    return addVertex(at);
}

void Importer::collectPort(const std::string& name, ComponentType type, PortCollection& collection) {
    if (name.empty()) return;
    const bool input = type == ComponentType::Input;
    // A declared input always gets its marker: only the marker makes it an input of the drawing.
    if (input ? !place_inputs : !place_outputs) return;
    // A port that a flattened cell joined to an earlier port or a rail lies on that one's net.
    const auto joined = port_nets.find(name);
    // From here on `name` is what the marker shows and `net` is where it is attached; they differ
    // only for a joined port.
    const std::string& net = joined == port_nets.end() ? name : joined->second;
    // An output that is also an input, or a port on an earlier port's net, keeps a marker of its own
    // beside that port's, so that a module written from the drawing has a port for every declared one.
    const auto besideMarkerOf = [&](const std::string& port) {
        const auto of = std::find_if(collection.markers.begin(), collection.markers.end(),
                                     [&](const PortMarker& m) { return m.name == port; });
        if (of == collection.markers.end()) return false;
        // Everything needed from the found marker is read before the push_back below, which may
        // move the list and leave `of` dangling.
        const std::uint32_t v = of->vertex;
        const core::Vec2 at = context.vertices.at(v).pos;
        const bool besideColumn = of->column && !rails.isRail(net);
        PortMarker beside{name, type, v, {at.x + pitch.x, at.y}, 2};
        beside.besideColumn = besideColumn;
        // The reference is passed on along a chain: if b stands beside a's marker, an output b
        // placed beside b's marker also names a, not b.
        beside.columnOf = of->columnOf.empty() ? port : of->columnOf;
        collection.markers.push_back(std::move(beside));
        return true;
    };
    if (collection.seen.count(name)) {
        const auto marked = [&](ComponentType kind) {
            return std::any_of(collection.markers.begin(), collection.markers.end(),
                               [&](const PortMarker& m) { return m.name == name && m.type == kind; });
        };
        // The one repeat accepted is an output after an input of the same name, and only once:
        // input a, output a gives two markers, while a further a only warns.
        if (type != ComponentType::Output || marked(ComponentType::Output) || !marked(ComponentType::Input)) {
            warnings.push_back("port '" + name + "' is declared more than once; it is drawn once");
            return;
        }
        besideMarkerOf(name);
        return;
    }
    // If the earlier port has no marker, nothing is found to stand beside, and the port goes on to
    // get an ordinary marker on the shared net.
    if (net != name && !rails.isRail(net) && besideMarkerOf(net)) {
        collection.seen.insert(name);
        return;
    }

    PortMarker marker;
    marker.name = name;
    marker.type = type;
    if (rails.isRail(net)) {
        // A port named like a rail is that rail; its marker keeps the port, so that an instance of the
        // cell binds as many nets as the cell declares.
        marker.vertex = loneVertex();
        tieToRail(marker.vertex, rails.isVcc(net));
        const core::Vec2 at = context.vertices.at(marker.vertex).pos;
        marker.position = {input ? at.x - pitch.x : at.x + pitch.x, at.y};
        marker.orientation = input ? 0 : 2;
        marker.column = input;
        collection.markers.push_back(std::move(marker));
        collection.seen.insert(name);
        return;
    }
    constexpr std::uint8_t markerLeft = 0;
    // The places are tried in order: the net's anchor, then its stack output node, then the head
    // of its wiring track, and a lone vertex only when none of these exists.
    if (const auto anchor = anchors.find(net); anchor != anchors.end()) {
        marker.vertex = anchor->second.vertex;
        marker.position = anchor->second.position;
        marker.orientation = anchor->second.orientation;
        // A marker left of its net stands at the end of a line of the net's own; one right of it (a
        // stack's output node) would reach the column only across the stacks.
        marker.column = input && marker.orientation == markerLeft;
    } else {
        std::uint32_t v = InvalidIndex;
        if (const auto output = outputs.find(net); output != outputs.end()) {
            v = output->second.vertex;
        } else if (const auto head = track_heads.find(net); head != track_heads.end()) {
            v = head->second;
        }
        if (v == InvalidIndex) {
            // Still a port: an instance binds it, and a test bench connects to it by name.
            warnings.push_back("port '" + name + "' is declared but nothing in the cell is connected to it");
            v = loneVertex();
            // The lone vertex has a row to itself, so an input's marker can slide left to the
            // input column without meeting another net.
            marker.column = input;
        }
        const core::Vec2 at = context.vertices.at(v).pos;
        marker.vertex = v;
        marker.position = {input ? at.x - pitch.x : at.x + pitch.x, at.y};
        marker.orientation = input ? 0 : 2;
    }
    collection.markers.push_back(std::move(marker));
    collection.seen.insert(name);
}

} // namespace editor::detail
