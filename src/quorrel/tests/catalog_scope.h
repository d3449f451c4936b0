// A test's own string catalog in the process-wide catalog: while the scope lives, the catalog of a
// folder of the test's choosing is current; on leaving, an empty one is, so the texts are the keys again
// as the other tests of the process expect, and the file dialogs get the toolkit's own labels back.
#pragma once

#include "core/files.h"
#include "core/i18n.h"
#include "test_support/temp_dir.h"
#include "wyui/file_dialog.h"

#include <string>

namespace quorrel_test {

class CatalogScope {
public:
    CatalogScope() = default;
    CatalogScope(const CatalogScope&) = delete;
    CatalogScope& operator=(const CatalogScope&) = delete;
    ~CatalogScope() {
        test_support::TempDir empty;
        core::writeFile(empty.file("en.csv"), "key,text\n");
        core::I18n::instance().loadFolder(empty.path().string());
        core::I18n::instance().setLanguage("en");
        wy::ui::FileDialog::defaultLabels() = wy::ui::FileDialog::Labels{};
    }

    // Makes the language of that folder current.
    static bool use(const std::string& folder, const std::string& code) {
        core::I18n::instance().loadFolder(folder);
        return core::I18n::instance().setLanguage(code);
    }
};

} // namespace quorrel_test
