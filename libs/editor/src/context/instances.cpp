// Group instance enumeration: the walk below a root context and the queries between rows and paths.
#include "editor/instances.h"

#include "editor/workspace.h"

#include <map>
#include <string>
#include <utility>

namespace editor {

namespace {

std::string str(std::uint32_t n) {
    return std::to_string(n);
}

} // namespace

Instances Workspace::enumerateInstances() const {
    return enumerateInstances(0);
}

// Rows come out depth-first: row 0 is the root, a parent precedes its children, and a subtree is
// one contiguous run. `child` and `pinlessPlacementNotes` depend on that order. Problems go to
// `messages`, and the rows gathered so far are still returned.
Instances Workspace::enumerateInstances(std::uint32_t root) const {
    Instances result;
    auto exists = [&](std::uint32_t c) { return c < contexts.size() && contexts[c] != nullptr; };
    if (!exists(root)) {
        result.messages.push_back("enumerateInstances: invalid root context");
        return result;
    }

    // The walk keeps its own stack of open instances (nesting is the user's to choose), each with the
    // next component to look at; `onPath` marks the contexts of the open instances.
    struct Open {
        std::uint32_t context;
        std::uint32_t row;
        std::uint32_t depth;
        std::uint32_t next = 0;
    };
    std::vector<Open> open;
    std::vector<bool> onPath(contexts.size(), false);
    bool stopped = false;

    auto visit = [&](std::uint32_t c, std::uint32_t parentRow, std::uint32_t component, std::uint32_t depth) {
        // Tested before the push, so the row count never exceeds the limit. `stopped` ends the
        // whole walk, not just this branch.
        if (result.rows.size() >= instanceRowLimit) {
            result.messages.push_back("enumerateInstances: instance limit " + str(instanceRowLimit) +
                                      " reached at context " + str(c));
            stopped = true;
            return;
        }
        const auto row = static_cast<std::uint32_t>(result.rows.size());
        result.rows.push_back({c, parentRow, component, depth});
        // The row is kept but not opened, so nothing below it is listed, while its siblings still
        // are. Its context stays unmarked, since only popping an open entry clears a mark.
        if (depth >= instanceDepthLimit) {
            result.messages.push_back("enumerateInstances: depth limit " + str(instanceDepthLimit) +
                                      " reached at context " + str(c));
            return;
        }
        onPath[c] = true;
        open.push_back({c, row, depth});
    };

    visit(root, InvalidIndex, InvalidIndex, 0);
    while (!open.empty() && !stopped) {
        Open& top = open.back();
        const std::vector<Component>& components = contexts[top.context]->components;
        if (top.next >= components.size()) {
            // Clearing the mark lets the same context be placed again elsewhere: two sibling
            // placements of one context get two rows, each with its own subtree.
            onPath[top.context] = false;
            open.pop_back();
            continue;
        }
        // Advanced before the component is examined, so a skipped or refused one is not met again
        // when this entry is next on top.
        const std::uint32_t k = top.next++;
        const Component& comp = components[k];
        if (comp.invalid() || comp.type != ComponentType::Group) continue;
        const std::uint32_t c = top.context;
        const std::uint32_t x = comp.context_index;
        if (!exists(x)) {
            result.messages.push_back("enumerateInstances: group component " + str(k) + " in context " +
                                      str(c) + " refers to missing context " + str(x));
        } else if (onPath[x]) {
            // If context 0 places 1, 1 places 2 and 2 places 1, the walk gives three rows, and the
            // message names context 1, reached through a component in context 2.
            result.messages.push_back("enumerateInstances: context " + str(x) +
                                      " contains itself (through group component " + str(k) + " in context " +
                                      str(c) + ")");
        } else {
            visit(x, top.row, k, top.depth + 1); // may grow `open`: `top` is not used after this
        }
    }
    return result;
}

std::uint32_t Instances::child(std::uint32_t parent, std::uint32_t component) const {
    if (parent == InvalidIndex || component == InvalidIndex) return InvalidIndex;
    // A row's children come after it.
    for (std::size_t r = static_cast<std::size_t>(parent) + 1; r < rows.size(); ++r) {
        if (rows[r].parent == parent && rows[r].component == component) return static_cast<std::uint32_t>(r);
    }
    return InvalidIndex;
}

// A group index with no definition also gives false, so a caller looking for defined groups
// without pins has to test the range itself.
bool Workspace::groupHasPins(const Component& group) const {
    return group.group_index < group_defs.size() && !group_defs[group.group_index].io.empty();
}

// Gives one note per pinless group definition, in group index order, totalled over its outermost
// placements. `within` is an optional mask by row: null admits every row, and a row past its end
// counts as outside.
std::vector<std::string> Workspace::pinlessPlacementNotes(const Instances& instances,
                                                          const std::vector<std::uint8_t>* within) const {
    const std::vector<InstanceRow>& rows = instances.rows;
    const auto contextOf = [&](std::uint32_t row) -> const Context* {
        const std::uint32_t c = rows[row].context;
        return c < contexts.size() ? contexts[c].get() : nullptr;
    };
    // Per row: inside a placement left out, so that only the outermost of each is told.
    std::vector<std::uint8_t> leftOut(rows.size(), 0);
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> byGroup; // placements, transistors
    for (std::uint32_t r = 1; r < rows.size(); ++r) {
        const std::uint32_t p = rows[r].parent;
        // The parent's `leftOut` must already be decided; p < r also keeps p inside `rows`.
        if (p >= r) continue;
        if (leftOut[p]) {
            leftOut[r] = 1;
            continue;
        }
        const Context* outside = contextOf(p);
        if (!outside || rows[r].component >= outside->components.size()) continue;
        const Component& group = outside->components[rows[r].component];
        if (group.group_index >= group_defs.size() || groupHasPins(group)) continue;
        // Set before the mask is consulted, so a placement outside `within` still silences pinless
        // groups nested in it, even those the mask admits.
        leftOut[r] = 1;
        if (within && (r >= within->size() || (*within)[r] == 0)) continue;
        // The placement's subtree follows it, each row deeper than it.
        std::uint64_t transistors = 0;
        // `k == r` lets the placement's own row in. With depths 0, 1, 2, 2, 1 and r = 1, rows 1 to
        // 3 are counted and row 4 ends the loop.
        for (std::size_t k = r; k < rows.size() && (k == r || rows[k].depth > rows[r].depth); ++k)
            if (const Context* inside = contextOf(static_cast<std::uint32_t>(k)))
                for (const Component& c : inside->components)
                    if (c.valid() && (c.type == ComponentType::Nmos || c.type == ComponentType::Pmos))
                        ++transistors;
        // Leaving before the map entry is made keeps placements without transistors out of the
        // placement count too.
        if (transistors == 0) continue;
        auto& [placements, count] = byGroup[group.group_index];
        ++placements;
        count += transistors;
    }
    std::vector<std::string> notes;
    for (const auto& [g, left] : byGroup) {
        const std::string& name = group_defs[g].name;
        notes.push_back((name.empty() ? std::string("an unnamed group") : "group '" + name + "'") +
                        " has no pins: the " + std::to_string(left.second) + " transistor(s) of its " +
                        std::to_string(left.first) + " placement(s) take no part in the circuit");
    }
    return notes;
}

// Follows component indices down from row 0, undoing `path`. An empty path gives the root row; a
// step with no matching child gives InvalidIndex.
std::uint32_t Instances::find(const std::vector<std::uint32_t>& path) const {
    if (rows.empty()) return InvalidIndex;
    std::uint32_t row = 0;
    for (const std::uint32_t component : path) {
        row = child(row, component);
        if (row == InvalidIndex) return InvalidIndex;
    }
    return row;
}

// Climbs from the row to the root, then reverses, so the outermost component comes first. The root
// and an out-of-range row both give an empty path.
std::vector<std::uint32_t> Instances::path(std::uint32_t row) const {
    std::vector<std::uint32_t> result;
    // Parents have lower indices; the bound also ends the walk on hand-made rows that loop.
    while (row < rows.size() && rows[row].parent != InvalidIndex && result.size() < rows.size()) {
        result.push_back(rows[row].component);
        row = rows[row].parent;
    }
    return {result.rbegin(), result.rend()};
}

std::vector<std::uint32_t> Instances::ofContext(std::uint32_t context) const {
    std::vector<std::uint32_t> result;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].context == context) result.push_back(static_cast<std::uint32_t>(r));
    }
    return result;
}

} // namespace editor
