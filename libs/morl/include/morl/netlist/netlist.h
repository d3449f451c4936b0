// Netlist records and the text conventions shared by every producer and consumer of netlists.
//
// Index:
//   - kinds and rotations: TransistorKind, Rotation and their names
//   - records: Transistor, Instance, Pull, Placement, PinPlacement, WirePoint, Wire, Via, Layout,
//     Definition, NamedDefinition, Netlist, RailNames
//   - text helpers: numbers, pin references, case-insensitive comparison
//
// Records are plain values: copies share nothing, lists keep the order in which they were filled.
// Strings are byte strings; no encoding is interpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morl::netlist {

// ---- kinds and rotations ---------------------------------------------------------------------------

// nmos and pmos have a designated source terminal (c2); npass and ppass are the same devices without.
enum class TransistorKind : std::uint32_t { nmos = 0, pmos = 1, npass = 2, ppass = 3 };

// Quarter turns of a placed device or port: 0 "r0", 1 "r90", 2 "r180", 3 "r270".
using Rotation = std::uint32_t;

// "nmos", "pmos", "npass" or "ppass"; any value outside the enumeration gives "nmos".
std::string transistorKindName(TransistorKind kind);
// Reads a kind name in any letter case; false (kind untouched) for anything else.
bool parseTransistorKind(std::string_view text, TransistorKind& kind);
// nmos/pmos when the source is known, npass/ppass otherwise.
TransistorKind transistorKind(bool pmos, bool sourceKnown);

// "r0", "r90", "r180" or "r270"; any value above 3 gives "r0".
std::string rotationName(Rotation rotation);
// Reads a rotation name in any letter case; false (rotation untouched) for anything else.
bool parseRotation(std::string_view text, Rotation& rotation);

// ---- records ---------------------------------------------------------------------------------------

struct Transistor {
    std::string name;
    TransistorKind kind = TransistorKind::nmos;
    std::string gate;
    std::string c1; // first channel terminal
    std::string c2; // second channel terminal, the source of nmos and pmos
    bool ignore = false;

    bool isP() const { return kind == TransistorKind::pmos || kind == TransistorKind::ppass; }
    bool isMos() const { return kind == TransistorKind::nmos || kind == TransistorKind::pmos; }

    friend bool operator==(const Transistor&, const Transistor&) = default;
};

struct Instance {
    std::string name;
    std::string definition;        // name of the NamedDefinition it places
    std::vector<std::string> nets; // one per port of that definition, in Definition::ports order
    bool ignore = false;

    friend bool operator==(const Instance&, const Instance&) = default;
};

struct Pull {
    bool pullup = false;
    bool pulldown = false;

    bool any() const { return pullup || pulldown; }

    friend bool operator==(const Pull&, const Pull&) = default;
};

// One ".at" statement.
struct Placement {
    std::string device; // a transistor or instance name
    float x = 0;
    float y = 0;
    Rotation rotation = 0;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// One ".pin" statement.
struct PinPlacement {
    std::string node; // a port net
    float x = 0;
    float y = 0;
    Rotation rotation = 0;

    friend bool operator==(const PinPlacement&, const PinPlacement&) = default;
};
// The name the drawing conversions use for a pin placement.
using PinMarker = PinPlacement;

// A point of a wire or via: a coordinate, or a pin of a device ("device.pin").
struct WirePoint {
    static constexpr std::uint8_t coordinateKind = 0;
    static constexpr std::uint8_t pinRefKind = 1;

    std::uint8_t kind = coordinateKind;
    float x = 0; // x and y: coordinate points only, 0 for pin references
    float y = 0;
    std::string device;    // device and pin: pin references only, empty and 0 for coordinates
    std::uint32_t pin = 0; // position among the device's pins (transistor: 0 gate, 1 and 2 channel)

    WirePoint() = default;
    WirePoint(float x_, float y_) : kind(coordinateKind), x(x_), y(y_) {}
    WirePoint(std::string device_, std::uint32_t pin_)
        : kind(pinRefKind), device(std::move(device_)), pin(pin_) {}

    bool isPinRef() const { return kind == pinRefKind; }

    // Only the fields that the kind uses are compared.
    friend bool operator==(const WirePoint& a, const WirePoint& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == pinRefKind) return a.device == b.device && a.pin == b.pin;
        return a.x == b.x && a.y == b.y;
    }
};

// One ".wire" statement.
struct Wire {
    std::string net;
    std::string layer; // empty when the statement named none
    std::vector<WirePoint> points;

    friend bool operator==(const Wire&, const Wire&) = default;
};

// One ".via" statement.
struct Via {
    std::string net;
    WirePoint point;

    friend bool operator==(const Via&, const Via&) = default;
};

// The positional block of a body: where devices, ports, wires and vias sit in a drawing.
struct Layout {
    std::vector<Placement> placements;
    std::vector<PinPlacement> pins;
    std::vector<Wire> wires;
    std::vector<Via> vias;

    bool empty() const { return placements.empty() && pins.empty() && wires.empty() && vias.empty(); }
    void clear();
    // The first entry of that exact name, or null.
    const Placement* findPlacement(std::string_view device) const;
    Placement* findPlacement(std::string_view device);
    const PinPlacement* findPin(std::string_view node) const;
    PinPlacement* findPin(std::string_view node);

    friend bool operator==(const Layout&, const Layout&) = default;
};

// One circuit body: the top level or a named cell.
struct Definition {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::string> io;
    std::vector<Transistor> transistors;
    std::vector<Instance> instances;
    std::map<std::string, Pull> pulls; // one entry per net, keys in byte-wise order
    Layout layout;

    // inputs, then outputs, then io: the order in which an instance binds its nets.
    std::vector<std::string> ports() const;
    // The stored entry, or both flags false when the net has none.
    Pull pullOf(const std::string& net) const;

    friend bool operator==(const Definition&, const Definition&) = default;
};

struct NamedDefinition {
    std::string name;
    Definition body;

    friend bool operator==(const NamedDefinition&, const NamedDefinition&) = default;
};

struct Netlist {
    Definition top; // every statement outside a ".def" block
    std::string circuitName;
    std::vector<NamedDefinition> definitions; // in the order of their ".def" statements
    // Transistor name to its position in top.transistors; filled only by indexTransistors(), which
    // the drawing conversions call after building the top level. Derived data: not compared.
    std::map<std::string, std::size_t> transistorIndex;

    // Rebuilds transistorIndex; of several transistors with one name the last one wins.
    void indexTransistors();
    // The first definition of that exact (case-sensitive) name, or null.
    const NamedDefinition* findDefinition(std::string_view name) const;
    NamedDefinition* findDefinition(std::string_view name);

    friend bool operator==(const Netlist& a, const Netlist& b) {
        return a.top == b.top && a.circuitName == b.circuitName && a.definitions == b.definitions;
    }
};

// The ground and supply nets; matched ignoring letter case.
struct RailNames {
    std::string gnd = "gnd";
    std::string vcc = "vcc";

    bool isVcc(std::string_view name) const;
    bool isRail(std::string_view name) const;
};

// ---- text helpers ----------------------------------------------------------------------------------

// ASCII letters A to Z lowered; every other byte unchanged (the same as libc tolower in the C and the
// UTF-8 locales, without depending on the process locale).
std::string toLower(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The shortest text that reads back as the same float: an integer for integral values below 1e15 in
// magnitude, else "%g" at the smallest precision (1 to 9) that round-trips; subnormal values, which no
// decimal text reads back as, in hexadecimal ("0x1p-149"). Infinities and NaN give "inf", "-inf", "nan"
// or "-nan", which do not read back as coordinates. Independent of the process locale.
std::string formatNumber(float value);
// True when the whole text is a float as C strtof reads it (decimal, exponent, hexadecimal, signed
// inf or nan), starting with '+', '-', '.' or a digit, without overflow or underflow. Independent of
// the process locale.
bool looksLikeNumber(std::string_view text);
// As looksLikeNumber; on success stores the value, otherwise leaves it untouched.
bool parseNumber(std::string_view text, float& value);

// "device.pin" split at the last '.': the pin is decimal digits up to 4294967295, the device not empty
// and possibly dotted itself. False, outputs untouched, for anything else.
bool parsePinRef(std::string_view text, std::string& device, std::uint32_t& pin);
std::string pinRefText(std::string_view device, std::uint32_t pin);

} // namespace morl::netlist
