// The simulation panel's construction, transport bar, playback, status lines, two-press confirmation,
// language change and docks. The analyzer, signals and output handlers are in sim_panel_program.cpp.
#include "sim_panel.h"

#include "dock_host.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

namespace editor {

namespace {

// Looks the key up at each call, so a caption follows a language change only when it is set again,
// as retranslate() does.
const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// "%.1f/s" without the locale's decimal separator.
std::string speedText(int sliderValue) {
    // to_chars writes no terminating zero, so result.ptr marks the end of the text. A slider value
    // of 8 gives "4.0/s".
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, sliderValue * 0.5, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr) + "/s";
}

int scaledSize(int base, float scale) {
    if (scale <= 0.0f) return base;
    return static_cast<int>(static_cast<float>(base) * scale + 0.5f);
}

} // namespace

// Counts from zero: prefix "a" with count 3 gives a0, a1, a2. The early return also keeps a
// negative count from turning into a huge size in reserve().
std::vector<std::string> numberedNames(const std::string& prefix, int count) {
    std::vector<std::string> names;
    if (count <= 0) return names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

// ---- construction

SimPanel::SimPanel(uikit::WyuiRuntime& runtime_, DockHost& dockHost_)
    : runtime(runtime_), dockHost(&dockHost_) {
    recordingOn = true;
    // -1 stands for no step selected; otherwise the value is a zero-based index into the table.
    currentStep = -1;
    try {
        buildTransport();
        buildAnalyzerPanel();
        buildSignalsPanel();
        buildOutputPanel();
        updateStatus();
    } catch (...) {
        // The destructor doesn't run for an object whose constructor throws, so docks already
        // registered with the host must be cut off from this panel here.
        releaseWidgets();
        throw;
    }
}

SimPanel::~SimPanel() {
    releaseWidgets();
}

// The docks stay registered with the host, which may outlive the panel (and keep their places in its
// layouts): their slots die with alive_ and the wave view lets go of the tables.
void SimPanel::releaseWidgets() noexcept {
    alive_.reset();
    playing = false;
    // The view may live on in a dock that the host keeps, while the table goes with the panel.
    if (waveGrid && waveGrid->view) waveGrid->view->setTable(nullptr);
}

std::shared_ptr<wy::ui::Label> SimPanel::makeStatusLabel() {
    auto label = std::make_shared<wy::ui::Label>(text("sim.status_idle"));
    label->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    label->elide = true; // a long report never widens the panel
    // Kept in a list because setStatus() writes the same text to every label made here.
    statusLabels.push_back(label);
    return label;
}

std::shared_ptr<wy::ui::VBoxLayout> SimPanel::makeContent() const {
    auto content = std::make_shared<wy::ui::VBoxLayout>();
    content->setContentsMargins(4, 4, 4, 4);
    content->setSpacing(4);
    content->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    return content;
}

std::shared_ptr<wy::ui::HBoxLayout> SimPanel::makeToolbar() const {
    auto row = std::make_shared<wy::ui::HBoxLayout>();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    row->verticalPolicy = wy::ui::SizePolicy::Fixed;
    return row;
}

std::shared_ptr<wy::ui::PushButton> SimPanel::makeButton(const std::string& caption,
                                                         std::function<void()> handler) {
    auto button = std::make_shared<wy::ui::PushButton>(caption);
    button->horizontalPolicy = wy::ui::SizePolicy::Maximum;
    // Tied to alive_, because the handlers capture this while the button can outlive the panel
    // inside a dock.
    button->clicked.connect(std::move(handler), alive_);
    return button;
}

std::shared_ptr<wy::ui::DockWidget> SimPanel::registerPanel(const std::string& id,
                                                            const std::string& titleKey,
                                                            std::shared_ptr<wy::ui::Widget> content,
                                                            int baseWidth, int baseHeight) {
    auto dock = dockHost->addPanel(text(titleKey.c_str()), id, std::move(content));
    // The scale is read once, at registration; the minimum size is not worked out again here when
    // the scale changes later.
    const float scale = runtime.skin().uiScale;
    dock->minimumSize = {scaledSize(baseWidth, scale), scaledSize(baseHeight, scale)};
    return dock;
}

// Builds the bar in two parts: stepping, the step label and speed before the stretch, the run side
// after it. Most of the first texts are placeholders, which updateStatus() replaces at the end of
// construction.
void SimPanel::buildTransport() {
    // The buttons must stay in sight in a narrow column: the slider leaves first, the labels elide, and
    // the run side moves to a second row before anything would scroll.
    auto bar = std::make_shared<wy::ui::WrappingRow>();
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(4);
    bar->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    bar->verticalPolicy = wy::ui::SizePolicy::Fixed;

    auto fixedLabel = [](const std::string& initial) {
        auto label = std::make_shared<wy::ui::Label>(initial);
        label->horizontalPolicy = wy::ui::SizePolicy::Maximum;
        label->verticalPolicy = wy::ui::SizePolicy::Maximum;
        label->elide = true;
        return label;
    };

    auto first = makeButton("|<", [this] { firstStep(); });
    auto previous = makeButton("<", [this] { previousStep(); });
    // The handler reads playing when pressed, so one button both starts and stops; setPlaying()
    // changes its caption.
    playButton = makeButton(text("sim.play"), [this] { setPlaying(!playing); });
    auto next = makeButton(">", [this] { nextStep(); });
    auto last = makeButton(">|", [this] { lastStep(); });
    stepLabel = fixedLabel("no steps");
    speedSlider = std::make_shared<wy::ui::Slider>(wy::ui::Orientation::Horizontal);
    // The slider counts in half steps per second, so 1 to 120 means 0.5 to 60 steps per second.
    speedSlider->setRange(1, 120);
    speedSlider->setValue(8);
    // Set by hand to match the slider's 8, because the handler that keeps this label up to date is
    // connected only on the next line.
    speedLabel = fixedLabel("4.0/s");
    speedSlider->valueChanged.connect([this](int value) { speedLabel->setText(speedText(value)); }, alive_);
    runResultLabel = fixedLabel("not run");
    recordButton = std::make_shared<HidableButton>(text("sim.recording"));
    recordButton->horizontalPolicy = wy::ui::SizePolicy::Maximum;
    // Starts hidden, so it takes no width in the bar although it already has its place before the
    // run button.
    recordButton->setShown(false);
    recordButton->clicked.connect([this] { toggleRecording(); }, alive_);
    runButton = makeButton(text("sim.run"), [this] { run(); });
    resetButton = makeButton(text("sim.reset"), [this] { resetCircuit(); });

    bar->addWidget(first);
    bar->addWidget(previous);
    bar->addWidget(playButton);
    bar->addWidget(next);
    bar->addWidget(last);
    bar->addWidget(stepLabel);
    bar->addWidget(speedSlider, 1);
    bar->addWidget(speedLabel);
    bar->addStretch(1);
    bar->addWidget(runResultLabel);
    bar->addWidget(recordButton);
    bar->addWidget(runButton);
    bar->addWidget(resetButton);
    // A zero-based index into the order of the calls above: five buttons, the step label, the
    // slider and the speed label are 0 to 7. Adding or moving a widget before the stretch means
    // changing this number.
    bar->wrapAt = 8; // the stretch: the run result, record, run and reset form the second row
    bar->droppable = {speedSlider.get(), speedLabel.get()};
    transportBar = bar;
}

// ---- transport

void SimPanel::resetCircuit() {
    // The transport actions drop a waiting confirmation first, so a press made after other work in
    // the panel can't count as the second one.
    cancelConfirmation();
    if (onResetCircuit) {
        onResetCircuit();
        setStatus(text("sim.circuit_reset"));
    } else {
        setStatus(text("sim.no_circuit_reset"));
    }
}

// The other transport methods change the step through here. A negative step or an empty table
// gives -1, and a step past the end gives the last one: 25 in a table of 10 steps becomes 9.
void SimPanel::setCurrentStep(int step) {
    const std::int64_t steps = table.steps;
    const int target =
        (steps == 0 || step < 0) ? -1 : static_cast<int>(std::min<std::int64_t>(step, steps - 1));
    // Without this return, the view, the labels and onStepSelected would run again for a step that
    // is already current.
    if (target == currentStep) return;
    currentStep = target;
    if (waveGrid) {
        waveGrid->view->setCursor(target);
        if (target >= 0) waveGrid->view->ensureStepVisible(target);
    }
    updateStatus();
    // Called last, when currentStep, the view and the labels already agree, so the callback sees
    // the new state.
    if (onStepSelected) onStepSelected(currentStep);
}

void SimPanel::firstStep() {
    cancelConfirmation();
    if (table.steps != 0) setCurrentStep(0);
}

void SimPanel::previousStep() {
    cancelConfirmation();
    const std::int64_t steps = table.steps;
    if (steps == 0) return;
    // With no step selected, going back starts at the end: of 10 steps it picks 9. At step 0 it
    // stays there and doesn't wrap round.
    setCurrentStep(currentStep < 0 ? static_cast<int>(steps - 1) : std::max(currentStep - 1, 0));
}

void SimPanel::nextStep() {
    cancelConfirmation();
    const std::int64_t steps = table.steps;
    if (steps == 0) return;
    // With no step selected, going forward starts at 0; at the last step it stays there.
    setCurrentStep(currentStep < 0 ? 0
                                   : static_cast<int>(std::min<std::int64_t>(currentStep + 1, steps - 1)));
}

void SimPanel::lastStep() {
    cancelConfirmation();
    if (table.steps != 0) setCurrentStep(static_cast<int>(table.steps - 1));
}

void SimPanel::stepBy(int delta) {
    cancelConfirmation();
    const std::int64_t steps = table.steps;
    if (steps == 0) return;
    std::int64_t from = currentStep;
    // With no step selected, a move back counts from just past the end and a move forward from -1.
    // In a table of 10 steps, -3 gives 7 and +3 gives 2; a delta of 0 gives 10, clamped to 9.
    if (currentStep < 0 && delta <= 0) from = steps;
    setCurrentStep(static_cast<int>(std::clamp<std::int64_t>(from + delta, 0, steps - 1)));
}

void SimPanel::selectStep(int step) {
    cancelConfirmation();
    const std::int64_t steps = table.steps;
    if (steps == 0) return;
    // A negative step selects step 0 here, whereas setCurrentStep() would take it as no selection.
    setCurrentStep(static_cast<int>(std::clamp<std::int64_t>(step, 0, steps - 1)));
}

float SimPanel::stepsPerSecond() const {
    // The fallback equals the slider's starting value, 8 times 0.5.
    return speedSlider ? static_cast<float>(speedSlider->value()) * 0.5f : 4.0f;
}

void SimPanel::setPlaying(bool on) {
    // Asking for the state already in force does nothing, so a repeated start doesn't reset the
    // timing.
    if (on == playing) return;
    if (on) {
        const std::int64_t steps = table.steps;
        if (steps == 0) {
            setStatus(text("sim.nothing_to_play"));
            return;
        }
        // Starts over from step 0 when nothing is selected or the last step is reached; from a
        // step in between, playback goes on from there.
        if (currentStep < 0 || currentStep >= steps - 1) setCurrentStep(0);
        playing = true;
        // Playing time counts from this moment; an older tick would add the pause to the first
        // update, and an old fraction would bring the first step too early.
        lastTick = clock();
        stepFraction = 0.0f;
        if (playButton) playButton->setText(text("sim.pause"));
    } else {
        playing = false;
        if (playButton) playButton->setText(text("sim.play"));
    }
}

// Meant to be called again and again while playing. It turns the time since the last call into
// whole steps and carries the rest over in stepFraction, so the speed doesn't depend on how often
// it is called.
void SimPanel::updatePlayback() {
    if (!playing) return;
    const std::int64_t steps = table.steps;
    // The table can become empty during playback, and steps - 1 below would then be no valid
    // index.
    if (steps == 0) {
        setPlaying(false);
        return;
    }
    const Clock::time_point now = clock();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastTick).count();
    lastTick = now;
    float dt = static_cast<float>(static_cast<double>(nanoseconds) / 1e9);
    // A long stall counts as a quarter of a second at most, so playback doesn't leap ahead: at 60
    // steps per second that is 15 steps. The lower bound covers a clock that goes back.
    dt = std::clamp(dt, 0.0f, 0.25f);
    // At 4 steps per second and 0.1 s between calls this grows 0.4, 0.8, 1.2; the third call moves
    // one step and keeps 0.2.
    const float a = dt * stepsPerSecond() + stepFraction;
    if (a < 1.0f) {
        stepFraction = a;
        return;
    }
    const int n = static_cast<int>(a);
    stepFraction = a - static_cast<float>(n);
    // Landing exactly on the last step still counts as playing, so that step gets its own time.
    // Only a move past it ends playback: from 8 in a table of 10, one step goes to 9 and carries
    // on, two steps stop at 9.
    if (std::int64_t{currentStep} + n < steps) {
        setCurrentStep(currentStep + n);
        return;
    }
    setCurrentStep(static_cast<int>(steps - 1));
    setPlaying(false);
    setStatus(text("sim.last_step"));
}

void SimPanel::setStatus(const std::string& status) {
    for (const auto& label : statusLabels)
        if (label->text != status) label->setText(status);
}

const SimPanel::Stats& SimPanel::stats() {
    // Counting mismatches goes through the table, so the result is kept until valid is cleared.
    // Code that changes the table or unsettledSteps has to clear it, or the labels show old
    // counts.
    if (!stats_.valid) {
        stats_.hasExpectations = table.hasExpectations();
        const auto [compared, mismatches] = table.countMismatches(unsettledSteps);
        stats_.compared = compared;
        stats_.mismatches = mismatches;
        stats_.valid = true;
    }
    return stats_;
}

// Brings the step count box, the step label and the run result in line with the table. The null
// checks let it run while some of these widgets don't exist.
void SimPanel::updateStatus() {
    const std::uint32_t steps = table.steps;
    if (stepCountSpin && static_cast<std::int64_t>(stepCountSpin->value) != std::int64_t{steps}) {
        // The flag is up only during setValue(), which marks this write as coming from the table
        // and not from the user.
        syncingStepCount = true;
        stepCountSpin->setValue(static_cast<int>(std::min<std::uint32_t>(steps, 0x7fffffffu)));
        syncingStepCount = false;
    }
    // The label shows the zero-based index beside the count, so the last step of 10 reads 9 / 10.
    if (stepLabel) {
        if (steps == 0)
            stepLabel->setText(text("sim.no_steps"));
        else if (currentStep < 0)
            stepLabel->setText(core::tr("sim.step_none", std::to_string(steps)));
        else
            stepLabel->setText(
                core::tr("sim.step_n", std::to_string(currentStep) + " / " + std::to_string(steps)));
    }
    if (runResultLabel) {
        // The order of the cases matters: without expectations there is nothing to judge, and
        // before a valid run the counts mean nothing, so both are settled before the mismatches
        // are looked at.
        const Stats& s = stats();
        if (!s.hasExpectations)
            runResultLabel->setText(std::string());
        else if (!ranValid)
            runResultLabel->setText(text("sim.not_run"));
        else if (s.mismatches == 1)
            runResultLabel->setText(core::tr("sim.mismatch_one", "1"));
        else if (s.mismatches > 1)
            runResultLabel->setText(core::tr("sim.mismatch_many", std::to_string(s.mismatches)));
        else
            runResultLabel->setText(core::tr("sim.passed", std::to_string(s.compared)));
    }
}

// Returns true when the caller may go ahead. The first press that needs confirming arms its kind
// and returns false; a second press of the same kind disarms it and returns true. With needed
// false, the press passes at once.
bool SimPanel::confirmPress(int kind, bool needed, const std::string& question) {
    if (!needed || kind == pendingConfirm) {
        cancelConfirmation();
        return true;
    }
    // A press of another kind moves the question: the button armed before gets its own caption
    // back first, so only one asks at a time.
    if (pendingConfirm != NoConfirm) cancelConfirmation();
    pendingConfirm = static_cast<std::uint8_t>(kind);
    wy::ui::PushButton* armed = nullptr;
    // Shared by the kinds that overwrite something; only clearing has a question of its own.
    const char* key = "sim.overwrite_q";
    if (kind == ConfirmToAnalyzer) armed = toAnalyzerButton.get();
    if (kind == ConfirmToSignals) armed = toSignalsButton.get();
    if (kind == ConfirmClear) {
        armed = clearButton.get();
        key = "sim.clear_all_q";
    }
    if (armed != nullptr) armed->setText(text(key));
    setStatus(question + " Press again to confirm.");
    return false;
}

void SimPanel::cancelConfirmation() {
    if (pendingConfirm == NoConfirm) return;
    // Only the captions go back; the question in the status labels stays until the next
    // setStatus().
    pendingConfirm = NoConfirm;
    // Only the buttons a confirmation arms: the state label keeps the result of the last check.
    const auto restore = [](const auto& button, const char* key) {
        if (button) button->setText(text(key));
    };
    restore(toAnalyzerButton, "sim.to_analyzer");
    restore(toSignalsButton, "sim.to_signals");
    restore(clearButton, "sim.clear");
}

void SimPanel::retranslateButtons() {
    const auto set = [](const auto& button, const char* key) {
        if (button) button->setText(text(key));
    };
    set(toAnalyzerButton, "sim.to_analyzer");
    set(toSignalsButton, "sim.to_signals");
    set(toOutputButton, "sim.to_output");
    set(clearButton, "sim.clear");
    set(truthTableButton, "sim.generate_truth_table");
    set(checkStateButton, "sim.check_state");
    set(stateLabel, "sim.state_unchecked");
    set(playButton, playing ? "sim.pause" : "sim.play");
    set(recordButton, recordingOn ? "sim.recording" : "sim.record_off");
    set(saveOutputButton, "common.save");
    set(loadButton, "common.load");
    set(saveScriptButton, "common.save");
    set(runButton, "sim.run");
    set(resetButton, "sim.reset");
}

void SimPanel::retranslate() {
    if (analyzerDock) analyzerDock->setTitle(text("panel.analyzer"));
    if (signalsDock) signalsDock->setTitle(text("panel.signals"));
    if (outputDock) outputDock->setTitle(text("panel.output"));
    // Must come before retranslateButtons(), which writes the plain captions: a button still armed
    // would lose its question, and the next press would act unannounced.
    cancelConfirmation();
    retranslateButtons();
    if (outputHint) outputHint->setText(text("sim.output_hint"));
    if (signalsHint) signalsHint->setText(text("sim.signals_hint"));
    // The message on show was made in the old language and its key isn't kept, so the labels go
    // back to the idle text.
    setStatus(text("sim.status_idle"));
    updateStatus();
}

// ---- panels

wy::ui::DockWidget* SimPanel::dockWidget(int which) const {
    switch (which) {
    case Analyzer:
        return analyzerDock.get();
    case Signals:
        return signalsDock.get();
    case Output:
        return outputDock.get();
    default:
        return nullptr;
    }
}

bool SimPanel::isPanelShown(int which) const {
    wy::ui::DockWidget* dock = dockWidget(which);
    return dock != nullptr && dockHost->isPanelShown(dock);
}

void SimPanel::showPanel(int which) {
    wy::ui::DockWidget* dock = dockWidget(which);
    // A dock already on show is left where the user put it.
    if (dock == nullptr || dockHost->isPanelShown(dock)) return;
    dockHost->showPanel(dock, kDockSide);
    // Brings the grid up to date once its dock may be visible; the output text is synced only for
    // its own panel.
    refreshGrid();
    if (which == Output) syncOutput();
}

void SimPanel::hidePanel(int which) {
    wy::ui::DockWidget* dock = dockWidget(which);
    if (dock == nullptr || !dockHost->isPanelShown(dock)) return;
    wy::ui::UiRoot& root = runtime.uiRoot();
    if (const std::shared_ptr<wy::ui::Widget> focus = root.focus.lock()) {
        // Walks up from the focused widget. If the dock is among its ancestors, the focus is
        // cleared before hiding, so that keys don't go on to a widget out of sight.
        for (const wy::ui::Widget* w = focus.get(); w != nullptr; w = w->parent) {
            if (w == dock) {
                root.setFocus(std::shared_ptr<wy::ui::Widget>());
                break;
            }
        }
    }
    dockHost->hidePanel(dock);
}

void SimPanel::togglePanel(int which) {
    if (isPanelShown(which))
        hidePanel(which);
    else
        showPanel(which);
}

void SimPanel::showAllPanels() {
    for (int which : {Analyzer, Signals, Output}) showPanel(which);
}

void SimPanel::hideAllPanels() {
    for (int which : {Analyzer, Signals, Output}) hidePanel(which);
}

// Unlike showPanel(), this goes to the host even when the dock is already shown, so that it can be
// brought to the front.
void SimPanel::raise(int which) {
    wy::ui::DockWidget* dock = dockWidget(which);
    if (dock == nullptr) return;
    dockHost->raisePanel(dock, kDockSide);
    if (which == Output) syncOutput();
}

void SimPanel::refreshGrid() {
    if (waveGrid) waveGrid->refresh();
}

} // namespace editor
