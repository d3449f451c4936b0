// The 6502 on the canvas: the netlist beside the repository imported once for the suite (the import is
// slow under the sanitizers) and drawn in the default window's size at the whole view. Skipped with a
// message when the netlist is absent.
#include "cpu6502_bus.h"
#include "quorrel_test/editor_driver.h"

#include "editor/netlist_import.h"
#include "gl_test/harness.h"
#include "morl/netlist/reader.h"
#include "platform/gpu.h"
#include "platform/key_codes.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <string>

namespace {

namespace keys = input::keys;

constexpr int kWidth = 1280; // the default window
constexpr int kHeight = 738;
constexpr float kFitMargin = 0.95f;

// The imported chip in an editor of its own, kept for the whole suite.
struct Chip {
    explicit Chip(const std::string& text) {
        driver.viewport = {float(kWidth), float(kHeight)};
        driver.frame();
        editor::NetlistImportOptions options;
        // The 6502 has networks without series-parallel form; they are drawn as plain rows.
        options.allow_unstructured = true;
        options.select_placed = false;
        try {
            const editor::NetlistImportResult r =
                editor::importNetlist(*ed().current, morl::netlist::readText(text), options);
            if (!r.errors.empty()) error = r.errors.front();
        } catch (const std::exception& e) {
            error = e.what();
        }
        ed().sceneText.setRenderer(&renderer);
        if (!ed().sceneText.loadFreetype(
                std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/DejaVuSans.ttf", 16, 1.0f))
            error = "the scene font did not load";
    }
    ~Chip() { ed().sceneText.setRenderer(nullptr); }

    editor::Editor& ed() { return driver.ed(); }

    // The camera fitting every vertex into the window, nothing hovered.
    void showAll() {
        core::Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        core::Vec2 hi{-lo.x, -lo.y};
        for (const editor::Vertex& v : ed().current->vertices) {
            if (v.invalid()) continue;
            lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y)};
            hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y)};
        }
        const float z = std::min(float(kWidth) / (hi.x - lo.x), float(kHeight) / (hi.y - lo.y)) * kFitMargin;
        ed().zoom = z;
        ed().pos = {float(kWidth) * 0.5f / z - (lo.x + hi.x) * 0.5f,
                    float(kHeight) * 0.5f / z - (lo.y + hi.y) * 0.5f};
        ed().cursor_pos = {-1e9f, -1e9f};
    }
    core::Image draw() {
        driver.renderFrame(target);
        return gltest::finishFrame(target);
    }

    quorrel_test::EditorDriver driver;
    render::RenderTarget target{kWidth, kHeight};
    uikit::WyuiRenderer renderer;
    std::string error;
};

class ChipCanvasGl : public gltest::GlTest {
protected:
    static void SetUpTestSuite() {
        const std::string path = morl_test::cpu6502NetlistPath(QUORREL_SOURCE_DIR);
        const std::string text = morl_test::readWholeFile(path);
        if (text.empty()) {
            absent() = "no 6502 netlist at " + path + "; set QUORREL_CPU6502_NETLIST";
            return;
        }
        chip() = std::make_unique<Chip>(text);
    }
    static void TearDownTestSuite() { chip().reset(); }
    void SetUp() override {
        GlTest::SetUp();
        if (!chip()) GTEST_SKIP() << absent();
        ASSERT_TRUE(chip()->error.empty()) << chip()->error;
    }

    static std::unique_ptr<Chip>& chip() {
        static std::unique_ptr<Chip> c;
        return c;
    }
    static std::string& absent() {
        static std::string s;
        return s;
    }
};

// One simulate-mode frame of the whole chip after a step gives the stream buffer fresh storage a fixed
// number of times and draws in a few batches, not per component or wire.
TEST_F(ChipCanvasGl, ASimulateFrameRenewsTheStreamBufferAFixedNumberOfTimes) {
    Chip& c = *chip();
    c.driver.tap(keys::F1);
    c.driver.frame();
    ASSERT_EQ(c.ed().simulationMode, 1);
    c.driver.tap(keys::Space);
    testing::internal::CaptureStdout();
    c.driver.frame();
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty()) << "the step wrote its state line";
    c.showAll();
    c.draw(); // the buffers grow to the frame's size
    render::resetStats();
    const std::uint64_t before = render::probe::streamBufferAllocations();
    const core::Image frame = c.draw();
    EXPECT_LE(render::probe::streamBufferAllocations() - before, 1u);
    EXPECT_LE(render::stats().flushes, 16u) << "batched per drawing state";
    EXPECT_LE(render::stats().drawCalls, 32u);
    // Something of the circuit is drawn on the black ground.
    int lit = 0;
    for (int y = 0; y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2) lit += gltest::channel(frame, x, y, 0) > 60 ? 1 : 0;
    EXPECT_GT(lit, 1000);
    c.driver.tap(keys::F1);
    c.driver.frame();
    EXPECT_EQ(c.ed().simulationMode, 0);
}

// The whole chip in edit mode: its net names stand apart above the wires rather than merging into a
// bar (the frame is kept for a person to look at), and the wires fill the strip in their layer colour.
TEST_F(ChipCanvasGl, TheWholeViewWritesNetNamesApart) {
    Chip& c = *chip();
    ASSERT_EQ(c.ed().simulationMode, 0);
    ASSERT_TRUE(c.ed().showNetText);
    c.showAll();
    const core::Image frame = c.draw();
    // Per column, whether a row of the frame holds white ink: names are short, so across the frame
    // some columns between them stay clear in every row.
    int inked = 0, clear = 0;
    for (int x = 0; x < kWidth; ++x) {
        bool ink = false;
        for (int y = 0; y < kHeight && !ink; ++y)
            ink = gltest::channel(frame, x, y, 0) > 230 && gltest::channel(frame, x, y, 1) > 230 &&
                  gltest::channel(frame, x, y, 2) > 230;
        (ink ? inked : clear) += 1;
    }
    EXPECT_GT(inked, 100) << "names are written";
    EXPECT_GT(clear, 100) << "not one bar of text";
}

} // namespace
