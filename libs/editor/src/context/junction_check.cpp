// The junction check: same-layer wires that look joined without sharing a vertex. Wires are bucketed
// into vertical columns per layer so that only wires of one column are compared; wires spanning too
// many columns are compared with every wire of their layer instead.
#include "editor/junction_check.h"

#include "editor/workspace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace editor {

namespace {

// A wire spanning more columns than this is tested against its whole layer instead of being copied
// into every column it crosses.
constexpr std::int64_t longWireColumns = 64;
// Columns are never narrower than this fraction of a layer's x extent, so a layer has at most 4097.
constexpr double columnsPerExtent = 4096.0;
// Below this cross product (relative to both lengths) two wires are parallel.
constexpr double parallelTolerance = 1e-6;

double pointDistance(core::Vec2 p, core::Vec2 q) {
    return std::hypot(static_cast<double>(p.x) - q.x, static_cast<double>(p.y) - q.y);
}

double length(const JunctionWire& w) {
    return pointDistance(w.posA, w.posB);
}

bool finite(core::Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// What the pair test reads first, packed so that the pair loops stream through it.
struct Reject {
    std::uint32_t a;
    std::uint32_t b;
    float minY;
    float maxY;
    static Reject of(const JunctionWire& w) { return {w.a, w.b, w.minY, w.maxY}; }
};

struct ColumnEntry {
    Reject reject;
    std::uint32_t wire; // position in the layer's gathering order
};

// True when the pair needs no further test: the wires share an end vertex, or their y ranges lie
// apart by more than the tolerance.
inline bool settled(const Reject& A, const Reject& B) {
    if (A.a == B.a || A.a == B.b || A.b == B.a || A.b == B.b) return true;
    return A.minY > B.maxY + junctionTolerance || B.minY > A.maxY + junctionTolerance;
}

} // namespace

const std::string& junctionMessage(JunctionKind kind) {
    static const std::array<std::string, 3> messages = {"wire ends meet here on two separate vertices",
                                                        "a wire ends on another with no vertex there",
                                                        "wires cross with no vertex where they meet"};
    return messages.at(static_cast<std::size_t>(kind));
}

JunctionWire JunctionWire::of(std::uint32_t segment, std::uint32_t a, std::uint32_t b, core::Vec2 posA,
                              core::Vec2 posB) {
    return {segment, a, b, posA, posB, std::min(posA.y, posB.y), std::max(posA.y, posB.y)};
}

std::optional<JunctionFinding> classifyWirePair(const JunctionWire& A, const JunctionWire& B,
                                                std::uint64_t* counter) {
    constexpr double tol = junctionTolerance;
    if (counter) ++*counter;
    // The cheap tests come before any square root.
    if (settled(Reject::of(A), Reject::of(B))) return std::nullopt;

    if (pointDistance(A.posA, B.posA) < tol || pointDistance(A.posA, B.posB) < tol) {
        return JunctionFinding{JunctionKind::SeparateEnds, A.posA};
    }
    if (pointDistance(A.posB, B.posA) < tol || pointDistance(A.posB, B.posB) < tol) {
        return JunctionFinding{JunctionKind::SeparateEnds, A.posB};
    }

    const double lengthA = length(A);
    const double lengthB = length(B);
    if (lengthA < tol || lengthB < tol) return std::nullopt;

    const double dAx = static_cast<double>(A.posB.x) - A.posA.x;
    const double dAy = static_cast<double>(A.posB.y) - A.posA.y;
    const double dBx = static_cast<double>(B.posB.x) - B.posA.x;
    const double dBy = static_cast<double>(B.posB.y) - B.posA.y;
    const double c = dAx * dBy - dAy * dBx;
    if (std::abs(c) < parallelTolerance * lengthA * lengthB) return std::nullopt;

    const double wx = static_cast<double>(B.posA.x) - A.posA.x;
    const double wy = static_cast<double>(B.posA.y) - A.posA.y;
    const double t = (wx * dBy - wy * dBx) / c;
    const double s = (wx * dAy - wy * dAx) / c;
    // The tolerance along each wire, as a parameter.
    const double slackA = tol / lengthA;
    const double slackB = tol / lengthB;
    if (t < -slackA || t > 1.0 + slackA || s < -slackB || s > 1.0 + slackB) return std::nullopt;

    const double px = A.posA.x + t * dAx;
    const double py = A.posA.y + t * dAy;
    auto awayFrom = [&](core::Vec2 end) { return std::hypot(px - end.x, py - end.y) >= tol; };
    const int count =
        (awayFrom(A.posA) && awayFrom(A.posB) ? 1 : 0) + (awayFrom(B.posA) && awayFrom(B.posB) ? 1 : 0);
    const JunctionKind kind = count == 2
                                  ? JunctionKind::Crossing
                                  : (count == 1 ? JunctionKind::EndOnWire : JunctionKind::SeparateEnds);
    return JunctionFinding{kind, {static_cast<float>(px), static_cast<float>(py)}};
}

std::vector<JunctionIssue> Workspace::checkJunctions(std::uint64_t* counter) const {
    // Findings are kept small while the pairs are walked; messages are added after deduplication.
    struct Found {
        std::uint32_t context;
        std::uint32_t segmentA;
        std::uint32_t segmentB;
        std::uint32_t layer;
        JunctionFinding finding;
    };
    std::vector<Found> found;
    std::uint64_t pairs = 0;

    std::map<std::uint32_t, std::vector<JunctionWire>> byLayer;
    std::vector<Reject> rejects;          // per wire of the layer, in gathering order
    std::vector<std::uint32_t> columnEnd; // column k holds entries [columnEnd[k - 1], columnEnd[k])
    std::vector<ColumnEntry> entries;
    std::vector<std::uint32_t> longWires;

    for (const auto& slot : contexts) {
        if (!slot || slot->segments.empty()) continue;
        const Context& ctx = *slot;

        byLayer.clear();
        for (std::uint32_t s = 0; s < ctx.segments.size(); ++s) {
            const Segment& seg = ctx.segments[s];
            if (seg.invalid()) continue;
            if (seg.a >= ctx.vertices.size() || ctx.vertices[seg.a].invalid()) continue;
            if (seg.b >= ctx.vertices.size() || ctx.vertices[seg.b].invalid()) continue;
            const core::Vec2 pa = ctx.vertices[seg.a].pos;
            const core::Vec2 pb = ctx.vertices[seg.b].pos;
            // Scripts can write NaN or infinite positions; such a wire is nowhere and meets nothing.
            if (!finite(pa) || !finite(pb)) continue;
            byLayer[seg.layer].push_back(JunctionWire::of(s, seg.a, seg.b, pa, pb));
        }

        for (const auto& [layer, wires] : byLayer) {
            if (wires.size() < 2) continue;
            const auto layerIndex = layer; // clang 14 cannot capture a structured binding
            // The pair test proper, for pairs the quick test did not settle (already counted).
            auto classify = [&](const JunctionWire& A, const JunctionWire& B) {
                const std::optional<JunctionFinding> f = classifyWirePair(A, B, nullptr);
                if (!f) return;
                found.push_back({ctx.index, std::min(A.segment, B.segment), std::max(A.segment, B.segment),
                                 layerIndex, *f});
            };

            double minX = wires[0].posA.x;
            double maxX = minX;
            double totalLength = 0.0;
            rejects.clear();
            for (const JunctionWire& w : wires) {
                minX = std::min({minX, static_cast<double>(w.posA.x), static_cast<double>(w.posB.x)});
                maxX = std::max({maxX, static_cast<double>(w.posA.x), static_cast<double>(w.posB.x)});
                totalLength += length(w);
                rejects.push_back(Reject::of(w));
            }
            const double meanLength = totalLength / static_cast<double>(wires.size());
            const double extent = maxX - minX;
            const double width = extent < 1.0 ? std::max(1.0, meanLength)
                                              : std::max({1.0, meanLength, extent / columnsPerExtent});
            const auto maxColumn =
                static_cast<std::int64_t>(std::min(extent / width, columnsPerExtent + 1.0));
            auto column = [&](double x) {
                return static_cast<std::size_t>(
                    std::clamp(static_cast<std::int64_t>((x - minX) / width), std::int64_t{0}, maxColumn));
            };
            // The columns from the wire's smaller to its larger x, widened by `margin` on both sides.
            auto span = [&](const JunctionWire& w, double margin) {
                return std::pair(column(std::min(w.posA.x, w.posB.x) - margin),
                                 column(std::max(w.posA.x, w.posB.x) + margin));
            };
            auto isLong = [&](const JunctionWire& w) {
                const auto [first, last] = span(w, 0.0);
                return static_cast<std::int64_t>(last - first) > longWireColumns;
            };

            // Columns laid out flat: count, prefix sums, fill in gathering order. A wire is filed in the
            // columns its x range reaches within the tolerance, so that two ends just either side of a
            // column boundary are still compared.
            columnEnd.assign(static_cast<std::size_t>(maxColumn) + 1, 0);
            longWires.clear();
            for (std::uint32_t i = 0; i < wires.size(); ++i) {
                if (isLong(wires[i])) {
                    longWires.push_back(i);
                    continue;
                }
                const auto [first, last] = span(wires[i], junctionTolerance);
                for (std::size_t k = first; k <= last; ++k) ++columnEnd[k];
            }
            std::partial_sum(columnEnd.begin(), columnEnd.end(), columnEnd.begin());
            entries.resize(columnEnd.back());
            for (std::uint32_t i = static_cast<std::uint32_t>(wires.size()); i-- > 0;) {
                if (isLong(wires[i])) continue;
                const auto [first, last] = span(wires[i], junctionTolerance);
                for (std::size_t k = first; k <= last; ++k) entries[--columnEnd[k]] = {rejects[i], i};
            }
            // columnEnd now holds each column's start; the last column ends at the end of `entries`.
            columnEnd.push_back(static_cast<std::uint32_t>(entries.size()));

            for (std::size_t k = 0; k + 1 < columnEnd.size(); ++k) {
                const ColumnEntry* col = entries.data() + columnEnd[k];
                const std::size_t n = columnEnd[k + 1] - columnEnd[k];
                if (n > 1) pairs += n * (n - 1) / 2;
                for (std::size_t i = 0; i < n; ++i) {
                    const Reject& a = col[i].reject;
                    for (std::size_t j = i + 1; j < n; ++j) {
                        if (!settled(a, col[j].reject)) classify(wires[col[i].wire], wires[col[j].wire]);
                    }
                }
            }
            for (const std::uint32_t i : longWires) {
                const JunctionWire& A = wires[i];
                for (std::uint32_t j = 0; j < wires.size(); ++j) {
                    if (wires[j].segment == A.segment) continue;
                    ++pairs;
                    if (!settled(rejects[i], rejects[j])) classify(A, wires[j]);
                }
            }
        }
    }
    if (counter) *counter = pairs;

    // A pair sharing several columns, or two long wires meeting from both sides, is classified more
    // than once; the first classification stays.
    auto key = [](const Found& f) { return std::tuple(f.context, f.segmentA, f.segmentB); };
    std::stable_sort(found.begin(), found.end(),
                     [&](const Found& x, const Found& y) { return key(x) < key(y); });
    found.erase(std::unique(found.begin(), found.end(),
                            [&](const Found& x, const Found& y) { return key(x) == key(y); }),
                found.end());
    std::vector<JunctionIssue> issues(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Found& f = found[i];
        issues[i] = {f.finding.kind,
                     f.context,
                     f.segmentA,
                     f.segmentB,
                     f.layer,
                     f.finding.pos,
                     junctionMessage(f.finding.kind)};
    }
    return issues;
}

} // namespace editor
