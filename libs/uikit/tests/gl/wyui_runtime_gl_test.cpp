// The program's toolkit runtime on a real GL context with the shipped assets: its fonts, UI scale and
// built-in sheet, its teardown, and the first interface frame read back from the screen.
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/input_router.h"
#include "platform/render.h"
#include "test_support/current_dir.h"
#include "test_support/temp_dir.h"
#include "uikit/wyui_renderer.h"
#include "uikit/wyui_runtime.h"
#include "wyui/box_layout.h"
#include "wyui/label.h"
#include "wyui/push_button.h"

#include <glad/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using gltest::pixelNear;
using gltest::rgba;

constexpr const char* kInterfaceFont = "assets/ui_skin/Fonts/DejaVuSans.ttf";

// The runtime reads its assets relative to the working directory, the installation directory.
struct InSourceDirectory : test_support::CurrentDirectory {
    InSourceDirectory() : CurrentDirectory(QUORREL_SOURCE_DIR) {}
};

class RuntimeGl : public gltest::GlTest {
protected:
    std::unique_ptr<uikit::WyuiRuntime> make(const std::string& fontPath, int fontSize, float scale,
                                             int width = 320, int height = 200) {
        return std::make_unique<uikit::WyuiRuntime>(router, width, height, fontPath, fontSize, scale);
    }
    InSourceDirectory inSource;
    input::Router router;
};

TEST_F(RuntimeGl, TheShippedFontsLoad) {
    const auto runtime = make(kInterfaceFont, 16, 1.0f);
    EXPECT_TRUE(runtime->skinFontLoaded());
    EXPECT_TRUE(runtime->freetypeLoaded());
    ASSERT_NE(runtime->skin().freetypeFont, nullptr);
    EXPECT_EQ(runtime->skin().freetypeFont->pixelSize(), 16);
    EXPECT_TRUE(runtime->skin().styled);
    EXPECT_GT(runtime->skin().textWidth("OK"), 0);
}

TEST_F(RuntimeGl, WithoutAUsableInterfaceFontTheSkinKeepsTheBitmapFontAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::string path;
        int size;
    };
    const Case cases[] = {
        {"empty path", "", 16},
        {"size 0", kInterfaceFont, 0},
        {"negative size", kInterfaceFont, -3},
        {"missing file", "assets/ui_skin/Fonts/none.ttf", 16},
        {"not a face", "assets/ui_skin/Fonts/standard.font", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const auto runtime = make(c.path, c.size, 1.0f);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(runtime->freetypeLoaded());
        EXPECT_EQ(runtime->skin().freetypeFont, nullptr);
        EXPECT_TRUE(runtime->skinFontLoaded());
        // The bitmap font measures the text instead.
        EXPECT_EQ(runtime->skin().textWidth("OK"), runtime->skin().bitmapFont.textWidth("OK"));
    }
}

TEST_F(RuntimeGl, OutsideTheInstallationDirectoryNoFontLoadsButTheInterfaceStillDraws) {
    const std::string face = std::filesystem::absolute(kInterfaceFont).string();
    test_support::TempDir elsewhere;
    std::filesystem::current_path(elsewhere.path());
    auto runtime = make(kInterfaceFont, 16, 1.0f);
    EXPECT_FALSE(runtime->skinFontLoaded());
    EXPECT_FALSE(runtime->freetypeLoaded());
    EXPECT_TRUE(runtime->skin().styled);
    runtime->rootWidget().addWidget(std::make_shared<wy::ui::PushButton>("OK"));
    EXPECT_TRUE(runtime->render());
    // An absolute face path does not depend on the working directory.
    runtime = make(face, 16, 1.0f);
    EXPECT_FALSE(runtime->skinFontLoaded());
    EXPECT_TRUE(runtime->freetypeLoaded());
}

TEST_F(RuntimeGl, TheUiScaleReachesTheSkinItsBoxCacheAndTheFont) {
    struct Case {
        float given, used;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{-2.0f, 1.0f}, Case{1.0f, 1.0f}, Case{2.0f, 2.0f}}) {
        SCOPED_TRACE(c.given);
        const auto runtime = make(kInterfaceFont, 16, c.given);
        EXPECT_EQ(runtime->skin().uiScale, c.used);
        ASSERT_NE(runtime->skin().styleBoxCache, nullptr);
        EXPECT_EQ(runtime->skin().styleBoxCache->scale(), c.used);
        ASSERT_NE(runtime->skin().freetypeFont, nullptr);
        EXPECT_EQ(runtime->skin().freetypeFont->pixelSize(), static_cast<int>(16 * c.used));
    }
}

TEST_F(RuntimeGl, TheBuiltInSheetDressesWindowsAndDialogs) {
    const auto runtime = make(kInterfaceFont, 16, 1.0f);
    for (const char* role : {"Window", "Dialog"}) {
        SCOPED_TRACE(role);
        const wy::ui::StateStyle& s = runtime->skin().lookupStyle(role, 0, "");
        EXPECT_EQ(s.background, (wy::Color{0x31, 0x36, 0x3b, 0xff}));
        EXPECT_EQ(s.borderWidth, 1);
        EXPECT_EQ(s.borderStyle, wy::ui::BorderStyle::Solid);
        EXPECT_EQ(s.borderColor, (wy::Color{0x1e, 0x22, 0x25, 0xff}));
        const std::array<int, 4> radii{s.radiusTopLeft, s.radiusTopRight, s.radiusBottomRight,
                                       s.radiusBottomLeft};
        EXPECT_EQ(radii, (std::array<int, 4>{3, 3, 3, 3}));
    }
}

// A client of the renderer that outlives the runtime: it must hear of the renderer's end while its
// texture still exists, and never call the renderer afterwards.
class LateClient : public wy::IRenderer::ResourceClient {
public:
    void attach(uikit::WyuiRenderer& r) {
        renderer = &r;
        handle = r.createTexture(4, 4, nullptr, false);
        r.addResourceClient(this);
    }
    void releaseResources() override {
        textureLiveAtRelease = renderer != nullptr && renderer->texture(handle) != nullptr;
        released = true;
        renderer = nullptr;
        handle = 0;
    }
    void invalidateResources() override { handle = 0; }
    ~LateClient() {
        if (renderer != nullptr) renderer->destroyTexture(handle);
    }
    uikit::WyuiRenderer* renderer = nullptr;
    wy::IRenderer::TextureHandle handle = 0;
    bool released = false;
    bool textureLiveAtRelease = false;
};

TEST_F(RuntimeGl, TeardownReleasesTheRenderersClientsBeforeTheirTexturesGo) {
    LateClient client;
    wy::Font lateFont; // a font of the program's own drawn through the runtime's renderer
    ASSERT_TRUE(lateFont.load("assets/ui_skin/Fonts/standard.font", "assets/ui_skin/Fonts/standard.png"));
    {
        auto runtime = make(kInterfaceFont, 16, 1.0f);
        auto* renderer = dynamic_cast<uikit::WyuiRenderer*>(&runtime->renderer());
        ASSERT_NE(renderer, nullptr);
        client.attach(*renderer);
        ASSERT_NE(lateFont.texture(*renderer), 0u);
        // The skin's own textures: an icon and the interface font drawn once.
        render::RenderTarget target(64, 64);
        ASSERT_FALSE(target.empty());
        target.begin();
        runtime->skin().drawIcon(*renderer, wy::ui::kCheckmarkIcon, {0, 0, 24, 24}, {255, 255, 255, 255});
        runtime->skin().drawText(*renderer, {2, 30}, "OK", 0, 0, {255, 255, 255, 255});
        renderer->flush();
        target.end();
        ASSERT_NE(runtime->skin().iconAtlas, nullptr);
        runtime->render();
    }
    EXPECT_TRUE(client.released);
    EXPECT_TRUE(client.textureLiveAtRelease);
    // Destroyed after the renderer: it must not reach for it (AddressSanitizer watches).
}

// The frame the program shows first: a panel with a button and a label above an empty stretch, drawn
// over a screen that already holds the canvas colour, then an icon drawn by the icon atlas.
TEST_F(RuntimeGl, TheFirstInterfaceFrame) {
    constexpr int kWidth = 320, kHeight = 200;
    constexpr std::uint32_t kCanvas = rgba(40, 90, 160);
    const auto runtime = make(kInterfaceFont, 16, 1.0f, kWidth, kHeight);
    auto panel = std::make_shared<wy::ui::VBoxLayout>();
    auto button = std::make_shared<wy::ui::PushButton>("OK");
    auto label = std::make_shared<wy::ui::Label>("Traces");
    panel->addWidget(button);
    panel->addWidget(label);
    runtime->rootWidget().addWidget(panel);
    runtime->rootWidget().addStretch(1);

    render::RenderTarget screen(kWidth, kHeight);
    ASSERT_FALSE(screen.empty());
    screen.begin();
    render::clearWithColor(kCanvas);
    screen.end();
    runtime->uiRoot().targetFramebuffer = screen.framebuffer();
    std::array<int, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    render::pushTransform();
    EXPECT_TRUE(runtime->render());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    render::popTransform();
    render::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    // The check mark at 24 × 24 in white, in the empty part of the screen.
    const wy::Pos icon{kWidth - 40, kHeight - 40};
    screen.begin();
    runtime->skin().drawIcon(runtime->renderer(), wy::ui::kCheckmarkIcon, {icon.x, icon.y, 24, 24},
                             {255, 255, 255, 255});
    runtime->renderer().flush();
    const core::Image frame = gltest::finishFrame(screen);
    ASSERT_EQ(frame.width, kWidth);

    ASSERT_GT(button->size.width, 20);
    ASSERT_LT(panel->pos.y + panel->size.height, icon.y);
    // Inside the button, left of its text and clear of its border: within the gradient's two ends.
    const int bx = button->pos.x + 4;
    const int by = button->pos.y + button->size.height / 2;
    const std::array<int, 3> top{0x31, 0x36, 0x3b}, bottom{0x28, 0x2c, 0x30};
    for (int ch = 0; ch < 3; ++ch) {
        const int v = gltest::channel(frame, bx, by, ch);
        EXPECT_GE(v, std::min(top[ch], bottom[ch]) - 2) << "channel " << ch;
        EXPECT_LE(v, std::max(top[ch], bottom[ch]) + 2) << "channel " << ch;
    }
    // The stretch below the panel lets the canvas show through.
    EXPECT_TRUE(pixelNear(frame, kWidth / 2, panel->pos.y + panel->size.height + 20, kCanvas, 1));
    EXPECT_TRUE(pixelNear(frame, 5, kHeight - 5, kCanvas, 1));
    // The mark's stroke: bright at the middle of its first leg, (5, 12) to (10, 18); not in the corner.
    EXPECT_GT(gltest::channel(frame, icon.x + 7, icon.y + 15, 0), 200);
    EXPECT_GT(gltest::channel(frame, icon.x + 7, icon.y + 15, 2), 200);
    EXPECT_TRUE(pixelNear(frame, icon.x + 20, icon.y + 20, kCanvas, 1));
}

} // namespace
