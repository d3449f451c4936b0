// The interactive program: start-up of the window and every service of the interface, the wiring of
// the panels and menus, one loop iteration per frame until the window closes, and the settings written
// back at the end.
//
// Index: InteractiveApp (what the run owns, in creation order) · InteractiveHooks · runInteractive ·
// the wiring (buildPanels and the callbacks, app_wiring.cpp).
#pragma once

#include "command_line.h"
#include "settings_file.h"

#include "core/geometry.h"
#include "editor/app_settings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {
class GlfwLibrary;
class Window;
class GlfwClipboard;
class GlfwInput;
class ImGuiInputLayer;
class ImGuiBackend;
} // namespace platform
namespace uikit {
class WyuiRuntime;
}
class ChatBox;
class ChatWindow;
class LoopEvents;
namespace editor {
class Editor;
class FileCommands;
class DockHost;
class LayerPanel;
class NetListPanel;
class HistoryPanel;
class SimPanel;
class SimWiring;
class MainMenuBar;
class ToolShelf;
class StatusRow;
} // namespace editor

// Everything the run owns, declared in the order of creation so that it is destroyed in the reverse
// order; the callbacks that point into it are removed before anything goes.
struct InteractiveApp {
    InteractiveApp();
    ~InteractiveApp();
    InteractiveApp(const InteractiveApp&) = delete;
    InteractiveApp& operator=(const InteractiveApp&) = delete;

    AppSettings settings;      // after start-up exactly what config.json says
    SettingsFile settingsFile; // its path (empty without a home folder) and the text made at start-up
    float savedUiScale = 2.0f;
    float scaleInEffect = 2.0f; // the command line's scale when given, else the saved one
    bool scaleFromCommandLine = false;
    // The stored sizes and view scale this run uses: a value that is not positive runs with its default
    // while the file keeps it.
    float viewScale = 1.0f;
    int windowWidth = 1280;
    int windowHeight = 738;
    // The stored font size when the settings dialog could have set it, else the default.
    std::int32_t fontSizeInEffect = 13;

    std::unique_ptr<platform::GlfwLibrary> glfw;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::GlfwClipboard> clipboard;
    std::unique_ptr<platform::GlfwInput> input;
    std::unique_ptr<platform::ImGuiInputLayer> imguiInput;
    std::unique_ptr<platform::ImGuiBackend> imgui;
    std::unique_ptr<uikit::WyuiRuntime> runtime;
    std::unique_ptr<ChatBox> transcript;
    std::unique_ptr<editor::Editor> editor;

    // The panels and menus, in the order buildPanels makes them.
    std::unique_ptr<editor::FileCommands> fileCommands;
    std::unique_ptr<editor::DockHost> dockHost;
    std::unique_ptr<editor::LayerPanel> layers;
    std::unique_ptr<editor::NetListPanel> nets;
    std::unique_ptr<editor::HistoryPanel> history;
    std::unique_ptr<editor::SimPanel> simPanel;
    std::unique_ptr<editor::SimWiring> simWiring;
    std::unique_ptr<ChatWindow> console;
    std::unique_ptr<editor::MainMenuBar> menuBar;
    std::unique_ptr<editor::ToolShelf> toolShelf;
    std::unique_ptr<editor::StatusRow> statusRow;

    std::string lastTitle;
    // The editor's report time the console was last opened for.
    std::chrono::system_clock::time_point reportSeen{};
    bool quitConfirmed = false;
    int languageListener = -1; // the catalog's id of retranslateAll; -1 while none is registered
    core::Vec2 logicalSize;    // the window size over the view scale, renewed every frame
    // The texts of the frame failures already reported: each is reported once.
    std::set<std::string> reportedFailures;
    std::ostream* out = nullptr; // standard output and error of the run
    std::ostream* err = nullptr;
};

// Test seam: each hook runs every frame after the widget tree is drawn and before the buffers are
// swapped, so it sees the frame's objects and its back buffer. The program passes none.
struct InteractiveHooks {
    std::vector<std::function<void(InteractiveApp&)>> frameHooks;
    // Where the run's messages go; standard output and error when null.
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    // The loop's clock and event wait (frame_pacer.h); the window system's when null. With one given, or
    // without frame hooks, the loop draws only when something changed or moves; frame hooks alone keep
    // it drawing every iteration, since they poll for what they wait for.
    LoopEvents* loop = nullptr;
};

// The editor: start-up, the frame loop until the window is closed, the settings written back. Returns
// 0; a failure of GLFW, the window or Dear ImGui propagates as an exception (main's runGuarded reports
// it).
int runInteractive(const CommandLineOptions& options, const std::string& programName,
                   const InteractiveHooks& hooks = {});

// ---- the wiring of the panels and menus (app_wiring.cpp)
// Sets the group preview's colours, then makes the file commands, dock host, panels, simulation
// wiring, console window, menu bar, tool shelf and status row in order, restores the saved dock
// layouts and registers the language listener and the focus-mode callback.
void buildPanels(InteractiveApp& app);
// Withdraws the dropped-files handler, the language listener and the focus-mode callback.
void unhookPanels(InteractiveApp& app);
// The callbacks that cross from one object to another.
void retranslateAll(InteractiveApp& app);
void onFocusModeChanged(InteractiveApp& app, bool canvasOnly);
void addDroppedImages(InteractiveApp& app, const std::vector<std::string>& paths);
void quitApplication(InteractiveApp& app);
void toggleFullScreen(InteractiveApp& app);
void toggleFocusMode(InteractiveApp& app, int mode);
// What the close request hands to the discard question: quit confirmed, then the close flag again.
std::function<void()> confirmQuit(InteractiveApp& app);
