local function five() return 5 end
t.eq(five(), 4)
