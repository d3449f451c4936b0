#include "wyui/icon_library.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace wy {

namespace {

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

} // namespace

IconLibrary::~IconLibrary() = default;

bool IconLibrary::contains(const std::string& name) const {
    return names_.count(name) != 0;
}

void IconLibrary::loadText(const std::string& text, Size) {
    // Finds `icon NAME {` at brace depth 0 and skips the block; comments and strings are not special
    // here, which is enough to learn the names.
    int depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            if (depth > 0) --depth;
            ++i;
        } else if (isNameChar(c)) {
            const std::size_t start = i;
            while (i < text.size() && isNameChar(text[i])) ++i;
            if (depth != 0 || text.compare(start, i - start, "icon") != 0) continue;
            std::size_t j = i;
            while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j])) != 0) ++j;
            const std::size_t nameStart = j;
            while (j < text.size() && isNameChar(text[j])) ++j;
            std::size_t k = j;
            while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k])) != 0) ++k;
            if (j > nameStart && k < text.size() && text[k] == '{') {
                names_.insert(text.substr(nameStart, j - nameStart));
                i = k;
            }
        } else {
            ++i;
        }
    }
}

void IconLibrary::loadFile(const std::string& path, Size defaultViewBox) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        messages_.push_back("cannot open '" + path + "'");
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    loadText(text.str(), defaultViewBox);
}

} // namespace wy
