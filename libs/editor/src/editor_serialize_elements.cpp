// JSON of the drawing's elements, trace layers, contexts and group definitions, and the index check
// of a read context.
#include "editor/serialize_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace editor {

namespace {

// A value that holds no number becomes index 0, not InvalidIndex, so an item without an "id" reads
// as id 0. A number outside 32 bits throws from indexFromJson, with `key` in the message.
std::uint32_t readIndex(const core::Json& json, const char* key) {
    return indexFromJson(json.get(key), key, 0);
}

// The number a value holds (a number, true/false, a numeric string), or false for other kinds.
bool numberIn(const core::Json& value, double& out) {
    if (value.type == core::Json::Type::Number) { // the usual case, without the getter's conversions
        out = value.number;
        return true;
    }
    // Asking twice with different defaults tells a converted value from a default: the string "7"
    // gives 7 both times, while a value with no number gives 0.0 and then 1.0. NaN never equals
    // itself, so it needs its own test to count as a number.
    out = value.asDouble(0.0);
    return out == value.asDouble(1.0) || std::isnan(out);
}

// The largest 32-bit unsigned value. A double holds it exactly, so comparisons against it do not
// round.
constexpr double kLastIndex = 4294967295.0;
constexpr double kLastByte = 255.0;

// The whole number from 0 to `last` that json[key] holds, as the writers write a kind, an orientation, a
// colour or a source mark; a value that is no number gives `fallback`. One that does not fit
// throws core::json::error naming the key and the number as the file has it: taken modulo its field it
// would read as another value (type 259 as an n-channel transistor).
std::uint32_t fieldFromJson(const core::Json& json, const char* key, std::uint32_t fallback, double last) {
    const core::Json& value = json.get(key);
    double number = 0.0;
    if (!numberIn(value, number)) return fallback;
    const char* problem = nullptr;
    // Written as a negated "inside the range" test so that NaN, for which both comparisons are
    // false, is refused too.
    if (!(number >= 0.0 && number <= last)) {
        problem = " is out of range";
    } else if (std::trunc(number) != number) {
        problem = " is not a whole number";
    }
    if (problem) throw core::json::error("\"" + std::string(key) + "\" " + value.asString("") + problem);
    // The cast loses nothing: by now the number is whole and between 0 and `last`, which must
    // itself not exceed 32 bits.
    return static_cast<std::uint32_t>(number);
}

// The narrowing is exact because the limit is one byte: 255 is returned and 256 throws. A value
// that is no number gives 0.
std::uint8_t byteFromJson(const core::Json& json, const char* key) {
    return static_cast<std::uint8_t>(fieldFromJson(json, key, 0, kLastByte));
}

// A value that is no number (it reads as its default) or one that an index can hold.
bool indexInRange(const core::Json& value) {
    double number = 0.0;
    if (!numberIn(value, number)) return true;
    // Truncates before comparing, as indexFromJson does, so a value accepted here cannot throw
    // there. 4294967295.5 passes as 4294967295, 4294967296 fails, and NaN fails both comparisons.
    const double whole = std::trunc(number);
    return whole >= 0.0 && whole <= kLastIndex;
}

// These three bound how many slots a list may ask for. The floor decides for short lists: items *
// 16 + 65536 only passes 4194304 above 258048 items.
constexpr std::int64_t idSlotsPerItem = 16;
constexpr std::int64_t idSlack = 65536;
constexpr std::int64_t idFloor = 4194304;

const char* const sharedSlotsReason =
    "with the file's other numbers, it asks for more slots than the file's items allow";

// Reads one element list into the slots its ids name. With `dense`, a list whose ids lie far apart is
// put into consecutive slots in the order of its ids instead, and `dense` receives the file's id of
// each slot. `taken` receives the slots the list takes, which must fit `maxSlots`: a list made dense
// takes its items, so a far id costs no more than a near one and never crowds out another list's.
template <typename Element, typename Reader>
std::vector<Element> readElements(const Context& context, const ElementItems& list, const char* kind,
                                  std::int64_t maxSlots, Reader read, DenseTable* dense,
                                  std::int64_t& taken) {
    // Without `dense` the slots are taken as the ids come; with it the list's cost is known at its end.
    const std::int64_t limit =
        dense ? elementIdLimit(list.size()) : std::min(elementIdLimit(list.size()), maxSlots);
    // The lowest id that counts as far. It is below `limit` for short lists, so ids between the
    // two are accepted but cause the list to be laid out densely when `dense` is given.
    const std::int64_t far = denseIdBound(list.size());
    std::vector<Element> out;
    // Ids are mostly dense: one slot per item is the likely size (never more than the items present).
    const std::int64_t likely = std::min(static_cast<std::int64_t>(list.size()), limit);
    // `limit` can be 0 when earlier lists used up the whole allowance; nothing is reserved then,
    // and the first item is refused by the id check.
    if (likely > 0) out.reserve(static_cast<std::size_t>(likely));
    std::vector<Element> farApart; // in item order, once an id is far: they are laid out at the end
    std::int64_t slots = 0;
    list.forEach([&](const core::Json& item) {
        const auto outOfRange = [&] {
            return core::json::error("context " + std::to_string(context.index) + ": " + kind + " id " +
                                     item.get("id").asString("0") + " is out of range");
        };
        Element element;
        try {
            read(element, item);
        } catch (const core::json::error& e) {
            // A reader stops at the first bad member. If the id itself does not fit an index, the
            // error speaks of the id, since the item could not be named by it.
            if (!indexInRange(item.get("id"))) throw outOfRange();
            throw core::json::error("context " + std::to_string(context.index) + ": " + kind + " " +
                                    item.get("id").asString("0") + ": " + e.what());
        }
        const std::int64_t id = element._index;
        // Must come before the resize below: the id is what sizes the table, so this check bounds
        // the memory that a single item can claim.
        if (id >= limit) throw outOfRange();
        slots = std::max(slots, id + 1);
        // The first far id switches the whole list to collecting. Only valid elements are carried
        // over; the gaps that resize made between ids are left behind.
        if (dense && farApart.empty() && id >= far) {
            // Those placed so far keep their order: a later item of the same id still wins.
            for (Element& placed : out)
                if (placed.valid()) farApart.push_back(std::move(placed));
            // Swapping with an empty vector releases the memory at once, which clear() would not
            // be bound to do. The table is built again from `farApart` after the loop.
            std::vector<Element>().swap(out);
        }
        // The second half covers a far id that arrives before any valid element was placed:
        // `farApart` is still empty then, and the id must not reach the resize.
        if (!farApart.empty() || (dense && id >= far)) {
            farApart.push_back(std::move(element));
            return;
        }
        const auto slot = static_cast<std::size_t>(id);
        // Slots between the old end and this id are filled with default-constructed elements,
        // which the code further down skips through valid() and invalid(). An id seen before
        // overwrites its slot, so the last item wins.
        if (slot >= out.size()) out.resize(slot + 1);
        out[slot] = std::move(element);
    });
    if (!farApart.empty()) {
        // Stability matters: items of equal id stay in file order, so the last of each run is the
        // one that came last in the file.
        std::stable_sort(farApart.begin(), farApart.end(),
                         [](const Element& x, const Element& y) { return x._index < y._index; });
        for (std::size_t i = 0; i < farApart.size(); ++i) {
            // Keeps only the last of a run of equal ids. With three items of ids 5, 900000 and 5,
            // the far bound is 3 * 16 + 65536 = 65584, so the list is laid out densely: the later
            // 5 goes to slot 0, 900000 to slot 1, and `fileIds` becomes {5, 900000}.
            if (i + 1 < farApart.size() && farApart[i + 1]._index == farApart[i]._index) continue;
            // The file's id has to be recorded before the element is moved and its _index
            // rewritten to the slot. Because the elements are sorted, `fileIds` is ascending.
            dense->fileIds.push_back(farApart[i]._index);
            out.push_back(std::move(farApart[i]));
            out.back()._index = static_cast<std::uint32_t>(out.size() - 1);
        }
        dense->live = out.size();
        // From here the list costs one slot per distinct id instead of its highest id plus one.
        slots = static_cast<std::int64_t>(out.size());
    }
    // Can only be true with `dense`, because without it `limit` already includes `maxSlots`. The
    // message names the largest id as the file has it, taken from `fileIds` if the list was
    // renumbered and from the last slot otherwise.
    if (slots > maxSlots) {
        const std::uint32_t largest = dense && dense->made() ? dense->fileIds.back() : out.back()._index;
        throw core::json::error("context " + std::to_string(context.index) + ": " + kind + " id " +
                                std::to_string(largest) + " is out of range: " + sharedSlotsReason);
    }
    taken = slots;
    return out;
}

// An empty object with room for its members: a large drawing is written as millions of small
// objects, and growing each one member by member costs more than the rest of writing it.
core::Json objectWithRoom(std::size_t members) {
    core::Json out;
    out.makeObject();
    out.items.reserve(members);
    out.keys.reserve(members);
    return out;
}

bool finite(core::Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// A fraction is cut off rather than refused, unlike in fieldFromJson: 3.7 reads as 3 and -0.5 as
// 0. Negative whole numbers, numbers above 4294967295 and NaN throw.
std::uint32_t indexFromJson(const core::Json& value, const char* key, std::uint32_t fallback) {
    double number = 0.0;
    if (!numberIn(value, number)) return fallback;
    const double whole = std::trunc(number);
    if (!(whole >= 0.0 && whole <= kLastIndex))
        throw core::json::error("\"" + std::string(key) + "\" " + value.asString("") + " is out of range");
    return static_cast<std::uint32_t>(whole);
}

// A parent that does not fit an index becomes InvalidIndex instead of an error, as does a value
// that is no number. The range test comes first so that indexFromJson has nothing to throw for.
std::uint32_t parentFromJson(const core::Json& value) {
    return indexInRange(value) ? indexFromJson(value, "parent", InvalidIndex) : InvalidIndex;
}

// Only id and position are written each time. An empty reference list, an empty name and a false
// via are left out, and vertexFromJson restores the same values from their absence.
core::Json vertexToJson(const Vertex& vertex) {
    constexpr std::size_t vertexKeys = 6;
    core::Json out = objectWithRoom(vertexKeys);
    out["id"] = core::Json(vertex._index);
    out["x"] = core::Json(vertex.pos.x);
    out["y"] = core::Json(vertex.pos.y);
    if (!vertex.connected.empty()) {
        core::Json& refs = out["connected"];
        refs.makeArray();
        refs.items.reserve(vertex.connected.size());
        for (const NodeRef& r : vertex.connected) {
            core::Json ref = objectWithRoom(2);
            ref["idx"] = core::Json(r.index);
            ref["type"] = core::Json(static_cast<std::uint32_t>(r.type));
            refs.push(std::move(ref));
        }
    }
    if (!vertex.name.empty()) out["name"] = core::Json(vertex.name);
    if (vertex.via) out["via"] = core::Json(true);
    return out;
}

// References are appended, not replaced, so the vertex has to be a fresh one; readElements passes
// a new element for each item.
void vertexFromJson(Vertex& vertex, const core::Json& json) {
    vertex._index = readIndex(json, "id");
    vertex.pos.x = json.get("x").asFloat(0.0f);
    vertex.pos.y = json.get("y").asFloat(0.0f);
    if (json.contains("connected")) {
        for (const core::Json& item : json.get("connected")) {
            // The type is only known to fit a byte here. A value that is no component type, and an
            // index beyond its table, are left for checkContextIndices, which runs on the finished
            // context.
            vertex.connected.push_back(
                {readIndex(item, "idx"), static_cast<ComponentType>(byteFromJson(item, "type"))});
        }
    }
    vertex.name = json.get("name").asString("");
    vertex.via = json.get("via").asBool(false);
}

core::Json segmentToJson(const Segment& segment) {
    constexpr std::size_t segmentKeys = 5;
    core::Json out = objectWithRoom(segmentKeys);
    out["id"] = core::Json(segment._index);
    out["a"] = core::Json(segment.a);
    out["b"] = core::Json(segment.b);
    out["color"] = core::Json(static_cast<std::uint32_t>(segment.color_index));
    out["l"] = core::Json(segment.layer);
    return out;
}

// The ends are taken as the file has them: the vertex list may be renumbered, so contextFromLists
// translates them later and checkContextIndices compares them with the table.
void segmentFromJson(Segment& segment, const core::Json& json) {
    segment._index = readIndex(json, "id");
    segment.a = readIndex(json, "a");
    segment.b = readIndex(json, "b");
    segment.color_index = byteFromJson(json, "color");
    segment.layer = readIndex(json, "l");
}

core::Json componentToJson(const Component& component) {
    // Twelve is the most a component can write: nine members any type may have, "context" and
    // "group" for a group, and "source_pin".
    constexpr std::size_t componentKeys = 12;
    core::Json out = objectWithRoom(componentKeys);
    out["id"] = core::Json(component._index);
    out["x"] = core::Json(component.pos.x);
    out["y"] = core::Json(component.pos.y);
    out["type"] = core::Json(static_cast<std::uint32_t>(component.type));
    out["t"] = core::Json(static_cast<std::uint32_t>(component.transfo));
    // Colour and layer are left out when 0, which is the value the reader falls back to.
    if (component.color_index != 0) out["c"] = core::Json(static_cast<std::uint32_t>(component.color_index));
    if (component.layer != 0) out["l"] = core::Json(component.layer);
    if (component.type == ComponentType::Group) {
        out["context"] = core::Json(component.context_index);
        out["group"] = core::Json(component.group_index);
    }
    if (!component.connected.empty()) {
        core::Json& pins = out["connected"];
        pins.makeArray();
        pins.items.reserve(component.connected.size());
        for (std::uint32_t v : component.connected) pins.push(core::Json(v));
    }
    if (!component.name.empty()) out["name"] = core::Json(component.name);
    // Source marks are set by hand; without this key they would be lost on save and reload.
    if (component.source_pin != 0)
        out["source_pin"] = core::Json(static_cast<std::uint32_t>(component.source_pin));
    return out;
}

void componentFromJson(Component& component, const core::Json& json) {
    component._index = readIndex(json, "id");
    component.pos.x = json.get("x").asFloat(0.0f);
    component.pos.y = json.get("y").asFloat(0.0f);
    // Must be read before the group members below, whose reading depends on it.
    component.type = static_cast<ComponentType>(byteFromJson(json, "type"));
    component.transfo = byteFromJson(json, "t");
    component.color_index = byteFromJson(json, "c");
    component.layer = readIndex(json, "l");
    // Components of other types keep their default context and group index, even if the item
    // carries those keys, just as componentToJson writes them for groups alone.
    if (component.type == ComponentType::Group) {
        component.context_index = readIndex(json, "context");
        component.group_index = readIndex(json, "group");
    }
    if (json.contains("connected")) {
        for (const core::Json& item : json.get("connected")) {
            // Entries keep their order, and one that is no number still takes its place, as vertex
            // 0, so the pins after it do not move up.
            component.connected.push_back(indexFromJson(item, "connected", 0));
        }
    }
    component.name = json.get("name").asString("");
    component.source_pin = byteFromJson(json, "source_pin");
}

core::Json traceLayerToJson(const TraceLayer& layer) {
    core::Json out;
    out["id"] = core::Json(layer.id);
    out["name"] = core::Json(layer.name);
    // Red sits in the lowest byte, then green, then blue: 0xff0080ff gives r 255, g 128, b 0. The
    // top byte is not written, because the reader sets it to opaque.
    out["r"] = core::Json(layer.color & 0xffu);
    out["g"] = core::Json((layer.color >> 8) & 0xffu);
    out["b"] = core::Json((layer.color >> 16) & 0xffu);
    out["visible"] = core::Json(layer.visible);
    out["locked"] = core::Json(layer.locked);
    return out;
}

void traceLayerFromJson(TraceLayer& layer, const core::Json& json) {
    constexpr std::uint32_t opaque = 0xff000000u;
    layer.id = readIndex(json, "id");
    layer.name = json.get("name").asString("");
    // Channels are masked to a byte rather than refused, so 256 becomes 0. With no colour members
    // at all, the defaults 255, 128 and 0 make 0xff0080ff.
    const std::uint32_t r = json.get("r").asUInt(255) & 0xffu;
    const std::uint32_t g = json.get("g").asUInt(128) & 0xffu;
    const std::uint32_t b = json.get("b").asUInt(0) & 0xffu;
    layer.color = r | (g << 8) | (b << 16) | opaque;
    layer.visible = json.get("visible").asBool(true);
    layer.locked = json.get("locked").asBool(false);
}

// Slots that hold no element are skipped, so gaps in the tables cost nothing in the file; each
// element carries its own id and returns to its slot on reading.
core::Json contextToJson(const Context& context) {
    core::Json out;
    out["context"] = core::Json(context.index);
    out["parent"] = core::Json(context.parent);
    core::Json wireVertices, segments, components;
    for (const Vertex& v : context.vertices) {
        // Vertices for which component() holds are missing from this index list but still appear
        // in "vertices" below. The readers here take the elements from the three element lists and
        // do not use the index lists.
        if (v.valid() && !v.component()) wireVertices.push(core::Json(v._index));
    }
    for (const Segment& s : context.segments) {
        if (s.valid()) segments.push(core::Json(s._index));
    }
    for (const Component& c : context.components) {
        if (c.valid()) components.push(core::Json(c._index));
    }
    out["indexes_vertices"] = std::move(wireVertices);
    out["indexes_segments"] = std::move(segments);
    out["indexes_components"] = std::move(components);

    core::Json vertexList, segmentList, componentList;
    for (const Vertex& v : context.vertices) {
        if (v.valid()) vertexList.push(vertexToJson(v));
    }
    out["vertices"] = std::move(vertexList);
    for (const Segment& s : context.segments) {
        if (s.valid()) segmentList.push(segmentToJson(s));
    }
    out["segments"] = std::move(segmentList);
    for (const Component& c : context.components) {
        if (c.valid()) componentList.push(componentToJson(c));
    }
    out["components"] = std::move(componentList);
    return out;
}

// Reads the elements only. "context" and "parent" are not read here, and context.index should be
// set beforehand, since errors name the context by it. With no shared allowance and no dense
// tables, each id stays its slot and elementIdLimit is the only bound.
void contextFromJson(Context& context, const core::Json& json) {
    contextFromLists(context, JsonItems(json.get("vertices")), JsonItems(json.get("segments")),
                     JsonItems(json.get("components")), std::numeric_limits<std::int64_t>::max());
}

std::int64_t denseIdBound(std::uint64_t items) {
    constexpr std::uint64_t manyItems = std::uint64_t{1} << 40;
    // The item count is capped before the multiplication so that the product stays near 2^44 and
    // cannot overflow. No items give 65536, and 1000 items give 16000 + 65536 = 81536.
    return static_cast<std::int64_t>(std::min(items, manyItems)) * idSlotsPerItem + idSlack;
}

const char* sharedSlotsOutOfRange() {
    return sharedSlotsReason;
}

// The limit is exclusive: an id equal to it is refused. For 100 items the sum 1600 + 65536 is
// raised to the floor of 4194304; for 1000000 items it is 16065536.
std::int64_t elementIdLimit(std::uint64_t items) {
    // Past this many items the product could overflow; no list that long fits in memory anyway.
    constexpr std::uint64_t manyItems = std::uint64_t{1} << 40;
    const auto counted = static_cast<std::int64_t>(std::min(items, manyItems));
    return std::max(counted * idSlotsPerItem + idSlack, idFloor);
}

// The three lists draw on one allowance in turn: with `maxSlots` 100 and vertices taking 40 slots,
// segments and components share the other 60. The return value is the total taken, so that a
// caller can charge it against further contexts.
std::int64_t contextFromLists(Context& context, const ElementItems& vertexList,
                              const ElementItems& segmentList, const ElementItems& componentList,
                              std::int64_t maxSlots, DenseIds* dense) {
    // Counted before anything is read, so even a refused read changes the revision that
    // HistorySuspend compares.
    ++context.revision;
    DenseIds ids;
    // Built aside, so a refused id leaves the elements as they were.
    std::int64_t asked = 0;
    std::int64_t taken = 0;
    std::vector<Vertex> vertices = readElements<Vertex>(
        context, vertexList, "vertex", maxSlots, vertexFromJson, dense ? &ids.vertices : nullptr, asked);
    taken += asked;
    std::vector<Segment> segments =
        readElements<Segment>(context, segmentList, "segment", maxSlots - taken, segmentFromJson,
                              dense ? &ids.segments : nullptr, asked);
    taken += asked;
    std::vector<Component> components =
        readElements<Component>(context, componentList, "component", maxSlots - taken, componentFromJson,
                                dense ? &ids.components : nullptr, asked);
    taken += asked;
    // Translation has to wait until all three lists are read, because vertices refer to segments
    // and components that come later. If no table was renumbered, `*dense` is left as the caller
    // passed it.
    if (dense && ids.any()) {
        // Every index into a table made dense is turned into its slot there.
        for (Vertex& v : vertices) {
            for (NodeRef& r : v.connected) {
                // A reference of type Wire indexes the segments and one of another type the
                // components. Each is translated only if its own table was renumbered; in the
                // others the file's id already is the slot.
                if (r.type == ComponentType::Wire && ids.segments.made()) {
                    r.index = denseSlot(segments, ids.segments, r.index);
                } else if (r.type != ComponentType::Wire && ids.components.made()) {
                    r.index = denseSlot(components, ids.components, r.index);
                }
            }
        }
        if (ids.vertices.made()) {
            for (Segment& s : segments) {
                // A segment table that was not renumbered can hold gaps, whose ends were never
                // read from the file and must not be looked up.
                if (s.invalid()) continue;
                s.a = denseSlot(vertices, ids.vertices, s.a);
                s.b = denseSlot(vertices, ids.vertices, s.b);
            }
            for (Component& c : components) {
                if (c.invalid()) continue;
                for (std::uint32_t& pin : c.connected) pin = denseSlot(vertices, ids.vertices, pin);
            }
        }
        *dense = std::move(ids);
    }
    // Reached only after all reading and translating succeeded, so the three tables are replaced
    // together or not at all.
    context.vertices = std::move(vertices);
    context.segments = std::move(segments);
    context.components = std::move(components);
    return taken;
}

// For references held outside the context's own tables: turns a component id from the file into
// its slot, or returns it unchanged if the components kept their ids.
std::uint32_t denseComponent(Context& context, DenseIds& dense, std::uint32_t id) {
    return dense.components.made() ? denseSlot(context.components, dense.components, id) : id;
}

// Messages should show the id the user finds in the file. With `fileIds` {5, 900000}, slot 1
// prints as 900000; a slot beyond the table, or no table, prints the number itself.
std::string elementName(const DenseTable* fileIds, std::uint32_t slot) {
    const bool renamed = fileIds && slot < fileIds->fileIds.size();
    return std::to_string(renamed ? fileIds->fileIds[slot] : slot);
}

bool DenseIds::any() const {
    return vertices.made() || segments.made() || components.made();
}

core::Json groupDefToJson(const GroupDef& def) {
    core::Json out;
    out["index"] = core::Json(def.index);
    out["x1"] = core::Json(def.x1);
    out["y1"] = core::Json(def.y1);
    out["x2"] = core::Json(def.x2);
    out["y2"] = core::Json(def.y2);
    // The pair is written only if both parts name an icon. The reader looks for "thumb" alone and
    // assumes library 1 when "thumb_lib" is absent.
    if (def.thumb_lib != 0 && def.thumb != InvalidIndex) {
        out["thumb_lib"] = core::Json(def.thumb_lib);
        out["thumb"] = core::Json(def.thumb);
    }
    // 255 stands for no colour and is expressed by leaving the key out.
    if (def.color != 255) out["color"] = core::Json(static_cast<std::uint32_t>(def.color));
    if (!def.name.empty()) out["name"] = core::Json(def.name);
    if (!def.io.empty()) {
        core::Json& pins = out["io"];
        for (const IoEntry& e : def.io) {
            core::Json pin;
            pin["component"] = core::Json(e.component);
            pin["pos"] = core::Json(e.pos);
            pin["out"] = core::Json(e.out);
            pin["x1"] = core::Json(e.x1);
            pin["y1"] = core::Json(e.y1);
            pin["x2"] = core::Json(e.x2);
            pin["y2"] = core::Json(e.y2);
            pins.push(std::move(pin));
        }
    }
    return out;
}

void groupDefFromJson(GroupDef& def, const core::Json& json) {
    constexpr std::uint8_t noColor = 255;
    constexpr unsigned lastColor = 22;
    def.index = readIndex(json, "index");
    def.x1 = json.get("x1").asFloat(0.0f);
    def.y1 = json.get("y1").asFloat(0.0f);
    def.x2 = json.get("x2").asFloat(0.0f);
    def.y2 = json.get("y2").asFloat(0.0f);
    // Without the key, `thumb` and `thumb_lib` keep the values `def` came with, unlike the other
    // members, which are all overwritten.
    if (json.contains("thumb")) {
        def.thumb_lib = json.get("thumb_lib").asInt(1);
        // An icon number no table can hold is no icon, as InvalidIndex is; it is not written back.
        const core::Json& thumb = json.get("thumb");
        def.thumb = indexInRange(thumb) ? indexFromJson(thumb, "thumb", 0) : InvalidIndex;
    }
    def.color = noColor;
    if (json.contains("color")) {
        const unsigned color = json.get("color").asUInt(noColor);
        // A colour above 22 is dropped without an error and the definition stays at 255, no
        // colour.
        if (color <= lastColor) def.color = static_cast<std::uint8_t>(color);
    }
    def.name = json.get("name").asString("");
    // The definition may already hold entries, and the loop below appends.
    def.io.clear();
    if (json.contains("io")) {
        for (const core::Json& item : json.get("io")) {
            IoEntry e;
            e.component = readIndex(item, "component");
            e.pos = item.get("pos").asFloat(0.0f);
            e.out = item.get("out").asBool(false);
            e.x1 = item.get("x1").asFloat(0.0f);
            e.y1 = item.get("y1").asFloat(0.0f);
            e.x2 = item.get("x2").asFloat(0.0f);
            e.y2 = item.get("y2").asFloat(0.0f);
            def.io.push_back(e);
        }
    }
}

// Returns the first problem found, or an empty string if there is none. `name` replaces the
// context's index in the message if it is not empty, and `fileIds` lets elements be named by their
// ids in the file.
std::string checkContextIndices(const Context& context, const DenseIds* fileIds, const std::string& name) {
    const DenseTable* vertexIds = fileIds ? &fileIds->vertices : nullptr;
    const DenseTable* segmentIds = fileIds ? &fileIds->segments : nullptr;
    const DenseTable* componentIds = fileIds ? &fileIds->components : nullptr;
    const std::string prefix = "context " + (name.empty() ? std::to_string(context.index) : name) + ": ";
    const auto missing = [&](const std::string& who, const char* kind, const DenseTable* ids,
                             std::uint32_t index) {
        return prefix + who + " names " + kind + " " + elementName(ids, index) + ", which does not exist";
    };
    for (const Vertex& v : context.vertices) {
        if (v.invalid()) continue;
        const std::string who = "vertex " + elementName(vertexIds, v._index);
        if (!finite(v.pos)) return prefix + who + " has a coordinate that is not finite";
        for (const NodeRef& r : v.connected) {
            const auto type = static_cast<std::uint32_t>(r.type);
            // Tested before the index, since the type decides which table the index is compared
            // with.
            if (type >= componentTypeCount) {
                return prefix + who + " has a reference of type " + std::to_string(type);
            }
            if (r.type == ComponentType::Wire) {
                if (r.index >= context.segments.size()) return missing(who, "segment", segmentIds, r.index);
            } else if (r.index >= context.components.size()) {
                return missing(who, "component", componentIds, r.index);
            }
        }
    }
    for (const Segment& s : context.segments) {
        if (s.invalid()) continue;
        const std::string who = "segment " + elementName(segmentIds, s._index);
        if (s.a >= context.vertices.size()) return missing(who, "vertex", vertexIds, s.a);
        if (s.b >= context.vertices.size()) return missing(who, "vertex", vertexIds, s.b);
    }
    // Orientations run from 0 to 7. componentFromJson accepts any byte, so 8 to 255 are caught
    // here.
    constexpr std::uint32_t transfoCount = 8;
    for (const Component& c : context.components) {
        if (c.invalid()) continue;
        const std::string who = "component " + elementName(componentIds, c._index);
        const auto type = static_cast<std::uint32_t>(c.type);
        if (type >= componentTypeCount) return prefix + who + " has type " + std::to_string(type);
        if (c.transfo >= transfoCount) return prefix + who + " has orientation " + std::to_string(c.transfo);
        if (!finite(c.pos)) return prefix + who + " has a coordinate that is not finite";
        for (std::uint32_t pin : c.connected) {
            if (pin >= context.vertices.size()) return missing(who, "vertex", vertexIds, pin);
        }
    }
    return {};
}

// Stops at the first context with a problem and skips empty context places. No file ids are
// passed, so elements are named by their slots.
std::string checkWorkspaceIndices(const Workspace& workspace) {
    for (const auto& context : workspace.contexts) {
        if (!context) continue;
        std::string problem = checkContextIndices(*context);
        if (!problem.empty()) return problem;
    }
    return {};
}

} // namespace editor
