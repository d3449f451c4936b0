// The console docked at the bottom of the editor window over the sample document, one line of each
// kind and a command echo, on a real GL context: the rows take their colours from the console's sheet.
#include "chat_box.h"
#include "chat_window.h"
#include "dock_host.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/panel_screen_gl.h"

#include "core/i18n.h"
#include "wyui/label.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

class ConsoleGl : public quorrel_test::PanelScreenGl {
protected:
    void SetUp() override {
        PanelScreenGl::SetUp();
        quorrel_test::makeTracedSample(ed());
        host = std::make_unique<editor::DockHost>(*runtime);
        console = std::make_unique<ChatWindow>(&transcript, &ed(), *runtime, *host, driver.router);
        host->attachToRoot();
    }
    void TearDown() override {
        console.reset();
        host.reset();
        PanelScreenGl::TearDown();
    }

    // The row whose text is `text`.
    const wy::ui::Label& row(const std::string& text) {
        for (const auto& child : console->rowsBox()->children) {
            const auto label = std::dynamic_pointer_cast<wy::ui::Label>(child);
            if (label && label->text == text) return *label;
        }
        ADD_FAILURE() << "no row " << text;
        static const wy::ui::Label none;
        return none;
    }

    // The pixel of the largest red + green + blue inside the row's rectangle: a stroke of its text.
    static std::array<int, 3> brightest(const core::Image& image, const wy::ui::Label& label) {
        std::array<int, 3> best{0, 0, 0};
        for (int y = label.pos.y; y < label.pos.y + label.size.height; ++y)
            for (int x = label.pos.x; x < label.pos.x + label.size.width; ++x) {
                const std::array<int, 3> c{gltest::channel(image, x, y, 0), gltest::channel(image, x, y, 1),
                                           gltest::channel(image, x, y, 2)};
                if (c[0] + c[1] + c[2] > best[0] + best[1] + best[2]) best = c;
            }
        return best;
    }

    ChatBox transcript;
    std::unique_ptr<editor::DockHost> host;
    std::unique_ptr<ChatWindow> console;
};

TEST_F(ConsoleGl, EachKindInItsColour) {
    transcript.info("Console ready. Type /help for the commands.", false);
    transcript.info("hovering: nmos #2", true);
    transcript.error("scripts/console/fail.lua:2: boom");
    transcript.event("netlist written to out.netlist");
    transcript.addCommandEcho("/fail");
    transcript.pushLine({ChatBox::LineKind::Chat, "chat: hello"});
    console->show();
    console->update();
    frame(); // lays out
    const core::Image image = frame();

    const wy::ui::Label& error = row("scripts/console/fail.lua:2: boom");
    const wy::ui::Label& command = row("> /fail");
    EXPECT_EQ(console->dock()->title, "Console");
    ASSERT_GT(error.size.width, 0);
    ASSERT_GT(command.size.width, 0);
    const wy::Rect canvas = host->canvasRect();
    EXPECT_LT(canvas.y + canvas.height, error.pos.y) << "docked below the canvas";

    const std::array<int, 3> red = brightest(image, error);
    EXPECT_GE(red[0] - red[1], 80) << red[0] << "," << red[1] << "," << red[2];
    const std::array<int, 3> green = brightest(image, command);
    EXPECT_GE(green[1] - green[0], 40) << green[0] << "," << green[1] << "," << green[2];
}

} // namespace
