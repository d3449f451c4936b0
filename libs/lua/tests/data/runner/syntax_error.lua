t.check(true)
local x = = 1
