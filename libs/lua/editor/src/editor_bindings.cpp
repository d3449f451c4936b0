// The Lua API of the drawing: component kinds, elements and contexts.
#include "lua/editor_bindings.h"

#include "lua/binding.h"
#include "lua/containers.h"

#include "editor/context.h"
#include "editor/elements.h"

#include "core/geometry.h"

#include <stdexcept>
#include <string>

namespace lua {

// The drawing's lists name a lost element by its kind and its context.
namespace {
std::string contextOfList(lua_State* L, int viewIndex) {
    editor::Context& context = parentObject<editor::Context>(L, viewIndex);
    return "context " + std::to_string(context.index);
}
} // namespace

template <>
struct ElementNames<editor::Vertex> {
    static const char* kind() { return "vertex"; }
    static std::string owner(lua_State* L, int viewIndex) { return contextOfList(L, viewIndex); }
};
template <>
struct ElementNames<editor::Segment> {
    static const char* kind() { return "segment"; }
    static std::string owner(lua_State* L, int viewIndex) { return contextOfList(L, viewIndex); }
};
template <>
struct ElementNames<editor::Component> {
    static const char* kind() { return "component"; }
    static std::string owner(lua_State* L, int viewIndex) { return contextOfList(L, viewIndex); }
};

namespace {

using core::Vec2;
using editor::Component;
using editor::ComponentType;
using editor::Context;
using editor::NodeRef;
using editor::Segment;
using editor::Vertex;
using Index = std::uint32_t;

struct ContextPath {
    editor::Workspace* workspace = nullptr;
    std::uint32_t index = 0;
    std::uint64_t serial = 0; // the context object it named: a new context in the slot has another
};

void* resolveContext(lua_State* L, int, UserdataHeader& header) {
    const auto& path = *static_cast<ContextPath*>(header.object);
    const auto& contexts = path.workspace->contexts;
    if (path.index >= contexts.size() || !contexts[path.index] || contexts[path.index]->serial != path.serial)
        raise(L, "context " + std::to_string(path.index) + " no longer exists");
    return contexts[path.index].get();
}

void registerComponentType(lua_State* L) {
    makeReadOnlyEnum(L, "ComponentType",
                     {{"Wire", 0},
                      {"Input", 1},
                      {"Output", 2},
                      {"Nmos", 3},
                      {"Pmos", 4},
                      {"Gnd", 5},
                      {"Vcc", 6},
                      {"GndR", 7},
                      {"VccR", 8},
                      {"Group", 9},
                      {"IO", 10}});
}

void registerNodeRef(lua_State* L) {
    Usertype<NodeRef> type(L, "NodeRef");
    type.field<&NodeRef::index>("index").field<&NodeRef::type>("type");
    type.set("eq", &function<[](const NodeRef& r, NodeRef other) { return r.eq(other); }>)
        .set("neq", &function<[](const NodeRef& r, NodeRef other) { return r.neq(other); }>)
        .set("new", &overloaded<[] {
                 return NodeRef{0, ComponentType::Wire};
             }>);
    type.finish();
}

// index, invalid and valid, shared by the three element types.
template <class E>
void addSlotMethods(UsertypeBuilder& type) {
    type.set("index", &function<[](const E& e) { return e.index(); }>)
        .set("invalid", &function<[](const E& e) { return e.invalid(); }>)
        .set("valid", &function<[](const E& e) { return e.valid(); }>);
}

void registerComponent(lua_State* L) {
    Usertype<Component> type(L, "Component");
    type.field<&Component::pos>("pos")
        .field<&Component::pos_t>("pos_t")
        .field<&Component::type>("type")
        .field<&Component::transfo>("transfo")
        .field<&Component::color_index>("color_index")
        .field<&Component::selected>("selected")
        .field<&Component::connected>("connected")
        .field<&Component::group_index>("group_index")
        .field<&Component::context_index>("context_index")
        .field<&Component::t_index>("t_index")
        .field<&Component::name>("name");
    addSlotMethods<Component>(type);
    type.set("new", &overloaded<[] { return Component{}; }>);
    type.finish();
}

void registerSegment(lua_State* L) {
    Usertype<Segment> type(L, "Segment");
    type.field<&Segment::a>("a").field<&Segment::b>("b").field<&Segment::color_index>("color_index");
    addSlotMethods<Segment>(type);
    type.set("new", &overloaded<[] { return Segment{}; }>);
    type.finish();
}

void registerVertex(lua_State* L) {
    Usertype<Vertex> type(L, "Vertex");
    type.field<&Vertex::pos>("pos")
        .field<&Vertex::pos_t>("pos_t")
        .field<&Vertex::connected>("connected")
        .field<&Vertex::selected>("selected")
        .field<&Vertex::selected_component>("selected_component")
        .field<&Vertex::visited>("visited")
        .field<&Vertex::node>("node");
    // The reference may be an entry of this vertex's own list: it is taken by value.
    type.set("removeReference", &function<[](Vertex& v, NodeRef r) { v.removeReference(r); }>)
        .set("addWireReference", &function<[](Vertex& v, Index s) { v.addWireReference(s); }>)
        .set("removeWireReference", &function<[](Vertex& v, Index s) { v.removeWireReference(s); }>)
        .set("component", &function<[](const Vertex& v) { return v.component(); }>);
    addSlotMethods<Vertex>(type);
    type.set("new", &overloaded<[] { return Vertex{}; }>);
    type.finish();
}

void registerContext(lua_State* L) {
    Usertype<Context> type(L, "Context");
    type.field<&Context::vertices>("vertices")
        .field<&Context::segments>("segments")
        .field<&Context::components>("components")
        .field<&Context::view_pos>("view_pos")
        .field<&Context::zoom>("zoom");
    type.set("index", &function<[](const Context& c) { return c.index; }>)
        .set("parent", &function<[](const Context& c) { return c.parent; }>)
        .set("countVertices", &function<[](const Context& c) { return c.countVertices(); }>)
        .set("countSegments", &function<[](const Context& c) { return c.countSegments(); }>)
        .set("countComponents", &function<[](const Context& c) { return c.countComponents(); }>)
        .set("addVertex", &function<[](Context& c) { return c.addVertex(); }>)
        .set("removeVertex", &function<[](Context& c, Index v) { return c.removeVertex(v); }>)
        .set("addSegment", &function<[](Context& c) { return c.addSegment(); }>)
        .set("removeSegment", &function<[](Context& c, Index s) { return c.removeSegment(s); }>)
        // The position is copied before the lists can move (it may be a field of one of their elements).
        .set("addComponent",
             &function<[](Context& c, ComponentType kind, Vec2 pos, std::uint8_t transfo, bool newGroup) {
                 return c.addComponent(kind, pos, transfo, newGroup);
             }>)
        .set("removeComponent", &function<[](Context& c, Index n) { return c.removeComponent(n); }>)
        .set("connectVertices",
             &function<[](Context& c, Index a, Index b) { return c.connectVertices(a, b); }>);
    type.finish();
}

int registerAll(lua_State* L) {
    registerList<Index>(L, "std::vector<unsigned int>");
    registerList<NodeRef>(L, "std::vector<editor::NodeRef>");
    registerList<Vertex>(L, "std::vector<editor::Vertex>");
    registerList<Segment>(L, "std::vector<editor::Segment>");
    registerList<Component>(L, "std::vector<editor::Component>");
    registerComponentType(L);
    registerNodeRef(L);
    registerComponent(L);
    registerSegment(L);
    registerVertex(L);
    registerContext(L);
    return 0;
}

} // namespace

void registerEditorBindings(lua_State* L) {
    if (lua_cpcall(L, &registerAll, nullptr) != 0) {
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        throw std::runtime_error("cannot register the editor bindings: " + message);
    }
}

void pushContext(lua_State* L, editor::Workspace& workspace, std::uint32_t index) {
    std::uint64_t serial = 0;
    if (index < workspace.contexts.size() && workspace.contexts[index])
        serial = workspace.contexts[index]->serial;
    pushPath<Context>(L, &resolveContext, ContextPath{&workspace, index, serial}, 0);
}

} // namespace lua
