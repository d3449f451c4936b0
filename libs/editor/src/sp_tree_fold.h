// A bottom-up evaluation of a series-parallel tree without recursion, so that a deep tree from a
// crafted netlist cannot exhaust the stack.
#pragma once

#include "morl/netlist/network.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace editor::detail {

// Throws std::out_of_range unless n is an index of `nodes`.
inline const morl::netlist::SpNode& spNodeAt(const std::vector<morl::netlist::SpNode>& nodes,
                                             std::uint32_t n) {
    if (n >= nodes.size())
        throw std::out_of_range("series-parallel node " + std::to_string(n) + " is beyond the node list");
    return nodes[n];
}

// The value of the subtree below `root`: leaf(n, node) for a transistor node, combine(n, node, values
// of its children in order) for a composite one. Throws std::out_of_range for an index beyond the list
// and std::invalid_argument for a node that lies below itself.
template <class Value, class Leaf, class Combine>
Value foldSpTree(const std::vector<morl::netlist::SpNode>& nodes, std::uint32_t root, Leaf leaf,
                 Combine combine) {
    using morl::netlist::SpKind;
    using morl::netlist::SpNode;
    struct Frame {
        std::uint32_t node;
        std::size_t next;
        std::size_t firstValue; // where its children's values begin on the value stack
    };
    spNodeAt(nodes, root);
    std::vector<char> onPath(nodes.size(), 0);
    std::vector<Frame> frames{{root, 0, 0}};
    std::vector<Value> values;
    onPath[root] = 1;
    while (!frames.empty()) {
        Frame& f = frames.back();
        const SpNode& node = nodes[f.node];
        if (node.kind != SpKind::Leaf && f.next < node.children.size()) {
            const std::uint32_t child = node.children[f.next++];
            spNodeAt(nodes, child);
            if (onPath[child])
                throw std::invalid_argument("series-parallel node " + std::to_string(child) +
                                            " lies below itself");
            onPath[child] = 1;
            frames.push_back({child, 0, values.size()});
            continue;
        }
        const std::uint32_t n = f.node;
        Value value;
        if (node.kind == SpKind::Leaf) {
            value = leaf(n, node);
        } else {
            const auto first = values.begin() + static_cast<std::ptrdiff_t>(f.firstValue);
            std::vector<Value> children(std::make_move_iterator(first),
                                        std::make_move_iterator(values.end()));
            values.erase(first, values.end());
            value = combine(n, node, std::move(children));
        }
        onPath[n] = 0;
        frames.pop_back();
        values.push_back(std::move(value));
    }
    return std::move(values.back());
}

} // namespace editor::detail
