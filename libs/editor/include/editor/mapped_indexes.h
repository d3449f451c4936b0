// Old-to-new index maps of one drawing level, filled while its elements are copied or exported.
#pragma once

#include <cstdint>
#include <map>

namespace editor {

struct MappedIndexes {
    // Written by assignment, so a later write for the same old index wins; a pin vertex is mapped by
    // Context::mapCopiedPins, where the first copy of a point holds it.
    std::map<std::uint32_t, std::uint32_t> vertices;
    std::map<std::uint32_t, std::uint32_t> segments;
    std::map<std::uint32_t, std::uint32_t> components;

    // The new index of an old one; an old index without an entry throws std::runtime_error
    // "MappedIndexes::vertex" (and likewise for the other two).
    std::uint32_t vertex(std::uint32_t old) const;
    std::uint32_t segment(std::uint32_t old) const;
    std::uint32_t component(std::uint32_t old) const;
};

} // namespace editor
