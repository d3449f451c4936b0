// Which channel pin of each transistor is its source: a walk out from the supply and ground components
// of the current context marks the pin through which it entered each transistor of the matching kind.
#include "context/checked_access.h"
#include "editor/document.h"

#include <cstdio>
#include <map>
#include <set>

namespace editor {

namespace {

constexpr std::uint8_t supplySide = 0;
constexpr std::uint8_t groundSide = 1;

struct WalkEntry {
    std::uint8_t direction; // supplySide or groundSide
    std::uint32_t from;     // the vertex through which the element was entered
    std::uint32_t to;       // the vertex on its far side
};

// Entries by element index, the first one made for an element staying. Looking at an entry a second
// time cannot add anything (what it would add is in the maps after the first look), so only the keys
// not looked at yet are kept; a pass visits them in ascending order, as a walk over the whole map
// would reach them, entries added above the cursor included.
class WalkMap {
public:
    bool contains(std::uint32_t key) const { return entries_.count(key) != 0; }
    void add(std::uint32_t key, const WalkEntry& entry) {
        if (entries_.emplace(key, entry).second) queue(key);
    }
    // Seeds replace what is there.
    void overwrite(std::uint32_t key, const WalkEntry& entry) {
        entries_[key] = entry;
        queue(key);
    }
    const std::map<std::uint32_t, WalkEntry>& entries() const { return entries_; }

    // Calls visit(key, entry) for each entry not yet expanded (or not yet joined), ascending; entries
    // added during the pass with a key above the cursor are visited in it.
    template <typename Visit>
    void expandPass(Visit&& visit) {
        pass(toExpand_, visit);
    }
    template <typename Visit>
    void joinPass(Visit&& visit) {
        pass(toJoin_, visit);
    }

private:
    void queue(std::uint32_t key) {
        toExpand_.insert(key);
        toJoin_.insert(key);
    }
    template <typename Visit>
    void pass(std::set<std::uint32_t>& keys, Visit& visit) {
        std::uint64_t cursor = 0;
        for (auto it = keys.lower_bound(static_cast<std::uint32_t>(cursor)); it != keys.end();
             it = keys.lower_bound(static_cast<std::uint32_t>(cursor))) {
            const std::uint32_t key = *it;
            keys.erase(it);
            cursor = std::uint64_t{key} + 1;
            // A copy: the visitor adds to this map.
            const WalkEntry entry = entries_.at(key);
            visit(key, entry);
            if (cursor > 0xFFFFFFFFu) break;
        }
    }

    std::map<std::uint32_t, WalkEntry> entries_;
    std::set<std::uint32_t> toExpand_;
    std::set<std::uint32_t> toJoin_;
};

std::uint32_t otherEnd(const Segment& s, std::uint32_t v) {
    return s.a == v ? s.b : s.a;
}

} // namespace

void Document::computeSourceDrain() {
    Context& ctx = *current;
    std::vector<std::uint32_t> vccs;
    std::vector<std::uint32_t> gnds;
    for (std::uint32_t k = 0; k < ctx.components.size(); ++k) {
        const Component& c = ctx.components[k];
        if (c.invalid()) continue;
        if (c.type == ComponentType::Vcc)
            vccs.push_back(k);
        else if (c.type == ComponentType::Gnd)
            gnds.push_back(k);
    }
    if (vccs.empty()) {
        std::fputs("No VCC component\n", stdout);
        std::fflush(stdout);
    }

    WalkMap wires;
    WalkMap transistors;
    // Ground seeds come second and overwrite: a wire touching both rails counts on the ground side.
    for (const auto& [rails, side] : {std::pair{&vccs, supplySide}, std::pair{&gnds, groundSide}}) {
        for (const std::uint32_t k : *rails) {
            for (const std::uint32_t pin : ctx.components[k].connected) {
                for (const NodeRef& r :
                     checkedAt(ctx.vertices, pin, "computeSourceDrain: vertex").connected) {
                    if (r.type != ComponentType::Wire) continue;
                    const Segment& s = checkedAt(ctx.segments, r.index, "computeSourceDrain: segment");
                    wires.overwrite(r.index, {side, pin, otherEnd(s, pin)});
                }
            }
        }
    }

    bool changed = false;
    // Takes in what the far side of an entry touches: transistors of the entry's kind, and wires
    // when the vertex is no junction (at most two references).
    const auto expand = [&](std::uint32_t, const WalkEntry& entry) {
        const Vertex& v = checkedAt(ctx.vertices, entry.to, "computeSourceDrain: vertex");
        for (const NodeRef& r : v.connected) {
            const bool ownKind = (r.type == ComponentType::Pmos && entry.direction == supplySide) ||
                                 (r.type == ComponentType::Nmos && entry.direction == groundSide);
            if (ownKind) {
                const Component& c = checkedAt(ctx.components, r.index, "computeSourceDrain: component");
                if (c.invalid() || transistors.contains(r.index)) continue;
                // Entered at the gate, the walk still goes on at pin 1.
                const std::uint32_t pin1 = checkedAt(c.connected, 1, "computeSourceDrain: pin");
                const std::uint32_t other =
                    entry.to == pin1 ? checkedAt(c.connected, 2, "computeSourceDrain: pin") : pin1;
                transistors.add(r.index, {entry.direction, entry.to, other});
                changed = true;
            } else if (r.type == ComponentType::Wire && v.connected.size() <= 2) {
                const Segment& s = checkedAt(ctx.segments, r.index, "computeSourceDrain: segment");
                if (s.invalid() || wires.contains(r.index)) continue;
                wires.add(r.index, {entry.direction, entry.to, otherEnd(s, entry.to)});
                changed = true;
            }
        }
    };
    // At a junction every wire not walked yet continues the entry.
    const auto join = [&](std::uint32_t, const WalkEntry& entry) {
        const Vertex& v = checkedAt(ctx.vertices, entry.to, "computeSourceDrain: vertex");
        if (v.connected.size() <= 2) return;
        for (const NodeRef& r : v.connected) {
            if (r.type != ComponentType::Wire) continue;
            const Segment& s = checkedAt(ctx.segments, r.index, "computeSourceDrain: segment");
            if (s.invalid() || wires.contains(r.index)) continue;
            wires.add(r.index, {entry.direction, entry.to, otherEnd(s, entry.to)});
            changed = true;
        }
    };
    do {
        do {
            changed = false;
            transistors.expandPass(expand);
            wires.expandPass(expand);
        } while (changed);
        wires.joinPass(join);
    } while (changed);

    bool marked = false;
    for (const auto& [k, entry] : transistors.entries()) {
        Component& c = ctx.components[k];
        if (c.invalid()) continue;
        for (std::size_t i = 0; i < c.connected.size(); ++i) {
            if (c.connected[i] != entry.from || c.source_pin != 0) continue;
            if (i == 1 || i == 2) {
                c.source_pin = static_cast<std::uint8_t>(i);
                marked = true;
            }
        }
    }
    // The marks are no structural edit, but the document has changed.
    if (marked) ++unrevisedChanges;
}

} // namespace editor
