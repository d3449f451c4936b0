-- Time and frame count, style colour names, key indices, colour conversion, text size, the clipboard
-- and logging.

-- Time and frames: the headless context steps 1/60 s per frame.
local t1, f1 = imtest.frame(function() return ImGui.GetTime(), ImGui.GetFrameCount() end)
local t2, f2 = imtest.frame(function() return ImGui.GetTime(), ImGui.GetFrameCount() end)
t.near(t2 - t1, 1 / 60, 1e-6)
t.eq(f2, f1 + 1)

imtest.frame(function()
  -- Style colour names by the scripts' numbering: the docking colours keep their names.
  t.cases({
    {0, "Text"}, {37, "TabUnfocusedActive"}, {38, "DockingPreview"}, {39, "DockingEmptyBg"},
    {40, "PlotLines"}, {44, "TableHeaderBg"}, {48, "TableRowBgAlt"}, {54, "ModalWindowDimBg"},
    {ImGuiCol.ModalWindowDarkening, "ModalWindowDimBg"},
  }, function(idx, name) t.eq(ImGui.GetStyleColorName(idx), name) end)
  t.raises(function() ImGui.GetStyleColorName(55) end, "ImGui.GetStyleColorName: no style colour 55")
  t.raises(function() ImGui.GetStyleColorName(-1) end, "no style colour -1")

  -- Key indices: a named key is its own index; the rest raise.
  t.cases({{ImGuiKey.A, 546}, {ImGuiKey.Tab, 512}, {ImGuiKey.KeyPadEnter, 615}, {651, 651}},
    function(key, index) t.eq(ImGui.GetKeyIndex(key), index) end)
  t.cases({{5}, {511}, {ImGuiKey.COUNT}, {-1}},
    function(key) t.raises(function() ImGui.GetKeyIndex(key) end, "ImGui.GetKeyIndex: no named key " .. key) end)

  -- Colour conversion, in the order of ImGui's outputs.
  t.cases({
    {"ColorConvertRGBtoHSV", {1, 0, 0}, {0, 1, 1}},
    {"ColorConvertHSVtoRGB", {0, 1, 1}, {1, 0, 0}},
    {"ColorConvertRGBtoHSV", {0, 0, 1}, {2 / 3, 1, 1}},
    {"ColorConvertHSVtoRGB", {1 / 3, 1, 0.5}, {0, 0.5, 0}},
    {"ColorConvertRGBtoHSV", {0.5, 0.5, 0.5}, {0, 0, 0.5}},
  }, function(name, input, output)
    local a, b, c = ImGui[name](unpack(input))
    t.near(a, output[1], 1e-6)
    t.near(b, output[2], 1e-6)
    t.near(c, output[3], 1e-6)
  end)

  -- Text size: a text alone is not wrapped; the second text ends the first where it is its suffix;
  -- the text after ## can be left out; a wrap width wraps.
  local lineHeight = ImGui.GetTextLineHeight()
  local long = string.rep("word ", 60)
  local w, h = ImGui.CalcTextSize(long)
  t.eq(#long, 300)
  t.eq(h, lineHeight, "one line high")
  t.check(w > 600, "as wide as the text: " .. w)
  local _, wrapped = ImGui.CalcTextSize(long, "", false, 100)
  t.check(wrapped > 5 * lineHeight, "wrapped at 100")
  t.eq(ImGui.CalcTextSize("abc", "c"), ImGui.CalcTextSize("ab"))
  t.eq(ImGui.CalcTextSize("abc", "x"), ImGui.CalcTextSize("abc"), "not a suffix: the whole text")
  t.eq(ImGui.CalcTextSize("ab##cd", "", true), ImGui.CalcTextSize("ab"))
  t.eq(ImGui.CalcTextSize("ab##cd", "", false), ImGui.CalcTextSize("ab##cd"))
  t.eq(ImGui.CalcTextSize(""), 0)
  t.eq(select(2, ImGui.CalcTextSize("a\nb")), 2 * lineHeight)

  -- The clipboard: no text raises, never gives nil.
  t.raises(function() ImGui.GetClipboardText() end, "ImGui.GetClipboardText: the clipboard holds no text")
  ImGui.SetClipboardText("x")
  t.eq(ImGui.GetClipboardText(), "x")
  ImGui.SetClipboardText("")
  t.eq(ImGui.GetClipboardText(), "", "an empty text is a text")
end)

-- Logging: LogText shows "%%" as one per-cent sign and reads no values.
imtest.frame(function()
  ImGui.Begin("log")
  t.eq(imtest.captured(function() ImGui.LogText("a%%b") end), "a%b")
  t.eq(imtest.captured(function() ImGui.LogText("%s%n 100%") end), "%s%n 100%")
  t.eq(imtest.captured(function()
    ImGui.LogToFile(-1, "never opened") -- a log runs: nothing happens
    ImGui.Text("t")
  end), "t")
  ImGui.End()
end)

-- LogToFile writes the file the script names, appending, and LogFinish closes it.
local dir = imtest.tempDir()
local path = dir .. "/panel.log"
imtest.frame(function()
  ImGui.Begin("log")
  ImGui.LogToFile(-1, path)
  ImGui.Text("first line")
  ImGui.LogText("a%%b")
  ImGui.LogFinish()
  ImGui.LogToFile(0, path)
  ImGui.LogText("appended")
  ImGui.LogFinish()
  ImGui.End()
end)
local written = imtest.readFile(path)
t.check(string.find(written, "first line", 1, true), written)
t.check(string.find(written, "a%b", 1, true), written)
t.check(string.find(written, "appended", 1, true), written)
t.eq(imtest.readFile(dir .. "/never opened"), nil)

-- A file that cannot be opened raises where ImGui aborts; without a name ImGui's default log file,
-- which the headless context has none of.
imtest.frame(function()
  t.raises(function() ImGui.LogToFile(-1, dir .. "/missing/folder/x.log") end,
    "ImGui.LogToFile: cannot open the log file '" .. dir .. "/missing/folder/x.log': No such file")
  ImGui.LogToFile(-1)
  ImGui.LogText("to no file")
  t.eq(imtest.captured(function() ImGui.LogText("y") end), "y", "no log was started")
end)

-- A log the script leaves running is finished after it.
local left = dir .. "/left.log"
imtest.frame(function()
  ImGui.LogToFile(-1, left)
  ImGui.LogText("left running")
end)
t.check(string.find(imtest.readFile(left), "left running", 1, true))
imtest.frame(function() t.eq(imtest.captured(function() ImGui.LogText("z") end), "z", "no log is running") end)

-- The clipboard log, and the log buttons (the file button writes ImGui's default log file through the
-- same checked path).
imtest.frame(function()
  ImGui.Begin("log")
  ImGui.LogToClipboard()
  ImGui.Text("to the clipboard")
  ImGui.LogFinish()
  t.check(string.find(ImGui.GetClipboardText(), "to the clipboard", 1, true))
  local before = imtest.stacks()
  ImGui.LogButtons()
  t.eq(imtest.stacks().ids, before.ids)
  ImGui.LogToTTY(0)
  ImGui.LogFinish()
  ImGui.End()
end)
