// The placement driver of a netlist import: the replay test, the network analysis and its checks, the
// stack rows, the gate stacks, the instances with their wiring tracks, the gate routing and the port
// markers, laid out band by band from the top.
#include "netlist_importer.h"

#include "net_clearance.h"

#include "editor/netlist_import_prepare.h"

#include "morl/netlist/writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace editor::detail {

namespace {

using morl::netlist::GateNetworks;
using morl::netlist::PullNetwork;

constexpr std::uint8_t vccOrientation = 1;
constexpr std::uint8_t gndOrientation = 3;
constexpr std::uint8_t markerRight = 2;
constexpr std::uint8_t markerLeft = 0;

// A part drawn as nested boxes: it has a series-parallel tree and ends on its own rail.
bool stacked(const PullNetwork& part) {
    return part.seriesParallel && !part.nodes.empty();
}

// The leaves of the part's tree; fewer than its transistors when the reduction dropped one.
std::size_t leafCount(const PullNetwork& part) {
    return static_cast<std::size_t>(std::count_if(part.nodes.begin(), part.nodes.end(), [](const auto& n) {
        return n.kind == morl::netlist::SpKind::Leaf;
    }));
}

std::string shortedChannelWarning(const PullNetwork& part, const std::string& output) {
    return std::string("the ") + (part.side == 1 ? "pull-up" : "pull-down") + " network of '" + output +
           "' holds a transistor whose channel ends are one net; drawn unstructured";
}

} // namespace

Clearance::Clearance(const Context& context, const std::vector<Window>* windows) {
    // Windows open to the left (the Input column and all left of it) or to the right by height; the
    // others, which are short, by height and by stretches of x as wide as the widest of them.
    constexpr float open = std::numeric_limits<float>::max();
    std::vector<float> leftward;
    std::vector<float> rightward;
    float leftEnd = std::numeric_limits<float>::lowest();
    float rightStart = open;
    std::unordered_map<float, std::vector<Window>, CoordinateHash> byHeight;
    std::unordered_map<long long, std::vector<Window>> byStretch;
    float stretch = 1;
    if (windows) {
        for (const Window& w : *windows)
            if (w.lo != std::numeric_limits<float>::lowest() && w.hi != open)
                stretch = std::max(stretch, w.hi - w.lo);
        for (Window w : *windows) {
            w.y = Importer::pointKey({0, w.y}).second;
            if (w.lo == std::numeric_limits<float>::lowest()) {
                leftward.push_back(w.y);
                leftEnd = std::max(leftEnd, w.hi);
                continue;
            }
            if (w.hi == open) {
                rightward.push_back(w.y);
                rightStart = std::min(rightStart, w.lo);
                continue;
            }
            byHeight[w.y].push_back(w);
            byStretch[static_cast<long long>(std::floor(w.lo / stretch))].push_back(w);
        }
        std::sort(leftward.begin(), leftward.end());
        std::sort(rightward.begin(), rightward.end());
    }
    const auto within = [](const Window& w, float x) { return w.lo <= x && x <= w.hi; };
    // The narrow windows' heights, so that most wires are passed over without a lookup.
    std::vector<float> heights;
    for (const auto& [y, list] : byHeight) heights.push_back(y);
    std::sort(heights.begin(), heights.end());
    // Whether an upright wire at x from y to yTo (a point when they are equal) meets a window.
    const auto uprightMeets = [&](float x, float y, float yTo) {
        const auto height = std::lower_bound(heights.begin(), heights.end(), y);
        if (x > leftEnd && x < rightStart && (height == heights.end() || *height > yTo)) return false;
        for (const auto& [opens, heightsOpen] :
             {std::pair{x <= leftEnd, &leftward}, std::pair{x >= rightStart, &rightward}}) {
            if (!opens) continue;
            const auto at = std::lower_bound(heightsOpen->begin(), heightsOpen->end(), y);
            if (at != heightsOpen->end() && *at <= yTo) return true;
        }
        const auto bucket = static_cast<long long>(std::floor(x / stretch));
        for (const long long b : {bucket - 1, bucket}) {
            const auto found = byStretch.find(b);
            if (found == byStretch.end()) continue;
            for (const Window& w : found->second)
                if (within(w, x) && y <= w.y && w.y <= yTo) return true;
        }
        return false;
    };
    const auto levelMeets = [&](float y, float lo, float hi) {
        if (lo <= leftEnd && std::binary_search(leftward.begin(), leftward.end(), y)) return true;
        if (hi >= rightStart && std::binary_search(rightward.begin(), rightward.end(), y)) return true;
        const auto found = byHeight.find(y);
        return found != byHeight.end() &&
               std::any_of(found->second.begin(), found->second.end(),
                           [&](const Window& w) { return w.lo <= hi && lo <= w.hi; });
    };
    if (!windows) {
        const auto all = [](float, float, float) { return true; };
        gather(
            context, [](float, float) { return true; }, all, all);
        return;
    }
    gather(
        context, [&](float x, float y) { return uprightMeets(x, y, y); }, levelMeets, uprightMeets);
}

Clearance::Clearance(const Context& context, const std::vector<core::Vec2>& around, float reach) {
    // Cells `reach` wide; marked where a point's reach touches them, listed by row and by column.
    const auto cell = [&](float v) { return static_cast<long long>(std::floor(v / reach)); };
    std::unordered_map<long long, std::vector<long long>> rows; // the marked columns of each row
    std::unordered_map<long long, std::vector<long long>> columns;
    for (const core::Vec2 p : around) {
        const auto [x, y] = Importer::pointKey(p);
        for (long long cx = cell(x - reach); cx <= cell(x + reach); ++cx)
            for (long long cy = cell(y - reach); cy <= cell(y + reach); ++cy) {
                rows[cy].push_back(cx);
                columns[cx].push_back(cy);
            }
    }
    for (auto* lists : {&rows, &columns})
        for (auto& [at, list] : *lists) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
    // Whether a marked cell of the line's row (or column) lies between lo and hi along it.
    const auto marked = [&](const std::unordered_map<long long, std::vector<long long>>& lines, float at,
                            float lo, float hi) {
        const auto line = lines.find(cell(at));
        if (line == lines.end()) return false;
        const auto first = std::lower_bound(line->second.begin(), line->second.end(), cell(lo));
        return first != line->second.end() && *first <= cell(hi);
    };
    gather(
        context, [&](float x, float y) { return marked(rows, y, x, x); },
        [&](float y, float lo, float hi) { return marked(rows, y, lo, hi); },
        [&](float x, float lo, float hi) { return marked(columns, x, lo, hi); });
}

template <typename KeepPoint, typename KeepLevel, typename KeepUpright>
void Clearance::gather(const Context& context, const KeepPoint& keepPoint, const KeepLevel& keepLevel,
                       const KeepUpright& keepUpright) {
    // Each vertex keyed once; its wires reuse the keys.
    std::vector<std::pair<float, float>> keys(context.vertices.size());
    for (std::size_t i = 0; i < context.vertices.size(); ++i) {
        const Vertex& v = context.vertices[i];
        keys[i] = Importer::pointKey(v.pos);
        if (!v.valid()) continue;
        const auto [x, y] = keys[i];
        if (keepPoint(x, y)) points_.insert({x, y});
    }
    for (const Segment& s : context.segments) {
        if (!s.valid()) continue;
        const auto [ax, ay] = keys.at(s.a);
        const auto [bx, by] = keys.at(s.b);
        if (ay == by ? !keepLevel(ay, std::min(ax, bx), std::max(ax, bx))
                     : ax != bx || !keepUpright(ax, std::min(ay, by), std::max(ay, by)))
            continue;
        addKeyed(ax, ay, bx, by);
    }
    seal();
}

void Clearance::add(core::Vec2 a, core::Vec2 b) {
    const auto [ax, ay] = Importer::pointKey(a);
    const auto [bx, by] = Importer::pointKey(b);
    addKeyed(ax, ay, bx, by);
}

void Clearance::addKeyed(float ax, float ay, float bx, float by) {
    points_.insert({ax, ay});
    points_.insert({bx, by});
    if (ay == by) level_[ay].add(std::min(ax, bx), std::max(ax, bx), sealed_);
    if (ax == bx) upright_[ax].add(std::min(ay, by), std::max(ay, by), sealed_);
}

void Clearance::seal() {
    for (Lines* lines : {&level_, &upright_})
        for (auto& [at, line] : *lines) line.sort();
    sealed_ = true;
}

void Clearance::Line::sort() {
    const auto sorted = static_cast<std::ptrdiff_t>(spans.size());
    spans.insert(spans.end(), added.begin(), added.end());
    added.clear();
    std::sort(spans.begin() + sorted, spans.end());
    std::inplace_merge(spans.begin(), spans.begin() + sorted, spans.end());
    reach.clear();
    for (const auto& [lo, hi] : spans) reach.push_back(reach.empty() ? hi : std::max(reach.back(), hi));
}

void Clearance::Line::add(float lo, float hi, bool merge) {
    added.emplace_back(lo, hi);
    // A merge costs the line's length: worth it once about as many questions would scan the added.
    if (merge && added.size() > 32 + static_cast<std::size_t>(std::sqrt(static_cast<double>(spans.size()))))
        sort();
}

bool Clearance::Line::covers(float along) const {
    // The last span starting at or before the point, and the furthest any of those reaches.
    const auto after =
        std::upper_bound(spans.begin(), spans.end(), std::pair{along, std::numeric_limits<float>::max()});
    if (after != spans.begin() && reach[static_cast<std::size_t>(after - spans.begin()) - 1] >= along)
        return true;
    return std::any_of(added.begin(), added.end(),
                       [&](const auto& span) { return span.first <= along && along <= span.second; });
}

bool Clearance::free(core::Vec2 p) const {
    const auto [x, y] = Importer::pointKey(p);
    if (points_.count({x, y})) return false;
    const auto level = level_.find(y);
    if (level != level_.end() && level->second.covers(x)) return false;
    const auto upright = upright_.find(x);
    return upright == upright_.end() || !upright->second.covers(y);
}

bool Clearance::clearFrom(core::Vec2 from, core::Vec2 to) const {
    if (!free(to)) return false;
    const auto [fx, fy] = Importer::pointKey(from);
    const auto [tx, ty] = Importer::pointKey(to);
    const bool level = fy == ty;
    const float line = level ? fy : fx;
    const float lo = level ? std::min(fx, tx) : std::min(fy, ty);
    const float hi = level ? std::max(fx, tx) : std::max(fy, ty);
    const float start = level ? fx : fy;
    // Along the way: no wire on the line overlapping it beyond its start, no vertex on it but its start.
    const Lines& along = level ? level_ : upright_;
    if (const auto on = along.find(line); on != along.end())
        for (const std::vector<std::pair<float, float>>* spans : {&on->second.spans, &on->second.added})
            for (const auto& [a, b] : *spans)
                if (std::min(b, hi) > std::max(a, lo) || (a != start && a >= lo && a <= hi) ||
                    (b != start && b >= lo && b <= hi))
                    return false;
    if (level) {
        // Points are ordered by x: the ones between the ends, at any y.
        for (auto it = points_.lower_bound({lo, line}); it != points_.end() && it->first <= hi; ++it)
            if (it->second == line && it->first != start) return false;
    } else {
        for (auto it = points_.lower_bound({line, lo});
             it != points_.end() && it->first == line && it->second <= hi; ++it)
            if (it->second != start) return false;
    }
    return true;
}

std::set<std::string> Importer::lanedNets(const std::vector<GateNetworks>& networks) {
    std::set<std::string> laned;
    const auto unstacked = [&](bool has, const PullNetwork& part) { return has && !stacked(part); };
    if (std::none_of(networks.begin(), networks.end(), [&](const GateNetworks& g) {
            return unstacked(g.hasPullUp, g.pullUp) || unstacked(g.hasPullDown, g.pullDown);
        }))
        return laned;
    // Uses that always reach beyond a part, and the channel ends of every transistor by net.
    std::set<std::string> beyond;
    std::map<std::string, std::size_t> channelEnds;
    for (const morl::netlist::Transistor& t : definition.transistors) {
        if (route_gates) beyond.insert(t.gate);
        ++channelEnds[t.c1];
        ++channelEnds[t.c2];
    }
    for (const morl::netlist::Instance& instance : definition.instances)
        beyond.insert(instance.nets.begin(), instance.nets.end());
    if (place_inputs) beyond.insert(definition.inputs.begin(), definition.inputs.end());
    if (place_outputs) {
        beyond.insert(definition.outputs.begin(), definition.outputs.end());
        beyond.insert(definition.io.begin(), definition.io.end());
    }
    std::map<std::string, std::size_t> drives; // networks whose output each net is
    for (const GateNetworks& g : networks) ++drives[g.output];
    for (const GateNetworks& g : networks) {
        for (const auto& [has, part] :
             {std::pair{g.hasPullUp, &g.pullUp}, std::pair{g.hasPullDown, &g.pullDown}}) {
            if (!unstacked(has, *part)) continue;
            std::map<std::string, std::size_t> inPart;
            for (const std::uint64_t t : part->transistors) {
                ++inPart[definition.transistors.at(t).c1];
                ++inPart[definition.transistors.at(t).c2];
            }
            for (const std::string& net : part->nets) {
                if (rails.isRail(net) || net == g.output) continue;
                const auto driven = drives.find(net);
                if (beyond.count(net) || driven != drives.end() || channelEnds[net] > inPart[net])
                    laned.insert(net);
            }
        }
    }
    return laned;
}

bool Importer::place() {
    // 1. A positional block that places every device is redrawn as it stands.
    if (replaysPositionalBlock(definition, layout_mode)) {
        replayed = true;
        return replayLayout();
    }
    StackPlan plan;
    if (!analyseNetworks(plan)) return false;
    sizeStackRows(plan);
    drawStacks(plan);
    const bool routing = planWiring();
    drawTracks();
    placeInstances();
    wireInstancePins();
    routeGateNets(routing);
    PortCollection ports = collectPorts();
    dropPullsOnRails();
    // The rail symbols and pulls asked for so far, before the markers, which move off them, and off
    // the markers' lines.
    hangAll(ports.markers);
    placePortMarkers(ports);
    placeMissingPulls();
    relabelJoinedGates();
    return true;
}

void Importer::relabelJoinedGates() {
    if (route_gates || !keep_names || !cells) return;
    const bool joins = std::any_of(definition.instances.begin(), definition.instances.end(),
                                   [&](const morl::netlist::Instance& instance) {
                                       const auto entry = cells->find(instance.definition);
                                       return entry != cells->end() && entry->second.definition &&
                                              listsAPortTwice(*entry->second.definition);
                                   });
    if (!joins) return;
    // Nets an instance binds at one pin are one net; one so joined to a rail shows the rail's name.
    const std::unordered_map<std::string, std::string> joinedTo = joinedNets();
    std::map<std::string, std::string> shown; // by gate net, the name its net shows
    for (const auto& [t, c] : placed_devices) {
        const morl::netlist::Transistor& transistor = definition.transistors.at(t);
        if (rails.isRail(transistor.gate)) continue;
        const auto [at, added] = shown.try_emplace(transistor.gate, transistor.gate);
        if (added) {
            std::uint32_t v = InvalidIndex;
            if (const auto anchor = anchors.find(transistor.gate); anchor != anchors.end()) {
                v = anchor->second.vertex;
            } else if (const auto output = outputs.find(transistor.gate); output != outputs.end()) {
                v = output->second.vertex;
            } else if (const auto head = track_heads.find(transistor.gate); head != track_heads.end()) {
                v = head->second;
            }
            if (std::string name = context.netName(v); !name.empty()) at->second = std::move(name);
            if (const auto joined = joinedTo.find(transistor.gate);
                joined != joinedTo.end() && rails.isRail(joined->second))
                at->second = joined->second;
        }
        if (at->second != transistor.gate) context.components.at(c).name = transistor.name + ":" + at->second;
    }
}

bool Importer::analyseNetworks(StackPlan& plan) {
    // 2. The networks, with every instance net and every net both polarities share a boundary of the
    // analysis.
    const morl::netlist::Netlist isolated = analysisNetlist(definition, rails);
    morl::netlist::NetworkOptions analysis;
    analysis.gnd = rails.gnd;
    analysis.vcc = rails.vcc;
    analysis.includeIgnored = false;
    plan.networks = morl::netlist::analyzeGates(isolated.top, analysis);
    std::vector<GateNetworks>& networks = plan.networks;

    // A channel from a rail to a rail belongs to no network, yet the device is part of the circuit (a
    // capacitor, or a switch across the supply) and its gate a load on its net: it is drawn apart.
    for (std::size_t t = 0; t < definition.transistors.size(); ++t) {
        const morl::netlist::Transistor& transistor = definition.transistors[t];
        if (!transistor.ignore && rails.isRail(transistor.c1) && rails.isRail(transistor.c2))
            plan.railDevices.push_back(t);
    }

    // 3. Without networks and instances, ports are still drawn when they join the nets bound to them
    // or carry pulls, or stood for instances the flattening expanded into nothing.
    const bool pulled = std::any_of(definition.pulls.begin(), definition.pulls.end(),
                                    [](const auto& entry) { return entry.second.any(); });
    const bool ports = !definition.inputs.empty() || !definition.outputs.empty() || !definition.io.empty();
    if (networks.empty() && plan.railDevices.empty() && definition.instances.empty() && !pulled &&
        !portsJoinNets(definition, rails) && !(flattened_cells && ports)) {
        warnings.push_back("the netlist has no transistor networks to place");
        return false;
    }

    // 4. Checks.
    std::vector<std::string> problems = reportNonSeriesParallel(networks, allow_unstructured);
    explainPlacedWithoutWires(definition, layout_mode, problems);
    if (!problems.empty()) {
        errors.insert(errors.end(), problems.begin(), problems.end());
        return false;
    }
    // A series-parallel part between two signal nets, or reaching the other rail, cannot hang between an
    // output node and its rail symbol: it is drawn unstructured, with its own warning. So is a part whose
    // tree leaves a transistor out: one whose channel ends are one net conducts nothing, so the reduction
    // drops it, but it must still be drawn.
    const auto boundary = morl::netlist::boundaryNets(isolated.top);
    for (GateNetworks& g : networks) {
        for (auto [has, part] : {std::pair{g.hasPullUp, &g.pullUp}, std::pair{g.hasPullDown, &g.pullDown}}) {
            if (!has || !stacked(*part)) continue;
            if (leafCount(*part) < part->transistors.size()) {
                plan.offRail[part] =
                    shortedChannelWarning(*part, drivenNet(boundary, inputNames(), *part, rails));
            } else if (!endsOnOwnRail(boundary, *part, rails)) {
                plan.offRail[part] =
                    offRailWarning(boundary, *part, rails, drivenNet(boundary, inputNames(), *part, rails));
            } else {
                continue;
            }
            part->seriesParallel = false;
        }
    }
    return true;
}

void Importer::sizeStackRows(StackPlan& plan) {
    const std::vector<GateNetworks>& networks = plan.networks;
    // 5. Gate track rows.
    gate_track_rows = 0;
    if (route_gates) {
        std::uint32_t widest = 0;
        // A part drawn without a stack stands in one row: its detour lines need a row per gate net.
        const auto rowWidth = [&](const PullNetwork& part) {
            if (stacked(part)) return gateNetRowWidth(part);
            std::set<std::string> gateNets;
            for (const std::uint64_t t : part.transistors) {
                const std::string& gate = definition.transistors.at(t).gate;
                if (!rails.isRail(gate)) gateNets.insert(gate);
            }
            return static_cast<std::uint32_t>(gateNets.size());
        };
        for (const GateNetworks& g : networks) {
            if (g.hasPullUp) widest = std::max(widest, rowWidth(g.pullUp));
            if (g.hasPullDown) widest = std::max(widest, rowWidth(g.pullDown));
        }
        for (const std::uint64_t t : plan.railDevices)
            if (!rails.isRail(definition.transistors[t].gate)) widest = std::max(widest, 1u);
        gate_track_rows = static_cast<float>(widest) * track_spacing / pitch.y;
    }

    // 6. Measure.
    plan.sizes.assign(networks.size(), {});
    float pu = 0;
    float pd = 0;
    bool pulledUp = false;
    for (std::size_t i = 0; i < networks.size(); ++i) {
        const GateNetworks& g = networks[i];
        if (g.hasPullUp) {
            plan.sizes[i].up = measurePart(g.pullUp);
            pu = std::max(pu, plan.sizes[i].up.height);
        }
        if (g.hasPullDown) {
            plan.sizes[i].down = measurePart(g.pullDown);
            pd = std::max(pd, plan.sizes[i].down.height);
        }
        if (definition.pullOf(g.output).pullup) pulledUp = true;
    }
    // A device between rails stands a transistor high in the band of its kind.
    for (const std::uint64_t t : plan.railDevices) {
        float& band = definition.transistors[t].isP() ? pu : pd;
        band = std::max(band, 1 + gate_track_rows);
    }

    // 7. Stack rows.
    const float o = origin.y;
    const float q = rail_offset;
    const float h = pitch.y;
    vcc_y = o;
    pull_up_height = pu * h;
    pull_down_height = pd * h;
    if (pu > 0) {
        pull_up_top = o + q;
        output_y = pull_up_top + pull_up_height + q;
        pull_down_top = output_y + q;
    } else if (pulledUp) {
        pull_up_top = o + q;
        output_y = o + 2 * q;
        pull_down_top = output_y + q;
    } else {
        pull_up_top = pull_down_top = o + q;
        output_y = o;
    }
    gnd_y = pd > 0 ? pull_down_top + pull_down_height + q : output_y;

    // The nets that parts drawn without a stack share with anything outside themselves.
    laned_nets = lanedNets(networks);
}

float Importer::stackStart(const GateNetworks& g, float x) const {
    // Every transistor of the stack counts, a part drawn without a stack too: the gate routing gives
    // each of their gate nets, and each laned net of their lines, a vertical track in this gap.
    std::set<std::string> gateNets;
    for (const PullNetwork* part :
         {g.hasPullUp ? &g.pullUp : nullptr, g.hasPullDown ? &g.pullDown : nullptr}) {
        if (!part) continue;
        for (const std::uint64_t t : part->transistors) {
            const std::string& gate = definition.transistors.at(t).gate;
            if (!rails.isRail(gate)) gateNets.insert(gate);
        }
        if (stacked(*part)) continue;
        for (const std::string& net : part->nets)
            if (net != g.output && laned_nets.count(net)) gateNets.insert(net);
    }
    const float n = static_cast<float>(gateNets.size());
    return x + std::max((n + 2) * track_spacing + pitch.x, gate_gap) / pitch.x;
}

void Importer::drawStacks(const StackPlan& plan) {
    // 8. Gate stacks, left to right.
    float x = 0;
    for (std::size_t i = 0; i < plan.networks.size(); ++i) {
        const float x0 = i > 0 ? stackStart(plan.networks[i], x) : 0.0f;
        x = drawStack(plan, i, x0);
    }
    drawRailDevices(plan, x);
}

void Importer::drawRailDevices(const StackPlan& plan, float x) {
    const float o = origin.y;
    const float h = pitch.y;
    const float height = 1 + gate_track_rows;
    for (const std::uint64_t t : plan.railDevices) {
        const morl::netlist::Transistor& transistor = definition.transistors.at(t);
        // Room left of the column for the vertical track of its gate, as before a stack.
        const float n = rails.isRail(transistor.gate) ? 0.0f : 1.0f;
        const float x0 =
            gate_extents.empty() ? 0.0f : x + std::max((n + 2) * track_spacing + pitch.x, gate_gap) / pitch.x;
        gate_extents.push_back(
            {x0 * pitch.x + origin.x, (x0 + 0.5f) * pitch.x + origin.x, (x0 + 1) * pitch.x + origin.x});
        gate_index = static_cast<std::uint32_t>(gate_extents.size() - 1);
        current_side = transistor.isP() ? 1 : 0;
        const float row =
            transistor.isP() ? (pull_up_top + pull_up_height - height * h - o) / h : (pull_down_top - o) / h;
        drawBetweenRails(t, x0, row);
        x = x0 + 1;
    }
}

float Importer::drawStack(const StackPlan& plan, std::size_t i, float x0) {
    const GateNetworks& g = plan.networks[i];
    const float o = origin.y;
    const float h = pitch.y;
    const float w = std::max({plan.sizes[i].up.width, plan.sizes[i].down.width, 1.0f});
    const float centre = (x0 + w / 2) * pitch.x + origin.x;
    gate_extents.push_back({x0 * pitch.x + origin.x, centre, (x0 + w) * pitch.x + origin.x});
    gate_index = static_cast<std::uint32_t>(gate_extents.size() - 1);

    // The output node.
    const std::uint32_t output = addVertex({centre, output_y});
    if (keep_names) context.vertices[output].name = g.output;
    outputs[g.output] = {output, gate_index};
    // An unstructured part drawn before this gate left its line of this net waiting for the node.
    if (const auto head = track_heads.find(g.output); head != track_heads.end())
        connectL(head->second, output, true);
    // A part whose output is an input of the definition (a pass network) does not drive it: the input
    // keeps its marker.
    if (!inputNames().count(g.output)) driven_nets.insert(g.output);

    const auto drawPart = [&](const PullNetwork& part, float height, float row) {
        if (stacked(part))
            return drawSeriesParallel(nodesInDrawingOrder(part), part.root, x0, row, w, height);
        const Terminals ends = drawUnstructured(part, x0, row);
        if (const auto off = plan.offRail.find(&part); off != plan.offRail.end())
            warnings.back() = off->second;
        return ends;
    };

    if (g.hasPullUp) {
        current_side = 1;
        points.clear();
        const std::uint32_t vcc = addComponent(ComponentType::Vcc, vccOrientation, {centre, vcc_y});
        const float height = plan.sizes[i].up.height;
        const Terminals ends =
            drawPart(g.pullUp, height, (pull_up_top + pull_up_height - height * h - o) / h);
        joinBuses();
        wire(vcc, ends.top);
        // An unstructured part joined its output line to the output node itself.
        if (stacked(g.pullUp)) wire(ends.bottom, output);
    }
    if (g.hasPullDown) {
        current_side = 0;
        points.clear();
        const Terminals ends = drawPart(g.pullDown, plan.sizes[i].down.height, (pull_down_top - o) / h);
        joinBuses();
        const std::uint32_t gnd = addComponent(ComponentType::Gnd, gndOrientation, {centre, gnd_y});
        if (stacked(g.pullDown)) wire(output, ends.top);
        wire(ends.bottom, gnd);
    }

    // The output's pulls hang from its node, above and below it where nothing else meets them.
    const morl::netlist::Pull pull = definition.pullOf(g.output);
    if (pull.pullup) hang(output, ComponentType::VccR, g.output);
    if (pull.pulldown) hang(output, ComponentType::GndR, g.output);

    anchors[g.output] = {output, {centre + pitch.x, output_y}, markerRight};
    ++gates;
    return x0 + w;
}

bool Importer::planWiring() {
    // 9. The bottom of the gate routing area, which also holds the tracks of the laned nets.
    std::set<std::string> routedNets;
    if (route_gates)
        for (const GateInput& input : gate_inputs) routedNets.insert(input.net);
    for (const GateInput& line : line_inputs) routedNets.insert(line.net);
    const bool routing = route_gates || !line_inputs.empty();
    const float q = rail_offset;
    channel_bottom =
        (routing ? static_cast<float>(routedNets.size() + 1) * track_spacing + q : 0.0f) + gnd_y + q;

    // 10. Instances: their columns, the pins to wire and the tracks those need. The tracks make room for
    // the joins that the gate routing will bring down onto them; rail gates are tied, not routed.
    instance_slots = assignColumns();
    collectPinHookups();
    join_x.clear();
    output_stubs.clear();
    gate_plan.reset();
    if (routing) {
        std::vector<GateInput> signalGates;
        if (route_gates)
            for (const GateInput& input : gate_inputs)
                if (!rails.isRail(input.net)) signalGates.push_back(input);
        gate_plan = planGates(signalGates, line_inputs);
    }
    if (!definition.instances.empty()) planJoins();
    const std::uint32_t trackCount = assignTracks();
    instance_row = static_cast<float>(trackCount) * track_spacing + channel_bottom + q;
    for (InstanceSlot& slot : instance_slots) slot.y += instance_row;
    return routing;
}

void Importer::planJoins() {
    // The columns that wires rise or fall in between the stacks and the tracks, with their nets: the
    // channel tracks from the instance pins, and the routing's vertical tracks and stubs.
    std::map<float, std::set<std::string>> columns;
    for (const PinHookup& hookup : pin_hookups)
        if (!hookup.rail) columns[hookup.x].insert(hookup.net);
    if (gate_plan) {
        for (const auto& [key, x] : gate_plan->verticalX) columns[x].insert(key.second);
        for (const auto& [net, x] : gate_plan->stubX) columns[x].insert(net);
    }
    const auto othersIn = [&](float x, const std::string& net) {
        const auto column = columns.find(x);
        return column != columns.end() && (column->second.size() > 1 || !column->second.count(net));
    };
    // A stack output that the routing does not take reaches its track down the stub column right of its
    // stack, which nothing else above the tracks uses, rather than straight down through the stacks;
    // where another net's channel track rises in that column, half a track spacing beside it.
    for (const PinHookup& hookup : pin_hookups) {
        const auto output = outputs.find(hookup.net);
        if (hookup.rail || output == outputs.end() || (gate_plan && gate_plan->stacksOf.count(hookup.net)))
            continue;
        if (output_stubs.count(hookup.net)) continue;
        const float stub = gate_extents.at(output->second.gate).right + pitch.x / 2 + track_spacing;
        float x = stub;
        for (const float shift : {0.0f, -track_spacing / 2, track_spacing / 2}) {
            x = stub + shift;
            if (!othersIn(x, hookup.net)) break;
        }
        output_stubs.emplace(hookup.net, x);
        columns[x].insert(hookup.net);
    }
    for (const auto& [net, x] : output_stubs) join_x[net] = x;
    // A routed net comes down to its track from the right end of its routing track, or further right
    // where another net's column runs there: the join has a column of its own.
    if (gate_plan) {
        for (const std::string& net : gate_plan->order) {
            float x = gate_plan->rightmostX(net);
            while (othersIn(x, net)) x += track_spacing / 2;
            join_x[net] = x;
            columns[x].insert(net);
        }
    }
}

void Importer::drawTracks() {
    // 11. Tracks, in net name order.
    for (auto& [net, track] : tracks) {
        track.y = static_cast<float>(track.index) * track_spacing + channel_bottom;
        // The line runs through the hookups and the foot of the join from above (an output's stub or a
        // routing track).
        std::vector<float> line = track.xs;
        const auto stub = output_stubs.find(net);
        if (const auto join = join_x.find(net);
            join != join_x.end() && !std::binary_search(line.begin(), line.end(), join->second))
            line.insert(std::upper_bound(line.begin(), line.end(), join->second), join->second);
        std::uint32_t previous = InvalidIndex;
        for (const float at : line) {
            const std::uint32_t v = addVertex({at, track.y});
            track.vertex_at[at] = v;
            wire(previous, v);
            previous = v;
        }
        if (track.xs.empty()) continue;
        track.first_vertex = track.vertex_at.at(track.xs.front());
        track.last_vertex = track.vertex_at.at(track.xs.back());
        if (keep_names && morl::netlist::isValidName(net)) context.vertices[track.first_vertex].name = net;
        if (const auto output = outputs.find(net); output != outputs.end()) {
            if (stub != output_stubs.end())
                connectL(output->second.vertex, track.vertex_at.at(stub->second), true);
        } else if (const auto head = track_heads.find(net); head != track_heads.end()) {
            // The line an unstructured part drew of this net.
            connectL(track.first_vertex, head->second, false);
        }
        track_heads[net] = track.first_vertex;
        // A marker stands beyond the end of the whole line, which a join may carry past the hookups:
        // within it, it could stand where another net's channel track crosses the line.
        if (!anchors.count(net)) {
            anchors[net] =
                driven_nets.count(net)
                    ? Anchor{track.vertex_at.at(line.back()), {line.back() + pitch.x, track.y}, markerRight}
                    : Anchor{track.vertex_at.at(line.front()), {line.front() - pitch.x, track.y}, markerLeft};
        }
    }
}

void Importer::placeInstances() {
    // 12. Instances placed: the first of a cell takes over its template, the others are linked copies.
    const std::vector<morl::netlist::Instance>& instances = definition.instances;
    placed_instances.assign(instances.size(), InvalidIndex);
    if (!cells || instances.empty()) return;
    for (std::uint32_t i = 0; i < instances.size(); ++i) {
        if (i >= placeable.size() || !placeable[i]) continue;
        const morl::netlist::Instance& instance = instances[i];
        CellEntry& e = cells->at(instance.definition);
        std::uint32_t c = InvalidIndex;
        const bool templateLive = e.context == &context && e.component_index < context.components.size() &&
                                  context.components[e.component_index].valid();
        if (!e.placed && templateLive) {
            c = e.component_index;
            e.placed = true;
        } else if (e.context && e.component_index != InvalidIndex) {
            c = e.context->duplicateLinked(e.component_index, context);
        }
        if (c == InvalidIndex) {
            warnings.push_back("instance '" + instance.name + "' could not be placed");
            continue;
        }
        const InstanceSlot& slot = instance_slots.at(i);
        const core::Vec2 target{slot.x, slot.y};
        const core::Vec2 d = target - context.components[c].pos;
        std::vector<core::Vec2> moved;
        for (const std::uint32_t v : context.components[c].connected)
            moved.push_back(context.vertices.at(v).pos + d);
        context.moveComponent(c, target);
        const Component& placed = context.components[c];
        for (std::size_t k = 0; k < placed.connected.size(); ++k) {
            context.vertices[placed.connected[k]].pos = moved[k];
            extendBounds(moved[k]);
        }
        extendBounds(placed.pos);
        if (keep_names && morl::netlist::isValidName(instance.name))
            context.components[c].name = instance.name;
        components.push_back(c);
        ++placements;
        placed_instances[i] = c;
    }
}

void Importer::wireInstancePins() {
    // 13. Instance pins: rails tied, the others up their channel track to the net's wiring track.
    std::map<std::pair<std::string, float>, std::vector<std::uint32_t>> channelGroups;
    for (const PinHookup& hookup : pin_hookups) {
        const std::uint32_t c =
            hookup.instance < placed_instances.size() ? placed_instances[hookup.instance] : InvalidIndex;
        if (c == InvalidIndex) continue;
        const std::vector<std::uint32_t>& pins = context.components.at(c).connected;
        if (hookup.io >= pins.size()) {
            warnings.push_back("instance '" + definition.instances.at(hookup.instance).name +
                               "' has a pin the definition does not, and is left partly unwired");
            continue;
        }
        const std::uint32_t pin = pins[hookup.io];
        if (hookup.rail) {
            tieToRail(pin, hookup.vcc);
            continue;
        }
        if (!tracks.count(hookup.net)) continue;
        const std::uint32_t v = addVertex({hookup.x, context.vertices.at(pin).pos.y});
        wire(pin, v);
        channelGroups[{hookup.net, hookup.x}].push_back(v);
    }
    for (auto& [key, group] : channelGroups) {
        std::stable_sort(group.begin(), group.end(),
                         [&](std::uint32_t l, std::uint32_t r) { return lessY(l, r); });
        for (std::size_t k = 1; k < group.size(); ++k) wire(group[k - 1], group[k]);
        const Track& track = tracks.at(key.first);
        if (const auto at = track.vertex_at.find(key.second); at != track.vertex_at.end())
            wire(group.front(), at->second);
    }
}

void Importer::routeGateNets(bool routing) {
    // 14. Gate routing. A gate on a rail is tied to its symbol: the routing joins a gate net to the
    // outputs, tracks and port markers of its net, and a rail has none of them. The lines of laned nets
    // are routed with or without the gates.
    if (route_gates) {
        std::vector<GateInput> signalGates;
        for (GateInput& input : gate_inputs) {
            if (rails.isRail(input.net)) {
                tieToRail(input.vertex, rails.isVcc(input.net));
            } else {
                signalGates.push_back(std::move(input));
            }
        }
        gate_inputs = std::move(signalGates);
    }
    if (routing) routeGates();
}

std::vector<core::Vec2> Importer::keepMarkerApart(PortMarker& marker, NetClearance& net,
                                                  const std::function<bool(core::Vec2)>& alsoFree) {
    const core::Vec2 from = context.vertices.at(marker.vertex).pos;
    net.drawNet({marker.vertex});
    const auto lineFree = [&](core::Vec2 pin) { return alsoFree(pin) && net.wayFree(from, pin, 0); };
    if (lineFree(marker.position)) return {};
    // Straight out on either side, nearest first, the marker's own side before the other at each
    // distance; then through one bend above or below, nearer rows first.
    const float step = track_spacing / 2;
    constexpr int distances = 16;
    const std::uint8_t ways[2] = {marker.orientation == markerLeft ? markerLeft : markerRight,
                                  marker.orientation == markerLeft ? markerRight : markerLeft};
    const auto at = [&](int k, std::uint8_t way, float dy) {
        const float d = pitch.x + static_cast<float>(k) * step;
        return core::Vec2{way == markerLeft ? from.x - d : from.x + d, from.y + dy};
    };
    for (int k = 0; k < distances; ++k)
        for (const std::uint8_t way : ways)
            if (const core::Vec2 pin = at(k, way, 0); lineFree(pin)) {
                marker.position = pin;
                marker.orientation = way;
                return {};
            }
    for (int row = 1; row <= distances; ++row)
        for (const float dy : {-static_cast<float>(row) * step, static_cast<float>(row) * step})
            for (int k = 0; k < distances; ++k)
                for (const std::uint8_t way : ways) {
                    const core::Vec2 pin = at(k, way, dy);
                    const core::Vec2 bend{from.x, pin.y};
                    if (alsoFree(pin) && alsoFree(bend) && net.wayFree(from, bend, 0) &&
                        net.wayFree(bend, pin, 0)) {
                        marker.position = pin;
                        marker.orientation = way;
                        return {bend};
                    }
                }
    return {};
}

PortCollection Importer::collectPorts() {
    // 15. Port markers: inputs in one column at the left, outputs and io at their anchors.
    PortCollection collection;
    const morl::netlist::Definition& ports = declared_ports ? *declared_ports : definition;
    for (const std::string& name : ports.inputs) collectPort(name, ComponentType::Input, collection);
    for (const std::string& name : ports.outputs) collectPort(name, ComponentType::Output, collection);
    for (const std::string& name : ports.io) collectPort(name, ComponentType::IO, collection);
    return collection;
}

void Importer::placePortMarkers(PortCollection& collection) {
    bool anyInput = false;
    float inputX = 0;
    for (const PortMarker& marker : collection.markers) {
        if (marker.type != ComponentType::Input) continue;
        inputX = anyInput ? std::min(inputX, marker.position.x) : marker.position.x;
        anyInput = true;
    }
    // The column stands left of every upright wire it would otherwise touch; a marker that would touch
    // one beside its net moves on outwards.
    // Where the markers may go: the column and anything left of it, or a few steps outwards.
    constexpr int steps = 4;
    const float outwards = steps * track_spacing / 2;
    std::vector<Clearance::Window> windows;
    for (const PortMarker& marker : collection.markers) {
        const float x = marker.position.x;
        if (marker.column) {
            windows.push_back({marker.position.y, std::numeric_limits<float>::lowest(), inputX});
        } else {
            windows.push_back({marker.position.y, marker.orientation == markerLeft ? x - outwards : x,
                               marker.orientation == markerLeft ? x : x + outwards});
        }
    }
    Clearance clearance(context, &windows);
    const auto columnTouches = [&] {
        return std::any_of(collection.markers.begin(), collection.markers.end(), [&](const PortMarker& m) {
            return m.column && !clearance.free({inputX, m.position.y});
        });
    };
    for (std::size_t tries = 0; anyInput && tries < context.segments.size() && columnTouches(); ++tries)
        inputX -= track_spacing;
    // A marker whose line to the column crosses other nets' stays beside its net.
    // A crowded line (two markers of one net beside it, an upright wire further on) is searched on
    // over what the level holds along the markers' lines outwards, which only such a line pays for:
    // first a stretch of each line, then, past it, the whole lines.
    const float reach = 12 * track_spacing / 2;
    std::vector<Clearance::Window> near;
    std::vector<Clearance::Window> whole;
    std::vector<float> anchor; // by marker, where its stretch begins
    for (const PortMarker& marker : collection.markers) {
        const float x = marker.position.x;
        anchor.push_back(x);
        if (marker.column) continue;
        const bool left = marker.orientation == markerLeft;
        near.push_back({marker.position.y, left ? x - reach : x, left ? x : x + reach});
        whole.push_back({marker.position.y, left ? std::numeric_limits<float>::lowest() : x,
                         left ? x : std::numeric_limits<float>::max()});
    }
    std::optional<Clearance> nearLines;
    std::optional<Clearance> wholeLines;
    // Every marker's row whole, where a marker whose line the level refuses looks for another spot;
    // built for the first such marker.
    std::vector<Clearance::Window> rowWindows;
    for (const PortMarker& marker : collection.markers)
        rowWindows.push_back(
            {marker.position.y, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()});
    std::optional<Clearance> rows;
    std::size_t index = 0;
    // The markers are all placed before any is drawn: one clearance of the level, held, serves them all,
    // looking first along their rows.
    NetClearance net(context, {});
    std::vector<float> heights;
    for (const PortMarker& marker : collection.markers) heights.push_back(marker.position.y);
    net.hold(std::move(heights));
    struct Plan {
        std::vector<core::Vec2> bends;
        std::size_t besideOf = 0; // with beside: the Input marker in the column whose pin it is wired to
        bool beside = false;
    };
    std::vector<Plan> plans(collection.markers.size());
    std::vector<std::pair<core::Vec2, core::Vec2>> planned; // every line taken so far
    std::map<std::string, std::size_t> columnMarkers;       // the Input marker of each port in the column
    const auto lines = [&](std::optional<Clearance>& more, const std::vector<Clearance::Window>& of) {
        if (!more) {
            more.emplace(context, &of);
            for (const auto& [a, b] : planned) more->add(a, b);
        }
        return &*more;
    };
    for (PortMarker& marker : collection.markers) {
        Plan& plan = plans[index];
        core::Vec2 from = context.vertices.at(marker.vertex).pos;
        if (marker.column) {
            marker.position.x = inputX;
        } else if (const std::string& column = marker.columnOf.empty() ? marker.name : marker.columnOf;
                   marker.besideColumn && columnMarkers.count(column) && !clearance.free(marker.position)) {
            // Left of the Input marker, and further left until its line to that marker's pin meets no
            // other net: an upright wire may run through the first spot.
            plan.beside = true;
            plan.besideOf = columnMarkers.at(column);
            const core::Vec2 columnPin = collection.markers[plan.besideOf].position;
            from = columnPin;
            marker.position = {inputX - pitch.x, columnPin.y};
            for (std::size_t tries = 0;
                 tries < context.vertices.size() && !clearance.clearFrom(columnPin, marker.position); ++tries)
                marker.position.x -= track_spacing / 2;
            marker.orientation = markerLeft;
        } else {
            const float step = marker.orientation == markerLeft ? -track_spacing / 2 : track_spacing / 2;
            for (int k = 0; k < steps && !clearance.free(marker.position); ++k) marker.position.x += step;
            if (!clearance.free(marker.position)) {
                for (std::size_t tries = 0; tries < context.vertices.size(); ++tries) {
                    const Clearance* ahead = std::fabs(marker.position.x - anchor[index]) <= reach
                                                 ? lines(nearLines, near)
                                                 : lines(wholeLines, whole);
                    if (ahead->free(marker.position)) break;
                    marker.position.x += step;
                }
            }
        }
        // The searches above keep the marker's pin off other nets, not its whole line: the level has
        // the last word, and a line it refuses takes the nearest spot it allows (and no marker's line
        // taken before). Within its own window the pin is known as the row knows it; beyond, a pin
        // where nothing at all lies is free as the row would say.
        if (!plan.beside) {
            const Clearance::Window& own = windows[index];
            const float x = pointKey(marker.position).first;
            net.drawNet({marker.vertex});
            if (!(clearance.free(marker.position) && net.wayFree(from, marker.position, 0) &&
                  ((own.lo <= x && x <= own.hi) || net.bare(marker.position))))
                plan.bends = keepMarkerApart(marker, net,
                                             [&](core::Vec2 p) { return lines(rows, rowWindows)->free(p); });
        }
        for (std::size_t k = 0; k <= plan.bends.size(); ++k) {
            const core::Vec2 to = k < plan.bends.size() ? plan.bends[k] : marker.position;
            clearance.add(to, from);
            for (std::optional<Clearance>* more : {&rows, &nearLines, &wholeLines})
                if (*more) (*more)->add(to, from);
            planned.emplace_back(to, from);
            from = to;
        }
        if (marker.column) columnMarkers.emplace(marker.name, index);
        ++index;
    }
    std::vector<std::uint32_t> pins(collection.markers.size(), InvalidIndex);
    for (std::size_t i = 0; i < collection.markers.size(); ++i) {
        PortMarker& marker = collection.markers[i];
        const Plan& plan = plans[i];
        if (plan.beside) marker.vertex = pins.at(plan.besideOf);
        std::uint32_t end = marker.vertex;
        for (const core::Vec2 bend : plan.bends) {
            const std::uint32_t b = addVertex(bend);
            wire(end, b);
            end = b;
        }
        const std::uint32_t pin = addComponent(marker.type, marker.orientation, marker.position);
        const std::uint32_t c = components.back();
        pins[i] = pin;
        wire(pin, end);
        placed_markers.push_back({marker.name, c});
        if (keep_names && morl::netlist::isValidName(marker.name)) {
            context.components[c].name = marker.name;
            // The net of a port that lies on another's or on a rail keeps that one's name.
            if (port_nets.count(marker.name) == 0) context.setNetName(marker.vertex, marker.name);
        }
    }
}

} // namespace editor::detail
