-- StreamData, StreamReader and the read and write functions.
local function bytes(s)
  local keep = s:tell()
  s:rewind()
  local out = {}
  for i = 1, s:size() do out[i] = read1b(s) end
  s:seek(keep)
  return table.concat(out, ",")
end

local s = StreamData.new()
t.eq(s:size(), 0)
t.eq(s:tell(), 0)
t.eq(s:eof(), false)
t.check(rawequal(write2b(s, 4660), s), "a write returns its stream")
t.eq(bytes(s), "52,18")
s:rewind()
t.eq(read2b(s), 4660)
t.eq(s:tell(), 2)
t.eq(s:eof(), false, "at the end is not past it")

-- A seek past the end sets eof; a write there fills the gap and leaves eof set.
s = StreamData.new()
s:seek(10)
t.eq(s:eof(), true)
write1b(s, 7)
t.eq(s:size(), 11)
t.eq(s:eof(), true)
t.eq(bytes(s), "0,0,0,0,0,0,0,0,0,0,7")
s:seek(11)
t.eq(s:eof(), false, "a seek within the size clears eof")
s:seek(12)
s:rewind()
t.eq(s:eof(), false)

-- A short read returns 0, sets eof and keeps the position; the flag is sticky.
s = write1b(write1b(write1b(write1b(StreamData.new(), 9), 1), 2), 3)
s:seek(1)
t.eq(read4b(s), 0)
t.eq(s:eof(), true)
t.eq(s:tell(), 1)
t.eq(read1b(s), 1, "a read that fits still works")
t.eq(s:eof(), true, "eof stays until cleared")

s = StreamData.new()
s:resize(8)
s:seek(5)
s:resize(2)
t.eq(s:tell(), 2)
t.eq(s:size(), 2)
s:seek(9)
s:resize(4)
t.eq(s:eof(), false, "resize clears eof")
t.eq(bytes(s), "0,0,0,0")
write1b(s, 5)
s:clear()
t.eq(s:size(), 0)
t.eq(s:tell(), 0)

-- Integer arguments keep their low bits; values round-trip as unsigned.
t.cases({
  {write1b, read1b, 300, 44},
  {write1b, read1b, 256, 0},
  {write1b, read1b, -1, 255},
  {write2b, read2b, -2, 65534},
  {write2b, read2b, 70000, 4464},
  {write4b, read4b, -1, 4294967295},
  {write4b, read4b, 2 ^ 32 + 5, 5},
  {write4b, read4b, -2 ^ 63, 0},
  {write4b, read4b, 2 ^ 64 - 2048, 4294965248},
}, function(write, read, value, want)
  local st = write(StreamData.new(), value)
  st:rewind()
  t.eq(read(st), want)
end)

s = write1f(StreamData.new(), 0.1)
s:rewind()
t.eq(read1f(s), 0.10000000149011612)
t.eq(bytes(s), "205,204,204,61")

s = write2f(StreamData.new(), Vec2.new(1.5, -2))
t.eq(s:size(), 8)
s:rewind()
local v = read2f(s)
t.eq(v.x, 1.5)
t.eq(v.y, -2)
s:seek(4)
v = read2f(s)
t.eq(v.x, -2, "x from the four bytes left")
t.eq(v.y, 0, "y not read is 0")
t.eq(s:eof(), true)

-- A reader made by a script views no bytes: every read fails.
local r = StreamReader.new()
t.eq(getmetatable(r), "StreamReader")
t.eq(r:size(), 0)
t.eq(read1b(r), 0)
t.eq(r:eof(), true)
r:rewind()
t.eq(r:eof(), false)
r:seek(1)
t.eq(r:eof(), true)
t.eq(r:tell(), 1)
local zero = read2f(StreamReader.new())
t.eq(zero.x, 0)
t.eq(zero.y, 0)
t.eq(r.resize, nil, "a reader has no resize")

-- Argument errors.
t.raises(function() write1b(StreamReader.new(), 1) end,
  "bad argument #1 to 'write1b' (StreamData expected, got StreamReader)")
t.raises(function() write2b(StreamData.new(), 1.5) end,
  "bad argument #2 to 'write2b' (integer expected, got 1.5)")
t.raises(function() write1b(StreamData.new(), 2.5) end,
  "bad argument #2 to 'write1b' (integer expected, got 2.5)")
t.cases({{0 / 0}, {1 / 0}, {-1 / 0}, {2 ^ 64}, {-2 ^ 63 - 4096}, {"7"}, {true}}, function(bad)
  t.raises(function() write4b(StreamData.new(), bad) end, "bad argument #2 to 'write4b'")
end)
t.raises(function() write1f(StreamData.new(), "0.5") end, "(number expected, got string)")
t.raises(function() write2f(StreamData.new(), {x = 1, y = 2}) end, "(Vec2 expected, got table)")
t.raises(function() read1b(Vec2.new()) end, "sol: no matching function call")
t.raises(function() read1b() end, "sol: no matching function call")
t.raises(function() s:seek(-0.5) end, "bad argument #1 to 'seek' (integer expected, got -0.5)")
t.raises(function() StreamData.tell(Vec2.new()) end, "StreamData expected, got Vec2")

-- A write that cannot be addressed fails as a Lua error and leaves the stream usable.
s = StreamData.new()
s:seek(2 ^ 63)
t.raises(function() write1b(s, 1) end, "beyond the addressable size")
t.raises(function() s:resize(2 ^ 63) end, "vector")
s:rewind()
write1b(s, 3)
t.eq(s:size(), 1)
