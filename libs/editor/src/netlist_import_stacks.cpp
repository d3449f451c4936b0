// The gate stacks of a netlist import: measuring network parts, drawing series-parallel parts as nested
// boxes with buses, unstructured parts as a row over net lines, and placing single transistors.
#include "netlist_importer.h"

#include "sp_tree_fold.h"

#include "editor/netlist_import_prepare.h"

#include "morl/netlist/writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace editor::detail {

using morl::netlist::PullNetwork;
using morl::netlist::SpKind;
using morl::netlist::SpNode;

namespace {

// The sizes of every node below `root`, by node index (nodes outside the subtree stay 0 by 0).
std::vector<BoxSize> subtreeSizes(const std::vector<SpNode>& nodes, std::uint32_t root,
                                  float transistorRows) {
    std::vector<BoxSize> sizes(nodes.size());
    // Each node's value is its own index; its size is filled in on the way up.
    foldSpTree<std::uint32_t>(
        nodes, root,
        [&](std::uint32_t n, const SpNode&) {
            sizes[n] = {1.0f, transistorRows};
            return n;
        },
        [&](std::uint32_t n, const SpNode& node, std::vector<std::uint32_t> children) {
            BoxSize size;
            for (const std::uint32_t c : children) {
                if (node.kind == SpKind::Series) {
                    size.width = std::max(size.width, sizes[c].width);
                    size.height += sizes[c].height;
                } else {
                    size.width += sizes[c].width;
                    size.height = std::max(size.height, sizes[c].height);
                }
            }
            sizes[n] = size;
            return n;
        });
    return sizes;
}

} // namespace

// ---- measuring -----------------------------------------------------------------------------------------

BoxSize Importer::sizeOfNode(const std::vector<SpNode>& nodes, std::uint32_t node) const {
    return subtreeSizes(nodes, node, 1.0f + gate_track_rows).at(node);
}

BoxSize Importer::measurePart(const PullNetwork& part) const {
    if (part.seriesParallel && !part.nodes.empty()) return sizeOfNode(part.nodes, part.root);
    std::size_t lines = 0;
    for (const std::string& net : part.nets)
        if (!rails.isRail(net)) ++lines;
    const float width = static_cast<float>(std::max<std::size_t>(part.transistors.size(), 1));
    return {width, 1.0f + gate_track_rows + static_cast<float>(lines) * track_spacing / pitch.y};
}

std::vector<SpNode> Importer::nodesInDrawingOrder(const PullNetwork& part) const {
    if (part.nodes.empty()) return part.nodes;
    constexpr std::int32_t pullUp = 1;
    try {
        // Walked from the output; a pull-up part is drawn from the other end, its supply.
        std::vector<SpNode> nodes =
            morl::netlist::orientSeries(part.nodes, part.root, definition.transistors, part.output, rails);
        if (part.side == pullUp)
            for (SpNode& node : nodes)
                if (node.kind == SpKind::Series) std::reverse(node.children.begin(), node.children.end());
        return nodes;
    } catch (const std::invalid_argument&) {
        return part.nodes;
    }
}

// ---- series-parallel parts -----------------------------------------------------------------------------

Terminals Importer::drawSeriesParallel(const std::vector<SpNode>& nodes, std::uint32_t node, float a, float b,
                                       float w, float h) {
    struct Box {
        float a, b, w, h;
    };
    // One node being drawn: its children's boxes, the child drawn next, and what it gathered so far.
    struct Frame {
        std::uint32_t node;
        Box box;
        std::vector<Box> boxes;
        std::size_t next = 0;
        Terminals result;
        // Parallel: the bus vertices above and below each child, and at the node's centre.
        std::vector<Terminals> childBus;
        Terminals centreBus;
    };
    const std::vector<BoxSize> sizes = subtreeSizes(nodes, node, 1.0f + gate_track_rows);

    auto busVertex = [&](float column, float y) {
        const core::Vec2 at{column * pitch.x + origin.x, y};
        const auto [found, added] = points.try_emplace(pointKey(at), InvalidIndex);
        if (added) found->second = addVertex(at);
        return found->second;
    };

    // Lays out a composite node's children and, for a parallel node, its buses.
    auto begin = [&](Frame& f) {
        const SpNode& sp = nodes[f.node];
        const Box& box = f.box;
        if (sp.kind == SpKind::Series) {
            float used = 0;
            for (const std::uint32_t c : sp.children) used += sizes[c].height;
            const float spare = box.h - used;
            float top = box.b;
            for (std::size_t i = 0; i < sp.children.size(); ++i) {
                float height = sizes[sp.children[i]].height;
                if (sp.children.size() == 1) {
                    height = box.h;
                } else if (i == 0 || i + 1 == sp.children.size()) {
                    height += spare / 2;
                }
                f.boxes.push_back({box.a, top, box.w, height});
                top += height;
            }
            return;
        }
        float used = 0;
        for (const std::uint32_t c : sp.children) used += sizes[c].width;
        float left = box.a + (box.w - used) / 2;
        std::vector<float> columns;
        for (const std::uint32_t c : sp.children) {
            f.boxes.push_back({left, box.b, sizes[c].width, box.h});
            columns.push_back(left + sizes[c].width / 2);
            left += sizes[c].width;
        }
        const float centre = box.a + box.w / 2;
        std::vector<float> busColumns = columns;
        busColumns.push_back(centre);
        std::sort(busColumns.begin(), busColumns.end());
        busColumns.erase(std::unique(busColumns.begin(), busColumns.end()), busColumns.end());

        const float topY = box.b * pitch.y + origin.y;
        const float bottomY = (box.b + box.h) * pitch.y + origin.y;
        std::map<float, Terminals> atColumn;
        for (const float column : busColumns)
            atColumn[column] = {busVertex(column, topY), busVertex(column, bottomY)};
        const float firstX = busColumns.front() * pitch.x + origin.x;
        const float lastX = busColumns.back() * pitch.x + origin.x;
        buses.push_back({topY, firstX, lastX});
        buses.push_back({bottomY, firstX, lastX});
        for (const float column : columns) f.childBus.push_back(atColumn[column]);
        f.centreBus = atColumn[centre];
    };

    std::vector<Frame> frames;
    frames.push_back({node, {a, b, w, h}, {}, 0, {}, {}, {}});
    Terminals returned;
    bool childDone = false;
    while (true) {
        Frame& f = frames.back();
        const SpNode& sp = nodes[f.node];
        if (sp.kind == SpKind::Leaf) {
            returned = placeTransistor(sp.transistor, f.box.a, f.box.b, f.box.w, f.box.h);
        } else {
            if (childDone) {
                // The child just drawn is f.next - 1.
                const std::size_t i = f.next - 1;
                if (sp.kind == SpKind::Series) {
                    if (i == 0)
                        f.result.top = returned.top;
                    else
                        wire(f.result.bottom, returned.top);
                    f.result.bottom = returned.bottom;
                } else {
                    wire(returned.top, f.childBus[i].top);
                    wire(returned.bottom, f.childBus[i].bottom);
                }
            } else {
                begin(f);
            }
            if (f.next < f.boxes.size()) {
                const Box box = f.boxes[f.next];
                const std::uint32_t child = sp.children[f.next++];
                frames.push_back({child, box, {}, 0, {}, {}, {}});
                childDone = false;
                continue;
            }
            returned = sp.kind == SpKind::Series ? f.result : f.centreBus;
        }
        frames.pop_back();
        if (frames.empty()) return returned;
        childDone = true;
    }
}

Terminals Importer::placeTransistor(std::uint64_t t, float a, float b, float w, float h) {
    const morl::netlist::Transistor& transistor = definition.transistors.at(t);
    const float d = std::max(h - gate_track_rows, 1.0f);
    const core::Vec2 centre{(a + w / 2) * pitch.x + origin.x, (b + d / 2) * pitch.y + origin.y};
    const ComponentType type = transistor.isP() ? ComponentType::Pmos : ComponentType::Nmos;
    const std::uint32_t c = context.addComponent(type, centre, 0, true);
    components.push_back(c);
    placed_devices.emplace_back(t, c);
    constexpr std::size_t channelPins = 3;
    if (context.components[c].connected.size() < channelPins)
        throw std::out_of_range("netlist import: a transistor component without its three pins");
    movePinTo(c, 1, true, centre);

    Component& component = context.components[c];
    if (keep_names) component.name = route_gates ? transistor.name : transistor.name + ":" + transistor.gate;
    ++devices;
    gate_inputs.push_back(
        {(b + d) * pitch.y + origin.y, component.connected[0], transistor.gate, gate_index});
    constexpr std::uint8_t pin1 = 1;
    constexpr std::uint8_t pin2 = 2;
    if (transistor.isMos()) component.source_pin = current_side == 1 ? pin2 : pin1;

    const Terminals ends{component.connected[2], component.connected[1]};
    extendBounds(context.vertices.at(ends.top).pos);
    extendBounds(context.vertices.at(ends.bottom).pos);
    return ends;
}

void Importer::joinBuses() {
    // The points of each line, ordered by x: `points` orders its keys by x first.
    std::map<float, std::vector<std::pair<float, std::uint32_t>>> lines;
    for (const auto& [key, vertex] : points) lines[key.second].emplace_back(key.first, vertex);
    // The spans of the buses on each line. Nested parallel nodes put many buses on one line, one inside
    // the other; walking each bus over its points would cost the square of the nesting. Two neighbouring
    // points are joined when some bus reaches from the one to the other, which one sweep over the spans
    // sorted by their left end decides.
    std::map<float, std::vector<std::pair<float, float>>> spans;
    for (const Bus& bus : buses) {
        const auto [left, y] = pointKey({bus.left, bus.y});
        spans[y].emplace_back(left, pointKey({bus.right, bus.y}).first);
    }
    for (auto& [y, list] : spans) {
        const auto line = lines.find(y);
        if (line == lines.end()) continue;
        const auto& row = line->second;
        std::sort(list.begin(), list.end());
        std::size_t next = 0;
        bool reaching = false;
        float reach = 0;
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            for (; next < list.size() && list[next].first <= row[i].first; ++next) {
                reach = reaching ? std::max(reach, list[next].second) : list[next].second;
                reaching = true;
            }
            if (reaching && row[i + 1].first <= reach) wire(row[i].second, row[i + 1].second);
        }
    }
    buses.clear();
}

// ---- unstructured parts --------------------------------------------------------------------------------

const std::set<std::string>& Importer::inputNames() {
    if (!input_names) input_names.emplace(definition.inputs.begin(), definition.inputs.end());
    return *input_names;
}

float Importer::ownOutputRiseX(float a, float nodeX, float gateReach) const {
    // The column holding the node, or the one right of it when the node stands on a column boundary.
    const float column = std::floor((nodeX - origin.x) / pitch.x - a);
    return (a + column + 0.5f) * pitch.x + origin.x - (gateReach + track_spacing) / 2;
}

void Importer::tieChannelEnd(std::uint32_t terminal, bool lower, bool supply, float x) {
    // A rail symbol lies beyond the end it feeds; one beyond the other end is tied from beside the column
    // line, so that its wire passes the other end by.
    std::uint32_t tied = terminal;
    if (supply == lower) {
        tied = addVertex({x, context.vertices.at(terminal).pos.y});
        wire(terminal, tied);
    }
    tieToRail(tied, supply);
}

void Importer::drawBetweenRails(std::uint64_t t, float a, float b) {
    const Terminals ends = placeTransistor(t, a, b, 1, 1 + gate_track_rows);
    const morl::netlist::Transistor& transistor = definition.transistors.at(t);
    // As the netlist has it: c2, its source, on pin 2 with the mark, so that an export gives the device
    // back as written.
    Component& component = context.components.at(components.back());
    component.source_pin = transistor.isMos() ? 2 : 0;
    turned_devices.insert(components.back());
    const float columnX = (a + 0.5f) * pitch.x + origin.x;
    tieChannelEnd(ends.top, false, rails.isVcc(transistor.c2), columnX - track_spacing);
    tieChannelEnd(ends.bottom, true, rails.isVcc(transistor.c1), columnX + track_spacing / 2);
}

Terminals Importer::drawUnstructured(const PullNetwork& part, float a, float b) {
    // The line of each inner net that is not a rail, one track spacing apart below the transistor row.
    std::map<std::string, float> lineY;
    float k = 0;
    for (const std::string& net : part.nets) {
        if (rails.isRail(net)) continue;
        lineY.try_emplace(net, (b + gate_track_rows + 1) * pitch.y + origin.y + k * track_spacing);
        ++k;
    }

    std::map<std::string, std::vector<std::uint32_t>> onLine;
    float column = a;
    float gateReach = 0;
    for (const std::uint64_t t : part.transistors) {
        const Terminals ends = placeTransistor(t, column, b, 1, 1 + gate_track_rows);
        gateReach = context.vertices.at(ends.bottom).pos.x -
                    context.vertices.at(context.components.at(components.back()).connected.at(0)).pos.x;
        // Outside a stack no end is known to be the source: the Verilog writer takes a mark for a
        // promise that the signal runs one way only.
        context.components.at(components.back()).source_pin = 0;
        turned_devices.insert(components.back());
        const morl::netlist::Transistor& transistor = definition.transistors.at(t);
        const float columnX = (column + 0.5f) * pitch.x + origin.x;
        // Pin 2 goes left of the column line, pin 1 right of it, half as far: the next column's gate
        // detour comes down a track spacing left of its gate pin. Without a source mark the export
        // writes pin 1 as the first channel end, so c1 goes on pin 1 and a switch comes back as written.
        const struct {
            std::uint32_t terminal;
            const std::string* net;
            float x;
        } terminals[] = {{ends.top, &transistor.c2, columnX - track_spacing},
                         {ends.bottom, &transistor.c1, columnX + track_spacing / 2}};
        for (const auto& [terminal, net, x] : terminals) {
            if (rails.isRail(*net)) {
                tieChannelEnd(terminal, terminal == ends.bottom, rails.isVcc(*net), x);
                continue;
            }
            const float y = lineY.at(*net);
            const std::uint32_t beside = addVertex({x, context.vertices.at(terminal).pos.y});
            wire(terminal, beside);
            const std::uint32_t below = addVertex({x, y});
            wire(beside, below);
            onLine[*net].push_back(below);
        }
        ++column;
    }

    const std::set<std::string>& inputs = inputNames();
    std::uint32_t outputLine = InvalidIndex;
    for (auto& [net, line] : onLine) {
        const float y = lineY.at(net);
        const auto output = outputs.find(net);
        const bool ownOutput = output != outputs.end() && output->second.gate == gate_index &&
                               output->second.vertex != InvalidIndex;
        // The own output is joined in the row: the line runs to where it rises to the node.
        std::uint32_t rise = InvalidIndex;
        if (ownOutput) {
            rise = addVertex(
                {ownOutputRiseX(a, context.vertices.at(output->second.vertex).pos.x, gateReach), y});
            line.push_back(rise);
        }
        std::stable_sort(line.begin(), line.end(),
                         [&](std::uint32_t l, std::uint32_t r) { return lessX(l, r); });
        for (std::size_t i = 1; i < line.size(); ++i) wire(line[i - 1], line[i]);
        const std::uint32_t first = line.front();
        if (ownOutput) {
            const std::uint32_t node = output->second.vertex;
            const std::uint32_t beside =
                addVertex({context.vertices.at(rise).pos.x, context.vertices.at(node).pos.y});
            wire(rise, beside);
            wire(beside, node);
        } else if (laned_nets.count(net)) {
            // Everything else of the net is reached through its own routing track.
            line_inputs.push_back({y, first, net, gate_index});
        } else if (output != outputs.end()) {
            if (output->second.vertex == InvalidIndex) {
                track_heads[net] = first;
            } else {
                connectL(first, output->second.vertex, true);
            }
        } else if (const auto head = track_heads.find(net); head != track_heads.end()) {
            connectL(first, head->second, true);
        } else {
            track_heads[net] = first;
        }
        if (!inputs.count(net)) driven_nets.insert(net);
        if (keep_names && morl::netlist::isValidName(net)) context.vertices.at(first).name = net;
        if (net == part.output) outputLine = first;
    }

    ++unstructured;
    if (!boundary_nets) boundary_nets = morl::netlist::boundaryNets(definition);
    warnings.push_back("the network on '" + drivenNet(*boundary_nets, inputs, part, rails) +
                       "' has no series-parallel form (" + std::to_string(part.transistors.size()) +
                       " transistors) and is drawn unstructured");
    constexpr std::int32_t pullUp = 1;
    return part.side == pullUp ? Terminals{InvalidIndex, outputLine} : Terminals{outputLine, InvalidIndex};
}

} // namespace editor::detail
