// The elements of a drawing level: the component kinds, the references a vertex holds, and the
// vertex, segment and component records. Elements are addressed by their slot in the context's vectors
// for their whole life; a free slot is one whose `_index` is InvalidIndex.
//
// Field names are those that scripts and save files see; keep them and their order.
#pragma once

#include "core/geometry.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

// The kind of a component; Wire is the type of a reference to a segment. Scripts see the table
// ComponentType with these names and values.
enum class ComponentType : std::uint8_t {
    Wire = 0,
    Input = 1,
    Output = 2,
    Nmos = 3,
    Pmos = 4,
    Gnd = 5,
    Vcc = 6,
    GndR = 7,
    VccR = 8,
    Group = 9,
    IO = 10,
};
inline constexpr std::uint32_t componentTypeCount = 11;

// The lower-case name of a kind ("wire", "input", ..., "pulldown", "pullup", "group", "io"); a value
// above 10 throws std::out_of_range.
const std::string& componentTypeName(ComponentType type);

// A vertex's reference to a segment (type Wire) or to a component that has a pin there.
struct NodeRef {
    std::uint32_t index = InvalidIndex;
    ComponentType type = ComponentType::Wire;

    bool eq(const NodeRef& other) const { return index == other.index && type == other.type; }
    bool neq(const NodeRef& other) const { return !eq(other); }
    friend bool operator==(const NodeRef&, const NodeRef&) = default;
};

// One point of a drawing level. A vertex with a reference of a type other than Wire is a pin vertex;
// any other vertex is a wire vertex. The default value is the free slot.
struct Vertex {
    core::Vec2 pos;
    core::Vec2 pos_t;                  // position when a move of the selection started (edit tools only)
    std::vector<NodeRef> connected;    // segments ending here and components with a pin here, in order added
    std::string name;                  // net label; empty when unnamed
    bool via = false;                  // wires of different trace layers may meet here
    bool selected = false;             // selected as a wire vertex (never set on a pin vertex)
    bool selected_component = false;   // a pin of a selected component
    bool visited = false;              // scratch flag of the flood fills
    std::uint32_t node = InvalidIndex; // circuit node, written by the circuit build
    std::uint32_t _index = InvalidIndex;
    // Alpha of the vertex dot while the canvas filters layers: 0 where a shown and a hidden layer
    // meet, else 255. Written by the canvas only.
    std::uint8_t boundaryMark = 255;

    std::uint32_t index() const { return _index; }
    bool valid() const { return _index != InvalidIndex; }
    bool invalid() const { return _index == InvalidIndex; }
    // True for a pin vertex.
    bool component() const;
    // Appends (s, Wire), without looking for a duplicate.
    void addWireReference(std::uint32_t s);
    // Erases the first (s, Wire); nothing when absent.
    void removeWireReference(std::uint32_t s);
    // Erases the first reference equal to r; nothing when absent.
    void removeReference(NodeRef r);
};

// One straight wire between the vertices a and b. The default value is the free slot.
struct Segment {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint8_t color_index = 0;
    std::uint32_t layer = 0; // position in the workspace's trace layer list
    std::uint32_t _index = InvalidIndex;

    std::uint32_t index() const { return _index; }
    bool valid() const { return _index != InvalidIndex; }
    bool invalid() const { return _index == InvalidIndex; }
};

// The orientation after a quarter turn clockwise or counter-clockwise, or a horizontal or vertical flip
// of a component whose orientation was t (y points down, so clockwise turns (1, 0) towards (0, 1)).
constexpr std::uint8_t transfoRotatedCw(std::uint8_t t) {
    return static_cast<std::uint8_t>(((t + 1) & 3) | (t & 4));
}
constexpr std::uint8_t transfoRotatedCcw(std::uint8_t t) {
    return static_cast<std::uint8_t>(((t + 3) & 3) | (t & 4));
}
constexpr std::uint8_t transfoFlippedHorizontal(std::uint8_t t) {
    return static_cast<std::uint8_t>((-t & 3) | (~t & 4));
}
constexpr std::uint8_t transfoFlippedVertical(std::uint8_t t) {
    return static_cast<std::uint8_t>(((6 - t) & 3) | (~t & 4));
}

// One placed component. `connected` holds its pin vertices in pin order (pin 0 first). The default
// value is the free slot.
struct Component {
    core::Vec2 pos;
    core::Vec2 pos_t; // position when a move of the selection started (edit tools only)
    ComponentType type = ComponentType::Wire;
    std::uint8_t transfo = 0; // bits 0-1 quarter turns, bit 2 mirrored (applied first); 0 to 7
    std::uint8_t color_index = 0;
    // Which channel pin of a transistor is its source: 0 unknown, 1 or 2 that pin; the netlist export
    // also writes 3 (both marked). The canvas draws the shape variant of this number.
    std::uint8_t source_pin = 0;
    std::uint32_t layer = 0; // position in the workspace's trace layer list
    std::vector<std::uint32_t> connected;
    std::string name;
    bool selected = false;
    std::uint32_t group_index = InvalidIndex;   // Group: the definition it places
    std::uint32_t context_index = InvalidIndex; // Group: the context holding the definition's contents
    std::uint32_t t_index = InvalidIndex;       // carried for scripts; the model never reads it
    std::uint32_t _index = InvalidIndex;

    std::uint32_t index() const { return _index; }
    bool valid() const { return _index != InvalidIndex; }
    bool invalid() const { return _index == InvalidIndex; }
};

// --- Topological equality (ctx_bitmap_export.cpp) ----------------------------------------------------
// Two free slots are equal; otherwise the own index and the connectivity must match: a vertex's
// references (index and type, in order), a segment's two ends in either order, a component's type and
// pin vertices (in order). Positions, names, layers, colours and flags are not compared.
bool operator==(const Vertex& a, const Vertex& b);
bool operator==(const Segment& a, const Segment& b);
bool operator==(const Component& a, const Component& b);
// --- end of topological equality ----------------------------------------------------------------------

} // namespace editor
