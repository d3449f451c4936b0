// The simulation panel's three docks: the analyzer with its program tools and the shown table, the
// signals program text, and the output with the run and its report.
#include "sim_panel.h"

#include "dock_host.h"

#include "core/i18n.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace editor {

namespace {

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

std::string number(std::uint64_t n) {
    return std::to_string(n);
}

// Empty, or only spaces, tabs, carriage returns and line feeds.
bool isBlankText(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// The input count of the first line that has values before its first "#", ";" or "-"; 0 for none.
std::uint32_t inputCountOf(std::string_view s) {
    // Each pass looks at one line and stops at its first "#", ";" or "-", so a comment line counts
    // 0 and the search goes on. With 0 and 1 as value characters, "# adder\n01 - 1" gives 0 for
    // the first line and 2 for the second, which is returned.
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find('\n', start);
        if (end == std::string_view::npos) end = s.size();
        std::uint32_t count = 0;
        for (std::size_t i = start; i < end; ++i) {
            const char c = s[i];
            if (c == '#' || c == ';' || c == '-') break;
            std::uint8_t value = 0;
            if (morl::parseSignalValue(c, value)) ++count;
        }
        if (count > 0) return count;
        // On the last line end is s.size(), so start becomes s.size() + 1 and the loop ends,
        // whether or not the text closes with a line feed.
        start = end + 1;
    }
    return 0;
}

} // namespace

void appendRunLines(const morl::SignalTable& table, std::uint32_t from, std::uint32_t to, std::string& out) {
    // The clamp comes before the comparison: an empty table or a range wholly past the end then
    // returns here, and the unsigned to - from below cannot wrap.
    to = std::min(to, table.steps);
    if (from >= to) return;
    const std::size_t inputs = table.inputs;
    const std::size_t outputs = table.outputs;
    // The exact length of one line, line feed included. With 3 inputs and 2 outputs it is 3 + (3 +
    // 2) + 1 = 9, as in "010 - 11" and its line feed; with no outputs it is 3 + 1 = 4. It must
    // match what the loop writes, since the loop fills the string through a bare pointer with no
    // bounds check.
    const std::size_t lineLength = inputs + (outputs > 0 ? 3 + outputs : 0) + 1;
    std::size_t at = out.size();
    out.resize(at + lineLength * (to - from));
    // Taken only after the resize, which may move the string's storage. Text already in out stays
    // in front of the new lines.
    char* p = out.data() + at;
    for (std::uint32_t s = from; s < to; ++s) {
        // The cells lie step after step, so step s begins at s * inputs; the output cells below
        // follow the same layout with their own width.
        const std::uint8_t* in = table.inputCells.data() + std::size_t{s} * inputs;
        for (std::size_t i = 0; i < inputs; ++i) *p++ = morl::signalValueChar(in[i]);
        if (outputs > 0) {
            *p++ = ' ';
            *p++ = '-';
            *p++ = ' ';
            const std::uint8_t* o = table.outputCells.data() + std::size_t{s} * outputs;
            for (std::size_t i = 0; i < outputs; ++i) *p++ = morl::signalValueChar(o[i]);
        }
        *p++ = '\n';
    }
    at = static_cast<std::size_t>(p - out.data());
    out.resize(at);
}

// ---- analyzer

void SimPanel::buildAnalyzerPanel() {
    // Needs the transport bar to be built already, since it goes into this dock's content. It also
    // gives shownTable its first value, which the refreshing and sending methods dereference
    // without a test.
    waveGrid = std::make_shared<WaveGrid>();
    shownTable = &table;
    WaveView& view = *waveGrid->view;
    // The view keeps working on the panel's own table object. Later code replaces the table's
    // contents in place, never the object, so this pointer and shownTable stay good.
    view.setTable(&table);
    view.showMismatches = false; // nothing has run yet
    view.cursorChanged.connect([this](int step) { setCurrentStep(step); }, alive_);
    view.edited.connect([this] { waveEdited(); }, alive_);
    view.message.connect([this](std::string m) { setStatus(m); }, alive_);

    truthTableButton = makeButton(text("sim.generate_truth_table"), [this] { generateTruthTable(); });
    checkStateButton = makeButton(text("sim.check_state"), [this] { checkState(); });
    stateLabel = std::make_shared<wy::ui::Label>(text("sim.state_unchecked"));
    clearButton = makeButton(text("sim.clear"), [this] { clearSteps(); });
    toSignalsButton = makeButton(text("sim.to_signals"), [this] { sendToSignals(); });
    toOutputButton = makeButton(text("sim.to_output"), [this] { sendToOutput(); });
    auto stepsLabel = std::make_shared<wy::ui::Label>("Steps");
    stepCountSpin = std::make_shared<wy::ui::SpinBox>();
    stepCountSpin->setRange(0, kMaxSpinSteps);
    stepCountSpin->setValue(0);
    // Connected after the range and the first value are set, so setting up the box does not call
    // setStepCount.
    stepCountSpin->valueChanged.connect(
        [this](int value) {
            // While syncingStepCount is set, a change of the box is not taken as the user's: a
            // count written into the box to match the table must not come back as a resize of the
            // program.
            if (!syncingStepCount) setStepCount(value);
        },
        alive_);

    // Like the transport bar, the toolbar wraps its sending buttons to a second row in a narrow column.
    auto toolbar = std::make_shared<wy::ui::WrappingRow>();
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(6);
    toolbar->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    toolbar->verticalPolicy = wy::ui::SizePolicy::Fixed;
    // Counted from 0 in the order of the adds below: label, spin box, truth table, check state,
    // state label and clear are 0 to 5, the stretch is 6. A widget added before the stretch moves
    // this number.
    toolbar->wrapAt = 6; // the stretch
    stateLabel->elide = true;
    toolbar->addWidget(stepsLabel);
    toolbar->addWidget(stepCountSpin);
    toolbar->addWidget(truthTableButton);
    toolbar->addWidget(checkStateButton);
    toolbar->addWidget(stateLabel);
    toolbar->addWidget(clearButton);
    toolbar->addStretch(1);
    toolbar->addWidget(toSignalsButton);
    toolbar->addWidget(toOutputButton);

    auto content = makeContent();
    content->addWidget(waveGrid, 1);
    content->addWidget(toolbar);
    content->addWidget(transportBar);
    content->addWidget(makeStatusLabel());
    analyzerDock = registerPanel("sim_analyzer", "panel.analyzer", content, 420, 220);
}

// The edit comes from the grid's own view, so unlike the other program changes here this one calls
// no refreshGrid. programChanged goes first, because the recorded outputs no longer belong to the
// edited program and must stop counting as a run.
void SimPanel::waveEdited() {
    programChanged();
    cancelConfirmation();
    updateStatus();
    refreshOutput();
    if (onProgramChanged) onProgramChanged();
    setStatus(text("sim.waves_edited"));
}

bool SimPanel::refuseRecordingEdit() {
    // Compared by address: a recording with the same contents as the program is still a recording.
    // The editing methods ask this before anything else, so a refusal leaves the program and a
    // pending confirmation alone.
    if (shownTable == &table) return false;
    setStatus(text("sim.edits_stimulus"));
    return true;
}

void SimPanel::setStepCount(int n) {
    if (refuseRecordingEdit()) return;
    cancelConfirmation();
    // A negative count becomes 0 before the cast to unsigned, which would otherwise turn it into a
    // huge step count.
    n = std::max(n, 0);
    // An unchanged count returns before programChanged, so the result of the last run stays valid.
    if (static_cast<std::uint32_t>(n) == table.steps) return;
    table.resize(static_cast<std::uint32_t>(n));
    programChanged();
    // Keeps the selection inside the shortened program: with step 9 selected and n = 5 it moves to
    // step 4, and with n = 0 to -1, which is no selection.
    if (currentStep >= n) setCurrentStep(n - 1);
    if (playing && n == 0) setPlaying(false);
    refreshGrid();
    updateStatus();
    refreshOutput();
    if (onProgramChanged) onProgramChanged();
    setStatus(core::tr("sim.program_now", number(static_cast<std::uint32_t>(n))));
}

void SimPanel::generateTruthTable() {
    if (refuseRecordingEdit()) return;
    cancelConfirmation();
    if (table.inputs == 0) {
        setStatus(text("sim.no_circuit_built"));
        return;
    }
    // Checked first so that a refusal leaves the program as it was.
    if (table.inputs > morl::SignalTable::MaxTruthTableInputs) {
        setStatus(number(table.inputs) + " inputs is too many to enumerate.");
        return;
    }
    // Both widths stay those of the present circuit; only the steps are made anew. The run result
    // goes with the old steps in programChanged.
    table.setupTruthTable(table.inputs, table.outputs);
    programChanged();
    refreshGrid();
    setCurrentStep(0);
    updateStatus();
    refreshOutput();
    if (onProgramChanged) onProgramChanged();
    setStatus(core::tr("sim.generated_steps", number(table.steps)));
}

void SimPanel::checkState() {
    cancelConfirmation();
    if (!onCheckState) {
        setStatus(text("sim.no_circuit_state"));
        return;
    }
    // The verdict stays on the label until resetStateLabel or the next check, while the detail
    // goes to the status lines, where the next message replaces it.
    auto [verdict, detail] = onCheckState();
    stateLabel->setText(verdict);
    setStatus(detail);
}

void SimPanel::resetStateLabel() {
    if (stateLabel) stateLabel->setText(text("sim.state_unchecked"));
}

void SimPanel::clearSteps() {
    // One button serves both tables: while the recording is shown, the press clears the recording
    // and the program is left alone.
    if (shownTable != &table) {
        clearRecording();
        return;
    }
    // With steps present the first press only asks and returns here; the second goes on. An empty
    // program needs no question.
    if (!confirmPress(ConfirmClear, table.steps != 0, "Discard every step?")) return;
    // The reset keeps the input and output counts, so the program still fits the circuit and
    // setCircuit need not be called again.
    table.reset(table.inputs, table.outputs);
    programChanged();
    setPlaying(false);
    refreshGrid();
    setCurrentStep(-1);
    updateStatus();
    refreshOutput();
    if (onProgramChanged) onProgramChanged();
    setStatus(text("sim.cleared"));
}

void SimPanel::clearRecording() {
    if (!onClearRecording) {
        setStatus(text("sim.nothing_recording"));
        return;
    }
    // Only a paused recording that holds steps is asked about, since nothing new is being recorded
    // to take their place. In the other cases the press acts at once and drops any question still
    // open.
    if (shownTable->steps != 0 && !recordingOn) {
        if (!confirmPress(ConfirmClear, true, text("sim.recording_paused_warn"))) return;
    } else {
        cancelConfirmation();
    }
    // The panel sees the recording through a const pointer, so the owner has to empty it. The
    // refreshes below come after this call because they read the emptied table.
    onClearRecording();
    setPlaying(false);
    setCurrentStep(-1);
    refreshGrid();
    updateStatus();
    refreshOutput();
    if (onProgramChanged) onProgramChanged();
    setStatus(text(recordingOn ? "sim.trace_cleared_recording" : "sim.trace_cleared_paused"));
}

void SimPanel::sendToSignals() {
    const morl::SignalTable& t = *shownTable;
    const bool own = shownTable == &table;
    if (t.steps == 0) {
        setStatus(own ? "There are no waves to send." : "Nothing recorded yet.");
        return;
    }
    // A text of nothing but spaces and line ends counts as empty and is replaced without a
    // question.
    if (!confirmPress(ConfirmToSignals, !isBlankText(signalsEdit->text), "Replace the script?")) return;
    // Works from whichever table is shown, so a recording becomes program text that can be edited
    // and sent back to the analyzer.
    signalsEdit->setText(t.toProgramText());
    raise(Signals);
    setStatus(own ? "Sent " + number(t.steps) + " step(s) to the Signals panel."
                  : "Sent " + number(t.steps) + " recorded step(s) to Signals as a replayable program.");
}

void SimPanel::setShownTable(const morl::SignalTable* t) {
    if (t == nullptr) t = &table;
    // Makes the call cheap in frames without a switch, and keeps it from dropping the selection
    // and the pending confirmation each time.
    if (t == shownTable) return;
    // Set before the refreshes below, which read the shown table through this pointer.
    shownTable = t;
    const bool recording = t != &table;
    // The view writes only in its editing mode, which the recording never gets.
    waveGrid->view->setTable(const_cast<morl::SignalTable*>(t));
    waveGrid->view->setRecording(recording);
    refreshGrid();
    recordButton->setShown(recording);
    // The selected step was an index into the other table and means nothing in this one.
    setCurrentStep(-1);
    cancelConfirmation();
    refreshOutput();
    updateStatus();
    setStatus(recording ? "Analyzer is showing the Lua Sim recording. One column per settle."
                        : "Analyzer is showing the stimulus program.");
    if (onProgramChanged) onProgramChanged();
}

void SimPanel::refreshRecording(bool onlyGrew) {
    // While the program is shown a change of the recording needs no work here: setShownTable
    // refreshes everything when the recording comes into view.
    if (shownTable == &table) return;
    refreshGrid();
    updateStatus();
    // onlyGrew matters for the output text alone, where it allows appending in place of a full
    // rebuild.
    refreshOutputText(onlyGrew);
}

void SimPanel::toggleRecording() {
    cancelConfirmation();
    if (!onRecordingToggled) {
        setStatus(text("sim.recording_luasim_only"));
        return;
    }
    // Flipped before the callback, which gets the new state. With no callback installed the method
    // has returned above and the flag is unchanged.
    recordingOn = !recordingOn;
    onRecordingToggled(recordingOn);
    updateRecordButton();
    setStatus(text(recordingOn ? "sim.recording_resumed" : "sim.recording_paused"));
}

void SimPanel::updateRecordButton() {
    // setText relays out only when the hint changes.
    if (recordButton) recordButton->setText(text(recordingOn ? "sim.recording" : "sim.record_off"));
}

void SimPanel::setCircuit(int inputs, unsigned outputs, const std::vector<std::string>& inNames,
                          const std::vector<std::string>& outNames) {
    const std::uint32_t newInputs = static_cast<std::uint32_t>(std::max(inputs, 0));
    const std::uint32_t newOutputs = outputs;
    std::vector<std::string> newInputNames =
        inNames.empty() ? numberedNames("in", static_cast<int>(newInputs)) : inNames;
    std::vector<std::string> newOutputNames =
        outNames.empty() ? numberedNames("out", static_cast<int>(newOutputs)) : outNames;
    // Only a change of the counts touches the program. With equal counts and new names, the rows
    // are relabelled and the steps, the expected values and the run result stay.
    const bool countsChanged = newInputs != table.inputs || newOutputs != table.outputs;
    // Empty lists stand for the generated names: a call that would store the same names changes nothing.
    if (!countsChanged && newInputNames == inputNames && newOutputNames == outputNames) return;
    inputNames = std::move(newInputNames);
    outputNames = std::move(newOutputNames);

    if (countsChanged) {
        // A full copy, because the reset drops the cells that are carried over below.
        const morl::SignalTable old = table;
        table.reset(newInputs, newOutputs);
        // The reset leaves the new widths without steps; the resize brings back the old step count
        // before any cell is written.
        table.resize(old.steps);
        // The smaller width decides what survives. Going from 3 inputs and 1 output to 2 inputs
        // and 2 outputs keeps inputs 0 and 1 and expected output 0 of every step; input 2 is lost,
        // and expected output 1 stays as the resize made it.
        const std::uint32_t keptInputs = std::min(old.inputs, newInputs);
        const std::uint32_t keptOutputs = std::min(old.outputs, newOutputs);
        for (std::uint32_t s = 0; s < old.steps; ++s) {
            for (std::uint32_t i = 0; i < keptInputs; ++i) table.setInput(s, i, old.input(s, i));
            // Expected values are part of the program and are carried over. Recorded outputs are
            // not: they came from the circuit before, and a new run has to fill them.
            for (std::uint32_t o = 0; o < keptOutputs; ++o) table.setExpected(s, o, old.expected(s, o));
        }
        programChanged();
        if (old.steps != 0)
            setStatus(core::tr("sim.circuit_changed",
                               {number(old.inputs), number(newInputs), number(table.steps)}));
    }
    waveGrid->view->setRowNames(inputNames, outputNames);
    refreshGrid();
    setCurrentStep(currentStep);
    updateStatus();
    refreshOutput();
    // New names alone are not reported to the owner as a program change.
    if (countsChanged && onProgramChanged) onProgramChanged();
}

void SimPanel::circuitRebuilt() {
    // Only the recorded outputs are wiped, in place and at the same size. The steps, the inputs
    // and the expected values stay, so the same program can be run on the new circuit at once.
    std::fill(table.outputCells.begin(), table.outputCells.end(), std::uint8_t{0});
    programChanged();
    setPlaying(false);
    setCurrentStep(-1);
    refreshGrid();
    updateStatus();
    refreshOutput();
    setStatus(text("sim.not_run_yet"));
}

// ---- signals program

void SimPanel::buildSignalsPanel() {
    signalsEdit = std::make_shared<wy::ui::TextEdit>();
    signalsEdit->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    signalsEdit->verticalPolicy = wy::ui::SizePolicy::Expanding;
    // Typing between the two presses of a confirmation withdraws it, so a text changed after the
    // question is not replaced or sent on the strength of the earlier press.
    signalsEdit->textChanged.connect([this](const std::string&) { cancelConfirmation(); }, alive_);
    signalsHint = std::make_shared<wy::ui::Label>(text("sim.signals_hint"));
    signalsHint->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    signalsHint->elide = true; // the panel shares the band with others: the hint gives way to the buttons
    toAnalyzerButton = makeButton(text("sim.to_analyzer"), [this] { sendToAnalyzer(); });
    loadButton = makeButton(text("common.load"), [this] { loadScript(); });
    saveScriptButton = makeButton(text("common.save"), [this] { saveScript(); });

    auto toolbar = makeToolbar();
    toolbar->addWidget(signalsHint, 1);
    toolbar->addWidget(loadButton);
    toolbar->addWidget(saveScriptButton);
    toolbar->addWidget(toAnalyzerButton);

    auto content = makeContent();
    content->addWidget(signalsEdit, 1);
    content->addWidget(toolbar);
    content->addWidget(makeStatusLabel());
    signalsDock = registerPanel("sim_signals", "panel.signals", content, 240, 140);
}

std::string SimPanel::signalsText() const {
    return signalsEdit ? signalsEdit->text : std::string();
}

void SimPanel::setSignalsText(const std::string& s) {
    if (signalsEdit) signalsEdit->setText(s);
}

void SimPanel::sendToAnalyzer() {
    if (refuseRecordingEdit()) return;
    const std::string source = signalsEdit->text;
    if (isBlankText(source)) {
        setStatus(text("sim.script_empty"));
        return;
    }
    if (!confirmPress(ConfirmToAnalyzer, table.steps != 0, "Replace the waves?")) return;
    // A known input count wins over the text. Only a table without inputs takes its width from the
    // first line with values, so "01 - 1" gives 2; the output count is the table's in both cases.
    std::uint32_t n = table.inputs;
    if (n == 0) n = inputCountOf(source);
    if (n == 0) {
        setStatus(text("sim.no_inputs"));
        return;
    }
    // Parsed into a table of its own, so a text that yields no steps leaves the present waves
    // untouched.
    morl::SignalTable parsed;
    std::vector<morl::SignalError> errors;
    morl::parseSignals(source, n, table.outputs, parsed, errors);
    if (errors.empty()) {
        signalsHint->setText(number(parsed.steps) + " step(s), " + number(n) + " input(s).");
    } else {
        // Errors do not stop the sending: the steps that were parsed still go to the analyzer. The
        // hint shows the first error and counts the others, so three errors end in "(+2 more)".
        std::string hint = "line " + std::to_string(errors.front().line) + ": " + errors.front().message;
        if (errors.size() > 1) hint += "  (+" + number(errors.size() - 1) + " more)";
        signalsHint->setText(hint);
    }
    if (parsed.steps == 0) {
        setStatus(text("sim.nothing_to_send"));
        return;
    }
    // Moved into the same member, so the view and shownTable go on pointing at the right table.
    table = std::move(parsed);
    programChanged();
    waveGrid->view->setRowNames(
        inputNames.size() == n ? inputNames : numberedNames("in", static_cast<int>(n)), outputNames);
    refreshGrid();
    setCurrentStep(0);
    updateStatus();
    refreshOutput();
    if (onProgramChanged) onProgramChanged();
    raise(Analyzer);
    setStatus(core::tr("sim.sent_steps", number(table.steps)));
}

void SimPanel::loadScript() {
    cancelConfirmation();
    if (!onOpenScript) {
        setStatus(text("sim.no_file_access"));
        return;
    }
    // The owner may call back long after this method has returned, even after the panel is gone.
    // The weak pointer does not keep the panel's token alive, so the lambda can tell, and it must
    // do so before it touches any member.
    std::weak_ptr<char> alive = alive_;
    onOpenScript([this, alive](const std::string& contents) {
        if (alive.expired()) return;
        signalsEdit->setText(contents);
        raise(Signals);
        setStatus(text("sim.loaded"));
    });
}

void SimPanel::saveScript() {
    cancelConfirmation();
    if (!onSaveScript) {
        setStatus(text("sim.no_file_access"));
        return;
    }
    if (isBlankText(signalsEdit->text)) {
        setStatus(text("sim.script_empty"));
        return;
    }
    // The panel reports no success here: it only hands over the text, and the callback gives no
    // result back.
    onSaveScript(signalsEdit->text);
}

// ---- output and run report

void SimPanel::buildOutputPanel() {
    outputEdit = std::make_shared<wy::ui::TextEdit>();
    outputEdit->setReadOnly(true);
    outputEdit->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    outputEdit->verticalPolicy = wy::ui::SizePolicy::Expanding;
    outputHint = std::make_shared<wy::ui::Label>(text("sim.output_hint"));
    outputHint->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    outputHint->elide = true;
    saveOutputButton = makeButton(text("common.save"), [this] { saveOutput(); });

    auto toolbar = makeToolbar();
    toolbar->addWidget(outputHint, 1);
    toolbar->addWidget(saveOutputButton);

    auto content = makeContent();
    content->addWidget(outputEdit, 1);
    content->addWidget(toolbar);
    content->addWidget(makeStatusLabel());
    outputDock = registerPanel("sim_output", "panel.output", content, 240, 140);
    // However the dock comes into view (a tab, a saved layout, the panel), a stale text is rebuilt.
    outputDock->visibilityChanged.connect(
        [this](bool shown) {
            // Hiding needs no work. On showing, this makes up for the refreshes that
            // refreshOutputText put off while the dock was out of sight.
            if (shown) syncOutput();
        },
        alive_);
    // No text has been built yet, so the first showing has to build it.
    outputStale_ = true;
}

bool SimPanel::outputSeen() const {
    // The dock's own flag and the host must agree before the text counts as seen.
    return outputDock && outputDock->shown && dockHost->isPanelShown(outputDock.get());
}

void SimPanel::refreshOutput() {
    refreshOutputText(false);
}

void SimPanel::refreshOutputText(bool onlyGrew) {
    if (!outputEdit) return;
    // An unseen text is only marked stale, so edits and a growing recording do not pay for
    // building text nobody looks at.
    if (!outputSeen()) {
        outputStale_ = true;
        return;
    }
    const morl::SignalTable& t = *shownTable;
    // Appending is right only if the present text is an exact beginning of the new one: not stale,
    // built from the same table with the same widths, and from no more steps than there are now.
    // Earlier steps are not compared, so onlyGrew must be true to the facts or old lines stay
    // wrong.
    if (onlyGrew && !outputStale_ && outputSource_ == &t && t.inputs == outputInputs_ &&
        t.outputs == outputOutputs_ && t.steps >= outputSteps_) {
        if (t.steps == outputSteps_) return;
        std::string more;
        // With 100 steps in the text and 103 in the table, this adds the lines of steps 100 to 102
        // and leaves the rest as it is.
        appendRunLines(t, outputSteps_, t.steps, more);
        outputEdit->appendText(more);
        outputSteps_ = t.steps;
        return;
    }
    rebuildOutput();
}

void SimPanel::rebuildOutput() {
    if (!outputEdit) return;
    const morl::SignalTable& t = *shownTable;
    std::string runText;
    appendRunLines(t, 0, t.steps, runText);
    if (&t != &table) {
        // A recording grows line by line: room for half as much again keeps the appends from copying
        // the whole text every time the string's capacity runs out. Emptied first, so nothing is copied.
        outputEdit->text.clear();
        outputEdit->text.reserve(runText.size() + runText.size() / 2);
    }
    outputEdit->setText(runText);
    // These fields describe the text just set. They must change together with it, because the
    // append path and ensureOutputCurrent decide from them whether it can be kept.
    outputStale_ = false;
    outputSource_ = &t;
    outputSteps_ = t.steps;
    outputInputs_ = t.inputs;
    outputOutputs_ = t.outputs;
}

void SimPanel::ensureOutputCurrent() {
    // Stricter than syncOutput: besides the flag it compares the table and the step count, so
    // steps recorded since the last refresh are included. Cells changed at an equal count are not
    // noticed here; refreshOutput has to be called for those.
    if (outputStale_ || outputSource_ != shownTable || outputSteps_ != shownTable->steps) rebuildOutput();
}

void SimPanel::syncOutput() {
    if (outputStale_) rebuildOutput();
}

void SimPanel::run() {
    cancelConfirmation();
    // False means nothing was replayed, so finishRun is skipped and the program is not marked as
    // run.
    if (!onRun || !onRun()) {
        setStatus(text("sim.no_circuit_run"));
        return;
    }
    finishRun();
    // The circuit holds the last step: the cursor goes where the canvas is.
    setCurrentStep(static_cast<int>(table.steps) - 1);
}

void SimPanel::showRunMismatches(bool shown) {
    // An unchanged state returns without a redraw, so programChanged can call this on every edit.
    if (!waveGrid || waveGrid->view->showMismatches == shown) return;
    waveGrid->view->showMismatches = shown;
    waveGrid->view->update();
}

void SimPanel::finishRun() {
    // Set before the status and the output are refreshed, so that they describe a finished run. It
    // holds until the next programChanged.
    ranValid = true;
    showRunMismatches(true);
    // The run has just rewritten the output cells, so counts made from the old ones no longer
    // apply.
    stats_.valid = false;
    refreshGrid();
    updateStatus();
    refreshOutput();
    // With 8 expected values compared and 2 mismatches the status reports 6 of 8. A program
    // without expected values gets only its step count.
    const Stats& s = stats();
    if (s.hasExpectations)
        setStatus(core::tr("sim.ran_with_assertions",
                           {number(table.steps), number(s.compared - s.mismatches), number(s.compared)}));
    else
        setStatus(core::tr("sim.ran_steps", number(table.steps)));
}

void SimPanel::sendToOutput() {
    cancelConfirmation();
    const morl::SignalTable& t = *shownTable;
    const bool own = shownTable == &table;
    if (t.steps == 0) {
        setStatus(own ? "There are no waves to report." : "Nothing recorded yet.");
        return;
    }
    // Done before the dock is raised, so it comes into view with the current text and its
    // visibility slot finds nothing stale.
    ensureOutputCurrent();
    raise(Output);
    // ranValid speaks only of the program, so a recording is reported without looking at it. A
    // program not run since its last change is still shown, but the status says so.
    if (!own)
        setStatus(core::tr("sim.reported_steps", number(t.steps)));
    else if (!ranValid)
        setStatus(text("sim.not_run_yet"));
    else
        setStatus(core::tr("sim.reported_simple", number(table.steps)));
}

void SimPanel::saveOutput() {
    cancelConfirmation();
    if (!onSaveScript) {
        setStatus(text("sim.no_file_access"));
        return;
    }
    if (shownTable->steps == 0) {
        setStatus(text("sim.nothing_to_save"));
        return;
    }
    // The saved text is that of the shown table now, seen or not.
    ensureOutputCurrent();
    onSaveScript(outputEdit->text);
    // The file is written either way; the message tells the user that the outputs in it are not
    // those of a run of the present program.
    if (shownTable == &table && !ranValid) setStatus(text("sim.saved_not_run"));
}

} // namespace editor
