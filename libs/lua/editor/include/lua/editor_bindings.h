// The Lua API of the drawing and the document: the ImGui table, the read-only table ComponentType and
// the usertypes NodeRef, Component, Segment, Vertex, Editor and Context.
//
// Every object a script reaches in the program's drawing is a path, resolved at each access, never a
// kept pointer: a context is (workspace, context index, the context object it named) and is valid while
// the workspace still holds that object at that index; an element is (context, list, slot); a field of
// a registered type is (owner, member). A path that no longer leads anywhere raises a Lua error such as
// "vertex 7 of context 2 no longer exists" and touches no memory. A simulator proxy handed out by the
// editor is checked at each call against the document's current proxies.
#pragma once

#include "editor/document.h"
#include "editor/workspace.h"

#include <lua.hpp>

#include <cstdint>
#include <functional>

namespace lua {

// Registers, in this order: the ImGui table with its enumerations (registerImGuiBindings),
// ComponentType, NodeRef, Component, Segment, Vertex, Editor, Context, with the list views they use.
// Call once per state, after registerCoreBindings. Throws std::runtime_error when Lua fails (out of
// memory).
void registerEditorBindings(lua_State* L);

// Pushes a Context for context `index` of `workspace`, which must outlive the Lua state. The object is
// checked at each access: when the workspace no longer holds the context it named at that index (the
// slot was freed, or holds a new context), using it raises "context <index> no longer exists".
void pushContext(lua_State* L, editor::Workspace& workspace, std::uint32_t index);

// Pushes the Editor object for `document`, which must outlive the Lua state (the document owns the
// state it runs scripts in). Requires registerEditorBindings.
void pushEditor(lua_State* L, editor::Document& document);

// Sets what the scripts' editor:stopSimulation() calls in this state, replacing the previous handler;
// an empty function (the default) makes stopSimulation do nothing. Throws std::runtime_error when Lua
// fails (out of memory).
void setStopSimulationHandler(lua_State* L, std::function<void()> handler);

} // namespace lua
