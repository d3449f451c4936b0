// Group instance enumeration: the walk below a root context and the queries between rows and paths.
#include "editor/instances.h"

#include "editor/workspace.h"

#include <string>

namespace editor {

namespace {

std::string str(std::uint32_t n) {
    return std::to_string(n);
}

} // namespace

Instances Workspace::enumerateInstances() const {
    return enumerateInstances(0);
}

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
        if (result.rows.size() >= instanceRowLimit) {
            result.messages.push_back("enumerateInstances: instance limit " + str(instanceRowLimit) +
                                      " reached at context " + str(c));
            stopped = true;
            return;
        }
        const auto row = static_cast<std::uint32_t>(result.rows.size());
        result.rows.push_back({c, parentRow, component, depth});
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
            onPath[top.context] = false;
            open.pop_back();
            continue;
        }
        const std::uint32_t k = top.next++;
        const Component& comp = components[k];
        if (comp.invalid() || comp.type != ComponentType::Group) continue;
        const std::uint32_t c = top.context;
        const std::uint32_t x = comp.context_index;
        if (!exists(x)) {
            result.messages.push_back("enumerateInstances: group component " + str(k) + " in context " +
                                      str(c) + " refers to missing context " + str(x));
        } else if (onPath[x]) {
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

std::uint64_t Workspace::countTransistors(const Instances& instances, std::uint32_t row) const {
    const std::vector<InstanceRow>& rows = instances.rows;
    if (row >= rows.size()) return 0;
    std::uint64_t count = 0;
    // A row's subtree follows it, each row below it deeper than it.
    for (std::size_t r = row; r < rows.size() && (r == row || rows[r].depth > rows[row].depth); ++r) {
        const std::uint32_t c = rows[r].context;
        if (c >= contexts.size() || !contexts[c]) continue;
        for (const Component& component : contexts[c]->components)
            if (component.valid() &&
                (component.type == ComponentType::Nmos || component.type == ComponentType::Pmos))
                ++count;
    }
    return count;
}

std::uint32_t Instances::find(const std::vector<std::uint32_t>& path) const {
    if (rows.empty()) return InvalidIndex;
    std::uint32_t row = 0;
    for (const std::uint32_t component : path) {
        row = child(row, component);
        if (row == InvalidIndex) return InvalidIndex;
    }
    return row;
}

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
