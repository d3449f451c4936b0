-- The simulator proxy over the fixture's inverter: input 0 is node 2, output 0 node 3.
t.eq(proxy:inputsCount(), 1)
t.eq(proxy:outputsCount(), 1)
t.eq(proxy:readOutput(0), true, "the undriven input leaves the output high")
t.eq(proxy:read(UndefNode), false)
proxy:write(UndefNode, true)
proxy:clear(UndefNode)
t.raises(function() proxy:writeInput(proxy:inputsCount(), true) end, "_M_range_check")
t.raises(function() proxy:readOutput(1) end, "_M_range_check")
t.raises(function() proxy:read(4) end, "_M_range_check")
t.raises(function() proxy:writeInput(0, 1) end, "boolean expected, got 1")

-- Driving changes only the drive; values move at simulate and stabilize.
proxy:writeInput(0, true)
t.eq(proxy:readOutput(0), true, "no settling yet")
t.eq(proxy:readInput(0), false)
proxy:simulate()
t.eq(proxy:readInput(0), true)
t.eq(proxy:readOutput(0), false)
t.eq(proxy:read(3), false)

proxy:write(2, false)
t.eq(proxy:read(3), false)
proxy:stabilize()
t.eq(proxy:read(3), true)

proxy:clearInputs()
proxy:writeInput(0, true)
proxy:clearInput(0)
proxy:simulate()
t.eq(proxy:readOutput(0), true, "a released input keeps its charge (low)")

proxy:writeInput(0, true)
proxy:simulate()
proxy:coldReset()
t.eq(proxy:readOutput(0), false, "the power-on state is all low, unsettled")
proxy:stabilize()
t.eq(proxy:readOutput(0), false, "the input is still driven high")

-- Scripts cannot make a proxy, nor reach the bulk writes.
t.eq(SimulatorProxy.new, nil)
t.eq(proxy.simulateInputs, nil)
t.eq(getmetatable(proxy), "SimulatorProxy")
