// The process-wide string catalog and placeholder filling.
#include "core/i18n.h"

#include "core/files.h"

#include <algorithm>

namespace core {

namespace {

constexpr char kReferenceLanguage[] = "en";
constexpr char kLanguageNameKey[] = "lang.name";

std::string catalogPath(const std::string& folder, const std::string& code) {
    return folder + "/" + code + ".csv";
}

} // namespace

I18n& I18n::instance() {
    static I18n catalog;
    return catalog;
}

// Refreshes only the list of languages and the folder that setLanguage reads from; the strings in
// use stay. An unreadable catalog is skipped, and false means that no language was found.
bool I18n::loadFolder(const std::string& folder) {
    folder_ = folder;
    languages_.clear();
    for (const std::string& name : listFiles(folder, {"*.csv"}, false)) {
        const std::string code = name.substr(0, name.rfind('.'));
        // The pattern also matches a file named just ".csv", which leaves no code.
        if (code.empty()) continue;
        std::map<std::string, std::string> table;
        if (!readCatalogCsv(folder + "/" + name, table, nullptr)) continue;
        const auto it = table.find(kLanguageNameKey);
        languages_.push_back({code, it != table.end() && !it->second.empty() ? it->second : code});
    }
    // The listing is sorted by file name, which is not the order of the codes: "en-US.csv" comes
    // before "en.csv", as '-' sorts before '.', but "en" belongs before "en-US".
    std::sort(languages_.begin(), languages_.end(),
              [](const LanguageInfo& a, const LanguageInfo& b) { return a.code < b.code; });
    return !languages_.empty();
}

bool I18n::setLanguage(const std::string& code) {
    // An empty code would name the file ".csv", which the folder listing never offers as a language,
    // and an empty language means "none set".
    if (folder_.empty() || code.empty()) return false;
    // Read into a local table, because reading clears its target first: a failed switch leaves the
    // current language untouched.
    std::map<std::string, std::string> table;
    if (!readCatalogCsv(catalogPath(folder_, code), table, nullptr)) return false;
    // Loaded once, on the first switch to another language. Failure is tolerated: the reference
    // stays empty, lookups fall through to the key, and the next switch tries again.
    if (reference_.empty() && code != kReferenceLanguage)
        readCatalogCsv(catalogPath(folder_, kReferenceLanguage), reference_, nullptr);

    current_ = std::move(table);
    language_ = code;
    if (code == kReferenceLanguage) reference_ = current_;

    // A copy, so that callbacks may add or remove listeners while the list is walked.
    const auto listeners = listeners_;
    // Runs after the new strings are in place, so a callback can already fetch them. A listener
    // removed during the walk is still called this time; one added waits for the next switch.
    for (const auto& [id, callback] : listeners) callback();
    return true;
}

const std::string& I18n::lookup(const std::string& key) {
    if (const auto it = current_.find(key); it != current_.end()) return it->second;
    // When "en" is current, reference_ is a copy of current_ and was searched above.
    if (language_ != kReferenceLanguage) {
        if (const auto it = reference_.find(key); it != reference_.end()) return it->second;
    }
    // The key stands in for its missing text. It is stored because the caller gets a reference,
    // which must outlive this call.
    return fallbacks_.try_emplace(key, key).first->second;
}

// Asks the current language only, so it can be false for a key that lookup() finds in the
// reference.
bool I18n::has(const std::string& key) const {
    return current_.count(key) != 0;
}

int I18n::addListener(std::function<void()> callback) {
    // Ids count up and are not reused after a removal, so an old id cannot remove a newer
    // listener.
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(callback));
    return id;
}

void I18n::removeListener(int id) {
    const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                 [id](const auto& entry) { return entry.first == id; });
    if (it != listeners_.end()) listeners_.erase(it);
}

std::string tr(const std::string& key, const std::vector<std::string>& args) {
    const std::string& text = I18n::instance().lookup(key);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // One digit makes a placeholder, so "%10" is the first argument followed by "0". A number
        // beyond the arguments stays as written, and inserted text is not scanned again, so a "%2"
        // inside an argument survives.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - '0');
            if (n <= args.size()) {
                out += args[n - 1];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string tr(const std::string& key, const std::string& arg) {
    return tr(key, std::vector<std::string>{arg});
}

} // namespace core
