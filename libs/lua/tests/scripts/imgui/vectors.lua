-- Widgets over tables of numbers: reading the table, the fresh result table, forms by count and type.

local function frame(draw)
  local results
  imtest.frame(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(600, 400)
    ImGui.Begin("w")
    results = {draw()}
    ImGui.End()
  end)
  return results
end

local function values(t)
  local out = {}
  for i, v in ipairs(t) do out[#out + 1] = v end
  return table.concat(out, ",")
end

local noMatch = "sol: no matching function call takes this number of arguments and the specified types"

local out = frame(function() return ImGui.DragFloat3("pos", {1, 2}) end)
t.eq(values(out[1]), "1,2,0", "missing elements read as 0")
t.eq(#out[1], 3)
t.eq(out[2], false)
out = frame(function() return ImGui.InputInt2("n", {2.9, -2.9}) end)
t.eq(values(out[1]), "2,-2", "int elements truncate toward zero")
out = frame(function() return ImGui.SliderFloat2("s", {0.1, 0.2}, 0, 1) end)
t.eq(out[1][1], 0.10000000149011612)
t.eq(out[1][2], 0.20000000298023224)
out = frame(function() return ImGui.InputFloat2("v", {"1", 2}) end)
t.eq(values(out[1]), "0,2", "only Lua numbers count")
out = frame(function() return ImGui.DragFloat4("d", {1, 2, 3, 4, 5}) end)
t.eq(values(out[1]), "1,2,3,4", "elements beyond n are not read")
t.eq(#out[1], 4)
local mine = {1, 2}
out = frame(function() return ImGui.DragInt2("keep", mine) end)
t.check(out[1] ~= mine, "a new table every call")
t.eq(values(mine), "1,2", "the table passed in keeps its values")
out = frame(function() return ImGui.InputInt3("big", {1e300, -1e300, 0/0}) end)
t.eq(values(out[1]), "2147483647,-2147483648,0", "clamped to the int range; NaN gives 0")
out = frame(function() return ImGui.ColorEdit3("c3", {0.5, 0.25, 1}) end)
t.eq(values(out[1]), "0.5,0.25,1")
out = frame(function() return ImGui.ColorPicker4("c4", {0, 0, 0, 1}, ImGuiColorEditFlags.NoInputs) end)
t.eq(#out[1], 4)
out = frame(function() return ImGui.ColorPicker3("p3", {0, 1, 0}) end)
t.eq(values(out[1]), "0,1,0")

-- Elements through __index; an __index that raises passes its error on, and nothing is drawn.
local proxy = setmetatable({}, {__index = function(_, i) return i * 10 end})
out = frame(function() return ImGui.InputFloat2("proxy", proxy) end)
t.eq(values(out[1]), "10,20")
local failing = setmetatable({}, {__index = function() error("no element") end})
frame(function()
  t.raises(function() ImGui.DragFloat2("failing", failing) end, "no element")
  ImGui.Dummy(1, 1)
  local x1, y1 = ImGui.GetItemRectMin()
  ImGui.InputFloat2("after", {0, 0})
  local x2, y2 = ImGui.GetItemRectMin()
  t.eq(y2 - y1 > 0 and y2 - y1 < 30, true, "no widget was drawn before the dummy")
end)

-- Forms: count and Lua types choose; flags as a number truncate, integer flags round.
frame(function()
  t.raises(function() ImGui.SliderInt2("s", {1, 2}, 0, 10, "%d", 0) end, noMatch)
  t.raises(function() ImGui.DragInt2("d", {1, 2}, 1, 0, 10, "%d", 0) end, noMatch)
  t.raises(function() ImGui.ColorEdit4("c", nil) end, noMatch)
  t.raises(function() ImGui.ColorEdit4("c", 5) end, noMatch)
  t.raises(function() ImGui.InputFloat2("v", {}, 5) end, noMatch)
  t.raises(function() ImGui.ColorEdit3("c", {0, 0, 0}, ImGuiColorEditFlags.DisplayRGB + ImGuiColorEditFlags.DisplayHSV) end,
    "ImGui.ColorEdit3: flags 3145728 choose two options of one kind")
  ImGui.SliderFloat2("s", {0, 0}, 0, 1, "%.2f", 17.9)
  ImGui.InputFloat2("v", {0, 0}, "%.1f", 2.5)
  ImGui.DragFloat3("all", {0, 0, 0}, 0.5, -1, 1, "%.2f", 32)
  ImGui.SliderInt4("i4", {1, 2, 3, 4}, -2^31, 2^31, "%d")
  ImGui.DragInt4("d4", {1, 2, 3, 4}, 1, 0, 10, "%s")
  ImGui.SliderFloat3("f3", {1, 2, 3}, -1e30, 1e30)
end)

-- DragInt2 at speed 0.5 keeps the values within the rounded limits 2 and 10.
local value = {5, 5}
local rect
local function draw()
  local r = ImGui.DragInt2("d2", value, 0.5, 1.6, 9.5)
  local x1, y1 = ImGui.GetItemRectMin()
  rect = {x1, y1}
  return r
end
frame(draw)
frame(draw)
local x, y = rect[1] + 20, rect[2] + 8
imtest.mouse(x, y, true)
frame(draw)
for i = 1, 8 do
  imtest.mouse(x + 50 * i, y, true)
  value = frame(draw)[1]
end
imtest.mouse(x, y, false)
frame(draw)
t.eq(value[1], 10)
t.eq(value[2], 5)
