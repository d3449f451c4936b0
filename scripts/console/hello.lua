-- /hello X Y: adds a vertex at (X, Y) in the current drawing level; one undo step ("run script /hello").
local editor, args = ...

-- Positions are floats: a larger number, an infinity or NaN would not make a usable point.
local LIMIT = 1e30
local usage = "expected two numbers: /hello <x> <y> (for example /hello 64 32)"

local function coordinate(word)
  local value = tonumber(word)
  if value == nil or value ~= value or math.abs(value) > LIMIT then return nil end
  return value
end

local x, y = coordinate(args[1]), coordinate(args[2])
if #args ~= 2 or x == nil or y == nil then error(usage, 0) end

local context = editor:context()
local vertex = context:addVertex()
context.vertices[vertex + 1].pos = Vec2.new(x, y)
