-- The document's simulator through editor:proxy(), over the fixture's inverter (input 0 is node 2,
-- output 0 node 3), and the "none" indices.
t.eq(UndefNode, 4294967295)
t.eq(UndefComponent, 4294967295)

local proxy = editor:proxy()
t.eq(getmetatable(proxy), "SimulatorProxy")
t.eq(proxy:inputsCount(), 1)
t.eq(proxy:outputsCount(), 1)
t.eq(proxy:read(UndefNode), false)
proxy:write(UndefNode, true)
proxy:clear(UndefNode)
t.raises(function() proxy:writeInput(proxy:inputsCount(), true) end, "_M_range_check")
t.raises(function() proxy:readOutput(proxy:outputsCount()) end, "_M_range_check")

-- Driving changes the drive flags only; the output moves at simulate.
t.eq(proxy:readOutput(0), true)
proxy:writeInput(0, true)
t.eq(proxy:readOutput(0), true, "not settled yet")
proxy:simulate()
t.eq(proxy:readOutput(0), false)
t.eq(editor:proxy():readOutput(0), false, "fetched again: the same simulator")
