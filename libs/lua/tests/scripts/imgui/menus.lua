-- Menus, menu bars, the main menu bar and tooltips, driven through real frames.

local function center(rect)
  return (rect[1] + rect[3]) / 2, (rect[2] + rect[4]) / 2
end

local function itemRect()
  local x1, y1 = ImGui.GetItemRectMin()
  local x2, y2 = ImGui.GetItemRectMax()
  return {x1, y1, x2, y2}
end

-- A window with a menu bar holding the menu "File" with the item "m". Returns what MenuItem gave (nil
-- while the menu is closed); keeps the rectangles of the menu and of the item.
local menuAt, itemAt
local function menuWindow()
  local results
  ImGui.SetNextWindowPos(0, 0)
  ImGui.SetNextWindowSize(300, 200)
  ImGui.Begin("menus", true, ImGuiWindowFlags.MenuBar)
  if ImGui.BeginMenuBar() then
    if ImGui.BeginMenu("File") then
      results = {ImGui.MenuItem("m", "Ctrl+M", false)}
      itemAt = itemRect()
      ImGui.EndMenu()
    else
      menuAt = itemRect()
    end
    ImGui.EndMenuBar()
  end
  ImGui.End()
  return results
end

-- MenuItem with a selected flag gives the flag after the call, then whether it was activated: true and
-- true in the frame the click on it ends, false and false in every other.
imtest.mouse(-100, -100, false)
t.eq(imtest.frame(menuWindow), nil, "the menu is closed")
t.eq(imtest.frame(menuWindow), nil)
imtest.click(center(menuAt))
local results = imtest.frame(menuWindow)
t.check(results, "a press on the menu opens it")
for frame = 1, 3 do
  results = imtest.frame(menuWindow)
  t.eq(results[1], false, "not selected")
  t.eq(results[2], false, "not activated")
end
local x, y = center(itemAt)
imtest.mouse(x, y, false)
imtest.frame(menuWindow)
imtest.click(x, y)
results = imtest.frame(menuWindow)
t.eq(results[1], false, "pressed, not yet released")
t.eq(results[2], false)
results = imtest.frame(menuWindow)
t.eq(results[1], true, "released over the item: the flag turns")
t.eq(results[2], true, "and the item is activated")
t.eq(imtest.frame(menuWindow), nil, "activating an item closes its menu")

-- The forms of MenuItem: one result without a selected flag, two with it.
imtest.frame(function()
  ImGui.Begin("forms")
  t.eq(select("#", ImGui.MenuItem("a")), 1)
  t.eq(select("#", ImGui.MenuItem("b", "Ctrl+B")), 1)
  t.eq(select("#", ImGui.MenuItem("c", "", true)), 2)
  local selected, activated = ImGui.MenuItem("d", "Ctrl+D", true, false)
  t.eq(selected, true, "a disabled item keeps its flag")
  t.eq(activated, false)
  t.eq(select("#", ImGui.BeginMenu("closed", false)), 1)
  t.raises(function() ImGui.MenuItem(5) end, "sol: no matching function call")
  ImGui.End()
end)

-- Menus opened through their popups, nested: ending them, and leaving a menu inside a menu open at the
-- end of the script, after which the next frame renders.
local function nestedMenus(finish)
  ImGui.Begin("nested", true, ImGuiWindowFlags.MenuBar)
  t.eq(ImGui.BeginMenuBar(), true)
  ImGui.OpenPopup("File")
  t.eq(ImGui.BeginMenu("File"), true, "a menu opens from its popup")
  t.raises(function() ImGui.EndPopup() end, "ImGui.EndPopup: the current window is not a popup")
  t.raises(function() ImGui.End() end, "ImGui.End: the current window is a popup")
  t.raises(function() ImGui.EndMenuBar() end, "ImGui.EndMenuBar: no menu bar was begun in this window")
  ImGui.OpenPopup("Sub")
  t.eq(ImGui.BeginMenu("Sub"), true)
  t.eq(imtest.stacks().window, "##Menu_01")
  if not finish then return end
  ImGui.EndMenu()
  ImGui.EndMenu()
  ImGui.EndMenuBar()
  ImGui.End()
end
local depth
imtest.frame(function()
  depth = imtest.stacks().depth
  nestedMenus(true)
  t.eq(imtest.stacks().depth, depth)
end)
imtest.frame(function() nestedMenus(false) end)
t.check(string.find(imtest.recovered(), "EndMenuBar", 1, true), imtest.recovered())
t.raises(function() imtest.frame(function() nestedMenus(false); error("failed in a menu") end) end,
  "failed in a menu")
imtest.frame(function() t.eq(imtest.stacks().depth, depth, "the next frame renders") end)

-- Menu bars are levels of their window: pops inside stop at them, and ending the window ends them.
imtest.frame(function()
  ImGui.Begin("bar", true, ImGuiWindowFlags.MenuBar)
  ImGui.PushID("outside the bar")
  local before = imtest.stacks()
  t.eq(ImGui.BeginMenuBar(), true)
  t.raises(function() ImGui.BeginMenuBar() end, "ImGui.BeginMenuBar: a menu bar is already open in this window")
  t.raises(function() ImGui.PopID() end, "ImGui.PopID: no ID was pushed in this window")
  t.raises(function() ImGui.EndGroup() end, "ImGui.EndGroup: no group was begun in this window")
  t.raises(function() ImGui.PopClipRect() end, "ImGui.PopClipRect")
  ImGui.PushID("inside")
  ImGui.BeginGroup()
  ImGui.EndGroup()
  ImGui.BeginChild("child")
  t.raises(function() ImGui.EndMenuBar() end, "ImGui.EndMenuBar: no menu bar was begun in this window")
  -- A child window right after the menu bar's group is no list box: ending it as one would end the
  -- menu bar's group.
  t.raises(function() ImGui.ListBoxFooter() end, "ImGui.ListBoxFooter: no list box was begun by this script")
  ImGui.EndChild()
  ImGui.BeginGroup()
  ImGui.EndMenuBar()
  local after = imtest.stacks()
  for _, k in ipairs({"ids", "groups", "clipRects"}) do t.eq(after[k], before[k], k) end
  ImGui.PopID()
  t.eq(ImGui.BeginMenuBar(), true, "a second menu bar in the same window appends")
  ImGui.End()
  t.check(string.find(imtest.recovered(), "EndMenuBar", 1, true) == nil)
  ImGui.Begin("no bar")
  t.eq(ImGui.BeginMenuBar(), false, "a window without the MenuBar flag has no menu bar")
  t.raises(function() ImGui.EndMenuBar() end, "no menu bar was begun in this window")
  ImGui.End()
  t.eq(imtest.stacks().depth, 1)
end)

-- The main menu bar: a window of its own with a menu bar.
imtest.frame(function()
  local before = imtest.stacks()
  t.eq(ImGui.BeginMainMenuBar(), true)
  t.eq(imtest.stacks().window, "##MainMenuBar")
  t.raises(function() ImGui.BeginMainMenuBar() end, "ImGui.BeginMainMenuBar: the window is already open")
  t.raises(function() ImGui.End() end, "ImGui.End: the current window is the main menu bar")
  local x, y = ImGui.GetWindowPos()
  t.eq(x, 0)
  t.eq(y, 0)
  ImGui.BeginMenu("Edit")
  ImGui.EndMainMenuBar()
  t.eq(imtest.stacks().depth, before.depth)
  t.eq(imtest.stacks().ids, before.ids)
  -- Its menu bar ended and begun again inside it, then the whole bar ended.
  ImGui.BeginMainMenuBar()
  ImGui.EndMenuBar()
  ImGui.PushID("between")
  ImGui.BeginMenuBar()
  ImGui.EndMainMenuBar()
  t.eq(imtest.stacks().depth, before.depth)
  -- Left open at the end of the script.
  ImGui.BeginMainMenuBar()
  ImGui.PushID("left")
end)
imtest.frame(function()
  t.eq(imtest.stacks().depth, 1, "the next frame renders")
  t.raises(function() ImGui.EndMainMenuBar() end, "ImGui.EndMainMenuBar: no main menu bar was begun by this script")
  ImGui.Begin("##MainMenuBar")
  ImGui.End()
  t.raises(function() ImGui.BeginMainMenuBar() end, "was begun without a menu bar")
end)

-- Tooltips: windows of their own, begun and ended; SetTooltip draws a whole one.
imtest.frame(function()
  local depth = imtest.stacks().depth
  ImGui.BeginTooltip()
  t.eq(imtest.stacks().window, "##Tooltip_00")
  t.raises(function() ImGui.BeginTooltip() end, "ImGui.BeginTooltip: the window is already open")
  t.raises(function() ImGui.End() end, "ImGui.End: the current window is a tooltip (EndTooltip ends it)")
  ImGui.Text("inside")
  ImGui.SetTooltip("%s%n 100%")
  t.eq(imtest.stacks().window, "##Tooltip_00", "SetTooltip opens and ends a tooltip of its own")
  ImGui.EndTooltip()
  t.eq(imtest.stacks().depth, depth)
  ImGui.SetTooltip("again")
  t.raises(function() ImGui.EndTooltip() end, "ImGui.EndTooltip: no tooltip was begun by this script")
  ImGui.Begin("w")
  t.raises(function() ImGui.EndTooltip() end, "ImGui.EndTooltip: the current window is not a tooltip")
  t.raises(function() ImGui.EndMenu() end, "ImGui.EndMenu: the current window is not a menu")
  ImGui.End()
  t.raises(function() ImGui.EndMenu() end, "ImGui.EndMenu: no menu was begun by this script")
  ImGui.BeginTooltip()
end)
imtest.frame(function() t.eq(imtest.stacks().depth, 1, "a tooltip left open is ended after the script") end)

-- Menus are named by their depth, and one opened from a menu is also a child window. Begun again in the
-- same frame from a popup that is no menu, ImGui would append to it as a window of another kind, and
-- abort later when it walks the windows' focus order.
imtest.frame(function()
  ImGui.OpenPopup("a")
  ImGui.BeginMenu("a")
  ImGui.OpenPopup("b")
  ImGui.BeginMenu("b")
  t.eq(imtest.stacks().window, "##Menu_01")
  ImGui.EndMenu()
  ImGui.OpenPopup("p")
  t.eq(ImGui.BeginPopup("p"), true)
  ImGui.OpenPopup("c")
  t.raises(function() ImGui.BeginMenu("c") end,
    "ImGui.BeginMenu: the window was begun as another kind of window in this frame")
end)
imtest.click(700, 500)
imtest.frame(function() end)
imtest.frame(function() t.eq(imtest.stacks().depth, 1, "the frames after it render") end)

-- SetTooltip shows "%%" as one per-cent sign and reads no values, as the text functions do. The log
-- goes to a file, since ending the tooltip's window finishes it.
local tooltipLog = imtest.tempDir() .. "/tooltip.log"
imtest.frame(function()
  ImGui.LogToFile(-1, tooltipLog)
  ImGui.SetTooltip("a%%b %s 100%")
end)
t.eq(imtest.readFile(tooltipLog), "a%b %s 100%\n")
