-- The table: exactly the names of the scripted-panel interface, and in canvas coordinates the ten that
-- deal in positions on the screen.

local names = {
  "AlignTextToFramePadding", "ArrowButton", "Begin", "BeginChild", "BeginChildFrame", "BeginCombo",
  "BeginGroup", "BeginMainMenuBar", "BeginMenu", "BeginMenuBar", "BeginPopup", "BeginPopupContextItem",
  "BeginPopupContextVoid", "BeginPopupContextWindow", "BeginPopupModal", "BeginTabBar", "BeginTabItem",
  "BeginTooltip", "Bullet", "BulletText", "Button", "CalcItemWidth", "CalcTextSize",
  "CaptureKeyboardFromApp", "CaptureMouseFromApp", "Checkbox", "CloseCurrentPopup", "CollapsingHeader",
  "ColorConvertHSVtoRGB", "ColorConvertRGBtoHSV", "ColorEdit3", "ColorEdit4", "ColorPicker3",
  "ColorPicker4", "Columns", "Combo", "DockSpace", "DragFloat", "DragFloat2", "DragFloat3", "DragFloat4",
  "DragInt", "DragInt2", "DragInt3", "DragInt4", "Dummy", "End", "EndChild", "EndChildFrame", "EndCombo",
  "EndGroup", "EndMainMenuBar", "EndMenu", "EndMenuBar", "EndPopup", "EndTabBar", "EndTabItem",
  "EndTooltip", "GetClipboardText", "GetColumnIndex", "GetColumnOffset", "GetColumnWidth",
  "GetColumnsCount", "GetContentRegionAvail", "GetContentRegionMax", "GetCursorPos", "GetCursorPosX",
  "GetCursorPosY", "GetCursorScreenPos", "GetCursorStartPos", "GetFont", "GetFontSize",
  "GetFontTexUvWhitePixel", "GetFrameCount", "GetFrameHeight", "GetFrameHeightWithSpacing", "GetID",
  "GetItemRectMax", "GetItemRectMin", "GetItemRectSize", "GetKeyIndex", "GetMouseCursor",
  "GetMouseDragDelta", "GetMousePos", "GetMousePosOnOpeningCurrentPopup", "GetScrollMaxX", "GetScrollMaxY",
  "GetScrollX", "GetScrollY", "GetStyleColorName", "GetStyleColorVec4", "GetTextLineHeight",
  "GetTextLineHeightWithSpacing", "GetTime", "GetTreeNodeToLabelSpacing", "GetWindowContentRegionMax",
  "GetWindowContentRegionMin", "GetWindowContentRegionWidth", "GetWindowDockID", "GetWindowDpiScale",
  "GetWindowHeight", "GetWindowPos", "GetWindowSize", "GetWindowWidth", "Indent", "InputDouble",
  "InputFloat", "InputFloat2", "InputFloat3", "InputFloat4", "InputInt", "InputInt2", "InputInt3",
  "InputInt4", "InputText", "InputTextMultiline", "InputTextWithHint", "InvisibleButton",
  "IsAnyItemActive", "IsAnyItemFocused", "IsAnyItemHovered", "IsAnyMouseDown", "IsItemActivated",
  "IsItemActive", "IsItemClicked", "IsItemDeactivated", "IsItemDeactivatedAfterEdit", "IsItemEdited",
  "IsItemFocused", "IsItemHovered", "IsItemToggledOpen", "IsItemVisible", "IsMouseClicked",
  "IsMouseDoubleClicked", "IsMouseDown", "IsMouseDragging", "IsMouseHoveringRect", "IsMouseReleased",
  "IsPopupOpen", "IsRectVisible", "IsWindowAppearing", "IsWindowCollapsed", "IsWindowDocked",
  "IsWindowFocused", "IsWindowHovered", "LabelText", "ListBox", "ListBoxFooter", "ListBoxHeader",
  "LogButtons", "LogFinish", "LogText", "LogToClipboard", "LogToFile", "LogToTTY", "MenuItem", "NewLine",
  "NextColumn", "OpenPopup", "OpenPopupOnItemClick", "PopAllowKeyboardFocus", "PopButtonRepeat",
  "PopClipRect", "PopFont", "PopID", "PopItemWidth", "PopStyleColor", "PopTextWrapPos", "ProgressBar",
  "PushAllowKeyboardFocus", "PushButtonRepeat", "PushClipRect", "PushFont", "PushID", "PushItemWidth",
  "PushStyleColor", "PushTextWrapPos", "RadioButton", "ResetMouseDragDelta", "SameLine", "Selectable",
  "Separator", "SetClipboardText", "SetColumnOffset", "SetColumnWidth", "SetCursorPos", "SetCursorPosX",
  "SetCursorPosY", "SetCursorScreenPos", "SetItemAllowOverlap", "SetItemDefaultFocus",
  "SetKeyboardFocusHere", "SetMouseCursor", "SetNextItemOpen", "SetNextItemWidth", "SetNextWindowBgAlpha",
  "SetNextWindowCollapsed", "SetNextWindowContentSize", "SetNextWindowDockID", "SetNextWindowFocus",
  "SetNextWindowPos", "SetNextWindowSize", "SetNextWindowSizeConstraints", "SetScrollFromPosX",
  "SetScrollFromPosY", "SetScrollHereX", "SetScrollHereY", "SetScrollX", "SetScrollY", "SetTabItemClosed",
  "SetTooltip", "SetWindowCollapsed", "SetWindowFocus", "SetWindowFontScale", "SetWindowPos",
  "SetWindowSize", "SliderAngle", "SliderFloat", "SliderFloat2", "SliderFloat3", "SliderFloat4",
  "SliderInt", "SliderInt2", "SliderInt3", "SliderInt4", "SmallButton", "Spacing", "Text", "TextColored",
  "TextDisabled", "TextUnformatted", "TextWrapped", "TreeNode", "TreeNodeEx", "TreePush", "Unindent",
  "VSliderFloat", "VSliderInt", "Value",
}
t.eq(#names, 239)
local expected = {}
for _, name in ipairs(names) do expected[name] = true end
local count = 0
for name, value in pairs(ImGui) do
  count = count + 1
  t.check(expected[name], "an entry beyond the interface: " .. tostring(name))
  t.eq(type(value), "function", name)
end
t.eq(count, #names, "every name, each once")

-- The ten canvas names, with the origin at (100, 100) and the mouse at ImGui's (150, 160).
imtest.origin(100, 100)
imtest.mouse(150, 160, false)
imtest.frame(function()
  ImGui.SetNextWindowPos(0, 0, ImGuiCond.Always, 0.5, 0)
  t.eq(imtest.nextWindow().pos[1], 100, "SetNextWindowPos")
  t.eq(imtest.nextWindow().pos[2], 100)
  ImGui.SetNextWindowPos(-50, -50)
  ImGui.SetNextWindowSize(200, 200)
  ImGui.Begin("canvas")
  local x, y = ImGui.GetWindowPos()
  t.eq(x, -50, "GetWindowPos")
  t.eq(y, -50)
  ImGui.SetCursorScreenPos(30, 40)
  x, y = ImGui.GetCursorScreenPos()
  t.eq(x, 30, "SetCursorScreenPos and GetCursorScreenPos")
  t.eq(y, 40)
  x, y = ImGui.GetCursorPos()
  t.eq(x, 80, "the window-local cursor: 30 - (-50)")
  ImGui.Button("b", 30, 30)
  x, y = ImGui.GetItemRectMin()
  t.eq(x, 30, "GetItemRectMin")
  t.eq(y, 40)
  x, y = ImGui.GetItemRectMax()
  t.eq(x, 60, "GetItemRectMax")
  t.eq(y, 70)
  x, y = ImGui.GetMousePos()
  t.eq(x, 50, "GetMousePos")
  t.eq(y, 60)
  t.eq(ImGui.IsMouseHoveringRect(45, 55, 55, 65), true, "IsMouseHoveringRect")
  t.eq(ImGui.IsMouseHoveringRect(145, 155, 155, 165, false), false)
  ImGui.OpenPopup("p")
  if ImGui.BeginPopup("p") then
    x, y = ImGui.GetMousePosOnOpeningCurrentPopup()
    t.eq(x, 50, "GetMousePosOnOpeningCurrentPopup")
    t.eq(y, 60)
    ImGui.EndPopup()
  else
    t.check(false, "the popup opened")
  end
  ImGui.SetWindowPos(-40, -30)
  ImGui.End()
end)
imtest.frame(function()
  ImGui.Begin("canvas")
  local x, y = ImGui.GetWindowPos()
  t.eq(x, -40, "SetWindowPos")
  t.eq(y, -30)
  ImGui.End()
end)
imtest.origin(0, 0)
