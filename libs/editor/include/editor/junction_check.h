// The junction check's records and its pair test. Two wires are joined only where they share a
// vertex; the check finds places of one trace layer that look joined without being so: wire ends on
// two separate vertices, a wire ending on another with no vertex there, and wires crossing.
// Workspace::checkJunctions walks the contexts; classifyWirePair judges one pair.
#pragma once

#include "core/geometry.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <optional>
#include <string>

namespace editor {

// Distance, in drawing units, under which two points count as one place.
inline constexpr double junctionTolerance = 0.05;

enum class JunctionKind : std::uint32_t {
    SeparateEnds = 0, // "wire ends meet here on two separate vertices"
    EndOnWire = 1,    // "a wire ends on another with no vertex there"
    Crossing = 2,     // "wires cross with no vertex where they meet"
};

// The message of a kind.
const std::string& junctionMessage(JunctionKind kind);

struct JunctionIssue {
    JunctionKind kind = JunctionKind::SeparateEnds;
    std::uint32_t context = InvalidIndex;  // the context's own index
    std::uint32_t segmentA = InvalidIndex; // the lower of the two segment indices
    std::uint32_t segmentB = InvalidIndex; // the higher
    std::uint32_t layer = 0;               // the trace layer of both wires
    core::Vec2 pos;                        // where the problem lies
    std::string message;
};

// One wire as the check sees it.
struct JunctionWire {
    std::uint32_t segment = InvalidIndex;
    std::uint32_t a = InvalidIndex; // end vertices
    std::uint32_t b = InvalidIndex;
    core::Vec2 posA;
    core::Vec2 posB;
    float minY = 0.0f; // the lower and upper y of the two ends
    float maxY = 0.0f;

    static JunctionWire of(std::uint32_t segment, std::uint32_t a, std::uint32_t b, core::Vec2 posA,
                           core::Vec2 posB);
};

// What a pair test reports.
struct JunctionFinding {
    JunctionKind kind = JunctionKind::SeparateEnds;
    core::Vec2 pos;
};

// Judges wire A (first) against wire B (second): nothing for wires sharing an end vertex, for wires
// whose y ranges are apart, for a wire shorter than the tolerance, for parallel wires and for wires
// that do not meet; else where and how they meet. Adds one to *counter when it is not null.
std::optional<JunctionFinding> classifyWirePair(const JunctionWire& A, const JunctionWire& B,
                                                std::uint64_t* counter);

} // namespace editor
