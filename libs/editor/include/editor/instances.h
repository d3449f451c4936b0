// Group instance enumeration: the tree of placed group instances below one context, one row per
// instance, in depth-first pre-order. The simulated-circuit build flattens the drawing over these rows,
// and the workspace translates between a path of Group components and a row with them.
#pragma once

#include "core/invalid_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

// Nesting deeper than this is cut: a row at this depth has no children.
inline constexpr std::uint32_t instanceDepthLimit = 64;
// Rows multiply along every path (two placements per level over 40 levels is 2^40 instances), so the
// enumeration stops adding rows at this count.
inline constexpr std::uint32_t instanceRowLimit = 1048576;

struct InstanceRow {
    std::uint32_t context = InvalidIndex;   // the context this instance shows
    std::uint32_t parent = InvalidIndex;    // row of the enclosing instance; InvalidIndex for the root
    std::uint32_t component = InvalidIndex; // the Group component, in the parent's context, placing it
    std::uint32_t depth = 0;                // 0 for the root row
};

// The result of one enumeration. Invariants of an enumerated result: a row's parent has a lower row
// index; the children of a row follow it in the order of their Group components, each immediately
// followed by its own subtree; no depth exceeds instanceDepthLimit.
struct Instances {
    std::vector<InstanceRow> rows;
    std::vector<std::string> messages; // one line per problem met, in the order met

    // The row reached from row 0 by following the Group component indices, outermost first; row 0 for
    // an empty path; InvalidIndex when there are no rows, an element is InvalidIndex or no row matches.
    std::uint32_t find(const std::vector<std::uint32_t>& path) const;
    // The Group component indices from row 0 down to the row, outermost first; empty for the root row,
    // InvalidIndex and rows out of range.
    std::vector<std::uint32_t> path(std::uint32_t row) const;
    // The rows showing the context, ascending.
    std::vector<std::uint32_t> ofContext(std::uint32_t context) const;
    // The lowest row with that parent and component; InvalidIndex when there is none or either argument
    // is InvalidIndex.
    std::uint32_t child(std::uint32_t parent, std::uint32_t component) const;
};

} // namespace editor
