// A string catalog for one test: the process-wide catalog reads per-language CSV files written into a
// private folder (or an existing folder such as the shipped one) and, when the guard goes, holds no text
// again, so every lookup gives its key as in a process that never loaded a catalog, and the file
// dialogs get the toolkit's own labels back.
#pragma once

#include "core/files.h"
#include "core/i18n.h"
#include "test_support/temp_dir.h"
#include "wyui/file_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorrel_test {

class ScopedCatalog {
public:
    using Table = std::map<std::string, std::string>;

    // Changes nothing until `use`; puts the empty catalog back all the same.
    ScopedCatalog() = default;
    // English from "key,text" records, each ending in a newline.
    explicit ScopedCatalog(const std::string& lines) {
        core::writeFile(dir_.file("en.csv"), "key,text\n" + lines);
        EXPECT_TRUE(use(dir_.path().string(), "en"));
    }
    // Writes "<code>.csv" for each language and makes `current` the current language.
    ScopedCatalog(const std::map<std::string, Table>& languages, const std::string& current) {
        for (const auto& [code, table] : languages) {
            std::string text = "key,text\n";
            for (const auto& [key, value] : table)
                text += core::csvField(key) + "," + core::csvField(value) + "\n";
            core::writeFile(dir_.file(code + ".csv"), text);
        }
        EXPECT_TRUE(use(dir_.path().string(), current));
    }
    // The catalogs of an existing folder, such as the shipped assets/lang.
    ScopedCatalog(const std::string& folder, const std::string& current) {
        EXPECT_TRUE(use(folder, current));
    }

    ~ScopedCatalog() {
        // An empty reference catalog: "en" current, nothing in it, so lookups fall back to the key.
        core::writeFile(empty_.file("en.csv"), "key,text\n");
        core::I18n& catalog = core::I18n::instance();
        catalog.loadFolder(empty_.path().string());
        catalog.setLanguage("en");
        wy::ui::FileDialog::defaultLabels() = wy::ui::FileDialog::Labels{};
    }
    ScopedCatalog(const ScopedCatalog&) = delete;
    ScopedCatalog& operator=(const ScopedCatalog&) = delete;

    // Makes the language `code` of the catalogs in `folder` current; false when either fails.
    static bool use(const std::string& folder, const std::string& code) {
        core::I18n& catalog = core::I18n::instance();
        return catalog.loadFolder(folder) && catalog.setLanguage(code);
    }

private:
    test_support::TempDir dir_;
    test_support::TempDir empty_;
};

} // namespace quorrel_test
