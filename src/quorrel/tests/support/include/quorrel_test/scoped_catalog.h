// A string catalog for one test: the process-wide catalog reads per-language CSV files written into a
// private folder (or an existing folder such as the shipped one) and, when the guard goes, holds no text
// again, so every lookup gives its key as in a process that never loaded a catalog.
#pragma once

#include "core/files.h"
#include "core/i18n.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorrel_test {

class ScopedCatalog {
public:
    using Table = std::map<std::string, std::string>;

    // English from "key,text" records, each ending in a newline.
    explicit ScopedCatalog(const std::string& lines) {
        core::writeFile(dir_.file("en.csv"), "key,text\n" + lines);
        use(dir_.path().string(), "en");
    }
    // Writes "<code>.csv" for each language and makes `current` the current language.
    ScopedCatalog(const std::map<std::string, Table>& languages, const std::string& current) {
        for (const auto& [code, table] : languages) {
            std::string text = "key,text\n";
            for (const auto& [key, value] : table)
                text += core::csvField(key) + "," + core::csvField(value) + "\n";
            core::writeFile(dir_.file(code + ".csv"), text);
        }
        use(dir_.path().string(), current);
    }
    // The catalogs of an existing folder, such as the shipped assets/lang.
    ScopedCatalog(const std::string& folder, const std::string& current) { use(folder, current); }

    ~ScopedCatalog() {
        // An empty reference catalog: "en" current, nothing in it, so lookups fall back to the key.
        core::writeFile(empty_.file("en.csv"), "key,text\n");
        core::I18n& catalog = core::I18n::instance();
        catalog.loadFolder(empty_.path().string());
        catalog.setLanguage("en");
    }
    ScopedCatalog(const ScopedCatalog&) = delete;
    ScopedCatalog& operator=(const ScopedCatalog&) = delete;

    static void use(const std::string& folder, const std::string& code) {
        core::I18n& catalog = core::I18n::instance();
        ASSERT_TRUE(catalog.loadFolder(folder)) << folder;
        ASSERT_TRUE(catalog.setLanguage(code)) << code;
    }

private:
    test_support::TempDir dir_;
    test_support::TempDir empty_;
};

} // namespace quorrel_test
