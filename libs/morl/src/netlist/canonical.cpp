// Canonical order of a definition's positional block.
#include "morl/netlist/canonical.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace morl::netlist {

namespace {

constexpr std::size_t unranked = std::numeric_limits<std::size_t>::max();

// Names in the order they are first met; a name met again keeps its first rank.
class Ranking {
public:
    void add(const std::string& name) { ranks_.emplace(name, ranks_.size()); }
    std::size_t of(const std::string& name) const {
        auto it = ranks_.find(name);
        return it == ranks_.end() ? unranked : it->second;
    }

private:
    std::unordered_map<std::string, std::size_t> ranks_;
};

// -1, 0 or 1 for two coordinates. Every NaN sorts after every number and equal to other NaNs, which
// keeps the order a strict weak order (a plain "<" would make NaN equivalent to everything).
int compareCoordinate(float a, float b) {
    bool aNan = std::isnan(a), bNan = std::isnan(b);
    if (aNan || bNan) return aNan == bNan ? 0 : (aNan ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Coordinates before pin references; coordinates by y, then x.
int compareCoordinatePoints(const WirePoint& a, const WirePoint& b) {
    if (int c = compareCoordinate(a.y, b.y)) return c;
    return compareCoordinate(a.x, b.x);
}

template <typename T>
int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Ranked names by rank, then unranked ones by name.
int compareRanked(std::size_t aRank, const std::string& aName, std::size_t bRank, const std::string& bName) {
    if (aRank != bRank) return aRank < bRank ? -1 : 1;
    if (aRank == unranked) return compareValues(aName, bName);
    return 0;
}

class Canonicalizer {
public:
    explicit Canonicalizer(const Definition& d) {
        for (const Transistor& t : d.transistors) devices_.add(t.name);
        for (const Instance& i : d.instances) devices_.add(i.name);
        for (const auto* list : {&d.inputs, &d.outputs, &d.io})
            for (const std::string& name : *list) {
                ports_.add(name);
                nets_.add(name);
            }
        for (const Transistor& t : d.transistors) {
            nets_.add(t.gate);
            nets_.add(t.c1);
            nets_.add(t.c2);
        }
        for (const Instance& i : d.instances)
            for (const std::string& net : i.nets) nets_.add(net);
        for (const auto& entry : d.pulls) nets_.add(entry.first);
    }

    void run(Layout& layout) const {
        sortByRank(layout.placements, devices_,
                   [](const Placement& p) -> const std::string& { return p.device; });
        sortByRank(layout.pins, ports_, [](const PinPlacement& p) -> const std::string& { return p.node; });
        for (Wire& w : layout.wires)
            if (w.points.size() >= 2 && comparePoints(w.points.back(), w.points.front()) < 0)
                std::reverse(w.points.begin(), w.points.end());
        sortWires(layout.wires);
        sortVias(layout.vias);
    }

private:
    Ranking devices_, ports_, nets_;

    // A stable sort on a precomputed rank; unranked entries keep their order after all ranked ones.
    template <typename Entry, typename NameOf>
    static void sortByRank(std::vector<Entry>& entries, const Ranking& ranking, NameOf nameOf) {
        std::vector<std::pair<std::size_t, std::size_t>> keys; // rank, position
        keys.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(ranking.of(nameOf(entries[i])), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Entry> sorted;
        sorted.reserve(entries.size());
        for (const auto& k : keys) sorted.push_back(std::move(entries[k.second]));
        entries = std::move(sorted);
    }

    // Pin references by device rank (unranked ones by name), then pin.
    int comparePoints(const WirePoint& a, const WirePoint& b) const {
        if (a.isPinRef() != b.isPinRef()) return a.isPinRef() ? 1 : -1;
        if (!a.isPinRef()) return compareCoordinatePoints(a, b);
        if (int c = compareRanked(devices_.of(a.device), a.device, devices_.of(b.device), b.device)) return c;
        return compareValues(a.pin, b.pin);
    }

    // Entries with their net rank, so that a comparison looks the net up in no map.
    template <typename Entry>
    struct Keyed {
        std::size_t rank;
        Entry* entry;
    };

    template <typename Entry, typename Less>
    void sortByNet(std::vector<Entry>& entries, Less less) const {
        std::vector<Keyed<Entry>> keyed;
        keyed.reserve(entries.size());
        for (Entry& e : entries) keyed.push_back({nets_.of(e.net), &e});
        std::stable_sort(keyed.begin(), keyed.end(), [&less](const Keyed<Entry>& a, const Keyed<Entry>& b) {
            if (int c = compareRanked(a.rank, a.entry->net, b.rank, b.entry->net)) return c < 0;
            return less(*a.entry, *b.entry);
        });
        std::vector<Entry> sorted;
        sorted.reserve(entries.size());
        for (const Keyed<Entry>& k : keyed) sorted.push_back(std::move(*k.entry));
        entries = std::move(sorted);
    }

    void sortWires(std::vector<Wire>& wires) const {
        // On one net: wires with points before wires without; then by the points, element by element,
        // a proper prefix first.
        sortByNet(wires, [this](const Wire& a, const Wire& b) {
            if (a.points.empty() || b.points.empty()) return !a.points.empty() && b.points.empty();
            std::size_t n = std::min(a.points.size(), b.points.size());
            for (std::size_t i = 0; i < n; ++i)
                if (int c = comparePoints(a.points[i], b.points[i])) return c < 0;
            return a.points.size() < b.points.size();
        });
    }

    void sortVias(std::vector<Via>& vias) const {
        sortByNet(vias, [](const Via& a, const Via& b) {
            const WirePoint& p = a.point;
            const WirePoint& q = b.point;
            if (p.isPinRef() != q.isPinRef()) return q.isPinRef();
            if (!p.isPinRef()) return compareCoordinatePoints(p, q) < 0;
            // Via points go by device name, not by device rank.
            if (int c = compareValues(p.device, q.device)) return c < 0;
            return p.pin < q.pin;
        });
    }
};

} // namespace

void canonicalize(Definition& definition) {
    if (definition.layout.empty()) return;
    Canonicalizer(definition).run(definition.layout);
}

} // namespace morl::netlist
