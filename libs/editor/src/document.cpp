// The document's construction and destruction, its saved state, the undo settings and the signal
// recording.
#include "editor/document.h"

#include <utility>

namespace editor {

namespace {

core::Vec2 windowViewport(const AppSettings& settings) {
    const float scale = settings.view_scale > 0.0f ? settings.view_scale : 1.0f;
    return {static_cast<float>(settings.win_wid) / scale, static_cast<float>(settings.win_hei) / scale};
}

} // namespace

Document::Document(input::Source* input, Clipboard* clipboard, const std::string& baseFolder,
                   const AppSettings& settings, core::Log* log)
    : Workspace(baseFolder), input(input), clipboard(clipboard), log(log), baseFolder(baseFolder),
      settings(settings), history(this), simulation(circuit),
      simulator(std::make_unique<morl::mos::Proxy>(simulation)) {
    viewport = windowViewport(this->settings);
    applyUndoSettings();
    try {
        applyProgramConfig(core::Json::parseFile(baseFolder + "config/config.json"));
    } catch (const core::json::error& e) {
        core::StderrLine() << e.what();
    }
    if (disable_recording) history.disabled = true;
    layerMask |= 1;
    loadIconLibrary();
    chooseSimulationScript();
    markSaved();
}

// The members go in reverse order: the recording proxy before the proxy it wraps, the proxy before
// the simulation, the simulation before the circuit, the history (whose records may call back into
// the document) before the layers and the Lua state.
Document::~Document() = default;

std::vector<Document::SavedStamp> Document::stamps() const {
    std::vector<SavedStamp> out(contexts.size());
    for (std::size_t i = 0; i < contexts.size(); ++i)
        if (contexts[i]) out[i] = {contexts[i]->serial, contexts[i]->revision};
    return out;
}

bool Document::isModified() const {
    if (history.disabled) {
        if (!savedKnown_ || unrevisedChanges != savedUnrevisedChanges_) return true;
        // Every context counts, not only the current one: an edit inside a group must not be lost
        // because the user left the group before quitting.
        if ((current ? current->revision : 0) != savedRevision) return true;
        const std::vector<SavedStamp> now = stamps();
        return now != savedStamps_;
    }
    return !history.atSavedState();
}

void Document::markSaved() {
    history.savedPosition = history.position;
    history.savedValid = true;
    savedRevision = current ? current->revision : 0;
    savedStamps_ = stamps();
    savedUnrevisedChanges_ = unrevisedChanges;
    savedKnown_ = true;
}

void Document::markModified() {
    history.savedValid = false;
    savedStamps_.clear();
    savedKnown_ = false;
}

void Document::applyUndoSettings() {
    // Switching the history on must not hide edits made while it was off: the history's saved
    // position never saw them.
    const bool wasModified = isModified();
    history.disabled = !settings.undo_enabled || disable_recording;
    if (wasModified && !isModified()) history.savedValid = false;
    history.maxEntries = settings.undo_history_limit;
    history.enforceLimits();
    history.maxBytes = static_cast<std::uint64_t>(settings.undo_memory_limit_mb) * 1048576u;
    history.enforceLimits();
}

void Document::startRecording() {
    if (!simulator) return;
    recorder.begin(simulator->inputsCount(), simulator->outputsCount());
    // The old proxy goes only after the new one took its place.
    std::unique_ptr<morl::RecordingProxy> old =
        std::exchange(recordingProxy, std::make_unique<morl::RecordingProxy>(*simulator, recorder));
}

void Document::stopRecording() {
    std::unique_ptr<morl::RecordingProxy> old = std::move(recordingProxy);
}

morl::SimulatorProxy* Document::activeProxy() const {
    if (recordingProxy) return recordingProxy.get();
    return simulator.get();
}

} // namespace editor
