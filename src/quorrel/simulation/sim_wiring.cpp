// SimWiring: the panel's callbacks on the document's simulation, and the per-frame poll of the editor.
#include "sim_wiring.h"

#include "editor.h"
#include "sim_panel.h"

#include "core/i18n.h"
#include "editor/elements.h"
#include "morl/classify.h"
#include "morl/proxy.h"
#include "morl/signals.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace editor {

namespace {

constexpr int kLuaSimulationMode = 2;

// What the state check lists and where it gives up; the texts show counts only.
constexpr std::uint32_t kMaxFeedbackLoops = 32;
constexpr std::uint32_t kMaxStateCandidates = 32;
constexpr std::uint32_t kMaxCandidateInputs = 12;

std::string decimal(std::uint64_t n) {
    return std::to_string(n);
}

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// The first `steps` steps of the program's input cells; the outputs are the replay's to fill.
morl::SignalTable programPrefix(const morl::SignalTable& program, std::uint32_t first, std::uint32_t steps) {
    morl::SignalTable t;
    t.reset(program.inputs, program.outputs);
    t.resize(steps);
    const std::size_t width = program.inputs;
    std::copy_n(program.inputCells.begin() + static_cast<std::ptrdiff_t>(width * first), width * steps,
                t.inputCells.begin());
    return t;
}

// The state the headless run starts from, whatever earlier steps drove: every input released (as in a
// freshly built circuit), power-on values, settled. A cold reset alone keeps the inputs' drive.
void powerOn(morl::SimulatorProxy& p) {
    for (std::uint32_t i = 0; i < p.inputsCount(); ++i) p.clearInput(i);
    p.coldReset();
    p.stabilize();
}

} // namespace

SimWiring::SimWiring(SimPanel& panel, Editor& editor) : panel(panel), editor(editor) {
    panel.onRun = [this] { return runProgram(); };
    panel.onResetCircuit = [this] { resetCircuit(); };
    panel.onStepSelected = [this](int step) { applyStep(step); };
    panel.onCheckState = [this] { return stateReport(); };
    panel.onProgramChanged = [this] {
        lastStep = -1;
        atPowerOn = false;
    };
    panel.onRecordingToggled = [this](bool on) { this->editor.recorder.enabled = on; };
    panel.onClearRecording = [this] {
        this->editor.recorder.clear();
        lastStep = -1;
        atPowerOn = false;
        // The next update must not take the clear for growth.
        lastRevision = this->editor.recorder.revision;
    };
}

morl::SimulatorProxy* SimWiring::proxy() const {
    if (editor.circuitIndex.generation == 0) return nullptr;
    return editor.activeProxy();
}

void SimWiring::update() {
    // A drawing replaced while simulating (opened, emptied, imported, undone) is built before the panel
    // is told of the circuit, in the frame that replaced it.
    editor.followDrawing();
    syncRecording();
    const std::uint32_t build = editor.circuitIndex.generation;
    if (build == lastBuild) return;
    lastBuild = build;
    // An earlier check, run or step was of another circuit, even one with the same inputs and outputs.
    panel.resetStateLabel();
    syncCircuit();
    panel.circuitRebuilt();
    // The new circuit settled from power-on: it holds no program step.
    lastStep = -1;
    atPowerOn = true;
}

bool SimWiring::runProgram() {
    morl::SimulatorProxy* p = proxy();
    if (!p) return false;
    powerOn(*p);
    panel.unsettledSteps.clear();
    if (!morl::runSignals(*p, panel.table, &panel.unsettledSteps)) {
        // The circuit holds the reset state, not the program's last step.
        lastStep = -1;
        atPowerOn = true;
        return false;
    }
    lastStep = static_cast<int>(panel.table.steps) - 1;
    return true;
}

void SimWiring::resetCircuit() {
    morl::SimulatorProxy* p = proxy();
    if (!p) return;
    powerOn(*p);
    lastStep = -1;
    atPowerOn = true;
}

void SimWiring::applyStep(int step) {
    morl::SimulatorProxy* p = proxy();
    const morl::SignalTable& program = panel.table;
    if (!p || step < 0 || panel.shownTable != &program) return;
    if (static_cast<std::uint32_t>(step) >= program.steps || step == lastStep) return;
    const auto s = static_cast<std::uint32_t>(step);
    bool ran = false;
    // One step on from the step the circuit holds; anything else (no step held, an edited program) is
    // replayed from power-on, so that the state shown is the one the program reaches.
    if (step == lastStep + 1 && (lastStep >= 0 || atPowerOn)) {
        morl::SignalTable next = programPrefix(program, s, 1);
        ran = morl::runSignals(*p, next);
    } else {
        morl::SignalTable replay = programPrefix(program, 0, s + 1);
        powerOn(*p);
        ran = morl::runSignals(*p, replay);
    }
    // A refused table leaves the circuit short of the step (or reset): claim no step then.
    lastStep = ran ? step : -1;
    atPowerOn = false;
}

std::pair<std::string, std::string> SimWiring::stateReport() const {
    if (editor.circuitIndex.generation == 0 || editor.circuit.nodes.empty())
        return {text("sim.state_unchecked"), text("sim.no_circuit_state")};
    morl::mos::ClassifyOptions options{false, kMaxFeedbackLoops, true, kMaxStateCandidates,
                                       kMaxCandidateInputs};
    const morl::mos::ClassifyResult r = morl::mos::classifyCircuit(editor.circuit, options);
    switch (r.state) {
    case morl::mos::CircuitState::Combinational:
        return {text("sim.state_combinational"),
                core::tr("sim.state_combinational_detail", std::vector<std::string>{})};
    case morl::mos::CircuitState::Sequential:
        return {text("sim.state_sequential"),
                core::tr("sim.state_sequential_detail",
                         {decimal(r.feedbackComponents), decimal(r.feedbackNodes.size())})};
    case morl::mos::CircuitState::PossiblySequential:
        return {text("sim.state_possibly"), core::tr("sim.state_possibly_detail", decimal(r.storageGroups))};
    case morl::mos::CircuitState::Unknown:
        return {text("sim.state_unknown"), core::tr("sim.state_unknown_detail", decimal(r.skippedGroups))};
    }
    return {};
}

void SimWiring::syncRecording() {
    if (editor.simulationMode != kLuaSimulationMode) {
        panel.setShownTable(nullptr);
        lastRevision = 0;
        grewFrom_ = false;
        return;
    }
    const morl::SignalRecorder& recorder = editor.recorder;
    panel.setShownTable(&recorder.table);
    if (recorder.revision == lastRevision) return;
    lastRevision = recorder.revision;
    const bool onlyGrew = grewFrom_ && recorder.clears == lastClears_;
    lastClears_ = recorder.clears;
    grewFrom_ = true;
    panel.refreshRecording(onlyGrew);
}

void SimWiring::syncCircuit() {
    std::vector<std::string> inNames;
    std::vector<std::string> outNames;
    const std::uint32_t build = editor.circuitIndex.generation;
    const auto& rows = editor.circuitIndex.instances.rows;
    if (build != 0 && !rows.empty()) {
        const std::uint32_t c = rows.front().context;
        if (c < editor.contexts.size() && editor.contexts[c]) {
            for (const Component& component : editor.contexts[c]->components) {
                std::vector<std::string>* names = nullptr;
                const char* prefix = nullptr;
                if (component.type == ComponentType::Input) {
                    names = &inNames;
                    prefix = "in";
                } else if (component.type == ComponentType::Output) {
                    names = &outNames;
                    prefix = "out";
                } else {
                    continue; // free slots (kind 0) and every other kind
                }
                names->push_back(component.name.empty() ? prefix + decimal(names->size()) : component.name);
            }
        }
    }
    std::uint32_t inputs = static_cast<std::uint32_t>(inNames.size());
    std::uint32_t outputs = static_cast<std::uint32_t>(outNames.size());
    if (const morl::SimulatorProxy* p = proxy()) {
        inputs = p->inputsCount();
        outputs = p->outputsCount();
    }
    inNames.resize(inputs);
    outNames.resize(outputs);
    panel.setCircuit(static_cast<int>(inputs), outputs, inNames, outNames);
}

} // namespace editor
