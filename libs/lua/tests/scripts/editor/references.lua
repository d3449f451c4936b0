-- References into the drawing find their element at each access: they survive the lists growing, and
-- a slot beyond its list raises instead of touching memory.
local ctx = editor:context()
local first = ctx:addVertex()
local v = ctx.vertices[first + 1]
local pos = v.pos
local refs = v.connected
local vertices = ctx.vertices
for i = 1, 1000 do ctx:addVertex() end
v.pos.x = 7
pos.y = 9
refs[1] = NodeRef.new()
t.eq(ctx.vertices[first + 1].pos.x, 7)
t.eq(ctx.vertices[first + 1].pos.y, 9)
t.eq(#ctx.vertices[first + 1].connected, 1)
t.eq(#vertices, 1001)
t.eq(v:index(), first)

-- Assigning to a list replaces, appends at n + 1, and raises elsewhere with the list's type.
local n = #ctx.vertices
ctx.vertices[n + 1] = Vertex.new()
t.eq(#ctx.vertices, n + 1)
t.raises(function() ctx.vertices[n + 3] = Vertex.new() end,
         "sol: out of bounds (too big) for set on 'std::vector<editor::Vertex>'")
t.raises(function() ctx.segments[0] = Segment.new() end,
         "sol: out of bounds (too small) for set on 'std::vector<editor::Segment>'")
t.raises(function() ctx.components[-1] = Component.new() end,
         "sol: out of bounds (too small) for set on 'std::vector<editor::Component>'")
t.raises(function() v.connected[3] = NodeRef.new() end,
         "sol: out of bounds (too big) for set on 'std::vector<editor::NodeRef>'")
-- An element copied into its own list, while the list grows.
ctx.vertices[#ctx.vertices + 1] = ctx.vertices[first + 1]
t.eq(ctx.vertices[#ctx.vertices].pos.x, 7)
t.eq(ctx.vertices[#ctx.vertices]:index(), first, "a plain copy, slot number included")
t.eq(ctx.vertices[#ctx.vertices + 1], nil)
t.eq(ctx.vertices[0], nil)

-- An element of a Lua-owned list that shrank is gone; so is a reference into it.
local vx = Vertex.new()
vx.connected[1] = NodeRef.new()
local entry = vx.connected[1]
local index = entry.index
t.eq(index, 0)
vx:removeReference(entry)
t.eq(#vx.connected, 0)
t.raises(function() return entry.index end, "element 0 of std::vector<editor::NodeRef> no longer exists")
t.raises(function() return entry:eq(NodeRef.new()) end, "no longer exists")
