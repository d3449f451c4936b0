t.check(true)
local value = 3
t.check(value % 2 == 0, "value is even")
