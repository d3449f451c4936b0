// The snapshot of a drawing level's selection that duplication, grouping and the selection export read.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace editor {

struct Selection {
    std::vector<std::uint32_t> vertices;   // selected editable wire vertices, ascending
    std::vector<std::uint32_t> components; // selected editable components, ascending
    // Wires on a visible unlocked layer whose two ends are inside: in `vertices` or a pin of one of
    // `components`.
    std::set<std::uint32_t> segments;
};

} // namespace editor
