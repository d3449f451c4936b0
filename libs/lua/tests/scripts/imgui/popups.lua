-- Popups and context menus, driven through real frames.

local function center(rect)
  return (rect[1] + rect[3]) / 2, (rect[2] + rect[4]) / 2
end

-- A window with the button "target", and the context popup of `popup` after it. Returns whether the
-- popup was open in the frame; keeps the button's rectangle.
local targetAt
local function target(popup)
  return imtest.frame(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(300, 200)
    ImGui.Begin("popups")
    ImGui.Button("target", 100, 30)
    local x1, y1 = ImGui.GetItemRectMin()
    local x2, y2 = ImGui.GetItemRectMax()
    targetAt = {x1, y1, x2, y2}
    local open = popup()
    if open then ImGui.EndPopup() end
    ImGui.End()
    return open
  end)
end

-- The context popup of the last item opens when the right button is released over it, not the left.
local function contextItem() return ImGui.BeginPopupContextItem() end
imtest.mouse(-100, -100, false)
t.eq(target(contextItem), false)
t.eq(target(contextItem), false)
imtest.click(center(targetAt))
t.eq(target(contextItem), false)
t.eq(target(contextItem), false, "a left click does not open it")
imtest.click(targetAt[1] + 5, targetAt[2] + 5, ImGuiMouseButton.ImGuiMouseButton_Right)
t.eq(target(contextItem), false, "pressed, not yet released")
t.eq(target(contextItem), true, "released over the item: open")
t.eq(target(contextItem), true, "and open in the next frame")
imtest.click(290, 190)
target(contextItem)
target(contextItem)
t.eq(target(contextItem), false, "a click elsewhere closes it")

-- With flags 0 the left button opens it; a named popup; the opening mouse position.
local function leftNamed() return ImGui.BeginPopupContextItem("named", ImGuiPopupFlags.MouseButtonLeft) end
imtest.click(center(targetAt))
target(leftNamed)
t.eq(target(leftNamed), true, "the left button opens it with flags 0")
local mx, my = center(targetAt)
t.eq(target(function()
  ImGui.SetNextWindowPos(150, 0) -- away from the mouse, so that it stays open
  local open = ImGui.BeginPopupContextItem("named", 0)
  if open then
    local x, y = ImGui.GetMousePosOnOpeningCurrentPopup()
    t.eq(x, mx, "where the popup was opened")
    t.eq(y, my)
  end
  return open
end), true)

-- OpenPopupOnItemClick opens the popup of the name given, on the right button by default.
imtest.click(center(targetAt))
target(function() ImGui.OpenPopupOnItemClick("ctx") return false end)
target(function() ImGui.OpenPopupOnItemClick("ctx") return false end)
target(function() t.eq(ImGui.IsPopupOpen("ctx"), false, "not on the left button") return false end)
imtest.click(targetAt[1] + 5, targetAt[2] + 5, 1)
target(function() ImGui.OpenPopupOnItemClick("ctx") return false end)
target(function() ImGui.OpenPopupOnItemClick("ctx") return false end)
target(function()
  t.eq(ImGui.IsPopupOpen("ctx"), true, "opened by the right button")
  ImGui.CloseCurrentPopup() -- in no popup: nothing to close
  return ImGui.BeginPopup("ctx")
end)

-- The window's and the void's context popups: a right click on the window's empty space, and outside
-- every window.
imtest.click(200, 150, 1)
local function contextWindow() return ImGui.BeginPopupContextWindow() end
target(contextWindow)
t.eq(target(contextWindow), true, "a right click on the window")
imtest.click(500, 500, 1)
local function contextVoid() return ImGui.BeginPopupContextVoid("void", 1) end
target(contextVoid)
t.eq(target(contextVoid), true, "a right click outside every window")
target(function() ImGui.CloseCurrentPopup() return false end)

-- Mistakes on which ImGui aborts.
imtest.frame(function()
  ImGui.Begin("w")
  ImGui.Text("no identifier")
  t.raises(function() ImGui.BeginPopupContextItem() end,
    "ImGui.BeginPopupContextItem: the last item has no identifier (give the popup one)")
  t.raises(function() ImGui.OpenPopupOnItemClick() end, "ImGui.OpenPopupOnItemClick: the last item has no")
  t.cases({
    {"BeginPopupContextItem", 7}, {"BeginPopupContextWindow", 31}, {"BeginPopupContextVoid", -1},
    {"OpenPopupOnItemClick", 5 + ImGuiPopupFlags.NoOpenOverItems},
  }, function(name, flags)
    t.raises(function() ImGui[name]("p", flags) end, "ImGui." .. name .. ": flags " .. flags .. " name mouse button")
  end)
  t.raises(function() ImGui.IsPopupOpen("p", ImGuiPopupFlags.AnyPopupLevel) end,
    "ImGui.IsPopupOpen: flags 256 search every level for a named popup")
  t.eq(ImGui.IsPopupOpen("", ImGuiPopupFlags.AnyPopup), false)
  t.raises(function() ImGui.EndPopup() end, "ImGui.EndPopup: the current window is not a popup")
  ImGui.End()
  t.raises(function() ImGui.EndPopup() end, "ImGui.EndPopup: no popup was begun by this script")
  t.raises(function() ImGui.BeginPopupModal("") end, "ImGui.BeginPopupModal: a modal popup needs a name")
  t.raises(function() ImGui.Begin("##Popup_0000002a") end, "ImGui.Begin: the name is one ImGui gives its own")
  t.raises(function() ImGui.Begin("##Tooltip_00") end, "ImGui.Begin: the name is one ImGui gives its own")
  t.raises(function() ImGui.BeginPopupModal("##Menu_00") end, "the name is one ImGui gives its own")
end)

-- A window begun in this frame as a child cannot be begun again as another kind: ImGui would append to
-- it with its first flags.
imtest.frame(function()
  ImGui.Begin("parent")
  ImGui.BeginChild("c")
  local child = imtest.stacks().window
  ImGui.EndChild()
  ImGui.End()
  t.raises(function() ImGui.Begin(child) end, "ImGui.Begin: the window was begun as another kind of window")
end)

-- Popups begun, closed while drawn, nested, left open.
imtest.mouse(40, 50, false)
imtest.frame(function()
  local depth = imtest.stacks().depth
  t.eq(ImGui.BeginPopup("p"), false, "not open")
  ImGui.OpenPopup("p")
  t.eq(ImGui.IsPopupOpen("p"), true)
  t.eq(ImGui.BeginPopup("p"), true)
  t.raises(function() ImGui.End() end, "ImGui.End: the current window is a popup")
  ImGui.OpenPopup("inner")
  t.eq(ImGui.BeginPopup("inner", ImGuiWindowFlags.NoTitleBar + ImGuiWindowFlags.ChildWindow), true)
  t.eq(imtest.stacks().depth, depth + 2)
  ImGui.EndPopup()
  ImGui.CloseCurrentPopup()
  -- ImGui reads the closed popup's record here and aborts.
  local x, y = ImGui.GetMousePosOnOpeningCurrentPopup()
  t.eq(x, 40, "where the mouse was when the popup opened")
  t.eq(y, 50)
  ImGui.EndPopup()
  t.eq(ImGui.IsPopupOpen("p"), false, "closed")
  t.eq(imtest.stacks().depth, depth)
  ImGui.OpenPopup("left open")
  ImGui.BeginPopup("left open")
  ImGui.PushID("x")
end)
imtest.frame(function()
  t.eq(imtest.stacks().depth, 1, "the next frame renders")
  t.eq(ImGui.BeginPopup("p"), false)
  t.eq(ImGui.BeginPopup("left open"), true, "a popup left open stays open")
  ImGui.CloseCurrentPopup()
  ImGui.EndPopup()
end)

-- Modal popups: the open flag is passed, never returned; false closes the popup.
imtest.frame(function()
  ImGui.OpenPopup("modal")
  t.eq(select("#", ImGui.BeginPopupModal("modal")), 1)
  t.eq(imtest.stacks().window, "modal")
  ImGui.EndPopup()
  t.eq(select("#", ImGui.BeginPopupModal("modal", true)), 1)
  ImGui.EndPopup()
  t.eq(ImGui.BeginPopupModal("modal", true, ImGuiWindowFlags.NoTitleBar), true)
  ImGui.EndPopup()
  t.eq(ImGui.IsPopupOpen("modal"), true)
  t.eq(ImGui.BeginPopupModal("modal", false), false, "an open flag of false closes it")
  t.eq(ImGui.IsPopupOpen("modal"), false)
  t.eq(imtest.stacks().depth, 1)
end)

-- The window of an open popup cannot be begun as a plain window or a child in a later frame while the
-- popup stays open: ImGui would find an open popup whose window is none, and abort where it looks
-- through them (focusing a window does).
imtest.frame(function()
  ImGui.OpenPopup("shared")
  t.eq(ImGui.BeginPopupModal("shared"), true)
  ImGui.OpenPopup("parent/00000001") -- the name of the child frame of identifier 1 in "parent"
  t.eq(ImGui.BeginPopupModal("parent/00000001"), true)
  ImGui.EndPopup()
  ImGui.EndPopup()
end)
imtest.frame(function()
  t.raises(function() ImGui.Begin("shared") end, "ImGui.Begin: the window is an open popup")
  ImGui.Begin("parent")
  t.raises(function() ImGui.BeginChildFrame(1, 10, 10) end, "ImGui.BeginChildFrame: the window is an open popup")
  ImGui.End()
  ImGui.SetWindowFocus("parent")
end)
imtest.frame(function() t.eq(imtest.stacks().depth, 1, "the next frame renders") end)

-- A window or tooltip that appears outside a modal popup in the frame in which the modal first appears:
-- ImGui places it behind the modal, and aborts when the modal was not yet active in the frame before.
imtest.frame(function()
  ImGui.OpenPopup("confirm")
  t.eq(ImGui.BeginPopupModal("confirm"), true)
  ImGui.Text("sure?")
  ImGui.EndPopup()
  t.eq(ImGui.Begin("appears with the modal"), true)
  ImGui.End()
  ImGui.BeginTooltip()
  ImGui.EndTooltip()
  ImGui.SetTooltip("so does this")
end)
imtest.frame(function()
  t.eq(ImGui.BeginPopupModal("confirm"), true, "the modal stays open")
  ImGui.CloseCurrentPopup()
  ImGui.EndPopup()
  ImGui.Begin("appears with the modal")
  ImGui.End()
end)
-- The same for an open modal that was not drawn in the last frame (one that takes no focus stays open).
imtest.frame(function()
  ImGui.Text("here")
  ImGui.OpenPopup("quiet")
  ImGui.BeginPopupModal("quiet", true, ImGuiWindowFlags.NoFocusOnAppearing + ImGuiWindowFlags.NoNav)
  ImGui.EndPopup()
end)
imtest.frame(function() ImGui.Text("the modal is not drawn") end)
imtest.frame(function()
  t.eq(ImGui.IsPopupOpen("quiet"), true)
  t.eq(ImGui.Begin("appears while it is open"), true)
  ImGui.End()
end)
