// The component type library: lookup of a kind's shape in one orientation.
#include "editor/component_table.h"

#include <stdexcept>
#include <string>

namespace editor {

const ComponentShape& ComponentTable::shape(ComponentType type, std::uint8_t transfo) const {
    const auto kind = static_cast<std::uint32_t>(type);
    if (kind >= entries.size() || transfo >= orientationCount) {
        throw std::out_of_range("ComponentTable: no shape for type " + std::to_string(kind) + ", transfo " +
                                std::to_string(transfo));
    }
    return entries[kind][transfo];
}

} // namespace editor
