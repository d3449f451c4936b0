t.check(true)
while true do end
