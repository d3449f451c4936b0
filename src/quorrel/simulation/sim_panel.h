// The simulation panel: the stimulus program (a signals table) with its three docks. The analyzer shows
// the program, or the Lua simulation's recording, as waves, carries the program-wide tools and the
// transport bar (stepping, playback, run, reset, record); the signals dock edits the program as text;
// the output dock shows the run text. The panel never touches the simulator, the document or the file
// system: every such action goes through one of the nine callbacks its owner installs, and an empty
// callback only reports in the status lines.
//
// Index: numberedNames · SimPanel (callbacks, widgets and state, construction and transport, analyzer,
// signals program, output and run report, panels).
#pragma once

#include "hidable_button.h"
#include "wave_grid.h"

#include "morl/signals.h"
#include "wyui/box_layout.h"
#include "wyui/dock_widget.h"
#include "wyui/label.h"
#include "wyui/push_button.h"
#include "wyui/slider.h"
#include "wyui/spin_box.h"
#include "wyui/text_edit.h"
#include "wyui/wrapping_row.h"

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

class DockHost;

// prefix0, prefix1, ... up to count - 1; empty for a count not above 0.
std::vector<std::string> numberedNames(const std::string& prefix, int count);

// One line of the run text per step of [from, to): the input characters, then " - " and the recorded
// output characters when the table has outputs, then a line feed. The whole range gives toRunText.
void appendRunLines(const morl::SignalTable& table, std::uint32_t from, std::uint32_t to, std::string& out);

class SimPanel {
public:
    using Clock = std::chrono::steady_clock;

    enum Panel : int { Analyzer = 0, Signals = 1, Output = 2 };
    enum Confirm : std::uint8_t {
        NoConfirm = 0,
        ConfirmToAnalyzer = 1,
        ConfirmToSignals = 2,
        ConfirmClear = 3
    };
    static constexpr int kDockSide = 3; // the bottom
    static constexpr int kMaxSpinSteps = 4096;

    // ---- callbacks, installed by the owner after construction; each is tested before it is called
    // Replays every step of `table` through the circuit into its recorded cells; false when nothing
    // was replayed (no circuit, or a program that does not fit it).
    std::function<bool()> onRun;
    std::function<void()> onResetCircuit;
    // The new currentStep (or -1) after every change of the selection.
    std::function<void(int)> onStepSelected;
    // (verdict for the state label, detail for the status lines).
    std::function<std::pair<std::string, std::string>()> onCheckState;
    std::function<void()> onClearRecording;
    std::function<void(bool)> onRecordingToggled;
    // Lets the user pick a signals file and calls the given function with its text.
    std::function<void(std::function<void(const std::string&)>)> onOpenScript;
    std::function<void(const std::string&)> onSaveScript;
    // The program or the shown table changed.
    std::function<void()> onProgramChanged;

    // ---- widgets and state
    uikit::WyuiRuntime& runtime;
    DockHost* dockHost = nullptr;
    std::shared_ptr<wy::ui::DockWidget> analyzerDock;
    std::shared_ptr<wy::ui::DockWidget> signalsDock;
    std::shared_ptr<wy::ui::DockWidget> outputDock;
    std::shared_ptr<wy::ui::TextEdit> signalsEdit;
    std::shared_ptr<wy::ui::Label> signalsHint;
    std::shared_ptr<wy::ui::PushButton> toAnalyzerButton;
    std::shared_ptr<wy::ui::Label> outputHint;
    std::shared_ptr<wy::ui::PushButton> runButton;
    std::shared_ptr<wy::ui::PushButton> resetButton;
    std::shared_ptr<wy::ui::PushButton> loadButton;
    std::shared_ptr<wy::ui::PushButton> saveScriptButton;
    std::shared_ptr<wy::ui::TextEdit> outputEdit;
    std::shared_ptr<wy::ui::PushButton> saveOutputButton;
    std::shared_ptr<WaveGrid> waveGrid;
    std::shared_ptr<wy::ui::PushButton> toSignalsButton;
    std::shared_ptr<wy::ui::PushButton> toOutputButton;
    std::shared_ptr<wy::ui::PushButton> truthTableButton;
    std::shared_ptr<wy::ui::PushButton> checkStateButton;
    std::shared_ptr<wy::ui::Label> stateLabel;
    std::shared_ptr<wy::ui::SpinBox> stepCountSpin;
    std::shared_ptr<wy::ui::HBoxLayout> transportBar;
    std::shared_ptr<wy::ui::Label> stepLabel;
    std::shared_ptr<wy::ui::Label> runResultLabel;
    std::shared_ptr<wy::ui::PushButton> playButton;
    std::shared_ptr<wy::ui::Slider> speedSlider;
    std::shared_ptr<wy::ui::Label> speedLabel;
    // One per dock, analyzer, signals, output; all show the same text.
    std::vector<std::shared_ptr<wy::ui::Label>> statusLabels;
    morl::SignalTable table;
    // `table`, or the Lua simulation's recording (read only, never owned).
    const morl::SignalTable* shownTable = nullptr;
    std::shared_ptr<HidableButton> recordButton;
    bool recordingOn = true;
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    std::int32_t currentStep = -1;
    std::shared_ptr<wy::ui::PushButton> clearButton;
    std::uint8_t pendingConfirm = NoConfirm;
    bool syncingStepCount = false;
    bool playing = false;
    Clock::time_point lastTick{};
    float stepFraction = 0.0f;
    bool ranValid = false;
    // Steps of the last run whose settle was cut: their expected values count as mismatches.
    std::vector<std::uint32_t> unsettledSteps;
    // Playback's time source; tests replace it.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };

    // Builds the transport bar and the three docks, registered hidden. The runtime and the host must
    // outlive the panel.
    SimPanel(uikit::WyuiRuntime& runtime, DockHost& dockHost);
    ~SimPanel();
    SimPanel(const SimPanel&) = delete;
    SimPanel& operator=(const SimPanel&) = delete;

    // ---- transport
    void setCurrentStep(int step);
    void firstStep();
    void previousStep();
    void nextStep();
    void lastStep();
    void stepBy(int delta);
    // Cancels a pending confirmation, then selects the step clamped to the table.
    void selectStep(int step);
    float stepsPerSecond() const;
    void setPlaying(bool on);
    // Once per frame.
    void updatePlayback();
    void resetCircuit();
    void setStatus(const std::string& text);
    void updateStatus();
    // The two-press confirmation: true when the action may go ahead.
    bool confirmPress(int kind, bool needed, const std::string& question);
    void cancelConfirmation();
    void retranslateButtons();
    void retranslate();

    // ---- analyzer
    // Null means `table`. Called every frame; works only on a switch.
    void setShownTable(const morl::SignalTable* t);
    // The recording changed; onlyGrew: only steps were appended since the last call.
    void refreshRecording(bool onlyGrew = false);
    void resetStateLabel();
    void setCircuit(int inputs, unsigned outputs, const std::vector<std::string>& inNames,
                    const std::vector<std::string>& outNames);
    // A circuit built anew under the panel, whatever its interface: the recorded outputs, the run
    // result and the selected step were of the circuit before, so they go as after a clear.
    void circuitRebuilt();
    // True (with the status said) while the recording is shown.
    bool refuseRecordingEdit();
    void setStepCount(int n);
    void generateTruthTable();
    void checkState();
    void clearSteps();
    void clearRecording();
    void sendToSignals();
    void toggleRecording();
    void updateRecordButton();

    // ---- signals program
    void sendToAnalyzer();
    void loadScript();
    void saveScript();
    std::string signalsText() const;
    void setSignalsText(const std::string& text);

    // ---- output and run report
    // The run text of the shown table, built now while the output dock is seen, else on its showing.
    void refreshOutput();
    void run();
    void finishRun();
    void sendToOutput();
    void saveOutput();
    // The output text no longer follows the shown table; it is rebuilt when the dock is seen.
    bool outputStale() const { return outputStale_; }

    // ---- panels: 0 analyzer, 1 signals, 2 output
    void showPanel(int which);
    void hidePanel(int which);
    void togglePanel(int which);
    wy::ui::DockWidget* dockWidget(int which) const;
    bool isPanelShown(int which) const;
    void showAllPanels();
    void hideAllPanels();

private:
    struct Stats {
        bool valid = false;
        bool hasExpectations = false;
        std::uint32_t compared = 0;
        std::uint32_t mismatches = 0;
    };

    void buildTransport();
    void buildAnalyzerPanel();
    void buildSignalsPanel();
    void buildOutputPanel();
    std::shared_ptr<wy::ui::Label> makeStatusLabel();
    std::shared_ptr<wy::ui::VBoxLayout> makeContent() const;
    std::shared_ptr<wy::ui::HBoxLayout> makeToolbar() const;
    std::shared_ptr<wy::ui::PushButton> makeButton(const std::string& text, std::function<void()> handler);
    std::shared_ptr<wy::ui::DockWidget> registerPanel(const std::string& id, const std::string& titleKey,
                                                      std::shared_ptr<wy::ui::Widget> content, int baseWidth,
                                                      int baseHeight);
    void waveEdited();
    void refreshGrid();
    void raise(int which);
    const Stats& stats();
    void programChanged() {
        stats_.valid = false;
        ranValid = false;
        showRunMismatches(false);
    }
    // Hatches the mismatching outputs only while they are those of a run.
    void showRunMismatches(bool shown);
    bool outputSeen() const;
    void refreshOutputText(bool onlyGrew);
    void rebuildOutput();
    void syncOutput();
    void ensureOutputCurrent();
    void releaseWidgets() noexcept;

    Stats stats_;
    bool outputStale_ = false;
    // What the output text was built from.
    const morl::SignalTable* outputSource_ = nullptr;
    std::uint32_t outputSteps_ = 0;
    std::uint32_t outputInputs_ = 0;
    std::uint32_t outputOutputs_ = 0;
    // The widgets' slots run only while this lives; it goes first.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

} // namespace editor
