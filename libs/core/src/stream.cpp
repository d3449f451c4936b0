// Byte streams.
#include "core/stream.h"

#include <stdexcept>

namespace core {

namespace {

// True when `length` bytes remain after `position` in a buffer of `size` bytes, without overflow.
bool fits(std::uint64_t position, std::uint64_t length, std::uint64_t size) {
    return position <= size && length <= size - position;
}

} // namespace

void StreamData::resize(std::uint64_t n) {
    bytes.resize(n);
    if (position > n) position = n;
    failed = false;
}

bool StreamData::read(void* destination, std::size_t length) {
    if (!fits(position, length, bytes.size())) {
        failed = true;
        return false;
    }
    if (length) std::memcpy(destination, bytes.data() + position, length);
    position += length;
    return true;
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

bool StreamReader::read(void* destination, std::size_t count) {
    if (data == nullptr || !fits(position, count, length)) {
        failed = true;
        return false;
    }
    if (count) std::memcpy(destination, data + position, count);
    position += count;
    return true;
}

} // namespace core
