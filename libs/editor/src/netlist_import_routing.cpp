// The gate routing of a netlist import: the gate net rows of a network part, and the lines from every
// gate to the gate track of its net below the stacks.
#include "netlist_importer.h"

#include "sp_tree_fold.h"

#include "editor/workspace.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace editor::detail {

using morl::netlist::SpKind;
using morl::netlist::SpNode;

// ---- gate net rows -------------------------------------------------------------------------------------

std::vector<std::set<std::string>> Importer::gateNetRows(const std::vector<SpNode>& nodes,
                                                         std::uint32_t node) const {
    // Each combination keeps its largest child's rows and brings the others to them, so that a deep
    // tree costs n log n rather than n squared.
    using Rows = std::deque<std::set<std::string>>;
    Rows rows = foldSpTree<Rows>(
        nodes, node,
        [&](std::uint32_t, const SpNode& leaf) {
            Rows one(1);
            if (leaf.transistor < definition.transistors.size()) {
                const std::string& gate = definition.transistors[leaf.transistor].gate;
                if (!rails.isRail(gate)) one.front().insert(gate);
            }
            return one;
        },
        [](std::uint32_t, const SpNode& composite, std::vector<Rows> children) {
            if (children.empty()) return Rows{};
            const auto largest = static_cast<std::size_t>(
                std::max_element(children.begin(), children.end(),
                                 [](const Rows& l, const Rows& r) { return l.size() < r.size(); }) -
                children.begin());
            Rows combined = std::move(children[largest]);
            if (composite.kind == SpKind::Series) {
                for (std::size_t i = largest; i-- > 0;)
                    std::move(children[i].rbegin(), children[i].rend(), std::front_inserter(combined));
                for (std::size_t i = largest + 1; i < children.size(); ++i)
                    std::move(children[i].begin(), children[i].end(), std::back_inserter(combined));
                return combined;
            }
            // Parallel children are aligned at their top rows; the largest holds at least as many.
            for (std::size_t i = 0; i < children.size(); ++i)
                if (i != largest)
                    for (std::size_t k = 0; k < children[i].size(); ++k) combined[k].merge(children[i][k]);
            return combined;
        });
    return {std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end())};
}

std::uint32_t Importer::gateNetRowWidth(const morl::netlist::PullNetwork& part) const {
    if (part.nodes.empty()) return 0;
    std::size_t widest = 0;
    for (const std::set<std::string>& row : gateNetRows(nodesInDrawingOrder(part), part.root))
        widest = std::max(widest, row.size());
    return static_cast<std::uint32_t>(widest);
}

// ---- routing -------------------------------------------------------------------------------------------

GatePlan Importer::planGates(const std::vector<GateInput>& gates, const std::vector<GateInput>& lines) const {
    GatePlan plan;
    // Net order: by the last stack holding a gate or line of the net, first appearance among equals.
    for (const std::vector<GateInput>* inputs : {&gates, &lines}) {
        for (const GateInput& input : *inputs) {
            const auto [entry, added] = plan.stacksOf.try_emplace(input.net);
            if (added) plan.order.push_back(input.net);
            entry->second.insert(input.gate);
        }
    }
    std::stable_sort(plan.order.begin(), plan.order.end(), [&](const std::string& l, const std::string& r) {
        return *plan.stacksOf.at(l).rbegin() < *plan.stacksOf.at(r).rbegin();
    });

    for (std::size_t k = 0; k < plan.order.size(); ++k)
        plan.trackY[plan.order[k]] = gnd_y + rail_offset + static_cast<float>(k + 1) * track_spacing;

    // Vertical tracks left of each stack: nets beginning at the stack nearest, then nets continuing from
    // a stack other than the first, outermost those that also reach stack 0.
    std::map<std::uint32_t, std::vector<std::string>> netsAt;
    for (const std::string& net : plan.order)
        for (const std::uint32_t s : plan.stacksOf.at(net)) netsAt[s].push_back(net);
    for (auto& [s, nets] : netsAt) {
        auto key = [&, s = s](const std::string& net) {
            const std::uint32_t lowest = *plan.stacksOf.at(net).begin();
            return 2 * static_cast<int>(lowest < s) + static_cast<int>(lowest == 0);
        };
        std::sort(nets.begin(), nets.end(), [&](const std::string& l, const std::string& r) {
            const int kl = key(l);
            const int kr = key(r);
            return kl != kr ? kl < kr : l < r;
        });
        const float left = gate_extents.at(s).left;
        for (std::size_t j = 0; j < nets.size(); ++j)
            plan.verticalX[{s, nets[j]}] = left - pitch.x / 2 - static_cast<float>(j + 1) * track_spacing;
    }

    // Stubs right of the stacks, counted per stack in net order.
    std::map<std::uint32_t, std::uint32_t> stubs;
    for (const std::string& net : plan.order) {
        const auto output = outputs.find(net);
        if (output == outputs.end()) continue;
        const std::uint32_t t = output->second.gate;
        plan.stubX[net] =
            gate_extents.at(t).right + pitch.x / 2 + static_cast<float>(++stubs[t]) * track_spacing;
    }
    return plan;
}

float GatePlan::rightmostX(const std::string& net) const {
    float x = -std::numeric_limits<float>::infinity();
    if (const auto stub = stubX.find(net); stub != stubX.end()) x = stub->second;
    for (const std::uint32_t s : stacksOf.at(net)) x = std::max(x, verticalX.at({s, net}));
    return x;
}

void Importer::routeGates() {
    // Without route_gates only the lines of laned nets are routed.
    static const std::vector<GateInput> none;
    const std::vector<GateInput>& gateInputs = route_gates ? gate_inputs : none;
    if ((gateInputs.empty() && line_inputs.empty()) || gate_extents.empty()) return;
    auto pos = [&](std::uint32_t v) { return context.vertices.at(v).pos; };
    auto snapped = [](float y) { return pointKey({0, y}).second; };
    GatePlan plan = gate_plan ? std::move(*gate_plan) : planGates(gateInputs, line_inputs);
    gate_plan.reset();
    const std::vector<std::string>& order = plan.order;
    const std::map<std::string, std::set<std::uint32_t>>& stacksOf = plan.stacksOf;
    const std::map<std::string, float>& trackY = plan.trackY;
    const std::map<std::pair<std::uint32_t, std::string>, float>& verticalX = plan.verticalX;

    // Rows: the gates of one stack above one row line.
    using RowKey = std::pair<std::uint32_t, float>;
    struct Row {
        float left = 0;
        std::map<std::string, std::uint32_t> count;
        std::map<std::string, float> detourY;
    };
    std::map<RowKey, Row> rows;
    std::map<RowKey, std::size_t> rowGates;
    for (const GateInput& input : gateInputs) {
        const core::Vec2 at = pos(input.vertex);
        const auto [entry, added] = rows.try_emplace({input.gate, snapped(input.y)});
        Row& row = entry->second;
        row.left = added ? at.x : std::min(row.left, at.x);
        ++row.count[input.net];
        ++rowGates[entry->first];
    }

    // What a gate line or detour line must not run through: the pins and bus points already drawn at
    // its height. Rows of different depth (parallel branches of unequal height) put pins of one column
    // at the height of another column's gate or detour line. Only the heights a line may take are
    // gathered, in one pass over the vertices.
    const float halfSpacing = track_spacing / 2;
    std::unordered_map<float, std::vector<float>, CoordinateHash> obstacles;
    for (const GateInput& input : gateInputs) obstacles.try_emplace(snapped(pos(input.vertex).y));
    // The room below a row, in half track spacings: what the driver reserved, at least a track per gate.
    const auto room = [&](std::size_t gates) {
        return std::max(2 * gates, static_cast<std::size_t>(gate_track_rows * pitch.y / halfSpacing));
    };
    for (const auto& [key, gates] : rowGates)
        for (std::size_t k = 0; k < room(gates); ++k)
            obstacles.try_emplace(snapped(key.second + static_cast<float>(k) * halfSpacing));
    // Every point that a line must not run through, handed to `take`.
    const auto eachPoint = [&](const auto& take) {
        for (const Vertex& v : context.vertices)
            if (v.valid()) take(v.pos);
        // The rail symbols and pulls still to hang, where they usually go.
        for (const Hanging& h : hangings) take(usualSpot(pos(h.vertex), h.type).pin);
        // Splitting the power lines puts the pin of a rail symbol one grid step beyond each channel end
        // that a rail feeds.
        if (split_power_lines && context.workspace) {
            const auto step = static_cast<float>(context.workspace->grid);
            for (const std::uint32_t c : components) {
                const Component& k = context.components.at(c);
                if (k.type != ComponentType::Nmos && k.type != ComponentType::Pmos) continue;
                take(context.vertices.at(k.connected.at(1)).pos + core::Vec2{0, step});
                take(context.vertices.at(k.connected.at(2)).pos - core::Vec2{0, step});
            }
        }
    };
    eachPoint([&](core::Vec2 p) {
        if (const auto at = obstacles.find(snapped(p.y)); at != obstacles.end()) at->second.push_back(p.x);
    });
    for (auto& [y, xs] : obstacles) std::sort(xs.begin(), xs.end());
    // How many times its room below a row a detour line may go down when the room is full; those
    // heights are gathered on first need.
    constexpr std::size_t reach = 3;
    bool gatheredFurther = false;
    const auto gatherFurther = [&] {
        if (gatheredFurther) return;
        gatheredFurther = true;
        std::unordered_set<float, CoordinateHash> added;
        for (const auto& [key, gates] : rowGates)
            for (std::size_t k = room(gates); k < reach * room(gates); ++k) {
                const float y = snapped(key.second + static_cast<float>(k) * halfSpacing);
                if (obstacles.try_emplace(y).second) added.insert(y);
            }
        if (added.empty()) return;
        eachPoint([&](core::Vec2 p) {
            if (added.count(snapped(p.y))) obstacles.at(snapped(p.y)).push_back(p.x);
        });
        for (const float y : added) std::sort(obstacles.at(y).begin(), obstacles.at(y).end());
    };
    // Whether a point drawn so far lies at height y between lo and hi, `except` left out.
    auto blocked = [&](float y, float lo, float hi, float except) {
        const auto at = obstacles.find(snapped(y));
        if (at == obstacles.end()) return false;
        for (auto x = std::lower_bound(at->second.begin(), at->second.end(), lo);
             x != at->second.end() && *x <= hi; ++x)
            if (*x != except) return true;
        return false;
    };
    // Whether each gate's line runs straight to its net's vertical track.
    std::vector<char> direct(gateInputs.size());
    for (std::size_t i = 0; i < gateInputs.size(); ++i) {
        const GateInput& input = gateInputs[i];
        const Row& row = rows.at({input.gate, snapped(input.y)});
        const core::Vec2 at = pos(input.vertex);
        direct[i] = at.x == row.left && row.count.at(input.net) == 1 &&
                    !blocked(at.y, verticalX.at({input.gate, input.net}), at.x, at.x);
    }

    // Detour lines under each row, ordered by the leftmost detoured gate of their net, then by name;
    // half a track spacing lower where a point drawn so far lies on the line.
    std::map<RowKey, std::map<std::string, std::pair<float, float>>> detourSpan; // leftmost, rightmost x
    for (std::size_t i = 0; i < gateInputs.size(); ++i) {
        if (direct[i]) continue;
        const GateInput& input = gateInputs[i];
        const float x = pos(input.vertex).x;
        const auto [entry, added] =
            detourSpan[{input.gate, snapped(input.y)}].try_emplace(input.net, std::pair{x, x});
        entry->second.first = std::min(entry->second.first, x);
        entry->second.second = std::max(entry->second.second, x);
    }
    // The level lines already given, by stack and height: a direct gate line from its gate to its net's
    // vertical track, and each detour line once chosen; a stack's lines stay between its vertical tracks
    // and its right edge. A row's detour line must not run along another net's line at its height: rows
    // of parallel branches of unequal height put one row's gates at the height of another row's detours.
    struct LevelLine {
        float lo;
        float hi;
        const std::string* net;
    };
    std::map<RowKey, std::vector<LevelLine>> levelLines;
    for (std::size_t i = 0; i < gateInputs.size(); ++i)
        if (direct[i]) {
            const GateInput& input = gateInputs[i];
            levelLines[{input.gate, snapped(pos(input.vertex).y)}].push_back(
                {verticalX.at({input.gate, input.net}), pos(input.vertex).x, &input.net});
        }
    // A laned net's line runs left at its own height to its net's vertical track, drawn after the gate
    // lines: a detour of another net at that height would cross its junction and lie along it.
    for (const GateInput& line : line_inputs)
        levelLines[{line.gate, snapped(pos(line.vertex).y)}].push_back(
            {verticalX.at({line.gate, line.net}), pos(line.vertex).x, &line.net});
    const auto alongALine = [&](std::uint32_t stack, float y, float lo, float hi, const std::string& net) {
        const auto at = levelLines.find({stack, snapped(y)});
        return at != levelLines.end() &&
               std::any_of(at->second.begin(), at->second.end(), [&](const LevelLine& line) {
                   return *line.net != net && line.lo <= hi && lo <= line.hi;
               });
    };
    for (auto& entry : detourSpan) {
        // Named apart, not as a structured binding, so that the lambdas below may capture them.
        const auto& key = entry.first;
        const auto& nets = entry.second;
        std::vector<std::pair<float, const std::string*>> sorted;
        for (const auto& [net, span] : nets) sorted.emplace_back(span.first, &net);
        std::sort(sorted.begin(), sorted.end(), [](const auto& l, const auto& r) {
            return std::tie(l.first, *l.second) < std::tie(r.first, *r.second);
        });
        Row& row = rows.at(key);
        const std::size_t slots = room(rowGates.at(key));
        std::vector<bool> taken(slots, false);
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            const std::string& net = *sorted[j].second;
            const float lo = verticalX.at({key.first, net});
            const float hi = nets.at(net).second - track_spacing;
            const auto heightOf = [&](std::size_t k) {
                return key.second + static_cast<float>(k) * halfSpacing;
            };
            const auto clearOfLines = [&](std::size_t k) {
                return (k >= slots || !taken[k]) && !alongALine(key.first, heightOf(k), lo, hi, net);
            };
            const auto free = [&](std::size_t k) {
                return clearOfLines(k) && !blocked(heightOf(k), lo, hi, hi + 1);
            };
            // The j-th line's own place, else the next free half step below it that nothing blocks, else
            // a free one above it, else one further down (where the row's room holds its part's buses),
            // else its own place.
            std::size_t slot = 2 * j;
            std::size_t k = 2 * j;
            while (k < slots && !free(k)) ++k;
            if (k < slots) {
                slot = k;
            } else {
                gatherFurther();
                for (k = 0; k < reach * slots; ++k) {
                    if (k == 2 * j) k = slots; // the half steps from its own place on are taken
                    if (k < reach * slots && free(k)) {
                        slot = k;
                        break;
                    }
                }
            }
            if (slot < slots) taken[slot] = true;
            row.detourY[net] = heightOf(slot);
            levelLines[{key.first, snapped(row.detourY[net])}].push_back({lo, hi, &net});
        }
    }

    // Gate lines, each ending in a junction on its net's vertical track.
    std::map<std::tuple<std::uint32_t, std::string, float>, std::uint32_t> junctionAt;
    std::map<std::pair<std::uint32_t, std::string>, std::vector<std::uint32_t>> junctions;
    std::map<std::uint32_t, std::vector<std::uint32_t>> feeders; // ordered by junction vertex
    for (std::size_t i = 0; i < gateInputs.size(); ++i) {
        const GateInput& input = gateInputs[i];
        const core::Vec2 gate = pos(input.vertex);
        const float tx = verticalX.at({input.gate, input.net});
        const Row& row = rows.at({input.gate, snapped(input.y)});
        bool straight = direct[i] != 0;
        float y = gate.y;
        if (!straight) {
            if (const auto detour = row.detourY.find(input.net); detour != row.detourY.end()) {
                y = detour->second;
            } else {
                straight = true;
            }
        }
        const auto [entry, added] = junctionAt.try_emplace({input.gate, input.net, snapped(y)}, InvalidIndex);
        if (added) {
            entry->second = addVertex({tx, y});
            junctions[{input.gate, input.net}].push_back(entry->second);
        }
        const std::uint32_t junction = entry->second;
        if (straight) {
            wire(input.vertex, junction);
            continue;
        }
        const std::uint32_t beside = addVertex({gate.x - track_spacing, gate.y});
        const std::uint32_t below = addVertex({gate.x - track_spacing, y});
        wire(input.vertex, beside);
        wire(beside, below);
        feeders[junction].push_back(below);
    }

    // Each line of a laned net runs left to a junction of its own on the net's vertical track.
    for (const GateInput& line : line_inputs) {
        const float y = pos(line.vertex).y;
        const auto [entry, added] = junctionAt.try_emplace({line.gate, line.net, snapped(y)}, InvalidIndex);
        if (added) {
            entry->second = addVertex({verticalX.at({line.gate, line.net}), y});
            junctions[{line.gate, line.net}].push_back(entry->second);
        }
        wire(entry->second, line.vertex);
    }

    auto byX = [&](std::uint32_t l, std::uint32_t r) { return lessX(l, r); };
    auto byY = [&](std::uint32_t l, std::uint32_t r) { return lessY(l, r); };
    for (auto& [junction, line] : feeders) {
        std::stable_sort(line.begin(), line.end(), byX);
        for (std::size_t i = 1; i < line.size(); ++i) wire(line[i - 1], line[i]);
        wire(junction, line.front());
    }

    // Gate tracks, with the stubs from stack outputs and the joins to the wiring tracks.
    for (const std::string& net : order) {
        const float y = trackY.at(net);
        std::vector<std::uint32_t> points;
        if (const auto output = outputs.find(net); output != outputs.end()) {
            const std::uint32_t o = output->second.vertex;
            const float x = plan.stubX.at(net);
            const std::uint32_t out = addVertex({x, pos(o).y});
            wire(o, out);
            const std::uint32_t down = addVertex({x, y});
            wire(out, down);
            points.push_back(down);
        }
        for (const std::uint32_t s : stacksOf.at(net)) {
            std::vector<std::uint32_t>& track = junctions.at({s, net});
            std::stable_sort(track.begin(), track.end(), byY);
            for (std::size_t i = 1; i < track.size(); ++i) wire(track[i - 1], track[i]);
            const std::uint32_t foot = addVertex({verticalX.at({s, net}), y});
            wire(track.back(), foot);
            points.push_back(foot);
        }
        std::stable_sort(points.begin(), points.end(), byX);
        for (std::size_t i = 1; i < points.size(); ++i) wire(points[i - 1], points[i]);
        if (points.empty()) continue;
        const auto track = tracks.find(net);
        const auto join = join_x.find(net);
        if (track != tracks.end() && join != join_x.end() && track->second.vertex_at.count(join->second)) {
            // Along the routing track to the join's own column, and down it onto the wiring track.
            std::uint32_t from = points.back();
            if (pos(from).x != join->second) {
                const std::uint32_t turn = addVertex({join->second, y});
                wire(from, turn);
                from = turn;
            }
            wire(from, track->second.vertex_at.at(join->second));
        } else if (const auto head = track_heads.find(net); head != track_heads.end()) {
            connectL(points.back(), head->second, false);
        }
        if (anchors.count(net)) continue;
        if (!driven_nets.count(net)) {
            const core::Vec2 first = pos(points.front());
            constexpr std::uint8_t markerLeft = 0;
            anchors[net] = {points.front(), {first.x - pitch.x, first.y}, markerLeft};
        } else if (laned_nets.count(net)) {
            // Driven by a part's line alone: the marker stands right of the net's own track.
            const core::Vec2 last = pos(points.back());
            constexpr std::uint8_t markerRight = 2;
            anchors[net] = {points.back(), {last.x + pitch.x, last.y}, markerRight};
        }
    }
}

} // namespace editor::detail
