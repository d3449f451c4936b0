// Byte streams: StreamData, an owning growable buffer written and read at a position, and
// StreamReader, a bounded read-only view. Neither throws on bad input: a read or seek past the end sets
// a failure flag (scripts see it as eof) and leaves the position and the caller's variable unchanged.
// Values are stored in the machine's byte order (little-endian on the target), unaligned.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace core {

// The fixed-width value types a stream reads and writes.
template <typename T>
concept StreamValue = std::same_as<T, std::uint8_t> || std::same_as<T, std::int8_t> ||
    std::same_as<T, std::uint16_t> || std::same_as<T, std::int16_t> || std::same_as<T, std::uint32_t> ||
    std::same_as<T, std::int32_t> || std::same_as<T, std::uint64_t> || std::same_as<T, std::int64_t> ||
    std::same_as<T, float> || std::same_as<T, double>;

// The cursor operations both streams share: a position over size() bytes and a failure flag instead
// of exceptions. `Stream` has the public fields `position` and `failed` and the member size(), and
// lets this class call its readFrom(): the bytes reads copy from, or null when there are none to read
// (which fails even a read of no bytes).
template <typename Stream>
class StreamCursor {
public:
    void seek(std::uint64_t offset) {
        self().position = offset;
        self().failed = offset > self().size();
    }
    void rewind() {
        self().position = 0;
        self().failed = false;
    }
    std::uint64_t tell() const { return self().position; }
    bool eof() const { return self().failed; }

    template <StreamValue T>
    Stream& read(T& value) {
        read(&value, sizeof(T));
        return self();
    }
    // A run of bytes; false (and failed) when fewer than `length` bytes remain.
    bool read(void* destination, std::size_t length) {
        Stream& s = self();
        const std::uint8_t* from = s.readFrom();
        // Written so that no position, however large after a seek, overflows.
        if (from == nullptr || s.position > s.size() || length > s.size() - s.position) {
            s.failed = true;
            return false;
        }
        if (length) std::memcpy(destination, from + s.position, length);
        s.position += length;
        return true;
    }

private:
    Stream& self() { return static_cast<Stream&>(*this); }
    const Stream& self() const { return static_cast<const Stream&>(*this); }
};

class StreamData : public StreamCursor<StreamData> {
public:
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0; // may exceed the size after a seek
    bool failed = false; // set by a read past the end; seek sets or clears it; rewind, clear, resize clear it

    StreamData() = default;
    explicit StreamData(std::vector<std::uint8_t>&& data) : bytes(std::move(data)) {}
    StreamData(const void* data, std::size_t length)
        : bytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length) {}

    std::uint64_t size() const { return bytes.size(); }
    void resize(std::uint64_t n);
    void clear() {
        bytes.clear();
        rewind();
    }

    template <StreamValue T>
    StreamData& write(T value) {
        return write(&value, sizeof(T));
    }
    // Writes at the position, first growing the contents with zero bytes as needed. Fails only as an
    // allocation does (std::bad_alloc, or std::length_error past the addressable size).
    StreamData& write(const void* source, std::size_t length);

    // All bytes, whatever the position.
    std::string str() const { return std::string(bytes.begin(), bytes.end()); }

private:
    friend class StreamCursor<StreamData>;
    // Never null, so that reading no bytes of an empty buffer succeeds.
    const std::uint8_t* readFrom() const {
        static constexpr std::uint8_t none = 0;
        return bytes.empty() ? &none : bytes.data();
    }
};

class StreamReader : public StreamCursor<StreamReader> {
public:
    const std::uint8_t* data = nullptr; // not owned
    std::uint64_t length = 0;           // the number of viewed bytes (size() reads it)
    std::uint64_t position = 0;
    bool failed = false; // set by a failed read; seek sets or clears it; rewind clears it

    StreamReader() = default;
    StreamReader(const void* bytes, std::uint64_t byteCount)
        : data(static_cast<const std::uint8_t*>(bytes)), length(byteCount) {}
    // Views the vector's bytes: it must outlive the reader and must not be resized meanwhile.
    explicit StreamReader(const std::vector<std::uint8_t>& bytes)
        : data(bytes.data()), length(bytes.size()) {}

    std::uint64_t size() const { return length; }

private:
    friend class StreamCursor<StreamReader>;
    const std::uint8_t* readFrom() const { return data; }
};

} // namespace core
