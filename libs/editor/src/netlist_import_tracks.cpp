// The wiring tracks of a netlist import: one horizontal segment per net of the instance pins, packed
// first fit onto as few tracks as keep every two segments of a track a pitch apart.
#include "netlist_importer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace editor::detail {

namespace {

// One net's segment: the x range of its hookups and that range extended by the pitch at one end.
struct Span {
    std::uint32_t net = 0; // position in the list of nets, also the order of first appearance
    float min_x = 0;
    float max_x = 0;
    float lo = 0;
    float hi = 0;
};

// Two intervals lie at least g apart (exactly g apart counts).
bool apart(float a, float b, float lo, float hi, float g) {
    return std::min(b, hi) - std::max(a, lo) <= -g;
}

// First-fit packing of intervals onto tracks, each new interval on the first track where it lies at least
// g from every interval already there.
//
// When g > 0 and every interval holds lo <= hi with finite ends, the intervals on a track are disjoint
// and ordered alike by both ends, so a span can only be too close to the nearest interval starting
// before it or the nearest one starting at or after it: the others lie further out. Two tests on data
// kept side by side settle most tracks without the map: the track's first interval (its widest, as the
// widest spans come first), and the extent from its lowest start to its highest end. Otherwise every
// interval is compared.
class TrackPacking {
public:
    TrackPacking(float g, bool ordered) : g_(g), ordered_(ordered) {}

    std::uint32_t place(float lo, float hi) {
        std::size_t t = 0;
        while (t < extents_.size() && !fits(t, lo, hi)) ++t;
        if (t == extents_.size()) {
            extents_.push_back({lo, hi, lo, hi});
            if (ordered_) {
                byStart_.emplace_back();
            } else {
                added_.emplace_back();
            }
        }
        Extent& e = extents_[t];
        e.low = std::min(e.low, lo);
        e.high = std::max(e.high, hi);
        if (ordered_) {
            byStart_[t].emplace(lo, hi);
        } else {
            added_[t].emplace_back(lo, hi);
        }
        return static_cast<std::uint32_t>(t);
    }

    std::uint32_t count() const { return static_cast<std::uint32_t>(extents_.size()); }

private:
    struct Extent {
        float firstLo, firstHi; // the first interval put on the track
        float low, high;        // lowest start and highest end on the track
    };

    bool fits(std::size_t t, float lo, float hi) const {
        if (!ordered_) {
            return std::all_of(added_[t].begin(), added_[t].end(),
                               [&](const auto& ab) { return apart(ab.first, ab.second, lo, hi, g_); });
        }
        const Extent& e = extents_[t];
        if (!apart(e.firstLo, e.firstHi, lo, hi, g_)) return false;
        if (apart(e.low, e.high, lo, hi, g_)) return true;
        const std::map<float, float>& intervals = byStart_[t];
        const auto next = intervals.lower_bound(lo);
        if (next != intervals.end() && !apart(next->first, next->second, lo, hi, g_)) return false;
        if (next != intervals.begin()) {
            const auto before = std::prev(next);
            if (!apart(before->first, before->second, lo, hi, g_)) return false;
        }
        return true;
    }

    float g_;
    bool ordered_;
    std::vector<Extent> extents_;
    std::vector<std::map<float, float>> byStart_;             // per track lo -> hi, when ordered
    std::vector<std::vector<std::pair<float, float>>> added_; // per track in the order added, otherwise
};

} // namespace

std::uint32_t Importer::assignTracks() {
    tracks.clear();
    const float g = pitch.x;

    // Nets in order of first appearance, each with the x of all its hookups.
    std::vector<const std::string*> nets;
    std::vector<std::vector<float>> xs;
    std::unordered_map<std::string_view, std::uint32_t> netIndex;
    for (const PinHookup& hookup : pin_hookups) {
        if (hookup.rail || hookup.net.empty()) continue;
        const auto [at, added] = netIndex.try_emplace(hookup.net, static_cast<std::uint32_t>(nets.size()));
        if (added) {
            nets.push_back(&hookup.net);
            xs.emplace_back();
        }
        xs[at->second].push_back(hookup.x);
    }
    if (nets.empty()) return 0;

    std::vector<Span> spans;
    spans.reserve(nets.size());
    bool ordered = g > 0;
    for (std::uint32_t k = 0; k < nets.size(); ++k) {
        Span span;
        span.net = k;
        const auto [lowest, highest] = std::minmax_element(xs[k].begin(), xs[k].end());
        span.min_x = *lowest;
        span.max_x = *highest;
        span.lo = span.min_x;
        span.hi = span.max_x;
        // The join from the gate track runs along the line to the segment.
        const std::string& net = *nets[k];
        if (const auto join = join_x.find(net); join != join_x.end()) {
            span.lo = std::min(span.lo, join->second);
            span.hi = std::max(span.hi, join->second);
        }
        // An undriven net gets its port marker beyond the left end of its line, a driven one beyond the
        // right end.
        const bool driven = driven_nets.count(net) != 0;
        if (driven) {
            span.hi += g;
        } else {
            span.lo -= g;
        }
        // An Input marker on the track stands in the column of all Input markers, left of the others on
        // the track: its wire runs along the line to there.
        if (!driven && place_inputs && !anchors.count(net) && inputNames().count(net))
            span.lo = std::numeric_limits<float>::lowest();
        ordered = ordered && std::isfinite(span.lo) && std::isfinite(span.hi);
        spans.push_back(span);
    }

    // Widest first by the width before the extension; equal widths in order of first appearance.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.max_x - a.min_x > b.max_x - b.min_x; });

    TrackPacking packing(g, ordered);
    std::vector<std::uint32_t> chosen(spans.size());
    for (std::size_t s = 0; s < spans.size(); ++s) chosen[s] = packing.place(spans[s].lo, spans[s].hi);

    for (std::size_t s = 0; s < spans.size(); ++s) {
        const Span& span = spans[s];
        std::vector<float>& values = xs[span.net];
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        Track track;
        track.index = chosen[s];
        track.min_x = span.min_x;
        track.max_x = span.max_x;
        track.xs = std::move(values);
        tracks[*nets[span.net]] = std::move(track);
    }
    return packing.count();
}

} // namespace editor::detail
