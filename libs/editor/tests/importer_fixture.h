// A document on a throw-away base folder with an empty definition and default options, and the netlist
// Importer over its current context: what the import's layout steps are tested on.
#pragma once

#include "netlist_importer.h"

#include "document_fixture.h"

#include "editor/document.h"

#include <gtest/gtest.h>

#include <memory>

namespace importfix {

class ImporterTest : public ::testing::Test {
protected:
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    editor::Context& ctx = *doc->current;
    morl::netlist::Definition definition;
    editor::NetlistImportOptions options;

    std::unique_ptr<editor::detail::Importer> importer(editor::detail::CellTable* cells = nullptr) {
        return std::make_unique<editor::detail::Importer>(ctx, definition, options, cells);
    }
    core::Vec2 at(std::uint32_t v) const { return ctx.vertices.at(v).pos; }
};

} // namespace importfix
