-- Text, buttons and widgets of one value, driven through real frames; text read through ImGui's log.


local function frame(draw)
  local results, rect
  imtest.frame(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(500, 400)
    ImGui.Begin("w")
    results = {draw()}
    local x1, y1 = ImGui.GetItemRectMin()
    local x2, y2 = ImGui.GetItemRectMax()
    rect = {x1, y1, x2, y2}
    ImGui.End()
  end)
  return results, rect
end

-- The text draw() logs, in the window "w".
local function shown(draw)
  local text
  frame(function() text = imtest.captured(draw) end)
  return text
end

-- Draws a widget, clicks its centre (offset by dx), and returns the results of the frame in which
-- the button is released, and of the frame in which it went down.
local function click(draw, dx)
  for i = 1, 20 do frame(draw) end -- no double click with an earlier press
  local _, rect = frame(draw)
  imtest.click((rect[1] + rect[3]) / 2 + (dx or 0), (rect[2] + rect[4]) / 2)
  local down = frame(draw)
  local up = frame(draw)
  return up, down
end

-- Text: per-cent signs never read values.
t.cases({
  {"plain", "plain"}, {"100%", "100%"}, {"%%", "%"}, {"%s%n", "%s%n"}, {"a%%b%d", "a%b%d"},
}, function(text, expected)
  t.eq(shown(function() ImGui.Text(text) end), expected)
  t.eq(shown(function() ImGui.TextDisabled(text) end), expected)
  t.eq(shown(function() ImGui.TextWrapped(text) end), expected)
  t.eq(shown(function() ImGui.TextColored(1, 0, 0, 1, text) end), expected)
end)
t.eq(shown(function() ImGui.TextUnformatted("%%") end), "%%", "TextUnformatted shows any text literally")
t.eq(shown(function() ImGui.TextUnformatted("abc", "c") end), "ab")
t.eq(shown(function() ImGui.TextUnformatted("abc", "x") end), "abc")
t.eq(shown(function() ImGui.LabelText("label", "%d") end), "%d label")
t.eq(shown(function() ImGui.Value("v", 2.5) end), "v: 3")
t.eq(shown(function() ImGui.Value("v", 2.5, "%.2f") end), "v: 2.50")
t.eq(shown(function() ImGui.Value("v", 2.5, "%s") end), "v: 2.500", "an unfit format falls back")
t.eq(shown(function() ImGui.Value("v", true) end), "v: true")
t.check(string.find(shown(function() ImGui.BulletText("b%") end), "b%", 1, true))
t.eq(shown(function() ImGui.SmallButton(5) end), "[ 5 ]", "a one-form name takes a number as its text")
t.raises(function() imtest.frame(function() ImGui.Button(5) end) end,
  "sol: no matching function call takes this number of arguments and the specified types")
t.eq(shown(function() ImGui.SliderAngle("a", 0) end), "{ 0 deg } a")
t.check(string.find(shown(function() ImGui.DragFloat("d", 1, 1, 0, 0, "%s%n") end), "1.000", 1, true),
  "an unfit display format is replaced by the default")
t.check(string.find(shown(function() ImGui.DragFloat("d", 1, 1, 0, 0, "%5.1f%%") end), "1.0%", 1, true))
t.eq(shown(function() ImGui.Combo("c", 1, "Red\0Green\0Blue\0") end), "{ Green } c")

-- Buttons and check boxes: pressed in the frame the click is released.
local up = click(function() return ImGui.Button("b") end)
t.eq(up[1], true)
up = click(function() return ImGui.Button("sized", 80, 30) end)
t.eq(up[1], true)
local _, rect = frame(function() return ImGui.Button("sized", 80, 30) end)
t.eq(rect[3] - rect[1], 80)
up = click(function() return ImGui.Checkbox("c", false) end)
t.eq(up[1], true, "the new value")
t.eq(up[2], true, "pressed")
t.eq(frame(function() return ImGui.Checkbox("c", true) end)[2], false)
up = click(function() return ImGui.RadioButton("r", 1, 2) end)
t.eq(up[1], 2)
t.eq(up[2], true)
up = click(function() return ImGui.RadioButton("q", false) end)
t.eq(up[1], true)
up = click(function() return ImGui.InvisibleButton("i", 20, 20) end)
t.eq(up[1], true)
up = click(function() return ImGui.ArrowButton("a", ImGuiDir.Left) end)
t.eq(up[1], true)
local _, bar = frame(function() ImGui.ProgressBar(0.5) end)
local avail
frame(function() avail = ImGui.GetContentRegionAvail() end)
t.eq(bar[3] - bar[1], avail, "the bar spans the available width")

-- Selectables give the new state; collapsing headers with a close button.
up = click(function() return ImGui.Selectable("s", false) end)
t.eq(up[1], true)
t.eq(#up, 1)
t.eq(frame(function() return ImGui.Selectable("plain") end)[1], false)
local header = frame(function() return ImGui.CollapsingHeader("h", true) end)
t.eq(header[1], true)
t.eq(header[2], false, "closed until opened")
t.eq(#frame(function() return ImGui.CollapsingHeader("h2") end), 1)
-- The close button sits at the right end of the header.
up = click(function() return ImGui.CollapsingHeader("h", true) end, 235)
t.eq(up[1], false, "closed by its button")

-- Numbers: step buttons, drags within rounded limits, 64-bit doubles, 32-bit floats.
local int = frame(function() return ImGui.InputInt("i", 7) end)
t.eq(int[1], 7)
t.eq(int[2], false)
-- "+" is the last square of the field's row, "-" the one before it; Ctrl makes the fast step.
local row
frame(function()
  local x, y = ImGui.GetCursorScreenPos()
  row = {x = x, y = y, w = ImGui.CalcItemWidth(), h = ImGui.GetFrameHeight()}
  ImGui.InputInt("i", 7)
end)
local function stepOnce(value, ctrl)
  imtest.ctrl(ctrl)
  imtest.click(row.x + row.w - row.h / 2, row.y + row.h / 2)
  frame(function() return ImGui.InputInt("i", value) end)
  local out = frame(function() return ImGui.InputInt("i", value) end)
  imtest.ctrl(false)
  return out
end
local stepped = stepOnce(7, false)
t.eq(stepped[1], 8)
t.eq(stepped[2], true)
t.eq(stepOnce(7, true)[1], 107)
up = frame(function() return ImGui.InputDouble("x", 0.1) end)
t.eq(up[1], 0.1, "doubles stay 64-bit")
up = frame(function() return ImGui.InputFloat("f", 0.1) end)
t.eq(up[1], 0.10000000149011612)
up = frame(function() return ImGui.SliderFloat("s", 0.1, 0, 1) end)
t.eq(up[1], 0.10000000149011612)
t.eq(up[2], false)
up = frame(function() return ImGui.SliderAngle("a", 1) end)
t.near(up[1], 1, 1e-6, "radians in and out")

-- DragInt at speed 0.5 between the rounded limits 2 and 10.
local function drag(draw, dx)
  for i = 1, 20 do frame(draw) end -- no double click with an earlier press
  local _, rr = frame(draw)
  local cx, cy = (rr[1] + rr[3]) / 2, (rr[2] + rr[4]) / 2
  imtest.mouse(cx, cy, true)
  frame(draw)
  local value
  for i = 1, 8 do
    imtest.mouse(cx + dx * i / 8, cy, true)
    value = frame(draw)[1]
  end
  imtest.mouse(cx + dx, cy, false)
  frame(draw)
  return value
end
t.eq(drag(function() return ImGui.DragInt("d", 5, 0.5, 1.6, 9.5) end, 400), 10)
t.eq(drag(function() return ImGui.DragInt("d", 5, 0.5, 1.6, 9.5) end, -400), 2)

-- Text input: typed into, the new text comes back; the script's string is unchanged.
local text = "abc"
up = click(function() return ImGui.InputText("t", text, 64) end)
imtest.chars("d")
local typed = frame(function() return ImGui.InputText("t", text, 64) end)
t.eq(typed[1], "abcd")
t.eq(typed[2], true)
t.eq(text, "abc")
-- Buffers never overflow; texts are cut at the buffer's size and at a UTF-8 boundary.
t.cases({
  {"abc", 0, ""}, {"abc", -5, ""}, {string.rep("x", 100), 8, "xxxxxxx"}, {"aé", 3, "a"}, {"aé", 4, "aé"},
}, function(value, size, expected)
  local out = frame(function() return ImGui.InputText("cut", value, size) end)
  t.eq(out[1], expected)
  out = frame(function() return ImGui.InputTextMultiline("cutm", value, size, 100, 50) end)
  t.eq(out[1], expected)
  out = frame(function() return ImGui.InputTextWithHint("cuth", "hint", value, size) end)
  t.eq(out[1], expected)
end)
t.eq(frame(function() return ImGui.InputText("cb", "x", 8, ImGuiInputTextFlags.CallbackResize) end)[1], "x",
  "a callback flag without a callback is dropped")
t.eq(frame(function() return ImGui.InputTextMultiline("m", "x", 8) end)[1], "x")

-- Combo over a string: items without a final zero still end at the string's end.
t.eq(shown(function() ImGui.Combo("c", 1, "Red\0Green") end), "{ Green } c")
t.eq(shown(function() ImGui.Combo("c", 2, "Red\0Green") end), "c", "index 2 is past the two items")
local combo = frame(function() return ImGui.Combo("c", 1, "Red\0Green\0Blue\0") end)
t.eq(combo[1], 1)
t.eq(combo[2], false)

-- List box frames: a size, or a number of items.
local size = frame(function()
  local w, h
  if ImGui.ListBoxHeader("l", 5, 10) then
    w, h = ImGui.GetWindowSize()
    ImGui.ListBoxFooter()
  end
  return w, h
end)
t.eq(size[1], 5)
t.check(size[2] < 20, "far lower than the default of about seven items")
local five = frame(function()
  local h
  if ImGui.ListBoxHeader("l5", 5) then
    h = ImGui.GetWindowHeight()
    ImGui.ListBoxFooter()
  end
  return h, ImGui.GetTextLineHeightWithSpacing()
end)
t.check(five[1] > 5 * five[2] and five[1] < 6 * five[2], "sized for five items: " .. five[1])

-- Trees: levels left open are closed with their window.
frame(function()
  t.eq(ImGui.TreeNodeEx("n", ImGuiTreeNodeFlags.DefaultOpen), true)
  t.eq(ImGui.TreeNodeEx("m", ImGuiTreeNodeFlags.DefaultOpen, "%s text"), true)
  ImGui.TreePush("p")
  t.eq(imtest.stacks().treeDepth, 3)
  t.raises(function() ImGui.PopID() end, "ImGui.PopID: no ID was pushed in this window")
  ImGui.SetNextItemOpen(true)
  t.eq(ImGui.TreeNode("o"), true)
  t.eq(ImGui.TreeNode("id", "shown%"), false)
  t.check(ImGui.GetTreeNodeToLabelSpacing() > 0)
end)
t.eq(imtest.recovered(), "")
frame(function() t.eq(imtest.stacks().treeDepth, 0) end)

-- Misplaced ends and values ImGui would abort on raise errors.
frame(function()
  t.raises(function() ImGui.EndCombo() end, "ImGui.EndCombo: no combo box was begun by this script")
  t.raises(function() ImGui.ListBoxFooter() end, "ImGui.ListBoxFooter: no list box was begun by this script")
  t.raises(function() ImGui.Button("") end, "ImGui.Button: an empty label")
  t.raises(function() ImGui.InvisibleButton("z", 0, 10) end, "ImGui.InvisibleButton: an invisible button needs a size")
  t.raises(function() ImGui.ArrowButton("z", ImGuiDir.None) end, "ImGui.ArrowButton: no direction -1")
  t.raises(function() ImGui.BeginCombo("z", "p", ImGuiComboFlags.NoArrowButton + ImGuiComboFlags.NoPreview) end,
    "ImGui.BeginCombo: flags 96 hide both")
  t.raises(function() ImGui.BeginCombo("z", "p", ImGuiComboFlags.HeightSmall + ImGuiComboFlags.HeightLarge) end,
    "choose two heights")
  ImGui.SliderFloat("huge", 0, -1e30, 1e30)
  ImGui.SliderInt("huge i", 0, -2^31, 2^31)
  ImGui.DragFloat("flags", 0, 1, 0, 0, "%.1f", 17.9)
  ImGui.DragFloat("flags", 0, 1, 0, 0, "%.1f", -1)
end)
-- A combo popup left open is ended after the script.
frame(function() ImGui.BeginCombo("open", "p") end)

-- A window with more than 65,536 vertices of text renders (the renderer takes vertex offsets).
frame(function()
  local long = string.rep("x", 10240)
  ImGui.PushClipRect(-1e6, -1e6, 1e6, 1e6, false) -- nothing is clipped away
  for i = 1, 3 do ImGui.TextUnformatted(long) end
  ImGui.PopClipRect()
end)
t.check(true)

-- Two colour pickers of one label in a window share ImGui's state, and ImGui aborts while one is being
-- dragged: the second raises an error.
local pickerAt
local function pickers(second)
  frame(function()
    ImGui.ColorPicker4("p", {0.5, 0.5, 0.5, 1})
    local x1, y1 = ImGui.GetItemRectMin()
    pickerAt = {x1, y1}
    if second then
      t.raises(function() ImGui.ColorPicker4("p", {0.5, 0.5, 0.5, 1}) end,
        "ImGui.ColorPicker4: a colour editor or picker of this label was already drawn in this window")
      t.raises(function() ImGui.ColorEdit3("p", {0.5, 0.5, 0.5}) end, "ImGui.ColorEdit3: a colour editor")
    end
    ImGui.ColorPicker3("other", {0.5, 0.5, 0.5})
  end)
end
pickers(false)
pickers(false)
imtest.mouse(pickerAt[1] + 20, pickerAt[2] + 20, true)
pickers(true)
imtest.mouse(pickerAt[1] + 30, pickerAt[2] + 30, true)
pickers(true)
imtest.mouse(pickerAt[1] + 30, pickerAt[2] + 30, false)
pickers(false)
