-- The Editor object of the fixture's document: its settings, the node lookup by pin name, and the ways
-- to the context, the workspace and the simulator proxy.
local ctx = editor:context()

-- The settings are the document's own fields.
t.eq(editor.line_width, 4)
t.eq(editor.smooth, false)
t.eq(editor.hide_other_colors, false)
editor.line_width = 2.5
editor.smooth = true
editor.hide_other_colors = true
t.eq(editor.line_width, 2.5)
t.eq(editor.smooth, true)
t.eq(editor.hide_other_colors, true)
t.raises(function() editor.smooth = 1 end, "bad value for field 'smooth' of Editor (boolean expected, got 1)")
t.raises(function() editor.line_width = "4" end, "number expected, got string")
t.raises(function() editor.zoom = 1 end, "cannot assign to 'zoom' of Editor: it has no such field")
local cursor = editor.cursor_pos
cursor.x = 12
t.eq(editor.cursor_pos.x, 12, "a field of a registered type is a reference into the document")
editor.cursor_pos_screen = Vec2.new(3, 4)
t.eq(editor.cursor_pos_screen.y, 4)

-- Scripts get the program's objects and cannot make them; the workspace has no members.
t.eq(Editor.new, nil)
t.eq(Context.new, nil)
t.eq(Workspace, nil, "no usertype of its own")
local ws = editor:workspace()
t.eq(type(ws), "userdata")
t.eq(getmetatable(ws), "Workspace")
t.raises(function() return ws.contexts end, "attempt to index")
t.raises(function() editor.workspace() end, "Editor expected, got no value")
t.eq(editor:context():index(), ctx:index())
t.eq(editor:proxy():inputsCount(), 1)

-- stopSimulation without a running Lua simulation (no handler is set) does nothing.
local vertices = ctx:countVertices()
t.eq(select("#", editor:stopSimulation()), 0)
t.eq(ctx:countVertices(), vertices)
t.eq(editor.line_width, 2.5)

-- findNode goes in list order, skips free slots and other kinds, and compares names exactly.
local function place(kind, name, node)
  local c = ctx:addComponent(kind, Vec2.new(0, 0), 0, false)
  local component = ctx.components[c + 1]
  component.name = name
  ctx.vertices[component.connected[1] + 1].node = node
  return c
end
t.eq(place(ComponentType.Output, "a", 20), 0)
t.eq(place(ComponentType.Input, "a", 21), 1)
t.eq(place(ComponentType.Input, "A", 22), 2)
t.eq(place(ComponentType.Input, "a", 23), 3)
t.eq(editor:findNodeInput("a"), 21, "the earlier of two Inputs named a")
t.eq(editor:findNodeInput(ctx, "a"), 21)
t.eq(editor:findNodeInput("A"), 22)
t.eq(editor:findNodeOutput("a"), 20)
t.eq(editor:findNodeOutput(ctx, "a"), 20)
t.eq(editor:findNode(ctx, "a", ComponentType.Input, 0), 21)
t.eq(editor:findNodeInput("zz"), 4294967295)
t.eq(editor:findNodeOutput("A"), UndefNode)
t.eq(editor:findNode(ctx, "a", ComponentType.Nmos, 0), UndefNode)
t.eq(ctx:removeComponent(1), true)
t.eq(editor:findNodeInput("a"), 23, "a free slot is skipped")

-- A pin beyond the first match's pins, or a pin vertex beyond the list, raises a range error; a later
-- component of the same name does not answer instead.
t.raises(function() editor:findNode(ctx, "a", ComponentType.Input, 5) end, "findNode: component 'a' has no pin 5")
ctx.components[4].connected[1] = #ctx.vertices
t.raises(function() editor:findNodeInput("a") end, "has no pin 0")
t.raises(function() editor:findNodeInput() end,
         "sol: no matching function call takes this number of arguments and the specified types")
t.raises(function() editor:findNodeOutput(ctx, 5) end, "sol: no matching function call")
t.raises(function() editor:findNode(ctx, "a", ComponentType.Input, 0.5) end, "integer expected, got 0.5")
