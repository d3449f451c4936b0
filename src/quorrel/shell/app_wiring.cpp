// The wiring of the interface: the objects made after the editor, in order, and the callbacks through
// which they reach each other. Nothing here owns what it captures; the run owns everything.
#include "chat_box.h"
#include "chat_window.h"
#include "dock_host.h"
#include "editor.h"
#include "file_commands.h"
#include "group_preview.h"
#include "history_panel.h"
#include "interactive.h"
#include "layer_panel.h"
#include "main_menu_bar.h"
#include "net_list_panel.h"
#include "sim_panel.h"
#include "sim_wiring.h"
#include "status_row.h"
#include "tool_shelf.h"

#include "core/i18n.h"
#include "platform/glfw_input.h"
#include "platform/window.h"
#include "uikit/wyui_runtime.h"

namespace {

// Creates the panels, menu bar, tool shelf and status row and connects them with callbacks, then
// offers the actions those callbacks run. buildPanels() works in dependency order: file commands
// and dock host come first because the panels use them, and the menu bar comes after the panels it
// toggles. Language changes arrive through a listener that fans out to each part holding
// translated text, and focus mode changes come back from the dock host. unhookPanels() cuts these
// outside links again. The callbacks hold references into the app record, so it must stay in place
// while they can run.
void setGroupPreviewColors() {
    editor::GroupPreviewColors& colors = editor::groupPreviewColors();
    colors.background = {0x14, 0x14, 0x16, 255};
    colors.gridWhole = {0x3a, 0x3a, 0x3e, 255};
    colors.gridHalf = {0x26, 0x26, 0x2a, 255};
    colors.originCross = {0x5a, 0x5a, 0x60, 255};
    colors.handle = {0xeb, 0xeb, 0xf0, 255};
    colors.outputPin = {0xff, 0xb0, 0x40, 255};
    colors.inputPin = {0x78, 0xd2, 0xff, 255};
    colors.emptyText = {0x8a, 0x8a, 0x90, 255};
    colors.tint = {0xff, 0xff, 0xff, 255};
}

} // namespace

// Needs the runtime, editor, input and window-scale values to be set in the record already, since
// it dereferences or copies them without checks.
void buildPanels(InteractiveApp& app) {
    setGroupPreviewColors();
    uikit::WyuiRuntime& runtime = *app.runtime;
    editor::Editor& ed = *app.editor;

    app.fileCommands = std::make_unique<editor::FileCommands>(runtime, ed);
    editor::FileCommands& files = *app.fileCommands;
    app.dockHost = std::make_unique<editor::DockHost>(runtime);
    editor::DockHost& host = *app.dockHost;

    app.layers = std::make_unique<editor::LayerPanel>(runtime, ed, host);
    // The lambda refers to the file commands object itself, so that object must not be replaced
    // while the layer panel can still ask for an image.
    app.layers->pickImageFile = [&files](std::function<void(const std::string&)> receiver) {
        files.openImage(std::move(receiver));
    };
    app.nets = std::make_unique<editor::NetListPanel>(runtime, ed, host);
    app.history = std::make_unique<editor::HistoryPanel>(runtime, ed, host);
    app.simPanel = std::make_unique<editor::SimPanel>(runtime, host);
    app.simWiring = std::make_unique<editor::SimWiring>(*app.simPanel, ed);
    app.simPanel->onOpenScript = [&files](std::function<void(const std::string&)> receiver) {
        files.openScript(std::move(receiver));
    };
    app.simPanel->onSaveScript = [&files](const std::string& text) { files.saveScript(text, nullptr); };
    app.console = std::make_unique<ChatWindow>(app.transcript.get(), &ed, runtime, host, *app.input);

    editor::NetListPanel& nets = *app.nets;
    editor::LayerPanel& layers = *app.layers;
    editor::HistoryPanel& history = *app.history;
    ChatWindow& console = *app.console;
    editor::SimPanel& sim = *app.simPanel;
    // The panels are captured as references to the objects, not to their owning pointers.
    // Recreating a panel later would leave its menu entry pointing at the old one.
    app.menuBar = std::make_unique<editor::MainMenuBar>(
        runtime, ed, files, [&app] { quitApplication(app); }, [&app] { toggleFullScreen(app); },
        [&nets] { nets.toggle(); }, [&layers] { layers.toggle(); }, [&history] { history.toggle(); },
        [&console] { console.toggle(); }, [&sim] { sim.togglePanel(0); }, [&sim] { sim.togglePanel(1); },
        [&sim] { sim.togglePanel(2); }, [&app] { toggleFocusMode(app, 1); },
        [&app] { toggleFocusMode(app, 2); });
    app.menuBar->uiScaleInEffect = app.scaleInEffect;
    app.menuBar->uiScaleFromCommandLine = app.scaleFromCommandLine;

    host.attachToRoot();
    // Constructing the shelf is enough to place it: its constructor registers the overlay with the
    // host, which must therefore exist by now.
    app.toolShelf = std::make_unique<editor::ToolShelf>(runtime, ed, host);
    host.setSavedLayouts(app.settings.dock_layout_edit, app.settings.dock_layout_simulate,
                         app.settings.dock_layout_lua, app.settings.dock_layout_version);
    host.setLayoutMode(ed.simulationMode);
    app.statusRow = std::make_unique<editor::StatusRow>(&runtime, &ed);

    // Registered after all the parts are made, because retranslateAll() dereferences each of them
    // without a null check.
    app.languageListener = core::I18n::instance().addListener([&app] { retranslateAll(app); });
    host.onCanvasOnlyChanged = [&app](bool canvasOnly) { onFocusModeChanged(app, canvasOnly); };
}

// Tolerates a partly built app through its null checks. Setting the listener id to -1 makes a
// second call harmless, as a negative id means that nothing is registered.
void unhookPanels(InteractiveApp& app) {
    if (app.input) app.input->onFilesDropped = nullptr;
    if (app.languageListener >= 0) core::I18n::instance().removeListener(app.languageListener);
    app.languageListener = -1;
    if (app.dockHost) app.dockHost->onCanvasOnlyChanged = nullptr;
}

void retranslateAll(InteractiveApp& app) {
    // The status row re-reads its texts every frame.
    app.menuBar->retranslate();
    app.fileCommands->retranslate();
    app.toolShelf->retranslate();
    app.layers->retranslate();
    app.nets->retranslate();
    app.history->retranslate();
    app.simPanel->retranslate();
    app.console->retranslate();
}

void onFocusModeChanged(InteractiveApp& app, bool canvasOnly) {
    // Canvas-only is the inverse of visible: entering it hides both bars and leaving it brings
    // them back.
    app.menuBar->setVisible(!canvasOnly);
    app.statusRow->setVisible(!canvasOnly);
}

void addDroppedImages(InteractiveApp& app, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) app.layers->addReferenceImage(path);
}

// Only asks the window to close and leaves quitConfirmed alone, unlike the callback from
// confirmQuit().
void quitApplication(InteractiveApp& app) {
    app.window->requestClose();
}

void toggleFullScreen(InteractiveApp& app) {
    app.window->setFullscreen(!app.window->fullscreen());
}

void toggleFocusMode(InteractiveApp& app, int mode) {
    // Focus modes are entered from simulation, so edit mode (0) is switched to mode 1 first. Any
    // other simulation mode is kept as it is.
    if (app.editor->simulationMode == 0) app.editor->setSimulationMode(1);
    app.dockHost->toggleFocusMode(mode);
}

// Returns the action to run once the user has agreed to quit. The flag is set before the close
// request so that whoever handles the request can already see the consent. The app is captured by
// reference and must outlive the returned function.
std::function<void()> confirmQuit(InteractiveApp& app) {
    return [&app] {
        app.quitConfirmed = true;
        app.window->requestClose();
    };
}
