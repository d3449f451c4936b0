-- The context operations on the fixture's root context.
local ctx = editor:context()
t.eq(ctx:index(), 0)
t.eq(ctx:parent(), UndefNode)
t.eq(ctx.zoom, 1)
ctx.view_pos.x = 12
t.eq(ctx.view_pos.x, 12)

-- Vertices reuse the first free slot; the list keeps its free slots.
local a, b, c = ctx:addVertex(), ctx:addVertex(), ctx:addVertex()
t.eq(a, 0)
t.eq(c, 2)
t.eq(ctx:removeVertex(1), true)
t.eq(ctx:countVertices(), 2)
t.eq(#ctx.vertices, 3)
t.eq(ctx.vertices[2]:invalid(), true)
t.eq(ctx:addVertex(), 1)
t.eq(ctx:removeVertex(2), true)
t.eq(ctx:addVertex(), 2)

-- connectVertices of a vertex with itself.
local s = ctx:connectVertices(0, 0)
t.eq(ctx.segments[s + 1].a, 0)
t.eq(ctx.segments[s + 1].b, 0)
local v0 = ctx.vertices[1]
t.eq(#v0.connected, 2)
t.eq(v0.connected[1].type, ComponentType.Wire)
t.eq(v0.connected[2].index, s)
t.eq(ctx:removeSegment(s), true)
t.eq(ctx:removeSegment(s), false, "a free slot")
t.eq(#v0.connected, 0)

-- Range and contract errors; a refused connection leaves no segment.
t.raises(function() ctx:removeVertex(#ctx.vertices) end, "out of range")
t.raises(function() ctx:removeSegment(#ctx.segments) end, "out of range")
t.raises(function() ctx:removeComponent(0) end, "out of range")
t.raises(function() ctx:connectVertices(UndefNode, 0) end,
         "precondition violated: v1_idx != InvalidIndex && v2_idx != InvalidIndex")
local segments = ctx:countSegments()
t.raises(function() ctx:connectVertices(0, 99999) end, "out of range")
t.eq(ctx:countSegments(), segments)
t.raises(function() ctx:addComponent(ComponentType.Nmos, Vec2.new(0, 0), 8, false) end, "no shape for type 3, transfo 8")
t.raises(function() ctx:addComponent(11, Vec2.new(0, 0), 0, false) end, "no shape for type 11")
t.raises(function() ctx:addComponent(ComponentType.Nmos, Vec2.new(0, 0), 0) end, "boolean expected, got no value")

-- Components: pins come from the library and hold references to their component; a pin cannot be
-- removed as a wire vertex; the highest free slot is reused.
local n1 = ctx:addComponent(ComponentType.Nmos, Vec2.new(64, 32), 0, false)
local n2 = ctx:addComponent(ComponentType.Input, ctx.vertices[1].pos, 0, false)
local n3 = ctx:addComponent(ComponentType.Output, Vec2.new(0, 64), 0, false)
t.eq(ctx:countComponents(), 3)
local nmos = ctx.components[n1 + 1]
t.eq(nmos.type, ComponentType.Nmos)
t.eq(#nmos.connected, 3)
local gate = ctx.vertices[nmos.connected[1] + 1]
t.eq(gate:component(), true)
t.eq(gate.connected[1].index, n1)
t.eq(gate.connected[1].type, ComponentType.Nmos)
local vertices = ctx:countVertices()
t.eq(ctx:removeVertex(nmos.connected[1]), false)
t.eq(ctx:countVertices(), vertices, "a pin stays")
t.eq(#gate.connected, 1)
t.eq(gate.connected[1].index, n1)
t.eq(#nmos.connected, 3)
t.eq(ctx:removeComponent(n1), true)
t.eq(ctx:removeComponent(n2), true)
t.eq(ctx:removeComponent(n2), false, "a free slot")
t.eq(ctx:addComponent(ComponentType.Vcc, Vec2.new(0, 0), 0, false), n2, "the highest free slot")
t.eq(ctx.components[n3 + 1].type, ComponentType.Output)

-- A new group gets a definition and a context under the current one.
local g = ctx:addComponent(ComponentType.Group, Vec2.new(0, 0), 0, true)
t.eq(g, n1)
t.check(ctx.components[g + 1].context_index ~= UndefComponent)
t.check(ctx.components[g + 1].group_index ~= UndefComponent)

-- Selecting all components passes over a locked layer, deselecting reaches every layer; the pins
-- follow in selected_component.
ctx:componentsSelectAll(false)
local open = ctx:addComponent(ComponentType.Nmos, Vec2.new(200, 0), 0, false)
local locked = ctx:addComponent(ComponentType.Pmos, Vec2.new(300, 0), 0, false)
fixture.setLayer("component", locked, 1)
local openPin = ctx.vertices[ctx.components[open + 1].connected[1] + 1]
local lockedPin = ctx.vertices[ctx.components[locked + 1].connected[1] + 1]
ctx:componentsSelectAll(true)
t.eq(ctx.components[open + 1].selected, true)
t.eq(openPin.selected_component, true)
t.eq(ctx.components[locked + 1].selected, false, "on a locked layer")
t.eq(lockedPin.selected_component, false)
ctx.components[locked + 1].selected = true
ctx:componentsSelectAll(false)
t.eq(ctx.components[locked + 1].selected, false)
t.eq(openPin.selected_component, false)

-- selectComponent takes an element (or a value of the script's) and sets its pins in this context.
ctx:selectComponent(ctx.components[open + 1], true)
t.eq(ctx.components[open + 1].selected, true)
t.eq(openPin.selected_component, true)
ctx:selectComponent(ctx.components[locked + 1], true)
t.eq(ctx.components[locked + 1].selected, false, "selecting on a locked layer does nothing")
ctx:selectComponent(ctx.components[open + 1], false)
t.eq(openPin.selected_component, false)
local stray = Component.new()
stray.connected[1] = #ctx.vertices
t.raises(function() ctx:selectComponent(stray, true) end, "out of range")
t.eq(stray.selected, false, "pins are checked before any flag changes")
t.raises(function() ctx:selectComponent(ctx.vertices[1], true) end, "Component expected, got Vertex")

-- Selecting all vertices takes the editable wire vertices only: not pins, not the ends of a wire on a
-- locked layer.
local w1, w2, w3 = ctx:addVertex(), ctx:addVertex(), ctx:addVertex()
fixture.setLayer("segment", ctx:connectVertices(w2, w3), 1)
ctx:verticesSelectAll(true)
t.eq(ctx.vertices[w1 + 1].selected, true)
t.eq(ctx.vertices[w2 + 1].selected, false, "an end of a locked wire")
t.eq(openPin.selected, false, "a pin")
ctx.vertices[w3 + 1].selected = true
ctx:verticesSelectAll(false)
t.eq(ctx.vertices[w1 + 1].selected, false)
t.eq(ctx.vertices[w3 + 1].selected, false)

-- clearVisitedFlag clears every vertex, free slots included.
openPin.visited = true
t.eq(ctx:removeVertex(w1), true)
ctx.vertices[w1 + 1].visited = true
ctx:clearVisitedFlag()
t.eq(ctx.vertices[w1 + 1].visited, false)
t.eq(openPin.visited, false)
