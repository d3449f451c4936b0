// The save format of a drawing: JSON objects of vertices, segments, components, trace layers,
// contexts and group definitions, and the check that a read context's indices hold together.
//
// Writers set keys in a fixed order, leave out keys at their default and write an empty list as null:
// files are compared byte by byte, so that order is part of the format. Readers look keys up by name,
// give a missing or unusable key its default, ignore unknown keys and append to list fields. An index
// (an id, a wire end, a reference, a pin, a placement's context and definition, a group pin's component,
// an element's trace layer) is read as the writers write it, a whole number from 0 to 4294967295; a
// number outside that range is refused (core::json::error naming the file's number), since no reading
// of it survives a save. The one-byte fields of elements (a component's kind, orientation, colour and
// source mark, a wire's colour, a reference's kind) take whole numbers from 0 to 255 alike: a fraction
// or a number past the byte is refused rather than read as another value. Apart from that and
// out-of-range element ids (contextFromJson) they reject nothing. Bad content is found by
// checkContextIndices.
#pragma once

#include "core/json.h"
#include "editor/context.h"
#include "editor/elements.h"
#include "editor/group_def.h"
#include "editor/workspace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace editor {

// The index `value` holds, as the readers read every index: a fraction is cut toward zero, a value
// that is no number (null, missing, an object) gives `fallback`, and a number below 0 or past
// 4294967295 throws core::json::error "\"<key>\" <the number as the file has it> is out of range".
std::uint32_t indexFromJson(const core::Json& value, const char* key, std::uint32_t fallback);

// The parent a context item names: none (InvalidIndex) for a value that is no number or that no
// index holds, as for a missing one, where taken modulo 2^32 it would name another level.
std::uint32_t parentFromJson(const core::Json& value);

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
// below 0 or at or above elementIdLimit(items of its list) throws core::json::error naming the
// element, and the elements are then left as they were.
void contextFromJson(Context& context, const core::Json& json);

// The bound of the ids in a list of `items` entries: max(items × 16 + 65,536, 4,194,304). Ids come
// from files and the clipboard; the bound keeps a number in a file from sizing an allocation, and
// its floor keeps a file with a single live element at a high slot readable (slots never shrink, free
// slots are not written).
std::int64_t elementIdLimit(std::uint64_t items);
// Past this slot count the numbers of a list of `items` entries lie far apart (items × 16 + 65,536):
// within elementIdLimit only through its floor. A load renumbers such a list densely.
std::int64_t denseIdBound(std::uint64_t items);
// Why a number within its own list's bound is still out of range: the slots of all the file's lists
// together are bounded as well (the load's refusal says so after the number).
const char* sharedSlotsOutOfRange();

// One list of a context value as a reader sees it: the item count and the items in order. A reader
// holding the whole value passes the list itself (JsonItems); the document file reads the items from
// its text a few at a time.
class ElementItems {
public:
    virtual ~ElementItems() = default;
    virtual std::uint64_t size() const = 0;
    virtual void forEach(const std::function<void(const core::Json&)>& visit) const = 0;
};

// The items of a JSON value: an array's elements or an object's member values (none for a scalar).
class JsonItems final : public ElementItems {
public:
    explicit JsonItems(const core::Json& list) : list_(list) {}
    std::uint64_t size() const override { return list_.size(); }
    void forEach(const std::function<void(const core::Json&)>& visit) const override {
        for (const core::Json& item : list_) visit(item);
    }

private:
    const core::Json& list_;
};

// One element table of a level read with its ids made dense: the file's id of each slot, the elements
// first (ascending), then one free slot per id that something names but the file does not hold.
struct DenseTable {
    std::vector<std::uint32_t> fileIds;
    std::size_t live = 0;                                    // slots holding the file's elements
    std::unordered_map<std::uint32_t, std::uint32_t> absent; // file id to its added free slot
    bool made() const { return !fileIds.empty(); }
};
struct DenseIds {
    DenseTable vertices;
    DenseTable segments;
    DenseTable components;
    bool any() const;
};

// Slot `slot` of a table as messages name it: the file's id where the table was made dense.
std::string elementName(const DenseTable* fileIds, std::uint32_t slot);

// The slot of file id `id` in a table made dense: the slot of the element with that id, or a free slot
// added at the end for an id the file does not hold, so that what names it is judged as a name of a
// free slot is.
template <typename Element>
std::uint32_t denseSlot(std::vector<Element>& table, DenseTable& ids, std::uint32_t id) {
    // Ids that were dense already keep their slots: found without a search.
    if (id < ids.live && ids.fileIds[id] == id) return id;
    const auto end = ids.fileIds.begin() + static_cast<std::ptrdiff_t>(ids.live);
    const auto at = std::lower_bound(ids.fileIds.begin(), end, id);
    if (at != end && *at == id) return static_cast<std::uint32_t>(at - ids.fileIds.begin());
    const auto [added, isNew] = ids.absent.try_emplace(id, static_cast<std::uint32_t>(table.size()));
    if (isNew) {
        ids.fileIds.push_back(id);
        table.emplace_back();
    }
    return added->second;
}

// contextFromJson with the three lists given apart. Besides each list's own bound, the three lists
// together may take at most `maxSlots` slots: an id that would pass that is out of range as well, and
// its message says why. Returns the slots taken (per list its largest id plus one, or its items where
// it was made dense).
// With `dense`, a list whose ids lie farther apart than its items explain (past denseIdBound, within
// the id bound only through its floor) is put into consecutive slots in the order of its ids, every
// index into it is turned accordingly, and `dense` tells the file's ids; such a level then costs its
// items, not its largest id. Without it (the default), every element takes the slot its id names.
std::int64_t contextFromLists(Context& context, const ElementItems& vertices, const ElementItems& segments,
                              const ElementItems& components, std::int64_t maxSlots,
                              DenseIds* dense = nullptr);
// The slot that the file's component id takes in a level read with `dense` (a free one added at the
// end for an id the file does not hold); the id itself when the components kept their ids.
std::uint32_t denseComponent(Context& context, DenseIds& dense, std::uint32_t id);

core::Json groupDefToJson(const GroupDef& def);
// Fills the definition; its pin list is replaced (emptied also when "io" is missing).
void groupDefFromJson(GroupDef& def, const core::Json& json);

// The first problem of a read context, or "": a segment end, vertex reference or component pin beyond
// its vector, a reference or component type above 10, an orientation above 7, or a coordinate that
// is not finite. Free slots named by an in-range index pass.
// With `fileIds` (a level read with its ids made dense), elements are named by the file's ids; with
// `name`, the level is named so (the file's number of a level renumbered), else by its index.
std::string checkContextIndices(const Context& context, const DenseIds* fileIds = nullptr,
                                const std::string& name = {});
// checkContextIndices over every live context of the workspace: the first problem, or "".
std::string checkWorkspaceIndices(const Workspace& workspace);

} // namespace editor
