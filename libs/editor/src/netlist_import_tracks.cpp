// The wiring tracks of a netlist import: one horizontal segment per net of the instance pins, packed
// first fit onto as few tracks as keep every two segments of a track a pitch apart.
#include "netlist_importer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The intervals on one track. When every interval holds lo <= hi with finite ends and g > 0, those on a
// track are disjoint and ordered alike by both ends, so a span can only be too close to the nearest
// interval starting before it or the nearest one starting at or after it: the others lie further out.
// Otherwise every interval is compared.
class TrackIntervals {
public:
    explicit TrackIntervals(bool ordered) : ordered_(ordered) {}

    bool fits(float lo, float hi, float g) const {
        if (!ordered_) {
            return std::all_of(all_.begin(), all_.end(),
                               [&](const auto& ab) { return apart(ab.first, ab.second, lo, hi, g); });
        }
        const auto next = byStart_.lower_bound(lo);
        if (next != byStart_.end() && !apart(next->first, next->second, lo, hi, g)) return false;
        if (next != byStart_.begin()) {
            const auto before = std::prev(next);
            if (!apart(before->first, before->second, lo, hi, g)) return false;
        }
        return true;
    }

    void add(float lo, float hi) {
        if (ordered_) {
            byStart_.emplace(lo, hi);
        } else {
            all_.emplace_back(lo, hi);
        }
    }

private:
    bool ordered_;
    std::map<float, float> byStart_;           // lo -> hi, when ordered
    std::vector<std::pair<float, float>> all_; // in the order added, otherwise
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
        // An undriven net gets its port marker at the left end, a driven one at the right end.
        if (driven_nets.count(*nets[k])) {
            span.hi = span.max_x + g;
        } else {
            span.lo = span.min_x - g;
        }
        ordered = ordered && std::isfinite(span.lo) && std::isfinite(span.hi);
        spans.push_back(span);
    }

    // Widest first by the width before the extension; equal widths in order of first appearance.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.max_x - a.min_x > b.max_x - b.min_x; });

    std::vector<TrackIntervals> packed;
    std::vector<std::uint32_t> chosen(spans.size());
    for (std::size_t s = 0; s < spans.size(); ++s) {
        const Span& span = spans[s];
        std::size_t t = 0;
        while (t < packed.size() && !packed[t].fits(span.lo, span.hi, g)) ++t;
        if (t == packed.size()) packed.emplace_back(ordered);
        packed[t].add(span.lo, span.hi);
        chosen[s] = static_cast<std::uint32_t>(t);
    }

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
    return static_cast<std::uint32_t>(packed.size());
}

} // namespace editor::detail
