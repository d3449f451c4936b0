-- A scripted panel: a window with a menu bar, text, a button, a slider, a combo box, a colour editor
-- and a tab bar. Its state lives in the global panelDemo; panelDemo.draw() draws it, once per frame.

panelDemo = {
  clicks = 0,
  volume = 0.5,
  kind = 0,
  kinds = {"n-channel", "p-channel", "wire"},
  color = {0.2, 0.6, 0.9},
  grid = false,
  tab = nil,
}

function panelDemo.draw()
  local p = panelDemo
  ImGui.SetNextWindowPos(20, 20, ImGuiCond.FirstUseEver)
  ImGui.SetNextWindowSize(380, 320, ImGuiCond.FirstUseEver)
  local _, visible = ImGui.Begin("Panel demo", true, ImGuiWindowFlags.MenuBar)
  if visible then
    if ImGui.BeginMenuBar() then
      if ImGui.BeginMenu("View") then
        p.grid = ImGui.MenuItem("Grid", "Ctrl+G", p.grid)
        ImGui.EndMenu()
      end
      ImGui.EndMenuBar()
    end
    ImGui.Text("Clicks: " .. p.clicks .. " (100%% of them counted)")
    if ImGui.Button("Count") then p.clicks = p.clicks + 1 end
    p.volume = ImGui.SliderFloat("Volume", p.volume, 0, 1, "%.2f")
    p.kind = ImGui.Combo("Kind", p.kind, p.kinds, #p.kinds)
    p.color = ImGui.ColorEdit3("Colour", p.color)
    if ImGui.BeginTabBar("views") then
      for _, name in ipairs({"Summary", "Details"}) do
        if ImGui.BeginTabItem(name) then
          p.tab = name
          ImGui.TextWrapped(name .. " of " .. p.kinds[p.kind + 1])
          ImGui.EndTabItem()
        end
      end
      ImGui.EndTabBar()
    end
  end
  ImGui.End()
end

-- Run headless: the panel drawn in frames with clicks on its button and its tabs. Each frame draws
-- vertices, and the panel leaves every stack of ImGui as it found it.

-- Where the button and the tabs are: the table's entries wrapped to keep the last item's rectangle.
local rects = {}
for _, name in ipairs({"Button", "BeginTabItem"}) do
  local original = ImGui[name]
  ImGui[name] = function(label, ...)
    local results = {original(label, ...)}
    local x1, y1 = ImGui.GetItemRectMin()
    local x2, y2 = ImGui.GetItemRectMax()
    rects[label] = {(x1 + x2) / 2, (y1 + y2) / 2}
    return unpack(results)
  end
end

local function frame()
  imtest.frame(function()
    local before = imtest.stacks()
    panelDemo.draw()
    local after = imtest.stacks()
    for k, v in pairs(before) do t.eq(after[k], v, k) end
  end)
  t.check(imtest.drawData().vertices > 0, "the frame has vertices")
end

imtest.mouse(-100, -100, false)
frame()
t.eq(panelDemo.tab, "Summary", "the first tab is shown")
imtest.click(rects.Count[1], rects.Count[2])
frame()
frame()
t.eq(panelDemo.clicks, 1, "the button was clicked")
-- A tab takes the mouse once nothing else had it in the frame before.
imtest.mouse(rects.Details[1], rects.Details[2], false)
frame()
imtest.click(rects.Details[1], rects.Details[2])
frame()
frame()
t.eq(panelDemo.tab, "Details", "the second tab was clicked")
t.eq(imtest.recovered(), "", "nothing was left open")
