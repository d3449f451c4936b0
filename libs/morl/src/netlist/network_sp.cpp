// Series-parallel decomposition of a channel group, and the operations on its trees.
#include "morl/netlist/network.h"

#include "network_internal.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace morl::netlist {

namespace {

// Builds a small graph from the transistors of a channel group, shrinks it by series and parallel
// merges, and turns the tree recorded on the last edge into SpNode form if that edge joins the two
// terminals. decomposeSeriesParallel drives Reduction in a fixed order: reset, then leaves, nets
// and edges, then reduce, then lastEdge and copyTree. Finished trees are vectors of nodes that
// refer to one another by index, and the tree operations mostly run on walkTree, which rejects bad
// indices and cycles. SpGraph and combineNodes offer similar steps over nets named by strings and
// over SpNode vectors.
constexpr std::uint32_t noNode = std::numeric_limits<std::uint32_t>::max();

const SpNode& nodeAt(const std::vector<SpNode>& nodes, std::uint64_t index) {
    if (index >= nodes.size())
        throw std::out_of_range("series-parallel node " + std::to_string(index) + " is beyond the " +
                                std::to_string(nodes.size()) + " nodes");
    return nodes[index];
}

const Transistor& transistorAt(const std::vector<Transistor>& transistors, std::uint64_t index) {
    if (index >= transistors.size())
        throw std::out_of_range("transistor " + std::to_string(index) + " is beyond the " +
                                std::to_string(transistors.size()) + " transistors");
    return transistors[index];
}

// Depth-first walk below `root` on an explicit stack, so that a deep tree cannot exhaust the call stack.
// enter(node, parent, position among the parent's children) runs before a node's children, leave(node)
// after them; children(node) gives the order in which a composite node's children are visited. A leaf's
// children are never visited. A node met again below itself throws std::invalid_argument.
template <class Children, class Enter, class Leave>
void walkTree(const std::vector<SpNode>& nodes, std::uint32_t root, Children children, Enter enter,
              Leave leave) {
    struct Frame {
        std::uint32_t node;
        const std::vector<std::uint32_t>* kids;
        std::size_t next;
    };
    // Marks only the nodes on the current path from the root, not those visited before. A node
    // shared by two parents is therefore walked once per parent, and only a real cycle throws.
    std::vector<char> onPath(nodes.size(), 0);
    std::vector<Frame> stack;
    auto push = [&](std::uint32_t n, std::uint32_t parent, std::size_t position) {
        const SpNode& node = nodeAt(nodes, n);
        if (onPath[n])
            throw std::invalid_argument("series-parallel node " + std::to_string(n) + " lies below itself");
        onPath[n] = 1;
        enter(n, parent, position);
        // The frame keeps a pointer to the child list, so the list that `children` returns must
        // stay at its address until the node is left.
        stack.push_back({n, node.kind == SpKind::Leaf ? nullptr : &children(n), 0});
    };
    push(root, noNode, 0);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.kids && top.next < top.kids->size()) {
            // The position is advanced before push, since push may reallocate the stack and leave
            // `top` dangling; nothing may use `top` after the call.
            std::size_t position = top.next++;
            push((*top.kids)[position], top.node, position);
            continue;
        }
        std::uint32_t n = top.node;
        stack.pop_back();
        onPath[n] = 0;
        leave(n);
    }
}

const std::vector<std::uint32_t>& storedChildren(const std::vector<SpNode>& nodes, std::uint32_t n) {
    return nodes[n].children;
}

// smallestTransistor of every node below `root`, indexed like `nodes`.
std::vector<std::uint64_t> smallestBelow(const std::vector<SpNode>& nodes, std::uint32_t root) {
    // Stands for a node outside the walk or a composite without leaves. Being the largest value,
    // it never wins a std::min against a real transistor number.
    constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> smallest(nodes.size(), none);
    walkTree(
        nodes, root, [&](std::uint32_t n) -> const auto& { return storedChildren(nodes, n); },
        [](std::uint32_t, std::uint32_t, std::size_t) {},
        [&](std::uint32_t n) {
            const SpNode& node = nodes[n];
            if (node.kind == SpKind::Leaf) {
                smallest[n] = node.transistor;
                return;
            }
            std::uint64_t m = none;
            // The walk leaves children before their parent, so their entries in `smallest` are
            // final here.
            for (std::uint32_t c : node.children) m = std::min(m, smallest[c]);
            smallest[n] = m;
        });
    return smallest;
}

} // namespace

void detail::Reduction::reset(std::size_t transistors) {
    // A small group is searched linearly: a hash table would cost more than it saves.
    constexpr std::size_t smallGroup = 24;
    // 24 devices are still searched linearly; the 25th switches to the hash. The choice must hold
    // until the next reset, because pairs_ is only maintained while hashed_ is set.
    hashed_ = transistors > smallGroup;
    // A scratch that once served a huge group would make every later clear() walk its buckets.
    constexpr std::size_t keepBuckets = 1024;
    if (pairs_.bucket_count() > keepBuckets) pairs_ = {};
    pairs_.clear();
    work_.clear();
    // Each merge joins two trees into one under a new node, so n leaves need at most n - 1
    // composites. Three transistors give at most 3 + 2 = 5 work nodes, within the 6 reserved.
    work_.reserve(2 * transistors);
    terminal_.clear();
    // Must run before nets_ drops to 0, which would hide the lists that are in use. addNet relies
    // on finding reused lists empty.
    for (std::size_t i = 0; i < nets_; ++i) incident_[i].clear();
    nets_ = 0;
    degree_.clear();
    edges_.clear();
    live_ = 0;
}

std::uint32_t detail::Reduction::addNet(bool terminal) {
    terminal_.push_back(terminal ? 1 : 0);
    degree_.push_back(0);
    if (nets_ == incident_.size()) incident_.emplace_back();
    return static_cast<std::uint32_t>(nets_++);
}

std::uint32_t detail::Reduction::addLeaf(std::uint64_t transistor) {
    work_.push_back({SpKind::Leaf, noIndex, noIndex, noIndex, transistor});
    return static_cast<std::uint32_t>(work_.size() - 1);
}

// Looking only at a's list is enough, because addEdge enters an edge under both of its nets. The
// first live match is the answer, as two nets never share two live edges.
std::uint32_t detail::Reduction::findEdge(std::uint32_t a, std::uint32_t b) const {
    if (hashed_) {
        auto it = pairs_.find(pairKey(a, b));
        return it == pairs_.end() ? noIndex : it->second;
    }
    for (std::uint32_t e : incident_[a]) {
        const Edge& edge = edges_[e];
        if (edge.live && (edge.a == b || edge.b == b)) return e;
    }
    return noIndex;
}

void detail::Reduction::addEdge(std::uint32_t a, std::uint32_t b, std::uint32_t node) {
    // A device with both channel ends on one net joins nothing. Its leaf stays in work_ but no
    // edge refers to it, so it does not appear in the resulting tree.
    if (a == b) return;
    std::uint32_t existing = findEdge(a, b);
    if (existing != noIndex) {
        // The existing edge keeps its id and just gets a new work node. Degrees and live_ stay as
        // they are, since the number of edges does not change.
        std::uint32_t merged = combine(SpKind::Parallel, edges_[existing].node, node);
        edges_[existing].node = merged;
        return;
    }
    auto id = static_cast<std::uint32_t>(edges_.size());
    if (hashed_) pairs_.emplace(pairKey(a, b), id);
    edges_.push_back({a, b, node, true});
    incident_[a].push_back(id);
    incident_[b].push_back(id);
    ++degree_[a];
    ++degree_[b];
    ++live_;
}

void detail::Reduction::reduce() {
    pending_.clear();
    for (std::uint32_t n = 0; n < nets_; ++n)
        if (seriesCandidate(n)) pending_.push_back(n);
    while (!pending_.empty()) {
        std::uint32_t n = pending_.back();
        pending_.pop_back();
        // An entry can be stale: a net may be queued more than once, or its degree may have
        // changed since it was queued.
        if (!seriesCandidate(n)) continue;
        std::vector<std::uint32_t>& list = incident_[n];
        // remove only marks edges dead, so the list may hold more than the net's degree. After
        // this purge exactly two entries are left, which makes list[0] and list[1] valid.
        std::erase_if(list, [&](std::uint32_t e) { return !edges_[e].live; });
        std::uint32_t h = std::min(list[0], list[1]);
        std::uint32_t k = std::max(list[0], list[1]);
        std::uint32_t x = other(h, n);
        std::uint32_t y = other(k, n);
        // Two edges to one net would already be one: the graph never holds parallel edges.
        if (x == y) continue;
        // Both edges leave the graph before the new one enters, so the degrees of x and y are
        // right when addEdge looks for an edge to merge with. Each round lowers live_ by at least
        // one, which ends the loop.
        std::uint32_t hNode = remove(h);
        std::uint32_t kNode = remove(k);
        addEdge(x, y, combine(SpKind::Series, hNode, kNode));
        // If x and y were already joined, the new edge merged into the old one and both nets lost
        // a degree. A net x with edges to n, y and z falls from 3 to 2 and only now becomes a
        // candidate.
        for (std::uint32_t m : {x, y})
            if (seriesCandidate(m)) pending_.push_back(m);
    }
}

bool detail::Reduction::lastEdge(std::uint32_t& node, std::uint32_t& a, std::uint32_t& b) const {
    // With 0 edges or several there is no single tree, and the output arguments are left
    // untouched.
    if (live_ != 1) return false;
    for (const Edge& e : edges_) {
        if (!e.live) continue;
        node = e.node;
        a = e.a;
        b = e.b;
        return true;
    }
    return false;
}

std::uint32_t detail::Reduction::remove(std::uint32_t id) {
    Edge& e = edges_[id];
    e.live = false;
    // The key has to go, because a later edge may join the same two nets: findEdge would return
    // the dead edge, and emplace would not replace the entry.
    if (hashed_) pairs_.erase(pairKey(e.a, e.b));
    --degree_[e.a];
    --degree_[e.b];
    --live_;
    return e.node;
}

// Joins the operands in constant time, x's part before y's. Joining a Series node over leaves 1
// and 2 with leaf 3 gives a new Series node with the list 1, 2, 3. A work node has a single
// `next`, so it may stand in one list only and must not be combined twice.
std::uint32_t detail::Reduction::combine(SpKind kind, std::uint32_t x, std::uint32_t y) {
    std::uint32_t first = noIndex;
    std::uint32_t last = noIndex;
    for (std::uint32_t n : {x, y}) {
        WorkNode& w = work_[n];
        std::uint32_t head = n;
        std::uint32_t tail = n;
        if (w.kind == kind) {
            head = w.first;
            tail = w.last;
            // The children now belong to the new node; clearing the list keeps copyTree from
            // collecting them twice.
            w.first = w.last = noIndex;
        }
        if (first == noIndex)
            first = head;
        else
            work_[last].next = head;
        last = tail;
    }
    work_.push_back({kind, first, last, noIndex, 0});
    return static_cast<std::uint32_t>(work_.size() - 1);
}

std::uint32_t detail::Reduction::copyTree(std::uint32_t root, std::vector<SpNode>& target) {
    // Every work node was made after its children, so one forward pass finds the smallest transistor
    // below each node and sorts its children by it, which is copyCanonical's order. Nodes that handed
    // their list over have none and are never reached.
    constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    smallest_.assign(root + 1, none);
    // Old contents may remain after resize, as the pass below writes each entry up to the root
    // before it is read.
    childStart_.resize(root + 1);
    childCount_.resize(root + 1);
    pool_.clear();
    std::size_t reached = 0;
    for (std::uint32_t i = 0; i <= root; ++i) {
        const WorkNode& n = work_[i];
        childStart_[i] = static_cast<std::uint32_t>(pool_.size());
        if (n.kind == SpKind::Leaf) {
            smallest_[i] = n.transistor;
            childCount_[i] = 0;
            ++reached;
            continue;
        }
        for (std::uint32_t c = n.first; c != noIndex; c = work_[c].next) pool_.push_back(c);
        auto begin = pool_.begin() + childStart_[i];
        childCount_[i] = static_cast<std::uint32_t>(pool_.end() - begin);
        // A node without children keeps the value `none` and is not counted; reading *begin below
        // would be invalid for it.
        if (begin == pool_.end()) continue;
        std::stable_sort(begin, pool_.end(),
                         [&](std::uint32_t l, std::uint32_t r) { return smallest_[l] < smallest_[r]; });
        smallest_[i] = smallest_[*begin];
        ++reached;
    }
    // `reached` may also count leaves outside the tree, such as devices with both ends on one net,
    // so it is an upper bound for the copy.
    target.reserve(target.size() + reached);
    // Post-order copy on an explicit stack; each frame collects its children's new indices.
    std::vector<Frame>& stack = frames_;
    stack.assign(1, {root, 0, 0});
    copied_.clear();
    while (true) {
        Frame& f = stack.back();
        if (f.next < childCount_[f.node]) {
            std::uint32_t child = pool_[childStart_[f.node] + f.next++];
            // firstCopied records where this child's own results will start on the shared copied_
            // stack. `f` may dangle after the push, hence the immediate continue.
            stack.push_back({child, 0, copied_.size()});
            continue;
        }
        const WorkNode& n = work_[f.node];
        // Takes the entries above firstCopied, which are the new indices of this node's children.
        // For a Series of leaf 5 and a Parallel of leaves 2 and 7, with an empty target, leaves 2
        // and 7 become 0 and 1, the Parallel becomes 2 with children {0, 1}, leaf 5 becomes 3, and
        // the root becomes 4 with children {2, 3}.
        std::vector<std::uint32_t> children(copied_.begin() + static_cast<std::ptrdiff_t>(f.firstCopied),
                                            copied_.end());
        copied_.resize(f.firstCopied);
        target.push_back({n.kind, n.transistor, std::move(children)});
        auto index = static_cast<std::uint32_t>(target.size() - 1);
        stack.pop_back();
        if (stack.empty()) return index;
        copied_.push_back(index);
    }
}

SpResult decomposeSeriesParallel(const Definition& definition, const ChannelGroup& group,
                                 const std::vector<std::string>& terminals, const RailNames& rails) {
    SpResult result;
    std::vector<std::string_view> names;
    names.reserve(terminals.size());
    for (const std::string& t : terminals) names.push_back(detail::canonicalView(t, rails));
    // Sorted order is needed by the binary search below and by the final comparison with the last
    // edge. Spellings of one rail collapse here, so two given terminals can end up as one, which
    // rules out a decomposition.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    result.terminals.assign(names.begin(), names.end());

    // Nets numbered by canonical name: a small group is searched linearly.
    constexpr std::size_t smallGroup = 24;
    const bool hashed = group.transistors.size() > smallGroup;
    detail::Reduction graph;
    graph.reset(group.transistors.size());
    std::vector<std::string_view> netNames;
    std::unordered_map<std::string_view, std::uint32_t> netIds;
    // Returns the net's number, adding the net on first sight. netNames and the graph grow in
    // step, so netNames[i] is the name of graph net i; lastEdge's results are translated back
    // through it.
    auto net = [&](std::string_view name) {
        name = detail::canonicalView(name, rails);
        if (hashed) {
            auto [it, added] = netIds.try_emplace(name, static_cast<std::uint32_t>(netNames.size()));
            if (!added) return it->second;
        } else {
            auto it = std::find(netNames.begin(), netNames.end(), name);
            if (it != netNames.end()) return static_cast<std::uint32_t>(it - netNames.begin());
        }
        netNames.push_back(name);
        return graph.addNet(std::binary_search(result.terminals.begin(), result.terminals.end(), name));
    };
    for (std::uint64_t index : group.transistors) {
        const Transistor& t = transistorAt(definition.transistors, index);
        std::uint32_t leaf = graph.addLeaf(index);
        std::uint32_t a = net(t.c1);
        std::uint32_t b = net(t.c2);
        graph.addEdge(a, b, leaf);
    }
    graph.reduce();

    // Reported for failures too. A bridge of five devices between two terminals leaves 5, because
    // both inner nets have degree 3 and nothing can merge.
    result.edgesLeft = graph.edgesLeft();
    std::uint32_t node, a, b;
    // One remaining edge is not enough: it must run between exactly the two terminals. A lone
    // device with one end on another net also leaves one edge but yields no tree.
    if (result.terminals.size() == 2 && graph.lastEdge(node, a, b)) {
        std::string_view first = std::min(netNames[a], netNames[b]);
        std::string_view second = std::max(netNames[a], netNames[b]);
        if (first == result.terminals[0] && second == result.terminals[1]) {
            result.root = graph.copyTree(node, result.nodes);
            result.seriesParallel = true;
        }
    }
    return result;
}

// Lists leaves in the stored child order, left to right. A leaf reachable through several parents
// appears once for each path to it.
std::vector<std::uint64_t> leafTransistors(const std::vector<SpNode>& nodes, std::uint32_t node) {
    std::vector<std::uint64_t> leaves;
    walkTree(
        nodes, node, [&](std::uint32_t n) -> const auto& { return storedChildren(nodes, n); },
        [&](std::uint32_t n, std::uint32_t, std::size_t) {
            if (nodes[n].kind == SpKind::Leaf) leaves.push_back(nodes[n].transistor);
        },
        [](std::uint32_t) {});
    return leaves;
}

// Writes the separator when entering any child but the first, and brackets around composites. A
// Series of gate a and a Parallel of b and c, with no P device, gives "(a & (b | c))"; a single P
// leaf with gate a gives "~a".
std::string conductionExpression(const std::vector<SpNode>& nodes, const std::vector<Transistor>& transistors,
                                 std::uint32_t node) {
    std::string text;
    walkTree(
        nodes, node, [&](std::uint32_t n) -> const auto& { return storedChildren(nodes, n); },
        [&](std::uint32_t n, std::uint32_t parent, std::size_t position) {
            // The root has position 0, so its parent value noNode is never used as an index.
            if (position > 0) text += nodes[parent].kind == SpKind::Series ? " & " : " | ";
            const SpNode& sp = nodes[n];
            if (sp.kind != SpKind::Leaf) {
                text += '(';
                return;
            }
            const Transistor& t = transistorAt(transistors, sp.transistor);
            if (t.isP()) text += '~';
            text += t.gate;
        },
        [&](std::uint32_t n) {
            if (nodes[n].kind != SpKind::Leaf) text += ')';
        });
    return text;
}

// Works in two passes: the first finds the end nets of each node from the leaves up, the second
// walks down from `from` and reorders Series children so that each starts on the net where the
// previous one stopped. Node indices stay the same, and only child lists of Series nodes change.
std::vector<SpNode> orientSeries(const std::vector<SpNode>& nodes, std::uint32_t root,
                                 const std::vector<Transistor>& transistors, std::string_view from,
                                 const RailNames& rails) {
    // The two end nets of every node below the root, bottom-up, as numbers.
    std::unordered_map<std::string_view, std::uint32_t> netIds;
    auto netId = [&](std::string_view name) {
        return netIds
            .try_emplace(detail::canonicalView(name, rails), static_cast<std::uint32_t>(netIds.size()))
            .first->second;
    };
    struct Ends {
        std::uint32_t a = noNode;
        std::uint32_t b = noNode;
        bool has(std::uint32_t n) const { return a == n || b == n; }
        // Expects n to be one of the two ends; for a different net it returns a.
        std::uint32_t otherThan(std::uint32_t n) const { return a == n ? b : a; }
    };
    auto notChain = [](std::uint32_t n) {
        return std::invalid_argument("series-parallel node " + std::to_string(n) +
                                     " does not run between two nets");
    };
    std::vector<Ends> ends(nodes.size());
    walkTree(
        nodes, root, [&](std::uint32_t n) -> const auto& { return storedChildren(nodes, n); },
        [](std::uint32_t, std::uint32_t, std::size_t) {},
        [&](std::uint32_t n) {
            const SpNode& sp = nodes[n];
            if (sp.kind == SpKind::Leaf) {
                const Transistor& t = transistorAt(transistors, sp.transistor);
                ends[n] = {netId(t.c1), netId(t.c2)};
            } else if (sp.kind == SpKind::Parallel) {
                if (sp.children.empty()) throw notChain(n);
                ends[n] = ends[sp.children.front()];
            } else {
                // The chain's two ends are the nets met once; every inner net is met twice.
                std::vector<std::uint32_t> met;
                for (std::uint32_t c : sp.children) {
                    met.push_back(ends[c].a);
                    met.push_back(ends[c].b);
                }
                std::sort(met.begin(), met.end());
                std::vector<std::uint32_t> once;
                for (std::size_t i = 0; i < met.size();) {
                    std::size_t j = i;
                    while (j < met.size() && met[j] == met[i]) ++j;
                    // Counting makes the result independent of the stored child order. Children
                    // with ends {2, 3} and {1, 2} give 1, 2, 2, 3, so the ends are 1 and 3. A
                    // closed ring has no net met an odd number of times and throws below, as does
                    // a Series without children.
                    if ((j - i) % 2 == 1) once.push_back(met[i]);
                    i = j;
                }
                if (once.size() != 2) throw notChain(n);
                ends[n] = {once[0], once[1]};
            }
            if (ends[n].a == ends[n].b) throw notChain(n);
        });

    // A plain find, so that a net unknown to the tree is reported instead of being given a number.
    auto start = netIds.find(detail::canonicalView(from, rails));
    if (start == netIds.end() || !ends[root].has(start->second))
        throw std::invalid_argument("net '" + std::string(from) + "' is not an end of series-parallel node " +
                                    std::to_string(root));

    // Top-down: each node is entered from one of its ends; a Series node lines its children up from there.
    std::vector<SpNode> oriented = nodes;
    std::vector<char> done(nodes.size(), 0);
    // Pairs of a node and the net it is entered from. A shared node is oriented once, from
    // whichever entry is popped first.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> todo{{root, start->second}};
    while (!todo.empty()) {
        auto [n, entry] = todo.back();
        todo.pop_back();
        if (done[n]) continue;
        done[n] = 1;
        const SpNode& sp = nodes[n];
        if (sp.kind == SpKind::Parallel) {
            for (std::uint32_t c : sp.children) {
                if (!ends[c].has(entry)) throw notChain(n);
                todo.emplace_back(c, entry);
            }
        } else if (sp.kind == SpKind::Series) {
            // Lists each child under both of its end nets, so the next link of the chain is found
            // by net rather than by scanning the children again.
            std::unordered_multimap<std::uint32_t, std::size_t> byNet;
            for (std::size_t i = 0; i < sp.children.size(); ++i) {
                byNet.emplace(ends[sp.children[i]].a, i);
                byNet.emplace(ends[sp.children[i]].b, i);
            }
            std::vector<char> used(sp.children.size(), 0);
            std::vector<std::uint32_t> chain;
            std::uint32_t at = entry;
            while (chain.size() < sp.children.size()) {
                auto [lo, hi] = byNet.equal_range(at);
                // The child just passed also touches the current net; `used` keeps the chain from
                // turning back. With ends {2, 3} and {1, 2} and entry 1, the second child comes
                // first, then net 2 leads to the first child.
                auto next = std::find_if(lo, hi, [&](const auto& item) { return !used[item.second]; });
                if (next == hi) throw notChain(n);
                used[next->second] = 1;
                std::uint32_t child = sp.children[next->second];
                chain.push_back(child);
                // The child is queued with the net on its near side, so this must come before `at`
                // moves to its far side.
                todo.emplace_back(child, at);
                at = ends[child].otherThan(at);
            }
            oriented[n].children = std::move(chain);
        }
    }
    return oriented;
}

void SpGraph::addEdge(const std::string& a, const std::string& b, std::uint32_t node) {
    // Called only for its range check, so a bad node index throws before the graph changes.
    nodeAt(nodes, node);
    // A loop takes no id. Unlike Reduction::addEdge, a second edge between the same nets is kept
    // as an edge of its own.
    if (a == b) return;
    std::uint32_t id = nextId++;
    edges.emplace(id, SpEdge{id, a, b, node});
    incident[a].insert(id);
    incident[b].insert(id);
}

SpEdge SpGraph::removeEdge(std::uint32_t id) {
    auto it = edges.find(id);
    if (it == edges.end()) throw std::out_of_range("map::at");
    // The edge is moved out first, since erasing invalidates the iterator while the net names are
    // still needed to update `incident`.
    SpEdge edge = std::move(it->second);
    edges.erase(it);
    incident[edge.a].erase(id);
    incident[edge.b].erase(id);
    return edge;
}

// Appends the new node and leaves x and y in place, so indices held elsewhere stay valid. An
// operand of the same kind contributes its children instead of itself: Series(1, 2) with leaf 3
// gives Series(1, 2, 3). Only one level is flattened.
std::uint32_t combineNodes(std::vector<SpNode>& nodes, SpKind kind, std::uint32_t x, std::uint32_t y) {
    std::vector<std::uint32_t> children;
    for (std::uint32_t n : {x, y}) {
        const SpNode& node = nodeAt(nodes, n);
        if (node.kind == kind)
            children.insert(children.end(), node.children.begin(), node.children.end());
        else
            children.push_back(n);
    }
    nodes.push_back({kind, 0, std::move(children)});
    return static_cast<std::uint32_t>(nodes.size() - 1);
}

// Appends the copy in post-order, so children precede their parent and the root comes last. A node
// shared by several parents is copied once for each, which makes the result a proper tree.
std::uint32_t copyCanonical(const std::vector<SpNode>& source, std::uint32_t node,
                            std::vector<SpNode>& target) {
    const std::vector<std::uint64_t> smallest = smallestBelow(source, node);
    // Sorted child lists live as long as the walk; a node is sorted once even when shared.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> sorted;
    auto order = [&](std::uint32_t n) -> const std::vector<std::uint32_t>& {
        // References to elements of an unordered_map survive a rehash, so the lists that walkTree
        // points to stay put while more are added.
        auto [it, added] = sorted.try_emplace(n);
        if (added) {
            it->second = source[n].children;
            std::stable_sort(it->second.begin(), it->second.end(),
                             [&](std::uint32_t l, std::uint32_t r) { return smallest[l] < smallest[r]; });
        }
        return it->second;
    };
    // New indices of the children copied so far, one list per open node.
    std::vector<std::vector<std::uint32_t>> copied;
    std::uint32_t last = 0;
    walkTree(
        source, node, order, [&](std::uint32_t, std::uint32_t, std::size_t) { copied.emplace_back(); },
        [&](std::uint32_t n) {
            const SpNode& from = source[n];
            std::vector<std::uint32_t> children = std::move(copied.back());
            copied.pop_back();
            target.push_back({from.kind, from.transistor, std::move(children)});
            last = static_cast<std::uint32_t>(target.size() - 1);
            // After the pop, the top list belongs to the parent, which is still open. At the root
            // nothing is left, and `last` keeps the root's index.
            if (!copied.empty()) copied.back().push_back(last);
        });
    return last;
}

std::uint64_t smallestTransistor(const std::vector<SpNode>& nodes, std::uint32_t node) {
    // smallestBelow has already thrown if `node` is out of range, so the index is valid here. A
    // tree without leaves yields the largest 64-bit value.
    return smallestBelow(nodes, node)[node];
}

} // namespace morl::netlist
