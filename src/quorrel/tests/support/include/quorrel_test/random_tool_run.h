// Random use of the editor's tools through the EditorDriver, checked after every frame: the document
// stays consistent, passes the check a load applies without a repair, its groups show the ports of
// their contents, and every history position shows the saved text it showed when it was reached
// (not while a move is in flight: its record is open and the drawing follows the cursor). A position
// reached within one action without being shown (a click's two joined steps) is recorded when it is
// first shown; the entry a duplicate or paste closes before its grab is recorded in the grab's first
// frame, when nothing has moved yet.
// At the end the run undoes to the start and redoes to the end, comparing each position on the way.
// Every error the log gains is a failure, checked after every frame and at the end, except the
// refusals a user gets from the actions themselves (see checkLogErrors).
//
// After every step the saved text is loaded into a second document, which must save it again byte for
// byte: whatever the tools make, the program opens again.
//
// Each tool adds its actions (addComponentToolActions, addWireToolActions, ...); a failure names the
// seed, the step and the action, so `RandomToolRun(driver, seed)` with that seed replays it.
#pragma once

#include "quorrel_test/editor_driver.h"

#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quorrel_test {

class RandomToolRun {
public:
    // An action queues input on the driver and calls frame() once per frame it needs.
    using Action = std::function<void(RandomToolRun&)>;

    RandomToolRun(EditorDriver& driver, std::uint32_t seed);

    // Drawn with a chance proportional to its weight.
    void add(std::string name, int weight, Action action);
    // C and W, clicks, drags, the wheel with and without Shift, right clicks.
    void addComponentToolActions();
    // W, presses, releases, moves with Shift, right clicks, Delete, F, V and the digits 1 to 4.
    void addWireToolActions();
    // Ctrl+Z and Ctrl+Shift+Z.
    void addHistoryActions();
    // F1, Shift+F1 with a script that does nothing each frame (written into the base folder and made
    // current here; the Lua state needs the editor bindings), and Space steps with digits held. From
    // then on every frame in a simulation mode also checks that the circuit has the drawing's inputs,
    // outputs and transistors: an undo or redo while simulating is simulated. The refusal of a truth
    // table asked for a circuit with more than 32 outputs is no failure: a user gets it by simulating
    // such a drawing, and the circuit is simulated without the table.
    void addSimulationActions();
    // A, Alt+A, Ctrl+I, L, Ctrl+L, Shift+Left and Right, grabs by G with X, Y and the cursor ended by a
    // click, a right click or Escape (or left running), Shift+D, and drags by the left button.
    void addEditOpsActions();
    // The placement of reference image 0 (when there is one): selecting it, its keys with and without
    // Shift, mouse drags with and without Ctrl, and value drags. Placements are saved but not recorded,
    // so the texts compared leave the image layers out.
    void addImagePlacementActions();

    // `steps` drawn actions, then undo to the start and redo to the end. The failure text begins with
    // the seed.
    ::testing::AssertionResult run(int steps);

    // --- For actions --------------------------------------------------------------------------------
    // One driver frame, then the checks; after a failure further frames are not run. historyStep: the
    // frame undoes or redoes, so its position must show the text recorded there.
    void frame(bool historyStep = false);
    // A point of the area the run works in, view units: mostly on the grid, sometimes off it.
    core::Vec2 point();
    // Uniform in [lo, hi].
    int uniform(int lo, int hi);

    EditorDriver& driver;
    std::mt19937 rng;

private:
    struct Entry {
        std::string name;
        int weight;
        Action action;
    };
    // The saved text now; compares it with the text recorded for the history position, or records it
    // when the history gained an entry.
    void checkHistoryText(bool historyStep);
    // The text of a new entry at `position`, which the history reached without undo or redo.
    void recordEntry(std::size_t position, const std::string& now);
    std::string text() const;
    // The saved text loads into the mirror document and saves there as it was.
    void checkLoadsBack();
    // In a simulation mode, the circuit has as many inputs, outputs and transistors as the drawing it
    // was built from has Input, Output and transistor components (the run places no groups).
    void checkSimulatedDrawing();
    // The errors the log gained since the last check, in every run; the refusals the actions give a
    // user (see addSimulationActions) are no failure.
    void checkLogErrors();

    std::uint32_t seed_;
    std::vector<Entry> actions_;
    int totalWeight_ = 0;
    std::string where_;              // the step and action being run
    std::string failure_;            // the first failure; empty while all holds
    std::vector<std::string> texts_; // the saved text at each history position reached
    std::size_t lastPosition_ = 0;
    bool moveSeen_ = false;                    // the move in flight was seen by an earlier frame
    bool simulating_ = false;                  // the simulation actions were added
    std::size_t errorsSeen_ = 0;               // the log's errors checked so far
    std::unique_ptr<editor::Document> mirror_; // made on first use
};

} // namespace quorrel_test
