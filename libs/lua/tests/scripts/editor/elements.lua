-- The component kinds and the element records a script makes itself.
t.eq(ComponentType.Wire, 0)
t.eq(ComponentType.Nmos, 3)
t.eq(ComponentType.IO, 10)
t.eq(ComponentType.Foo, nil)
t.eq(next(ComponentType), nil, "the table itself is empty")
t.raises(function() ComponentType.Wire = 1 end, "sol: cannot modify the elements of an enumeration table")
t.raises(function() ComponentType.Foo = 1 end, "sol: cannot modify the elements of an enumeration table")

local wire, nmos = NodeRef.new(), NodeRef.new()
t.eq(wire.index, 0)
t.eq(wire.type, ComponentType.Wire)
wire.index, nmos.index, nmos.type = 4, 4, ComponentType.Nmos
t.eq(wire:eq(nmos), false)
t.eq(wire:neq(nmos), true)
nmos.type = ComponentType.Wire
t.eq(wire:eq(nmos), true)

-- The reference-list methods change the vertex alone.
local v = Vertex.new()
local r = NodeRef.new()
r.index, r.type = 4, ComponentType.Nmos
v.connected[1] = r
v:removeWireReference(4)
t.eq(#v.connected, 1, "a component reference of the same index stays")
v:addWireReference(4)
t.eq(#v.connected, 2)
t.eq(v.connected[2].type, ComponentType.Wire)
t.eq(v:component(), true)
v:removeReference(r)
t.eq(v:component(), false)
t.eq(#v.connected, 1)
v:addWireReference(4)
v:removeReference(v.connected[1])
t.eq(#v.connected, 1, "an entry of the vertex's own list removes the first equal one")
t.eq(v.connected[1].index, 4)

-- Made with new: a free slot; the three tables are distinct.
t.cases({{Vertex}, {Segment}, {Component}}, function(type)
  local e = type.new()
  t.eq(e:invalid(), true)
  t.eq(e:valid(), false)
  t.eq(e:index(), 4294967295)
end)
t.check(Vertex ~= Segment and Segment ~= Component and Vertex ~= Component)
t.check(Vertex.new ~= Segment.new and Segment.new ~= Component.new)
local fresh = Vertex.new()
t.eq(fresh.node, UndefNode)
t.eq(#fresh.connected, 0)
t.cases({{"selected"}, {"selected_component"}, {"visited"}}, function(f) t.eq(fresh[f], false, f) end)
t.eq(fresh.name, nil, "a vertex shows no name")
local s = Segment.new()
t.eq(s.a, 0)
t.eq(s.b, 0)
t.eq(s.color_index, 0)
local c = Component.new()
t.cases({{"type", 0}, {"transfo", 0}, {"color_index", 0}, {"selected", false}, {"group_index", UndefComponent},
         {"context_index", UndefComponent}, {"t_index", UndefComponent}, {"name", ""}},
        function(f, value) t.eq(c[f], value, f) end)
t.eq(#c.connected, 0)
t.eq(c.pos.x, 0)

-- Field writes narrow integers to their width and refuse fractions.
c.transfo = 300
t.eq(c.transfo, 44)
s.a = -1
t.eq(s.a, 4294967295)
t.raises(function() c.transfo = 2.5 end, "bad value for field 'transfo' of Component (integer expected, got 2.5)")
t.raises(function() c.type = "Nmos" end, "integer expected, got string")
c.type = ComponentType.Pmos
t.eq(c.type, 4)
c.name = "clk"
t.eq(c.name, "clk")
c.pos.x = 5
t.eq(c.pos.x, 5, "pos is a reference into the component")
c.pos = Vec2.new(1, 2)
t.eq(c.pos.y, 2)
c.connected[1] = 7
t.eq(c.connected[1], 7)

-- A field of a Lua-owned value keeps that value alive.
local pos = Vertex.new().pos
collectgarbage()
collectgarbage()
pos.x = 3
t.eq(pos.x, 3)
local refs = Vertex.new().connected
collectgarbage()
refs[1] = NodeRef.new()
t.eq(#refs, 1)
