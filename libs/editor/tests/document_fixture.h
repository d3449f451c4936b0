// A throw-away installation folder for documents: the shipped component library linked in, an empty
// icon index, the shipped program configuration, and whatever configuration, icons and scripts a test writes
// into it.
#pragma once

#include "editor/document.h"

#include "core/log.h"

#include <test_support/temp_dir.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace docfix {

class Base {
public:
    Base() {
        std::filesystem::create_directories(dir.path() / "assets");
        std::filesystem::create_directory_symlink(
            std::filesystem::path(QUORREL_REPO_ROOT) / "assets" / "vector", dir.path() / "assets" / "vector");
        write("assets/icon_library/library.json", R"({"library": []})");
        write("config/config.json", R"({"disable_recording": false})");
    }

    // The base folder as the document takes it: with its trailing '/'.
    std::string root() const { return dir.path().string() + "/"; }

    void write(const std::string& relative, const std::string& content) const {
        const std::filesystem::path path = dir.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void remove(const std::string& relative) const { std::filesystem::remove(dir.path() / relative); }

    std::unique_ptr<editor::Document> open(const AppSettings& settings = AppSettings{}) const {
        return std::make_unique<editor::Document>(nullptr, nullptr, root(), settings,
                                                  &core::NullLog::shared());
    }

    // The document kept in `doc`, opened on first use and cleared: one document serves many imports.
    editor::Document& emptied(std::unique_ptr<editor::Document>& doc) const {
        if (!doc) doc = open();
        doc->clear();
        return *doc;
    }

    test_support::TempDir dir;
};

} // namespace docfix
