// The positional block of the flat netlist export: placements, port markers, wires with their layer
// names, and vias of the level the circuit was built for.
#include "editor/netlist_export.h"

#include "editor/document.h"

#include "morl/netlist/canonical.h"
#include "morl/netlist/writer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace editor {

namespace {

// Turns the drawing of the circuit's top level into the layout block of `netlist.top`.
// `exportLayout` adds placements first, because the component-to-name map built with them is what
// lets `wirePointOf` write a wire end as a device pin instead of coordinates. Port markers follow
// and, from `layout` 2 up, the wires and vias: segments are grouped by net, and one `WireTracer`
// joins each group into polylines on a single layer. The placed devices, net names, exported nodes
// and the top level's port lists are only read here, so they must be filled beforehand. The shift
// to the origin and the canonical ordering come last, over the complete block.
const Context* rowZeroContext(const Document& doc) {
    const std::vector<InstanceRow>& rows = doc.circuitIndex.instances.rows;
    if (rows.empty()) return nullptr;
    const std::uint32_t c = rows[0].context;
    if (c >= doc.contexts.size()) return nullptr;
    return doc.contexts[c].get();
}

bool isPortType(ComponentType type) {
    return type == ComponentType::Input || type == ComponentType::Output || type == ComponentType::IO;
}

// Quarter turns of a transfo, 0 for a mirrored one, which the format cannot write.
morl::netlist::Rotation rotationOf(std::uint8_t transfo) {
    return transfo <= 3 ? transfo : 0;
}

// Moves every coordinate of the layout so that the smallest x and y of placements, markers and wire
// points become 0; vias move along but do not count, pin references never move.
void shiftToOrigin(morl::netlist::Layout& layout) {
    // No finite coordinate reaches infinity, so `minX` keeps this value only when nothing was
    // counted. With x values 5, 9 and 3, the minimum is 3 and they become 2, 6 and 0.
    constexpr float none = std::numeric_limits<float>::infinity();
    float minX = none;
    float minY = none;
    const auto take = [&](float x, float y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    };
    for (const morl::netlist::Placement& p : layout.placements) take(p.x, p.y);
    for (const morl::netlist::PinPlacement& p : layout.pins) take(p.x, p.y);
    for (const morl::netlist::Wire& w : layout.wires)
        for (const morl::netlist::WirePoint& p : w.points)
            if (!p.isPinRef()) take(p.x, p.y);
    // With nothing counted, subtracting infinity would ruin the coordinates of vias, which are
    // moved below without having been counted.
    if (minX == none) return;
    const auto move = [&](float& x, float& y) {
        x -= minX;
        y -= minY;
    };
    for (morl::netlist::Placement& p : layout.placements) move(p.x, p.y);
    for (morl::netlist::PinPlacement& p : layout.pins) move(p.x, p.y);
    for (morl::netlist::Wire& w : layout.wires)
        for (morl::netlist::WirePoint& p : w.points)
            if (!p.isPinRef()) move(p.x, p.y);
    for (morl::netlist::Via& v : layout.vias)
        if (!v.point.isPinRef()) move(v.point.x, v.point.y);
}

} // namespace

// ---- wire points and the tracer ---------------------------------------------------------------------

morl::netlist::WirePoint wirePointOf(const Context& ctx, std::uint32_t vertex,
                                     const std::unordered_map<std::uint32_t, std::string>& deviceOf) {
    // The checked access throws for a vertex index outside the context; the tracer's own lookups
    // are unchecked.
    const Vertex& v = ctx.vertices.at(vertex);
    // The first connected component that was exported as a device and lists this vertex wins. The
    // pin number is the position in its list: with pins {7, 12, 9}, vertex 12 is pin 1. Components
    // without an entry in `deviceOf` are passed over, and a vertex with no match is written by
    // position.
    for (const NodeRef& r : v.connected) {
        if (r.type == ComponentType::Wire) continue;
        const auto device = deviceOf.find(r.index);
        if (device == deviceOf.end() || r.index >= ctx.components.size()) continue;
        const std::vector<std::uint32_t>& pins = ctx.components[r.index].connected;
        const auto at = std::find(pins.begin(), pins.end(), vertex);
        if (at != pins.end()) {
            return {device->second, static_cast<std::uint32_t>(at - pins.begin())};
        }
    }
    return {v.pos.x, v.pos.y};
}

// `visited_` covers the segments of the whole context and is not reset between nets, so a segment
// is drawn once in the tracer's lifetime. `slot_` is refilled for the vertices of each net.
WireTracer::WireTracer(NetlistExporter& exporter, const Context& ctx,
                       const std::unordered_map<std::uint32_t, std::string>& deviceOf)
    : exporter_(exporter), ctx_(ctx), deviceOf_(deviceOf), visited_(ctx.segments.size(), 0),
      slot_(ctx.vertices.size(), 0) {}

// Valid only for vertices of the net being traced: other vertices keep an old or zero slot, which
// would point at unrelated entries.
const WireTracer::Entry* WireTracer::entriesBegin(std::uint32_t vertex) const {
    return entries_.data() + begin_[slot_[vertex]];
}

// `begin_` has one element more than there are vertices, so the last slot has an end too.
const WireTracer::Entry* WireTracer::entriesEnd(std::uint32_t vertex) const {
    return entries_.data() + begin_[slot_[vertex] + 1];
}

// A wire ends at a component, at a vertex without exactly two entries (one is a loose end, three a
// branch) and where the layer changes. The count is tested before the layers because that
// comparison reads both entries.
bool WireTracer::stopsWalk(std::uint32_t vertex) const {
    if (ctx_.vertices[vertex].component()) return true;
    const Entry* e = entriesBegin(vertex);
    if (entriesEnd(vertex) - e != 2) return true;
    return ctx_.segments[e[0].segment].layer != ctx_.segments[e[1].segment].layer;
}

void WireTracer::traceNet(const std::string& net, const std::vector<std::uint32_t>& segments,
                          morl::netlist::Layout& layout) {
    // Kept for `emitWire`; both point at the caller's arguments and hold only during this call.
    net_ = &net;
    layout_ = &layout;

    // The adjacency as one array: each vertex's entries together, in segment order.
    vertices_.clear();
    for (const std::uint32_t s : segments) {
        vertices_.push_back(ctx_.segments[s].a);
        vertices_.push_back(ctx_.segments[s].b);
    }
    // Sorting and removing duplicates gives each vertex of the net one dense slot, so the arrays
    // below grow with the net and not with the context.
    std::sort(vertices_.begin(), vertices_.end());
    vertices_.erase(std::unique(vertices_.begin(), vertices_.end()), vertices_.end());
    for (std::uint32_t i = 0; i < vertices_.size(); ++i) slot_[vertices_[i]] = i;
    // Counts go one place above the slot so that the running sum turns them into start positions.
    // Segments 10-11 and 11-12 give counts {0, 1, 2, 1} and sums {0, 1, 3, 4}: vertex 11, in slot
    // 1, owns entries 1 and 2.
    begin_.assign(vertices_.size() + 1, 0);
    for (const std::uint32_t s : segments) {
        ++begin_[slot_[ctx_.segments[s].a] + 1];
        ++begin_[slot_[ctx_.segments[s].b] + 1];
    }
    for (std::size_t i = 1; i < begin_.size(); ++i) begin_[i] += begin_[i - 1];
    entries_.resize(begin_.back());
    // A copy of the starts serves as write cursors, since `begin_` itself must stay intact for the
    // walks.
    std::vector<std::uint32_t> fill(begin_.begin(), begin_.end() - 1);
    for (const std::uint32_t s : segments) {
        const Segment& seg = ctx_.segments[s];
        entries_[fill[slot_[seg.a]]++] = {s, seg.b};
        entries_[fill[slot_[seg.b]]++] = {s, seg.a};
    }

    // Wires run between end points; an inner point only passes one through.
    for (const std::uint32_t v : vertices_) {
        if (!stopsWalk(v)) continue;
        for (std::uint32_t k = begin_[slot_[v]]; k < begin_[slot_[v] + 1]; ++k) {
            const Entry e = entries_[k];
            // Each segment is listed at both of its ends; the test keeps a wire already walked
            // from one end from being drawn again from the other.
            if (!visited_[e.segment]) emitWire(v, e.segment, e.vertex);
        }
    }
    // What is left are closed loops of inner points.
    for (const std::uint32_t s : segments) {
        // A triangle a-b, b-c, c-a starts at a and yields the points a, b, c, a: back at a, the
        // other segment is the visited first one, which ends the walk.
        if (!visited_[s]) emitWire(ctx_.segments[s].a, s, ctx_.segments[s].b);
    }
    for (const std::uint32_t v : vertices_) {
        if (ctx_.vertices[v].via) layout.vias.push_back({net, wirePointOf(ctx_, v, deviceOf_)});
    }
}

// Expects an unvisited segment, with `next` as its end away from `start`, and the adjacency of the
// current net. Each segment walked is marked, which also ensures that the loop ends.
void WireTracer::emitWire(std::uint32_t start, std::uint32_t firstSegment, std::uint32_t next) {
    const std::uint32_t layer = ctx_.segments[firstSegment].layer;
    morl::netlist::Wire wire;
    wire.net = *net_;
    wire.layer = exporter_.layerName(layer);
    wire.points.push_back(wirePointOf(ctx_, start, deviceOf_));
    std::uint32_t segment = firstSegment;
    for (;;) {
        visited_[segment] = 1;
        wire.points.push_back(wirePointOf(ctx_, next, deviceOf_));
        if (stopsWalk(next)) break;
        const Entry* e = entriesBegin(next);
        // `stopsWalk` returned false, so there are exactly two entries; the one not arrived by
        // leads on.
        const Entry& other = e[0].segment == segment ? e[1] : e[0];
        // Both entries name the same segment when it starts and ends at this vertex. A visited one
        // means that a closed loop is complete.
        if (other.segment == segment || ctx_.segments[other.segment].layer != layer ||
            visited_[other.segment]) {
            break;
        }
        segment = other.segment;
        next = other.vertex;
    }
    if (wire.points.size() >= 2) layout_->wires.push_back(std::move(wire));
}

// ---- the block --------------------------------------------------------------------------------------

const std::string& NetlistExporter::layerName(std::uint32_t position) {
    // The cache gives a layer the same name on every wire and reports a rename once. An empty name
    // stays empty.
    const auto cached = layerNames.find(position);
    if (cached != layerNames.end()) return cached->second;
    const std::string& original = document.traceLayer(position).name;
    std::string name = original;
    if (!name.empty() && !morl::netlist::isValidName(name)) {
        for (char& c : name) {
            if (!morl::netlist::isValidName(std::string_view(&c, 1))) c = '_';
        }
    }
    // "//" passes the test character by character; the writer would refuse the whole netlist for it.
    if (!name.empty() && (!morl::netlist::isValidName(name) || name.find('.') != std::string::npos ||
                          morl::netlist::looksLikeNumber(name))) {
        // A dot also leads here: a layer "1.5" at position 3 becomes "layer_3".
        name = "layer_" + std::to_string(position);
    }
    if (!name.empty() && name != original) {
        // A made name never takes one another layer is given or was written as: the replay would draw
        // both layers' wires on one.
        const auto taken = [&](const std::string& candidate) {
            for (const TraceLayer& layer : document.trace_layers)
                if (layer.name == candidate && &layer != &document.traceLayer(position)) return true;
            for (const auto& [other, written] : layerNames)
                if (written == candidate) return true;
            return false;
        };
        const std::string base = name;
        // Suffixes are added to the base, not piled up: if "layer_3" is taken, "layer_3_2" is
        // tried, then "layer_3_3".
        for (std::uint32_t suffix = 2; taken(name); ++suffix) name = base + "_" + std::to_string(suffix);
        messages.push_back("layer '" + original + "' is written as '" + name + "'");
    }
    return layerNames.emplace(position, std::move(name)).first->second;
}

void NetlistExporter::exportLayout() {
    if (layout == 0) return;
    const Context* ctx = rowZeroContext(document);
    if (ctx == nullptr) return;
    morl::netlist::Layout& block = netlist.top.layout;

    std::unordered_map<std::uint32_t, std::string> deviceOf;
    for (const auto& [name, index] : placedDevices) {
        const Component& c = ctx->components.at(index);
        if (c.transfo > 3) {
            messages.push_back("device '" + name +
                               "' has a mirrored transform, which the netlist format cannot write down; its "
                               "rotation is exported as r0");
        }
        block.placements.push_back({name, c.pos.x, c.pos.y, rotationOf(c.transfo)});
        deviceOf.emplace(index, name);
    }
    if (nestedDevices) {
        messages.push_back("some exported devices are inside groups, whose positions are in another "
                           "context; the positional block covers the top level only");
    }

    std::set<std::string> declared;
    for (const auto* list : {&netlist.top.inputs, &netlist.top.outputs, &netlist.top.io})
        declared.insert(list->begin(), list->end());
    // A net that is an input and an output keeps a marker of each kind, the input's first, so that
    // the replay draws both; every other net one.
    const std::set<std::string> inputs(netlist.top.inputs.begin(), netlist.top.inputs.end());
    const std::set<std::string> outputs(netlist.top.outputs.begin(), netlist.top.outputs.end());
    // Only an Input marker on a net that is both gets true, so such a net can hold two keys and
    // any other net one.
    std::set<std::pair<std::string, bool>> marked; // name, marked as an input of a net that is both
    for (const Component& c : ctx->components) {
        if (!c.valid() || !isPortType(c.type) || c.connected.empty()) continue;
        if (selectionOnly && !c.selected) continue;
        const std::uint32_t node = document.circuitIndex.vertexNode(0, c.connected[0]);
        const std::string& name = netName(node);
        if (name.empty() || declared.count(name) == 0) continue;
        const bool both = inputs.count(name) != 0 && outputs.count(name) != 0;
        const bool asInput = both && c.type == ComponentType::Input;
        if (!marked.insert({name, asInput}).second) {
            messages.push_back("net '" + name +
                               "' carries more than one port marker; only the first is placed");
            continue;
        }
        // The marker stands at the vertex of the port's first connection, not at the component's
        // own position.
        const core::Vec2 at = ctx->vertices.at(c.connected[0]).pos;
        const morl::netlist::PinPlacement pin{name, at.x, at.y, rotationOf(c.transfo)};
        // An input marker goes before a marker already placed for its net: [A, B] becomes [A
        // input, A, B]. Without one it is appended.
        auto before = block.pins.end();
        if (asInput)
            before = std::find_if(block.pins.begin(), block.pins.end(),
                                  [&](const morl::netlist::PinPlacement& p) { return p.node == name; });
        block.pins.insert(before, pin);
    }

    if (layout >= 2) {
        // Segments grouped by the node of their vertex a, each group in segment order.
        std::vector<std::uint8_t> exported(netNames.size(), 0);
        // Starting at 2 leaves nodes 0 and 1 without wires, as are nodes without a name.
        for (auto it = exportedNodes.lower_bound(2); it != exportedNodes.end(); ++it)
            if (*it < exported.size() && !netNames[*it].empty()) exported[*it] = 1;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byNode; // node, segment
        const auto liveVertex = [&](std::uint32_t v) {
            return v < ctx->vertices.size() && ctx->vertices[v].valid();
        };
        for (const Segment& s : ctx->segments) {
            // Both ends are checked here because `traceNet` indexes the vertices without a bounds
            // test.
            if (!s.valid() || !liveVertex(s.a) || !liveVertex(s.b)) continue;
            const std::uint32_t node = document.circuitIndex.vertexNode(0, s.a);
            if (node < exported.size() && exported[node]) byNode.emplace_back(node, s.index());
        }
        std::stable_sort(byNode.begin(), byNode.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        WireTracer tracer(*this, *ctx, deviceOf);
        std::vector<std::uint32_t> segments;
        // The inner loop moves `i` past a whole group: (4, 0), (4, 3), (7, 1) traces segments {0,
        // 3}, then {1}.
        for (std::size_t i = 0; i < byNode.size();) {
            const std::uint32_t node = byNode[i].first;
            segments.clear();
            for (; i < byNode.size() && byNode[i].first == node; ++i) segments.push_back(byNode[i].second);
            tracer.traceNet(netNames[node], segments, block);
        }
    }

    if (block.empty()) return;
    shiftToOrigin(block);
    morl::netlist::canonicalize(netlist.top);
}

} // namespace editor
