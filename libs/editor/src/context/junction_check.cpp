// The junction check: same-layer wires that look joined without sharing a vertex. Wires are bucketed
// into vertical columns per layer so that only wires of one column are compared; wires spanning too
// many columns are compared with every wire of their layer instead.
#include "editor/junction_check.h"

#include "editor/workspace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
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
    if (A.a == B.a || A.a == B.b || A.b == B.a || A.b == B.b) return std::nullopt;
    if (A.minY > B.maxY + tol || B.minY > A.maxY + tol) return std::nullopt;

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
    std::vector<JunctionIssue> issues;
    if (counter) *counter = 0;

    std::map<std::uint32_t, std::vector<JunctionWire>> byLayer;
    std::vector<std::vector<std::uint32_t>> columns;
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

        auto report = [&](const JunctionWire& A, const JunctionWire& B, std::uint32_t layer) {
            const std::optional<JunctionFinding> found = classifyWirePair(A, B, counter);
            if (!found) return;
            JunctionIssue issue;
            issue.kind = found->kind;
            issue.context = ctx.index;
            issue.segmentA = std::min(A.segment, B.segment);
            issue.segmentB = std::max(A.segment, B.segment);
            issue.layer = layer;
            issue.pos = found->pos;
            issue.message = junctionMessage(found->kind);
            issues.push_back(std::move(issue));
        };

        for (const auto& [layer, wires] : byLayer) {
            if (wires.size() < 2) continue;
            double minX = wires[0].posA.x;
            double maxX = minX;
            double totalLength = 0.0;
            for (const JunctionWire& w : wires) {
                minX = std::min({minX, static_cast<double>(w.posA.x), static_cast<double>(w.posB.x)});
                maxX = std::max({maxX, static_cast<double>(w.posA.x), static_cast<double>(w.posB.x)});
                totalLength += length(w);
            }
            const double meanLength = totalLength / static_cast<double>(wires.size());
            const double extent = maxX - minX;
            const double width = extent < 1.0 ? std::max(1.0, meanLength)
                                              : std::max({1.0, meanLength, extent / columnsPerExtent});
            const auto maxColumn =
                static_cast<std::int64_t>(std::min(extent / width, columnsPerExtent + 1.0));
            auto column = [&](double x) {
                return std::clamp(static_cast<std::int64_t>((x - minX) / width), std::int64_t{0}, maxColumn);
            };

            columns.assign(static_cast<std::size_t>(maxColumn) + 1, {});
            longWires.clear();
            for (std::uint32_t i = 0; i < wires.size(); ++i) {
                const JunctionWire& w = wires[i];
                const std::int64_t first = column(std::min(w.posA.x, w.posB.x));
                const std::int64_t last = column(std::max(w.posA.x, w.posB.x));
                if (last - first > longWireColumns) {
                    longWires.push_back(i);
                    continue;
                }
                for (std::int64_t k = first; k <= last; ++k)
                    columns[static_cast<std::size_t>(k)].push_back(i);
            }
            for (const std::vector<std::uint32_t>& col : columns) {
                for (std::size_t i = 0; i < col.size(); ++i) {
                    for (std::size_t j = i + 1; j < col.size(); ++j)
                        report(wires[col[i]], wires[col[j]], layer);
                }
            }
            for (const std::uint32_t i : longWires) {
                for (const JunctionWire& other : wires) {
                    if (other.segment != wires[i].segment) report(wires[i], other, layer);
                }
            }
        }
    }

    // A pair sharing several columns, or two long wires meeting from both sides, is classified more
    // than once; the first classification stays.
    auto key = [](const JunctionIssue& i) { return std::tuple(i.context, i.segmentA, i.segmentB); };
    std::stable_sort(issues.begin(), issues.end(),
                     [&](const JunctionIssue& x, const JunctionIssue& y) { return key(x) < key(y); });
    issues.erase(
        std::unique(issues.begin(), issues.end(),
                    [&](const JunctionIssue& x, const JunctionIssue& y) { return key(x) == key(y); }),
        issues.end());
    return issues;
}

} // namespace editor
