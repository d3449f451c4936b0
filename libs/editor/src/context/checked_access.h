// Range-checked access to a drawing level's element vectors: an index past the end throws
// std::out_of_range naming what was looked up.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace editor {

template <typename T>
T& checkedAt(std::vector<T>& items, std::uint32_t i, const char* what) {
    if (i >= items.size()) {
        throw std::out_of_range(std::string(what) + " " + std::to_string(i) + " out of range (size " +
                                std::to_string(items.size()) + ")");
    }
    return items[i];
}

template <typename T>
const T& checkedAt(const std::vector<T>& items, std::uint32_t i, const char* what) {
    return checkedAt(const_cast<std::vector<T>&>(items), i, what);
}

} // namespace editor
