// The JSON writer: compact or indented text, object members in their stored order. It walks the
// tree with an explicit stack, so values of any depth built in code are written without recursion.
#include "core/json.h"

#include "core/files.h"
#include "json_internal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace core {

namespace {

// For each byte, the letter of its short escape, 'u' for \u00xx, or 0 when written as it is. Only
// the quote, the backslash and the bytes below 32 are escaped; '/', 127 and bytes from 128 up are not.
constexpr std::array<char, 256> makeEscapeTable() {
    std::array<char, 256> table{};
    for (int c = 0; c < 32; ++c) table[c] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    return table;
}
constexpr std::array<char, 256> kEscape = makeEscapeTable();

// The text is written into a chain of blocks and copied into the result string once at the end.
// Growing one big string instead would copy it at every doubling and touch about twice its size in
// fresh pages, which dominates the cost of writing a large document.
class Output {
public:
    Output() { startBlock(kFirstBlockSize); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void put(char c) {
        if (p_ == end_) nextBlock();
        *p_++ = c;
    }

    void write(const char* data, std::size_t size) {
        while (static_cast<std::size_t>(end_ - p_) < size) {
            const auto room = static_cast<std::size_t>(end_ - p_);
            std::memcpy(p_, data, room);
            p_ += room;
            data += room;
            size -= room;
            nextBlock();
        }
        std::memcpy(p_, data, size);
        p_ += size;
    }

    void spaces(std::size_t count) {
        while (count > 0) {
            if (p_ == end_) nextBlock();
            const std::size_t n = std::min(count, static_cast<std::size_t>(end_ - p_));
            std::memset(p_, ' ', n);
            p_ += n;
            count -= n;
        }
    }

    // Room for `size` (at most kFirstBlockSize) bytes at the returned pointer; advance() commits.
    char* room(std::size_t size) {
        if (static_cast<std::size_t>(end_ - p_) < size) nextBlock();
        return p_;
    }
    void advance(std::size_t size) { p_ += size; }

    std::string finish() {
        const auto lastUsed = static_cast<std::size_t>(p_ - current_.get());
        std::string text;
        std::size_t total = lastUsed;
        for (const Block& block : full_) total += block.used;
        text.reserve(total);
        for (Block& block : full_) {
            text.append(block.data.get(), block.used);
            block.data.reset();
        }
        text.append(current_.get(), lastUsed);
        return text;
    }

private:
    static constexpr std::size_t kFirstBlockSize = 4096;
    static constexpr std::size_t kLargestBlockSize = std::size_t{1} << 20;

    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t used;
    };

    void startBlock(std::size_t size) {
        current_.reset(new char[size]);
        currentSize_ = size;
        p_ = current_.get();
        end_ = p_ + size;
    }

    void nextBlock() {
        const auto used = static_cast<std::size_t>(p_ - current_.get());
        full_.push_back({std::move(current_), used});
        startBlock(std::min(currentSize_ * 2, kLargestBlockSize));
    }

    std::vector<Block> full_;
    std::unique_ptr<char[]> current_;
    std::size_t currentSize_ = 0;
    char* p_ = nullptr;
    char* end_ = nullptr;
};

void writeString(Output& out, const std::string& text) {
    constexpr char kHex[] = "0123456789abcdef";
    out.put('"');
    const char* run = text.data();
    const char* end = run + text.size();
    for (const char* c = run; c != end; ++c) {
        const char escape = kEscape[static_cast<unsigned char>(*c)];
        if (escape == 0) continue;
        out.write(run, static_cast<std::size_t>(c - run));
        run = c + 1;
        if (escape == 'u') {
            const auto byte = static_cast<unsigned char>(*c);
            const char sequence[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
            out.write(sequence, sizeof sequence);
        } else {
            const char sequence[] = {'\\', escape};
            out.write(sequence, sizeof sequence);
        }
    }
    out.write(run, static_cast<std::size_t>(end - run));
    out.put('"');
}

bool isOpenContainer(const Json& value) {
    return (value.type == Json::Type::Array || value.type == Json::Type::Object) && !value.items.empty();
}

// Everything but a non-empty array or object.
void writeLeaf(Output& out, const Json& value) {
    switch (value.type) {
    case Json::Type::Bool:
        if (value.boolean)
            out.write("true", 4);
        else
            out.write("false", 5);
        break;
    case Json::Type::Number: {
        char* at = out.room(json_detail::kNumberBufferSize);
        out.advance(json_detail::formatNumber(value.number, at));
        break;
    }
    case Json::Type::String:
        writeString(out, value.text);
        break;
    case Json::Type::Array:
        out.write("[]", 2);
        break;
    case Json::Type::Object:
        out.write("{}", 2);
        break;
    default:
        out.write("null", 4);
        break;
    }
}

} // namespace

std::string Json::dump(int indent) const {
    const std::size_t step = indent > 0 ? static_cast<std::size_t>(indent) : 0;
    Output out;
    if (!isOpenContainer(*this)) {
        writeLeaf(out, *this);
        return out.finish();
    }
    struct Frame {
        const Json* container;
        std::size_t next; // index of the next item to write
    };
    std::vector<Frame> stack;
    stack.push_back({this, 0});
    out.put(type == Type::Array ? '[' : '{');
    while (!stack.empty()) {
        const Json& container = *stack.back().container;
        const std::size_t index = stack.back().next++;
        const bool isObject = container.type == Type::Object;
        if (index == container.items.size()) {
            stack.pop_back();
            if (step) {
                out.put('\n');
                out.spaces(step * stack.size());
            }
            out.put(isObject ? '}' : ']');
            continue;
        }
        if (index > 0) out.put(',');
        if (step) {
            out.put('\n');
            out.spaces(step * stack.size());
        }
        if (isObject) {
            writeString(out, container.keyAt(index));
            out.put(':');
        }
        const Json& item = container.items[index];
        if (isOpenContainer(item)) {
            out.put(item.type == Type::Array ? '[' : '{');
            stack.push_back({&item, 0});
        } else {
            writeLeaf(out, item);
        }
    }
    return out.finish();
}

void Json::saveFile(const std::string& path, int indent) const {
    writeFile(path, dump(indent));
}

} // namespace core
