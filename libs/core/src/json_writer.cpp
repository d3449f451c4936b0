// The JSON writer: compact or indented text, object members in their stored order. It walks the
// tree with an explicit stack, so values of any depth built in code are written without recursion.
#include "core/json.h"

#include "core/files.h"
#include "json_internal.h"

#include <array>
#include <cstdint>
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

void writeString(std::string& out, const std::string& text) {
    constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const char* run = text.data();
    const char* end = run + text.size();
    for (const char* c = run; c != end; ++c) {
        const char escape = kEscape[static_cast<unsigned char>(*c)];
        if (escape == 0) continue;
        out.append(run, c);
        run = c + 1;
        if (escape == 'u') {
            const auto byte = static_cast<unsigned char>(*c);
            const char sequence[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
            out.append(sequence, sizeof sequence);
        } else {
            const char sequence[] = {'\\', escape};
            out.append(sequence, sizeof sequence);
        }
    }
    out.append(run, end);
    out += '"';
}

bool isOpenContainer(const Json& value) {
    return (value.type == Json::Type::Array || value.type == Json::Type::Object) && !value.items.empty();
}

// Everything but a non-empty array or object.
void writeLeaf(std::string& out, const Json& value) {
    switch (value.type) {
    case Json::Type::Bool:
        out += value.boolean ? "true" : "false";
        break;
    case Json::Type::Number: {
        char buffer[json_detail::kNumberBufferSize];
        out.append(buffer, json_detail::formatNumber(value.number, buffer));
        break;
    }
    case Json::Type::String:
        writeString(out, value.text);
        break;
    case Json::Type::Array:
        out += "[]";
        break;
    case Json::Type::Object:
        out += "{}";
        break;
    default:
        out += "null";
        break;
    }
}

void newLine(std::string& out, std::size_t spaces) {
    out += '\n';
    out.append(spaces, ' ');
}

} // namespace

std::string Json::dump(int indent) const {
    std::string out;
    if (!isOpenContainer(*this)) {
        writeLeaf(out, *this);
        return out;
    }
    const std::size_t step = indent > 0 ? static_cast<std::size_t>(indent) : 0;
    struct Frame {
        const Json* container;
        std::size_t next; // index of the next item to write
    };
    std::vector<Frame> stack;
    stack.push_back({this, 0});
    out += type == Type::Array ? '[' : '{';
    while (!stack.empty()) {
        const Json& container = *stack.back().container;
        const std::size_t index = stack.back().next++;
        const bool isObject = container.type == Type::Object;
        if (index == container.items.size()) {
            stack.pop_back();
            if (step) newLine(out, step * stack.size());
            out += isObject ? '}' : ']';
            continue;
        }
        if (index > 0) out += ',';
        if (step) newLine(out, step * stack.size());
        if (isObject) {
            writeString(out, container.keyAt(index));
            out += ':';
        }
        const Json& item = container.items[index];
        if (isOpenContainer(item)) {
            out += item.type == Type::Array ? '[' : '{';
            stack.push_back({&item, 0});
        } else {
            writeLeaf(out, item);
        }
    }
    return out;
}

void Json::saveFile(const std::string& path, int indent) const {
    writeFile(path, dump(indent));
}

} // namespace core
