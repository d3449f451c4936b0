// Netlist records, kind and rotation names, numbers and pin references.
#include "morl/netlist/netlist.h"

#include "core/numbers.h"

#include "text_internal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <locale.h>

namespace morl::netlist {

namespace {

// Converts between the netlist's values and their text, and provides lookups over the netlist
// records. Kind and rotation names go through one case-insensitive table search, while device,
// node and definition lookups compare names exactly. Numbers and pin references each have a
// formatter and a parser, and formatNumber calls parseNumber to test whether a candidate text
// reads back as the same float. The parsers return false and leave the caller's output alone when
// the text does not fit.
constexpr std::array<std::string_view, 4> kindNames = {"nmos", "pmos", "npass", "ppass"};
// The position is the stored rotation value: 2 is written as "r180", and "R270" reads as 3.
constexpr std::array<std::string_view, 4> rotationNames = {"r0", "r90", "r180", "r270"};

// The index found is cast straight to the kind or rotation, so the order of each name table must
// match those values. On failure index is left unset and must not be used.
template <std::size_t N>
bool findName(const std::array<std::string_view, N>& names, std::string_view text, std::size_t& index) {
    for (std::size_t i = 0; i < N; ++i) {
        if (equalsIgnoreCase(names[i], text)) {
            index = i;
            return true;
        }
    }
    return false;
}

} // namespace

// ---- kinds and rotations ---------------------------------------------------------------------------

std::string transistorKindName(TransistorKind kind) {
    // The unsigned conversion turns a negative value into a large one, so a single comparison
    // catches both ends of the range; such a kind is named "nmos".
    auto i = static_cast<std::uint32_t>(kind);
    return std::string(i < kindNames.size() ? kindNames[i] : kindNames[0]);
}

bool parseTransistorKind(std::string_view text, TransistorKind& kind) {
    std::size_t i;
    if (!findName(kindNames, text, i)) return false;
    kind = static_cast<TransistorKind>(i);
    return true;
}

// Whether the source is known picks the family, and pmos picks the polarity within it: a pmos
// device with an unknown source becomes ppass.
TransistorKind transistorKind(bool pmos, bool sourceKnown) {
    if (sourceKnown) return pmos ? TransistorKind::pmos : TransistorKind::nmos;
    return pmos ? TransistorKind::ppass : TransistorKind::npass;
}

std::string rotationName(Rotation rotation) {
    // A rotation outside the table is written as "r0".
    return std::string(rotation < rotationNames.size() ? rotationNames[rotation] : rotationNames[0]);
}

bool parseRotation(std::string_view text, Rotation& rotation) {
    std::size_t i;
    if (!findName(rotationNames, text, i)) return false;
    rotation = static_cast<Rotation>(i);
    return true;
}

// ---- records ---------------------------------------------------------------------------------------

void Layout::clear() {
    placements.clear();
    pins.clear();
    wires.clear();
    vias.clear();
}

// A linear scan that returns the first match. The pointer refers into the placements vector, so
// adding or removing placements can invalidate it.
const Placement* Layout::findPlacement(std::string_view device) const {
    for (const Placement& p : placements)
        if (p.device == device) return &p;
    return nullptr;
}

Placement* Layout::findPlacement(std::string_view device) {
    // Casting const away is allowed here because this overload runs on a non-const Layout.
    return const_cast<Placement*>(static_cast<const Layout*>(this)->findPlacement(device));
}

const PinPlacement* Layout::findPin(std::string_view node) const {
    for (const PinPlacement& p : pins)
        if (p.node == node) return &p;
    return nullptr;
}

PinPlacement* Layout::findPin(std::string_view node) {
    return const_cast<PinPlacement*>(static_cast<const Layout*>(this)->findPin(node));
}

// Inputs, then outputs, then io: the same order in which the reader stores an instance's nets, so
// entry i here names the port of net i.
std::vector<std::string> Definition::ports() const {
    std::vector<std::string> all;
    all.reserve(inputs.size() + outputs.size() + io.size());
    all.insert(all.end(), inputs.begin(), inputs.end());
    all.insert(all.end(), outputs.begin(), outputs.end());
    all.insert(all.end(), io.begin(), io.end());
    return all;
}

Pull Definition::pullOf(const std::string& net) const {
    auto it = pulls.find(net);
    // An unlisted net gives a default Pull and is not added to the map.
    return it == pulls.end() ? Pull{} : it->second;
}

// Rebuilds the whole index from the top-level transistors. Positions go stale when that list is
// reordered or shortened, so the index has to be rebuilt then. If two transistors share a name,
// the later one wins.
void Netlist::indexTransistors() {
    transistorIndex.clear();
    for (std::size_t i = 0; i < top.transistors.size(); ++i) transistorIndex[top.transistors[i].name] = i;
}

const NamedDefinition* Netlist::findDefinition(std::string_view name) const {
    for (const NamedDefinition& d : definitions)
        if (d.name == name) return &d;
    return nullptr;
}

NamedDefinition* Netlist::findDefinition(std::string_view name) {
    return const_cast<NamedDefinition*>(static_cast<const Netlist*>(this)->findDefinition(name));
}

bool RailNames::isVcc(std::string_view name) const {
    return equalsIgnoreCase(name, vcc);
}

bool RailNames::isRail(std::string_view name) const {
    return equalsIgnoreCase(name, gnd) || isVcc(name);
}

// ---- text helpers ----------------------------------------------------------------------------------

std::string toLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = detail::lowerAscii(c);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Besides being quick, the length test keeps b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (detail::lowerAscii(a[i]) != detail::lowerAscii(b[i])) return false;
    return true;
}

// Writes the shortest text found that parses back to the same float: 2.0 gives "2" and 0.1f gives
// "0.1". Negative zero equals whole zero in the comparison, so it is written as "0".
std::string formatNumber(float value) {
    // Both bounds are the float nearest to 1e15 (999999986991104); inside them every integral float
    // converts to long long exactly.
    constexpr float integerLimit = 1e15f;
    // The range is tested before the cast because converting a float that does not fit in long
    // long is undefined. NaN fails both comparisons and goes on to the general path.
    if (value > -integerLimit && value < integerLimit) {
        auto whole = static_cast<long long>(value);
        if (static_cast<float>(whole) == value) return std::to_string(whole);
    }
    // Smallest "%g" precision that reads back as the same float; to_chars prints exactly what printf
    // prints in the C locale.
    constexpr int maxPrecision = 9;
    char buf[64];
    std::string_view text;
    for (int precision = 1; precision <= maxPrecision; ++precision) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general,
                               precision);
        text = std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
        float back;
        // For 0.1f the first pass already prints "0.1", which reads back, so the loop ends at
        // precision 1.
        if (parseNumber(text, back) && back == value) return std::string(text);
    }
    // A subnormal float has no decimal text that reads back: strtof reports the inexact underflow as a
    // range error. Its hexadecimal text is exact and reads back unchanged.
    if (std::isfinite(value)) {
        // to_chars writes hexadecimal without a "0x", and a minus sign has to stand before that
        // prefix. The sign is therefore written here and the digits come from the absolute value.
        std::string hex = std::signbit(value) ? "-0x" : "0x";
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(value)),
                               std::chars_format::hex);
        hex.append(buf, r.ptr);
        return hex;
    }
    // Values that are not finite and did not read back end here with the text of the last pass.
    return std::string(text);
}

bool parseNumber(std::string_view text, float& value) {
    if (text.empty()) return false;
    char first = text[0];
    // strtof would also skip leading blanks and accept words such as "nan" or "inf". Testing the
    // first character keeps such words available as names.
    if (!(first == '+' || first == '-' || first == '.' || (first >= '0' && first <= '9'))) return false;

    // strtof needs a terminated string; short fields (nearly all) use the stack.
    constexpr std::size_t stackSize = 64;
    char small[stackSize];
    std::string large;
    const char* begin;
    // The strict comparison leaves room for the terminator, so at most 63 characters go on the
    // stack.
    if (text.size() < stackSize) {
        std::copy(text.begin(), text.end(), small);
        small[text.size()] = '\0';
        begin = small;
    } else {
        large.assign(text);
        begin = large.c_str();
    }
    char* end = nullptr;
    // strtof sets errno on a range error but never clears it, so an old ERANGE would make a good
    // number fail.
    errno = 0;
    float v = ::strtof_l(begin, &end, core::cLocale());
    // An embedded NUL byte stops strtof early, so it also fails the whole-text test.
    if (end != begin + text.size() || errno == ERANGE) return false;
    // Reached only when the whole text was used and in range: "12abc" and "1e50" both fail above
    // and leave value as it was.
    value = v;
    return true;
}

bool looksLikeNumber(std::string_view text) {
    float ignored;
    return parseNumber(text, ignored);
}

// Splits at the last dot, so "x1.m2.3" gives device "x1.m2" and pin 3. Both sides must be
// non-empty and the pin all digits. The device is a view into text and lives no longer than it
// does.
bool detail::splitPinRef(std::string_view text, std::string_view& device, std::uint32_t& pin) {
    std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) return false;
    constexpr std::uint64_t maxPin = 4294967295u;
    std::uint64_t n = 0;
    for (std::size_t i = dot + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps n small enough that the next multiplication by ten cannot
        // overflow 64 bits, however long the digits run.
        if (n > maxPin) return false;
    }
    device = text.substr(0, dot);
    pin = static_cast<std::uint32_t>(n);
    return true;
}

// The same split, but the device is copied into a string that outlives the text.
bool parsePinRef(std::string_view text, std::string& device, std::uint32_t& pin) {
    std::string_view d;
    std::uint32_t p;
    if (!detail::splitPinRef(text, d, p)) return false;
    device.assign(d);
    pin = p;
    return true;
}

std::string pinRefText(std::string_view device, std::uint32_t pin) {
    std::string out(device);
    out += '.';
    out += std::to_string(pin);
    return out;
}

} // namespace morl::netlist
