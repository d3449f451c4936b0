// A string catalog for one test: the process-wide catalog reads "en" from a temporary folder holding
// the given lines, and reads an empty one again when the guard goes, so that later tests see the keys.
#pragma once

#include "core/files.h"
#include "core/i18n.h"
#include "test_support/temp_dir.h"

#include <stdexcept>
#include <string>

namespace quorrel_test {

class ScopedCatalog {
public:
    // `lines`: "key,text" records, each ending in a newline.
    explicit ScopedCatalog(const std::string& lines) { use(lines); }
    ~ScopedCatalog() {
        try {
            use("");
        } catch (...) { // a destructor must not throw; the next guard starts from scratch anyway
        }
    }
    ScopedCatalog(const ScopedCatalog&) = delete;
    ScopedCatalog& operator=(const ScopedCatalog&) = delete;

private:
    void use(const std::string& lines) {
        core::writeFile(dir_.file("en.csv"), "key,text\n" + lines);
        core::I18n& catalog = core::I18n::instance();
        if (!catalog.loadFolder(dir_.path().string()) || !catalog.setLanguage("en"))
            throw std::runtime_error("the test catalog was not read");
    }

    test_support::TempDir dir_;
};

} // namespace quorrel_test
