// The document as the user edits it: one current tool, the simulation mode and edit sub-tool, the
// per-frame input that is not a tool's own (shortcuts, view navigation, bitmap export and import),
// the camera animation and the zoom region.
//
// Contents
//   secondsSinceStart    the editor's clock
//   Editor               construction, tools and modes (editor.cpp), the frame (editor.cpp), view
//                        control (view_control.cpp), the toolkit queries (editor_ui.cpp)
//   storeFrameView       what the main loop stores into the document before each frame
//
// Input is polled, never called back: everything the frame reads comes from the document's input
// source as the last poll left it. A key press counts only in the frame in which the key went down.
#pragma once

#include "canvas_frame.h"
#include "canvas_painter.h"
#include "edit_ops.h"
#include "image_transform.h"
#include "status_message.h"
#include "texture_cache.h"
#include "tools.h"
#include "wire_batch.h"

#include "editor/app_settings.h"
#include "editor/camera.h"
#include "editor/document.h"

#include "core/clipboard.h"
#include "core/geometry.h"
#include "core/input_source.h"
#include "core/invalid_index.h"
#include "core/log.h"
#include "uikit/scene_text.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace uikit {
class WyuiRuntime;
}

namespace editor {

// Seconds since the first call; the start is taken from the system clock then.
double secondsSinceStart();

class Editor : public Document {
public:
    // The repeaters of the held view keys, in this order.
    enum Repeater : int { RepeatZoomIn, RepeatZoomOut, RepeatLeft, RepeatRight, RepeatUp, RepeatDown };
    static constexpr int repeaterCount = 6;

    // Copies the settings, builds the document on the copy, makes the edit-mode tool current and
    // hands the Lua state's stopSimulation to this editor. The services are borrowed.
    Editor(input::Source& input, Clipboard* clipboard, const std::string& baseFolder,
           const AppSettings& settings, core::Log* log);
    ~Editor() override;

    // Cancels a move, a value drag and a placement in flight, then deletes the current tool; the next
    // frame makes the requested one.
    void resetTool() override;

    // The per-frame update, after the main loop stored the frame's view (storeFrameView).
    void updateCurrentTool();

    // 0 edit, 1 simulation, 2 Lua simulation. Modes 1 and 2 cancel a move and a value drag in flight,
    // delete the tool at once and rebuild the circuit (with the truth table for 1). A build that throws
    // keeps the previous circuit and leaves the editor in edit mode, with the reason in the log and the
    // status message.
    void setSimulationMode(int mode);
    // A different sub-tool becomes current, the old one previous; the mode is not touched.
    void setEditTool(int tool);
    // Back to the previous sub-tool (or to 0 when both are the same non-zero one).
    void swapEditTool();
    // Only in mode 2: back to mode 0; the tool follows on the next frame, the circuit stays.
    void stopSimulation();
    // In modes 1 and 2 entered by setSimulationMode: when the drawing changed since the mode took it in
    // (a document opened or emptied, an import, a paste, an undo or redo), the mode is entered anew as
    // setSimulationMode enters it, so the circuit, the analyzer and the script run on the drawing
    // shown. The Lua script's own edits do not count. True when it re-entered; nothing in mode 0.
    bool followDrawing();
    // The tool kind the mode and sub-tool ask for, and storing it in requestedToolKind.
    int computeRequestedToolKind() const;
    void updateRequestedToolKind();
    // Makes the requested tool current unless it already is (or the kind is above 4): the new tool is
    // installed before the old one is deleted. A constructor that throws leaves the current tool.
    void syncTool();
    // The current tool's update; what it throws becomes an error line of the log.
    void runToolUpdate();
    // The current tool's overlay, in screen coordinates, once per drawn frame; nothing without a tool.
    // What it throws becomes an error line, with the primitive it had begun closed.
    void drawToolOverlay();
    // An event line in the log (a null log drops it) and the status message.
    void notify(const std::string& text);
    // Ctrl+Z and Ctrl+Shift+Z with the history enabled: the edit operation in flight is dropped, then
    // the history steps. True when it acted.
    bool handleUndoRedoKeys();
    // --- Find dialogs and the script choice (find_dialogs.cpp) -----------------------------------
    // Modal dialogs that return at once; nothing opens without a runtime.
    void askFindComponentByID();
    // The name field starts with `name`.
    void askFindComponentByName(const std::string& name);
    // Asks for the simulation script; accepting a script stores and writes the choice, then runs the
    // continuation (which may be empty).
    void askScriptFile(std::function<void()> accepted);
    // False for an index past the current context's components or a free slot; else selects the
    // component when asked and puts its anchor at the viewport's centre at once, the zoom kept.
    bool centreOnComponent(std::uint32_t index, bool select);
    // The occurrence-th valid component (from 0, index order) named `name`, a group placement by its
    // definition's name, goes through centreOnComponent. False when the name is empty or too few match.
    bool findComponentByName(const std::string& name, int occurrence, bool select);

    // --- Toolkit queries: false without a runtime (editor_ui.cpp) --------------------------------
    // A modal window is open.
    bool modalDialogOpen() const;
    // The cursor is over the toolkit's interface rather than the canvas.
    bool cursorOverUi() const;
    // A popup, menu or dialog takes the input.
    bool uiTakesInput() const;

    // --- View control (view_control.cpp) ----------------------------------------------------------
    // The canvas rectangle when both its sides are positive, else the whole viewport.
    ViewRect viewportRect() const;
    // The keyboard pan in view units, from the viewport size.
    float panStepSize() const;
    void animateCameraTo(const Camera& target, float step);
    // One step of the camera animation.
    void stepCameraAnimation();
    // Fits the current context's elements into the viewport rectangle, animated.
    void fitToView();
    // fitToView when the viewport rectangle shows none of the current context's elements (a drawing
    // opened with a view of somewhere else). True when it fits.
    bool fitToViewIfNoneShown();
    // Brings the world origin to the centre of the viewport rectangle, animated.
    void centreOnOrigin();
    // Zooms by 1.21 (or its reciprocal) about the centre of the viewport rectangle, at once.
    void zoomStep(bool in);
    // Pans by whole key steps, at once.
    void panStep(int dx, int dy);
    // Waits for a rectangle to zoom to; nothing while the camera animates.
    void beginZoomRegion();
    // The view keys and the zoom region; true when they used the frame.
    bool updateViewNavigation();
    // The zoom region's guide lines or rectangle, in view units, with the 2D renderer.
    void drawZoomRegion() const;

    // The canvas's texture caches (reference images, icons, group thumbnails), its wire batch and its
    // painter, which borrows the last three; the batch's GL buffers go with the editor.
    TextureCache imageCache{false, 1, true};
    TextureCache iconCache{true, 2, true};
    TextureCache thumbnailCache{true, 2, true};
    WireBatch wireBatch;
    CanvasPainter painter{this, this, &iconCache, &thumbnailCache, &wireBatch};

    // Fields in this order.
    std::unique_ptr<ToolBase> currentTool; // never more than one
    int simulationMode = 0;                // 0 edit, 1 simulation, 2 Lua simulation
    int editTool = 0;                      // 0 box select, 1 move, 2 rotate, 3 wire, 4 component
    int previousEditTool = 0;
    int requestedToolKind = static_cast<int>(ToolKind::EditMode);
    std::uint32_t paletteIndex = 0; // the component tool's palette slot, 0..9
    EditOps editOps;
    ImageTransform imageTransform;
    // Set by Ctrl+F1: the next frame asks for the script with the continuation.
    bool pendingScriptChoice = false;
    std::function<void()> pendingScriptContinuation;
    uikit::WyuiRuntime* uiRuntime = nullptr; // set once by main; borrowed
    bool cameraAnimating = false;
    float cameraProgress = 0.0f;
    float cameraStep = 0.01f; // progress per frame
    Camera cameraStart;
    Camera cameraTarget;
    std::array<KeyRepeat, repeaterCount> repeaters{};
    int zoomRegionState = 0;                     // 0 none, 1 waiting for the press, 2 dragging
    core::Vec2 zoomRegionStart;                  // the press point, view units
    std::uint32_t highlightedNet = InvalidIndex; // a vertex whose net the net list pins
    StatusMessage statusMessage;
    // When a file, import or check command last reported; zero until one does.
    std::chrono::system_clock::time_point lastReportTime{};
    // The clock the frame reads (seconds); tests set their own.
    std::function<double()> clock = secondsSinceStart;
    // How long one call into the simulation script (its chunk or a callback) may run before it is
    // interrupted and the Lua simulation ends.
    double simulationScriptSeconds = 10.0;

    // --- The canvas frame (editor_rendering.cpp) ----------------------------------------------------
    // The whole canvas, after updateCurrentTool; the main loop flushes the renderer after it. Leaves
    // smoothing, point size and line width set to the frame's (the sizes of vertex dots and wires).
    void render();
    // Rebuilds the highlighted-net record of the render configuration from the pinned vertex or the
    // cursor; the flood fill is skipped while the vertex lies in the cached net of an unchanged context.
    void updateHoveredNet();
    // The grey background with three fading grid levels and the axes; black in the simulation modes.
    void drawBackground();
    // The shown reference images, back to front, through the image cache.
    void drawImageLayers();
    void drawNetNames();
    // The labels of the frame's text passes, culled to the canvas, before any text is shaped.
    std::vector<CanvasLabel> netNameLabels() const;
    std::vector<CanvasLabel> placementCountLabels() const;
    std::vector<CanvasLabel> componentLabels() const;
    // The simulator's inputs and outputs as one line on standard output ("001,10"), flushed. Without a
    // proxy it throws core::contract_violation.
    void printIoState();

    uikit::SceneText sceneText; // canvas labels; main gives it the renderer and the font
    HoverNetCache hoverCache;
    // --- end of the canvas frame ------------------------------------------------------------------

private:
    double now() const { return clock ? clock() : secondsSinceStart(); }
    // Remembers the drawing a simulation mode runs on; drawingChangedSince compares with it.
    void takeInDrawing();
    bool drawingChangedSince() const;
    // The steps of updateCurrentTool; any of them may end the frame.
    void frameSteps();
    // Mode 0 and the sub-tool (W, C, B).
    void chooseEditTool(int tool);
    // The continuation of Ctrl+F1 once the script is chosen.
    void enterScriptedSimulation();
    void exportBitmap();
    void importBitmap();
    void wheelZoom();
    void toggleLayerKeys();
    // Centred white text at each label's point, the drawing state put back afterwards.
    void drawLabels(const std::vector<CanvasLabel>& labels);
    // Appends the vertex's net name label unless it is culled or not shown.
    void addNetNameLabel(const Vertex& v, std::vector<CanvasLabel>& labels) const;

    // Per context slot, the serial and revision of the drawing the simulation mode took in (0, 0 for a
    // free slot): a replaced document has new serials, an edit or a history step a new revision.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> simulatedDrawing_;
    // The mode that took the drawing in; 0 before any did and after setSimulationMode(0).
    int simulatedMode_ = 0;
};

// What the main loop stores into the document before each frame: the viewport size, the canvas
// rectangle and the cursor in view units, and the world point under it.
void storeFrameView(Document& document, core::Vec2 viewport, const ViewRect& canvasRect,
                    core::Vec2 cursorScreen);

} // namespace editor
