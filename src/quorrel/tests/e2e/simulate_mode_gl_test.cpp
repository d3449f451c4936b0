// Simulate mode as a person uses it: the whole program in-process on a fake clock, Simulate chosen in
// the mode selector, then a drawing brought in three ways while simulating (File -> Open; File -> New
// and an import; Open recent over another circuit's unsaved import), each time the analyzer's Truth
// table and Run pressed with the mouse. The status, the recorded outputs and the waves on screen show the
// circuit of the drawing simulated; the frames go to build/screens/SimulateModeGl.*.png.
#include "back_buffer.h"
#include "fake_loop.h"
#include "keep_mesa.h"

#include "dock_host.h"
#include "editor.h"
#include "file_commands.h"
#include "interactive.h"
#include "main_menu_bar.h"
#include "message_dialog.h"
#include "sim_panel.h"
#include "wave_grid.h"

#include "core/i18n.h"
#include "platform/glfw_input.h"
#include "platform/window.h"
#include "wyui/combo_box.h"
#include "wyui/file_dialog.h"
#include "wyui/label.h"
#include "wyui/menu.h"
#include "wyui/menu_bar.h"
#include "wyui/push_button.h"

#include "gl_test/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using editor::SimPanel;

const std::string kSourceDir = QUORREL_SOURCE_DIR;
const std::string kWorkDir = QUORREL_E2E_DIR;
const std::string kInverter = kSourceDir + "/examples/inverter.json";
const std::string kInverterNetlist = kSourceDir + "/examples/inverter.netlist";
const std::string kNandNetlist = kSourceDir + "/examples/nand.netlist";
const char* const kRanTwoSteps = "Ran 2 steps.";
// The wave view's input waves.
constexpr std::uint32_t kInputWaveColour = gltest::rgba(255, 176, 64);
constexpr int kSimulate = 1;

// A left click at the point, in window coordinates, as the window's events arrive.
void clickAt(InteractiveApp& app, int x, int y) {
    app.input->handleCursor(x, y);
    app.input->handleMouseButton(0, true);
    app.input->handleMouseButton(0, false);
}

void click(InteractiveApp& app, const wy::ui::Widget& w) {
    ASSERT_GT(w.size.width, 0) << "the widget is laid out";
    clickAt(app, w.pos.x + w.size.width / 2, w.pos.y + w.size.height / 2);
}

// The entry of the menu with the catalog text of `key`, chosen as a click on it chooses it.
void choose(const wy::ui::Menu& menu, const char* key) {
    const std::string text = core::I18n::instance().lookup(key);
    for (const wy::ui::Menu::Item& item : menu.items) {
        if (item.text != text) continue;
        ASSERT_TRUE(item.triggered) << text << " is an action";
        item.triggered->emit();
        return;
    }
    ADD_FAILURE() << "no entry " << text << " in " << menu.title;
}

const wy::ui::Menu& submenu(const wy::ui::Menu& menu, const char* key) {
    const std::string text = core::I18n::instance().lookup(key);
    for (const wy::ui::Menu::Item& item : menu.items)
        if (item.text == text && item.submenu) return *item.submenu;
    ADD_FAILURE() << "no submenu " << text;
    return menu;
}

const wy::ui::Menu& fileMenu(InteractiveApp& app) {
    return *app.menuBar->leftBar->menus.at(0);
}

// The picker opened last reports the path, as its Open button does.
void answerPicker(InteractiveApp& app, const std::string& path) {
    const auto picker = app.fileCommands->picker;
    ASSERT_NE(picker, nullptr);
    picker->selectedPath = path;
    picker->done(1);
}

const std::string& status(InteractiveApp& app) {
    return app.simPanel->statusLabels.at(0)->text;
}

// Clicks row `mode` of the mode selector's open list.
void clickModeRow(InteractiveApp& app, int mode) {
    const auto list = app.menuBar->modeSelector->popup();
    ASSERT_TRUE(list && list->size.height > 0);
    const int x = list->pos.x + list->size.width / 2;
    const int y = list->pos.y + 2 + mode * list->itemHeight + list->itemHeight / 2;
    ASSERT_EQ(list->rowAt({x, y}), mode);
    clickAt(app, x, y);
}

// A fresh home folder of this name under the work folder, made HOME for the run.
std::string freshHome(const std::string& name) {
    const std::string home = kWorkDir + "/" + name;
    fs::remove_all(home);
    fs::create_directories(home);
    fs::create_directories(gltest::screensDir());
    EXPECT_EQ(::setenv("HOME", home.c_str(), 1), 0);
    return home;
}

// Schedules `step` at t and moves t on by half a second. The step ends with the mouse moving on, as
// the hand that chose moves: the loop draws a frame only for input, and a menu entry or a picker
// answered here is none.
void schedule(e2e::FakeLoop& loop, double& t, std::function<void(InteractiveApp&)> step) {
    loop.at(t, [&loop, step = std::move(step)] {
        InteractiveApp& app = *loop.app;
        step(app);
        double x = 0.0;
        double y = 0.0;
        app.input->cursorPos(x, y);
        app.input->handleCursor(x + 1.0, y);
    });
    t += 0.5;
}

TEST(SimulateModeGl, ADrawingBroughtInWhileSimulatingIsSimulated) {
    e2e::keepMesaLoaded();
    ASSERT_EQ(::chdir(kSourceDir.c_str()), 0);
    freshHome("home-simulate-mode");

    e2e::FakeLoop loop;
    std::vector<std::string> shotsWanted; // taken by the first frame that shows the run
    std::vector<std::string> shotsTaken;
    double t = 1.0;
    const auto next = [&](std::function<void(InteractiveApp&)> step) { schedule(loop, t, std::move(step)); };
    // Truth table, then Run, pressed with the mouse; the frame that shows the run is kept as `shot`.
    const auto truthTableAndRun = [&](const std::string& shot) {
        next([](InteractiveApp& app) {
            EXPECT_EQ(app.editor->simulationMode, kSimulate);
            click(app, *app.simPanel->truthTableButton);
            EXPECT_EQ(status(app), core::tr("sim.generated_steps", "2"));
        });
        next([&shotsWanted, shot](InteractiveApp& app) {
            shotsWanted.push_back(shot);
            click(app, *app.simPanel->runButton);
            EXPECT_EQ(status(app), kRanTwoSteps);
            const morl::SignalTable& table = app.simPanel->table;
            ASSERT_EQ(table.steps, 2u);
            ASSERT_EQ(table.inputs, 1u);
            ASSERT_EQ(table.outputs, 1u);
            EXPECT_EQ(table.output(0, 0), 1) << "the inverter's output with its input low";
            EXPECT_EQ(table.output(1, 0), 0);
        });
        next([&shotsTaken, shot](InteractiveApp&) {
            EXPECT_TRUE(!shotsTaken.empty() && shotsTaken.back() == shot) << "no frame showed " << shot;
        });
    };

    // Simulate, from the mode selector's list.
    next([](InteractiveApp& app) { click(app, *app.menuBar->modeSelector); });
    next([](InteractiveApp& app) { clickModeRow(app, kSimulate); });
    // File -> Open.
    next([](InteractiveApp& app) {
        ASSERT_EQ(app.editor->simulationMode, kSimulate);
        EXPECT_TRUE(app.dockHost->isPanelShown(app.simPanel->analyzerDock.get()));
        choose(fileMenu(app), "file.open");
    });
    next([](InteractiveApp& app) { answerPicker(app, kInverter); });
    truthTableAndRun("open");

    // File -> New, then the inverter's netlist imported.
    next([](InteractiveApp& app) { choose(fileMenu(app), "file.new"); });
    next([](InteractiveApp& app) {
        EXPECT_EQ(app.editor->simulationMode, kSimulate);
        EXPECT_EQ(app.simPanel->table.inputs, 0u) << "the empty drawing is simulated";
        choose(submenu(fileMenu(app), "file.import"), "file.import_netlist");
    });
    next([](InteractiveApp& app) { answerPicker(app, kInverterNetlist); });
    next([](InteractiveApp& app) {
        EXPECT_TRUE(app.editor->isModified());
        EXPECT_EQ(app.simPanel->inputNames, std::vector<std::string>{"a"});
        EXPECT_EQ(app.simPanel->outputNames, std::vector<std::string>{"y"});
    });
    truthTableAndRun("import");

    // A NAND gate imported beside it, then Open recent over the unsaved changes, the question accepted:
    // the inverter alone is simulated.
    next([](InteractiveApp& app) { choose(submenu(fileMenu(app), "file.import"), "file.import_netlist"); });
    next([](InteractiveApp& app) { answerPicker(app, kNandNetlist); });
    next([](InteractiveApp& app) {
        EXPECT_EQ(app.simPanel->table.inputs, 3u);
        ASSERT_NE(app.menuBar->recentMenu, nullptr);
        ASSERT_FALSE(app.menuBar->recentMenu->items.empty());
        const wy::ui::Menu::Item& first = app.menuBar->recentMenu->items.front();
        ASSERT_TRUE(first.triggered);
        first.triggered->emit();
    });
    next([](InteractiveApp& app) {
        ASSERT_NE(app.fileCommands->confirmation, nullptr);
        click(app, *app.fileCommands->confirmation->acceptButton);
    });
    next([](InteractiveApp& app) {
        EXPECT_EQ(app.editor->documentPath, kInverter);
        EXPECT_FALSE(app.editor->isModified());
        EXPECT_TRUE(app.menuBar->uiScaleFromCommandLine) << "the run's scale was given with --dpi";
    });
    truthTableAndRun("recent");

    InteractiveHooks hooks;
    std::ostringstream out;
    std::ostringstream err;
    hooks.out = &out;
    hooks.err = &err;
    hooks.loop = &loop;
    hooks.frameHooks.push_back([&](InteractiveApp& app) {
        loop.app = &app;
        if (shotsWanted.size() == shotsTaken.size() || status(app) != kRanTwoSteps) return;
        const std::string name = shotsWanted.back();
        shotsTaken.push_back(name);
        const core::Image image =
            e2e::readBackBuffer(app.window->framebufferWidth(), app.window->framebufferHeight());
        EXPECT_TRUE(image.savePng(gltest::screensDir() + "/SimulateModeGl." + name + ".png"));
        const wy::ui::Widget& waves = *app.simPanel->waveGrid;
        EXPECT_TRUE(e2e::regionHolds(image, waves.pos.x, waves.pos.y, waves.size.width, waves.size.height,
                                     kInputWaveColour, 2))
            << "the input waves show after " << name;
    });
    CommandLineOptions options;
    options.scaleGiven = true;
    options.scale = 1.0f;
    EXPECT_EQ(runInteractive(options, "quorrel", hooks), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(shotsTaken, (std::vector<std::string>{"open", "import", "recent"}));
}

// The output panel's run text.
std::string outputText(InteractiveApp& app) {
    return app.simPanel->outputEdit->text;
}

// The menu of the menu bar that holds the entry with the catalog text of `key`.
const wy::ui::Menu& menuWith(InteractiveApp& app, const char* key) {
    const std::string text = core::I18n::instance().lookup(key);
    for (const auto& menu : app.menuBar->leftBar->menus)
        for (const wy::ui::Menu::Item& item : menu->items)
            if (item.text == text) return *menu;
    ADD_FAILURE() << "no menu holds " << text;
    return fileMenu(app);
}

// A run of one circuit is never shown as the run of the next: after another drawing with the same input
// and output names is opened, and after an import and its undo with expectations loaded, the panel says
// the program has not been run until Run is pressed again.
TEST(SimulateModeGl, ARunOfTheCircuitBeforeIsNotShownAsCurrent) {
    e2e::keepMesaLoaded();
    ASSERT_EQ(::chdir(kSourceDir.c_str()), 0);
    const std::string home = freshHome("home-simulate-rebuild");
    // Two inverters in a row: named as the inverter, its outputs the other way round.
    const std::string followerNetlist = home + "/follower.netlist";
    const std::string follower = home + "/follower.json";
    {
        std::ofstream out(followerNetlist);
        out << ".circuit follower\n.inputs a\n.outputs y\n.node m pullup\n.node y pullup\n"
               "nmos t1 a m gnd\nnmos t2 m y gnd\n";
    }

    e2e::FakeLoop loop;
    std::vector<std::string> shots;
    bool shotWanted = false;
    double t = 1.0;
    const auto next = [&](std::function<void(InteractiveApp&)> step) { schedule(loop, t, std::move(step)); };
    const auto shot = [&](const std::string& name) {
        next([&shots, &shotWanted, name](InteractiveApp&) {
            shots.push_back(name);
            shotWanted = true;
        });
    };
    // Nothing of a run shown as current: the status, the step, the run result and the recorded outputs.
    const auto expectNotRun = [&](InteractiveApp& app, const std::string& what, bool expectations) {
        SimPanel& sim = *app.simPanel;
        EXPECT_FALSE(sim.ranValid) << what;
        EXPECT_EQ(status(app), core::I18n::instance().lookup("sim.not_run_yet")) << what;
        EXPECT_EQ(sim.currentStep, -1) << what;
        EXPECT_EQ(sim.stepLabel->text, core::tr("sim.step_none", "2")) << what;
        if (expectations) {
            EXPECT_EQ(sim.runResultLabel->text, core::I18n::instance().lookup("sim.not_run")) << what;
        }
        EXPECT_EQ(outputText(app), "0 - 0\n1 - 0\n") << what << ": the recorded cells as at start";
    };

    next([](InteractiveApp& app) { click(app, *app.menuBar->modeSelector); });
    next([](InteractiveApp& app) { clickModeRow(app, kSimulate); });
    // The follower drawn from its netlist and kept as a drawing of its own.
    next([](InteractiveApp& app) {
        ASSERT_EQ(app.editor->simulationMode, kSimulate);
        app.simPanel->showAllPanels();
        choose(submenu(fileMenu(app), "file.import"), "file.import_netlist");
    });
    next([followerNetlist](InteractiveApp& app) { answerPicker(app, followerNetlist); });
    next([follower](InteractiveApp& app) { app.editor->save(follower); });

    // The inverter opened and run.
    next([](InteractiveApp& app) { choose(fileMenu(app), "file.open"); });
    next([](InteractiveApp& app) { answerPicker(app, kInverter); });
    next([](InteractiveApp& app) { click(app, *app.simPanel->truthTableButton); });
    next([](InteractiveApp& app) {
        click(app, *app.simPanel->runButton);
        EXPECT_EQ(status(app), kRanTwoSteps);
        app.simPanel->selectStep(1);
        EXPECT_EQ(outputText(app), "0 - 1\n1 - 0\n");
    });
    shot("inverter_run");

    // The follower opened: same names, another circuit.
    next([](InteractiveApp& app) { choose(fileMenu(app), "file.open"); });
    next([follower](InteractiveApp& app) { answerPicker(app, follower); });
    next([&](InteractiveApp& app) {
        EXPECT_EQ(app.editor->documentPath, follower);
        EXPECT_EQ(app.simPanel->inputNames, std::vector<std::string>{"a"});
        EXPECT_EQ(app.simPanel->outputNames, std::vector<std::string>{"y"});
        expectNotRun(app, "another drawing opened", false);
    });
    shot("follower_opened");
    next([](InteractiveApp& app) {
        click(app, *app.simPanel->runButton);
        EXPECT_EQ(status(app), kRanTwoSteps);
        EXPECT_EQ(outputText(app), "0 - 0\n1 - 1\n") << "the follower's outputs";
    });

    // Expectations loaded through the signals panel, run: passed. Then an import and its undo.
    next([](InteractiveApp& app) {
        app.simPanel->setSignalsText("0 - 0\n1 - 1\n");
        click(app, *app.simPanel->toAnalyzerButton);
    });
    next([](InteractiveApp& app) { click(app, *app.simPanel->toAnalyzerButton); });
    next([](InteractiveApp& app) {
        ASSERT_TRUE(app.simPanel->table.hasExpectations());
        click(app, *app.simPanel->runButton);
        EXPECT_EQ(app.simPanel->runResultLabel->text, core::tr("sim.passed", "2"));
        app.simPanel->selectStep(1);
    });
    next([](InteractiveApp& app) { choose(submenu(fileMenu(app), "file.import"), "file.import_netlist"); });
    next([](InteractiveApp& app) { answerPicker(app, kNandNetlist); });
    next([](InteractiveApp& app) {
        EXPECT_EQ(app.simPanel->table.inputs, 3u) << "the import is simulated";
        choose(menuWith(app, "edit.undo"), "edit.undo");
    });
    next([&](InteractiveApp& app) {
        EXPECT_EQ(app.simPanel->table.inputs, 1u) << "the import undone";
        EXPECT_TRUE(app.simPanel->table.hasExpectations());
        expectNotRun(app, "an import undone", true);
    });
    shot("undone");
    next([](InteractiveApp& app) {
        click(app, *app.simPanel->runButton);
        EXPECT_EQ(app.simPanel->runResultLabel->text, core::tr("sim.passed", "2"));
        EXPECT_EQ(outputText(app), "0 - 0\n1 - 1\n");
    });
    next([](InteractiveApp&) {});

    InteractiveHooks hooks;
    std::ostringstream out;
    std::ostringstream err;
    hooks.out = &out;
    hooks.err = &err;
    hooks.loop = &loop;
    std::vector<std::string> taken;
    hooks.frameHooks.push_back([&](InteractiveApp& app) {
        loop.app = &app;
        if (!shotWanted) return;
        shotWanted = false;
        taken.push_back(shots.back());
        const core::Image image =
            e2e::readBackBuffer(app.window->framebufferWidth(), app.window->framebufferHeight());
        EXPECT_TRUE(image.savePng(gltest::screensDir() + "/SimulateModeGl.rebuild_" + shots.back() + ".png"));
        // The step label is drawn where its geometry says.
        const wy::ui::Widget& label = *app.simPanel->stepLabel;
        EXPECT_GT(label.size.width, 0);
    });
    CommandLineOptions options;
    options.scaleGiven = true;
    options.scale = 1.0f;
    EXPECT_EQ(runInteractive(options, "quorrel", hooks), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(taken, shots);
}

} // namespace
