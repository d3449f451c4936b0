-- Columns, tab bars and the docking stand-ins.

-- Columns: the index left out names the current column.
imtest.frame(function()
  ImGui.SetNextWindowSize(400, 300)
  ImGui.Begin("columns")
  t.eq(ImGui.GetColumnsCount(), 1, "no columns: one")
  t.eq(ImGui.GetColumnOffset(), 0)
  local avail = ImGui.GetContentRegionAvail()
  t.eq(ImGui.GetColumnWidth(), avail, "no columns: the available width")
  ImGui.Columns(3, "three", false)
  t.eq(ImGui.GetColumnsCount(), 3)
  for column = 0, 2 do
    t.eq(ImGui.GetColumnIndex(), column)
    t.eq(ImGui.GetColumnWidth(), ImGui.GetColumnWidth(ImGui.GetColumnIndex()), "column " .. column)
    t.eq(ImGui.GetColumnOffset(), ImGui.GetColumnOffset(ImGui.GetColumnIndex()))
    t.eq(ImGui.GetColumnWidth(-1), ImGui.GetColumnWidth(column))
    ImGui.Text("cell " .. column)
    ImGui.NextColumn()
  end
  t.eq(ImGui.GetColumnIndex(), 0, "NextColumn wraps to the next row")
  ImGui.SetColumnWidth(0, 100)
  t.near(ImGui.GetColumnWidth(0), 100, 1e-3)
  ImGui.SetColumnOffset(2, 250)
  t.near(ImGui.GetColumnOffset(2), 250, 1e-3)
  ImGui.Columns(3, "three", false)
  t.eq(ImGui.GetColumnIndex(), 0, "the same columns again change nothing")
  t.eq(select("#", ImGui.Columns(2)), 0)
  t.eq(ImGui.GetColumnsCount(), 2, "other columns end these and begin")
  ImGui.Columns()
  t.eq(ImGui.GetColumnsCount(), 1, "one column ends them")
  ImGui.End()
end)

-- Indices, counts and columns ImGui aborts on.
imtest.frame(function()
  ImGui.Begin("columns")
  t.cases({
    {function() ImGui.Columns(0) end, "ImGui.Columns: count 0 is outside 1 to 1024"},
    {function() ImGui.Columns(1025) end, "ImGui.Columns: count 1025 is outside 1 to 1024"},
    {function() ImGui.Columns(-3) end, "count -3"},
    {function() ImGui.SetColumnWidth(0, 10) end, "ImGui.SetColumnWidth: no columns are active in this window"},
    {function() ImGui.SetColumnOffset(0, 10) end, "ImGui.SetColumnOffset: no columns are active"},
    {function() ImGui.GetColumnWidth(1) end, "ImGui.GetColumnWidth: no column 1 (1 columns)"},
  }, function(call, text) t.raises(call, text) end)
  ImGui.Columns(2)
  t.cases({
    {function() ImGui.SetColumnWidth(5, 10) end, "ImGui.SetColumnWidth: no column 5 (2 columns)"},
    {function() ImGui.SetColumnWidth(2, 10) end, "no column 2"},
    {function() ImGui.SetColumnOffset(-2, 10) end, "ImGui.SetColumnOffset: no column -2"},
    {function() ImGui.GetColumnWidth(2) end, "ImGui.GetColumnWidth: no column 2 (2 columns)"},
    {function() ImGui.GetColumnOffset(-5) end, "ImGui.GetColumnOffset: no column -5"},
  }, function(call, text) t.raises(call, text) end)
  ImGui.SetColumnWidth(1, 50)
  ImGui.SetColumnOffset(-1, 0)
  -- The item width and the clip rectangle of the columns are theirs.
  t.raises(function() ImGui.PopItemWidth() end, "ImGui.PopItemWidth: no item width was pushed in this window")
  t.raises(function() ImGui.PopClipRect() end, "ImGui.PopClipRect")
  ImGui.PushItemWidth(30)
  ImGui.NextColumn()
  ImGui.PopItemWidth()
  ImGui.PushClipRect(0, 0, 10, 10, false)
  ImGui.PushID("in a column")
  ImGui.End() -- ends the columns, after popping what was pushed inside them
  t.eq(imtest.stacks().depth, 1)
  ImGui.Begin("columns")
  t.eq(ImGui.GetColumnsCount(), 1, "ending the window ended its columns")
  ImGui.End()
end)

-- Columns left open in the frame's own window are ended after the script.
imtest.frame(function()
  ImGui.Columns(4)
  ImGui.PushItemWidth(10)
end)
imtest.frame(function() t.eq(ImGui.GetColumnsCount(), 1, "the next frame renders without them") end)

-- Tab bars: BeginTabItem with an open flag gives it back first, then whether the tab is selected; a
-- click on its close button turns the flag false.
local tabAt
local function tabs(open)
  return imtest.frame(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(300, 200)
    ImGui.Begin("tabs")
    t.eq(ImGui.BeginTabBar("bar"), true)
    local results = {ImGui.BeginTabItem("t", open)}
    local x1, y1 = ImGui.GetItemRectMin()
    local x2, y2 = ImGui.GetItemRectMax()
    tabAt = {x1, y1, x2, y2}
    if results[2] then
      ImGui.Text("inside t")
      ImGui.EndTabItem()
    end
    if ImGui.BeginTabItem("other") then ImGui.EndTabItem() end
    local plain = {ImGui.BeginTabItem("plain")}
    t.eq(#plain, 1, "without an open flag: one result")
    if plain[1] then ImGui.EndTabItem() end
    ImGui.EndTabBar()
    ImGui.End()
    return unpack(results)
  end)
end
imtest.mouse(-100, -100, false)
local open, selected = tabs(true)
t.eq(open, true)
t.eq(selected, true, "the first tab is selected")
open, selected = tabs(open)
t.eq(open, true)
t.eq(selected, true)
-- The close button: the font's size square with the frame padding around it, at the tab's right end.
-- It lies over the tab, so it takes the mouse once the tab was hovered in a frame before.
imtest.mouse(tabAt[3] - 4 - 6, tabAt[2] + 3 + 6, false)
tabs(open)
imtest.click(tabAt[3] - 4 - 6, tabAt[2] + 3 + 6)
open = tabs(open)
t.eq(open, true, "pressed, not yet released")
open = tabs(open)
t.eq(open, false, "released over the close button")
open, selected = tabs(open)
t.eq(open, false)
t.eq(selected, false, "a closed tab shows nothing")

-- Tab bars and tab items are levels of their window.
imtest.frame(function()
  ImGui.Begin("levels")
  local before = imtest.stacks()
  t.raises(function() ImGui.BeginTabItem("a") end, "ImGui.BeginTabItem: no tab bar was begun in this window")
  t.raises(function() ImGui.EndTabItem() end, "ImGui.EndTabItem: no tab item was begun in this window")
  t.raises(function() ImGui.EndTabBar() end, "ImGui.EndTabBar: no tab bar was begun in this window")
  ImGui.BeginTabBar("bar", ImGuiTabBarFlags.Reorderable + 2^20)
  t.raises(function() ImGui.EndTabItem() end, "no tab item was begun in this window")
  t.raises(function() ImGui.PopID() end, "ImGui.PopID: no ID was pushed in this window")
  t.eq(ImGui.BeginTabItem("a"), true)
  t.raises(function() ImGui.BeginTabItem("b") end, "ImGui.BeginTabItem: the tab item before it was not ended")
  t.raises(function() ImGui.PopID() end, "ImGui.PopID")
  ImGui.BeginChild("child")
  t.raises(function() ImGui.EndTabItem() end, "no tab item was begun in this window")
  t.raises(function() ImGui.BeginTabItem("c") end, "no tab bar was begun in this window")
  ImGui.EndChild()
  ImGui.PushID("left in the tab")
  ImGui.BeginGroup()
  ImGui.EndTabItem() -- pops what was left open in it
  t.raises(function() ImGui.BeginTabItem("x", true, 64 + 128) end,
    "ImGui.BeginTabItem: flags 192 place the tab both leading and trailing")
  t.eq(ImGui.BeginTabItem("a"), true)
  ImGui.EndTabBar() -- ends the open tab item first
  local after = imtest.stacks()
  for _, k in ipairs({"ids", "groups", "depth"}) do t.eq(after[k], before[k], k) end
  -- A tab item without an ID of its own pushes none and pops none.
  ImGui.BeginTabBar("no ids")
  local ids = imtest.stacks().ids
  local open, shown = ImGui.BeginTabItem("n", true, ImGuiTabItemFlags.NoPushId)
  t.eq(open, true)
  t.eq(shown, true)
  t.eq(imtest.stacks().ids, ids)
  ImGui.EndTabItem()
  t.eq(imtest.stacks().ids, ids)
  ImGui.EndTabBar()
  -- A tab bar without a name at the root of the window has the window's identifier, and so would an
  -- unnamed tab in it.
  ImGui.BeginTabBar("")
  t.raises(function() ImGui.BeginTabItem("", true) end, "ImGui.BeginTabItem: an empty label")
  ImGui.EndTabBar()
  -- Tab bars nest inside tab items; ending the window ends them.
  ImGui.BeginTabBar("outer")
  ImGui.BeginTabItem("o")
  ImGui.BeginTabBar("inner")
  ImGui.BeginTabItem("i")
  ImGui.End()
  t.eq(imtest.stacks().depth, 1)
  -- A tab bar left open in the frame's own window.
  ImGui.BeginTabBar("left")
  ImGui.BeginTabItem("l")
end)
t.check(string.find(imtest.recovered(), "Recovered from missing EndTabBar() in 'Debug##Default'", 1, true),
  imtest.recovered())
t.check(string.find(imtest.recovered(), "Recovered from missing EndTabItem()", 1, true), imtest.recovered())
imtest.frame(function()
  t.eq(imtest.stacks().ids, 1, "the next frame renders")
  ImGui.SetTabItemClosed("l") -- outside a tab bar: nothing to close
end)

-- Docking: the linked ImGui has none; the stand-ins answer as if nothing were docked.
imtest.frame(function()
  local id = ImGui.GetID("d")
  t.cases({
    {ImGui.DockSpace(7), 7}, {ImGui.DockSpace(7, 100, 100), 7}, {ImGui.DockSpace(7, 100, 100, 0), 7},
    {ImGui.DockSpace(id), id}, {ImGui.DockSpace(id - 2^32), id, "the low 32 bits"},
    {ImGui.GetWindowDockID(), 0}, {ImGui.IsWindowDocked(), false},
    {select("#", ImGui.SetNextWindowDockID(3, ImGuiCond.Always)), 0},
  }, function(got, expected, label) t.eq(got, expected, label) end)
  t.raises(function() ImGui.DockSpace(7, 100) end, "sol: no matching function call")
  ImGui.SetNextWindowDockID(3)
  t.eq(imtest.nextWindow().pos, nil, "nothing is set for the next window")
end)
