-- Combo and list boxes over tables of strings.

local function frame(draw)
  local results
  imtest.frame(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(400, 400)
    ImGui.Begin("w")
    results = {draw()}
    ImGui.End()
  end)
  return results
end

local function shown(draw)
  local text
  frame(function() text = imtest.captured(draw) end)
  return text
end

local noMatch = "sol: no matching function call takes this number of arguments and the specified types"

t.eq(shown(function() ImGui.Combo("mode", 0, {"a", "b", "c"}, 3) end), "{ a } mode")
t.eq(shown(function() ImGui.Combo("mode", 2, {"a", "b", "c"}, 3) end), "{ c } mode")
t.eq(shown(function() ImGui.Combo("mode", 1.5, {"a", "b", "c"}, 3) end), "{ c } mode", "1.5 rounds to 2")
t.eq(shown(function() ImGui.Combo("mode", -1, {"a", "b", "c"}, 3) end), "mode", "no preview")
t.eq(shown(function() ImGui.Combo("mode", 3, {"a", "b", "c"}, 3) end), "mode", "no preview")
t.eq(shown(function() ImGui.Combo("mode", 0, {"a"}, 0) end), "mode", "count 0: no preview")
local out = frame(function() return ImGui.Combo("mode", 3, {"a", "b", "c"}, 3) end)
t.eq(out[1], 3, "an index outside the list comes back unchanged")
t.eq(out[2], false)
t.eq(shown(function() ImGui.Combo("m", 0, "x\0y\0", 2) end), "{ x } m", "a string runs the text form")

-- The list box shows the entries: strings copied, "Missing" for anything else, count decides.
-- The entries the list box logs, one a line (the label comes first).
local function listed(items, count)
  local text = shown(function() ImGui.ListBox("l", -1, items, count) end)
  return (string.gsub(text, "^%s*l%s*", ""))
end
t.eq(listed({"a", 5, nil, "d"}, 4), "a\nMissing\nMissing\nd")
t.eq(listed({"a", "b", "c"}, 2), "a\nb")
t.eq(listed({"a", "b", "c"}, 5), "a\nb\nc\nMissing\nMissing")
t.eq(listed({"a"}, 0), "")
t.eq(listed({"a"}, -3), "", "a negative count lists nothing")
local proxy = setmetatable({}, {__index = function(_, i) return "item" .. i end})
t.eq(listed(proxy, 2), "item1\nitem2")
frame(function()
  t.raises(function() ImGui.ListBox("bad", 0, setmetatable({}, {__index = function() error("no item") end}), 2) end,
    "no item")
  t.raises(function() ImGui.Combo("c", 0, nil, 2) end, noMatch)
  t.raises(function() ImGui.Combo("c", 0, 5, 2) end, noMatch)
  t.raises(function() ImGui.Combo("c", 0, {"a"}) end, noMatch)
  t.raises(function() ImGui.ListBox("c", 0, {"a"}, 1, 2, 3) end, noMatch)
end)

-- Heights: ImGui's default (up to seven entries) for four arguments, else the number given.
local function height(...)
  local args = {...}
  return frame(function()
    ImGui.ListBox(unpack(args))
    local _, y1 = ImGui.GetItemRectMin()
    local _, y2 = ImGui.GetItemRectMax()
    return y2 - y1, ImGui.GetTextLineHeightWithSpacing()
  end)
end
local ten = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}
local h = height("h", 0, ten, 10)
t.check(h[1] > 7 * h[2] and h[1] < 8 * h[2], "about seven of ten entries: " .. h[1] / h[2])
h = height("h3", 0, ten, 10, 3)
t.check(h[1] > 3 * h[2] and h[1] < 4 * h[2], "three entries: " .. h[1] / h[2])

-- Picking an entry of the combo's popup.
local current = 0
local rect
local function combo()
  local r = {ImGui.Combo("pick", current, {"a", "b", "c"}, 3)}
  local x1, y1 = ImGui.GetItemRectMin()
  local x2, y2 = ImGui.GetItemRectMax()
  rect = {x1, y1, x2, y2}
  return unpack(r)
end
frame(combo)
frame(combo)
imtest.click(rect[1] + 10, (rect[2] + rect[4]) / 2)
frame(combo)
frame(combo) -- the popup opens
frame(combo)
local line = rect[4] - rect[2]
imtest.click(rect[1] + 10, rect[4] + 2 * line + line / 2)
frame(combo)
local picked = frame(combo)
t.eq(picked[1], 2, "picked c")
t.eq(picked[2], true)
current = picked[1]
local after = frame(combo)
t.eq(after[1], 2)
t.eq(after[2], false)
t.eq(shown(function() ImGui.Combo("pick", current, {"a", "b", "c"}, 3) end), "{ c } pick")

-- A huge count finishes its frame.
frame(function() ImGui.Combo("huge", 0, {"a"}, 1e9) ImGui.ListBox("huge l", 0, {"a"}, 1e9) end)
t.check(true)
