// The simulation panel's link to the editor's simulation: it fills the panel's simulation callbacks
// with operations on the document's simulator proxy, signal recorder and switch-level circuit, and
// once per frame shows the Lua simulation's recording in the analyzer and hands the panel a newly
// built circuit's inputs and outputs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace morl {
class SimulatorProxy;
}

namespace editor {

class Editor;
class SimPanel;

class SimWiring {
public:
    // Installs the panel's onRun, onResetCircuit, onStepSelected, onCheckState, onProgramChanged,
    // onRecordingToggled and onClearRecording, replacing what they held. Each captures this object,
    // so it must outlive every use of them; it is neither copied nor moved.
    SimWiring(SimPanel& panel, Editor& editor);
    SimWiring(const SimWiring&) = delete;
    SimWiring& operator=(const SimWiring&) = delete;

    // Once per frame, before the panel's updatePlayback: lets the editor follow a drawing that changed
    // under its simulation mode, follows the editor's mode in the analyzer, then, after a new circuit
    // build, resets the state label and hands the panel the circuit.
    void update();
    // Cold reset, settle and the whole program replayed into its recorded outputs. True only when
    // the program was replayed (a circuit exists and the program fits it).
    bool runProgram();
    // Cold reset and settle; nothing without a circuit.
    void resetCircuit();
    // Brings the circuit to the state after the program's steps 0 to `step`: the next step is
    // simulated on the present state, any other by a replay from a cold reset. The program's recorded
    // outputs stay as they are.
    void applyStep(int step);
    // (verdict, detail) of the circuit-state check, as catalog texts.
    std::pair<std::string, std::string> stateReport() const;
    // The recording in the analyzer in Lua simulation mode, the program otherwise.
    void syncRecording();
    // The built circuit's input and output counts and names to the panel.
    void syncCircuit();

    SimPanel& panel;
    Editor& editor;
    std::uint32_t lastBuild = 0;    // the document's circuit build generation last seen
    int lastStep = -1;              // the program step the circuit holds through applyStep; -1 none
    bool atPowerOn = true;          // with lastStep -1: the circuit holds the settled power-on state
    std::uint32_t lastRevision = 0; // the recorder's revision last shown; 0 outside Lua simulation

private:
    // The document's current proxy; null until a circuit has been built.
    morl::SimulatorProxy* proxy() const;

    // The recorder's clear count at the last refresh, valid while `grewFrom_` is set: the same count
    // means the recording only grew since.
    std::uint32_t lastClears_ = 0;
    bool grewFrom_ = false;
};

} // namespace editor
