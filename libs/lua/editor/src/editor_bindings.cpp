// The Lua API of the drawing and the document: component kinds, elements, the editor and contexts.
#include "lua/editor_bindings.h"

#include "lua/binding.h"
#include "lua/containers.h"
#include "lua/imgui_bindings.h"
#include "lua/simulator_bindings.h"

#include "editor/context.h"
#include "editor/elements.h"

#include "core/geometry.h"

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace lua {

// The drawing's lists name a lost element by its kind and its context.
namespace {
// Builds the Lua types through which scripts read and change the drawing. registerEditorBindings
// runs registerAll in a protected call, which registers the lists, then the element types, the
// Editor and the Context; the push functions then hand out objects of those types. A context goes
// out as a ContextPath that resolveContext checks at each access, while the document and its
// workspace go out as references and must outlive the state. The state's registry holds one stop
// handler, which setStopSimulationHandler replaces and a script's stopSimulation copies and calls.
std::string contextOfList(lua_State* L, int viewIndex) {
    editor::Context& context = parentObject<editor::Context>(L, viewIndex);
    return "context " + std::to_string(context.index);
}
} // namespace

// The three specialisations supply the words for a lost element, as in "vertex 7 of context 2 no
// longer exists". They must stand in namespace lua and before the first use that would instantiate
// the general template, which is why they precede the registration code.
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
using editor::Document;
using editor::NodeRef;
using editor::Segment;
using editor::Vertex;
using Index = std::uint32_t;

// Names a context without keeping a pointer to it. The workspace pointer is kept as it is and
// never checked, so the workspace must outlive the objects made from it.
struct ContextPath {
    editor::Workspace* workspace = nullptr;
    std::uint32_t index = 0;
    std::uint64_t serial = 0; // the context object it named: a new context in the slot has another
};

// Turns a stored path back into a context. The checks depend on their order: the index must be in
// range before the slot is read, and the slot filled before its serial is. If context 2 is freed
// and its slot refilled, the first two checks pass and only the differing serial stops the script
// from reaching the new context.
void* resolveContext(lua_State* L, int, UserdataHeader& header) {
    const auto& path = *static_cast<ContextPath*>(header.object);
    const auto& contexts = path.workspace->contexts;
    if (path.index >= contexts.size() || !contexts[path.index] || contexts[path.index]->serial != path.serial)
        raise(L, "context " + std::to_string(path.index) + " no longer exists");
    // The pointer serves the current access only; the next one resolves the path again.
    return contexts[path.index].get();
}

// The numbers are written out here and not taken from the C++ enum. Scripts pass them where C++
// expects a ComponentType, so the two must agree, and a new kind has to be added in both places.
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
    // The other reference is taken by value, so the comparison does not depend on where the
    // script's argument lives.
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
    // These are methods, not fields, so a script can read an element's slot and state but cannot
    // assign to them.
    type.set("index", &function<[](const E& e) { return e.index(); }>)
        .set("invalid", &function<[](const E& e) { return e.invalid(); }>)
        .set("valid", &function<[](const E& e) { return e.valid(); }>);
}

// The members _index and layer are not registered, so a script cannot reach them as fields of a
// component.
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
    // The result is a value of the script's own that lies in no context. It starts without a slot,
    // like a freed entry; adding to the drawing goes through the Context's addComponent.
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
    // As with Component, this gives a detached value and does not touch a context's list;
    // addVertex of Context is what adds to the drawing.
    type.set("new", &overloaded<[] { return Vertex{}; }>);
    type.finish();
}

// ---- Editor ------------------------------------------------------------------------------------------

// A plain field the document inherits (the drawing options of RenderConfig): reached through the
// Editor object, whose type is the document's.
template <auto Member>
int getInherited(lua_State* L) {
    Document* document = toObject<Document>(L, 1);
    if (document == nullptr) detail::badSelf(L, Arg<Document&>::expected());
    pushResult(L, document->*Member);
    return 1;
}

template <auto Member>
int setInherited(lua_State* L) {
    using Value = typename detail::MemberOf<decltype(Member)>::Value;
    // The value is copied in and out whole. For a registered type a script would then change a
    // copy and not the document, so such fields are rejected at compile time.
    static_assert(!UsertypeValue<Value>, "a field of a registered type needs a path to its owner");
    Document* document = toObject<Document>(L, 1);
    if (document == nullptr) detail::badSelf(L, Arg<Document&>::expected());
    // The new value is third on the stack, after the object and the key. It is tested before the
    // assignment, so a value of the wrong type raises an error and leaves the document unchanged.
    if (!Arg<Value>::fits(L, 3)) detail::badFieldValue(L, Arg<Document&>::expected(), Arg<Value>::expected());
    document->*Member = Arg<Value>::get(L, 3);
    return 0;
}

// Shared by the hand-written Editor functions. argError raises a Lua error and does not return, so
// the dereference is reached only with a real document.
Document& selfDocument(lua_State* L) {
    Document* document = toObject<Document>(L, 1);
    if (document == nullptr) argError(L, 1, Arg<Document&>::expected());
    return *document;
}

// Whether `proxy` is one the document still hands out: its simulator, or its recording proxy while one
// exists. A proxy held across stopRecording is gone with the recording.
bool documentProxy(const void* owner, const morl::SimulatorProxy* proxy) {
    // The owner arrives as the untyped pointer that editorProxy handed over with this function, so
    // the cast holds only for a Document. The proxy is compared by address and never dereferenced,
    // so one that has already been destroyed can still be asked about.
    const auto& document = *static_cast<const Document*>(owner);
    // The null test is needed because recordingProxy is empty while nothing is being recorded, and
    // a null proxy would then compare equal to it.
    return proxy != nullptr && (proxy == document.simulator.get() || proxy == document.recordingProxy.get());
}

int editorProxy(lua_State* L) {
    return guarded(L, [L] {
        Document& document = selfDocument(L);
        morl::SimulatorProxy* proxy = document.activeProxy();
        if (proxy == nullptr) raise(L, "the document has no simulator");
        // Hands over the document and documentProxy along with the proxy, so a script that keeps
        // the proxy after a recording has ended gets an error and not a stale object.
        pushSimulatorProxy(L, *proxy, &document, &documentProxy);
        return 1;
    });
}

int editorContext(lua_State* L) {
    return guarded(L, [L] {
        Document& document = selfDocument(L);
        if (document.current == nullptr) raise(L, "the document has no current context");
        // Passes the index and not the pointer, so the script gets a checked path. A script that
        // keeps the object goes on meaning this context even after the editor has moved to another
        // level.
        pushContext(L, document, document.current->index);
        return 1;
    });
}

int editorWorkspace(lua_State* L) {
    return guarded(L, [L] {
        // Binding to the base class makes the pushed object a Workspace and not an Editor, so the
        // script receives the opaque type without members.
        editor::Workspace& workspace = selfDocument(L);
        pushReference<editor::Workspace>(L, workspace);
        return 1;
    });
}

// The stop handler lives in a userdata in the registry under this key; its finaliser destroys it.
char stopHandlerKey;
using StopHandler = std::function<void()>;

int editorStopSimulation(lua_State* L) {
    return guarded(L, [L] {
        // Called only for its check: the function fails unless self is an Editor. The handler
        // belongs to the Lua state, not to the document.
        selfDocument(L);
        // The variable's address is the key; no other registry entry can share it, whatever names
        // other code uses.
        lua_pushlightuserdata(L, &stopHandlerKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        // When no handler was ever set the lookup gives nil, for which lua_touserdata returns
        // null, and an empty function is used below.
        auto* stored = static_cast<StopHandler*>(lua_touserdata(L, -1));
        // A copy: the handler may replace itself while it runs.
        StopHandler handler = stored != nullptr ? *stored : StopHandler();
        lua_pop(L, 1);
        // Calling an empty std::function would throw, so an unset or cleared handler is skipped
        // and stopSimulation does nothing.
        if (handler) handler();
        return 0;
    });
}

// Runs the destructor only; the memory of the block belongs to Lua, which frees it after the
// finaliser.
int destroyStopHandler(lua_State* L) {
    static_cast<StopHandler*>(lua_touserdata(L, 1))->~StopHandler();
    return 0;
}

// Runs inside lua_cpcall, which passes the caller's handler as a light userdata at index 1. The
// allocations here can raise a Lua error, which the protected call catches.
int storeStopHandler(lua_State* L) {
    auto* handler = static_cast<StopHandler*>(lua_touserdata(L, 1));
    // The key goes on the stack before the block, so that once the metatable has been attached the
    // two lie in the order lua_rawset expects.
    lua_pushlightuserdata(L, &stopHandlerKey);
    void* block = lua_newuserdata(L, sizeof(StopHandler));
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &destroyStopHandler);
    lua_setfield(L, -2, "__gc");
    // Built right before the finaliser is attached (which cannot fail): the finaliser always meets a
    // built function, and a failed allocation above leaves the caller's handler untouched.
    new (block) StopHandler(std::move(*handler));
    lua_setmetatable(L, -2);
    // Overwrites any earlier entry. The old handler is not destroyed here but when Lua collects
    // its block, so whatever it captured may live on for a while.
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

// The workspace part of the editor: an opaque object without members, which a script can only hand on.
void registerWorkspaceObject(lua_State* L) {
    TypeInfo& info = typeInfo<editor::Workspace>;
    info.name = "Workspace";
    // The address of the type's info is the registry key for its metatable.
    lua_pushlightuserdata(L, &info);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, info.name);
    // With this field set, getmetatable gives a script the name "Workspace" instead of the table,
    // and setmetatable refuses to replace it.
    lua_setfield(L, -2, "__metatable");
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void registerEditor(lua_State* L) {
    // Done first, so that the type is known before a script can call the editor's workspace
    // method.
    registerWorkspaceObject(L);
    Usertype<Document> type(L, "Editor");
    type.field<&Document::line_width>("line_width");
    // The two drawing options are members of the base RenderConfig. The cast selects the builder's
    // own field, which takes a name with a getter and a setter in place of a member of Document.
    static_cast<UsertypeBuilder&>(type)
        .field("smooth", &getInherited<&editor::RenderConfig::smooth>,
               &setInherited<&editor::RenderConfig::smooth>)
        .field("hide_other_colors", &getInherited<&editor::RenderConfig::hide_other_colors>,
               &setInherited<&editor::RenderConfig::hide_other_colors>);
    type.field<&Document::cursor_pos>("cursor_pos").field<&Document::cursor_pos_screen>("cursor_pos_screen");
    // findNode needs a context, while findNodeInput and findNodeOutput also accept a name alone,
    // the overload being chosen from the script's arguments.
    type.set("findNode",
             &function<[](const Document& d, const Context& c, std::string name, ComponentType kind,
                          Index pin) { return d.findNode(c, name, kind, pin); }>)
        .set("findNodeInput",
             &overloaded<[](const Document& d, std::string name) { return d.findNodeInput(name); },
                         [](const Document& d, const Context& c, std::string name) {
                             return d.findNodeInput(c, name);
                         }>)
        .set("findNodeOutput",
             &overloaded<[](const Document& d, std::string name) { return d.findNodeOutput(name); },
                         [](const Document& d, const Context& c, std::string name) {
                             return d.findNodeOutput(c, name);
                         }>)
        .set("stopSimulation", &editorStopSimulation)
        .set("context", &editorContext)
        .set("workspace", &editorWorkspace)
        .set("proxy", &editorProxy);
    type.finish();
}

void registerContext(lua_State* L) {
    Usertype<Context> type(L, "Context");
    // The three lists are reached as fields of the context, which makes the context the parent
    // that contextOfList looks up when an element is gone.
    type.field<&Context::vertices>("vertices")
        .field<&Context::segments>("segments")
        .field<&Context::components>("components")
        .field<&Context::view_pos>("view_pos")
        .field<&Context::zoom>("zoom");
    // index and parent are methods, so scripts can read a context's place in the table but not
    // change it.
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
        .set("verticesSelectAll", &function<[](Context& c, bool select) { c.verticesSelectAll(select); }>)
        .set("componentsSelectAll", &function<[](Context& c, bool select) { c.componentsSelectAll(select); }>)
        .set("clearVisitedFlag", &function<[](Context& c) { c.clearVisitedFlag(); }>)
        // The component may be an element of this context, of another one, or a value of the script's;
        // its pins are looked up, range-checked, in this context.
        .set("selectComponent", &function<[](Context& c, Component& component, bool select) {
                 c.selectComponent(component, select);
             }>)
        .set("connectVertices",
             &function<[](Context& c, Index a, Index b) { return c.connectVertices(a, b); }>);
    type.finish();
}

// Has the signature of a Lua C function so that it can run under lua_cpcall: an error in any step
// ends the whole sequence and reaches registerEditorBindings as a status.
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
    registerEditor(L);
    registerContext(L);
    return 0;
}

} // namespace

void registerEditorBindings(lua_State* L) {
    registerImGuiBindings(L);
    // Outside a protected call a Lua error would end in the panic function and take the program
    // down; here it becomes a C++ exception.
    if (lua_cpcall(L, &registerAll, nullptr) != 0) {
        // The message is copied before the pop, as the text belongs to Lua and may be collected
        // afterwards. An error value that is no string is reported as "?".
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        throw std::runtime_error("cannot register the editor bindings: " + message);
    }
}

void pushContext(lua_State* L, editor::Workspace& workspace, std::uint32_t index) {
    // An index without a context is not refused here. The path then carries serial 0, and using
    // the object while the slot is still empty raises the error in resolveContext.
    std::uint64_t serial = 0;
    if (index < workspace.contexts.size() && workspace.contexts[index])
        serial = workspace.contexts[index]->serial;
    pushPath<Context>(L, &resolveContext, ContextPath{&workspace, index, serial}, 0);
}

void pushEditor(lua_State* L, editor::Document& document) {
    pushReference<Document>(L, document);
}

void setStopSimulationHandler(lua_State* L, std::function<void()> handler) {
    // Passing the address of the parameter works because lua_cpcall returns before this function
    // does. An empty handler is stored like any other and recognised only when stopSimulation is
    // called.
    if (lua_cpcall(L, &storeStopHandler, &handler) != 0) {
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        throw std::runtime_error("cannot set the stop-simulation handler: " + message);
    }
}

} // namespace lua
