// The editor's construction, its tools and modes, and the per-frame update.
#include "editor.h"

#include "component_tool.h"
#include "simulation_tool.h"
#include "wire_tool.h"

#include "editor/record_delta.h"

#include "core/image.h"
#include "lua/editor_bindings.h"
#include "platform/key_chord.h"
#include "platform/key_codes.h"
#include "platform/render.h"

#include <exception>
#include <utility>

namespace editor {

namespace keys = input::keys;

namespace {

constexpr int kLeft = 0;
constexpr int kMiddle = 2;
// The wheel zooms by this factor per frame, whatever the wheel's magnitude.
constexpr float kWheelZoomFactor = 1.1f;
// Layer bits above this have no digit key.
constexpr std::uint32_t kMaxDigitLayerBit = 15;
constexpr const char* kBitmapFile = "bitmap.png";

std::unique_ptr<ToolBase> makeTool(int kind, Editor& editor) {
    switch (static_cast<ToolKind>(kind)) {
    case ToolKind::Component:
        return std::make_unique<ComponentTool>(editor);
    case ToolKind::Wire:
        return std::make_unique<WireTool>(editor);
    case ToolKind::EditMode:
        return std::make_unique<ToolEditMode>(editor);
    case ToolKind::Simulation:
        return std::make_unique<ToolSimulation>(editor);
    case ToolKind::LuaSim:
        return std::make_unique<ToolLuaSim>(editor);
    }
    return nullptr;
}

} // namespace

double secondsSinceStart() {
    static const auto start = std::chrono::system_clock::now();
    const auto elapsed = std::chrono::system_clock::now() - start;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e9;
}

Editor::Editor(input::Source& input, Clipboard* clipboard, const std::string& baseFolder,
               const AppSettings& settings, core::Log* log)
    : Document(&input, clipboard, baseFolder, AppSettings(settings), log), editOps(*this),
      imageTransform(this) {
    currentTool = std::make_unique<ToolEditMode>(*this);
    lua::setStopSimulationHandler(lua.state(), [this] { stopSimulation(); });
}

Editor::~Editor() {
    // The Lua state outlives the members of this class: its handler must not reach a dead editor.
    try {
        lua::setStopSimulationHandler(lua.state(), {});
    } catch (const std::exception&) {
        // Out of memory in Lua: scripts cannot run any more either.
    }
    currentTool.reset();
}

void Editor::resetTool() {
    // The drawing is about to be replaced: a move or placement in flight must not outlive it, since
    // its indices would name elements of the next one and its open record would absorb every edit.
    editOps.reset();
    if (imageTransform.valueAxis != ImageTransform::None) imageTransform.endAxis(false);
    imageTransform.cancel();
    currentTool.reset();
}

int Editor::computeRequestedToolKind() const {
    if (simulationMode == 1) return static_cast<int>(ToolKind::Simulation);
    if (simulationMode == 2) return static_cast<int>(ToolKind::LuaSim);
    if (editTool == 3) return static_cast<int>(ToolKind::Wire);
    if (editTool == 4) return static_cast<int>(ToolKind::Component);
    return static_cast<int>(ToolKind::EditMode);
}

void Editor::updateRequestedToolKind() {
    requestedToolKind = computeRequestedToolKind();
}

void Editor::setSimulationMode(int mode) {
    simulationMode = mode;
    simulatedMode_ = 0;
    updateRequestedToolKind();
    if (mode == 0) return;
    // Neither a move nor a value drag is updated while simulating: both end here, cancelled.
    editOps.reset();
    if (imageTransform.valueAxis != ImageTransform::None) imageTransform.endAxis(false);
    currentTool.reset();
    try {
        buildCircuit(mode == 1);
        takeInDrawing();
    } catch (const std::exception& e) {
        // The build put the previous circuit back; without a circuit of this drawing there is nothing
        // to simulate.
        simulationMode = 0;
        updateRequestedToolKind();
        const std::string text = std::string("cannot simulate: ") + e.what();
        if (log != nullptr) log->error(text);
        statusMessage.show(text, now());
    }
}

bool Editor::followDrawing() {
    if (simulationMode == 0 || simulationMode != simulatedMode_ || !drawingChangedSince()) return false;
    setSimulationMode(simulationMode);
    return true;
}

void Editor::takeInDrawing() {
    simulatedMode_ = simulationMode;
    simulatedDrawing_.resize(contexts.size());
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        const Context* c = contexts[i].get();
        simulatedDrawing_[i] =
            c ? std::pair{c->serial, c->revision} : std::pair<std::uint64_t, std::uint64_t>{};
    }
}

bool Editor::drawingChangedSince() const {
    if (simulatedDrawing_.size() != contexts.size()) return true;
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        const Context* c = contexts[i].get();
        const auto [serial, revision] = simulatedDrawing_[i];
        if (c ? (c->serial != serial || c->revision != revision) : serial != 0) return true;
    }
    return false;
}

void Editor::setEditTool(int tool) {
    if (tool == editTool) return;
    previousEditTool = editTool;
    editTool = tool;
}

void Editor::swapEditTool() {
    if (editTool != previousEditTool) {
        std::swap(editTool, previousEditTool);
    } else if (editTool != 0) {
        editTool = 0;
    }
}

void Editor::stopSimulation() {
    if (simulationMode != 2) return;
    simulationMode = 0;
    updateRequestedToolKind();
}

void Editor::syncTool() {
    if (requestedToolKind < 0 || requestedToolKind > static_cast<int>(ToolKind::LuaSim)) return;
    if (currentTool && static_cast<int>(currentTool->kind()) == requestedToolKind) return;
    std::unique_ptr<ToolBase> fresh = makeTool(requestedToolKind, *this);
    // The successor is current before its predecessor's destructor runs.
    currentTool.swap(fresh);
    fresh.reset();
    // The Lua simulation's script has started: what it drew is part of its run.
    if (simulatedMode_ == 2 && requestedToolKind == static_cast<int>(ToolKind::LuaSim)) takeInDrawing();
}

void Editor::runToolUpdate() {
    try {
        currentTool->update();
    } catch (const std::exception& e) {
        // A script can leave the drawing in a state a tool cannot read; the frame goes on.
        if (log != nullptr) log->error(std::string("tool: ") + e.what());
    }
    // The script's own edits are part of the Lua simulation, not a new drawing under it.
    if (simulatedMode_ == 2 && simulationMode == 2) takeInDrawing();
}

void Editor::drawToolOverlay() {
    if (!currentTool) return;
    try {
        currentTool->drawOverlay();
    } catch (const std::exception& e) {
        // The primitive the overlay had begun is closed, so the rest of the frame draws normally.
        render::end();
        if (log != nullptr) log->error(std::string("tool overlay: ") + e.what());
    }
}

void Editor::notify(const std::string& text) {
    if (log != nullptr) log->event(text);
    statusMessage.show(text, now());
}

bool Editor::handleUndoRedoKeys() {
    if (history.disabled) return false;
    if (!input::pressedWith(*input, 'Z', keys::ModControl)) return false;
    // The move in flight goes first: it refers to elements the step may remove.
    editOps.reset();
    if ((input->pressMods('Z') & keys::ModShift) != 0)
        history.redo();
    else
        history.undo();
    return true;
}

void Editor::chooseEditTool(int tool) {
    simulationMode = 0;
    setEditTool(tool);
}

void Editor::enterScriptedSimulation() {
    setSimulationMode(2);
}

void Editor::exportBitmap() {
    try {
        const core::Image picture = current->toBitmap();
        picture.savePng(baseFolder + kBitmapFile);
    } catch (const std::exception& e) {
        if (log != nullptr) log->error(std::string("bitmap export: ") + e.what());
    }
}

void Editor::importBitmap() {
    core::Image picture;
    picture.load(baseFolder + kBitmapFile); // a missing or unreadable file leaves it empty
    // Recorded like any edit: an undo of an earlier step resizes the element vectors, which would
    // otherwise cut or overwrite the imported elements.
    HistoryScope scope(history, std::make_unique<RecordDelta>("import bitmap", 0));
    current->fromBitmap(picture);
}

void Editor::wheelZoom() {
    const double wheel = input->wheel();
    if (wheel == 0.0) return;
    // At a zoom limit the zoom stays, and so does the world point under the cursor: nothing moves.
    static_cast<Camera&>(*this) =
        zoomedAt(wheel > 0.0 ? kWheelZoomFactor : 1.0f / kWheelZoomFactor, cursor_pos_screen);
}

void Editor::toggleLayerKeys() {
    for (std::uint32_t d = 0; d <= 9; ++d) {
        const bool pressed = input->keyPressed(keys::Keypad0 + static_cast<int>(d)) ||
                             input::pressedWith(*input, keys::Digit0 + static_cast<int>(d), keys::ModControl);
        if (!pressed) continue;
        const std::uint32_t bit = layerBitForDigit(d);
        if (bit <= kMaxDigitLayerBit) layerMask ^= std::uint64_t{1} << bit;
    }
    if (input->keyPressed('H')) hide_other_colors = !hide_other_colors;
}

void Editor::updateCurrentTool() {
    // Before anything can return early: the panel has stepped this frame, the tool the last.
    reportUnsettledSimulation();
    // A drawing changed before this frame or by it (an undo key, F8) is simulated in the frame that
    // shows it, with its tool.
    if (followDrawing()) syncTool();
    frameSteps();
    if (followDrawing()) syncTool();
}

void Editor::frameSteps() {
    input::Source& in = *input;
    updateRequestedToolKind();
    if (handleUndoRedoKeys()) return;

    if (pendingScriptChoice) {
        pendingScriptChoice = false;
        std::function<void()> continuation = std::move(pendingScriptContinuation);
        pendingScriptContinuation = nullptr;
        askScriptFile(std::move(continuation));
        return;
    }

    if (cameraAnimating) {
        stepCameraAnimation();
        return;
    }

    const bool space = in.keyDown(keys::Space);
    if (simulationMode == 0) {
        imageTransform.update();
        const bool panning = in.mouseDown(kMiddle) || (space && in.mouseDown(kLeft));
        if (!panning && imageTransform.active()) return;
    }

    if (updateViewNavigation()) return;

    if ((space && in.mousePressed(kLeft)) || in.mousePressed(kMiddle)) {
        panAnchor = worldAt(cursor_pos_screen);
        return;
    }
    if ((space && in.mouseDown(kLeft)) || in.mouseDown(kMiddle)) {
        pos = core::Vec2(cursor_pos_screen.x / zoom, cursor_pos_screen.y / zoom) - panAnchor;
        return;
    }

    bool toolTurn = true;
    if (simulationMode == 0) {
        const bool wasMoving = editOps.state != 0;
        editOps.update();
        // The press or release that ends a move belongs to it: the tool must not take it as a click
        // of its own (a component placed, a wire begun, the tool switched by a right click).
        toolTurn = editOps.state == 0 && !wasMoving;
    }
    if (toolTurn && currentTool) {
        runToolUpdate();
        if (currentTool && currentTool->isFinished()) {
            currentTool.reset();
            simulationMode = 0;
            if (editTool != 0) {
                previousEditTool = editTool;
                editTool = 0;
            }
            updateRequestedToolKind();
            syncTool();
            return;
        }
        if (currentTool && currentTool->isBusy()) return;
    }

    if (in.keyPressed(keys::F7)) exportBitmap();
    if (in.keyPressed(keys::F8)) importBitmap();

    constexpr int kBlockingMods = keys::ModControl | keys::ModShift;
    if (input::pressedWithout(in, 'W', kBlockingMods))
        chooseEditTool(3);
    else if (input::pressedWithout(in, 'C', kBlockingMods))
        chooseEditTool(4);
    else if (input::pressedWithout(in, 'B', kBlockingMods))
        chooseEditTool(0);

    if (in.keyPressed(keys::KeypadDecimal)) showComponentText = !showComponentText;
    if (in.keyPressed(keys::KeypadMultiply)) showComponentIds = !showComponentIds;

    if (in.keyPressed(keys::F1)) {
        const int mods = in.pressMods(keys::F1);
        if ((mods & keys::ModControl) != 0) {
            pendingScriptChoice = true;
            pendingScriptContinuation = [this] { enterScriptedSimulation(); };
            return;
        }
        const int target = (mods & keys::ModShift) != 0 ? 2 : 1;
        setSimulationMode(simulationMode == target ? 0 : target);
    }

    updateRequestedToolKind();
    if (currentTool && static_cast<int>(currentTool->kind()) != requestedToolKind) editOps.reset();
    syncTool();

    if (!currentTool || currentTool->allowsViewNavigation()) wheelZoom();

    if (in.keyPressed(keys::F2)) smooth = !smooth;

    if (requestedToolKind != static_cast<int>(ToolKind::Simulation) &&
        requestedToolKind != static_cast<int>(ToolKind::LuaSim))
        toggleLayerKeys();
}

void storeFrameView(Document& document, core::Vec2 viewport, const ViewRect& canvasRect,
                    core::Vec2 cursorScreen) {
    document.viewport = viewport;
    document.canvasRect = canvasRect;
    document.cursor_pos_screen = cursorScreen;
    document.cursor_pos = document.worldAt(cursorScreen);
}

} // namespace editor
