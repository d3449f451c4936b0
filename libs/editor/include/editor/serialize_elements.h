// The save format of a drawing: JSON objects of vertices, segments, components, trace layers,
// contexts and group definitions, and the check that a read context's indices hold together.
//
// Writers set keys in a fixed order, leave out keys at their default and write an empty list as null:
// files are compared byte by byte, so that order is part of the format. Readers look keys up by name,
// give a missing or unusable key its default, ignore unknown keys and append to list fields; apart
// from out-of-range element ids (contextFromJson) they reject nothing. Bad content is found by
// checkContextIndices.
#pragma once

#include "core/json.h"
#include "editor/context.h"
#include "editor/elements.h"
#include "editor/group_def.h"
#include "editor/workspace.h"

#include <string>

namespace editor {

core::Json vertexToJson(const Vertex& vertex);
void vertexFromJson(Vertex& vertex, const core::Json& json);
core::Json segmentToJson(const Segment& segment);
void segmentFromJson(Segment& segment, const core::Json& json);
// A transistor's non-zero `source_pin` is written as the last key, "source_pin".
core::Json componentToJson(const Component& component);
void componentFromJson(Component& component, const core::Json& json);
core::Json traceLayerToJson(const TraceLayer& layer);
void traceLayerFromJson(TraceLayer& layer, const core::Json& json);

// {"context", "parent", three ascending index lists (wire vertices, segments, components), then the
// live vertices, segments and components}. Free slots are not written.
core::Json contextToJson(const Context& context);
// Replaces the context's elements by those of "vertices", "segments" and "components", each in the
// slot its "id" names (free slots between, later duplicates win); raises the revision once. An id
// below 0 or at or above max(items × 16 + 65,536, 4,194,304) throws core::json::error naming the
// element, and the elements are then left as they were.
void contextFromJson(Context& context, const core::Json& json);

core::Json groupDefToJson(const GroupDef& def);
// Fills the definition; its pin list is replaced (emptied also when "io" is missing).
void groupDefFromJson(GroupDef& def, const core::Json& json);

// The first problem of a read context, or "": a segment end, vertex reference or component pin beyond
// its vector, a reference or component type above 10, an orientation above 7, or a coordinate that
// is not finite. Free slots named by an in-range index pass.
std::string checkContextIndices(const Context& context);

} // namespace editor
