// The catalog file format: reading and writing "key,text" CSV files.
#include "core/i18n.h"

#include "core/blank.h"
#include "core/files.h"

#include <exception>

namespace core {

namespace {

// Splits CSV text into records of fields. Every byte sequence has a meaning: an unterminated quote
// simply ends its field and record at the end of the text.
class CsvReader {
public:
    explicit CsvReader(const std::string& text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }

    // Reads the record that starts at the current position; call only when not atEnd().
    std::vector<std::string> record() {
        std::vector<std::string> fields;
        std::string field;
        for (;;) {
            if (pos_ < text_.size() && text_[pos_] == '"') readQuoted(field);
            // A plain field, or what follows a closing quote, runs to the next comma or line end.
            while (pos_ < text_.size()) {
                const char c = text_[pos_];
                if (c == ',' || c == '\n' || c == '\r') break;
                field += c;
                ++pos_;
            }
            fields.push_back(std::move(field));
            field.clear();
            if (pos_ >= text_.size()) return fields;
            const char c = text_[pos_++];
            if (c == ',') continue;
            if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
            return fields;
        }
    }

private:
    // At an opening quote: appends the quoted content and stops after the closing quote.
    void readQuoted(std::string& field) {
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c != '"') {
                field += c;
            } else if (pos_ < text_.size() && text_[pos_] == '"') {
                field += '"';
                ++pos_;
            } else {
                return;
            }
        }
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

bool isHeaderWord(const std::string& field) {
    const std::string word = trim(field);
    return word == "key" || word == "Key" || word == "KEY";
}

} // namespace

bool readCatalogCsv(const std::string& path, std::map<std::string, std::string>& table, std::string* error) {
    table.clear();
    std::string text;
    try {
        text = readFile(path);
    } catch (const std::exception& e) {
        if (error) *error = "could not read " + path + reasonInParentheses(e);
        return false;
    }
    // The mark goes before the first field is parsed, so that a quoted first field stays quoted.
    text.erase(0, text.size() - withoutByteOrderMark(text).size());

    CsvReader reader(text);
    bool first = true;
    while (!reader.atEnd()) {
        std::vector<std::string> fields = reader.record();
        if (first) {
            first = false;
            if (isHeaderWord(fields[0])) continue;
        }
        std::string key = trim(fields[0]);
        if (key.empty() || key[0] == '#') continue;
        table[std::move(key)] = fields.size() > 1 ? std::move(fields[1]) : std::string();
    }
    return true;
}

bool writeCatalogCsv(const std::string& path, const std::map<std::string, std::string>& table,
                     std::string* error) {
    try {
        std::string text = "key,text\n";
        for (const auto& [key, value] : table) {
            text += csvField(key);
            text += ',';
            text += csvField(value);
            text += '\n';
        }
        writeFile(path, text);
    } catch (const std::exception&) {
        if (error) *error = "could not write " + path;
        return false;
    }
    return true;
}

std::string csvField(const std::string& text) {
    if (text.empty()) return text;
    const bool plain =
        text.find_first_of(",\"\n\r") == std::string::npos && text.front() != ' ' && text.back() != ' ';
    if (plain) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace core
