-- The enumeration tables: values scripts rely on, odd keys kept as scripts know them, read-only guard.
t.eq(ImGuiWindowFlags.NoTitleBar + ImGuiWindowFlags.NoResize, 3)
t.eq(ImGuiWindowFlags.NoDecoration, 43)
t.eq(ImGuiWindowFlags.NoInputs, 2^9 + 2^18 + 2^19)
t.eq(ImGuiWindowFlags.DockNodeHost, 2^29)
t.eq(ImGuiCol.ModalWindowDarkening, 54)
t.eq(ImGuiCol.ModalWindowDimBg, 54)
t.eq(ImGuiCol.TableHeaderBg, nil)
t.eq(ImGuiCol.PlotLines, 40)
t.eq(ImGuiStyleVar.ItemInnerSpace, 15)
t.eq(ImGuiStyleVar.ItemInnerSpacing, nil)
t.eq(ImGuiMouseButton.ImGuiMouseButton_Right, 1)
t.eq(ImGuiMouseButton.Right, nil)
t.eq(ImGuiKey.KeyPadEnter, 615)
t.eq(ImGuiKey.KeypadEnter, nil)
t.eq(ImGuiKey.A, 546)
t.eq(ImGuiDir.None, -1)
t.eq(ImGuiMouseCursor.None, -1)
t.eq(ImGuiComboFlags.HeightMask, 30)
t.eq(ImGuiHoveredFlags.RectOnly, 416)
t.eq(ImGuiPopupFlags.AnyPopup, 384)
t.eq(ImGuiTreeNodeFlags.CollapsingHeader, 26)
t.eq(ImGuiColorEditFlags.DefaultOptions_, 2^23 + 2^20 + 2^27 + 2^25)
t.eq(ImGuiCond.FirstUseEver, 4)

-- Every table with its number of keys, in the order of registration; the keys live behind __index.
local tables = {
  {"ImGuiWindowFlags", 32}, {"ImGuiFocusedFlags", 5}, {"ImGuiHoveredFlags", 10}, {"ImGuiCond", 5},
  {"ImGuiCol", 52}, {"ImGuiStyleVar", 26}, {"ImGuiDir", 6}, {"ImGuiInputTextFlags", 21},
  {"ImGuiComboFlags", 9}, {"ImGuiColorEditFlags", 29}, {"ImGuiTreeNodeFlags", 16},
  {"ImGuiSelectableFlags", 6}, {"ImGuiPopupFlags", 11}, {"ImGuiTabBarFlags", 11},
  {"ImGuiTabItemFlags", 6}, {"ImGuiDockNodeFlags", 7}, {"ImGuiMouseButton", 4}, {"ImGuiKey", 23},
  {"ImGuiMouseCursor", 11},
}
local total = 0
t.cases(tables, function(name, count)
  local T = _G[name]
  local meta = getmetatable(T)
  local keys = 0
  for k, v in pairs(meta.__index) do
    t.eq(type(k), "string", name)
    t.eq(type(v), "number", name .. "." .. k)
    keys = keys + 1
  end
  t.eq(keys, count, name)
  total = total + keys
  t.eq(next(T), nil, name .. " holds no keys itself")
  t.eq(#T, 0)
  t.eq(getmetatable(meta.__index), nil, "the backing table has no metatable")
  local fields = 0
  for _ in pairs(meta) do fields = fields + 1 end
  t.eq(fields, 2, "the guard holds __index and __newindex only")
end)
t.eq(total, 290)

-- Assignment raises at the assigning line; rawset shadows; the globals themselves can be replaced.
local line = 57 -- this line; the assignment is on the next
local message = t.raises(function() ImGuiWindowFlags.NoTitleBar = 5 end,
  "sol: cannot modify the elements of an enumeration table")
t.check(string.find(message, "enums.lua:" .. (line + 1) .. ": sol: cannot modify", 1, true), message)
t.raises(function() ImGuiCond.Never = 0 end, "sol: cannot modify the elements of an enumeration table")
t.eq(ImGuiWindowFlags.NoTitleBar, 1)
t.eq(ImGuiCond.Never, nil)
rawset(ImGuiCond, "Always", 7)
t.eq(ImGuiCond.Always, 7, "rawset shadows the backing table")
t.eq(getmetatable(ImGuiCond).__index.Always, 1)
ImGuiCond = {}
t.eq(next(ImGuiCond), nil, "an ordinary global assignment")

-- The enumerations come before the ImGui table, which holds functions only.
t.eq(type(ImGui), "table")
for name, f in pairs(ImGui) do t.eq(type(f), "function", name) end
