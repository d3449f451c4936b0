-- The circuit records scripts build themselves, and the list views over their vectors.
t.eq(UndefNode, 4294967295)
t.eq(UndefComponent, 4294967295)

local tr = Transistor.new()
t.cases({{"gate", UndefNode}, {"c1", UndefNode}, {"c2", UndefNode}, {"pmos", false}, {"on", false},
         {"ignore", false}}, function(field, value) t.eq(tr[field], value, field) end)
local n = Node.new()
t.cases({{"index", UndefNode}, {"pulldown", false}, {"pullup", false}, {"value", false}},
        function(field, value) t.eq(n[field], value, field) end)
t.cases({{"gates"}, {"channels"}, {"dependent"}, {"left_dependent"}}, function(list)
  t.eq(#n[list], 0, list)
end)

local c = Circuit.new()
t.cases({{"transistors"}, {"nodes"}, {"inputs"}, {"outputs"}}, function(list) t.eq(#c[list], 0, list) end)

-- A transistor with no ends changes no list; one whose gate is beyond the nodes raises a range error.
c.transistors[1] = Transistor.new()
c:crossReferenceTransistors()
t.eq(#c.transistors, 1)
t.eq(#c.nodes, 0)
c.nodes[1] = Node.new()
t.eq(#c.nodes, 1)
c.transistors[1].gate = 5
t.eq(c.transistors[1].gate, 5, "an element of a list is a reference into it")
t.raises(function() c:crossReferenceTransistors() end, "_M_range_check")

-- Assigning past n + 1 or below 1 raises the two out-of-bounds texts; nothing changes.
t.raises(function() c.nodes[3] = Node.new() end, "sol: out of bounds (too big) for set on 'std::vector<morl::mos::Node>'")
t.raises(function() c.nodes[0] = Node.new() end,
         "sol: out of bounds (too small) for set on 'std::vector<morl::mos::Node>'")
t.raises(function() c.inputs[2] = 7 end, "sol: out of bounds (too big) for set on 'std::vector<unsigned int>'")
t.eq(#c.nodes, 1)
t.raises(function() c.nodes[2] = Transistor.new() end, "Node expected, got Transistor")
t.raises(function() c.inputs[1] = 1.5 end, "integer expected, got 1.5")
t.raises(function() c.inputs.x = 1 end, "bad index for set on 'std::vector<unsigned int>'")

-- Number lists hold numbers, narrowed like any unsigned 32-bit value; reads outside give nil.
c.inputs[1] = -1
c.inputs[2] = 3
t.eq(c.inputs[1], 4294967295)
t.eq(c.inputs[2], 3)
t.eq(c.inputs[0], nil)
t.eq(c.inputs[3], nil)
t.eq(c.inputs[1.5], nil)
t.eq(c.inputs.size, nil)
c.inputs[2] = 9
t.eq(c.inputs[2], 9, "replaced")

-- A working inverter: ground, supply, an input and a pulled-up output switched by an n-channel device.
local inv = Circuit.new()
for i = 1, 4 do
  local node = Node.new()
  node.index = i - 1
  inv.nodes[i] = node
end
inv.nodes[4].pullup = true
local pull = Transistor.new()
pull.gate, pull.c1, pull.c2 = 2, 3, 0
inv.transistors[1] = pull
inv:crossReferenceTransistors()
t.eq(#inv.nodes[3].gates, 1)
t.eq(inv.nodes[3].gates[1], 0, "node 2 gates transistor 0")
t.eq(#inv.nodes[4].channels, 1)
t.eq(#inv.nodes[1].channels, 1)
inv:setupNodesDependent()
t.check(#inv.nodes[3].dependent >= 1, "the gate's dependent list names the channel node")
-- It appends without clearing: a second call doubles the lists.
inv:crossReferenceTransistors()
t.eq(#inv.nodes[3].gates, 2)
inv:clearReferenceTransistors()
t.eq(#inv.nodes[3].gates, 0)
t.eq(#inv.nodes[4].channels, 0)

-- A node list view and an element stay valid while its circuit grows; the node keeps its circuit alive.
local first = inv.nodes[1]
local gates = first.gates
for i = 1, 200 do inv.nodes[#inv.nodes + 1] = Node.new() end
gates[1] = 42
t.eq(first.gates[1], 42)
t.eq(inv.nodes[1].gates[1], 42)
inv = nil
collectgarbage()
t.eq(#gates, 1)
t.eq(first.index, 0)
