// Byte streams.
#include "core/stream.h"

#include <stdexcept>

namespace core {

void StreamData::resize(std::uint64_t n) {
    bytes.resize(n);
    if (position > n) position = n;
    failed = false;
}

StreamData& StreamData::write(const void* source, std::size_t length) {
    if (length == 0) return *this;
    // A script may seek anywhere; a write there must fail like an allocation, not wrap around.
    if (position > bytes.max_size() || length > bytes.max_size() - position)
        throw std::length_error("StreamData: write beyond the addressable size");
    std::uint64_t end = position + length;
    if (end > bytes.size()) bytes.resize(end);
    std::memcpy(bytes.data() + position, source, length);
    position = end;
    return *this;
}

} // namespace core
