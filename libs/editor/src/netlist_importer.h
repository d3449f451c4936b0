// The working state of drawing one netlist definition into one context, private to the import but open
// to its tests (namespace editor::detail).
//
// Index:
//   - records: CellEntry and the cell table, GateExtent, GateInput, OutputNode, Bus, Anchor, Track,
//     InstanceSlot, PinHookup, PortMarker, PortCollection
//   - Importer: members in their fixed order, run and its finishing steps, the drawing primitives,
//     the collection steps
//   - importNetlist with a replaceable placement step
//
// Every primitive works on the live context at once. Problems of the netlist become `errors` or
// `warnings`; problems of the model (an index out of range, a component without the pin a primitive
// needs) are exceptions.
#pragma once

#include "editor/context.h"
#include "editor/elements.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_options.h"
#include "editor/netlist_import_prepare.h"

#include "core/geometry.h"
#include "core/invalid_index.h"
#include "morl/netlist/netlist.h"
#include "morl/netlist/network.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace editor {
class NetClearance;
} // namespace editor

namespace editor::detail {

// ---- records -----------------------------------------------------------------------------------------

// A cell drawn into a group definition, as the instances of later definitions find it.
struct CellEntry {
    std::uint32_t group_index = InvalidIndex;     // the group definition made for the cell
    std::uint32_t context_index = InvalidIndex;   // the child context holding the cell's drawing
    std::uint32_t component_index = InvalidIndex; // the template Group component; InvalidIndex once removed
    Context* context = nullptr;                   // the context holding the template
    bool placed = false;                          // the template became the first instance
    // Per port position, its index in the definition's IO list; the positions of a port the cell
    // lists twice share the one pin drawn for it.
    std::vector<std::uint64_t> pins;
    const morl::netlist::Definition* definition = nullptr; // the cell's body
};

// Cells by name in byte-wise order; an entry exists only once its cell was drawn.
using CellTable = std::map<std::string, CellEntry>;

// One gate stack's x positions, in drawing units.
struct GateExtent {
    float left = 0;
    float centre = 0;
    float right = 0;
};

// One placed transistor's gate, for the gate routing.
struct GateInput {
    float y = 0;                         // where the routing rows below the transistor begin
    std::uint32_t vertex = InvalidIndex; // its gate pin vertex
    std::string net;                     // its gate net
    std::uint32_t gate = 0;              // its gate stack
};

struct OutputNode {
    std::uint32_t vertex = InvalidIndex;
    std::uint32_t gate = 0; // the gate stack driving it
};

// A horizontal line still to be joined with the bus points on it.
struct Bus {
    float y = 0;
    float left = 0;
    float right = 0;
};

// The size of a network part or node: columns wide, rows tall (both may be fractional).
struct BoxSize {
    float width = 0;
    float height = 0;
};

// A drawn network part or node between its two terminal vertices; either may be InvalidIndex.
struct Terminals {
    std::uint32_t top = InvalidIndex;
    std::uint32_t bottom = InvalidIndex;
};

// Where a port marker of a net goes.
struct Anchor {
    std::uint32_t vertex = InvalidIndex;
    core::Vec2 position;
    std::uint8_t orientation = 0; // 0: the marker left of its net, 2: right of it
};

// Where the routing puts each routed net (a gate net, or a laned net of a part drawn without a stack),
// known before anything of it is drawn: the order of the nets, the stacks holding a gate or line of
// each, its routing track's y, its vertical track's x left of each of those stacks, and the x of the
// stub from its stack output.
struct GatePlan {
    std::vector<std::string> order;
    std::map<std::string, std::set<std::uint32_t>> stacksOf;
    std::map<std::string, float> trackY;
    std::map<std::pair<std::uint32_t, std::string>, float> verticalX;
    std::map<std::string, float> stubX; // only nets that a stack drives

    // The x of the net's rightmost point on its gate track, where its join to the wiring track leaves.
    float rightmostX(const std::string& net) const;
};

// One net's horizontal wiring track.
struct Track {
    std::uint32_t index = 0; // the track the net's segment lies on, 0 first
    float y = 0;
    float min_x = 0;
    float max_x = 0;
    std::vector<float> xs; // the x of each hookup, ascending, each once
    std::uint32_t first_vertex = InvalidIndex;
    std::uint32_t last_vertex = InvalidIndex;
    std::map<float, std::uint32_t> vertex_at;
};

// Where an instance is placed and how far its column reaches.
struct InstanceSlot {
    float x = 0;
    float y = 0; // relative to the top of the cell area until the driver adds it
    std::uint32_t column = 0;
    float left_extent = 0;
    float right_extent = 0;
};

// One instance pin to wire: to its rail, or up its channel track at x to the net's wiring track.
struct PinHookup {
    std::uint32_t instance = 0; // index of the instance in the definition
    std::uint32_t io = 0;       // entry of the group definition's IO list, also the pin's index
    std::string net;            // empty for a rail
    bool rail = false;
    bool vcc = false; // the rail is the supply
    float x = 0;
};

// One port marker to draw.
struct PortMarker {
    std::string name;
    ComponentType type = ComponentType::Input; // Input, Output or IO
    std::uint32_t vertex = InvalidIndex;       // wired to the marker's pin
    core::Vec2 position;                       // where the marker's pin goes
    std::uint8_t orientation = 0;              // 0 left of its net, 2 right of it; the component's transfo
    // An Input marker whose line leftwards belongs to its net alone (a wiring track that made room for
    // it, a gate track, a row of its own): it moves along it to the column of the Input markers.
    bool column = false;
    // The Output marker of an input that is also an output, whose Input marker stands in the column:
    // where its own spot is taken, it stands left of that marker, wired to its pin.
    bool besideColumn = false;
    // The port whose Input marker in the column that one stands beside (empty: its own name's).
    std::string columnOf = {};
};

// The markers collected so far and the names they were made for.
struct PortCollection {
    std::vector<PortMarker> markers;
    std::set<std::string> seen;
};

// A rail symbol or pull resistor to hang from a vertex of its net once everything else is drawn.
struct Hanging {
    std::uint32_t vertex = InvalidIndex;
    ComponentType type = ComponentType::Gnd; // Gnd, Vcc, GndR or VccR; a replay's port marker too
    std::string port = {};                   // the port a marker stands for
    std::string pulled = {};                 // the net a stack output's pull resistor pulls
};

// Where a hung symbol goes: its pin, the bend its wire takes when it leaves from beside its vertex, and
// its orientation (0 left, 1 up, 2 right, 3 down of the vertex it hangs from).
struct HangSpot {
    core::Vec2 pin;
    std::optional<core::Vec2> bend;
    std::uint8_t orientation = 0;
};

// What the driver's first steps hand on to the drawing of the stacks: the networks in drawing order, the
// size of each network's parts, and the warning of each part drawn without a stack because it cannot
// hang between its output node and its rail.
struct StackPlan {
    struct Sizes {
        BoxSize up;
        BoxSize down;
    };
    std::vector<morl::netlist::GateNetworks> networks;
    std::vector<Sizes> sizes; // per network
    std::map<const morl::netlist::PullNetwork*, std::string> offRail;
    // Transistors whose channel runs from a rail to a rail: no network holds them, yet they are drawn.
    std::vector<std::uint64_t> railDevices;
};

// What the context holds where the finishing touches of a layout go (port markers, pull resistors):
// the points of its vertices and the spans of its horizontal and vertical wires, so that a new pin or
// an upright wire can be kept off every other net.
class Clearance {
public:
    // A stretch of one height that will be asked about: x from lo to hi at y.
    struct Window {
        float y = 0;
        float lo = 0;
        float hi = 0;
    };
    // Everything the context holds; with `windows`, only what lies in or crosses them, which then are
    // the only places asked about.
    explicit Clearance(const Context& context, const std::vector<Window>* windows = nullptr);
    // What the context holds within `reach` of any of the points (and some more), where alone it will
    // be asked about.
    Clearance(const Context& context, const std::vector<core::Vec2>& around, float reach);
    // No vertex at the point and no wire through it.
    bool free(core::Vec2 p) const;
    // An upright or level wire from `from` (a vertex of the net) to a new point `to`: the point is free,
    // no other vertex lies on the way, and no wire runs along any of it.
    bool clearFrom(core::Vec2 from, core::Vec2 to) const;
    // Takes in a wire drawn after the index was built.
    void add(core::Vec2 a, core::Vec2 b);

private:
    // The spans on one line: those sorted by their low end with the highest high end so far, and the
    // few added since, which join the sorted ones once they are more than a few dozen. A row of many
    // markers was otherwise looked through one by one, and an insertion in place moved thousands.
    struct Line {
        std::vector<std::pair<float, float>> spans;
        std::vector<float> reach;
        std::vector<std::pair<float, float>> added;
        bool covers(float along) const;
        // With `merge`, the added join the sorted when they grow many.
        void add(float lo, float hi, bool merge);
        void sort();
    };
    using Lines = std::map<float, Line>;
    // Takes in the context's vertices and its level and upright wires that the filters keep, sorted.
    template <typename KeepPoint, typename KeepLevel, typename KeepUpright>
    void gather(const Context& context, const KeepPoint& keepPoint, const KeepLevel& keepLevel,
                const KeepUpright& keepUpright);
    // Sorts what the constructor gathered.
    void seal();
    // add with both ends keyed already.
    void addKeyed(float ax, float ay, float bx, float by);
    std::set<std::pair<float, float>> points_;
    bool sealed_ = false; // what the constructor gathered is sorted
    Lines level_;         // by y, spans along x
    Lines upright_;       // by x, spans along y
};

// Hash of an exact coordinate (0 and -0 alike), cheaper than the standard one, for tables of heights.
struct CoordinateHash {
    std::size_t operator()(float f) const {
        std::uint32_t bits = 0;
        if (f != 0) std::memcpy(&bits, &f, sizeof bits);
        return static_cast<std::size_t>(bits) * 0x9e3779b97f4a7c15ull;
    }
};

// Hash of an exact point, for the replay's point table.
struct PointHash {
    std::size_t operator()(const std::pair<float, float>& p) const {
        const std::size_t x = std::hash<float>{}(p.first);
        return x ^ (std::hash<float>{}(p.second) + 0x9e3779b97f4a7c15ull + (x << 6) + (x >> 2));
    }
};

// ---- Importer ----------------------------------------------------------------------------------------

class Importer;

// A placement step: draws the importer's definition and tells whether it did.
using PlaceStep = std::function<bool(Importer&)>;

// One definition drawn into one context; built, run once and dropped. Owns its tables, borrows the
// context, the definition and the cell table.
class Importer {
public:
    // Copies the settings of `options`; `cells` is null for a flat import.
    Importer(Context& context, const morl::netlist::Definition& definition,
             const NetlistImportOptions& options, CellTable* cells);
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    // Channel ranks per column and net: the tracks left and right of each instance column.
    mutable std::map<std::uint32_t, std::map<std::string, std::uint32_t>> left_channels;
    mutable std::map<std::uint32_t, std::map<std::string, std::uint32_t>> right_channels;

    Context& context;
    const morl::netlist::Definition& definition;

    morl::netlist::RailNames rails;
    core::Vec2 origin;
    core::Vec2 pitch;
    float gate_gap;
    float rail_offset;
    bool route_gates;
    float track_spacing;
    bool place_inputs;
    bool place_outputs;
    bool keep_names;
    bool split_power_lines;
    bool pack_in_group;
    std::uint32_t layout_mode;
    bool allow_unstructured;
    bool flatten_subcircuits;
    bool select_placed;
    CellTable* cells; // null for a flat import

    std::uint32_t gates = 0;
    std::uint32_t devices = 0;
    std::uint32_t cells_drawn = 0; // stays 0: the entry counts the cells
    std::uint32_t placements = 0;
    std::uint32_t unstructured = 0;

    std::vector<std::uint32_t> components;
    std::vector<std::uint32_t> vertices;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    core::Vec2 bounds_min;
    core::Vec2 bounds_max;
    bool bounds_valid = false;

    // Gate layout.
    std::uint32_t current_side = 0; // 1 while a pull-up part is drawn, 0 while a pull-down part is
    std::uint32_t gate_index = 0;
    std::vector<GateExtent> gate_extents;
    std::vector<GateInput> gate_inputs;
    // The nets that a part drawn without a stack shares with anything outside it (another part, a stack
    // output, a gate, an instance, a port): such a part's line of the net is joined to the rest only
    // through a routing track of the net's own below the stacks, as a gate is. Set by the driver before
    // the stacks are drawn.
    std::set<std::string> laned_nets;
    // One per line of a laned net that a part drew: the line's y, its leftmost vertex, the net and the
    // stack. The routing joins it to a vertical track of the net left of the stack.
    std::vector<GateInput> line_inputs;
    std::map<std::pair<float, float>, std::uint32_t>
        points; // bus points of the part being drawn, by pointKey
    std::vector<Bus> buses;
    std::set<std::pair<std::uint32_t, std::uint32_t>> wired; // (smaller, larger)
    float gate_track_rows = 0;
    std::map<std::string, OutputNode> outputs;
    std::set<std::string> driven_nets;
    std::map<std::string, Anchor> anchors;
    float vcc_y = 0;
    float pull_up_top = 0;
    float pull_up_height = 0;
    float output_y = 0;
    float pull_down_top = 0;
    float pull_down_height = 0;
    float gnd_y = 0;
    float channel_bottom = 0;

    // Wiring and instances.
    std::map<std::string, Track> tracks;
    // Per routed net and per stack output joined by a stub, the x of the column of its own down which
    // it comes onto its wiring track's line, where the line has a vertex: the segment reaches that far
    // too. Set by the driver before assignTracks.
    std::map<std::string, float> join_x;
    // The routing planned before the tracks were packed, which routeGates then draws as planned.
    std::optional<GatePlan> gate_plan;
    // Stack outputs that reach a track but no gate: the x of the stub column right of their stack, down
    // which the output node is joined to the track (a routed gate net is joined by its gate track).
    std::map<std::string, float> output_stubs;
    std::map<std::string, std::uint32_t> track_heads;
    float instance_row = 0;
    std::vector<InstanceSlot> instance_slots;
    std::vector<PinHookup> pin_hookups;
    std::vector<bool> placeable;

    // What verifyDrawing compares: each transistor drawn (its index, its component), each port
    // marker (its port name, its component) and per instance its Group component (InvalidIndex when
    // it was not placed), whose pins the pin hookups name.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> placed_devices;
    std::vector<std::pair<std::string, std::uint32_t>> placed_markers;
    // A flattened import's ports as the netlist lists them (null: those of `definition`), and the net
    // of `definition` each lies on where a cell joined it to a rail or an earlier port: its marker
    // keeps its own name there.
    const morl::netlist::Definition* declared_ports = nullptr;
    PortNets port_nets;
    // A flattened import of a top level that placed cells: its ports are drawn as the hierarchical
    // import draws them, also where the cells leave nothing else to draw.
    bool flattened_cells = false;
    std::vector<std::uint32_t> placed_instances;
    // The transistors drawn with their first channel end on pin 1 (an unstructured row) rather than on
    // pin 2, by component: where the channels alone leave the binding open, it follows the drawing.
    std::unordered_set<std::uint32_t> turned_devices;
    // place redrew a positional block, whose wires keep their layers.
    bool replayed = false;
    // Pulled nets that nothing else draws: each a lone wire vertex with its pull resistor (net name,
    // vertex).
    std::vector<std::pair<std::string, std::uint32_t>> pull_only_nets;
    // Rail symbols and pull resistors waiting for hangAll, in the order asked for.
    std::vector<Hanging> hangings;
    // The (vertex, type) of each plain rail tie in `hangings`, so that a pin is tied once.
    std::set<std::pair<std::uint32_t, ComponentType>> hung_ties;
    // hangAll puts a rail symbol where splitPowerLines would redraw it, when that is clear (a replay,
    // whose symbols hang from pins that face any way); the symbols it could not put there, with their
    // bends, are kept out of the split.
    bool split_spots = false;
    std::vector<std::uint32_t> unsplit_components;
    std::vector<std::uint32_t> unsplit_vertices;
    // What the last successful verifyDrawing bound: per vertex its net row, per row the netlist's
    // signal net on it (empty for a rail or an unbound row).
    std::vector<std::uint32_t> verified_row_of;
    std::vector<std::string> verified_net_on;

    // Replay of a positional block.
    std::map<std::string, std::uint32_t> device_components;
    // Exact points; only ever looked up, never walked, so hashed (0 and -0 are one point, as with ==).
    std::unordered_map<std::pair<float, float>, std::uint32_t, PointHash> replay_points;
    std::map<std::pair<std::string, std::uint32_t>, std::string> pin_nets;
    std::map<std::string, std::uint32_t> net_anchors;
    std::map<std::string, std::uint32_t> layer_ids;

    // ---- run and its finishing steps ----

    // place, then when it drew, splitPowerLines, packInGroup and selectPlaced; then the result.
    NetlistImportResult run();
    // The same with another placement step.
    NetlistImportResult run(const PlaceStep& place);
    // Draws the definition; false when it was refused (then `errors` or `warnings` say why and nothing
    // was drawn).
    bool place();
    // ---- the driver's steps, in their order (netlist_import_place.cpp) ----

    // The definition analysed into networks and checked; false (with `errors` or a warning) when it is
    // refused. Parts that cannot hang between an output node and their rail lose their stack form.
    bool analyseNetworks(StackPlan& plan);
    // The gate track rows, the size of every part, the stack rows and the laned nets.
    void sizeStackRows(StackPlan& plan);
    // Every network's stack, left to right.
    void drawStacks(const StackPlan& plan);
    // The column where the stack of `g` starts when the stacks before it end at column x: room for a
    // vertical track of each of its gate nets and laned nets, at least the gate gap.
    float stackStart(const morl::netlist::GateNetworks& g, float x) const;
    // Network i's stack from column x0: its Vcc, parts, output node, Gnd and pulls; returns the column
    // where it ends.
    float drawStack(const StackPlan& plan, std::size_t i, float x0);
    // Each transistor between two rails in a column of its own right of the stacks, in the band of its
    // kind, both ends tied, the first right of column x.
    void drawRailDevices(const StackPlan& plan, float x);
    // The bottom of the routing area, the instance columns and pin hookups, the routing plan, the joins
    // onto the tracks and the tracks themselves; the instance row below them. True when anything is
    // routed below the stacks.
    bool planWiring();
    // The columns down which stack outputs and routed nets come onto their wiring tracks, each clear of
    // every other net's column: `output_stubs` and `join_x`.
    void planJoins();
    // Each wiring track's line with its joins, names and the anchor of a net that has none yet.
    void drawTracks();
    // The instances in their slots: `placed_instances`.
    void placeInstances();
    // Every instance pin to its rail or up its channel track to its wiring track.
    void wireInstancePins();
    // Gates on rails tied, then the gate routing when anything is routed.
    void routeGateNets(bool routing);
    // The port markers the options ask for, where each would go.
    PortCollection collectPorts();
    // The markers drawn: inputs in one column at the left, outputs and io at their anchors, each moved
    // off other nets' wires.
    // Without gate routing: a transistor whose gate net shows another name (a pin of a cell that lists
    // a port twice joins several nets into one, named once) carries the name the net shows.
    void relabelJoinedGates();
    void placePortMarkers(PortCollection& collection);
    // Where the marker's pin stands and the bends of its wire from its vertex, so that neither touches
    // another net: as it is when the level allows it, else the nearest spot beside the vertex that it
    // does allow (the marker turned to face it) and `alsoFree` takes. `net` asks the level, for the
    // marker's net.
    std::vector<core::Vec2> keepMarkerApart(PortMarker& marker, NetClearance& net,
                                            const std::function<bool(core::Vec2)>& alsoFree);

    // The nets of the parts of these networks drawn without a stack that reach beyond their part: the
    // output of another network, a channel end outside the part, a routed gate, an instance pin or a
    // port that gets a marker. A part's line of its own stack's output is joined in the stack and does
    // not count.
    std::set<std::string> lanedNets(const std::vector<morl::netlist::GateNetworks>& networks);
    // True when what was drawn joins every drawn transistor's gate (with route_gates) and channel ends,
    // the port markers and the pull resistors exactly as the definition does, up to net names and the
    // order of the two channel ends; otherwise one line in `errors` naming the first difference.
    bool verifyDrawing();
    // The nets the instances join at one pin of their group (a port their cell lists at several
    // positions) and the ports a flattened cell joined, each to the name joinedNetNames chooses.
    std::unordered_map<std::string, std::string> joinedNets() const;
    // Drops the pull resistors asked for on nets the instances join to a rail, which nothing pulls.
    void dropPullsOnRails();
    // A pull resistor for every pull of the definition on a drawn net that has none yet (the stacks
    // draw them only on their outputs); a pulled net nothing draws gets a vertex of its own, and a pull
    // on a net the instances join to a rail a warning instead.
    void placeMissingPulls();
    // place, then verifyDrawing when it drew: the import's placement step.
    bool placeAndVerify();
    // The finishing steps in their order: followNetlistOrder, splitPowerLines, layerWires, packInGroup,
    // selectPlaced.
    void finish();
    // After a successful verifyDrawing: the drawn transistors take their component slots in the
    // netlist's transistor order, the pull resistors and the wire and pin vertices theirs in the order
    // the netlist numbers its nets, so that the circuit built from the drawing settles exactly as the
    // netlist's; with keep_names, every bound net without its name gets it on one vertex.
    void followNetlistOrder();
    // Moves the counters (cells 0), both index lists, both message lists and the bounds out.
    NetlistImportResult takeResult();

    // With split_power_lines: the rails of what was placed redrawn as split power lines; `components`
    // and `vertices` then list every live element that is new or was placed; the earlier selection is
    // restored.
    void splitPowerLines();
    // The first trace layer made when the document has none and the import drew wires; then, unless a
    // positional block was redrawn, wires of the import that cross or touch without a shared vertex are
    // parted onto the first two layers (the second made when missing), with vias where both meet.
    void layerWires();
    // With pack_in_group and something placed: the placed elements folded into one new group, which
    // `components` then lists alone.
    void packInGroup();
    // With select_placed: exactly the live placed components and wire vertices selected.
    void selectPlaced();
    // Deselects everything in the context, then selects the live elements of both lists.
    void selectPlacedElements();

    // ---- instance columns and wiring tracks ----

    // One slot per instance, in instance order: the column is the instance's logic depth through the
    // other instances, the row its place among the earlier instances of that column, `y` relative to
    // the cell area's top. Replaces both channel tables; draws and reports nothing.
    std::vector<InstanceSlot> assignColumns() const;
    // One segment per net of `pin_hookups` (rails and empty names left out), widest first onto the first
    // track where it keeps the x of `pitch` from every other segment; replaces `tracks` (y and the
    // vertices left to the driver) and returns the number of tracks. A segment spans all that is drawn on
    // its line: its hookups, its marker's end, the join from its gate track (`join_x`), and for an input
    // whose Input marker will stand on the track, everything left of it up to the Input column.
    std::uint32_t assignTracks();

    // ---- drawing primitives ----

    // A new wire vertex at the position; listed in `vertices`; the bounds take it.
    std::uint32_t addVertex(core::Vec2 position);
    // A new component of the type with the orientation as transfo, moved so that its pin 0 lies exactly
    // on the position; listed in `components`. Returns the pin-0 vertex. A type without pins throws
    // std::out_of_range (the component stays).
    std::uint32_t addComponent(ComponentType type, std::uint8_t orientation, core::Vec2 position);
    // One segment between two vertices, once per pair in either order; nothing for InvalidIndex or for
    // a vertex and itself.
    void wire(std::uint32_t a, std::uint32_t b);
    // A Vcc (supply) or Gnd symbol for the vertex, hung by hangAll: `rail_offset` above or below it where
    // its wire touches no other net.
    void tieToRail(std::uint32_t vertex, bool supply);
    // A wire from `from` to `to`, through a corner at (to.x, from.y) with horizontalFirst or at
    // (from.x, to.y) without it when the two differ in both coordinates.
    void connectL(std::uint32_t from, std::uint32_t to, bool horizontalFirst);
    void extendBounds(core::Vec2 position);
    // Moves the component with all its pins so that pin `pin` lies on the target (only along x with
    // horizontalOnly); nothing when it has no such pin or is there already.
    void movePinTo(std::uint32_t component, std::uint32_t pin, bool horizontalOnly, core::Vec2 target);
    // Vertex positions compared by one coordinate; sort with std::stable_sort.
    bool lessX(std::uint32_t a, std::uint32_t b) const;
    bool lessY(std::uint32_t a, std::uint32_t b) const;

    // ---- rail symbols and pull resistors hung last (netlist_import_hangings.cpp) ----

    // Asks for a symbol of the type (Gnd, Vcc, GndR or VccR) on the vertex; nothing for InvalidIndex.
    // `pulled`: the net a pull resistor pulls, when an instance may yet join it to a rail.
    void hang(std::uint32_t vertex, ComponentType type, const std::string& pulled = {});
    // Draws every symbol asked for, in order, each where its wire touches nothing of another net nor the
    // line of a marker still to come (an Input marker's to the left of everything).
    void hangAll(const std::vector<PortMarker>& markers = {});
    // Where a symbol of the type hung from the point `from` of its net touches nothing of another net:
    // `rail_offset` above it (supply, pull-up) or below it (ground, pull-down), else from half a track
    // spacing beside it; with `wide` also sideways, the other way and further or nearer. None when
    // nothing is clear.
    // With `exact` (a replay, whose wires may slant and lie on any layer) a spot is also free of every
    // other net by the level's spatial index.
    std::optional<HangSpot> hangSpot(const Clearance& clearance, core::Vec2 from, ComponentType type,
                                     bool wide, NetClearance* exact = nullptr) const;
    // Draws the symbol at the spot, wired to the vertex, and takes its wires into the clearance.
    void hangAt(Clearance& clearance, std::uint32_t vertex, ComponentType type, const HangSpot& spot);
    // Where no spot of hangSpot is clear: the symbol further out, on a pin the level's index finds free
    // and reached by a short path it allows; the usual spot only when none is.
    void hangApart(Clearance& clearance, std::uint32_t vertex, ComponentType type);
    // The spot of a symbol hung straight from `from` the usual way, whatever lies there.
    HangSpot usualSpot(core::Vec2 from, ComponentType type) const;
    // Draws a rail symbol where splitPowerLines would redraw it for the vertex, when that spot is clear.
    bool hangWhereSplit(Clearance& clearance, const Hanging& hanging, NetClearance* exact = nullptr);

    // ---- gate stacks ----
    // Boxes are a left column a, top row b, width w and height h on the layout grid.

    // The part's size: its series-parallel root's, else one column per transistor and the rows of the
    // transistors and of the net lines below them.
    BoxSize measurePart(const morl::netlist::PullNetwork& part) const;
    // A transistor node is 1 by 1 + gate_track_rows; series stacks its children, parallel lines them up.
    // Throws std::out_of_range for a node index beyond the list.
    BoxSize sizeOfNode(const std::vector<morl::netlist::SpNode>& nodes, std::uint32_t node) const;
    // The part's nodes with the children of every series node listed as the part is drawn from the top:
    // the supply side first in a pull-up part, the output side first in a pull-down part. The analysis's
    // order when the tree does not run between the part's rail and output.
    std::vector<morl::netlist::SpNode> nodesInDrawingOrder(const morl::netlist::PullNetwork& part) const;
    // Draws the node in its box: series children one below the other, parallel children side by side
    // between two buses whose points gather in `points` and `buses`.
    Terminals drawSeriesParallel(const std::vector<morl::netlist::SpNode>& nodes, std::uint32_t node, float a,
                                 float b, float w, float h);
    // A part without series-parallel form: its transistors in one row from column a, every channel
    // terminal dropped onto a line per inner net; warns. One terminal is the output net's line.
    Terminals drawUnstructured(const morl::netlist::PullNetwork& part, float a, float b);
    // Transistor t, both of whose channel ends are rails, alone in column a from row b, each end tied to
    // its rail as an unstructured row ties them.
    void drawBetweenRails(std::uint64_t t, float a, float b);
    // A channel end on a rail tied to its symbol; one that would lie beyond the other end (ground on the
    // upper end, supply on the lower) is tied from beside the column, at x.
    void tieChannelEnd(std::uint32_t terminal, bool lower, bool supply, float x);
    // The x where a part drawn without a stack from column a, whose gate pins lie `gateReach` left of
    // their column lines, rises from its line of the stack's output net to the output node at `nodeX`:
    // in the column under the node, between the gate pins and the drops of the upper channel ends, where
    // no other wire of the row runs.
    float ownOutputRiseX(float a, float nodeX, float gateReach) const;
    // Places transistor t centred in its box (pin 1 on the centre line) and records its gate input.
    // Returns (pin 2, pin 1).
    Terminals placeTransistor(std::uint64_t t, float a, float b, float w, float h);
    // Joins the points lying on each pending bus from left to right, then forgets the buses.
    void joinBuses();
    // The key of a position in `points`: both coordinates snapped to a fine grid, so that one point is
    // never two keys. Inline: the clearance keys every vertex of a drawing.
    static std::pair<float, float> pointKey(core::Vec2 position) {
        constexpr float grid = 1024.0f; // far below any distance the layout uses
        return {std::round(position.x * grid) / grid, std::round(position.y * grid) / grid};
    }
    // The definition's inputs as a set, built on first use so that each part looks its nets up in it.
    const std::set<std::string>& inputNames();
    std::optional<std::set<std::string>> input_names;
    // The definition's terminal nets (morl::netlist::boundaryNets), built on first use; views into it.
    std::optional<std::unordered_set<std::string_view>> boundary_nets;

    // ---- gate routing ----

    // The sets of non-rail gate nets on each transistor row of the subtree, top row first. Throws
    // std::out_of_range for a node index beyond the list.
    std::vector<std::set<std::string>> gateNetRows(const std::vector<morl::netlist::SpNode>& nodes,
                                                   std::uint32_t node) const;
    // The largest row set of the part as drawn; 0 without rows.
    std::uint32_t gateNetRowWidth(const morl::netlist::PullNetwork& part) const;
    // The places routeGates gives the nets of these gate inputs and laned lines.
    GatePlan planGates(const std::vector<GateInput>& gates, const std::vector<GateInput>& lines) const;
    // Wires every gate (with route_gates) and every line of `line_inputs` to a routing track of its net
    // below the stacks, with the output stubs, the joins to the wiring tracks and the anchors of the nets
    // that have none yet. Draws `gate_plan` when the driver made one.
    void routeGates();

    // ---- collection steps ----

    // `placeable` and `pin_hookups` for the definition's instances; reads `instance_slots` and the
    // channel tables, adds the instance outputs that are not inputs of the definition to `driven_nets`.
    void collectPinHookups();
    // Appends the marker of one declared port (type Input, Output or IO) to the collection: on its net
    // (`port_nets` tells it for a port a flattened cell joined to another port or a rail; beside that
    // port's marker), on a rail symbol for a port named like a rail, or alone (with a warning) when
    // nothing in the definition is connected to it.
    void collectPort(const std::string& name, ComponentType type, PortCollection& collection);
    // A new wire vertex below everything drawn, for a port marker that has no net of its own to sit on.
    std::uint32_t loneVertex();

    // ---- positional replay (netlist_import_positional.cpp) ----

    // Draws the definition where its positional block puts devices, markers, wires and vias, with rail
    // symbols on unwired rail pins and the pulls at their nets' anchors; true when a device was placed.
    // A declared port without a '.pin' line hangs its marker from its net. A coordinate that is not
    // finite or too large ends it before anything is drawn, with an error.
    bool replayLayout();
    // The vertex of one block point, InvalidIndex (and a warning) for a pin the replay has not placed;
    // a coordinate (plus origin) takes the vertex recorded there or a new wire vertex.
    std::uint32_t wirePointVertex(const morl::netlist::WirePoint& point);
    // The net the last wire reaching the device's pin belonged to; empty when none reached it.
    std::string pinNet(const std::string& device, std::uint32_t pin) const;
    // Joins the pieces each signal net was drawn in (a block whose nets ran through groups has only the
    // wires outside them), each further piece to the ones before by a wire kept off other nets where
    // one is found. `drawn` holds per net the vertices drawn for it.
    void joinPieces(const std::map<std::string, std::vector<std::uint32_t>>& drawn);
};

// importNetlist with the placement step given (the public entry passes Importer::place).
NetlistImportResult importNetlist(Context& context, const morl::netlist::Netlist& netlist,
                                  const NetlistImportOptions& options, const PlaceStep& place);

} // namespace editor::detail
