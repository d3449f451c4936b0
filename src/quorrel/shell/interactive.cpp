// The interactive run: start-up in a fixed order, one loop iteration per frame, an orderly shutdown.
#include "interactive.h"

#include "chat_box.h"
#include "chat_window.h"
#include "dock_host.h"
#include "editor.h"
#include "file_commands.h"
#include "frame_pacer.h"
#include "history_panel.h"
#include "layer_panel.h"
#include "main_menu_bar.h"
#include "net_list_panel.h"
#include "sim_panel.h"
#include "sim_wiring.h"
#include "status_row.h"
#include "tool_shelf.h"

#include "core/i18n.h"
#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"
#include "lua/imgui_bindings.h"
#include "platform/glfw_clipboard.h"
#include "platform/glfw_input.h"
#include "platform/imgui_backend.h"
#include "platform/key_chord.h"
#include "platform/key_codes.h"
#include "platform/render.h"
#include "platform/window.h"
#include "uikit/wyui_runtime.h"
#include "wyui/ui_root.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <array>
#include <exception>
#include <iostream>
#include <utility>

InteractiveApp::InteractiveApp() = default;
InteractiveApp::~InteractiveApp() = default;

namespace {

constexpr const char* kLanguageFolder = "assets/lang/";
constexpr const char* kWindowTitle = "Quorrel 0.3";
constexpr const char* kProductName = "Quorrel";
constexpr const char* kToolIcons = "assets/ui_skin/Icons/tools.shape";
constexpr const char* kComponentIcons = "assets/ui_skin/Icons/components.shape";
constexpr const char* kBuiltInFace = "assets/ui_skin/Fonts/DejaVuSans.ttf";
constexpr const char* kSceneBitmapFont = "assets/ui_skin/Fonts/standard.font";
constexpr const char* kSceneBitmapImage = "assets/ui_skin/Fonts/standard.png";
constexpr int kIconSide = 24;
constexpr int kSceneFontPixels = 16;

std::ostream& outOf(const InteractiveApp& app) {
    return app.out ? *app.out : std::cout;
}
std::ostream& errOf(const InteractiveApp& app) {
    return app.err ? *app.err : std::cerr;
}

// Steps 1 to 4: the settings, the folder and scale lines, and the values this run uses. A GLFW that
// could not start for a first start's question is kept in `glfwFailure`, for the start-up to report
// where it starts GLFW.
void loadSettings(InteractiveApp& app, const CommandLineOptions& options, std::exception_ptr& glfwFailure) {
    const AppSettings defaults;
    // Only a first start asks the monitor, and through the GLFW library that the run keeps for its window
    // (started early for it): no second GLFW is started and ended for the question.
    const MonitorQuery monitor = [&app, &glfwFailure]() -> std::optional<platform::MonitorFacts> {
        try {
            if (!app.glfw) app.glfw = std::make_unique<platform::GlfwLibrary>();
        } catch (const std::exception&) {
            glfwFailure = std::current_exception();
            return std::nullopt;
        }
        platform::MonitorFacts facts;
        if (platform::primaryMonitorFacts(facts)) return facts;
        errOf(app) << "editor: no monitor reported its scale; the first start uses UI scale "
                   << app.settings.ui_scale << "\n";
        return std::nullopt;
    };
    app.settingsFile = loadSettingsFile(app.settings, errOf(app), monitor);
    if (!app.settingsFile.path.empty()) outOf(app) << app.settings.configDir << "\n";

    app.savedUiScale = app.settings.ui_scale;
    const float storedScale = usableUiScale(app.settings, app.settingsFile, defaults.ui_scale, errOf(app));
    app.scaleInEffect = options.scaleGiven ? options.scale : storedScale;
    app.scaleFromCommandLine = options.scaleGiven;
    outOf(app) << "UI scale: " << app.scaleInEffect;
    if (options.scaleGiven)
        outOf(app) << " (this run only; config.json keeps " << app.savedUiScale << ")\n";
    else
        outOf(app) << " (from config.json)\n";
    outOf(app).flush();

    app.viewScale = app.settings.view_scale > 0.0f ? app.settings.view_scale : defaults.view_scale;
    app.windowWidth = app.settings.win_wid > 0 ? app.settings.win_wid : defaults.win_wid;
    app.windowHeight = app.settings.win_hei > 0 ? app.settings.win_hei : defaults.win_hei;
    app.fontSizeInEffect =
        usableUiFontSize(app.settings, app.settingsFile, defaults.ui_font_size, errOf(app));
}

void loadCatalogs(InteractiveApp& app) {
    core::I18n& i18n = core::I18n::instance();
    if (!i18n.loadFolder(kLanguageFolder)) {
        errOf(app) << "i18n: no translation catalogs in " << kLanguageFolder
                   << "; the interface will show bare keys\n";
        return;
    }
    const std::string wanted = app.settings.language.empty() ? "en" : app.settings.language;
    if (!i18n.setLanguage(wanted) && !i18n.setLanguage("en"))
        errOf(app) << "i18n: could not load '" << wanted << "' or the reference catalog\n";
}

// Step 11: what is missing is reported and the run goes on with less.
void reportMissingAssets(InteractiveApp& app) {
    uikit::WyuiRuntime& runtime = *app.runtime;
    std::ostream& err = errOf(app);
    if (!runtime.skinFontLoaded())
        err << "wyui: could not load the skin font from assets/ui_skin/Fonts; widget text will not render\n";
    const wy::Size iconSize{kIconSide, kIconSide};
    if (!runtime.skin().icons.loadFile(kToolIcons, iconSize))
        err << "wyui: could not load " << kToolIcons << "; tool shelf buttons will have no icons\n";
    if (!runtime.skin().icons.loadFile(kComponentIcons, iconSize))
        err << "wyui: could not load " << kComponentIcons << "; the Add menu will have no icons\n";
    if (!runtime.freetypeLoaded()) {
        err << "wyui: '" << app.settings.ui_font
            << "' did not load; falling back to the bitmap font, which does not scale with ui_scale ("
            << app.scaleInEffect << ").";
        // Deleting the key helps only when it names a face of the user's own.
        if (app.settings.ui_font != kBuiltInFace)
            err << " The built-in face is '" << kBuiltInFace << "'; delete the ui_font key from "
                << (app.settingsFile.path.empty() ? std::string("config.json") : app.settingsFile.path)
                << " to go back to it.";
        err << "\n";
    }
}

// Script panels write in the interface's face at the UI scale, not Dear ImGui's bitmap font magnified.
void loadScriptPanelFace(InteractiveApp& app) {
    const std::string face = app.runtime->freetypeLoaded() ? app.settings.ui_font : std::string(kBuiltInFace);
    if (app.imgui->useFace(face, static_cast<float>(app.fontSizeInEffect))) return;
    errOf(app) << "imgui: could not load '" << face << "'; script panels use Dear ImGui's built-in font\n";
}

void loadSceneFont(InteractiveApp& app, float initialLogicalHeight) {
    const float logicalHeight = initialLogicalHeight > 0.0f ? initialLogicalHeight : 1.0f;
    const float ratio = static_cast<float>(app.window->framebufferHeight()) / logicalHeight;
    uikit::SceneText& text = app.editor->sceneText;
    if (text.loadFreetype(app.settings.ui_font, kSceneFontPixels, ratio)) return;
    if (text.loadBitmapFont(kSceneBitmapFont, kSceneBitmapImage)) return;
    errOf(app) << "editor: no usable font for in-scene text; component labels will not render\n";
}

void startUp(InteractiveApp& app, const CommandLineOptions& options) {
    std::exception_ptr glfwFailure;
    loadSettings(app, options, glfwFailure);
    const float initialLogicalHeight = static_cast<float>(app.windowHeight) / app.viewScale;

    if (glfwFailure) std::rethrow_exception(glfwFailure);
    if (!app.glfw) app.glfw = std::make_unique<platform::GlfwLibrary>();
    loadCatalogs(app);
    app.window = std::make_unique<platform::Window>(app.windowWidth, app.windowHeight, kWindowTitle);
    app.window->setVSync(true);
    app.clipboard = std::make_unique<platform::GlfwClipboard>(*app.window);
    app.input = std::make_unique<platform::GlfwInput>(*app.window);
    app.imguiInput = std::make_unique<platform::ImGuiInputLayer>(*app.input);
    app.imgui = std::make_unique<platform::ImGuiBackend>(*app.window, app.scaleInEffect);
    app.runtime = std::make_unique<uikit::WyuiRuntime>(*app.input, app.window->framebufferWidth(),
                                                       app.window->framebufferHeight(), app.settings.ui_font,
                                                       app.fontSizeInEffect, app.scaleInEffect);
    app.runtime->setClipboard(*app.clipboard);
    // From here on the settings hold only what config.json says: the scale in effect was handed to the
    // renderers and goes to the menu bar, never to the editor's copy.
    reportMissingAssets(app);
    loadScriptPanelFace(app);

    app.transcript = std::make_unique<ChatBox>();
    app.editor = std::make_unique<editor::Editor>(*app.input, app.clipboard.get(), "./", app.settings,
                                                  app.transcript.get());
    lua_State* L = app.editor->lua.state();
    lua::registerCoreBindings(L);
    lua::registerEditorBindings(L);
    app.editor->uiRuntime = app.runtime.get();
    app.editor->sceneText.setRenderer(&app.runtime->renderer());
    loadSceneFont(app, initialLogicalHeight);

    buildPanels(app);
    app.transcript->info(core::I18n::instance().lookup("console.ready"));
    app.input->onFilesDropped = [&app](const std::vector<std::string>& paths) {
        addDroppedImages(app, paths);
    };
}

void updateTitle(InteractiveApp& app) {
    std::string title = app.editor->isModified() ? "*" : "";
    title += app.fileCommands->documentName() + " - " + kProductName;
    if (title == app.lastTitle) return;
    app.lastTitle = title;
    app.window->setTitle(title);
}

// False when the loop is to end.
bool handleCloseRequest(InteractiveApp& app) {
    if (!app.window->shouldClose()) return true;
    if (app.quitConfirmed || !app.editor->isModified()) return false;
    app.window->cancelClose();
    app.fileCommands->confirmDiscard(core::I18n::instance().lookup("file.quit_short"), confirmQuit(app));
    return true;
}

void handleGlobalKeys(InteractiveApp& app, double cursorX, double cursorY) {
    input::Router& in = *app.input;
    if (app.editor->simulationMode == 0 && input::pressedWith(in, 'A', input::keys::ModShift))
        app.menuBar->popupAddMenu({static_cast<int>(cursorX), static_cast<int>(cursorY)});
    if (in.keyPressed(input::keys::F11)) toggleFullScreen(app);
    if (in.keyPressed(input::keys::F10)) toggleFocusMode(app, 1);
    if (in.keyPressed(input::keys::F12)) toggleFocusMode(app, 2);
    // Ctrl+Q is promised by the shortcut reference and the File menu: it asks as the close button does.
    if (input::pressedWith(in, 'Q', input::keys::ModControl)) quitApplication(app);
    if (input::pressedWith(in, input::keys::Comma, input::keys::ModControl)) app.menuBar->openPreferences();
}

// A check or command that reported a result list or a problem opens the console, where its lines are;
// a failure shown in a message box needs no console behind it.
void showNewReports(InteractiveApp& app) {
    const auto reported = app.editor->lastReportTime;
    if (reported == app.reportSeen) return;
    app.reportSeen = reported;
    if (!app.editor->modalDialogOpen() && !app.console->isShown()) app.console->show();
}

int cursorShape(InteractiveApp& app, double x, double y) {
    const int wanted = app.runtime->cursorShapeAt(static_cast<int>(x), static_cast<int>(y));
    if (wanted >= 1 && wanted <= 8) return wanted;
    return platform::cursorShapeFromImGui(ImGui::GetMouseCursor());
}

// The window system's events and clock.
class GlfwLoopEvents : public LoopEvents {
public:
    explicit GlfwLoopEvents(platform::Window& window) : window_(window.handle()) {
        glfwSetWindowRefreshCallback(window_, &onRefresh);
    }
    ~GlfwLoopEvents() override { glfwSetWindowRefreshCallback(window_, nullptr); }
    GlfwLoopEvents(const GlfwLoopEvents&) = delete;
    GlfwLoopEvents& operator=(const GlfwLoopEvents&) = delete;

    double now() override { return glfwGetTime(); }
    void poll() override { glfwPollEvents(); }
    void wait(double seconds) override {
        if (seconds == kNever)
            glfwWaitEvents();
        else if (seconds > 0.0)
            glfwWaitEventsTimeout(seconds);
        else
            glfwPollEvents();
    }
    bool focused() override { return glfwGetWindowAttrib(window_, GLFW_FOCUSED) != 0; }
    bool takeRefresh() override { return std::exchange(refreshed, false); }

private:
    // One window per run: the callback has no other way to its object.
    static inline bool refreshed = false;
    static void onRefresh(GLFWwindow*) { refreshed = true; }

    GLFWwindow* window_;
};

// What the loop compares from one look to the next.
struct LoopWatch {
    std::uint64_t events = 0;
    std::array<int, 4> sizes{}; // window and framebuffer
};

// Whether anything changed since the last look, moves by itself, or is due to change at a known time.
FrameDemand frameDemand(InteractiveApp& app, InputActivity& activity, LoopEvents& loop, LoopWatch& watch,
                        double now) {
    FrameDemand demand;
    const platform::Window& window = *app.window;
    const std::array<int, 4> sizes{window.width(), window.height(), window.framebufferWidth(),
                                   window.framebufferHeight()};
    if (!loop.focused()) activity.releaseAll();
    demand.activity = loop.takeRefresh() || activity.events != watch.events || sizes != watch.sizes;
    watch.events = activity.events;
    watch.sizes = sizes;

    const editor::Editor& ed = *app.editor;
    const wy::ui::UiRoot& ui = app.runtime->uiRoot();
    // A held key repeats and a held button may drag; the Lua simulation runs its script every frame.
    demand.animating = activity.anyHeld() || app.simPanel->playing || ed.cameraAnimating ||
                       ed.simulationMode == 2 || ui.layoutPending || ui.fullRepaint ||
                       !ui.dirtyRects.empty() || !ui.tickRequests.empty();
    if (ed.statusMessage.shown) {
        const double editorNow = ed.clock ? ed.clock() : editor::secondsSinceStart();
        const double left = editor::StatusMessage::kVisibleSeconds - (editorNow - ed.statusMessage.startTime);
        if (left > 0.0) demand.wakeAt = now + left;
    }
    return demand;
}

// One iteration after the close request and the event poll; a minimised window waits for an event and
// draws nothing.
void runFrame(InteractiveApp& app, const InteractiveHooks& hooks, LoopEvents& loop, bool& imguiFrameOpen) {
    platform::Window& window = *app.window;
    editor::Editor& ed = *app.editor;
    const int width = window.width();
    const int height = window.height();
    const int fbWidth = window.framebufferWidth();
    const int fbHeight = window.framebufferHeight();
    if (width <= 0 || height <= 0 || fbWidth <= 0 || fbHeight <= 0) {
        loop.wait(kNever);
        return;
    }
    app.logicalSize = {static_cast<float>(width) / app.viewScale, static_cast<float>(height) / app.viewScale};

    app.runtime->resize(fbWidth, fbHeight);
    render::clearWithColor(0);
    platform::beginFrame2D({app.logicalSize.x, app.logicalSize.y}, fbWidth, fbHeight);
    render::resetStats();
    app.imgui->newFrame();
    imguiFrameOpen = true;

    double cursorX = 0.0;
    double cursorY = 0.0;
    app.input->cursorPos(cursorX, cursorY);
    const wy::Rect canvas = app.dockHost->canvasRect();
    editor::storeFrameView(ed, app.logicalSize,
                           {static_cast<float>(canvas.x), static_cast<float>(canvas.y),
                            static_cast<float>(canvas.width), static_cast<float>(canvas.height)},
                           platform::toLogical(cursorX, cursorY, app.viewScale));

    app.console->update();
    handleGlobalKeys(app, cursorX, cursorY);

    app.fileCommands->update();
    app.dockHost->setLayoutMode(ed.simulationMode);
    app.menuBar->updateModeSelector();
    app.toolShelf->update();
    app.statusRow->update();
    app.layers->update();
    app.nets->update();
    app.history->update();
    app.simWiring->update();
    app.simPanel->updatePlayback();

    // Scripts place their windows in Dear ImGui's logical units, the toolkit the canvas in pixels.
    const core::Vec2 origin =
        app.imgui->framebufferToLogical(static_cast<float>(canvas.x), static_cast<float>(canvas.y));
    lua::setLuaDrawOrigin(origin.x, origin.y);
    ed.updateCurrentTool();
    ed.render();
    render::flush();
    app.imgui->render();
    imguiFrameOpen = false;

    showNewReports(app);
    window.setCursor(cursorShape(app, cursorX, cursorY));
    app.runtime->render();
    for (const auto& hook : hooks.frameHooks)
        if (hook) hook(app);
    window.swapBuffers();
}

// A failure of one frame's work is reported once per text and the run goes on, so the open drawing
// can still be saved.
void reportFrameFailure(InteractiveApp& app, const std::string& text) {
    if (!app.reportedFailures.insert(text).second) return;
    const std::string line = "internal error: " + text;
    if (app.transcript) app.transcript->error(line);
    errOf(app) << line << "\n";
    errOf(app).flush();
}

void frameLoop(InteractiveApp& app, const InteractiveHooks& hooks) {
    GlfwLoopEvents glfwLoop(*app.window);
    LoopEvents& loop = hooks.loop ? *hooks.loop : glfwLoop;
    const bool paced = hooks.loop != nullptr || hooks.frameHooks.empty();
    InputActivity activity(*app.input);
    LoopWatch watch;
    FramePacer pacer;
    // The router's edges are cleared only once a frame has seen them: the events of a wait that drew
    // nothing belong to the next frame.
    bool edgesSeen = true;
    for (;;) {
        bool imguiFrameOpen = false;
        try {
            updateTitle(app);
            if (!handleCloseRequest(app)) return;
            if (edgesSeen) app.input->beginFrame();
            edgesSeen = false;
            loop.poll();
            const double now = loop.now();
            const FrameDemand demand = frameDemand(app, activity, loop, watch, now);
            if (paced && !pacer.shouldDraw(demand, now)) {
                loop.wait(pacer.waitSeconds(demand, now));
                continue;
            }
            edgesSeen = true;
            pacer.frameDrawn(now);
            runFrame(app, hooks, loop, imguiFrameOpen);
        } catch (const std::exception& e) {
            // The next frame starts a new one.
            if (imguiFrameOpen) ImGui::EndFrame();
            reportFrameFailure(app, e.what());
        }
    }
}

void saveSettings(InteractiveApp& app) {
    if (app.settingsFile.path.empty()) return;
    try {
        AppSettings& s = app.settings;
        const int windowedWidth = app.window->windowedWidth();
        const int windowedHeight = app.window->windowedHeight();
        if (windowedWidth > 0 && windowedHeight > 0) {
            s.win_wid = windowedWidth;
            s.win_hei = windowedHeight;
        }
        const AppSettings& copy = app.editor->settings;
        s.background_grid = copy.background_grid;
        s.recent_files = copy.recent_files;
        s.dialog_dirs = copy.dialog_dirs;
        s.ui_font_size = copy.ui_font_size;
        s.ui_scale = copy.ui_scale;
        s.undo_enabled = copy.undo_enabled;
        s.undo_history_limit = copy.undo_history_limit;
        s.undo_memory_limit_mb = copy.undo_memory_limit_mb;
        s.beautify_json = copy.beautify_json;
        const std::string& language = core::I18n::instance().language();
        if (!language.empty()) s.language = language;
        s.dock_layout_edit = app.dockHost->layoutForMode(0);
        s.dock_layout_simulate = app.dockHost->layoutForMode(1);
        s.dock_layout_lua = app.dockHost->layoutForMode(2);
        s.dock_layout_version = editor::DockHost::layoutVersion();
        std::string reason;
        if (!saveSettingsFile(app.settingsFile, s, reason))
            errOf(app) << "could not save settings to " << app.settingsFile.path << ": " << reason << "\n";
    } catch (const std::exception& e) {
        errOf(app) << "could not save settings to " << app.settingsFile.path << ": " << e.what() << "\n";
    }
    errOf(app).flush();
}

} // namespace

int runInteractive(const CommandLineOptions& options, const std::string& programName,
                   const InteractiveHooks& hooks) {
    (void)programName;
    InteractiveApp app;
    app.out = hooks.out;
    app.err = hooks.err;
    try {
        startUp(app, options);
        frameLoop(app, hooks);
    } catch (...) {
        // The catalog outlives the run: its listener must not point into a run that is gone.
        unhookPanels(app);
        throw;
    }
    unhookPanels(app);
    saveSettings(app);
    return 0;
}
