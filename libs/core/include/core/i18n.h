// The string catalog: per-language tables of dotted keys ("menu.file") to texts, read from one CSV
// file per language ("en.csv", "de.csv", ...) in a catalog folder, and the CSV reader and writer.
//
//   I18n          the process-wide catalog: languages, lookup with fallback, change listeners
//   tr            lookup with the placeholders %1 ... %9 filled in
//   readCatalogCsv, writeCatalogCsv, csvField   the catalog file format
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace core {

namespace detail {
struct I18nAccess; // lets tests build private catalogs
} // namespace detail

class I18n {
public:
    struct LanguageInfo {
        std::string code; // the file name without ".csv", such as "en"
        std::string name; // the catalog's "lang.name" text, or the code when that is missing or empty
    };

    // The one catalog of the process, created empty on first use. Main thread only.
    static I18n& instance();

    I18n(const I18n&) = delete;
    I18n& operator=(const I18n&) = delete;
    ~I18n() = default;

    // Remembers the folder and lists its readable "*.csv" catalogs (not in sub-folders), sorted by
    // code. Loads no table. True when at least one language was found.
    bool loadFolder(const std::string& folder);

    // Reads the catalog of `code` from the folder and makes it current; the first time also reads the
    // reference catalog "en". Then calls the listeners. On failure (no folder, empty code, unreadable
    // file) returns false and changes nothing; no listener is called.
    bool setLanguage(const std::string& code);

    // The text of the key in the current language, else in "en", else the key itself. Never empty for
    // an absent key. The reference stays valid until the next successful setLanguage; for an absent
    // key it stays valid for the life of the process. Callers that keep a text copy it.
    const std::string& lookup(const std::string& key);

    // True when the current language's table holds the key; "en" and the fallbacks are not consulted.
    bool has(const std::string& key) const;

    const std::string& language() const { return language_; }
    const std::vector<LanguageInfo>& languages() const { return languages_; }

    // Callbacks run after every successful setLanguage, in registration order. A callback may add or
    // remove listeners; the change takes effect from the next language change. Ids count from 1.
    int addListener(std::function<void()> callback);
    // Removes the listener with this id; an unknown id changes nothing.
    void removeListener(int id);

private:
    friend struct detail::I18nAccess;
    I18n() = default;

    std::string folder_;
    std::string language_;
    std::vector<LanguageInfo> languages_;
    std::map<std::string, std::string> current_;
    std::map<std::string, std::string> reference_; // the "en" table
    std::map<std::string, std::string> fallbacks_; // (key, key) for absent keys; only grows
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListenerId_ = 1;
};

// The looked-up text with each "%d" (d from 1 to 9, d not above the argument count) replaced by
// args[d - 1]. Other percent signs stay as written; arguments are inserted verbatim.
std::string tr(const std::string& key, const std::vector<std::string>& args);
// The same with the one argument `arg` for "%1".
std::string tr(const std::string& key, const std::string& arg);

// Reads a catalog file into `table` (cleared first, also on failure). Records end at LF, CR or CRLF;
// fields are separated by commas; a field opening with '"' runs to the next lone '"' ("" is one
// quote) and may span lines. The first record may start with a UTF-8 byte-order mark and is skipped
// when its first field, trimmed, is "key", "Key" or "KEY". Keys are trimmed of blanks and tabs, texts
// are kept as read; empty keys and keys starting with '#' are skipped; a repeated key keeps its last
// text. Fails only when the file cannot be read: false with *error = "could not read <path>".
bool readCatalogCsv(const std::string& path, std::map<std::string, std::string>& table, std::string* error);

// Writes "key,text\n" and one line per entry in key order, fields in CSV form. The file is replaced
// atomically. On failure false with *error = "could not write <path>".
bool writeCatalogCsv(const std::string& path, const std::map<std::string, std::string>& table,
                     std::string* error);

// The CSV form of one field: quoted (inner quotes doubled) when it holds a comma, quote, CR or LF or
// begins or ends with a blank; otherwise as it is. The empty text stays empty.
std::string csvField(const std::string& text);

} // namespace core
