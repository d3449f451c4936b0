-- The queries about items and the mouse, keyboard focus, the mouse cursor and capture.

-- A window at ImGui's (0, 0) with a button at its cursor; `query` runs right after the button.
local buttonAt
local function withButton(query)
  return imtest.frame(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(200, 200)
    ImGui.Begin("queries")
    ImGui.Button("button", 80, 30)
    local x1, y1 = ImGui.GetItemRectMin()
    local x2, y2 = ImGui.GetItemRectMax()
    buttonAt = {x1, y1, x2, y2}
    local results = {query()}
    ImGui.End()
    return unpack(results)
  end)
end

-- The item queries over a click on the button.
local function itemState()
  return {
    hovered = ImGui.IsItemHovered(), active = ImGui.IsItemActive(), clicked = ImGui.IsItemClicked(),
    activated = ImGui.IsItemActivated(), deactivated = ImGui.IsItemDeactivated(),
    visible = ImGui.IsItemVisible(), anyHovered = ImGui.IsAnyItemHovered(), anyActive = ImGui.IsAnyItemActive(),
    mouseDown = ImGui.IsMouseDown(0), mouseClicked = ImGui.IsMouseClicked(0),
    mouseReleased = ImGui.IsMouseReleased(0), anyDown = ImGui.IsAnyMouseDown(),
  }
end
imtest.mouse(-100, -100, false)
local s = withButton(itemState)
s = withButton(itemState)
t.eq(s.visible, true)
t.eq(s.hovered, false)
t.eq(s.anyHovered, false)
local w, h = withButton(ImGui.GetItemRectSize)
t.eq(w, 80)
t.eq(h, 30)
local x, y = (buttonAt[1] + buttonAt[3]) / 2, (buttonAt[2] + buttonAt[4]) / 2
imtest.mouse(x, y, false)
withButton(itemState)
imtest.click(x, y)
s = withButton(itemState)
t.cases({
  {"hovered", true}, {"active", true}, {"clicked", true}, {"activated", true}, {"anyActive", true},
  {"mouseDown", true}, {"mouseClicked", true}, {"anyDown", true}, {"mouseReleased", false},
}, function(k, v) t.eq(s[k], v, "the frame of the press: " .. k) end)
s = withButton(itemState)
t.cases({
  {"active", false}, {"clicked", false}, {"deactivated", true}, {"mouseDown", false}, {"mouseReleased", true},
  {"anyDown", false},
}, function(k, v) t.eq(s[k], v, "the frame of the release: " .. k) end)
t.eq(withButton(function() return ImGui.IsItemHovered(ImGuiHoveredFlags.AnyWindow + ImGuiHoveredFlags.RootWindow) end),
  true, "the flags of window queries are dropped")
t.eq(withButton(function() return ImGui.IsItemClicked(ImGuiMouseButton.ImGuiMouseButton_Right) end), false)

-- A double click, a drag and its delta.
for frame = 1, 20 do withButton(ImGui.IsItemHovered) end -- long enough after the last click
imtest.click(x, y)
t.eq(withButton(ImGui.IsMouseDoubleClicked), false, "a first click")
withButton(ImGui.IsMouseDoubleClicked)
imtest.click(x, y)
t.eq(withButton(function() return ImGui.IsMouseDoubleClicked(0) end), true, "a second click soon after")
withButton(ImGui.IsItemHovered)
imtest.mouse(x, y, true)
withButton(ImGui.IsItemHovered)
imtest.mouse(x + 30, y + 20, true)
local dragging, dx, dy = withButton(function()
  local dx, dy = ImGui.GetMouseDragDelta()
  return ImGui.IsMouseDragging(0), dx, dy
end)
t.eq(dragging, true)
t.eq(dx, 30, "the delta from where the button went down")
t.eq(dy, 20)
t.eq(withButton(function() return ImGui.IsMouseDragging(0, 100) end), false, "below a threshold of 100")
t.eq(withButton(function() return ImGui.GetMouseDragDelta(0, 100) end), 0)
dx, dy = withButton(function()
  ImGui.ResetMouseDragDelta()
  return ImGui.GetMouseDragDelta(0)
end)
t.eq(dx, 0, "reset")
t.eq(dy, 0)
t.eq(withButton(function() return ImGui.GetMouseDragDelta(1) end), 0, "the right button is up")
imtest.mouse(-100, -100, false)
withButton(ImGui.IsItemHovered)

-- Mouse buttons, cursors and focus offsets beyond ImGui's ranges raise errors, and the next frame
-- renders.
local depth
t.cases({
  {function() ImGui.IsMouseDown(7) end, "ImGui.IsMouseDown: no mouse button 7"},
  {function() ImGui.IsMouseDown(-1) end, "ImGui.IsMouseDown: no mouse button -1"},
  {function() ImGui.IsMouseReleased(5) end, "ImGui.IsMouseReleased: no mouse button 5"},
  {function() ImGui.IsMouseDoubleClicked(5) end, "ImGui.IsMouseDoubleClicked: no mouse button 5"},
  {function() ImGui.IsMouseClicked(5, true) end, "ImGui.IsMouseClicked: no mouse button 5"},
  {function() ImGui.IsItemClicked(9) end, "ImGui.IsItemClicked: no mouse button 9"},
  {function() ImGui.IsMouseDragging(5) end, "ImGui.IsMouseDragging: no mouse button 5"},
  {function() ImGui.GetMouseDragDelta(5) end, "ImGui.GetMouseDragDelta: no mouse button 5"},
  {function() ImGui.ResetMouseDragDelta(2^31) end, "ImGui.ResetMouseDragDelta: no mouse button 2147483647"},
  {function() ImGui.SetMouseCursor(20) end, "ImGui.SetMouseCursor: no mouse cursor 20"},
  {function() ImGui.SetMouseCursor(-2) end, "ImGui.SetMouseCursor: no mouse cursor -2"},
  {function() ImGui.SetKeyboardFocusHere(-2) end, "ImGui.SetKeyboardFocusHere: offset -2 is below -1"},
}, function(call, text)
  t.raises(function() imtest.frame(function() ImGui.Begin("w") call() end) end, text)
  imtest.frame(function() t.eq(imtest.stacks().depth, 1, "the next frame renders") end)
end)

-- The mouse cursor: the script's choice for this frame.
imtest.frame(function()
  t.eq(ImGui.GetMouseCursor(), ImGuiMouseCursor.Arrow)
  ImGui.SetMouseCursor(ImGuiMouseCursor.Hand)
  t.eq(ImGui.GetMouseCursor(), 7)
  ImGui.SetMouseCursor(ImGuiMouseCursor.None)
  t.eq(imtest.io().mouseCursor, -1)
end)

-- Capturing the mouse and the keyboard for the application, in the next frame.
local function captured(call)
  imtest.frame(function() if call then call() end end)
  return imtest.frame(function() return imtest.io() end)
end
t.eq(captured().wantCaptureMouse, false, "the mouse is over no window")
t.eq(captured(ImGui.CaptureMouseFromApp).wantCaptureMouse, true)
t.eq(captured(function() ImGui.CaptureMouseFromApp(false) end).wantCaptureMouse, false)
t.eq(captured().wantCaptureKeyboard, false)
t.eq(captured(ImGui.CaptureKeyboardFromApp).wantCaptureKeyboard, true)
t.eq(captured(function() ImGui.CaptureKeyboardFromApp(true) end).wantCaptureKeyboard, true)

-- Keyboard focus on the next item (a text field it goes to becomes active for typing), and the default
-- focus of a window that appears.
local function focused(call)
  local focus
  for frame = 1, 3 do
    imtest.frame(function()
      ImGui.Begin("focus")
      if frame == 1 then call() end
      ImGui.InputText("first", "", 16)
      local first = ImGui.IsItemActive()
      ImGui.InputText("second", "", 16)
      focus = first and "first" or ImGui.IsItemActive() and "second" or nil
      ImGui.End()
    end)
  end
  return focus
end
t.eq(focused(function() end), nil)
t.eq(focused(function() ImGui.SetKeyboardFocusHere() end), "first")
t.eq(focused(function() ImGui.SetKeyboardFocusHere(1) end), "second")
focused(function() ImGui.SetKeyboardFocusHere(2^40) end) -- ImGui counts around the window's items
imtest.frame(function()
  ImGui.Begin("focus")
  ImGui.Button("b")
  ImGui.SetItemDefaultFocus()
  ImGui.SetItemAllowOverlap()
  ImGui.SetKeyboardFocusHere(-1)
  ImGui.End()
end)

-- The rectangle queries: IsRectVisible in ImGui's coordinates, IsMouseHoveringRect in the canvas's.
imtest.origin(100, 100)
imtest.mouse(150, 150, false)
imtest.frame(function()
  ImGui.SetNextWindowPos(-100, -100) -- ImGui's (0, 0)
  ImGui.SetNextWindowSize(200, 200)
  ImGui.Begin("rectangles")
  t.eq(ImGui.IsMouseHoveringRect(40, 40, 60, 60), true, "the mouse is at canvas (50, 50)")
  t.eq(ImGui.IsMouseHoveringRect(140, 140, 160, 160), false)
  t.eq(ImGui.IsRectVisible(20, 20, 40, 40), true, "ImGui's coordinates, inside the window")
  t.eq(ImGui.IsRectVisible(300, 300, 320, 320), false, "ImGui's coordinates, outside it")
  t.eq(ImGui.IsRectVisible(-80, -80, -70, -70), false, "no origin is added")
  t.eq(ImGui.IsRectVisible(10, 10), true, "a size at the cursor")
  ImGui.SetCursorPosY(500)
  t.eq(ImGui.IsRectVisible(10, 10), false, "below the window")
  ImGui.End()
end)
imtest.origin(0, 0)

-- The queries about changes of the last item: a header toggled open, a text field focused, edited and
-- left. Each differs from the others in one of these frames.
local headerAt
local function header()
  return imtest.frame(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(200, 200)
    ImGui.Begin("changes")
    local open = ImGui.CollapsingHeader("header")
    local toggled, active = ImGui.IsItemToggledOpen(), ImGui.IsItemActive()
    local x1, y1 = ImGui.GetItemRectMin()
    local x2, y2 = ImGui.GetItemRectMax()
    headerAt = {(x1 + x2) / 2, (y1 + y2) / 2}
    ImGui.End()
    return open, toggled, active
  end)
end
imtest.mouse(-100, -100, false)
header()
t.eq(select(2, header()), false, "not toggled")
imtest.mouse(headerAt[1], headerAt[2], false)
header()
imtest.click(headerAt[1], headerAt[2])
local open, toggled, active = header()
t.eq(open, false, "pressed, not yet released")
t.eq(toggled, false)
t.eq(active, true)
open, toggled, active = header()
t.eq(open, true, "released over the header: open")
t.eq(toggled, true, "IsItemToggledOpen in the frame it opened")
t.eq(active, false)
open, toggled = header()
t.eq(open, true)
t.eq(toggled, false, "only in that frame")
imtest.mouse(-100, -100, false)

local text = ""
local function field(call)
  return imtest.frame(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(200, 200)
    ImGui.Begin("changes")
    if call then call() end
    text = ImGui.InputText("field", text, 16)
    local s = {
      active = ImGui.IsItemActive(), edited = ImGui.IsItemEdited(), focused = ImGui.IsItemFocused(),
      anyFocused = ImGui.IsAnyItemFocused(), deactivated = ImGui.IsItemDeactivated(),
      afterEdit = ImGui.IsItemDeactivatedAfterEdit(),
    }
    ImGui.End()
    return s
  end)
end
local function states(s, expected, label)
  for k, v in pairs(expected) do t.eq(s[k], v, label .. ": " .. k) end
end
states(field(), {active = false, focused = false, anyFocused = false}, "untouched")
field(function() ImGui.SetKeyboardFocusHere() end)
-- ImGui answers IsAnyItemFocused only while keyboard navigation shows its highlight, which the mouse hides.
states(field(), {active = true, edited = false, focused = true, anyFocused = false}, "focused")
imtest.chars("a")
states(field(), {active = true, edited = true, deactivated = false, afterEdit = false}, "typed into")
t.eq(text, "a")
states(field(), {active = true, edited = false}, "the frame after")
imtest.click(150, 150) -- in the window, away from the field
states(field(), {active = false, edited = false, deactivated = true, afterEdit = true, focused = true},
  "the frame of the click that leaves it after an edit")
states(field(), {deactivated = false, afterEdit = false}, "the frame after that")
field(function() ImGui.SetKeyboardFocusHere() end)
states(field(), {active = true}, "focused again")
imtest.click(150, 150)
states(field(), {deactivated = true, afterEdit = false}, "left without an edit")
