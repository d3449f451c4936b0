// The ImGui table's registration and ImGuiScriptScope, driven from C++ around scripts.
#include "lua/core_bindings.h"
#include "lua/imgui_bindings.h"
#include "lua/imgui_headless.h"
#include "lua/runtime.h"
#include "lua_test_helpers.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <set>
#include <string>

namespace {

using lua_test::run;

class ImGuiScopeTest : public testing::Test {
protected:
    ImGuiScopeTest() {
        lua::registerCoreBindings(L);
        lua::registerImGuiBindings(L);
        lua::setLuaDrawOrigin(0, 0);
    }
    // Runs `code` in a scope of its own; returns the failure text or "".
    std::string script(const std::string& code) {
        lua::ImGuiScriptScope scope;
        return run(L, code).value_or("");
    }

    lua::HeadlessImGui imgui;
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
};

TEST_F(ImGuiScopeTest, TableHoldsTheWindowAndCanvasFunctions) {
    lua_getglobal(L, "ImGui");
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
        names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // 88 names of windows, layout, stacks and identifiers, the five canvas names beyond them, and 64 of
    // text, widgets and choices.
    EXPECT_EQ(names.size(), 88u + 5u + 64u);
    for (const char* name : {"Begin", "GetWindowContentRegionWidth", "PushClipRect", "GetID", "GetMousePos",
                             "GetMousePosOnOpeningCurrentPopup", "IsMouseHoveringRect"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

TEST_F(ImGuiScopeTest, OnlyTheCanvasVersionsReadTheOrigin) {
    lua::createImGuiTable(L); // a new table without the canvas versions
    lua::setLuaDrawOrigin(100, 50);
    imgui.beginFrame();
    ASSERT_EQ(
        script("ImGui.SetNextWindowPos(10, 20) ImGui.Begin('w') x, y = ImGui.GetWindowPos() ImGui.End()"),
        "");
    imgui.endFrame();
    imgui.beginFrame();
    ASSERT_EQ(script("ImGui.Begin('w') x, y = ImGui.GetWindowPos() ImGui.End()"), "");
    ASSERT_EQ(run(L, "return x, y", 2), std::nullopt);
    EXPECT_EQ(lua_tonumber(L, -2), 10);
    EXPECT_EQ(lua_tonumber(L, -1), 20);
    lua_pop(L, 2);
    lua::bindCanvasPositionFunctions(L);
    ASSERT_EQ(script("ImGui.Begin('w') x, y = ImGui.GetWindowPos() ImGui.End()"), "");
    ASSERT_EQ(run(L, "return x, y", 2), std::nullopt);
    EXPECT_EQ(lua_tonumber(L, -2), 10 - 100);
    EXPECT_EQ(lua_tonumber(L, -1), 20 - 50);
    lua_pop(L, 2);
    imgui.endFrame();
    lua::setLuaDrawOrigin(0, 0);
}

// Without the scope's recovery ImGui's own checks abort the program at the End of the window or of the
// frame; with it the frame renders and the next one begins.
TEST_F(ImGuiScopeTest, RecoversWindowsIdsFontsColoursAndTreeLevels) {
    imgui.beginFrame();
    {
        lua::ImGuiScriptScope scope;
        ASSERT_EQ(run(L, R"(
            ImGui.PushStyleColor(ImGuiCol.Text, 1, 0, 0, 1)
            ImGui.Begin("w")
            ImGui.PushID("id")
            ImGui.PushFont(nil)
            ImGui.PushStyleColor(ImGuiCol.Button, 1, 0, 0, 1)
        )"),
                  std::nullopt);
        ASSERT_TRUE(ImGui::TreeNodeEx("tree", ImGuiTreeNodeFlags_DefaultOpen)); // a tree level
        ASSERT_TRUE(ImGui::TreeNodeEx("inner", ImGuiTreeNodeFlags_DefaultOpen));
        scope.close();
        std::string lines;
        for (const std::string& line : scope.recovered()) lines += line + "\n";
        EXPECT_EQ(lines.find("TreePop"), std::string::npos) << "tree levels are closed silently: " << lines;
        EXPECT_NE(lines.find("PopFont"), std::string::npos) << lines;
    }
    EXPECT_EQ(std::string(ImGui::GetCurrentWindow()->Name), "Debug##Default");
    imgui.endFrame();
    imgui.beginFrame();
    ImGui::Begin("w");
    ImGui::End();
    imgui.endFrame();
}

TEST_F(ImGuiScopeTest, ScriptsCannotCloseWhatTheirCallerOpened) {
    imgui.beginFrame();
    ImGui::Begin("host");
    ImGui::PushID("host id");
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    ImGui::BeginGroup();
    EXPECT_NE(script("ImGui.End()").find("ImGui.End: no window was begun by this script"), std::string::npos);
    EXPECT_NE(script("ImGui.PopID()").find("ImGui.PopID: no ID was pushed"), std::string::npos);
    EXPECT_NE(script("ImGui.PopStyleColor()").find("ImGui.PopStyleColor"), std::string::npos);
    EXPECT_NE(script("ImGui.EndGroup()").find("ImGui.EndGroup"), std::string::npos);
    // What a script pushes in its caller's window is its own, and is popped after it.
    EXPECT_EQ(script("ImGui.PushID('mine') ImGui.PopID() ImGui.PushID('left') ImGui.BeginGroup()"), "");
    EXPECT_EQ(ImGui::GetCurrentWindow()->IDStack.Size, 2); // the window's own and "host id"
    EXPECT_EQ(std::string(ImGui::GetCurrentWindow()->Name), "host");

    // A nested scope cannot reach what the outer scope's script pushed.
    {
        lua::ImGuiScriptScope outer;
        ASSERT_EQ(run(L, "ImGui.PushID('outer') ImGui.Begin('outer window')"), std::nullopt);
        {
            lua::ImGuiScriptScope inner;
            auto failure = run(L, "ImGui.PopID()");
            ASSERT_TRUE(failure.has_value());
            EXPECT_NE(failure->find("ImGui.PopID"), std::string::npos);
            failure = run(L, "ImGui.End()");
            ASSERT_TRUE(failure.has_value());
            EXPECT_NE(failure->find("no window was begun by this script"), std::string::npos);
        }
        ASSERT_EQ(run(L, "ImGui.End() ImGui.PopID()"), std::nullopt);
    }
    ImGui::EndGroup();
    ImGui::PopStyleColor();
    ImGui::PopID();
    ImGui::End();
    imgui.endFrame();
}

TEST_F(ImGuiScopeTest, OutsideAScopeTheFramesOwnWindowStays) {
    imgui.beginFrame();
    EXPECT_NE(run(L, "ImGui.End()").value_or("").find("no window was begun"), std::string::npos);
    EXPECT_EQ(run(L, "ImGui.Begin('w') ImGui.PushID(1) ImGui.PopID() ImGui.End()"), std::nullopt);
    EXPECT_NE(run(L, "ImGui.PopID()").value_or("").find("ImGui.PopID"), std::string::npos);
    imgui.endFrame();
}

TEST_F(ImGuiScopeTest, AScopeMadeOutsideAFrameRecordsNothing) {
    lua::ImGuiScriptScope scope;
    EXPECT_NE(
        run(L, "ImGui.Text = nil; ImGui.Begin('w')").value_or("").find("ImGui.Begin: no ImGui frame is open"),
        std::string::npos);
    // Made without a frame, it has no entry to go by: the rules outside any scope apply.
    imgui.beginFrame();
    EXPECT_EQ(run(L, "ImGui.PushID(1) ImGui.PopID() ImGui.Begin('w') ImGui.End()"), std::nullopt);
    EXPECT_NE(run(L, "ImGui.PopID()").value_or("").find("ImGui.PopID"), std::string::npos);
    EXPECT_NE(run(L, "ImGui.End()").value_or("").find("ImGui.End"), std::string::npos);
    imgui.endFrame();
}

TEST_F(ImGuiScopeTest, WithoutAContextEveryFunctionRefuses) {
    ImGuiContext* saved = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(nullptr);
    auto failure = run(L, "ImGui.GetFontSize()");
    ImGui::SetCurrentContext(saved);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("ImGui.GetFontSize: no ImGui frame is open"), std::string::npos);
}

} // namespace
