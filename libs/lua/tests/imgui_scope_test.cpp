// The ImGui table's registration and ImGuiScriptScope, driven from C++ around scripts.
#include "lua/core_bindings.h"
#include "lua/imgui_bindings.h"
#include "lua/imgui_headless.h"
#include "lua/runtime.h"
#include "lua_test_helpers.h"
#include "test_support/temp_dir.h"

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

TEST_F(ImGuiScopeTest, TableHoldsEveryFunction) {
    lua_getglobal(L, "ImGui");
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
        names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // 88 names of windows, layout, stacks and identifiers, 64 of text, widgets and choices, and 87 of
    // menus, popups, columns, tabs, docking, logging, queries and utilities (the list: table.lua).
    EXPECT_EQ(names.size(), 88u + 64u + 87u);
    for (const char* name : {"Begin", "GetWindowContentRegionWidth", "PushClipRect", "GetID", "GetMousePos",
                             "GetMousePosOnOpeningCurrentPopup", "IsMouseHoveringRect", "MenuItem",
                             "DockSpace", "SetClipboardText"})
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
    ImGui::GetIO().MousePos = ImVec2(150, 70);
    ASSERT_EQ(run(L, "return ImGui.GetMousePos()", 2), std::nullopt);
    EXPECT_EQ(lua_tonumber(L, -2), 150);
    lua_pop(L, 2);
    lua::bindCanvasPositionFunctions(L);
    ASSERT_EQ(run(L, "return ImGui.GetMousePos()", 2), std::nullopt);
    EXPECT_EQ(lua_tonumber(L, -2), 150 - 100);
    EXPECT_EQ(lua_tonumber(L, -1), 70 - 50);
    lua_pop(L, 2);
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

// Columns and tab bars the host opened stay the host's: the script may use them but not end them, and
// ending the script's own windows leaves them open (ImGui's own recovery would end the host's tab bar
// inside the script's window, popping that window's own ID, and abort).
TEST_F(ImGuiScopeTest, TheHostsColumnsAndTabBarsStayTheHosts) {
    imgui.beginFrame();
    ImGui::Begin("host");
    ImGui::Columns(2, "host columns");
    ASSERT_TRUE(ImGui::BeginTabBar("host bar"));
    EXPECT_NE(script("ImGui.Columns(3)")
                  .find("ImGui.Columns: the columns in this window were not begun by this script"),
              std::string::npos);
    EXPECT_NE(script("ImGui.Columns(1)").find("not begun by this script"), std::string::npos);
    EXPECT_EQ(script("ImGui.Columns(2, 'other id') ImGui.NextColumn() ImGui.NextColumn()"), "")
        << "the same columns again change nothing";
    EXPECT_NE(script("ImGui.EndTabBar()").find("ImGui.EndTabBar: no tab bar was begun in this window"),
              std::string::npos);
    EXPECT_NE(script("ImGui.BeginTabItem('t')").find("ImGui.BeginTabItem: no tab bar was begun"),
              std::string::npos);
    EXPECT_EQ(script("ImGui.Begin('script window') ImGui.PushID('x') ImGui.End()"), "");
    EXPECT_EQ(script("ImGui.Begin('left open') ImGui.BeginTabBar('own') ImGui.BeginTabItem('o')"), "");
    EXPECT_EQ(std::string(ImGui::GetCurrentWindow()->Name), "host");
    EXPECT_EQ(ImGui::GetColumnsCount(), 2);
    EXPECT_TRUE(ImGui::BeginTabItem("host tab"));
    ImGui::EndTabItem();
    ImGui::EndTabBar();
    ImGui::Columns(1);
    ImGui::End();
    imgui.endFrame();
}

TEST_F(ImGuiScopeTest, OutsideAScopeNoLevelsOpen) {
    imgui.beginFrame();
    for (const char* call : {"ImGui.BeginTabBar('t')", "ImGui.Columns(2)", "ImGui.BeginMainMenuBar()",
                             "ImGui.Begin('w', true, ImGuiWindowFlags.MenuBar) ImGui.BeginMenuBar()"}) {
        auto failure = run(L, call);
        ASSERT_TRUE(failure.has_value()) << call;
        EXPECT_NE(failure->find("not available outside a script scope"), std::string::npos) << *failure;
        run(L, "pcall(ImGui.End)");
    }
    EXPECT_EQ(run(L, "ImGui.Columns(1) ImGui.OpenPopup('p') assert(ImGui.BeginPopup('p')) ImGui.EndPopup()"),
              std::nullopt);
    imgui.endFrame();
}

// ImGui's log buttons open its default log file and abort when it does not open.
TEST_F(ImGuiScopeTest, TheLogFileButtonRaisesWhereImGuiAborts) {
    test_support::TempDir dir;
    const std::string missing = dir.file("missing/imgui_log.txt");
    imgui.io().LogFilename = missing.c_str();
    // The second button: after the first one, its frame padding and the item spacing.
    const std::string draw = R"(
        ImGui.SetNextWindowPos(0, 0)
        ImGui.Begin("log buttons")
        local x, y = ImGui.GetCursorScreenPos()
        local first = ImGui.CalcTextSize("Log To TTY")
        local second = ImGui.CalcTextSize("Log To File")
        fileX, fileY = x + first + 8 + 8 + (second + 8) / 2, y + ImGui.GetFrameHeight() / 2
        ImGui.LogButtons()
        ImGui.End()
    )";
    auto frame = [&](ImVec2 mouse, bool down) {
        imgui.io().MousePos = mouse;
        imgui.io().MouseDown[0] = down;
        imgui.beginFrame();
        std::string failure = script(draw);
        imgui.endFrame();
        return failure;
    };
    ASSERT_EQ(frame(ImVec2(-100, -100), false), "");
    ASSERT_EQ(run(L, "return fileX, fileY", 2), std::nullopt);
    const ImVec2 button(static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1)));
    lua_pop(L, 2);
    ASSERT_EQ(frame(button, false), "");
    ASSERT_EQ(frame(button, true), "");
    EXPECT_NE(frame(button, false).find("ImGui.LogButtons: cannot open the log file '" + missing + "'"),
              std::string::npos);
    EXPECT_EQ(frame(button, false), "") << "the next frame renders";
    imgui.io().LogFilename = nullptr;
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
