// The selection export (copy) and the import of an export (paste), with their clipboard and file forms.
#include "editor/document.h"

#include "editor/drawing_check.h"
#include "editor/serialize_elements.h"
#include "selection_exchange.h"

#include "core/contract.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace editor {

namespace exchange {

namespace {

constexpr std::uint32_t kRootParent = InvalidIndex; // "parent" of the copy's root context

core::Json number(std::uint32_t value) {
    return core::Json(value);
}

// An empty object with room for its members: a large copy is millions of small objects, and growing
// each one member by member costs more than the rest of writing it.
core::Json objectWithRoom(std::size_t members) {
    core::Json out;
    out.makeObject();
    out.items.reserve(members);
    out.keys.reserve(members);
    return out;
}

// Adds a member the object does not have yet, without looking for it.
void put(core::Json& object, const char* key, core::Json&& value) {
    object.keys.emplace_back(key);
    object.items.push_back(std::move(value));
}

// Appends to a list that stays null while empty, as the file format writes empty lists.
void append(core::Json& list, core::Json&& value) {
    list.push(std::move(value));
}

bool isWireVertex(const Vertex& v) {
    return v.valid() && !v.component();
}

// ---- Export ---------------------------------------------------------------------------------------

// The contexts and definitions an export takes, numbered: the current context first (so that the
// import, which merges context 0 into its target, takes it as the root of the copy), then the contents
// of the placed groups in ascending old index.
struct Collected {
    std::vector<std::uint32_t> contexts; // old indices in new order
    std::map<std::uint32_t, std::uint32_t> contextNumber;
    std::map<std::uint32_t, std::uint32_t> groupNumber; // ascending old index
};

Collected collect(const Document& document, const Selection& selection) {
    const Context& current = *document.current;
    std::set<std::uint32_t> contextSet{current.index};
    std::set<std::uint32_t> groupSet;
    std::vector<std::uint32_t> pending;
    // A context already taken is not entered again: a group placed inside its own contents would
    // otherwise be walked for ever.
    const auto enter = [&](std::uint32_t n) {
        const std::unique_ptr<Context>& slot = document.contexts.at(n);
        if (slot && contextSet.insert(n).second) pending.push_back(n);
    };
    for (const std::uint32_t n : selection.components) {
        const Component& c = current.components[n];
        if (c.valid() && c.type == ComponentType::Group) {
            groupSet.insert(c.group_index);
            enter(c.context_index);
        }
    }
    while (!pending.empty()) {
        const Context& context = *document.contexts[pending.back()];
        pending.pop_back();
        for (const Component& c : context.components) {
            if (c.valid() && c.type == ComponentType::Group) {
                groupSet.insert(c.group_index);
                enter(c.context_index);
            }
        }
    }
    Collected out;
    out.contexts.push_back(current.index);
    for (const std::uint32_t n : contextSet) {
        if (n != current.index) out.contexts.push_back(n);
    }
    for (std::uint32_t i = 0; i < out.contexts.size(); ++i) out.contextNumber[out.contexts[i]] = i;
    std::uint32_t g = 0;
    for (const std::uint32_t n : groupSet) out.groupNumber[n] = g++;
    return out;
}

void mapComponent(const Context& context, std::uint32_t n, MappedIndexes& m, std::uint32_t& vertexCount) {
    m.components[n] = static_cast<std::uint32_t>(m.components.size());
    for (const std::uint32_t pin : context.components[n].connected) m.vertices[pin] = vertexCount++;
}

MappedIndexes mapCurrent(const Context& context, const Selection& selection) {
    MappedIndexes m;
    std::uint32_t vertexCount = 0;
    for (const std::uint32_t v : selection.vertices) m.vertices[v] = vertexCount++;
    for (const std::uint32_t n : selection.components) mapComponent(context, n, m, vertexCount);
    std::uint32_t s = 0;
    for (const std::uint32_t w : selection.segments) m.segments[w] = s++;
    return m;
}

MappedIndexes mapWhole(const Context& context) {
    MappedIndexes m;
    std::uint32_t vertexCount = 0;
    for (const Vertex& v : context.vertices) {
        if (isWireVertex(v)) m.vertices[v._index] = vertexCount++;
    }
    for (const Component& c : context.components) {
        if (c.valid()) mapComponent(context, c._index, m, vertexCount);
    }
    std::uint32_t s = 0;
    for (const Segment& w : context.segments) {
        if (w.valid()) m.segments[w._index] = s++;
    }
    return m;
}

std::uint32_t lookUp(const std::map<std::uint32_t, std::uint32_t>& map, std::uint32_t old, const char* what) {
    const auto it = map.find(old);
    if (it == map.end()) throw std::runtime_error(what);
    return it->second;
}

core::Json vertexObject(const Vertex& v, std::uint32_t id, core::Vec2 offset, const MappedIndexes& m) {
    constexpr std::size_t vertexKeys = 6;
    core::Json out = objectWithRoom(vertexKeys);
    put(out, "id", number(id));
    put(out, "x", core::Json(v.pos.x - offset.x));
    put(out, "y", core::Json(v.pos.y - offset.y));
    if (!v.name.empty()) put(out, "name", core::Json(v.name));
    if (v.via) put(out, "via", core::Json(true));
    core::Json refs;
    refs.items.reserve(v.connected.size());
    for (const NodeRef& r : v.connected) {
        // A wire or a component that is not copied stays behind: a pin point shared with it (a rail on a
        // transistor's gate, a part on a locked or hidden layer) is copied as its copied components' own.
        const auto& map = r.type == ComponentType::Wire ? m.segments : m.components;
        const auto it = map.find(r.index);
        if (it == map.end()) continue;
        const std::uint32_t idx = it->second;
        core::Json ref = objectWithRoom(2);
        put(ref, "idx", number(idx));
        put(ref, "type", number(static_cast<std::uint32_t>(r.type)));
        append(refs, std::move(ref));
    }
    if (!refs.items.empty()) put(out, "connected", std::move(refs));
    return out;
}

core::Json segmentObject(const Segment& s, std::uint32_t id, const MappedIndexes& m) {
    constexpr std::size_t segmentKeys = 5;
    core::Json out = objectWithRoom(segmentKeys);
    put(out, "id", number(id));
    put(out, "a", number(m.vertex(s.a)));
    put(out, "b", number(m.vertex(s.b)));
    put(out, "color", number(s.color_index));
    put(out, "l", number(s.layer));
    return out;
}

core::Json componentObject(const Component& c, std::uint32_t id, core::Vec2 offset, const MappedIndexes& m,
                           const Collected& collected) {
    constexpr std::size_t componentKeys = 12;
    core::Json out = objectWithRoom(componentKeys);
    put(out, "id", number(id));
    put(out, "x", core::Json(c.pos.x - offset.x));
    put(out, "y", core::Json(c.pos.y - offset.y));
    put(out, "type", number(static_cast<std::uint32_t>(c.type)));
    put(out, "t", number(c.transfo));
    if (c.color_index != 0) put(out, "c", number(c.color_index));
    if (c.layer != 0) put(out, "l", number(c.layer));
    if (c.type == ComponentType::Group) {
        put(out, "context", number(lookUp(collected.contextNumber, c.context_index, "getContextIndex")));
        put(out, "group", number(lookUp(collected.groupNumber, c.group_index, "getGroupIndex")));
    }
    if (!c.name.empty()) put(out, "name", core::Json(c.name));
    core::Json pins;
    pins.items.reserve(c.connected.size());
    for (const std::uint32_t pin : c.connected) append(pins, number(m.vertex(pin)));
    if (!pins.items.empty()) put(out, "connected", std::move(pins));
    // Source marks are set by hand: a copy keeps them, as the save file does.
    if (c.source_pin != 0) put(out, "source_pin", number(c.source_pin));
    return out;
}

core::Json contextObject(const Context& context, std::uint32_t newIndex, std::uint32_t parent,
                         core::Vec2 offset, const MappedIndexes& m, const Collected& collected,
                         std::map<std::uint32_t, std::uint32_t>& shownBy) {
    const auto live = [](const auto& list, std::uint32_t i) { return i < list.size() && list[i].valid(); };
    core::Json out;
    out["context"] = number(newIndex);
    out["parent"] = number(parent);
    core::Json wireVertices, segmentIds, componentIds;
    for (const auto& [old, id] : m.vertices) {
        if (old < context.vertices.size() && isWireVertex(context.vertices[old]))
            append(wireVertices, number(id));
    }
    for (const auto& [old, id] : m.segments) {
        if (live(context.segments, old)) append(segmentIds, number(id));
    }
    for (const auto& [old, id] : m.components) {
        if (live(context.components, old)) append(componentIds, number(id));
    }
    out["indexes_vertices"] = std::move(wireVertices);
    out["indexes_segments"] = std::move(segmentIds);
    out["indexes_components"] = std::move(componentIds);

    core::Json vertexList, segmentList, componentList;
    vertexList.items.reserve(m.vertices.size());
    segmentList.items.reserve(m.segments.size());
    componentList.items.reserve(m.components.size());
    for (const auto& [old, id] : m.vertices) {
        if (live(context.vertices, old))
            append(vertexList, vertexObject(context.vertices[old], id, offset, m));
    }
    for (const auto& [old, id] : m.segments) {
        if (live(context.segments, old)) append(segmentList, segmentObject(context.segments[old], id, m));
    }
    for (const auto& [old, id] : m.components) {
        if (!live(context.components, old)) continue;
        const Component& c = context.components[old];
        append(componentList, componentObject(c, id, offset, m, collected));
        if (c.type == ComponentType::Group) shownBy[c.group_index] = c.context_index;
    }
    out["vertices"] = std::move(vertexList);
    out["segments"] = std::move(segmentList);
    out["components"] = std::move(componentList);
    return out;
}

// ---- Import ---------------------------------------------------------------------------------------
// The whole value is read and checked before anything changes; applying it then cannot fail on
// anything the value holds. What it brings follows the loader's rules: levels that are not written, or
// that nothing reached from the pasted root places, are not added, and the repairs a load would make
// are made, so that a saved paste opens as it was. Every refusal names where in the value it is: the
// context and the element (kind and id), or the list and the position of an entry.

constexpr std::uint32_t kTransfoCount = 8;
constexpr std::uint32_t kCurrentSlot = 0; // the target slot of the export's context 0

[[noreturn]] void refuse(const std::string& why) {
    throw std::runtime_error("Document::import: " + why);
}

std::string str(std::uint64_t n) {
    return std::to_string(n);
}

// An index as the file reads every index; `where` names the value in a refusal.
std::uint32_t readIndex(const core::Json& value, const char* key, std::uint32_t fallback,
                        const std::string& where) {
    try {
        return indexFromJson(value, key, fallback);
    } catch (const core::json::error& e) {
        refuse(where + ": " + e.what());
    }
}

// Reads a list of numbers (an entry that is no number reads as 0), refusing a number no index holds
// and one listed twice. `what` names the list.
std::vector<std::uint32_t> readList(const core::Json& list, const std::string& what) {
    std::vector<std::uint32_t> out;
    std::set<std::uint32_t> seen;
    for (const core::Json& item : list) {
        std::uint32_t n = 0;
        try {
            n = indexFromJson(item, "", 0);
        } catch (const core::json::error&) {
            refuse(what + " entry " + str(out.size()) + ": " + item.asString("") + " is out of range");
        }
        if (!seen.insert(n).second) refuse(what + " lists " + str(n) + " twice");
        out.push_back(n);
    }
    return out;
}

bool finite(core::Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// One "contexts" item that lands somewhere, read.
struct ContextPlan {
    std::uint32_t file = 0;   // "context"
    std::uint32_t target = 0; // slot in the new-context list; kCurrentSlot is the current context
    std::vector<std::uint32_t> vertexIds;
    std::vector<std::uint32_t> segmentIds;
    std::vector<Component> components;
    std::vector<Vertex> vertices;
    std::vector<Segment> segments;
};

struct ImportPlan {
    std::vector<std::uint32_t> contextEntries;          // "indexes_contexts" in order
    std::map<std::uint32_t, std::uint32_t> contextSlot; // file index to target slot
    std::vector<std::uint32_t> slotFile;                // target slot to file index
    std::vector<std::uint32_t> groupEntries;            // "indexes_groups" in order
    std::map<std::uint32_t, std::uint32_t> groupSlot;   // file index to position in groupEntries
    std::vector<std::uint32_t> parentOf;                // by slot: the parent slot, or InvalidIndex
    std::vector<bool> made;                             // by slot: the level is added (after checkPlan)
    std::map<std::uint32_t, std::uint32_t> pinLevel;    // file definition to the file context its pins name
    std::vector<GroupDef> defs;                         // read, "index" the file's
    std::vector<ContextPlan> contexts;
};

std::string where(std::uint32_t context, const char* kind, const std::string& id) {
    return "context " + str(context) + ": " + kind + " " + id;
}
std::string where(std::uint32_t context, const char* kind, std::uint32_t id) {
    return where(context, kind, str(id));
}

// An element item read with `read`; a number in it that no index holds is refused, naming the element
// by its id, or by its position in the list where the id itself is the number.
template <typename Element, typename Read>
Element readItem(const core::Json& json, Read read, std::uint32_t context, const char* kind,
                 std::size_t position) {
    Element element;
    try {
        read(element, json);
    } catch (const core::json::error& e) {
        std::string who;
        try {
            who = str(indexFromJson(json.get("id"), "id", 0));
        } catch (const core::json::error&) {
            who = "item " + str(position);
        }
        refuse(where(context, kind, who) + ": " + e.what());
    }
    return element;
}

void readElements(const Document& document, const core::Json& item, core::Vec2 offset, const ImportPlan& plan,
                  ContextPlan& out) {
    const std::uint32_t c = out.file;
    const std::string level = "context " + str(c);
    out.vertexIds = readList(item.get("indexes_vertices"), level + ": \"indexes_vertices\"");
    out.segmentIds = readList(item.get("indexes_segments"), level + ": \"indexes_segments\"");
    // The file's ids that exist: listed wire vertices and segments, and the components' pins.
    std::set<std::uint32_t> vertexIds(out.vertexIds.begin(), out.vertexIds.end());
    const std::set<std::uint32_t> segmentIds(out.segmentIds.begin(), out.segmentIds.end());

    std::set<std::uint32_t> componentIds;
    std::size_t position = 0;
    for (const core::Json& json : item.get("components")) {
        Component comp = readItem<Component>(json, componentFromJson, c, "component", position++);
        const auto who = [&] { return where(c, "component", comp._index); };
        if (!componentIds.insert(comp._index).second) refuse(who() + " is written twice");
        const auto type = static_cast<std::uint32_t>(comp.type);
        if (type >= componentTypeCount) refuse(who() + " has type " + str(type));
        if (comp.transfo >= kTransfoCount) refuse(who() + " has orientation " + str(comp.transfo));
        if (!finite(comp.pos + offset)) refuse(who() + " has a coordinate that is not finite");
        if (comp.type == ComponentType::Group) {
            const auto shown = plan.contextSlot.find(comp.context_index);
            if (shown == plan.contextSlot.end())
                refuse(who() + " places context " + str(comp.context_index) + ", which is not listed");
            if (shown->second == kCurrentSlot) refuse(who() + " places the context it is pasted into");
            if (!plan.groupSlot.contains(comp.group_index))
                refuse(who() + " names group definition " + str(comp.group_index) + ", which is not listed");
        } else {
            const std::size_t pins = document.componentTable.shape(comp.type, comp.transfo).pins.size();
            if (comp.connected.size() > pins) {
                refuse(who() + " lists " + str(comp.connected.size()) + " pins; its type has " + str(pins));
            }
        }
        vertexIds.insert(comp.connected.begin(), comp.connected.end());
        out.components.push_back(std::move(comp));
    }

    std::set<std::uint32_t> vertexItems;
    position = 0;
    for (const core::Json& json : item.get("vertices")) {
        Vertex v = readItem<Vertex>(json, vertexFromJson, c, "vertex", position++);
        const auto who = [&] { return where(c, "vertex", v._index); };
        if (!vertexIds.contains(v._index)) refuse(who() + " is written but neither listed nor a pin");
        if (!vertexItems.insert(v._index).second) refuse(who() + " is written twice");
        if (!finite(v.pos + offset)) refuse(who() + " has a coordinate that is not finite");
        for (const NodeRef& r : v.connected) {
            const auto type = static_cast<std::uint32_t>(r.type);
            if (type >= componentTypeCount) refuse(who() + " has a reference of type " + str(type));
            if (r.type == ComponentType::Wire && !segmentIds.contains(r.index))
                refuse(who() + " names segment " + str(r.index) + ", which is not listed");
        }
        out.vertices.push_back(std::move(v));
    }

    std::set<std::uint32_t> segmentItems;
    position = 0;
    for (const core::Json& json : item.get("segments")) {
        const Segment s = readItem<Segment>(json, segmentFromJson, c, "segment", position++);
        const auto who = [&] { return where(c, "segment", s._index); };
        if (!segmentIds.contains(s._index)) refuse(who() + " is written but not listed");
        for (const std::uint32_t end : {s.a, s.b}) {
            if (!vertexIds.contains(end))
                refuse(who() + " ends on vertex " + str(end) + ", which is not listed");
        }
        if (!segmentItems.insert(s._index).second) refuse(who() + " is written twice");
        out.segments.push_back(s);
    }
    // A listed wire without its item would join vertex 0 of its target to itself, unregistered.
    for (const std::uint32_t s : out.segmentIds) {
        if (!segmentItems.contains(s)) refuse(where(c, "segment", s) + " is listed but not written");
    }
}

ImportPlan readExport(const Document& document, const core::Json& json, core::Vec2 origin) {
    if (json.type != core::Json::Type::Object ||
        json.get("indexes_contexts").type != core::Json::Type::Array ||
        json.get("contexts").type != core::Json::Type::Array) {
        refuse("not an export: \"indexes_contexts\" and \"contexts\" lists are missing");
    }
    ImportPlan plan;
    plan.contextEntries = readList(json.get("indexes_contexts"), "\"indexes_contexts\"");
    plan.slotFile.push_back(0);
    for (const std::uint32_t n : plan.contextEntries) {
        if (n != 0) plan.slotFile.push_back(n);
        plan.contextSlot[n] = n == 0 ? kCurrentSlot : static_cast<std::uint32_t>(plan.slotFile.size() - 1);
    }
    plan.parentOf.assign(plan.slotFile.size(), InvalidIndex);
    plan.groupEntries = readList(json.get("indexes_groups"), "\"indexes_groups\"");
    for (std::uint32_t i = 0; i < plan.groupEntries.size(); ++i) plan.groupSlot[plan.groupEntries[i]] = i;

    std::set<std::uint32_t> seen;
    std::size_t position = 0;
    for (const core::Json& item : json.get("contexts")) {
        const std::string entry = "\"contexts\" item " + str(position++);
        const std::uint32_t c = readIndex(item.get("context"), "context", InvalidIndex, entry);
        // Read as the loader reads it: a parent no index holds is none.
        const std::uint32_t p = parentFromJson(item.get("parent"));
        const auto slot = plan.contextSlot.find(c);
        if (p != InvalidIndex) {
            const auto parent = plan.contextSlot.find(p);
            if (slot == plan.contextSlot.end())
                refuse("context " + str(c) + " names parent " + str(p) + " but is not listed");
            if (parent == plan.contextSlot.end())
                refuse("context " + str(c) + " names parent " + str(p) + ", which is not listed");
            // The target keeps its own place in the document's tree.
            if (slot->second == kCurrentSlot)
                refuse("context " + str(c) + " is the copy's root but has a parent");
            plan.parentOf[slot->second] = parent->second;
        }
        if (slot == plan.contextSlot.end()) continue;
        if (!seen.insert(c).second) refuse("context " + str(c) + " is written twice");
        ContextPlan context;
        context.file = c;
        context.target = slot->second;
        readElements(document, item, slot->second == kCurrentSlot ? origin : core::Vec2{}, plan, context);
        plan.contexts.push_back(std::move(context));
    }

    position = 0;
    for (const core::Json& item : json.get("group_defs")) {
        const std::string entry = "\"group_defs\" item " + str(position++);
        GroupDef def;
        def.index = readIndex(item.get("index"), "index", 0, entry);
        const std::string who = "group definition " + str(def.index);
        try {
            groupDefFromJson(def, item);
        } catch (const core::json::error& e) {
            refuse(who + ": " + e.what());
        }
        if (!plan.groupSlot.contains(def.index)) refuse(who + " is not listed");
        bool usable =
            std::isfinite(def.x1) && std::isfinite(def.y1) && std::isfinite(def.x2) && std::isfinite(def.y2);
        for (const IoEntry& pin : def.io) {
            usable = usable && std::isfinite(pin.pos) && std::isfinite(pin.x1) && std::isfinite(pin.y1) &&
                     std::isfinite(pin.x2) && std::isfinite(pin.y2);
        }
        if (!usable) refuse(who + " has a coordinate that is not finite");
        plan.defs.push_back(std::move(def));
    }
    return plan;
}

// The elements of one list laid out in consecutive slots in the order of their ids (which are unique:
// readElements refuses one written twice), each id bounded as a file's is; `ids` receives the value's id
// of each slot.
template <typename Element>
std::vector<Element> denseLayout(std::vector<Element> read, DenseTable& ids, std::uint32_t context,
                                 const char* kind) {
    for (const Element& e : read)
        if (e._index >= elementIdLimit(read.size()))
            refuse(where(context, kind, e._index) + " is out of range");
    const auto byId = [](const Element& a, const Element& b) { return a._index < b._index; };
    if (!std::is_sorted(read.begin(), read.end(), byId)) std::sort(read.begin(), read.end(), byId);
    for (std::uint32_t slot = 0; slot < read.size(); ++slot) {
        ids.fileIds.push_back(read[slot]._index);
        read[slot]._index = slot;
    }
    ids.live = read.size();
    return read;
}

// The slot of one of the value's own elements in a list laid out by denseLayout (all of them are in
// its table).
std::uint32_t slotOf(const DenseTable& table, std::uint32_t id) {
    if (id < table.live && table.fileIds[id] == id) return id;
    const auto end = table.fileIds.begin() + static_cast<std::ptrdiff_t>(table.live);
    return static_cast<std::uint32_t>(std::lower_bound(table.fileIds.begin(), end, id) -
                                      table.fileIds.begin());
}

// The value's id of slot `slot` of a list laid out by denseLayout (a name of an id it does not hold
// took a slot past its elements).
std::uint32_t fileId(const DenseTable& ids, std::uint32_t slot) {
    return ids.fileIds.at(slot);
}

// One level of the value as the check sees it: its elements in dense slots, every index turned to them.
std::unique_ptr<Context> checkedLayout(Document& document, const ImportPlan& plan, const ContextPlan& read,
                                       DenseIds& ids) {
    auto ctx = std::make_unique<Context>(document, read.target, plan.parentOf[read.target]);
    ctx->vertices = denseLayout(read.vertices, ids.vertices, read.file, "vertex");
    ctx->segments = denseLayout(read.segments, ids.segments, read.file, "segment");
    ctx->components = denseLayout(read.components, ids.components, read.file, "component");
    const std::size_t vertices = ctx->vertices.size();
    for (std::size_t v = 0; v < vertices; ++v) {
        for (NodeRef& r : ctx->vertices[v].connected) {
            r.index = r.type == ComponentType::Wire ? denseSlot(ctx->segments, ids.segments, r.index)
                                                    : denseSlot(ctx->components, ids.components, r.index);
        }
    }
    for (Segment& s : ctx->segments) {
        if (s.invalid()) continue;
        s.a = denseSlot(ctx->vertices, ids.vertices, s.a);
        s.b = denseSlot(ctx->vertices, ids.vertices, s.b);
    }
    for (Component& c : ctx->components) {
        if (c.invalid()) continue;
        for (std::uint32_t& pin : c.connected) pin = denseSlot(ctx->vertices, ids.vertices, pin);
        if (c.type == ComponentType::Group) {
            c.context_index = plan.contextSlot.at(c.context_index);
            c.group_index = plan.groupSlot.at(c.group_index);
        }
    }
    return ctx;
}

// The level each definition's pins name components of: the one its last placement shows among the
// levels a paste adds (those the pasted root reaches), as the import follows it.
std::map<std::uint32_t, std::uint32_t> pinLevels(const ImportPlan& plan) {
    std::map<std::uint32_t, const ContextPlan*> bySlot;
    for (const ContextPlan& read : plan.contexts) bySlot[read.target] = &read;
    std::set<std::uint32_t> reached{kCurrentSlot};
    std::vector<std::uint32_t> stack{kCurrentSlot};
    while (!stack.empty()) {
        const auto level = bySlot.find(stack.back());
        stack.pop_back();
        if (level == bySlot.end()) continue;
        for (const Component& c : level->second->components) {
            if (c.type != ComponentType::Group) continue;
            const std::uint32_t shown = plan.contextSlot.at(c.context_index);
            if (bySlot.contains(shown) && reached.insert(shown).second) stack.push_back(shown);
        }
    }
    std::map<std::uint32_t, std::uint32_t> out; // file definition to file context
    for (const ContextPlan& read : plan.contexts) {
        if (!reached.contains(read.target)) continue;
        // A placement of a level the value does not hold is refused by the check.
        for (const Component& c : read.components)
            if (c.type == ComponentType::Group && bySlot.contains(plan.contextSlot.at(c.context_index)))
                out[c.group_index] = c.context_index;
    }
    return out;
}

// The check and the repairs of a loaded drawing, on the read value laid out as the target slots it
// lands in: a refusal refuses the import, repairs go back into the plan and the log. Its elements take
// consecutive slots in the order of their ids, so that far ids cost what the text holds, and the
// messages name them by the value's ids. Element ids are bounded as a file's are.
void checkPlan(Document& document, ImportPlan& plan) {
    const std::size_t slots = plan.slotFile.size();
    std::vector<std::unique_ptr<Context>> contexts(slots);
    std::vector<GroupDef> defs(plan.groupEntries.size());
    FileIds ids;
    ids.contexts.fileIds = plan.slotFile;
    ids.contexts.live = slots;
    ids.groupDefs.fileIds = plan.groupEntries;
    ids.groupDefs.live = plan.groupEntries.size();
    for (const ContextPlan& read : plan.contexts)
        contexts[read.target] = checkedLayout(document, plan, read, ids.elements[read.target]);
    // The level pasted into stands for the root of the copy, written or not.
    if (!contexts[kCurrentSlot])
        contexts[kCurrentSlot] = std::make_unique<Context>(document, kCurrentSlot, InvalidIndex);
    plan.pinLevel = pinLevels(plan);
    const auto pinSlot = [&](const GroupDef& def) {
        const auto level = plan.pinLevel.find(def.index);
        return level == plan.pinLevel.end() ? InvalidIndex : plan.contextSlot.at(level->second);
    };
    for (const GroupDef& def : plan.defs) {
        const std::uint32_t slot = plan.groupSlot.at(def.index);
        defs[slot] = def;
        defs[slot].index = slot;
        const std::uint32_t level = pinSlot(def);
        if (level == InvalidIndex) continue;
        for (IoEntry& pin : defs[slot].io)
            pin.component =
                denseSlot(contexts[level]->components, ids.elements[level].components, pin.component);
    }

    DrawingCheck repairs;
    repairDocument(contexts, defs, repairs, &ids);
    // Drawn kinds get their pins anew from the library; only their references are checked.
    const DrawingCheck result = checkDrawing(contexts, defs, document.componentTable, false, &ids);
    if (!result.problem.empty()) refuse(result.problem);
    if (document.log) {
        for (const std::string& repair : repairs.repairs) document.log->info(repair);
        for (const std::string& repair : result.repairs) document.log->info(repair);
    }

    plan.made.assign(slots, false);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        if (!contexts[slot]) continue;
        plan.made[slot] = true;
        plan.parentOf[slot] = contexts[slot]->parent;
    }
    std::erase_if(plan.contexts, [&](const ContextPlan& read) { return !plan.made[read.target]; });
    for (ContextPlan& read : plan.contexts) {
        const Context& ctx = *contexts[read.target];
        const DenseIds& dense = ids.elements.at(read.target);
        std::set<std::uint32_t> droppedVertices;
        for (const Vertex& v : read.vertices)
            if (ctx.vertices[slotOf(dense.vertices, v._index)].invalid()) droppedVertices.insert(v._index);
        std::erase_if(read.vertices, [&](const Vertex& v) { return droppedVertices.contains(v._index); });
        for (Vertex& v : read.vertices) {
            v.connected = ctx.vertices[slotOf(dense.vertices, v._index)].connected;
            for (NodeRef& r : v.connected)
                r.index = fileId(r.type == ComponentType::Wire ? dense.segments : dense.components, r.index);
        }
        std::erase_if(read.vertexIds, [&](std::uint32_t v) { return droppedVertices.contains(v); });
        const auto dropped = [&](std::uint32_t s) {
            return ctx.segments[slotOf(dense.segments, s)].invalid();
        };
        std::erase_if(read.segments, [&](const Segment& s) { return dropped(s._index); });
        std::erase_if(read.segmentIds, dropped);
        for (Component& c : read.components) {
            c.connected = ctx.components[slotOf(dense.components, c._index)].connected;
            for (std::uint32_t& pin : c.connected) pin = fileId(dense.vertices, pin);
        }
        // A pin vertex a dropped group pin left behind, with another reference the repairs took away,
        // is a wire vertex now, as the load keeps it.
        std::set<std::uint32_t> mapped(read.vertexIds.begin(), read.vertexIds.end());
        for (const Component& c : read.components) mapped.insert(c.connected.begin(), c.connected.end());
        for (const Vertex& v : read.vertices)
            if (!mapped.contains(v._index)) read.vertexIds.push_back(v._index);
    }
    for (GroupDef& def : plan.defs) {
        def.io = defs[plan.groupSlot.at(def.index)].io;
        const std::uint32_t level = pinSlot(def);
        if (level == InvalidIndex) continue;
        for (IoEntry& pin : def.io) pin.component = fileId(ids.elements.at(level).components, pin.component);
    }
}

// Adds the read elements of one context to its target; returns the file-to-new maps.
MappedIndexes applyContext(Context& target, const ContextPlan& plan, core::Vec2 offset,
                           const std::vector<std::uint32_t>& contextIndex,
                           const std::vector<std::uint32_t>& groupIndex, const ImportPlan& whole) {
    MappedIndexes m;
    for (const std::uint32_t v : plan.vertexIds) m.vertices[v] = target.addVertex();
    for (const std::uint32_t s : plan.segmentIds) m.segments[s] = target.addSegment();
    for (const Component& read : plan.components) {
        const std::uint32_t k = target.addComponent(read.type, read.pos + offset, read.transfo, false);
        m.components[read._index] = k;
        Component& c = target.components[k];
        c.selected = true;
        c.color_index = read.color_index;
        c.layer = read.layer;
        c.name = read.name;
        c.source_pin = read.source_pin;
        if (read.type == ComponentType::Group) {
            c.context_index = contextIndex[whole.contextSlot.at(read.context_index)];
            c.group_index = groupIndex[whole.groupSlot.at(read.group_index)];
            std::vector<std::uint32_t> pins;
            for (std::size_t i = 0; i < read.connected.size(); ++i) {
                const std::uint32_t v = target.addVertex();
                const Vertex& vtx = target.vertices[v];
                CORE_ASSERTION(!vtx.invalid());
                target.vertices[v].connected.push_back({k, ComponentType::Group});
                pins.push_back(v);
            }
            target.components[k].connected = std::move(pins);
        }
        // A point the value gives several pins (of this component or of one read before, or a listed
        // vertex) stays one vertex holding all of them.
        target.mapCopiedPins(k, read.connected, m.vertices);
    }
    for (const Vertex& read : plan.vertices) {
        Vertex& v = target.vertices[m.vertex(read._index)];
        v.selected = true;
        v.pos = read.pos + offset;
        v.name = read.name;
        v.via = read.via;
        for (const NodeRef& r : read.connected) {
            if (r.type == ComponentType::Wire) {
                v.addWireReference(m.segment(r.index));
            } else {
                // The component put its reference in already; the pin is selected with it.
                v.selected = false;
                v.selected_component = true;
            }
        }
    }
    for (const Segment& read : plan.segments) {
        Segment& s = target.segments[m.segment(read._index)];
        s.a = m.vertex(read.a);
        s.b = m.vertex(read.b);
        s.color_index = read.color_index;
        s.layer = read.layer;
    }
    return m;
}

} // namespace

MappedIndexes importSelection(Document& document, const core::Json& json, core::Vec2 origin,
                              const std::function<void()>& beforeChange) {
    ImportPlan plan = readExport(document, json, origin);
    checkPlan(document, plan);
    if (beforeChange) beforeChange();
    const std::uint32_t currentIndex = document.current->index;

    // Target context of each slot that is added; slot 0 is the current context.
    std::vector<std::uint32_t> contextIndex(plan.slotFile.size(), InvalidIndex);
    contextIndex[kCurrentSlot] = currentIndex;
    for (std::size_t slot = 1; slot < plan.slotFile.size(); ++slot)
        if (plan.made[slot]) contextIndex[slot] = document.addContext(InvalidIndex);
    std::cout << "GroupDef indexes: " << plan.groupEntries.size() << '\n';
    std::vector<std::uint32_t> groupIndex;
    for (std::size_t i = 0; i < plan.groupEntries.size(); ++i) {
        const std::uint32_t n = document.addGroupDef();
        // A reused slot keeps what freeing left in it: start from a clean definition.
        document.group_defs[n] = GroupDef{};
        document.group_defs[n].index = n;
        groupIndex.push_back(n);
    }
    for (std::size_t slot = 1; slot < plan.slotFile.size(); ++slot) {
        if (!plan.made[slot]) continue;
        Context* ctx = document.contexts.at(contextIndex[slot]).get();
        CORE_ASSERTION(ctx);
        const std::uint32_t parent = plan.parentOf[slot];
        ctx->parent = parent == InvalidIndex ? InvalidIndex : contextIndex.at(parent);
    }
    for (const GroupDef& def : plan.defs) {
        std::cout << "Add group " << def.index << " > " << groupIndex[plan.groupSlot.at(def.index)] << '\n';
    }

    MappedIndexes root;
    std::map<std::uint32_t, MappedIndexes> maps; // by file context
    for (const ContextPlan& context : plan.contexts) {
        Context* ctx = document.contexts.at(contextIndex[context.target]).get();
        CORE_ASSERTION(ctx);
        const core::Vec2 offset = context.target == kCurrentSlot ? origin : core::Vec2{};
        maps[context.file] = applyContext(*ctx, context, offset, contextIndex, groupIndex, plan);
    }

    // Definitions last, so that their pins can follow the components of the contents they show to
    // their new indices (a document file's contents can have free slots the paste closes up).
    for (GroupDef def : plan.defs) {
        const auto shown = plan.pinLevel.find(def.index);
        const auto contents = shown == plan.pinLevel.end() ? maps.end() : maps.find(shown->second);
        if (contents != maps.end()) {
            for (IoEntry& pin : def.io) {
                const auto it = contents->second.components.find(pin.component);
                if (it != contents->second.components.end()) pin.component = it->second;
            }
        }
        const std::uint32_t n = groupIndex[plan.groupSlot.at(def.index)];
        def.index = n;
        document.group_defs.at(n) = std::move(def);
    }
    if (maps.contains(0)) root = std::move(maps[0]);
    return root;
}

Exported exportSelection(const Document& document, core::Vec2 origin) {
    const Context& current = *document.current;
    const Selection selection = current.selection();
    const Collected collected = collect(document, selection);
    for (const std::uint32_t old : collected.contexts) {
        std::cout << "ctx: " << old << ' ' << collected.contextNumber.at(old) << '\n';
    }

    Exported out;
    core::Json& json = out.json;
    core::Json contextNumbers, groupNumbers;
    for (std::uint32_t i = 0; i < collected.contexts.size(); ++i) append(contextNumbers, number(i));
    for (const auto& entry : collected.groupNumber) append(groupNumbers, number(entry.second));
    json["indexes_contexts"] = std::move(contextNumbers);
    json["indexes_groups"] = std::move(groupNumbers);
    core::Json& contexts = json["contexts"];
    contexts.makeArray();

    std::map<std::uint32_t, MappedIndexes> maps;
    std::map<std::uint32_t, std::uint32_t> shownBy; // definition to the context its placements show
    for (const std::uint32_t old : collected.contexts) {
        const Context& context = *document.contexts.at(old);
        const bool isCurrent = old == current.index;
        const std::uint32_t newIndex = collected.contextNumber.at(old);
        MappedIndexes m = isCurrent ? mapCurrent(context, selection) : mapWhole(context);
        std::cout << "Context " << old << ':' << newIndex << '\n'
                  << "Vertices: " << m.vertices.size() << '\n'
                  << "Segments: " << m.segments.size() << '\n'
                  << "Components: " << m.components.size() << '\n';
        std::uint32_t parent = kRootParent;
        if (!isCurrent) {
            // A placement linked from elsewhere can name a parent the copy does not hold: the copy's
            // root then stands in for it, as the import puts every pasted context under its target.
            const auto it = collected.contextNumber.find(context.parent);
            parent = it == collected.contextNumber.end() ? 0 : it->second;
        }
        contexts.push(contextObject(context, newIndex, parent, isCurrent ? origin : core::Vec2{}, m,
                                    collected, shownBy));
        maps.emplace(old, std::move(m));
    }

    core::Json defs;
    for (const auto& [old, newIndex] : collected.groupNumber) {
        GroupDef def = document.group_defs.at(old);
        const auto shown = shownBy.find(old);
        if (shown == shownBy.end()) continue;
        const auto contentMaps = maps.find(shown->second);
        if (contentMaps == maps.end()) continue;
        def.index = newIndex;
        std::vector<IoEntry> io;
        for (IoEntry pin : def.io) {
            const auto it = contentMaps->second.components.find(pin.component);
            if (it == contentMaps->second.components.end()) continue;
            pin.component = it->second;
            io.push_back(pin);
        }
        def.io = std::move(io);
        append(defs, groupDefToJson(def));
    }
    if (!defs.items.empty()) json["group_defs"] = std::move(defs);
    out.current = std::move(maps.at(current.index));
    return out;
}

} // namespace exchange

namespace {

// A failed copy or paste: the same line on standard error and on the log, saying what was refused and
// why. Exhausted memory is named as such, not by its type.
void report(core::Log* log, const char* what, const std::exception& e) {
    const std::string line =
        what +
        (dynamic_cast<const std::bad_alloc*>(&e) ? std::string("there is not enough memory") : e.what());
    std::cerr << line << '\n';
    if (log) log->error(line);
}

} // namespace

core::Json Document::exportToJson(core::Vec2 origin) const {
    return exchange::exportSelection(*this, origin).json;
}

void Document::copyToClipboard(core::Vec2 origin) const {
    try {
        const std::string text = exportToJson(origin).dump(0);
        if (clipboard) clipboard->setText(text);
    } catch (const std::exception& e) {
        report(log, "cannot copy: ", e);
    }
}

void Document::exportToFile(const std::string& name) const {
    constexpr int indent = 2;
    exportToJson({}).saveFile(baseFolder + name, indent);
}

void Document::import(const core::Json& json, core::Vec2 origin) {
    exchange::importSelection(*this, json, origin);
}

bool Document::pasteFromClipboard(core::Vec2 origin, const std::function<void()>& beforeChange) {
    try {
        const std::string text = clipboard ? clipboard->getText() : std::string();
        exchange::importSelection(*this, core::Json::parse(text), origin, beforeChange);
        return true;
    } catch (const std::exception& e) {
        report(log, "cannot paste: ", e);
        return false;
    }
}

void Document::importFile(const std::string& name) {
    this->import(core::Json::parseFile(baseFolder + name), {});
}

} // namespace editor
