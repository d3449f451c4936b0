-- Misplaced calls raise Lua errors naming the function instead of ending the program, and whatever a
-- script leaves open is closed after it.

-- Between frames every function refuses.
t.raises(function() ImGui.Begin("w") end, "ImGui.Begin: no ImGui frame is open")
t.raises(function() ImGui.GetMousePos() end, "ImGui.GetMousePos: no ImGui frame is open")
t.raises(function() ImGui.End() end, "ImGui.End: no ImGui frame is open")

-- Ends and pops with nothing of their kind opened by the script.
imtest.frame(function()
  t.cases({
    {"End", "no window was begun by this script"},
    {"EndChild", "no window was begun by this script"},
    {"EndChildFrame", "no window was begun by this script"},
    {"PopID", "no ID was pushed in this window"},
    {"PopStyleColor", "fewer than 1 colours were pushed by this script"},
    {"PopFont", "no font was pushed by this script"},
    {"PopItemWidth", "no item width was pushed in this window"},
    {"PopTextWrapPos", "no wrap position was pushed in this window"},
    {"PopAllowKeyboardFocus", "nothing was pushed by this script"},
    {"PopButtonRepeat", "nothing was pushed by this script"},
    {"PopClipRect", "no clip rectangle was pushed in this window"},
    {"EndGroup", "no group was begun in this window"},
  }, function(name, text)
    t.raises(ImGui[name], "ImGui." .. name .. ": " .. text)
  end)
  t.raises(function() ImGui.Begin("") end, "ImGui.Begin: a window needs a name")
  t.eq(ImGui.IsWindowHovered(ImGuiHoveredFlags.RectOnly + ImGuiHoveredFlags.AllowWhenDisabled), false,
    "flags of item queries are dropped")
  ImGui.Begin("root")
  t.raises(function() ImGui.BeginChild("") end, "ImGui.BeginChild: an empty label at the root of a window")
  t.raises(function() ImGui.BeginChildFrame(ImGui.GetID(""), 5, 5) end, "ImGui.BeginChildFrame: an empty label")
  ImGui.PushID("named")
  ImGui.BeginChild("")
  ImGui.EndChild()
  ImGui.PopID()
  ImGui.End()
  t.raises(function() ImGui.BeginChildFrame(0, 10, 10) end, "ImGui.BeginChildFrame: identifier 0")
  t.raises(function() ImGui.BeginChildFrame(2^32, 10, 10) end, "ImGui.BeginChildFrame: identifier 0")
  t.eq(imtest.stacks().depth, 1)
end)

-- The wrong end for the kind of window; pops of what was pushed outside the current window.
imtest.frame(function()
  ImGui.PushID("outside")
  ImGui.BeginGroup()
  ImGui.PushItemWidth(50)
  ImGui.Begin("plain")
  t.raises(function() ImGui.EndChild() end, "ImGui.EndChild: the current window is not a child window")
  t.raises(function() ImGui.EndChildFrame() end, "ImGui.EndChildFrame: the current window is not")
  t.raises(function() ImGui.PopID() end, "ImGui.PopID: no ID was pushed in this window")
  t.raises(function() ImGui.EndGroup() end, "ImGui.EndGroup: no group was begun in this window")
  t.raises(function() ImGui.PopItemWidth() end, "ImGui.PopItemWidth")
  ImGui.BeginChild("child")
  t.raises(function() ImGui.End() end, "ImGui.End: the current window is a child window")
  ImGui.EndChild()
  t.raises(function() ImGui.PopStyleColor(2) end, "fewer than 2 colours")
  ImGui.End()
  ImGui.PopItemWidth()
  ImGui.EndGroup()
  ImGui.PopID()
  t.eq(imtest.stacks().depth, 1)
end)

-- A window cannot be opened inside itself: ImGui could not end it.
imtest.frame(function()
  ImGui.Begin("outer")
  ImGui.PushID("a")
  ImGui.BeginChild("c")
  t.raises(function() ImGui.Begin("outer") end, "ImGui.Begin: the window is already open")
  t.eq(select("#", ImGui.Begin("outer", false)), 2, "false calls nothing, so refuses nothing")
  t.eq(ImGui.Begin("", false), false)
  ImGui.EndChild()
  ImGui.PopID()
  ImGui.End()
  ImGui.Begin("outer")
  t.eq(imtest.stacks().window, "outer", "appending after the window ended is fine")
  ImGui.End()
end)

-- ImGui cuts a child window's name to its text buffer: inside a child with a long name, another child's
-- name would be that child's own.
imtest.frame(function()
  ImGui.Begin("long")
  ImGui.BeginChild(string.rep("x", 5000))
  ImGui.Columns(2)
  t.raises(function() ImGui.BeginChildFrame(1, 10, 10) end, "ImGui.BeginChildFrame: the window is already open")
  t.raises(function() ImGui.BeginChild("y") end, "ImGui.BeginChild: the window is already open")
  t.eq(ImGui.GetColumnsCount(), 2)
  ImGui.EndChild()
  ImGui.End()
end)

-- A child frame opened by identifier right in the frame's own window keeps that window alive.
imtest.frame(function()
  ImGui.BeginChildFrame(5, 10, 10)
  ImGui.EndChildFrame()
end)
imtest.frame(function()
  ImGui.BeginChildFrame(5, 10, 10)
end)
imtest.frame(function() t.eq(imtest.stacks().depth, 1) end)

-- Shared stacks pushed before a Begin may be popped inside the window, as ImGui allows.
imtest.frame(function()
  ImGui.PushStyleColor(ImGuiCol.WindowBg, 1, 0, 0, 1)
  ImGui.PushFont(nil)
  ImGui.Begin("styled")
  ImGui.PopStyleColor()
  ImGui.PopFont()
  ImGui.End()
  t.eq(imtest.stacks().colors, 0)
end)

-- Each font pushes its texture on the drawing of the window it was pushed in and pops it from the
-- current window's: a window that began with one texture gives up one, then refuses (ImGui aborts).
imtest.frame(function()
  ImGui.PushFont(nil)
  ImGui.PushFont(nil)
  ImGui.Begin("fonts")
  ImGui.PopFont()
  t.raises(function() ImGui.PopFont() end, "ImGui.PopFont: the fonts left were pushed in other windows")
  ImGui.End()
  ImGui.PopFont()
  t.eq(imtest.stacks().fonts, 0)
end)

-- End and EndChild close what is still open in their window.
imtest.frame(function()
  ImGui.Begin("open inside")
  ImGui.PushID("x")
  ImGui.PushStyleColor(ImGuiCol.Text, 1, 1, 1, 1)
  ImGui.PushFont(nil)
  ImGui.BeginGroup()
  ImGui.PushItemWidth(10)
  ImGui.PushTextWrapPos(20)
  ImGui.PushAllowKeyboardFocus(false)
  ImGui.PushClipRect(0, 0, 10, 10, false)
  ImGui.BeginChild("c")
  ImGui.PushID(1)
  ImGui.PushFont(nil)
  ImGui.EndChild()
  ImGui.End()
  local s = imtest.stacks()
  t.eq(s.depth, 1)
  t.eq(s.colors, 0)
  t.eq(s.fonts, 0)
  t.eq(s.groups, 0)
  t.eq(s.itemFlags, 1)
end)

-- A script that leaves windows and stacks open, or fails inside them, is recovered after it ends,
-- and the next frame renders.
local before
imtest.frame(function() before = imtest.stacks() end)
imtest.frame(function()
  ImGui.PushStyleColor(ImGuiCol.Text, 1, 0, 0, 1)
  ImGui.PushID("level")
  ImGui.Begin("left open")
  ImGui.PushID("x")
  ImGui.PushFont(ImGui.GetFont())
  ImGui.PushStyleColor(ImGuiCol.Button, 1, 0, 0, 1)
  ImGui.BeginChild("child left open")
  ImGui.PushItemWidth(3)
end)
t.check(string.find(imtest.recovered(), "PopID", 1, true), imtest.recovered())
t.check(string.find(imtest.recovered(), "PopFont", 1, true), imtest.recovered())
local failure = t.raises(function()
  imtest.frame(function()
    ImGui.Begin("failing")
    ImGui.PushID(7)
    error("script failed")
  end)
end, "script failed")
imtest.frame(function()
  local s = imtest.stacks()
  for _, k in ipairs({"depth", "ids", "colors", "fonts", "groups", "itemFlags", "itemWidths", "clipRects"}) do
    t.eq(s[k], before[k], k)
  end
  t.eq(ImGui.Begin("left open"), true)
  ImGui.End()
end)

-- Pops and ends never reach below what a script's scope began with (nested scope in C++ tests).
imtest.frame(function()
  t.raises(function() ImGui.PopFont() end, "ImGui.PopFont")
  t.eq(imtest.stacks().depth, 1)
end)

-- Values beyond ImGui's ranges and ends of what is not open raise errors naming the function and the
-- value, where ImGui aborts; the frame still renders, and so does the next.
t.cases({
  {function() ImGui.IsMouseDown(7) end, "ImGui.IsMouseDown: no mouse button 7"},
  {function() ImGui.SetMouseCursor(20) end, "ImGui.SetMouseCursor: no mouse cursor 20"},
  {function() ImGui.Columns(0) end, "ImGui.Columns: count 0"},
  {function() ImGui.Columns(2) ImGui.SetColumnWidth(5, 10) end, "ImGui.SetColumnWidth: no column 5 (2 columns)"},
  {function() ImGui.SetKeyboardFocusHere(-2) end, "ImGui.SetKeyboardFocusHere: offset -2"},
  {function() ImGui.EndMenu() end, "ImGui.EndMenu: the current window is not a menu"},
  {function() ImGui.BeginTabBar("t") ImGui.EndTabItem() end, "ImGui.EndTabItem: no tab item was begun"},
  {function() ImGui.EndPopup() end, "ImGui.EndPopup: the current window is not a popup"},
  {function() ImGui.EndMenuBar() end, "ImGui.EndMenuBar: no menu bar was begun in this window"},
  {function() ImGui.EndMainMenuBar() end, "ImGui.EndMainMenuBar: the current window is not a main menu bar"},
  {function() ImGui.EndTooltip() end, "ImGui.EndTooltip: the current window is not a tooltip"},
  {function() ImGui.EndTabBar() end, "ImGui.EndTabBar: no tab bar was begun in this window"},
}, function(call, text)
  t.raises(function() imtest.frame(function() ImGui.Begin("w") ImGui.Text("x") call() end) end, text)
  imtest.frame(function() t.eq(imtest.stacks().depth, 1, "the next frame renders") end)
end)
