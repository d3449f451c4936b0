// The instance columns of a netlist import: each instance's column by its logic depth through the other
// instances, its row in the column, the column's x and reach, and the ranks of the nets in the routing
// channels beside every column.
#include "netlist_importer.h"

#include "editor/group_def.h"
#include "editor/workspace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace editor::detail {

namespace {

// The instance nets that carry each cell port kind, clipped to the nets the instance has.
struct PortRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

PortRange inputPorts(const morl::netlist::Instance& instance, const CellEntry* entry) {
    if (!entry || !entry->definition) return {};
    return {0, std::min(entry->definition->inputs.size(), instance.nets.size())};
}

PortRange outputPorts(const morl::netlist::Instance& instance, const CellEntry* entry) {
    if (!entry || !entry->definition) return {};
    const std::size_t first = entry->definition->inputs.size();
    const std::size_t end = std::min(first + entry->definition->outputs.size(), instance.nets.size());
    return {first, std::max(first, end)};
}

// An instance's depth is one more than the deepest instance driving one of its inputs; an instance on
// the path being followed counts 0, which breaks cycles, and an instance never drives itself. Computed
// with an explicit stack: a chain of instances may be as long as the netlist.
std::vector<std::uint32_t> logicDepths(const std::vector<morl::netlist::Instance>& instances,
                                       const std::vector<const CellEntry*>& entries,
                                       const std::unordered_map<std::string_view, std::uint32_t>& drivers) {
    enum : std::uint8_t { Unvisited, InProgress, Done };
    const std::size_t n = instances.size();
    std::vector<std::uint32_t> depth(n, 0);
    std::vector<std::uint8_t> state(n, Unvisited);

    struct Frame {
        std::uint32_t instance;
        std::size_t next; // the next input position to look at
        std::uint32_t depth;
    };
    std::vector<Frame> stack;
    for (std::uint32_t root = 0; root < n; ++root) {
        if (state[root] != Unvisited) continue;
        state[root] = InProgress;
        stack.push_back({root, 0, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const morl::netlist::Instance& instance = instances[frame.instance];
            const std::size_t inputs = inputPorts(instance, entries[frame.instance]).end;
            std::uint32_t descend = InvalidIndex;
            for (; frame.next < inputs; ++frame.next) {
                const auto driver = drivers.find(instance.nets[frame.next]);
                if (driver == drivers.end() || driver->second == frame.instance) continue;
                const std::uint32_t d = driver->second;
                if (state[d] == Unvisited) {
                    descend = d;
                    break;
                }
                const std::uint32_t below = state[d] == Done ? depth[d] : 0;
                frame.depth = std::max(frame.depth, below + 1);
            }
            if (descend != InvalidIndex) {
                state[descend] = InProgress;
                stack.push_back({descend, 0, 0}); // `frame` is not used past this point
                continue;
            }
            const std::uint32_t finished = frame.instance;
            depth[finished] = frame.depth;
            state[finished] = Done;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.depth = std::max(parent.depth, depth[finished] + 1);
                ++parent.next;
            }
        }
    }
    return depth;
}

// A pin of a net on one side of a column, at the y of the pin.
struct ChannelPin {
    std::string_view net;
    float y;
};

// Ranks in the channel: the nets by their lowest pin, ties by name, rank 0 nearest the column.
std::map<std::string, std::uint32_t> rankChannel(std::vector<ChannelPin>& pins) {
    std::map<std::string, std::uint32_t> ranks;
    if (pins.empty()) return ranks;
    std::sort(pins.begin(), pins.end(), [](const ChannelPin& a, const ChannelPin& b) {
        return a.net != b.net ? a.net < b.net : a.y < b.y;
    });
    // The first pin of each net is its lowest.
    pins.erase(std::unique(pins.begin(), pins.end(),
                           [](const ChannelPin& a, const ChannelPin& b) { return a.net == b.net; }),
               pins.end());
    std::sort(pins.begin(), pins.end(), [](const ChannelPin& a, const ChannelPin& b) {
        return a.y != b.y ? a.y < b.y : a.net < b.net;
    });
    for (std::size_t r = 0; r < pins.size(); ++r)
        ranks.emplace(std::string(pins[r].net), static_cast<std::uint32_t>(r));
    return ranks;
}

} // namespace

std::vector<InstanceSlot> Importer::assignColumns() const {
    left_channels.clear();
    right_channels.clear();
    const std::vector<morl::netlist::Instance>& instances = definition.instances;
    const std::size_t n = instances.size();
    if (n == 0) return {};
    std::vector<InstanceSlot> slots(n, InstanceSlot{origin.x, origin.y, 0, 0.0f, 0.0f});
    if (!cells) return slots;

    std::vector<const CellEntry*> entries(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        const auto found = cells->find(instances[i].definition);
        if (found != cells->end()) entries[i] = &found->second;
    }

    // The driver of a net is the last instance with an output on it.
    std::unordered_map<std::string_view, std::uint32_t> drivers;
    for (std::uint32_t i = 0; i < n; ++i) {
        const PortRange outputs = outputPorts(instances[i], entries[i]);
        for (std::size_t p = outputs.begin; p < outputs.end; ++p)
            drivers.insert_or_assign(instances[i].nets[p], i);
    }

    const std::vector<std::uint32_t> depth = logicDepths(instances, entries, drivers);
    const std::size_t columns = *std::max_element(depth.begin(), depth.end()) + std::size_t{1};
    std::vector<std::uint32_t> row(n);
    {
        std::vector<std::uint32_t> filled(columns, 0);
        for (std::size_t i = 0; i < n; ++i) row[i] = filled[depth[i]]++;
    }

    // The group definition that draws an instance, or null when the entry names none that exists.
    const std::vector<GroupDef>& groupDefs = context.workspace->group_defs;
    const auto groupOf = [&](const CellEntry* entry) -> const GroupDef* {
        if (!entry || entry->group_index == InvalidIndex || entry->group_index >= groupDefs.size())
            return nullptr;
        return &groupDefs[entry->group_index];
    };

    // Every column is at least one pitch high and half a pitch wide on each side. Its first row stands a
    // pitch below the top of the cell area, or as far below it as its tallest cell reaches up from its
    // position: a cell of many pins, centred there, would otherwise reach up among the wiring tracks,
    // its pins on their lines.
    std::vector<float> height(columns, pitch.y);
    std::vector<float> upReach(columns, pitch.y);
    std::vector<float> leftReach(columns, pitch.x / 2);
    std::vector<float> rightReach(columns, pitch.x / 2);
    const float unit = context.workspace->unit;
    for (std::size_t i = 0; i < n; ++i) {
        const GroupDef* group = groupOf(entries[i]);
        if (!group) continue;
        // The box is in group-box units, the pin offsets in drawing units.
        float h = (group->y1 + group->y2) * unit;
        float left = group->x1 * unit;
        float right = group->x2 * unit;
        float up = group->y1 * unit;
        for (const IoEntry& io : group->io) {
            up = std::max(up, -io.y1);
            // An offset of exactly 0 counts as the right side.
            if (io.x1 < 0) {
                left = std::max(left, -io.x1);
            } else {
                right = std::max(right, io.x1);
            }
        }
        const std::uint32_t c = depth[i];
        height[c] = std::max(height[c], h);
        upReach[c] = std::max(upReach[c], up);
        leftReach[c] = std::max(leftReach[c], left);
        rightReach[c] = std::max(rightReach[c], right);
    }

    std::vector<std::vector<ChannelPin>> leftPins(columns);
    std::vector<std::vector<ChannelPin>> rightPins(columns);
    for (std::size_t i = 0; i < n; ++i) {
        const CellEntry* entry = entries[i];
        const GroupDef* group = groupOf(entry);
        if (!group || instances[i].nets.size() != entry->pins.size()) continue;
        const std::uint32_t c = depth[i];
        const float top = (height[c] + rail_offset) * static_cast<float>(row[i]) + upReach[c];
        for (std::size_t k = 0; k < entry->pins.size(); ++k) {
            if (entry->pins[k] >= group->io.size()) continue;
            const std::string& net = instances[i].nets[k];
            if (rails.isRail(net)) continue;
            const IoEntry& io = group->io[entry->pins[k]];
            (io.x1 < 0 ? leftPins : rightPins)[c].push_back({net, top + io.y1});
        }
    }

    // The spare track of each channel is counted in.
    std::vector<float> leftTracks(columns);
    std::vector<float> rightTracks(columns);
    for (std::uint32_t c = 0; c < columns; ++c) {
        const auto left = left_channels.emplace_hint(left_channels.end(), c, rankChannel(leftPins[c]));
        const auto right = right_channels.emplace_hint(right_channels.end(), c, rankChannel(rightPins[c]));
        leftTracks[c] = static_cast<float>(left->second.size() + 1) * track_spacing;
        rightTracks[c] = static_cast<float>(right->second.size() + 1) * track_spacing;
    }

    // Between two columns lie the right channel of the first, the gap and the left channel of the second.
    std::vector<float> columnX(columns);
    columnX[0] = leftTracks[0] + leftReach[0] + origin.x;
    for (std::uint32_t c = 1; c < columns; ++c) {
        columnX[c] =
            columnX[c - 1] + rightReach[c - 1] + rightTracks[c - 1] + gate_gap + leftTracks[c] + leftReach[c];
    }

    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t c = depth[i];
        slots[i] = {columnX[c], (height[c] + rail_offset) * static_cast<float>(row[i]) + upReach[c], c,
                    leftReach[c], rightReach[c]};
    }
    return slots;
}

} // namespace editor::detail
