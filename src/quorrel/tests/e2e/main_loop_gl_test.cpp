// The interactive program's main loop on a fake clock and fake input: the real start-up, panels and
// frames, with time moving only when the loop waits and the input injected into the router at chosen
// times. Nothing is drawn while nothing changes; an event is answered by the next frame; what moves by
// itself keeps the frame rate.
#include "fake_loop.h"
#include "keep_mesa.h"

#include "editor.h"
#include "frame_pacer.h"
#include "interactive.h"
#include "sim_panel.h"

#include "dock_host.h"
#include "platform/glfw_input.h"
#include "platform/window.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = QUORREL_SOURCE_DIR;
const std::string kWorkDir = QUORREL_E2E_DIR;
constexpr double kFrame = FramePacer::kFrameSeconds;

using e2e::FakeLoop;

// What each drawn frame saw.
struct Frame {
    double at;
    float zoom;
    int editTool;
    float logicalWidth;
    std::int32_t step;
};

std::vector<Frame> between(const std::vector<Frame>& frames, double from, double to) {
    std::vector<Frame> out;
    for (const Frame& f : frames)
        if (f.at >= from && f.at < to) out.push_back(f);
    return out;
}

TEST(MainLoopGl, DrawsOnlyWhatChangesOrMoves) {
    e2e::keepMesaLoaded();
    ASSERT_EQ(::chdir(kSourceDir.c_str()), 0);
    const std::string home = kWorkDir + "/home-main-loop";
    fs::remove_all(home);
    fs::create_directories(home);
    ASSERT_EQ(::setenv("HOME", home.c_str(), 1), 0);

    FakeLoop loop;
    std::vector<Frame> frames;
    core::Vec2 centre;
    auto at = [&](double time, std::function<void()> run) { loop.script.push_back({time, std::move(run)}); };
    // The canvas's middle, in window coordinates (the view scale is 1).
    at(1.0, [&] {
        const wy::Rect r = loop.app->dockHost->canvasRect();
        centre = {float(r.x + r.width / 2), float(r.y + r.height / 2)};
        loop.app->input->handleCursor(centre.x, centre.y);
    });
    at(2.0, [&] { loop.app->input->handleScroll(0.0, 1.0); });
    at(3.0, [&] { loop.app->input->handleKey('W', true, 0); });
    at(3.2, [&] { loop.app->input->handleKey('W', false, 0); });
    at(4.0, [&] { glfwSetWindowSize(loop.app->window->handle(), 1000, 640); });
    at(5.0, [&] {
        editor::SimPanel& panel = *loop.app->simPanel;
        panel.clock = [&] {
            return editor::SimPanel::Clock::time_point(
                std::chrono::duration_cast<editor::SimPanel::Clock::duration>(
                    std::chrono::duration<double>(loop.time)));
        };
        panel.table.reset(1, 1);
        panel.table.resize(1000);
        panel.setPlaying(true);
    });
    at(6.0, [&] { loop.app->simPanel->setPlaying(false); });

    InteractiveHooks hooks;
    std::ostringstream out, err;
    hooks.out = &out;
    hooks.err = &err;
    hooks.loop = &loop;
    hooks.frameHooks.push_back([&](InteractiveApp& app) {
        loop.app = &app;
        frames.push_back({loop.time, app.editor->zoom, app.editor->editTool, app.logicalSize.x,
                          app.simPanel->currentStep});
    });
    // The first frame finds the app; the loop's first look draws whatever the script says.
    EXPECT_EQ(runInteractive(CommandLineOptions{}, "quorrel", hooks), 0);
    EXPECT_EQ(err.str(), "");
    ASSERT_FALSE(frames.empty());

    // Start-up settles in a few frames, then nothing is drawn until the cursor moves.
    const std::vector<Frame> startUp = between(frames, 0.0, 1.0);
    EXPECT_LE(startUp.size(), 8u);
    EXPECT_LT(startUp.back().at, 0.2) << "idle from then on";

    struct Answer {
        const char* what;
        double event;
        std::function<bool(const Frame&)> answered;
    };
    const Frame before = between(frames, 0.0, 2.0).back();
    const Answer answers[] = {
        {"the wheel zooms", 2.0, [&](const Frame& f) { return f.zoom != before.zoom; }},
        {"W takes the wire tool", 3.0, [](const Frame& f) { return f.editTool == 3; }},
        {"the resize reaches the view", 4.0, [](const Frame& f) { return f.logicalWidth == 1000.0f; }},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.what);
        const std::vector<Frame> after = between(frames, a.event, a.event + 1.0);
        ASSERT_FALSE(after.empty());
        EXPECT_LE(after.front().at, a.event + kFrame) << "within one frame";
        EXPECT_TRUE(a.answered(after.front())) << "by the first frame after it";
    }
    // The idle stretch after the resize has settled, and the key held for 0.2 s drew at the frame rate.
    EXPECT_LT(between(frames, 4.0, 5.0).back().at, 4.2);
    const std::size_t held = between(frames, 3.0, 3.2).size();
    EXPECT_GE(held, 11u);
    EXPECT_LE(held, 13u);

    // Playback draws every frame for its second and moves the step, then the loop is idle again.
    const std::vector<Frame> playing = between(frames, 5.0, 6.0);
    EXPECT_GE(playing.size(), 59u);
    EXPECT_LE(playing.size(), 61u);
    EXPECT_GE(playing.back().step - playing.front().step, 3) << "4 steps a second";
    EXPECT_LT(frames.back().at, 6.2);
    EXPECT_LE(loop.waits, 600) << "the waits are as long as what is due allows";
}

} // namespace
