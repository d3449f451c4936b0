// One drawing level: the root drawing or the contents of a group definition. A context owns its
// vertices, segments and components by value and is owned by its workspace.
//
// Contents
//   Fields           the element vectors, the camera kept for the level, revision, serial, spatial index
//   Counting         countVertices, countSegments, countComponents
//   Vertices, wires  addVertex, removeVertex, addSegment, removeSegment, connectVertices, hasWireBetween
//   Components       addComponent, moveComponent, removeComponent, invertSelectedPowerLines,
//                    invertSelectedTransistors
//   Editability      isEditable (through the workspace's trace layers), holdsUneditableWire
//   Nets             floodNet, net, netName, setNetName, netTable, nets, namedNets, segmentNet, railFlags
//   Selection        the selection flags, flood fills, layer moves, collectConnected
//   Geometric edits  nearest and picked wires, splitting, merging, deleting, turning and scaling the
//                    selection
//   Power lines      refactorPowerLines, refactorGndLines, refactorVccLines
//   Bitmap           bounds, toBitmap, fromBitmap, vertexAt, connectPoints, sameTopology,
//                    countSelectedComponents; the free function rotate
//   Copies           selection, duplicateSelection, duplicateLinked, duplicateIndependent, cloneGroup,
//                    cloneContext, dissolveSelectedVertices
//
// Rules every operation keeps (scripts can break them through the raw fields):
//   - Slots never move. Removal resets a slot to the free value (`_index` InvalidIndex); vertices and
//     segments reuse the lowest free slot, components the highest; the vectors never shrink.
//   - Connectivity is stored on both sides: a segment names its ends, and each end vertex holds the
//     reference (segment, Wire) once per end; each pin vertex holds (component, its type).
//   - `revision` rises by one at the start of each structural operation, also when it then refuses.
//     Code that frees a slot by writing the vectors directly must raise `revision` too: the slot
//     search trusts what it learned at the current revision.
//   - Element access by index is checked: an index past a vector throws std::out_of_range, before
//     anything changed.
//   - A `Vertex&` into a vector dies when that vector appends; re-index after any add.
#pragma once

#include "editor/elements.h"
#include "editor/net.h"
#include "editor/selection.h"
#include "editor/spatial_index.h"

#include "core/geometry.h"
#include "core/image.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace editor {

class NetClearance;
class Workspace;

class Context {
public:
    // An empty level with revision 1 and a new process-wide serial.
    Context(Workspace& workspace, std::uint32_t index, std::uint32_t parent);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    std::vector<Vertex> vertices;
    std::vector<Segment> segments;
    std::vector<Component> components;
    core::Vec2 view_pos;        // camera position kept for this level
    float zoom = 1.0f;          // camera zoom kept for this level
    std::uint64_t revision = 1; // edit counter; caches and the unsaved-changes test compare it
    std::uint64_t serial = 0;   // unique per context object in the process (tests compare, never expect)
    SpatialIndex spatial;       // bring up to date with spatial.update(*this, revision)
    Workspace* workspace;       // owner; never null
    std::uint32_t index;        // position in the workspace's context table
    std::uint32_t parent;       // the context it was created under; InvalidIndex for the root

    // Raises the revision by one after the vectors were rewritten directly (undo, redo): what the slot
    // searches learned before is forgotten, and caches rebuild.
    void bumpRevision() { ++revision; }

    // Numbers of valid elements (free slots not counted).
    std::uint32_t countVertices() const;
    std::uint32_t countSegments() const;
    std::uint32_t countComponents() const;

    // A new empty vertex in the lowest free slot (which keeps what its removal left, only `_index`
    // set) or appended.
    std::uint32_t addVertex();
    // Removes a wire vertex with all its segments (the far ends stay, without the references); false,
    // and nothing removed, for a pin vertex.
    bool removeVertex(std::uint32_t v);
    // A new segment with a = b = 0 in the lowest free slot or appended; the caller sets the ends and
    // registers the references.
    std::uint32_t addSegment();
    // Unregisters the segment from both ends and frees it; the ends stay. False for a free slot.
    bool removeSegment(std::uint32_t s);
    // Adds a segment from v1_idx to v2_idx and registers it at both; returns its index. InvalidIndex
    // fails the precondition; both indices are checked before anything changes.
    std::uint32_t connectVertices(std::uint32_t v1_idx, std::uint32_t v2_idx);
    // True when some segment referenced by vertex a joins a and b in either order (free segments are
    // not skipped).
    bool hasWireBetween(std::uint32_t a, std::uint32_t b) const;

    // A component of the type at pos in orientation transfo (0 to 7) in the highest free slot (or
    // appended), with one new pin vertex per pin of its library entry at pos + pin offset × the
    // workspace's unit, each holding (component, type). A Group gets no pins; with newGroup also a new
    // definition (box 1, 1, 1, 1) and a new context under the workspace's current context. A type past
    // the library or an orientation above 7 throws std::out_of_range before a slot is taken.
    std::uint32_t addComponent(ComponentType type, core::Vec2 pos, std::uint8_t transfo, bool newGroup);
    // Places the component at pos and moves its pin vertices by the same offset; nothing is snapped and
    // `pos_t` stays. A free slot changes only the revision.
    void moveComponent(std::uint32_t n, core::Vec2 pos);
    // Puts pin `pin` of component n on vertex v, as a file puts the pins of several components on one
    // point: v keeps its place and gains n's reference, and the pin's own vertex loses it, going when
    // nothing else is there. The copies use it to join what shared a point. An index past its vector
    // throws std::out_of_range before anything changes.
    void sharePin(std::uint32_t n, std::size_t pin, std::uint32_t v);
    // Component n is a copy whose pins stand for `oldPins` (as many as both have): each old pin not in
    // `vertexMap` yet maps to n's pin; one mapped already, a point several copied pins shared, has n's
    // pin share its vertex (sharePin). Every copy of elements goes through it, so joins stay joins.
    void mapCopiedPins(std::uint32_t n, const std::vector<std::uint32_t>& oldPins,
                       std::map<std::uint32_t, std::uint32_t>& vertexMap);
    // Removes the component and its pin vertices with their wires (a pin another component still uses
    // stays). The last placement of a group also frees its contents' context (never the root or this
    // level; the current context falls back to the root) and its definition, with the definition's
    // generated thumbnail. False for a free slot.
    bool removeComponent(std::uint32_t n);
    // Gnd <-> Vcc, and Nmos <-> Pmos, on every selected editable component; the pin references of each
    // such component move to the end of their lists. No revision rise: the calling command records it.
    void invertSelectedPowerLines();
    void invertSelectedTransistors();

    // The workspace's editability tests applied to this context.
    bool isEditable(const Vertex& v) const;
    bool isEditable(const Component& c) const;
    // A valid wire on a hidden or locked layer ends at v (references past the wires skipped): the edits
    // leave such a wire's ends where they are, a pin's included.
    bool holdsUneditableWire(const Vertex& v) const;

    // --- Nets (context_nets.cpp) ---------------------------------------------------------------
    // All but setNetName only read the context. A start vertex out of range or free gives the empty
    // net (netName: "").

    // The net of one vertex, flooded over the wires with the caller's visited bits (one per vertex
    // slot, grown to the vertex count when shorter) so that several floods can share them; vertices
    // already visited are not entered again.
    Net floodNet(std::uint32_t start, std::vector<bool>& visited) const;
    // The net of a vertex; with MergeRails, when it touches a Gnd or Vcc, the merged rail net.
    Net net(std::uint32_t v, NetMerge merge) const;
    // The name of the vertex's net: its lowest-index named vertex's name, or "".
    std::string netName(std::uint32_t v) const;
    // Clears every name in the vertex's net and stores `name` (when not empty) on that vertex alone;
    // raises the revision. Nothing at all for a vertex out of range or free.
    void setNetName(std::uint32_t v, const std::string& name);
    // Every net at once, rows ordered by their lowest vertex.
    NetTable netTable(NetMerge merge) const;
    // netTable(Separate) unpacked, one Net per row, in row order.
    std::vector<Net> nets() const;
    // One net per named vertex not covered by an earlier one, in vertex order; unnamed nets left out.
    std::vector<Net> namedNets() const;
    // The net of the segment's end a (Separate); the empty net for a segment out of range or free.
    Net segmentNet(std::uint32_t s) const;
    // Which rails and pulls the component indices name; indices out of range and free slots skipped.
    RailFlags railFlags(std::vector<std::uint32_t>::const_iterator first,
                        std::vector<std::uint32_t>::const_iterator last) const;
    RailFlags railFlags(const Net& net) const;
    // --- end of nets ------------------------------------------------------------------------------
    // ---- Selection and flood fills -------------------------------------------------------------
    // None of these raises the revision. Elements on hidden or locked layers are never selected, but
    // can always be deselected. A component's pins follow its `selected` flag in `selected_component`
    // (a pin past the vertex vector throws std::out_of_range).

    // Every valid wire vertex: selected when select and editable; deselected without select.
    void verticesSelectAll(bool select);
    // Every valid wire vertex: a selected one is deselected, an unselected editable one selected.
    void verticesToggleSelection();
    // Every valid component: with select only the editable ones are selected; without, all deselected.
    void componentsSelectAll(bool select);
    // Every valid component: a selected one is deselected, an unselected editable one selected; the
    // pins of each changed component also lose `selected`.
    void componentsToggleSelection();
    // The listed vertices as selectVertex; an index past the vector throws, free slots and pins are
    // skipped.
    void selectVertices(const std::vector<std::uint32_t>& list, bool select);
    // A valid wire vertex: selected when select and editable, deselected without; anything else stays.
    void selectVertex(Vertex& v, bool select);
    // Clears the whole selection, then selects the listed valid editable wire vertices; indices past
    // the vector are skipped.
    void selectVerticesOnly(const std::vector<std::uint32_t>& list);
    // The listed components as selectComponent (slot validity is not tested); an index past the vector
    // throws.
    void selectComponents(const std::vector<std::uint32_t>& list, bool select);
    // Selecting needs the component to be editable (else nothing happens); deselecting always works.
    void selectComponent(Component& c, bool select);
    // True when some valid selected component is a Group.
    bool hasSelectedGroup() const;
    // Clears `visited` on every vertex, free slots included.
    void clearVisitedFlag();

    struct LayerMoveCount {
        std::uint32_t wires = 0;
        std::uint32_t components = 0;
    };
    // Puts on the layer every valid editable wire whose two ends are selected (as wire vertices or as
    // pins) and every valid selected editable component; counts those whose layer changed.
    LayerMoveCount moveSelectionToLayer(std::uint32_t layer);

    // Depth-first walk over valid wires from start, whatever their layer; components are not crossed.
    // Marks `visited` and skips what is already marked (callers clear it first). The visitor may grow
    // the element vectors: the walk looks the vertex up again afterwards. An index past the vertex
    // vector throws std::out_of_range.
    void floodfill(std::uint32_t start, const std::function<void(Vertex&)>& visitor);
    // The same walk; a false result from the visitor ends it at once.
    void floodfillWhile(std::uint32_t start, const std::function<bool(Vertex&)>& visitor);
    // Clears `visited`, then puts every editable wire of the piece reached from start on the layer;
    // returns how many changed layer.
    std::uint32_t floodfillLayer(std::uint32_t start, std::uint32_t layer);
    // Selects the circuit path through component c: wires, rails and transistors entered through a
    // channel end (never through the gate); inputs, outputs, ports and groups stop it. Then deselects
    // dangling selected wire stubs anywhere in the level, and appends the selected wire vertices and
    // components of the path, each ascending (the lists are not cleared).
    void collectConnected(std::uint32_t c, std::vector<std::uint32_t>& verticesOut,
                          std::vector<std::uint32_t>& componentsOut);

    // ---- Geometric edits -----------------------------------------------------------------------
    // Vertices are judged "selected, editable" as wire vertices are selected; components likewise.

    // The point of the segment nearest to p (its first end for a segment of zero length), and the
    // distance to it. The ends are range-checked.
    core::Vec2 closestPointOnSegment(const Segment& s, core::Vec2 p) const;
    float distanceToSegment(const Segment& s, core::Vec2 p) const;

    // The pointers below point into `segments`: they die when that vector appends.
    struct SegmentDistance {
        Segment* segment = nullptr; // null when nothing qualified
        float distance = 0.0f;
    };
    // The valid segment nearest to vertex v that does not end at v (ties: the lower index), when its
    // distance is strictly below limit. Editability is not tested.
    SegmentDistance nearestSegment(std::uint32_t v, float limit);
    // The editable segment nearest to p (ties: the first found) when strictly closer than radius; null
    // otherwise. Uses the spatial index, brought up to date for the current revision.
    Segment* pickSegment(core::Vec2 p, float radius);

    // Splits segment s at p: a new vertex at p ends s, and a new segment (with s's colour and layer)
    // runs from it to s's old second end. The new vertex holds the new segment's reference, then s's.
    // Returns the new vertex. An index past the vector or a free slot throws std::out_of_range before
    // anything changes.
    std::uint32_t splitSegment(std::uint32_t s, core::Vec2 p);
    std::uint32_t splitSegmentInHalf(std::uint32_t s);

    // Moves drop's wires to keep (keep's position stays), except those joining the two, then removes
    // drop with them. A pin vertex drop stays, with its components and the wires to keep; the result is
    // removeVertex's. Merging a vertex into itself changes nothing and returns false.
    bool mergeVertex(std::uint32_t keep, std::uint32_t drop);
    // Merges every selected editable vertex into the first one (lowest index). Here and in the edits
    // below a vertex that a wire on a hidden or locked layer ends on (a pin too) is left out: such a wire
    // keeps its ends.
    void mergeSelectedVertices();
    // Merges selected editable vertices at one position (to 1/1024 unit) into the lowest index.
    void mergeDuplicateVertices();
    // Removes every selected editable wire that joins the same two selected wire vertices as a wire of
    // lower index, printing each removed index and a newline on standard output.
    void mergeDuplicateSegments();
    // Merges selected editable components of one type, orientation and position (and, for groups, one
    // definition and contents) into the lowest index: the duplicate's wires move to the kept pins
    // unless they would repeat a connection there, then the duplicate is removed. A duplicate that a wire
    // on a hidden or locked layer ends on stays as it is.
    void mergeDuplicateComponents();
    // Moves each selected editable wire vertex lying closer than 0.01 to an editable wire it does not
    // end on onto that wire, which is split there; prints "log: join vertex <n> to segment <s>" for
    // each. Wires on hidden or locked layers are neither split nor joined to.
    void joinSelectedVerticesToSegments();
    // Removes the selected editable vertices with their wires, then the selected editable components.
    // A pin vertex that a wire on a hidden or locked layer ends on stays with its wires, as a pin
    // another component shares does: deleting never reaches into such a layer.
    void deleteSelection();

    // Turn or mirror the selected editable vertices and components about the centre (or the line);
    // every moved position is snapped to the grid, the pins of a selected component move with it
    // whatever their own flags (each vertex once), and orientations follow. One revision rise each.
    void rotateSelectionCw(core::Vec2 centre);
    void rotateSelectionCcw(core::Vec2 centre);
    void flipSelectionHorizontal(float x);
    void flipSelectionVertical(core::Vec2 centre); // mirror line y = centre.y
    // Multiplies the positions of the selected editable wire vertices and components by factor (about
    // the origin); pins move with their component. Nothing is snapped, orientations stay.
    void scaleSelection(float factor);

    // ---- Power lines ---------------------------------------------------------------------------
    // Replaces the power nets reached from the selected editable components of type rail: their
    // selected rails of that type and selected wire vertices (with their wires) go, and each selected
    // component pin the net fed gets a new rail three grid steps away joined by one wire. What lies on
    // a hidden or locked layer keeps its circuit: its wires stay with the points they end on, its
    // rails stay, each pin of its other components that the net reaches gets a rail as a selected one
    // does, and a net that also holds a rail of the other kind is left whole when it holds such a
    // component. Nothing changes without such a rail.
    // A rail type without pins throws std::out_of_range before any change.
    void refactorPowerLines(ComponentType rail);
    // Each kind in turn, as above, with one look at the level for all of them.
    void refactorPowerLines(std::initializer_list<ComponentType> rails);
    void refactorGndLines();
    void refactorVccLines();
    // Where refactorPowerLines puts the rail it draws for pin vertex `u` of component `k`: the rail's
    // position and orientation (quarter turns: 0 left, 1 up, 2 right, 3 down); none when it draws none.
    bool refactoredRail(const Component& k, std::uint32_t u, core::Vec2& position,
                        std::uint8_t& orientation) const;

    // --- Bitmap export and import, topology (ctx_bitmap_export.cpp) ------------------------------
    // A picture holds one pixel per grid step (the workspace's `grid`, s) on export and stands for
    // 3s units per pixel on import. Colours: black empty, orange (255, 128, 0) wires and leads, brown
    // (128, 64, 0) two wires crossing without joining, green transistor centres (Nmos 0, 128, 0;
    // Pmos 0, 255, 0), one marker pixel per input (255, 255, 0), output (191, 0, 191), Gnd
    // (0, 128, 255), Vcc (255, 0, 0), pull-down (0, 64, 128) and pull-up (128, 0, 0); all opaque.

    // (minimum, maximum) over the valid vertices and the valid Input, Output, Gnd, Vcc, GndR and VccR
    // components, widened by `margin` on every side; ((0, 0), (0, 0)) without a valid vertex.
    std::pair<core::Vec2, core::Vec2> bounds(float margin) const;
    // The picture of this level, with at least two black rows and columns around its bounds. Writes
    // "<column>,<row>" on standard output for each lead marker drawn. Mirrored components are drawn
    // as their unmirrored quarter turn. Bounds that are not finite, or a picture beyond core::Image's
    // limits, throw std::length_error before anything is drawn or written.
    core::Image toBitmap() const;
    // Adds the rails, pulls, transistors and wires read from the picture (3s units per pixel) through
    // this level's own operations; existing elements stay. Any picture is accepted: other colours end
    // wires, pixels outside count as black, an empty picture adds nothing.
    void fromBitmap(const core::Image& picture);
    // The first valid vertex, in index order, at p (coordinates equal, or closer than the smallest
    // normal float); otherwise a new vertex placed at p.
    std::uint32_t vertexAt(core::Vec2 p);
    // Joins vertexAt(a) and vertexAt(b), in that order, by a new registered segment.
    struct Connection {
        std::uint32_t a = InvalidIndex;
        std::uint32_t b = InvalidIndex;
        std::uint32_t segment = InvalidIndex;
    };
    Connection connectPoints(core::Vec2 a, core::Vec2 b);
    // True when both levels have the same elements slot by slot, compared as the elements' operator==
    // does (positions, names and flags play no part). Vectors of different lengths must hold equal
    // numbers of valid elements and are compared over the shorter length. A valid Group on either
    // side makes it false.
    bool sameTopology(const Context& other) const;
    // Valid components whose selected flag is set.
    std::uint32_t countSelectedComponents() const;
    // --- end of bitmap ----------------------------------------------------------------------------
    // ---- Copies: duplicating the selection, cloning groups (context_duplicate_selection.cpp) --------
    // None records history. Cloning a level whose nested placements lead back to a level on the way
    // (a group placed inside its own contents) throws std::runtime_error
    // "Context::cloneContext: invalid source" before anything is added, as does a placement of an
    // empty context slot; a context index past the table throws std::out_of_range.

    // The selected editable wire vertices and components, and the wires with both ends inside on a
    // visible unlocked layer. Reads only.
    Selection selection() const;
    // Copies the selection into this level on top of itself, with the wires between selected elements;
    // copied pins that shared a vertex share one. The copies become the selection and the sources are
    // deselected. Placements are copied as new cells (cloned definition and contents). Names are not
    // copied.
    void duplicateSelection();
    // A second placement of component c's definition and contents in target, with the name and new
    // unwired pins on the source's pins; InvalidIndex, with nothing added, for anything but a usable
    // placement.
    std::uint32_t duplicateLinked(std::uint32_t c, Context& target);
    // A plain copy of component c in target without its name (a placement as a new cell); the
    // selection flags of its pins move to the copy's pins.
    std::uint32_t duplicateIndependent(std::uint32_t c, Context& target);
    // A copy of definition d in a new slot; a library icon is shared, a generated thumbnail is not.
    // InvalidIndex throws std::runtime_error "Context::cloneGroup: invalid source".
    std::uint32_t cloneGroup(std::uint32_t d);
    // A deep copy of this level, slot for slot, under parent: nested placements keep their definitions
    // and get copies of their contents. View, zoom and revision are those of a new level.
    std::uint32_t cloneContext(std::uint32_t parent);
    // Replaces each selected editable wire vertex with exactly two wires by one wire between their far
    // ends (the larger colour, the first wire's layer), in index order.
    void dissolveSelectedVertices();

private:
    // What the slot search learned: no free slot lies below `bound` (vertices, segments) or at or
    // above it (components). Trusted only while the revision and the vector's size are those it was
    // learned at; any other change makes the next search scan the whole vector.
    struct SlotHint {
        std::uint64_t revision = 0;
        std::size_t size = 0;
        std::uint32_t bound = 0;
    };
    static bool trusted(const SlotHint& hint, std::uint64_t revision, std::size_t size) {
        return hint.revision == revision && hint.size == size;
    }
    // refactorPowerLines for one kind, asking `clearance` (held) where its rails may stand.
    void refactorRail(ComponentType rail, NetClearance& clearance);
    // removeComponent; with keepUneditableWires, a pin vertex that holds a wire on a hidden or locked
    // layer also stays, a wire vertex now (its component selection flag cleared).
    bool removeComponent(std::uint32_t n, bool keepUneditableWires);
    // Raises the revision by one, carrying the hints that were trusted before.
    void raiseRevision();
    void noteFreedVertex(std::uint32_t v);
    void noteFreedSegment(std::uint32_t s);
    void noteFreedComponent(std::uint32_t n);

    SlotHint vertexHint_;
    SlotHint segmentHint_;
    SlotHint componentHint_;
};

// The complex product d·v: v turned by the direction d ((0, 1) turns (1, 0) to point down).
core::Vec2 rotate(core::Vec2 d, core::Vec2 v);

} // namespace editor
