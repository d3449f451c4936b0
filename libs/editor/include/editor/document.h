// The open document: the workspace with its drawing options, the reference images, the user settings
// copy, the Lua state, the undo history and the simulated circuit with its proxies and recorder, plus
// the services the application hands in. One object lives from start-up to shutdown; loading and
// clearing replace its contents, never the object.
//
// Contents
//   RenderConfig   drawing options and the highlighted net, read by the canvas
//   ImageLayer     one reference image
//   Document       construction (document.cpp), saved state and recording (document.cpp), image layers
//                  (image_layers.cpp), start-up files (startup_files.cpp), queries and forwarders
//                  (document_queries.cpp), selection export and import (document_clipboard.cpp),
//                  grouping the selection (document_group.cpp)
#pragma once

#include "editor/app_settings.h"
#include "editor/circuit_index.h"
#include "editor/history.h"
#include "editor/workspace.h"

#include "core/clipboard.h"
#include "core/geometry.h"
#include "core/image.h"
#include "core/input_source.h"
#include "core/invalid_index.h"
#include "core/json.h"
#include "core/log.h"
#include "lua/runtime.h"
#include "morl/mos.h"
#include "morl/proxy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace editor {

struct RenderConfig {
    float drawScale = 2.0f; // read by the canvas drawing
    core::Vec2 viewport;    // window size in view units
    // The canvas inside the window, in view units; while its width or height is not positive the view
    // rectangle is (0, 0, viewport).
    ViewRect canvasRect;
    bool smooth = false;
    bool hide_other_colors = false; // draw only the current trace layer
    // The highlighted net, written by the editor's hover logic.
    std::vector<bool> netSegments;
    std::vector<bool> netComponents;
    std::string netName;
    std::uint32_t netSegmentCount = 0;
    std::uint32_t netComponentCount = 0;
    bool netValid = false;
    bool netHover = true; // the net under the cursor may be highlighted
};

struct ImageLayer {
    std::string fname;
    float alpha = 1.0f;
    float scale = 1.0f;
    core::Vec2 pos;
    core::Image image;
    std::uint32_t generation = 0; // changes with the picture or the position in the list
};

// A load refused the file's contents (its text is the reason, "Failed to load json: ..." for a
// problem found in them); the open document is unchanged. Failures before the contents are read (an
// unreadable file, text that is not JSON, no "contexts") keep their own types.
class load_aborted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~load_aborted() override;
};

class Document : public RenderConfig, public Workspace {
public:
    // Most image layers: bits 1 to 15 of the layer mask.
    static constexpr std::uint32_t maxImageLayers = 15;
    // Pixels the reference images of one document hold together: as many as the largest single image
    // (1 GiB as RGBA), so any picture that loads alone loads into a document without other images.
    // Past it an image is refused with the reason (a load keeps the layer, empty, and goes on).
    static constexpr std::int64_t imagePixelBudget = core::Image::kMaxBytes / 4;
    // The table sizes a load accepts. No drawing made by hand or by an import comes near them; a file
    // naming a slot past them is refused as out of range instead of building millions of empty slots.
    static constexpr std::uint32_t maxContexts = 1u << 22;
    static constexpr std::uint32_t maxGroupDefs = 1u << 20;
    static constexpr std::uint32_t maxTraceLayers = 1u << 20;

    // Reads baseFolder + "config/config.json" (an error becomes one stderr line), the icon library
    // (its core::json::error propagates) and the simulation script choice. The services are stored,
    // not owned.
    Document(input::Source* input, Clipboard* clipboard, const std::string& baseFolder,
             const AppSettings& settings, core::Log* log);
    ~Document() override;

    // Members in this order: destruction runs backwards, and the recording proxy refers to the proxy,
    // which refers to the simulation, which refers to the circuit.
    input::Source* input;
    Clipboard* clipboard;
    core::Log* log;
    std::uint32_t circuitViewRow = InvalidIndex;
    std::uint32_t circuitViewGeneration = 0;
    std::vector<std::uint32_t> circuitViewPath;
    std::uint32_t imageGeneration = 0; // hands out image layer generations
    std::string baseFolder;            // prefix of every path the document builds
    std::string documentPath;
    std::uint64_t savedRevision = 0; // revision of the current context at the last save
    AppSettings settings;
    bool disable_recording = false; // from the program configuration
    lua::LuaRuntime lua;
    std::string simScript;               // relative to scripts/simulation/
    std::vector<ImageLayer> imageLayers; // front first
    std::uint64_t layerMask = 0;         // bit 0 the drawing, bit i + 1 image layer i
    bool showComponentText = false;
    bool showComponentIds = false;
    bool showNetText = true;
    float line_width = 4.0f;
    core::Vec2 panAnchor;
    core::Vec2 cursor_pos;        // world units
    core::Vec2 cursor_pos_screen; // view units
    History history;
    morl::mos::Circuit circuit;
    morl::mos::Simulation simulation;
    std::unique_ptr<morl::SimulatorProxy> simulator; // always wraps `simulation`
    morl::SignalRecorder recorder;
    std::unique_ptr<morl::RecordingProxy> recordingProxy; // present only while recording

    void contextChanged() override { syncCircuitView(); }
    // Drops the current tool in the editor; nothing here.
    virtual void resetTool() {}

    // --- The circuit built from the drawing (circuit_build.cpp) ----------------------------------
    // Only a build changes these and `circuit`; edits made afterwards do not reach them.
    morl::mos::TruthTable truthTable; // of the last build with the flag and at most 4 inputs; else empty
    CircuitIndex circuitIndex;        // the drawing-to-circuit maps of the last build
    bool unsettledReported = false;   // the last reportUnsettledSimulation wrote its line

    // Flattens the current context and every group instance below it into `circuit`: nodes 0 and 1
    // the rails, one node per pull resistor and per remaining net, one transistor per Nmos and Pmos,
    // the current context's Inputs and Outputs as ports. With the flag and at most 4 inputs it
    // computes `truthTable` (the seed drives its random re-check); otherwise it settles the circuit
    // once. Enumeration problems and broken group connections go to the log as errors. The new
    // circuit, simulation (replaced in place: the proxy keeps pointing at it), maps and element
    // fields take effect only when the build completes: a transistor with fewer than three pins, an
    // Input or Output of the current context without a pin, or a pin outside its level's vertex table
    // throws std::out_of_range and leaves all of them as they were.
    void buildCircuit(bool withTruthTable, std::uint32_t seed = morl::mos::truthTableClockSeed());
    // Writes every vertex's `node` and `visited` and every component's `t_index`, in every context,
    // from the maps: each context on the chain from the row up to row 0 shows its row on that chain,
    // every other context its first instance (none: InvalidIndex). Remembers the row, the generation
    // and the context path.
    void refreshCircuitView(std::uint32_t row);
    // Refreshes for the current context path unless nothing changed since the last refresh; nothing
    // before the first build.
    void syncCircuitView();
    // Called by the simulation tool before each draw; nothing to prepare.
    void beginCircuitDraw() {}
    // Once per frame: when settles of the simulation were cut since the last call (the circuit
    // oscillates, or the last of them did not settle within the pass bound), one error line to the
    // log, unless the last call wrote one too, so that a script stepping every frame gets one line
    // and not one per frame. Clears the count.
    void reportUnsettledSimulation();
    // --- end of the circuit built from the drawing ------------------------------------------------

    // --- Saved state (document.cpp) -------------------------------------------------------------
    // Unsaved changes exist. With the history on: the saved position is lost or differs from the
    // position. With it off: a context's revision or the context table differs from the last save,
    // or an edit revisions do not count happened since.
    bool isModified() const;
    // The present state becomes the saved one, for both tests.
    void markSaved();
    // A change neither test would see happened: modified until the next markSaved.
    void markModified();
    // Re-reads the undo settings of `settings` into the history and enforces its limits.
    void applyUndoSettings();

    // --- Signal recording (document.cpp) --------------------------------------------------------
    // Restarts the recorder on the simulator's inputs and outputs and wraps the simulator in a new
    // recording proxy; nothing without a simulator.
    void startRecording();
    // Deletes the recording proxy; the recorder keeps its table.
    void stopRecording();
    // The proxy scripts drive: the recording proxy while one exists, else the simulator.
    morl::SimulatorProxy* activeProxy() const;

    // --- Document file (document_save.cpp, document_load.cpp) ------------------------------------
    // The file is one JSON object: "indexes_contexts", "indexes_groups", "contexts", "group_defs"
    // (only with a live definition), "trace_layers" (only with a layer), "image_layers"; compact, or
    // indented by 2 with settings.beautify_json. Image names below the file's folder are written
    // relative to it.

    // Writes the file atomically, then makes the path documentPath and marks the document saved. Errors
    // (std::runtime_error) propagate before anything changed; a drawing with an index that leads nowhere
    // (checkContextIndices) is refused so, as the file would not load again.
    void save(const std::string& path);
    void save(); // baseFolder + "save.json"
    // Writes the file but keeps documentPath and whether the document is modified.
    void saveCopy(const std::string& path);
    // The text save writes for a file in `folder` (a path prefix ending in a separator, or empty).
    std::string documentText(const std::string& folder) const;
    // The "image_layers" value: null without image layers.
    core::Json imageLayersToJson(const std::string& folder) const;

    // Replaces the contents by the file's: the drawing, definitions, trace and image layers, an empty
    // history, the root current, documentPath the path. A failure leaves the document as it was:
    // core::json::error for a file that cannot be read or is not JSON, std::runtime_error "Failed to
    // load json: key contexts not exists", load_aborted for anything found in the contents. The file
    // is read without building its JSON tree.
    void load(const std::string& path);
    void load(); // baseFolder + "save.json"
    // The reading of load from a parsed document value (the path resolves image names); throws
    // load_aborted, leaving the document as it was.
    void fromJson(const core::Json& value, const std::string& path);
    // One empty root context, current; no definition, trace layer or image layer; an empty history and
    // documentPath. savedRevision stays.
    void clear();

    // --- Image layers (image_layers.cpp) --------------------------------------------------------
    // New layers enter at the front (position 0), shown, with alpha 0.5. Each returns 0, or
    // InvalidIndex when refused: 15 layers exist already, or the image is empty or unreadable.
    std::uint32_t addImageLayer(const std::string& fname, core::Image image, core::Vec2 pos, float scale);
    // Takes the front layer's position and scale ((0, 0) and 1 without one).
    std::uint32_t addImageLayer(const std::string& fname);
    std::uint32_t addImageLayer(const std::string& fname, core::Vec2 pos, float scale);
    // The mask closes the gap; false for a position out of range.
    bool removeImageLayer(std::uint32_t r);
    // The visibility travels with the layer; false for a position out of range or a == b.
    bool moveImageLayer(std::uint32_t a, std::uint32_t b);
    // Digit 0 is the drawing (bit 0), digit 1 the back-most image layer, digit n the front one;
    // InvalidIndex (all bits set) for no layer.
    std::uint32_t layerBitForDigit(std::uint32_t digit) const;
    // The inverse: the digit of a mask bit, or InvalidIndex.
    std::uint32_t digitForLayerBit(std::uint32_t bit) const;
    // New generations for the layers from `first`, at most `count` of them.
    void touchImageLayers(std::uint32_t first, std::uint32_t count);
    // Renders the shown reference images (positions below 15, drawn in list order) over the drawing
    // rectangle min..max into `out`, nearest sample, one pixel per smallest layer scale, the longer
    // side capped at 1024 pixels; pixels no image covers stay transparent. False, with `out`
    // untouched, for an empty rectangle or no shown image; otherwise `out` is the raster and the
    // result tells whether any pixel was written.
    bool compositeImageLayers(core::Image& out, core::Vec2 min, core::Vec2 max) const;

    // --- Start-up files (startup_files.cpp) -----------------------------------------------------
    // Sets disable_recording from the configuration's "disable_recording" (false when missing).
    void applyProgramConfig(const core::Json& config);
    // Fills `icons` from the icon library index; throws core::json::error on a missing or malformed
    // index. An entry without a usable id is skipped, one above maxIconId refused with a stderr line.
    void loadIconLibrary();
    static constexpr std::uint32_t maxIconId = 4096;
    // The "*.lua" files directly in baseFolder + "scripts/simulation", byte-ordered.
    std::set<std::string> listSimulationScripts() const;
    // simScript from the first line of the choice file when that script exists, else the first
    // listed script, else empty.
    void chooseSimulationScript();

    // --- Forwarders to the current context (document_queries.cpp) --------------------------------
    std::uint32_t addVertex();
    bool removeVertex(std::uint32_t v);
    std::uint32_t addSegment();
    bool removeSegment(std::uint32_t s);
    std::uint32_t addComponent(ComponentType type, core::Vec2 pos, std::uint8_t transfo);
    bool removeComponent(std::uint32_t n);
    std::uint32_t floodfillLayer(std::uint32_t start, std::uint32_t layer);
    Segment* pickSegment(core::Vec2 p, float radius);
    core::Vec2 closestPointOnSegment(const Segment& s, core::Vec2 p) const;

    // --- Queries of the current context (document_queries.cpp) ----------------------------------
    // The nearest live editable vertex strictly within the radius; the first of equal distances.
    Vertex* pickVertex(core::Vec2 p, float radius);
    // Live editable components whose position lies in [lo, hi] (corners not reordered), by index.
    std::vector<std::uint32_t> componentsInRect(core::Vec2 lo, core::Vec2 hi) const;
    // Live editable wire vertices (no component pins) in [lo, hi], by index.
    std::vector<std::uint32_t> wireVerticesInRect(core::Vec2 lo, core::Vec2 hi) const;
    // The circuit node of pin k of the first live component of that type and name; InvalidIndex
    // without one; std::out_of_range when that component has no pin k or the pin vertex is missing.
    std::uint32_t findNode(const Context& context, const std::string& name, ComponentType type,
                           std::uint32_t pin) const;
    std::uint32_t findNodeInput(const std::string& name) const;
    std::uint32_t findNodeInput(const Context& context, const std::string& name) const;
    std::uint32_t findNodeOutput(const std::string& name) const;
    std::uint32_t findNodeOutput(const Context& context, const std::string& name) const;

    // --- Transistor orientation and Verilog (source_drain.cpp, verilog_export.cpp) ----------------
    // Gives every transistor of the current context whose `source_pin` is 0 the channel pin through
    // which a walk out from the Vcc components (p-channel) or the Gnd components (n-channel) entered
    // it; marks already set stay. Without a Vcc component it writes "No VCC component" on standard
    // output and marks the n-channel side alone. An index past a vector throws std::out_of_range.
    void computeSourceDrain();
    // exportVerilog with submodules and without delays; the text goes to the clipboard (none: dropped).
    void copyVerilogToClipboard();

    // --- Selection export and import (document_clipboard.cpp) ------------------------------------
    // The export is a document-file-like object of the current context's selection and, recursively,
    // the contents and definitions of the groups placed in it: every index renumbered from 0, the
    // current context numbered 0, its coordinates made relative to the origin. These write trace
    // lines on standard output.

    // Throws on a drawing it cannot number (std::runtime_error, std::out_of_range); reads only.
    core::Json exportToJson(core::Vec2 origin) const;
    // The export's compact text onto the clipboard (none: dropped). A failure goes to standard error
    // and the log as one line, "cannot copy: " and the reason; the clipboard stays as it was.
    void copyToClipboard(core::Vec2 origin) const;
    // The export at (0, 0), indented by 2, written to baseFolder + name; errors propagate.
    void exportToFile(const std::string& name) const;
    // Merges an export: its context 0 into the current context at the origin, its other contexts and
    // definitions as new ones, every element new and selected; pins that share a vertex in the export
    // share one in the copy. Far element ids cost what the text holds. The whole value is checked first: a
    // refused one (std::runtime_error) changes nothing.
    void import(const core::Json& json, core::Vec2 origin);
    // import of the clipboard's text; a failure (text that is no JSON included) goes to standard error
    // and the log as one line, "cannot paste: " and the reason, changing nothing, and gives false.
    // `beforeChange` runs once the text passed its checks, before the paste changes anything (the paste
    // commands clear the selection there, so that a refused paste keeps it and leaves no undo step).
    bool pasteFromClipboard(core::Vec2 origin, const std::function<void()>& beforeChange = {});
    // import of the JSON file baseFolder + name at (0, 0); errors propagate.
    void importFile(const std::string& name);

    // --- Grouping the selection (document_group.cpp) ---------------------------------------------
    // Moves the current context's selection into a new group placed where it was: each editable wire
    // crossing the selection's border becomes a pin (an IO component inside, named by the wire's
    // ordinal) wired back to the wire's outer end; so does each pin point that a selected component
    // shares with one left outside, after the wires, the point staying outside with that component and
    // wired to the placement's pin. Inside a placed group, the selected markers that its pins name stay
    // on the level as its ports, joined to the new placement's pins in the same way (selected alone,
    // grouping is refused naming one). Returns the new placement, or InvalidIndex when nothing was
    // grouped (refusals are logged as events). The current context stays current.
    std::uint32_t groupFromSelection();

private:
    // The unsaved-changes test with the history off: every context slot at the last save.
    struct SavedStamp {
        std::uint64_t serial = 0; // 0 for a free slot
        std::uint64_t revision = 0;
        friend bool operator==(const SavedStamp&, const SavedStamp&) = default;
    };
    std::vector<SavedStamp> stamps() const;
    std::vector<SavedStamp> savedStamps_;
    std::uint64_t savedUnrevisedChanges_ = 0;
    bool savedKnown_ = true; // false after markModified until the next markSaved

    std::uint32_t nextImageGeneration() { return ++imageGeneration; }
};

} // namespace editor
