// Headless ImGui frames drawn by a script through the ImGui table, and the same frames drawn from C++:
// 10,000 Text calls, and a combo box over a table of 1,000 strings. The difference per call is what
// the binding adds (argument conversion, form dispatch, the checks before ImGui sees the call).
#include "lua/core_bindings.h"
#include "lua/imgui_bindings.h"
#include "lua/imgui_headless.h"
#include "lua/runtime.h"
#include "lua/script.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int textCalls = 10000;
constexpr int comboItems = 1000;

constexpr const char* textScript = R"(
local Text = ImGui.Text
return function()
  ImGui.Begin("bench")
  for i = 1, 10000 do Text("a line of text") end
  ImGui.End()
end
)";

constexpr const char* comboScript = R"(
local items = {}
for i = 1, 1000 do items[i] = "entry " .. i end
local current = 0
return function()
  ImGui.Begin("bench")
  current = ImGui.Combo("combo", current, items, #items)
  ImGui.End()
end
)";

// A Lua state with the ImGui table and the frame function the script returns, on the stack's top.
struct ScriptedFrames {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    int function = 0;

    explicit ScriptedFrames(const char* source) {
        lua::registerCoreBindings(L);
        lua::registerImGuiBindings(L);
        if (auto failure = lua::loadChunk(L, source, std::strlen(source), "=bench"))
            throw std::runtime_error(*failure);
        if (auto failure = lua::protectedCall(L, 0, 1)) throw std::runtime_error(*failure);
        function = lua_gettop(L);
    }

    void frame(lua::HeadlessImGui& imgui) {
        imgui.beginFrame();
        {
            lua::ImGuiScriptScope scope;
            lua_pushvalue(L, function);
            if (auto failure = lua::protectedCall(L, 0, 0)) throw std::runtime_error(*failure);
        }
        imgui.endFrame();
    }
};

void BM_TextFromLua(benchmark::State& state) {
    lua::HeadlessImGui imgui;
    ScriptedFrames frames(textScript);
    for (auto _ : state) frames.frame(imgui);
    state.SetItemsProcessed(state.iterations() * textCalls);
}
BENCHMARK(BM_TextFromLua)->Unit(benchmark::kMillisecond);

void BM_TextFromCpp(benchmark::State& state) {
    lua::HeadlessImGui imgui;
    for (auto _ : state) {
        imgui.beginFrame();
        ImGui::Begin("bench");
        for (int i = 0; i < textCalls; ++i) ImGui::Text("a line of text");
        ImGui::End();
        imgui.endFrame();
    }
    state.SetItemsProcessed(state.iterations() * textCalls);
}
BENCHMARK(BM_TextFromCpp)->Unit(benchmark::kMillisecond);

void BM_ComboFromLua(benchmark::State& state) {
    lua::HeadlessImGui imgui;
    ScriptedFrames frames(comboScript);
    for (auto _ : state) frames.frame(imgui);
    state.SetItemsProcessed(state.iterations() * comboItems);
}
BENCHMARK(BM_ComboFromLua)->Unit(benchmark::kMicrosecond);

void BM_ComboFromCpp(benchmark::State& state) {
    lua::HeadlessImGui imgui;
    std::vector<std::string> texts;
    for (int i = 1; i <= comboItems; ++i) texts.push_back("entry " + std::to_string(i));
    std::vector<const char*> items;
    for (const std::string& text : texts) items.push_back(text.c_str());
    int current = 0;
    for (auto _ : state) {
        imgui.beginFrame();
        ImGui::Begin("bench");
        ImGui::Combo("combo", &current, items.data(), comboItems);
        ImGui::End();
        imgui.endFrame();
    }
    state.SetItemsProcessed(state.iterations() * comboItems);
}
BENCHMARK(BM_ComboFromCpp)->Unit(benchmark::kMicrosecond);

} // namespace
