// The workspace: the table of drawing levels (contexts), the current one and its path, the group
// definitions and their thumbnails, the icon images, the trace layers, the component type library and
// the snapping settings. It is the camera of the current context. The document derives from it.
//
// Contents
//   TraceLayer, Thumbnail   records of the trace layer list and the thumbnail lists
//   Workspace               the tables (member order is fixed: later parts only add), the context,
//                           definition and thumbnail slots, snapping, the current context and moving
//                           between levels, hit testing, editability, placements
//   Checks, instances       enumerateInstances, groupHasPins, pinlessPlacementNotes, checkLayers,
//                           checkJunctions
//   Group pins              generateGroupIo, rebuildGroupIo, syncPlacementPins, repositionPlacementPins,
//                           scaleGroupPlacement, groupPortsChanged, syncGroupPorts
//   reachableContexts       the contexts reachable from the root through Group placements
#pragma once

#include "editor/camera.h"
#include "editor/component_table.h"
#include "editor/context.h"
#include "editor/elements.h"
#include "editor/group_def.h"
#include "editor/instances.h"
#include "editor/junction_check.h"
#include "editor/layer_check.h"

#include "core/geometry.h"
#include "core/image.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace editor {

// The colours given to new trace layers, packed as TraceLayer::color (alpha 255).
inline constexpr std::uint32_t layerPalette[9] = {0xff0080ffu, 0xff808080u, 0xffffff00u,
                                                  0xff00ff00u, 0xffff00ffu, 0xff00ffffu,
                                                  0xffff8000u, 0xffff40a0u, 0xffebebebu};

struct TraceLayer {
    std::string name;
    std::uint32_t color = 0xff0080ffu; // packed RGBA, red in the lowest byte
    bool visible = true;
    bool locked = false;             // with `visible`, decides whether elements on the layer are editable
    std::uint32_t id = InvalidIndex; // the layer's position in the list
    // Who the layer is across copies of the list, for undo to keep each layer's flags with it; 0 until
    // a history record first takes note of the layer. Not saved.
    std::uint64_t serial = 0;
};

// A picture of a group (or of the icon library).
struct Thumbnail {
    // Own position in `thumbnails`, InvalidIndex marking a free slot; always InvalidIndex in `icons`.
    std::uint32_t index = InvalidIndex;
    core::Image image;
    std::uint8_t flag = 0;        // carried along with the entry
    std::uint32_t generation = 0; // raised whenever the image is replaced (texture caches)
};

// Moving between levels: only enterGroup and leaveGroup keep each level's camera (stored into the
// level left, taken from the level entered); setCurrentContext and showContext leave the camera alone.
// Every change of the current context ends with contextChanged.
class Workspace : public Camera {
public:
    // Stores the asset root, makes the root context (index 0, parent InvalidIndex) current and loads
    // the component library from assetRoot + "assets/vector/"; the library's exceptions propagate.
    explicit Workspace(const std::string& assetRoot);
    virtual ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::string assetRoot; // folder the assets are read from, with its trailing '/' (or empty)

    ComponentTable componentTable;
    std::vector<Thumbnail> icons;                   // icon library images, by icon id
    std::vector<Thumbnail> thumbnails;              // group pictures; `index` InvalidIndex = free slot
    std::vector<std::unique_ptr<Context>> contexts; // position = context index; null = free slot
    Context* current = nullptr;                     // never null after construction
    std::vector<TraceLayer> trace_layers;
    std::uint32_t currentLayer = 0;         // position of the current trace layer
    std::vector<GroupDef> group_defs;       // position = definition index; `index` InvalidIndex = free slot
    std::vector<std::uint32_t> contextPath; // Group component indices from the root down to `current`
    float unit = 32.0f;                     // drawing units per component unit
    bool snap = true;
    std::int32_t grid = 16; // snapping step in drawing units

    // Raised by edits the context revisions do not count (trace layer list changes, moving elements
    // between layers, inversions), so the unsaved-changes test sees them.
    std::uint64_t unrevisedChanges = 0;

    // Called after the current context changed; empty here.
    virtual void contextChanged() {}

    // The layer at that position; the first layer for a position past the end; one shared default
    // layer (visible, unlocked, id InvalidIndex) when the list is empty.
    const TraceLayer& traceLayer(std::uint32_t position) const;
    // The point rounded to the nearest grid multiple (halves away from zero) when snapping is on and
    // the step is positive; otherwise the point itself.
    core::Vec2 snapToGrid(core::Vec2 p) const;
    // Makes context `index` current with the path, then calls contextChanged; nothing when the index
    // is past the table or names a free slot.
    void setCurrentContext(std::uint32_t index, const std::vector<std::uint32_t>& path);
    // A definition slot for a new group: the lowest free one (its other fields as freeing left them)
    // or a default one appended.
    std::uint32_t addGroupDef();
    // A new empty context under `parent` (InvalidIndex allowed) in the lowest null slot or appended.
    std::uint32_t addContext(std::uint32_t parent);
    // Stores a group picture in the lowest free slot (which takes its image, flag and generation) or
    // appended; returns its index.
    std::uint32_t addThumbnail(Thumbnail thumbnail);

    // --- Trace layer list (trace_layers.cpp) ---------------------------------------------------
    // Every operation leaves each layer's id equal to its position. The renumbering ones rewrite the
    // `layer` of the live wires and components of every context whose value is in range; values
    // already out of range are left alone (they read as layer 0).

    // Appends a visible, unlocked layer; returns its position.
    std::uint32_t addTraceLayer(const std::string& name, std::uint32_t color);
    // Appends "layer N" with the lowest N not taken, in the first palette colour (red, green and blue
    // compared) no layer uses, else palette entry (layer count mod 9).
    std::uint32_t newTraceLayer();
    // Removes layer r; its elements go to layer 0, later ones move down by one, as does currentLayer
    // (which becomes 0 when it was out of range). False, nothing changed, for the only layer or r out
    // of range. The counters, when given, are zeroed first and then receive the wires and components
    // that were on the removed layer.
    bool removeTraceLayer(std::uint32_t r, std::uint32_t* wires = nullptr,
                          std::uint32_t* components = nullptr);
    // Moves layer a to position b, renumbering elements and currentLayer with it; false for a position
    // out of range, true without change for a == b.
    bool moveTraceLayer(std::uint32_t a, std::uint32_t b);
    // Only with no layer at all: one layer per distinct wire colour index (first appearance order over
    // contexts and wires; a single 0 without wires), named "layer 1", "layer 2"... in the palette
    // colour of that index (default colour above 8); each wire goes to the layer of its colour index.
    void ensureTraceLayers();

    // --- Moving between levels (workspace_levels.cpp) -------------------------------------------

    // Stores the camera into the current context, then, when c is a valid Group placement naming a
    // definition and a live context, pushes c onto the path, makes that context current with its own
    // camera and returns true. Otherwise false with path and current context unchanged.
    bool enterGroup(const Component& c);
    // Stores the camera into the current context, then moves up one level and takes its camera; when
    // the path above no longer resolves, lands in the root with an empty path. False at the root (and
    // when there is no root to land in).
    bool leaveGroup();
    // The context reached from the root through the placements of `contextPath`; null when a step
    // does not lead to a live context. Never throws.
    Context* resolveContextPath() const;
    // One definition name per level of `contextPath` (empty for a placement without definition), as
    // far as the path leads; a definition index past `group_defs` throws std::out_of_range.
    std::vector<std::string> contextPathNames() const;
    // The lowest-index editable component of the current context whose box holds the world point, or
    // InvalidIndex; a Group's box is its definition's (no definition: no box). A definition index past
    // `group_defs`, a type past the library or an orientation above 7 throws std::out_of_range.
    std::uint32_t componentAt(core::Vec2 p) const;
    // Makes the context current with the path of its first instance below the root (empty when it is
    // placed nowhere); nothing for null.
    void showContext(Context* context);
    // The instance row of `contextPath` among the instances below the root; InvalidIndex when none.
    std::uint32_t currentInstance() const;

    // Elements are editable when their trace layer is visible and not locked.
    bool isEditable(const Segment& s) const;
    bool isEditable(const Component& c) const;
    // A pin vertex: when one of its components is valid and editable. A wire vertex: unless one of its
    // valid wires is not; true when the vertex's own index is out of range or free in `context`.
    bool isEditable(const Context& context, const Vertex& v) const;

    // Valid Group components, over all contexts, placing that context (0 for InvalidIndex).
    std::uint32_t countPlacements(std::uint32_t contextIndex) const;
    // Valid Group components, over all contexts, placing that definition (0 for InvalidIndex).
    std::uint32_t countGroupDefPlacements(std::uint32_t groupIndex) const;
    // Per slot of the context table, the number of valid Group components placing it.
    std::vector<std::uint32_t> placementCounts() const;

    // --- Instances and checks (instances.cpp, layer_check.cpp, junction_check.cpp) --------------
    // They only read the contexts. Problems of the drawing become messages or issues, never throws.

    // The instance tree below the root context, with a message per skipped placement: one naming a
    // missing context, one that would contain itself, nesting past instanceDepthLimit, and the
    // instanceRowLimit. An unusable root gives no rows and one message.
    Instances enumerateInstances(std::uint32_t root) const;
    Instances enumerateInstances() const; // below context 0
    // Whether the Group component places a definition with pins: a circuit build leaves out a placement
    // of one without (and everything below it), as it meets nothing.
    bool groupHasPins(const Component& group) const;
    // Per group definition without pins, in index order, one line telling how many transistors its
    // placements below row 0 of `instances` hold, which a circuit build leaves out ("group 'keeper' has
    // no pins: the 2 transistor(s) of its 1 placement(s) take no part in the circuit"). Only the outermost
    // of nested such placements counts, only rows `within` marks (one flag per row; null: every row), and
    // only placements holding transistors.
    std::vector<std::string> pinlessPlacementNotes(const Instances& instances,
                                                   const std::vector<std::uint8_t>* within = nullptr) const;
    // Wires on missing trace layers, bad vias and layers meeting without a via, context by context.
    std::vector<LayerIssue> checkLayers() const;
    // Suspicious pairs of same-layer wires, ordered by context, segmentA, segmentB, each pair once.
    // *counter, when given, receives the number of pair tests made.
    std::vector<JunctionIssue> checkJunctions(std::uint64_t* counter = nullptr) const;
    // --- end of instances and checks --------------------------------------------------------------

    // --- Group definitions and pins (group_def.cpp) ---------------------------------------------
    // A placement is up to date when its pin count equals its definition's; pin vertex i then lies at
    // its position plus (io[i].x1, io[i].y1) and holds the reference (placement, Group). Indices read
    // past their vectors throw std::out_of_range; what changed before stays.

    // The layout of the contents of placement c of the current context, written only to the outputs
    // (low and high first get the definition's box); false, outputs untouched, for anything but a
    // usable placement.
    bool generateGroupIo(std::uint32_t c, core::Vec2& low, core::Vec2& high, std::vector<IoEntry>& io);
    // Lays the definition of placement c of context out anew from its contents and gives this
    // placement fresh pin vertices (wires on the old ones go; a vertex another component uses stays, and
    // one that a wire on a hidden or locked layer ends on stays as a wire vertex with its wires, as in
    // syncPlacementPins).
    // False for a component without a definition or with an empty contents slot.
    bool rebuildGroupIo(Context& context, std::uint32_t c);
    // Stores the pin list in definition d and brings every placement of it up to date: a pin whose
    // component survives keeps its vertex and wires on an up-to-date placement. Returns the placements
    // handled; 0 for a definition index out of range.
    std::uint32_t syncPlacementPins(std::uint32_t d, const std::vector<IoEntry>& io);
    // Moves the pin vertices of every up-to-date placement of d onto its pins; returns how many moved.
    // No revision rise; the spatial index of each touched level is invalidated.
    std::uint32_t repositionPlacementPins(std::uint32_t d);
    // Scales the box and pins of the definition of placement c of the current context by factor (each
    // pin keeps its length) and moves the pins of every up-to-date placement. Nothing for a placement
    // that is not up to date.
    void scaleGroupPlacement(std::uint32_t c, core::Vec2 factor);
    // Whether a definition shown by context k (named with k by some placement) lists other ports than
    // k holds: a pin whose component is gone, is no longer a port (a mirrored or retyped one) or
    // changed direction, or a port of k without a pin. Where a port sits does not count: the group
    // editor lays the pins out.
    bool groupPortsChanged(std::uint32_t k) const;
    // Brings every definition shown by context k back to the ports k holds, and its placements with it
    // (syncPlacementPins, in every context). With ports only removed, the others keep their box and
    // pin geometry; with any port added or changed, the pins are laid out anew. A definition that
    // placements also show with other contents (nested in a copied cell) is left to those: the
    // placements that show k take a copy of it. Returns the definitions changed; 0 for the root and
    // for k out of range or free.
    std::uint32_t syncGroupPorts(std::uint32_t k);
    // --- end of group definitions and pins --------------------------------------------------------

private:
    // The camera into the current context's view_pos and zoom, and back.
    void storeCamera();
    void takeCamera();
};

// Workspace::ensureTraceLayers on lists of its kind (a document read aside); returns the layers added.
std::uint32_t ensureTraceLayers(std::vector<std::unique_ptr<Context>>& contexts,
                                std::vector<TraceLayer>& layers);

// The contexts reachable from the root (slot 0) through Group placements, each once, root first: a
// depth-first walk whose last pushed child is visited next. Empty when there is no root; placements of
// indices outside the table or of free slots are ignored.
std::vector<std::uint32_t> reachableContexts(const std::vector<std::unique_ptr<Context>>& contexts);

} // namespace editor
