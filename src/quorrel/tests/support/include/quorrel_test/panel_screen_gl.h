// Panel screen shots on a real GL context (header-only: only the `gl` test binary includes it): the
// editor under synthetic input with the toolkit runtime built as the program builds it (styled skin,
// built-in sheet, the TrueType interface font, the icon shape files), a frame cleared to magenta and
// rendered into an off-screen target, read back and kept as screens/<Suite>.<Case>.png.
#pragma once

#include "quorrel_test/editor_driver.h"
#include "quorrel_test/scoped_catalog.h"
#include "test_support/current_dir.h"

#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_runtime.h"
#include "wyui/ui_root.h"

#include <glad/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace quorrel_test {

// The runtime's whole root rendered into an off-screen frame of `width` × `height` cleared to `clear`,
// read back (and kept as the case's PNG). `relayout` asks for a layout pass first; one may close popups
// whose owner it moves.
inline core::Image rootFrame(uikit::WyuiRuntime& runtime, int width, int height, std::uint32_t clear,
                             bool relayout = true) {
    render::RenderTarget screen(width, height);
    EXPECT_FALSE(screen.empty());
    screen.begin();
    render::clearWithColor(clear);
    screen.end();
    runtime.uiRoot().targetFramebuffer = screen.framebuffer();
    if (relayout) runtime.uiRoot().layoutPending = true;
    runtime.uiRoot().fullRepaint = true;
    std::array<int, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    render::pushTransform();
    runtime.render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    render::popTransform();
    render::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    screen.begin();
    return gltest::finishFrame(screen);
}

class PanelScreenGl : public gltest::GlTest {
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 640;
    // What the canvas would cover: every pixel the interface leaves alone keeps it.
    static constexpr std::uint32_t kClear = gltest::rgba(255, 0, 255);
    static constexpr const char* kInterfaceFont = "assets/ui_skin/Fonts/DejaVuSans.ttf";
    static constexpr int kFontPixelSize = 16;

    void SetUp() override {
        GlTest::SetUp();
        // The runtime reads its assets relative to the installation directory.
        inSource_.emplace(QUORREL_SOURCE_DIR);
        // The shipped English texts, so that the screen shots read as the program shows them.
        catalog_.emplace(std::string(QUORREL_SOURCE_DIR) + "/assets/lang", "en");
        runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, kWidth, kHeight, kInterfaceFont,
                                                       kFontPixelSize, 1.0f);
        for (const char* file : {"assets/ui_skin/Icons/tools.shape", "assets/ui_skin/Icons/components.shape"})
            EXPECT_TRUE(runtime->skin().icons.loadFile(file, {24, 24})) << file;
        driver.ed().uiRuntime = runtime.get();
    }
    void TearDown() override {
        driver.ed().uiRuntime = nullptr;
        runtime.reset();
        catalog_.reset();
        inSource_.reset();
        GlTest::TearDown();
    }

    // Clears to magenta, renders the whole root and reads the frame back (kept as the case's PNG). A
    // layout pass may close popups whose owner it moves: `relayout` false keeps them open.
    core::Image frame(bool relayout = true) { return rootFrame(*runtime, kWidth, kHeight, kClear, relayout); }

    editor::Editor& ed() { return driver.ed(); }

    EditorDriver driver;
    std::unique_ptr<uikit::WyuiRuntime> runtime;

private:
    std::optional<test_support::CurrentDirectory> inSource_;
    std::optional<ScopedCatalog> catalog_;
};

} // namespace quorrel_test
