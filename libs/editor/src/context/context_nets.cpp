// Nets of a drawing level: the flood over wires, one net, net names, the whole table with the optional
// merge of the rails, and the rail summary.
#include "editor/context.h"

#include <algorithm>
#include <numeric>

namespace editor {

namespace {

// Only the tail from `from` is sorted and shrunk, so lists stored earlier in the same vector keep
// their order and positions. With from = 2, {7, 2, 5, 3, 5} becomes {7, 2, 3, 5}.
void sortUnique(std::vector<std::uint32_t>& v, std::size_t from = 0) {
    const auto first = v.begin() + static_cast<std::ptrdiff_t>(from);
    std::sort(first, v.end());
    v.erase(std::unique(first, v.end()), v.end());
}

// The flood shared by every net query. An explicit stack: a net may hold millions of vertices. A vertex
// may be pushed more than once; `enter` marks it and says whether it is new. For each entered vertex,
// `onVertex(index, vertex)` runs, then `onSegment` for each referenced valid segment and `onComponent`
// for each referenced valid component, in reference order.
template <typename Enter, typename OnVertex, typename OnSegment, typename OnComponent>
void flood(const Context& ctx, std::uint32_t start, std::vector<std::uint32_t>& stack, Enter enter,
           OnVertex onVertex, OnSegment onSegment, OnComponent onComponent) {
    const auto& vertices = ctx.vertices;
    const auto& segments = ctx.segments;
    const auto& components = ctx.components;
    // The stack belongs to the caller so that repeated floods reuse its memory; leftovers are
    // dropped here.
    stack.clear();
    stack.push_back(start);
    while (!stack.empty()) {
        const std::uint32_t u = stack.back();
        stack.pop_back();
        // The order of the tests matters: `enter` indexes its marks by u, so the range and
        // validity checks come first. A wire end that points past the table or at a dead slot is
        // dropped here.
        if (u >= vertices.size() || vertices[u].invalid() || !enter(u)) continue;
        const Vertex& vertex = vertices[u];
        onVertex(u, vertex);
        for (const NodeRef& r : vertex.connected) {
            if (r.type == ComponentType::Wire) {
                if (r.index >= segments.size() || segments[r.index].invalid()) continue;
                const Segment& s = segments[r.index];
                onSegment(r.index);
                // Takes the end that is not u. A wire from u to itself pushes u again, and `enter`
                // then turns it away.
                stack.push_back(s.a == u ? s.b : s.a);
            } else if (r.index < components.size() && components[r.index].valid()) {
                // A component is reported but not crossed: its other pins are not pushed, so the
                // two sides of a part stay separate nets unless wires join them.
                onComponent(r.index);
            }
        }
    }
}

// Keeps the lowest-index named vertex of a flood.
struct NameKeeper {
    std::uint32_t nameVertex = InvalidIndex;
    void see(std::uint32_t v, const Vertex& vertex) {
        // Comparing indices makes the result independent of the visiting order: if vertices 9 and
        // 4 are both named, 4 is kept whichever is met first.
        if (!vertex.name.empty() && (nameVertex == InvalidIndex || v < nameVertex)) nameVertex = v;
    }
};

} // namespace

// `visited` is both input and output. Calls that share it never return the same vertex twice, and
// a start that is already marked gives a net with empty lists.
Net Context::floodNet(std::uint32_t start, std::vector<bool>& visited) const {
    Net net;
    if (start >= vertices.size() || vertices[start].invalid()) return net;
    // Grows only, so marks from earlier calls survive.
    if (visited.size() < vertices.size()) visited.resize(vertices.size(), false);
    std::vector<std::uint32_t> stack;
    NameKeeper name;
    flood(
        *this, start, stack,
        [&](std::uint32_t v) {
            if (visited[v]) return false;
            visited[v] = true;
            return true;
        },
        [&](std::uint32_t v, const Vertex& vertex) {
            net.vertices.push_back(v);
            name.see(v, vertex);
        },
        [&](std::uint32_t s) { net.segments.push_back(s); },
        [&](std::uint32_t c) { net.components.push_back(c); });
    // No duplicates to remove here, because `enter` lets a vertex through once.
    std::sort(net.vertices.begin(), net.vertices.end());
    // Each wire is met from both of its ends.
    sortUnique(net.segments);
    // A component is met once per pin on the net, so a part with two pins on it would otherwise be
    // listed twice.
    sortUnique(net.components);
    net.nameVertex = name.nameVertex;
    if (name.nameVertex != InvalidIndex) net.name = vertices[name.nameVertex].name;
    return net;
}

// Floods the net of v, then, when merging, adds the nets at the pins of the Gnd or Vcc components
// whose type the net touches. VccR and GndR do not merge anything; they only show up in railFlags.
Net Context::net(std::uint32_t v, NetMerge merge) const {
    std::vector<bool> visited(vertices.size(), false);
    Net result = floodNet(v, visited);
    if (merge == NetMerge::Separate) return result;

    bool gnd = false;
    bool vcc = false;
    auto note = [&](const std::vector<std::uint32_t>& list) {
        for (const std::uint32_t c : list) {
            // The indices come from a flood, which reports only components in range and valid, so
            // they are used unchecked.
            gnd |= components[c].type == ComponentType::Gnd;
            vcc |= components[c].type == ComponentType::Vcc;
        }
    };
    note(result.components);
    if (!gnd && !vcc) return result;

    // At most two passes: the first over the rail types the net touches; a second, over both, only
    // when the first brought in the other type.
    for (int pass = 0; pass < 2; ++pass) {
        // The pass works on a copy of the flags because note() may raise them midway. Say the net
        // touches Gnd, and another Gnd net also holds a Vcc: vcc turns true during the first pass,
        // differs from passVcc at the end, and the second pass brings in the Vcc nets.
        const bool passGnd = gnd;
        const bool passVcc = vcc;
        for (const Component& c : components) {
            if (c.invalid()) continue;
            if (!((c.type == ComponentType::Gnd && passGnd) || (c.type == ComponentType::Vcc && passVcc)))
                continue;
            for (const std::uint32_t pin : c.connected) {
                // The shared marks skip pins whose net is already in the result. They also keep
                // the vertex lists of the parts disjoint, which is why the final vertex list is
                // sorted without removing duplicates.
                if (pin >= vertices.size() || vertices[pin].invalid() || visited[pin]) continue;
                Net part = floodNet(pin, visited);
                result.vertices.insert(result.vertices.end(), part.vertices.begin(), part.vertices.end());
                result.segments.insert(result.segments.end(), part.segments.begin(), part.segments.end());
                result.components.insert(result.components.end(), part.components.begin(),
                                         part.components.end());
                // The lowest-index rule of a single flood holds across the merged nets too; index
                // and name move together.
                if (part.nameVertex != InvalidIndex &&
                    (result.nameVertex == InvalidIndex || part.nameVertex < result.nameVertex)) {
                    result.nameVertex = part.nameVertex;
                    result.name = std::move(part.name);
                }
                note(part.components);
            }
        }
        if (gnd == passGnd && vcc == passVcc) break;
    }
    std::sort(result.vertices.begin(), result.vertices.end());
    sortUnique(result.segments);
    // A component may have pins on several of the merged nets.
    sortUnique(result.components);
    return result;
}

// Picks the name by the same rule as floodNet but collects no lists. Rails are not merged, and an
// unnamed net or a bad index gives an empty string.
std::string Context::netName(std::uint32_t v) const {
    if (v >= vertices.size() || vertices[v].invalid()) return {};
    std::vector<bool> visited(vertices.size(), false);
    std::vector<std::uint32_t> stack;
    NameKeeper name;
    flood(
        *this, v, stack,
        [&](std::uint32_t u) {
            if (visited[u]) return false;
            visited[u] = true;
            return true;
        },
        [&](std::uint32_t u, const Vertex& vertex) { name.see(u, vertex); }, [](std::uint32_t) {},
        [](std::uint32_t) {});
    return name.nameVertex == InvalidIndex ? std::string() : vertices[name.nameVertex].name;
}

// An empty name clears the names of the whole net. A bad index returns before the revision is
// raised, so it changes nothing.
void Context::setNetName(std::uint32_t v, const std::string& name) {
    if (v >= vertices.size() || vertices[v].invalid()) return;
    raiseRevision();
    std::vector<bool> visited(vertices.size(), false);
    // The net keeps at most one name, on the vertex the user named, so netName answers it exactly.
    for (const std::uint32_t u : floodNet(v, visited).vertices) vertices[u].name.clear();
    // Must follow the clearing, since v is part of its own net and would lose the new name.
    if (!name.empty()) vertices[v].name = name;
}

// Floods from the unvisited vertices in slot order, merges rows by rail on request, then lays out
// vertices and segments in flat arrays. A row holds half-open ranges into these arrays. Without
// merging, rows follow the order of their starting vertices.
NetTable Context::netTable(NetMerge merge) const {
    NetTable table;
    const auto vertexCount = static_cast<std::uint32_t>(vertices.size());
    // The net number of each vertex doubles as its visited mark.
    std::vector<std::uint32_t> netOf(vertexCount, InvalidIndex);
    // Runs parallel to table.rows; the layout below turns these counts into ranges.
    std::vector<std::uint32_t> vertexCounts;
    std::vector<std::uint32_t> stack;
    table.components.reserve(components.size());

    for (std::uint32_t start = 0; start < vertexCount; ++start) {
        if (vertices[start].invalid() || netOf[start] != InvalidIndex) continue;
        // The number the row will get when it is pushed after the flood; `enter` already writes it
        // into netOf.
        const auto row = static_cast<std::uint32_t>(table.rows.size());
        const std::size_t firstComponent = table.components.size();
        std::uint32_t count = 0;
        NameKeeper name;
        flood(
            *this, start, stack,
            [&](std::uint32_t v) {
                if (netOf[v] != InvalidIndex) return false;
                netOf[v] = row;
                return true;
            },
            [&](std::uint32_t v, const Vertex& vertex) {
                ++count;
                name.see(v, vertex);
            },
            [](std::uint32_t) {}, [&](std::uint32_t c) { table.components.push_back(c); });
        // Has to run before endComponent is read, because removing duplicates shortens the vector.
        sortUnique(table.components, firstComponent);
        NetRow r;
        r.firstComponent = static_cast<std::uint32_t>(firstComponent);
        r.endComponent = static_cast<std::uint32_t>(table.components.size());
        r.nameVertex = name.nameVertex;
        if (name.nameVertex != InvalidIndex) r.name = vertices[name.nameVertex].name;
        table.rows.push_back(std::move(r));
        vertexCounts.push_back(count);
    }

    const auto netCount = static_cast<std::uint32_t>(table.rows.size());
    if (merge == NetMerge::MergeRails && netCount > 0) {
        // Union-find over the nets plus the supply rail (netCount) and the ground rail (netCount + 1).
        std::vector<std::uint32_t> up(netCount + 2);
        std::iota(up.begin(), up.end(), 0u);
        auto find = [&](std::uint32_t x) {
            while (up[x] != x) {
                // Halves the path while walking up, which keeps later lookups short.
                up[x] = up[up[x]];
                x = up[x];
            }
            return x;
        };
        auto unite = [&](std::uint32_t net, std::uint32_t rail) {
            const std::uint32_t a = find(net);
            const std::uint32_t b = find(rail);
            // A net on both rails links the rails themselves. With netCount = 3, net 0 on Vcc and
            // net 2 on both: up[0] = 3, up[2] = 3, then up[3] = 4, so nets 0 and 2 end in one
            // group with root 4.
            if (a != b) up[a] = b;
        };
        for (std::uint32_t i = 0; i < netCount; ++i) {
            const NetRow& r = table.rows[i];
            bool vcc = false;
            bool gnd = false;
            for (std::uint32_t k = r.firstComponent; k < r.endComponent; ++k) {
                vcc |= components[table.components[k]].type == ComponentType::Vcc;
                gnd |= components[table.components[k]].type == ComponentType::Gnd;
            }
            if (vcc) unite(i, netCount);
            if (gnd) unite(i, netCount + 1);
        }
        // Merged nets take the place of their first member.
        std::vector<std::uint32_t> groupOfRoot(netCount + 2, InvalidIndex);
        std::vector<std::uint32_t> groupOf(netCount);
        std::uint32_t groupCount = 0;
        // Groups are numbered by first appearance: of four nets with 1 and 3 on ground, groupOf
        // becomes 0, 1, 2, 1. The rail nodes are not visited, so a rail without nets makes no row.
        for (std::uint32_t i = 0; i < netCount; ++i) {
            const std::uint32_t root = find(i);
            if (groupOfRoot[root] == InvalidIndex) groupOfRoot[root] = groupCount++;
            groupOf[i] = groupOfRoot[root];
        }
        // Equal counts mean that no two nets were joined and the numbering is unchanged, so the
        // table can stay as it is.
        if (groupCount < netCount) {
            for (std::uint32_t& n : netOf) {
                if (n != InvalidIndex) n = groupOf[n];
            }
            std::vector<std::uint32_t> groupVertices(groupCount, 0);
            std::vector<std::uint32_t> componentStart(groupCount + 1, 0);
            for (std::uint32_t i = 0; i < netCount; ++i) {
                groupVertices[groupOf[i]] += vertexCounts[i];
                // Sizes go one slot to the right so that the partial sum yields starts: group
                // sizes 2, 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
                componentStart[groupOf[i] + 1] += table.rows[i].endComponent - table.rows[i].firstComponent;
            }
            std::partial_sum(componentStart.begin(), componentStart.end(), componentStart.begin());
            // Members' component ranges concatenated in old row order, then each group sorted.
            std::vector<std::uint32_t> merged(componentStart[groupCount]);
            // A separate write cursor per group; componentStart must stay intact for the copy back
            // below.
            std::vector<std::uint32_t> fill(componentStart.begin(), componentStart.end() - 1);
            std::vector<NetRow> rows(groupCount);
            for (std::uint32_t i = 0; i < netCount; ++i) {
                const NetRow& r = table.rows[i];
                const std::uint32_t g = groupOf[i];
                std::copy(table.components.begin() + r.firstComponent,
                          table.components.begin() + r.endComponent, merged.begin() + fill[g]);
                fill[g] += r.endComponent - r.firstComponent;
                if (r.nameVertex != InvalidIndex &&
                    (rows[g].nameVertex == InvalidIndex || r.nameVertex < rows[g].nameVertex)) {
                    rows[g].nameVertex = r.nameVertex;
                    rows[g].name = r.name;
                }
            }
            // Rebuilt from empty because a component on several merged nets collapses to one
            // entry, so the final ranges can be shorter than those in componentStart.
            table.components.clear();
            for (std::uint32_t g = 0; g < groupCount; ++g) {
                const std::size_t first = table.components.size();
                table.components.insert(table.components.end(), merged.begin() + componentStart[g],
                                        merged.begin() + componentStart[g + 1]);
                sortUnique(table.components, first);
                rows[g].firstComponent = static_cast<std::uint32_t>(first);
                rows[g].endComponent = static_cast<std::uint32_t>(table.components.size());
            }
            table.rows = std::move(rows);
            // Replaced together with the rows: the layout below indexes the counts by the new row
            // numbers.
            vertexCounts = std::move(groupVertices);
        }
    }

    // A segment belongs to the net of its end a, else of its end b.
    auto segmentNetOf = [&](const Segment& s) {
        if (s.a < vertexCount && netOf[s.a] != InvalidIndex) return netOf[s.a];
        if (s.b < vertexCount && netOf[s.b] != InvalidIndex) return netOf[s.b];
        // With no live end the segment joins no row. Counting and filling both ask this function,
        // so the ranges fit exactly what is written into them.
        return InvalidIndex;
    };
    const std::size_t rowCount = table.rows.size();
    std::vector<std::uint32_t> segmentCounts(rowCount, 0);
    for (const Segment& s : segments) {
        if (s.invalid()) continue;
        const std::uint32_t n = segmentNetOf(s);
        if (n != InvalidIndex) ++segmentCounts[n];
    }

    // Lists laid out by prefix sums; filling in slot order keeps each row ascending.
    std::vector<std::uint32_t> nextVertex(rowCount);
    std::vector<std::uint32_t> nextSegment(rowCount);
    std::uint32_t vertexEnd = 0;
    std::uint32_t segmentEnd = 0;
    for (std::size_t i = 0; i < rowCount; ++i) {
        NetRow& r = table.rows[i];
        // The cursor starts at the row's first slot and advances while filling; the row keeps the
        // start. Vertex counts 3, 1, 2 give the ranges [0, 3), [3, 4) and [4, 6).
        r.firstVertex = nextVertex[i] = vertexEnd;
        vertexEnd += vertexCounts[i];
        r.endVertex = vertexEnd;
        r.firstSegment = nextSegment[i] = segmentEnd;
        segmentEnd += segmentCounts[i];
        r.endSegment = segmentEnd;
    }
    table.vertices.resize(vertexEnd);
    table.segments.resize(segmentEnd);
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        if (netOf[v] != InvalidIndex) table.vertices[nextVertex[netOf[v]]++] = v;
    }
    for (std::uint32_t s = 0; s < segments.size(); ++s) {
        if (segments[s].invalid()) continue;
        const std::uint32_t n = segmentNetOf(segments[s]);
        if (n != InvalidIndex) table.segments[nextSegment[n]++] = s;
    }
    return table;
}

// Copies the row's ranges into a standalone Net that does not depend on the table afterwards. A
// row past the end gives an empty net.
Net NetTable::net(std::uint32_t row) const {
    Net net;
    if (row >= rows.size()) return net;
    const NetRow& r = rows[row];
    net.vertices.assign(vertices.begin() + r.firstVertex, vertices.begin() + r.endVertex);
    net.segments.assign(segments.begin() + r.firstSegment, segments.begin() + r.endSegment);
    net.components.assign(components.begin() + r.firstComponent, components.begin() + r.endComponent);
    net.nameVertex = r.nameVertex;
    net.name = r.name;
    return net;
}

std::vector<Net> Context::nets() const {
    const NetTable table = netTable(NetMerge::Separate);
    std::vector<Net> result;
    result.reserve(table.rows.size());
    for (std::uint32_t row = 0; row < table.rows.size(); ++row) result.push_back(table.net(row));
    return result;
}

// Floods only from named vertices, with marks shared between the floods, so a net carrying several
// names is listed once, at the place of the first one met.
std::vector<Net> Context::namedNets() const {
    std::vector<Net> result;
    std::vector<bool> visited(vertices.size(), false);
    for (std::uint32_t v = 0; v < vertices.size(); ++v) {
        if (vertices[v].invalid() || vertices[v].name.empty() || visited[v]) continue;
        result.push_back(floodNet(v, visited));
    }
    return result;
}

Net Context::segmentNet(std::uint32_t s) const {
    if (s >= segments.size() || segments[s].invalid()) return {};
    // The flood starts from end a alone; if that vertex is not valid, the result is an empty net.
    return net(segments[s].a, NetMerge::Separate);
}

// Takes iterators so that part of a larger list can be summed up without copying it. Indices that
// are out of range or name a dead component are skipped, so the list need not come straight from a
// flood.
RailFlags Context::railFlags(std::vector<std::uint32_t>::const_iterator first,
                             std::vector<std::uint32_t>::const_iterator last) const {
    RailFlags flags;
    for (; first != last; ++first) {
        if (*first >= components.size() || components[*first].invalid()) continue;
        switch (components[*first].type) {
        case ComponentType::Vcc:
            flags.vcc = true;
            break;
        case ComponentType::Gnd:
            flags.gnd = true;
            break;
        case ComponentType::VccR:
            // Sets the rail as well as pull. The pull flag is shared: with VccR and Gnd on one
            // net, vcc, gnd and pull are all set, and the flags alone do not tell which rail is
            // the pulled one.
            flags.vcc = flags.pull = true;
            break;
        case ComponentType::GndR:
            flags.gnd = flags.pull = true;
            break;
        default:
            break;
        }
    }
    return flags;
}

RailFlags Context::railFlags(const Net& net) const {
    return railFlags(net.components.begin(), net.components.end());
}

} // namespace editor
