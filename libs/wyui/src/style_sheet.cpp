#include "wyui/style_sheet.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace wy::ui {

bool parseStyleSheet(StyleMap&, const std::string& text, std::vector<std::string>* errors) {
    std::vector<std::string> messages;
    int line = 1;
    for (char c : text) {
        if (c == '\n') {
            ++line;
        } else if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            messages.push_back("line " + std::to_string(line) + ": style sheet rules are not supported yet");
            break;
        }
    }
    const bool ok = messages.empty();
    if (errors != nullptr) *errors = std::move(messages);
    return ok;
}

bool loadStyleSheetFile(StyleMap& map, const std::string& path, std::vector<std::string>* errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errors != nullptr) *errors = {"cannot open '" + path + "'"};
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseStyleSheet(map, text.str(), errors);
}

} // namespace wy::ui
