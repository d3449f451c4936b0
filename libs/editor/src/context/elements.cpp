// The component kind names and the reference methods of a vertex.
#include "editor/elements.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace editor {

const std::string& componentTypeName(ComponentType type) {
    // The enumerator's value is the index, so the names must stay in ComponentType order; a
    // missing one would still compile and leave an empty string at the end.
    static const std::array<std::string, componentTypeCount> names = {
        "wire", "input", "output", "nmos", "pmos", "gnd", "vcc", "pulldown", "pullup", "group", "io"};
    const auto value = static_cast<std::uint32_t>(type);
    if (value >= names.size())
        throw std::out_of_range("componentTypeName: no component type " + std::to_string(value));
    return names[value];
}

// One non-wire reference is enough; a vertex with no references gives false.
bool Vertex::component() const {
    return std::any_of(connected.begin(), connected.end(),
                       [](const NodeRef& r) { return r.type != ComponentType::Wire; });
}

// Duplicates are not checked: a wire added twice needs two removals.
void Vertex::addWireReference(std::uint32_t s) {
    connected.push_back({s, ComponentType::Wire});
}

void Vertex::removeWireReference(std::uint32_t s) {
    removeReference({s, ComponentType::Wire});
}

// Erases only the first match and keeps the others in order; an absent reference changes nothing.
void Vertex::removeReference(NodeRef r) {
    const auto it = std::find(connected.begin(), connected.end(), r);
    if (it != connected.end()) connected.erase(it);
}

} // namespace editor
