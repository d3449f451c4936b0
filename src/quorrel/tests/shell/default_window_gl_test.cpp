// The window a new user meets, at 1280 × 738 pixels with UI scale 2 and at 1024 × 700 with scale 1: the
// program's panels, menus and dialogs over the sample document, each checked for what a person must
// reach (every button and input field, scrolled into view where it sits in a scrolling part, lies inside
// the window and is what the pointer finds there) and kept as a PNG.
#include "about_dialog.h"
#include "chat_box.h"
#include "chat_window.h"
#include "dock_host.h"
#include "file_commands.h"
#include "file_picker.h"
#include "form_dialog.h"
#include "group_editor.h"
#include "history_panel.h"
#include "keymap_dialog.h"
#include "layer_panel.h"
#include "main_menu_bar.h"
#include "message_dialog.h"
#include "net_list_panel.h"
#include "settings_dialog.h"
#include "sim_panel.h"
#include "sim_wiring.h"
#include "status_row.h"
#include "tool_shelf.h"

#include "quorrel_test/editor_driver.h"
#include "quorrel_test/panel_kit.h"
#include "quorrel_test/panel_screen_gl.h"
#include "quorrel_test/scoped_catalog.h"
#include "test_support/current_dir.h"
#include "test_support/temp_dir.h"

#include "core/i18n.h"
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_runtime.h"
#include "wyui/check_box.h"
#include "wyui/combo_box.h"
#include "wyui/dock_area.h"
#include "wyui/dock_widget.h"
#include "wyui/file_dialog.h"
#include "wyui/group_box.h"
#include "wyui/line_edit.h"
#include "wyui/menu.h"
#include "wyui/menu_bar.h"
#include "wyui/menu_popup.h"
#include "wyui/push_button.h"
#include "wyui/scroll_area.h"
#include "wyui/spin_box.h"
#include "wyui/text_edit.h"
#include "wyui/tool_bar.h"
#include "wyui/ui_root.h"
#include "wyui/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One window size and UI scale to run the cases at. It is copied into the test parameters and from
// there into the fixture's `win`; `name` points at a string literal, so the copies share it
// without owning it.
struct WindowCase {
    int width;
    int height;
    float scale;
    // Becomes the first part of the generated test name, so it keeps to letters, digits and
    // underscores, which gtest accepts, and differs between the entries of one array.
    const char* name;
};

// The first start's window on a 1280x800 screen at the old fixed scale, the smallest window at scale 1,
// and a 1600x1000 screen at scale 2.
const WindowCase kWindows[] = {{1280, 738, 2.0f, "1280x738_scale2"},
                               {1024, 700, 1.0f, "1024x700_scale1"},
                               {1600, 938, 2.0f, "1600x938_scale2"}};

// A path relative to the source tree: it resolves once start() has made that directory the current
// one.
constexpr const char* kInterfaceFont = "assets/ui_skin/Fonts/DejaVuSans.ttf";
constexpr int kFontPixelSize = 13; // the settings' default
// A pixel still near this colour after a frame was not painted over, which is how the analyzer
// case tells a drawn Run button from a bare spot.
constexpr std::uint32_t kClear = gltest::rgba(255, 0, 255);

// Every widget below `w` a person could see: containers, shown docks, the canvas overlay.
void walk(wy::ui::Widget& w, std::vector<wy::ui::Widget*>& out) {
    // The widget goes in before its contents, so `out` holds parents ahead of their children.
    out.push_back(&w);
    // The casts form one chain, so a widget is opened as the first kind it matches, and one that
    // matches none is listed as a leaf. A new container type needs a branch here, or the controls
    // inside it go unchecked.
    if (auto* box = dynamic_cast<wy::ui::BoxLayout*>(&w)) {
        for (const auto& c : box->children)
            if (c) walk(*c, out);
    } else if (auto* form = dynamic_cast<wy::ui::FormLayout*>(&w)) {
        for (const auto& row : form->rows) {
            if (row.label) walk(*row.label, out);
            if (row.field) walk(*row.field, out);
        }
    } else if (auto* bar = dynamic_cast<wy::ui::ToolBar*>(&w)) {
        for (const auto& item : bar->items)
            if (item.widget) walk(*item.widget, out);
    } else if (auto* group = dynamic_cast<wy::ui::GroupBox*>(&w)) {
        if (group->content) walk(*group->content, out);
    } else if (auto* window = dynamic_cast<wy::ui::Window*>(&w)) {
        if (window->content) walk(*window->content, out);
    } else if (auto* area = dynamic_cast<wy::ui::ScrollArea*>(&w)) {
        if (area->widget()) walk(*area->widget(), out);
    } else if (auto* dock = dynamic_cast<wy::ui::DockWidget*>(&w)) {
        if (dock->content) walk(*dock->content, out);
    } else if (auto* docks = dynamic_cast<wy::ui::DockArea*>(&w)) {
        // A dock that is hidden or not docked is left out together with its controls, so a closed
        // panel cannot fail a case.
        for (wy::ui::DockWidget* d : docks->docks())
            if (d->shown && docks->isDocked(d)) walk(*d, out);
        if (docks->centralWidget) walk(*docks->centralWidget, out);
    } else if (auto* hole = dynamic_cast<editor::CanvasHole*>(&w)) {
        if (hole->overlay && hole->overlayVisible) walk(*hole->overlay, out);
    }
}

// The kinds of widget a person presses or types into. Labels and containers are passed over by the
// reachability check; a new input kind must be added here unless it derives from one of these.
bool isControl(wy::ui::Widget& w) {
    return dynamic_cast<wy::ui::AbstractButton*>(&w) != nullptr ||
           dynamic_cast<wy::ui::LineEdit*>(&w) != nullptr || dynamic_cast<wy::ui::SpinBox*>(&w) != nullptr ||
           dynamic_cast<wy::ui::TextEdit*>(&w) != nullptr || dynamic_cast<wy::ui::ComboBox*>(&w) != nullptr;
}

// Climbs the parent chain from `inner`, which counts as within itself; a null `inner` gives false.
// With the pointer on the field inside a spin box and the spin box as `outer`, one or more steps
// up give true.
bool within(const wy::ui::Widget* inner, const wy::ui::Widget* outer) {
    for (const wy::ui::Widget* w = inner; w != nullptr; w = w->parent)
        if (w == outer) return true;
    return false;
}

// Text for failure messages. Through a reference, typeid names the widget's real class, though the
// spelling depends on the compiler; the button text, object name and geometry tell apart two
// widgets of one class.
std::string describe(const wy::ui::Widget& w) {
    std::ostringstream out;
    out << typeid(w).name();
    if (const auto* button = dynamic_cast<const wy::ui::PushButton*>(&w))
        out << " \"" << button->text << "\"";
    if (!w.objectName.empty()) out << " #" << w.objectName;
    out << " at (" << w.pos.x << ", " << w.pos.y << ") " << w.size.width << " x " << w.size.height;
    return out.str();
}

// Builds the panels around the sample document and holds the checks the cases share. It takes its
// window as an argument of start() instead of reading a test parameter, because the fixtures below
// have different parameter types; each calls start() from its own SetUp().
class DefaultWindowBase : public gltest::GlTest {
protected:
    void start(const WindowCase& window) {
        GlTest::SetUp();
        win = window;
        // Comes before the runtime and the icon files, whose paths are relative to the source
        // tree.
        inSource.emplace(QUORREL_SOURCE_DIR);
        // The language is fixed because cases look for English words, such as the menu title
        // "View" and "without" in the net summary.
        catalog.emplace(std::string(QUORREL_SOURCE_DIR) + "/assets/lang", "en");
        // The scale is set here, not asked of a monitor.
        runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, win.width, win.height, kInterfaceFont,
                                                       kFontPixelSize, win.scale);
        // A file that fails to load is reported by name and the set-up goes on, so one run shows
        // both results.
        for (const char* file : {"assets/ui_skin/Icons/tools.shape", "assets/ui_skin/Icons/components.shape"})
            EXPECT_TRUE(runtime->skin().icons.loadFile(file, {24, 24})) << file;
        // The editor only borrows this pointer; TearDown() clears it before the runtime is
        // destroyed.
        ed().uiRuntime = runtime.get();
        sample = quorrel_test::makeTracedSample(ed());

        // The panels as the program builds them.
        files = std::make_unique<editor::FileCommands>(*runtime, ed());
        // The host comes before the panels, which take it by reference, just as `files` comes
        // before the menu bar.
        host = std::make_unique<editor::DockHost>(*runtime);
        layers = std::make_unique<editor::LayerPanel>(*runtime, ed(), *host);
        nets = std::make_unique<editor::NetListPanel>(*runtime, ed(), *host);
        history = std::make_unique<editor::HistoryPanel>(*runtime, ed(), *host);
        sim = std::make_unique<editor::SimPanel>(*runtime, *host);
        simWiring = std::make_unique<editor::SimWiring>(*sim, ed());
        console = std::make_unique<ChatWindow>(&transcript, &ed(), *runtime, *host, driver.router);
        menu = std::make_unique<editor::MainMenuBar>(*runtime, ed(), *files);
        // Runs after the panels above are built on the host and before the layout mode is applied.
        // The step() that ends start() means a case begins with a window that has been through a
        // frame.
        host->attachToRoot();
        shelf = std::make_unique<editor::ToolShelf>(*runtime, ed(), *host);
        host->setLayoutMode(ed().simulationMode);
        row = std::make_unique<editor::StatusRow>(runtime.get(), &ed());
        step();
    }

    // Releases things in the reverse of start()'s order, so that no panel outlives the host,
    // runtime or editor it was given. Resetting an empty pointer does nothing, so this also works
    // when start() stopped halfway.
    void TearDown() override {
        row.reset();
        shelf.reset();
        menu.reset();
        console.reset();
        simWiring.reset();
        sim.reset();
        history.reset();
        nets.reset();
        layers.reset();
        host.reset();
        files.reset();
        // The runtime's address is taken out of the editor while the runtime still exists; were it
        // left there, the editor would hold a dangling pointer.
        if (runtime) ed().uiRuntime = nullptr;
        runtime.reset();
        catalog.reset();
        // The working directory is given back after everything that may read files by relative
        // path is gone.
        inSource.reset();
        GlTest::TearDown();
    }

    // The program's per-frame calls, then a frame: cleared to magenta, rendered, read back and kept as
    // the case's PNG.
    core::Image step() {
        // The layout follows the editor's mode here, so a case that calls setSimulationMode()
        // needs a step() before it works with that mode's panels. The simulator wiring is not
        // updated by a step; the analyzer case does that itself.
        host->setLayoutMode(ed().simulationMode);
        menu->updateModeSelector();
        console->update();
        shelf->update();
        nets->update();
        layers->update();
        history->update();
        row->update();
        return frame();
    }

    // No layout pass of its own: the cases lay out through their steps, and one would close popups.
    core::Image frame() { return quorrel_test::rootFrame(*runtime, win.width, win.height, kClear, false); }

    // Each control below `top`: scrolled into view by the scroll areas around it, it must lie inside the
    // window and be what the pointer finds at its centre. Returns the controls checked.
    std::vector<wy::ui::Widget*> expectControlsReachable(wy::ui::Widget& top, const std::string& where) {
        std::vector<wy::ui::Widget*> all;
        // The list is complete before anything scrolls. Positions are read from the widgets later,
        // one at a time, because scrolling to one control can move the others.
        walk(top, all);
        wy::ui::UiRoot& root = runtime->uiRoot();
        std::vector<wy::ui::Widget*> checked;
        for (wy::ui::Widget* w : all) {
            // Controls without a size are skipped, so one that collapsed to nothing raises no
            // failure here. A caller that depends on a certain control must look for it in the
            // returned list, as the Simulate panels case does.
            if (!isControl(*w) || w->size.width <= 0 || w->size.height <= 0) continue;
            // A control inside another (the field of a spin box) is checked with it.
            bool nested = false;
            // The cast is needed because isControl() takes a non-const reference for its own
            // casts; it changes nothing in the widget.
            for (const wy::ui::Widget* p = w->parent; p != nullptr; p = p->parent)
                if (isControl(*const_cast<wy::ui::Widget*>(p))) nested = true;
            if (nested) continue;
            // Works from the innermost scroll area outwards and reads the position again for each,
            // so an outer area scrolls to where the inner one has just put the control.
            for (wy::ui::Widget* p = w->parent; p != nullptr; p = p->parent)
                if (auto* area = dynamic_cast<wy::ui::ScrollArea*>(p))
                    area->ensureVisible({w->pos.x, w->pos.y, w->size.width, w->size.height});
            checked.push_back(w);
            // The far edges may touch the window's edge: in a window 1280 wide, a control at x
            // 1200 passes when 80 wide and fails when 81 wide.
            EXPECT_GE(w->pos.x, 0) << where << ": " << describe(*w);
            EXPECT_GE(w->pos.y, 0) << where << ": " << describe(*w);
            EXPECT_LE(w->pos.x + w->size.width, win.width) << where << ": " << describe(*w);
            EXPECT_LE(w->pos.y + w->size.height, win.height) << where << ": " << describe(*w);
            wy::ui::Event move;
            move.type = wy::ui::EventType::MouseMove;
            // The centre is in whole pixels: a control at x 100 that is 41 wide is probed at x
            // 120.
            move.mouse.pos = {w->pos.x + w->size.width / 2, w->pos.y + w->size.height / 2};
            root.handleEvent(move);
            // The root holds the hovered widget weakly, so it is locked for the checks and the
            // message. A hit on a part inside the control counts as a hit on the control; a hit on
            // something lying over it does not.
            const std::shared_ptr<wy::ui::Widget> hovered = root.hover.lock();
            EXPECT_TRUE(hovered && within(hovered.get(), w))
                << where << ": " << describe(*w) << " is covered by "
                << (hovered ? describe(*hovered) : std::string("nothing"));
        }
        // With nothing to check, the loop would pass without having tested anything.
        EXPECT_FALSE(checked.empty()) << where;
        return checked;
    }

    editor::Editor& ed() { return driver.ed(); }
    // The last of the root's items is the topmost one. Returns null when there are none, and
    // otherwise a shared pointer that keeps the widget alive for the caller.
    std::shared_ptr<wy::ui::Widget> topItem() {
        const auto& items = runtime->uiRoot().items;
        return items.empty() ? nullptr : items.back().widget;
    }

    WindowCase win{};
    // Declared ahead of the runtime and the panels, which use its router and editor. Members are
    // destroyed in reverse order, so it outlasts them even where TearDown() has not run.
    quorrel_test::EditorDriver driver;
    std::unique_ptr<uikit::WyuiRuntime> runtime;
    quorrel_test::TracedSample sample;
    // The console is given this object's address, so it has to be declared before the console.
    ChatBox transcript;
    std::unique_ptr<editor::FileCommands> files;
    std::unique_ptr<editor::DockHost> host;
    std::unique_ptr<editor::LayerPanel> layers;
    std::unique_ptr<editor::NetListPanel> nets;
    std::unique_ptr<editor::HistoryPanel> history;
    std::unique_ptr<editor::SimPanel> sim;
    std::unique_ptr<editor::SimWiring> simWiring;
    std::unique_ptr<ChatWindow> console;
    std::unique_ptr<editor::MainMenuBar> menu;
    std::unique_ptr<editor::ToolShelf> shelf;
    std::unique_ptr<editor::StatusRow> row;

private:
    // Optional so that start() can choose when the directory changes and TearDown() when it
    // changes back, instead of tying both to the fixture's own lifetime.
    std::optional<test_support::CurrentDirectory> inSource;
    std::optional<quorrel_test::ScopedCatalog> catalog;
};

// ---- dialogs ------------------------------------------------------------------------------------------

class DefaultWindowDialogGl : public DefaultWindowBase,
                              public ::testing::WithParamInterface<std::tuple<WindowCase, const char*>> {
protected:
    // The first part of the parameter is the window; the second, read in the test body, names the
    // dialog.
    void SetUp() override { start(std::get<0>(GetParam())); }

    // Opens the dialog the case names; it is then the root's topmost item.
    void open(const std::string& which) {
        if (which == "about") {
            editor::showAboutDialog(*runtime);
        } else if (which == "keymap") {
            editor::showKeymapDialog(*runtime);
        } else if (which == "settings") {
            // A default context and a null last argument are enough, as the case measures the
            // dialog and does not accept it.
            editor::showSettingsDialog(*runtime, editor::SettingsContext{}, nullptr);
        } else if (which == "group_editor") {
            editor::showGroupEditorDialog(ed(), sample.bufOverImage);
        } else if (which == "image_placement") {
            layers->askImagePlacement(0); // the sample's reference image
        } else if (which == "form") {
            // More rows than any window holds: the rows scroll, the buttons stay.
            auto dialog = std::make_shared<editor::FormDialog>("Many rows", *runtime);
            // Even at 24 pixels a row, 40 rows take 960 pixels, more than the 938 of the tallest
            // window in kWindows.
            for (int i = 0; i < 40; ++i)
                dialog->addRow("Row " + std::to_string(i), std::make_shared<wy::ui::LineEdit>());
            dialog->addAcceptButton("OK");
            dialog->addCancelButton();
            dialog->open();
        } else if (which == "message") {
            std::string text;
            // The line breaks make the text tall, not wide: 80 lines at 12 pixels would already
            // take 960.
            for (int i = 0; i < 80; ++i) text += "Line " + std::to_string(i) + " of a long report.\n";
            editor::showConfirm("Report", text, *runtime, "Keep", "Drop", nullptr, nullptr);
        } else if (which == "file_dialog") {
            // Here the dialog is put together by hand: the model and directory are set before
            // build(), and the move to the initial directory comes once the dialog is in the root.
            // The temporary directory keeps the machine's own folders out of the listing.
            auto dialog = std::make_shared<wy::ui::FileDialog>("Open");
            dialog->setFileSystemModel(files->fileSystemModel);
            dialog->setDirectory(dir.path().string());
            dialog->build();
            dialog->modal = true;
            runtime->uiRoot().addWindow(dialog, true);
            dialog->goToInitialDirectory();
        } else if (which == "file_picker") {
            // The same kind of dialog through the program's own helper, with a box of two check
            // boxes added to it, which also have to fit and be reachable. The callback is empty
            // because the case picks no file.
            auto box = std::make_shared<wy::ui::GroupBox>("Import options");
            auto options = editor::makeOptionsLayout(box);
            editor::addOptionCheckBox(options, "netlist.split_power_lines", true);
            editor::addOptionCheckBox(options, "netlist.pack_in_group", false);
            editor::detail::runDialog(
                runtime->uiRoot(), wy::ui::FileDialog::Mode::Open, "Import netlist file",
                files->fileSystemModel, dir.path().string(), editor::netlistFilters, "chip.netlist",
                [](const std::string&) {}, box);
        } else {
            // FAIL() leaves only this function; the test itself then stops at its check that the
            // root gained an item.
            FAIL() << "no dialog " << which;
        }
    }

    test_support::TempDir dir;
};

TEST_P(DefaultWindowDialogGl, FitsTheWindowWithEveryControlReachable) {
    const std::string which = std::get<1>(GetParam());
    // Taken before opening, so the comparison shows that an item was added. Without it, topItem()
    // could return something that was there already and the case would measure that.
    const std::size_t before = runtime->uiRoot().items.size();
    open(which);
    ASSERT_GT(runtime->uiRoot().items.size(), before) << which << " opened nothing";
    const std::shared_ptr<wy::ui::Widget> dialog = topItem();
    ASSERT_NE(dialog, nullptr);
    // Geometry is read after two frames, so a size that settles only on the second is the one
    // measured.
    step();
    step();

    EXPECT_GE(dialog->pos.x, 0);
    EXPECT_GE(dialog->pos.y, 0);
    EXPECT_LE(dialog->pos.x + dialog->size.width, win.width) << which << " is wider than the window";
    EXPECT_LE(dialog->pos.y + dialog->size.height, win.height) << which << " is taller than the window";
    expectControlsReachable(*dialog, which);
}

// Three windows by nine dialogs make 27 cases.
INSTANTIATE_TEST_SUITE_P(Dialogs, DefaultWindowDialogGl,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::Values("about", "keymap", "settings", "group_editor",
                                                              "image_placement", "form", "message",
                                                              "file_dialog", "file_picker")),
                         [](const auto& info) {
                             // Joins the two parts of the parameter, as in
                             // "1280x738_scale2_about", so a failing case can be picked out by
                             // name.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// ---- panel layouts ------------------------------------------------------------------------------------

class DefaultWindowLayoutGl : public DefaultWindowBase,
                              public ::testing::WithParamInterface<std::tuple<WindowCase, const char*>> {
protected:
    void SetUp() override { start(std::get<0>(GetParam())); }
};

TEST_P(DefaultWindowLayoutGl, KeepsEveryControlOfItsPanelsReachable) {
    const std::string which = std::get<1>(GetParam());
    // "edit" matches none of these branches: it is the layout that start() leaves.
    if (which == "simulate") {
        ed().setSimulationMode(1);
        // Lets the host take up the new mode before panels are shown in it; setLayoutMode() is
        // called from step().
        step();
        for (int panel = 0; panel < 3; ++panel) sim->showPanel(panel);
    } else if (which == "lua") {
        ed().setSimulationMode(2);
    } else if (which == "console") {
        // With sixty rows in the transcript, the check on the newest one below depends on the
        // console following its end.
        for (int i = 0; i < 60; ++i) transcript.info("report line " + std::to_string(i));
        console->show();
    }
    step();
    step();
    if (which == "simulate") {
        for (int panel = 0; panel < 3; ++panel) EXPECT_TRUE(sim->isPanelShown(panel)) << panel;
    }
    if (which == "console") {
        ASSERT_TRUE(console->dock()->shown);
        const wy::ui::LineEdit& input = *console->inputLine();
        EXPECT_GT(input.size.height, 0);
        // In window coordinates y grows downwards, so the input line's bottom edge may touch the
        // status row's top but not pass it.
        EXPECT_LE(input.pos.y + input.size.height, row->row()->pos.y)
            << "the input line is above the status row";
        // The newest line is in view.
        ASSERT_FALSE(console->rowsBox()->children.empty());
        const wy::ui::Widget& newest = *console->rowsBox()->children.back();
        const wy::Rect view = console->scrollArea()->viewport();
        EXPECT_GT(view.height, 0);
        // The newest row must lie wholly within the scroll area's viewport; a row cut at the top
        // or bottom fails.
        EXPECT_GE(newest.pos.y, view.y);
        EXPECT_LE(newest.pos.y + newest.size.height, view.y + view.height);
        // The divider above the console moves it.
        const wy::ui::DockNode* pane = host->dockArea().paneOf(console->dock().get());
        ASSERT_NE(pane, nullptr);
        // Copied as a number, because `pane` refers to the live layout and its rectangle changes
        // with the drag.
        const int before = pane->rect.height;
        // Two pixels above the pane's top edge, where the divider lies. For a pane starting at y
        // 500 the press is at 498 and the release at 458, which makes the pane up to 40 pixels
        // taller.
        const int handleY = pane->rect.y - 2;
        const int handleX = pane->rect.x + pane->rect.width / 2;
        wy::ui::UiRoot& root = runtime->uiRoot();
        wy::ui::Event e;
        e.type = wy::ui::EventType::MouseMove;
        e.mouse.pos = {handleX, handleY};
        root.handleEvent(e);
        // The event object is reused, so the press lands where the move before it went, and the
        // release below where the drag ended.
        e.type = wy::ui::EventType::MousePress;
        root.handleEvent(e);
        e.type = wy::ui::EventType::MouseMove;
        e.mouse.pos = {handleX, handleY - 40};
        root.handleEvent(e);
        e.type = wy::ui::EventType::MouseRelease;
        root.handleEvent(e);
        step();
        // The pane is looked up again after the frame, which has laid the window out with the
        // divider's new place.
        EXPECT_GT(host->dockArea().paneOf(console->dock().get())->rect.height, before) << "the divider drags";
    }
    if (which == "edit") {
        // The history's buttons are in view as the pane opens, not only after scrolling it.
        for (const wy::ui::Widget* button : {history->dropRedoButton.get(), history->clearButton.get()}) {
            // Compared with the pane before the reachability check below, which scrolls and would
            // bring a hidden button into view.
            const wy::ui::DockNode* pane = host->dockArea().paneOf(history->dock.get());
            ASSERT_NE(pane, nullptr);
            EXPECT_GE(button->pos.y, pane->rect.y) << describe(*button);
            EXPECT_LE(button->pos.y + button->size.height, pane->rect.y + pane->rect.height)
                << describe(*button);
        }
    }
    // Starts at the root widget, so the controls outside the docks are checked along with the
    // panels.
    expectControlsReachable(*runtime->uiRoot().root, which);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DefaultWindowLayoutGl,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::Values("edit", "simulate", "lua", "console")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// ---- Simulate mode's panels beside the canvas ----------------------------------------------------------

// Common screens at scale 1 and the first start's window at scale 2.
const WindowCase kSimulateWindows[] = {{1366, 768, 1.0f, "1366x768_scale1"},
                                       {1280, 720, 1.0f, "1280x720_scale1"},
                                       {1280, 738, 2.0f, "1280x738_scale2"},
                                       {1024, 700, 1.0f, "1024x700_scale1"}};

// Adds to the shared checks what the Simulate cases need: a measure of the canvas, and mouse input
// for pressing tabs and dragging the divider. AnalyzerButtonsGl below builds on it with its own
// windows.
class SimulatePanelsGl : public DefaultWindowBase,
                         public ::testing::WithParamInterface<std::tuple<WindowCase, const char*>> {
protected:
    void SetUp() override { start(std::get<0>(GetParam())); }

    void expectCanvasThird(const std::string& where) {
        // Multiplies instead of dividing, so nothing is rounded away: with a window 1366 wide, a
        // canvas of 455 gives 1365 and fails, while 456 gives 1368 and passes.
        const wy::Rect canvas = host->canvasRect();
        EXPECT_GE(canvas.width * 3, win.width) << where << ": canvas " << canvas.width << " wide";
        EXPECT_GE(canvas.height * 3, win.height) << where << ": canvas " << canvas.height << " high";
    }

    // Sends one mouse event straight to the root, in window pixels. Callers send a move first, so
    // that the root has its hovered widget before the press.
    void send(wy::ui::EventType type, const wy::Pos& at) {
        wy::ui::Event e;
        e.type = type;
        e.mouse.pos = at;
        runtime->uiRoot().handleEvent(e);
    }

    // Presses the panel's tab as a person would; nothing to press while it is alone in its pane.
    void clickTab(wy::ui::DockWidget& dock) {
        // Asks for the pane at the time of the click, as the layout may have changed since the
        // panel was opened. A failed assertion here ends only this helper, not the case.
        const wy::ui::DockNode* pane = host->dockArea().paneOf(&dock);
        ASSERT_NE(pane, nullptr) << dock.objectName;
        // Bounded by both lists, because a pane may have fewer tab rectangles than docks; with no
        // rectangles the loop does nothing.
        for (std::size_t i = 0; i < pane->docks.size() && i < pane->tabRects.size(); ++i) {
            if (pane->docks[i] != &dock) continue;
            const wy::Rect& tab = pane->tabRects[i];
            const wy::Pos centre{tab.x + tab.width / 2, tab.y + tab.height / 2};
            send(wy::ui::EventType::MouseMove, centre);
            send(wy::ui::EventType::MousePress, centre);
            send(wy::ui::EventType::MouseRelease, centre);
        }
        // Runs even when no tab was pressed, so the caller finds the layout up to date in both
        // cases.
        step();
        EXPECT_TRUE(dock.shown) << dock.objectName;
    }

    // Drags the divider between the canvas and the panels below it by `dy` and returns how much the
    // canvas grew.
    int dragDivider(int dy) {
        // The handle below the canvas's branch of the nearest stacked split around it.
        const wy::ui::DockNode* node = host->dockArea().centralNode;
        const wy::ui::DockNode* split = nullptr;
        int index = -1;
        // Climbs from the canvas's node towards the root until a split qualifies: stacked, with a
        // further child after the branch that holds the canvas. Where the canvas is the last child
        // there is no handle below it, so the climb goes on.
        for (; node != nullptr && node->parent != nullptr && split == nullptr; node = node->parent) {
            const wy::ui::DockNode* parent = node->parent;
            // Stops one short of the last child because handle i lies between children i and i +
            // 1. For a canvas in child 0 of two, `index` becomes 0.
            for (std::size_t i = 0; parent->orientation != 0 && i + 1 < parent->children.size(); ++i)
                if (parent->children[i].get() == node) {
                    split = parent;
                    index = static_cast<int>(i);
                }
        }
        if (split == nullptr) {
            // ADD_FAILURE() is used because gtest's fatal macros return without a value, which a
            // function returning int cannot do.
            ADD_FAILURE() << "no panels below the canvas";
            return 0;
        }
        const wy::Rect handle = host->dockArea().handleRect(split, index);
        EXPECT_GT(handle.height, 0);
        // Measured before the press and again after the step() below, so the result is what the
        // layout granted, which can be less than `dy`.
        const int before = host->canvasRect().height;
        const wy::Pos grab{handle.x + handle.width / 2, handle.y + handle.height / 2};
        send(wy::ui::EventType::MouseMove, grab);
        send(wy::ui::EventType::MousePress, grab);
        // The drag goes in two moves, as a hand would make it: for 80 that is 40 and then 80 from
        // the grab point. Halving may round, but the last move uses the full distance.
        send(wy::ui::EventType::MouseMove, {grab.x, grab.y + dy / 2});
        send(wy::ui::EventType::MouseMove, {grab.x, grab.y + dy});
        send(wy::ui::EventType::MouseRelease, {grab.x, grab.y + dy});
        step();
        return host->canvasRect().height - before;
    }
};

TEST_P(SimulatePanelsGl, TheCanvasKeepsAThirdOfTheWindowAndEveryPanelItsControls) {
    const std::string which = std::get<1>(GetParam());
    ed().setSimulationMode(1);
    step();
    if (which != "defaults") {
        // As the View menu shows them; the analyzer is there from the start.
        ASSERT_TRUE(sim->isPanelShown(0));
        // These calls toggle, so they open a panel only if it was closed; the loop after them
        // confirms that all three ended up shown.
        sim->togglePanel(1);
        sim->togglePanel(2);
        for (int panel = 0; panel < 3; ++panel) ASSERT_TRUE(sim->isPanelShown(panel)) << panel;
    }
    if (which == "console") console->show();
    step();
    step();
    expectCanvasThird(which);

    // Every panel brought to the front by its tab: each of its controls within reach.
    struct Panel {
        wy::ui::DockWidget* dock;
        // Controls that must be among those reached. The reachability check skips controls without
        // a size, so a button squeezed to nothing shows up only through this list.
        std::vector<const wy::ui::Widget*> named;
    };
    std::vector<Panel> panels = {
        {sim->analyzerDock.get(), {sim->truthTableButton.get(), sim->runButton.get()}}};
    if (which != "defaults") {
        panels.push_back({sim->signalsDock.get(),
                          {sim->loadButton.get(), sim->saveScriptButton.get(), sim->toAnalyzerButton.get()}});
        panels.push_back({sim->outputDock.get(), {sim->saveOutputButton.get()}});
    }
    // The dock and the input line are owned by the console, which outlives this list, so raw
    // pointers are enough.
    if (which == "console") panels.push_back({console->dock().get(), {console->inputLine().get()}});
    // Each panel is checked right after its own tab is pressed, since panels that share a pane
    // hide one another. The canvas is measured again each time, because bringing a panel forward
    // could change the sizes.
    for (const Panel& panel : panels) {
        clickTab(*panel.dock);
        const std::vector<wy::ui::Widget*> reached =
            expectControlsReachable(*panel.dock, panel.dock->objectName);
        for (const wy::ui::Widget* w : panel.named)
            EXPECT_NE(std::find(reached.begin(), reached.end(), w), reached.end())
                << panel.dock->objectName << ": " << describe(*w) << " is out of reach";
        expectCanvasThird(panel.dock->objectName);
    }

    // The divider gives the canvas room and takes it back, but never below a third of the window.
    const std::string opened = host->dockArea().saveState();
    // The state saved just above is restored at the end. `grown` can be less than 80 if the panels
    // below reach their smallest height, so the drag back uses the distance actually gained.
    const int grown = dragDivider(80);
    EXPECT_GT(grown, 0) << "dragged towards the panels";
    EXPECT_LT(dragDivider(-grown), 0) << "dragged towards the canvas";
    expectCanvasThird("after the drags");
    // Asks for far more than there is, a full window height upwards, so the divider has to stop at
    // its limit.
    dragDivider(-win.height);
    expectCanvasThird("dragged to the top");
    // Shows that the divider still answers after being pushed to its limit: at a height of 738
    // this drags 73 pixels down and the canvas must grow.
    EXPECT_GT(dragDivider(win.height / 10), 0) << "dragged down from the top";

    // The frame kept is the window as the panels opened.
    ASSERT_TRUE(host->dockArea().restoreState(opened));
    // The restored layout takes effect in a frame before it is measured.
    step();
    expectCanvasThird("restored");
    expectControlsReachable(*runtime->uiRoot().root, "restored");
    step();
}

INSTANTIATE_TEST_SUITE_P(Layouts, SimulatePanelsGl,
                         ::testing::Combine(::testing::ValuesIn(kSimulateWindows),
                                            ::testing::Values("defaults", "panels", "console")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// ---- the analyzer's buttons in its column ---------------------------------------------------------------

const WindowCase kAnalyzerWindows[] = {{1024, 700, 1.0f, "1024x700_scale1"},
                                       {1366, 768, 1.0f, "1366x768_scale1"},
                                       {1280, 738, 2.0f, "1280x738_scale2"}};

// With the signals and output panels (and the console) beside it, the analyzer's step buttons, Play,
// Run and Reset lie in the visible part of its pane as it opens, without any scrolling, and Run answers
// a click where it is drawn.
class AnalyzerButtonsGl : public SimulatePanelsGl {};

// Uses its own checks in place of expectControlsReachable(), which scrolls controls into view and
// so could not show that they are in sight from the start.
TEST_P(AnalyzerButtonsGl, StepPlayRunAndResetAreInSightWithoutScrolling) {
    const std::string which = std::get<1>(GetParam());
    ed().setSimulationMode(1);
    step();
    simWiring->update(); // the sample's circuit to the panel, as the main loop hands it over
    sim->generateTruthTable();
    // Without steps in the table, Run would have nothing to go through and the check on its result
    // would say little.
    ASSERT_GT(sim->table.steps, 0u);
    sim->togglePanel(1);
    sim->togglePanel(2);
    if (which == "console") console->show();
    step();
    step();
    clickTab(*sim->analyzerDock);
    step();

    // The dock's content is expected to be the scroll area itself; with another wrapper around it
    // the cast gives null and the case stops here.
    auto* pane = dynamic_cast<wy::ui::ScrollArea*>(sim->analyzerDock->content.get());
    ASSERT_NE(pane, nullptr) << "the pane's frame";
    EXPECT_EQ(pane->scrollX(), 0) << "the pane opens at its left edge";
    EXPECT_FALSE(pane->horizontalBarShown()) << "nothing to scroll sideways";
    const wy::Rect view = pane->viewport();
    const auto& bar = sim->transportBar->children;
    // Guards the fixed positions used below: adding or removing a child of the bar stops the case
    // here, and the list of buttons then has to be matched to the new order.
    ASSERT_EQ(bar.size(), 13u);
    const std::vector<const wy::ui::Widget*> buttons = {
        bar[0].get(), bar[1].get(),         sim->playButton.get(), bar[3].get(),
        bar[4].get(), sim->runButton.get(), sim->resetButton.get()};
    for (const wy::ui::Widget* b : buttons) {
        EXPECT_GT(b->size.width, 0) << describe(*b);
        EXPECT_GE(b->pos.x, view.x) << describe(*b);
        EXPECT_GE(b->pos.y, view.y) << describe(*b);
        EXPECT_LE(b->pos.x + b->size.width, view.x + view.width) << describe(*b) << " view right edge";
        EXPECT_LE(b->pos.y + b->size.height, view.y + view.height) << describe(*b) << " view bottom edge";
    }
    // The left edge of the row is where it starts: the first button is the first thing in sight.
    EXPECT_LE(bar[0]->pos.x - view.x, 16 * win.scale) << describe(*bar[0]);
    // Takes a bare frame, without the panels' updates, so the picture belongs to the geometry just
    // checked.
    const core::Image shot = frame();
    // The frame shows the Run button where its geometry says, and a click there runs.
    const wy::ui::Widget& run = *sim->runButton;
    // Tests the button's centre pixel: if it is within 8 of the clear colour, nothing was painted
    // there.
    EXPECT_FALSE(
        gltest::pixelNear(shot, run.pos.x + run.size.width / 2, run.pos.y + run.size.height / 2, kClear, 8))
        << "the button is drawn";
    const wy::Pos centre{run.pos.x + run.size.width / 2, run.pos.y + run.size.height / 2};
    send(wy::ui::EventType::MouseMove, centre);
    send(wy::ui::EventType::MousePress, centre);
    send(wy::ui::EventType::MouseRelease, centre);
    // Clicked by position and not by a direct call, so this fails if another widget lies over the
    // button.
    EXPECT_TRUE(sim->ranValid) << "Run answered the click";
    // The expected text comes from the same catalogue with the table's step count put in, so
    // rewording the message does not break the case.
    EXPECT_EQ(sim->statusLabels.at(0)->text, core::tr("sim.ran_steps", std::to_string(sim->table.steps)));
    step();
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyzerButtonsGl,
                         ::testing::Combine(::testing::ValuesIn(kAnalyzerWindows),
                                            ::testing::Values("panels", "console")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// ---- the View menu and the right column ---------------------------------------------------------------

class DefaultWindowGl : public DefaultWindowBase, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override { start(GetParam()); }
};

TEST_P(DefaultWindowGl, TheViewMenusLastEntryIsInViewAfterArrowingToIt) {
    int view = -1;
    // Searched by title, so the case does not depend on the order of the menus; -1 is left when
    // none has it.
    for (std::size_t i = 0; i < menu->leftBar->menus.size(); ++i)
        if (menu->leftBar->menus[i]->title == "View") view = static_cast<int>(i);
    ASSERT_NE(view, -1);
    menu->leftBar->openMenu(view);
    // The menu holds its popup weakly; the locked pointer keeps it alive for the rest of the case.
    const auto popup = menu->leftBar->menus.at(static_cast<std::size_t>(view))->shownPopup.lock();
    ASSERT_NE(popup, nullptr);
    EXPECT_LE(popup->pos.y + popup->size.height, win.height) << "the menu fits the window";

    // Overwritten by each match, so it ends at the last entry that can be chosen. A separator or
    // disabled entry after it does not count, since the arrows are not expected to stop there.
    int last = -1;
    for (int i = 0; i < popup->itemCount(); ++i)
        if (!popup->item(i)->separator && popup->item(i)->enabled) last = i;
    ASSERT_GE(last, 0);
    // At most one key press for each item, so the loop ends even if the highlight never gets to
    // `last`; the assertion after it then reports that.
    for (int guard = 0; popup->highlightIndex != last && guard < popup->itemCount(); ++guard)
        popup->keyPress(wy::ui::KeyEvent{wy::ui::Key::Down});
    ASSERT_EQ(popup->highlightIndex, last);
    frame();

    const std::int64_t top = popup->itemTop(last);
    EXPECT_GE(top, popup->pos.y) << "the last entry is scrolled into view";
    EXPECT_LE(top + popup->itemHeight, std::int64_t{popup->pos.y} + popup->size.height);
    EXPECT_LE(top + popup->itemHeight, win.height);
    // Hit testing has to agree with the scrolled position: the middle of the last entry must give
    // back its own index, not that of an entry scrolled away.
    EXPECT_EQ(
        popup->itemAt({popup->pos.x + popup->size.width / 2, static_cast<int>(top) + popup->itemHeight / 2}),
        last);
}

TEST_P(DefaultWindowGl, TheRightColumnKeepsItsWidthWhileTheDrawingGrows) {
    const wy::ui::DockNode* pane = host->dockArea().paneOf(nets->dock.get());
    ASSERT_NE(pane, nullptr);
    step();
    // Both widths are recorded after a frame and before the drawing grows, so the later comparison
    // is exact equality.
    const int width = pane->rect.width;
    const int canvasWidth = host->canvasRect().width;
    ASSERT_GT(width, 0);

    // Many nets, some without wires, and layers with long names: the summary and the rows grow.
    editor::Context& root = *ed().current;
    // Of 30 rounds, the ten where i is a multiple of 3 leave a lone vertex, and the other twenty
    // make a wired, long-named net. The x values run from 400 to 864 in steps of 16, so no two
    // rounds share a place.
    for (int i = 0; i < 30; ++i) {
        const std::uint32_t a = root.addVertex();
        root.vertices[a].pos = {400.0f + 16.0f * static_cast<float>(i), 400.0f};
        if (i % 3 == 0) continue; // a net without wires
        const std::uint32_t b = root.addVertex();
        root.vertices[b].pos = {400.0f + 16.0f * static_cast<float>(i), 480.0f};
        root.connectVertices(a, b);
        root.setNetName(a, "a_rather_long_net_name_that_would_widen_a_column_" + std::to_string(i));
    }
    for (int i = 0; i < 4; ++i)
        ed().addTraceLayer("a trace layer with a name longer than the column is wide " + std::to_string(i),
                           0xff00ff00u);
    // The vertices were added straight to the context, so the list is told to read it again before
    // the frames are drawn.
    nets->refresh();
    step();
    step();
    // Confirms that the summary mentions the nets without wires; if it did not, the width checks
    // below would not be testing the longer text.
    EXPECT_NE(nets->summary->text.find("without"), std::string::npos) << nets->summary->text;
    EXPECT_EQ(host->dockArea().paneOf(nets->dock.get())->rect.width, width);
    EXPECT_EQ(host->canvasRect().width, canvasWidth);
    EXPECT_LE(nets->summary->pos.x + nets->summary->size.width, pane->rect.x + pane->rect.width)
        << "the summary is cut, not wider than its pane";
}

// Here the window alone is the parameter, so its name is the whole case name and both tests run
// three times.
INSTANTIATE_TEST_SUITE_P(Windows, DefaultWindowGl, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
