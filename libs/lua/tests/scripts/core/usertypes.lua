-- Rules every registered type follows: protected metatables, strict arguments, errors at the calling line.
local v = Vec2.new(1, 2)
t.eq(getmetatable(v), "Vec2")
t.eq(getmetatable(StreamData.new()), "StreamData")
t.raises(function() setmetatable(v, {}) end, "bad argument #1 to 'setmetatable'")
t.check(string.find(tostring(v), "^Vec2: "), tostring(v))

-- Methods are called with the colon form; a wrong object names the type expected.
t.raises(function() v.length() end, "Vec2 expected, got no value")
t.raises(function() v.length(StreamData.new()) end, "Vec2 expected, got StreamData")
t.raises(function() StreamData.size(StreamReader.new()) end, "StreamData expected, got StreamReader")
t.raises(function() v.normalize(t.userdata()) end, "Vec2 expected, got userdata")
t.eq(v.nothing, nil, "an unknown member reads as nil")
t.raises(function() v.length = 1 end, "cannot assign to 'length' of Vec2: it has no such field")
t.raises(function() v[1] = 1 end, "cannot assign to 'number' of Vec2")

-- Errors raised in a binding start with the calling line.
local line = 18 -- this line; the next statement is on line + 1
local message = t.raises(function() write1b(StreamData.new(), 0.5) end)
t.eq(string.match(message, "^[^:]*:(%d+):"), tostring(line + 1))
message = t.raises(function() Vec2.new("x") end)
t.check(string.find(message, "usertypes.lua:21: sol: no matching", 1, true), message)
message = t.raises(function() v.x = {} end)
t.check(string.find(message, "usertypes.lua:23: bad value for field 'x'", 1, true), message)

-- An object reached again by another finaliser after its own has run is dead, not freed memory.
do
  local stream = write4b(StreamData.new(), 1)
  local proxy = t.userdata(true)
  getmetatable(proxy).__gc = function() resurrected = stream end
end
collectgarbage()
collectgarbage()
t.eq(type(resurrected), "userdata", "the finaliser kept the stream")
t.raises(function() return resurrected:size() end, "StreamData expected, got userdata")
t.raises(function() return read1b(resurrected) end, "sol: no matching function call")
t.eq(resurrected.x, nil)
resurrected = nil
collectgarbage()

-- Many values come and go without leaks or double destruction (ASan watches).
for i = 1, 2000 do
  local s = StreamData.new()
  write4b(s, i)
  local w = Vec2.new(i, i):normalized()
end
collectgarbage()
t.check(true)
