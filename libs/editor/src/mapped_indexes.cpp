// Lookups of the old-to-new index maps.
#include "editor/mapped_indexes.h"

#include <stdexcept>

namespace editor {

namespace {

// An old index without an entry throws rather than passing through unchanged; the message is just
// `what`, so it names the failed lookup but not the index.
std::uint32_t lookUp(const std::map<std::uint32_t, std::uint32_t>& map, std::uint32_t old, const char* what) {
    const auto it = map.find(old);
    if (it == map.end()) throw std::runtime_error(what);
    return it->second;
}

} // namespace

// Each kind has its own map, so the same old number can give different results here and in
// segment() or component().
std::uint32_t MappedIndexes::vertex(std::uint32_t old) const {
    return lookUp(vertices, old, "MappedIndexes::vertex");
}

std::uint32_t MappedIndexes::segment(std::uint32_t old) const {
    return lookUp(segments, old, "MappedIndexes::segment");
}

std::uint32_t MappedIndexes::component(std::uint32_t old) const {
    return lookUp(components, old, "MappedIndexes::component");
}

} // namespace editor
