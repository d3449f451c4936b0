// The simulation tools' overlay in the canvas frame on a real GL context: a traced inverter at zoom 2
// after a step with its input high, keyboard-driven and script-driven, checked by reading pixels back.
#include "quorrel_test/canvas_gl.h"
#include "quorrel_test/inverter_drawing.h"

#include "simulation_tool.h"

#include "gl_test/harness.h"
#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"
#include "platform/gpu.h"
#include "platform/key_codes.h"
#include "platform/render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

using gltest::pixelNear;
using gltest::rgba;
namespace keys = input::keys;

constexpr int kWidth = 640;
constexpr int kHeight = 560;
constexpr float kZoom = 2.0f;
constexpr std::uint32_t kOrange = rgba(255, 128, 0);
constexpr std::uint32_t kGrey = rgba(80, 80, 80);
constexpr std::uint32_t kYellow = rgba(255, 224, 64);

class SimulationToolGl : public quorrel_test::CanvasGlTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        CanvasGlTest::SetUp();
        ed().zoom = kZoom;
        ed().layerMask |= 1;
        inverter = quorrel_test::drawInverter(*ed().current);
    }
    // The view point of a drawing point (the camera sits at the origin).
    static core::Vec2 view(core::Vec2 p) { return p * kZoom; }
    // The input wire orange, the output wire grey, the input's wire vertex yellow.
    void expectInputHigh(const core::Image& frame) {
        const core::Vec2 inWire = view({70, 120});
        const core::Vec2 outWire = view({220, 180});
        const core::Vec2 inVertex = view({40, 120});
        EXPECT_TRUE(pixelNear(frame, int(inWire.x), int(inWire.y), kOrange, 2)) << "input wire";
        EXPECT_TRUE(pixelNear(frame, int(outWire.x), int(outWire.y), kGrey, 2)) << "output wire";
        EXPECT_TRUE(pixelNear(frame, int(inVertex.x), int(inVertex.y), kYellow, 2)) << "high vertex";
        EXPECT_TRUE(pixelNear(frame, int(inWire.x), int(inWire.y) + 30, rgba(0, 0, 0), 2)) << "black ground";
    }

    quorrel_test::InverterDrawing inverter;
};

TEST_F(SimulationToolGl, AKeyboardStepWithTheInputHighColoursTheNets) {
    driver.tap(keys::F1);
    driver.frame();
    ASSERT_NE(dynamic_cast<editor::ToolSimulation*>(ed().currentTool.get()), nullptr);
    driver.hold('1');
    driver.tap(keys::Space);
    testing::internal::CaptureStdout();
    driver.frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1,0\n");
    expectInputHigh(draw());
}

TEST_F(SimulationToolGl, AScriptedStepWithTheInputHighColoursTheNets) {
    lua_State* L = ed().lua.state();
    lua::registerCoreBindings(L);
    lua::registerEditorBindings(L);
    const std::filesystem::path path = std::filesystem::path(driver.base()) / "scripts/simulation/high.lua";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "return { callback_update = function(e)\n"
                           "  local p = e:proxy(); p:writeInput(0, true); p:simulate()\n"
                           "end }\n";
    ed().simScript = "high.lua";
    driver.hold(keys::Shift);
    driver.tap(keys::F1);
    driver.frame();
    driver.release(keys::Shift);
    ASSERT_NE(dynamic_cast<editor::ToolLuaSim*>(ed().currentTool.get()), nullptr);
    driver.frame();
    EXPECT_TRUE(driver.log.errors.empty());
    ASSERT_TRUE(ed().simulator->readInput(0));
    expectInputHigh(draw());
}

// Two thousand transistors in view in simulation mode: the overlay draws their fills and outlines in a
// few batches, and the frame gives the stream buffer fresh storage a fixed number of times, not once or
// twice per component.
TEST_F(SimulationToolGl, AFrameRenewsTheStreamBufferAFixedNumberOfTimes) {
    constexpr int kRows = 40, kColumns = 50;
    editor::Context& ctx = *ed().current;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            ctx.addComponent(editor::ComponentType::Nmos, {float(c) * 80.0f, 320.0f + float(r) * 60.0f},
                             std::uint8_t(c & 3), false);
    ed().zoom = 0.15f;
    driver.tap(keys::F1);
    driver.frame();
    ASSERT_NE(dynamic_cast<editor::ToolSimulation*>(ed().currentTool.get()), nullptr);
    draw(); // the buffer grows to the frame's size
    render::resetStats();
    const std::uint64_t before = render::probe::streamBufferAllocations();
    draw();
    EXPECT_LE(render::probe::streamBufferAllocations() - before, 1u);
    EXPECT_LE(render::stats().flushes, 16u) << "batched per drawing state";
}

} // namespace
