// Estimates of the heap bytes the undo records hold, for the history's memory limit: allocated
// capacities, with a string in the small-string buffer counted as that buffer.
#pragma once

#include "editor/elements.h"
#include "editor/group_def.h"
#include "editor/workspace.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace editor::memory {

// What a string inside the small-string buffer is counted as.
inline constexpr std::uint64_t smallStringBytes = 15;

inline std::uint64_t stringBytes(const std::string& s) {
    return std::max<std::uint64_t>(s.capacity(), smallStringBytes);
}

template <typename T>
std::uint64_t vectorBytes(const std::vector<T>& v) {
    return static_cast<std::uint64_t>(v.capacity()) * sizeof(T);
}

// The bytes an element holds outside its own record.
inline std::uint64_t ownBytes(const Vertex& v) {
    return vectorBytes(v.connected) + stringBytes(v.name);
}
inline std::uint64_t ownBytes(const Segment&) {
    return 0;
}
inline std::uint64_t ownBytes(const Component& c) {
    return vectorBytes(c.connected) + stringBytes(c.name);
}
inline std::uint64_t ownBytes(const GroupDef& d) {
    return vectorBytes(d.io) + stringBytes(d.name);
}
inline std::uint64_t ownBytes(const TraceLayer& layer) {
    return stringBytes(layer.name);
}

// A vector's capacity and what each of its elements holds.
template <typename T>
std::uint64_t deepBytes(const std::vector<T>& v) {
    std::uint64_t sum = vectorBytes(v);
    for (const T& item : v) sum += ownBytes(item);
    return sum;
}

} // namespace editor::memory
