// The selection export and its import with the index maps they build, which grouping follows to find
// the pins it made itself.
#pragma once

#include "editor/document.h"
#include "editor/mapped_indexes.h"

#include "core/geometry.h"
#include "core/json.h"

#include <functional>

namespace editor::exchange {

struct Exported {
    core::Json json;
    MappedIndexes current; // old to file indices of the current context's elements
};

// Document::exportToJson with the current context's maps.
Exported exportSelection(const Document& document, core::Vec2 origin);

// Document::import; returns the file-to-new maps of the export's context 0 (empty maps when the export
// has none). `beforeChange`, when set, runs once the value passed its checks, before the first change.
MappedIndexes importSelection(Document& document, const core::Json& json, core::Vec2 origin,
                              const std::function<void()>& beforeChange = {});

} // namespace editor::exchange
