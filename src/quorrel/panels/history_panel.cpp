// The history panel.
#include "history_panel.h"

#include "dock_host.h"
#include "edit_ops.h"
#include "editor.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/box_layout.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <utility>

namespace editor {

namespace {

// Shows the editor's undo history as a list of steps and lets the user jump to a step, drop the
// redo entries or clear everything. The history itself stays in the editor; the panel holds a row
// table derived from it and a hash of the state that table was built from. A periodic update
// compares hashes and rebuilds on a difference, while the panel's own actions rebuild directly.
// Each action that changes the history first settles any edit in flight and gives up if a record
// is still open. Rebuilding raises a flag so that its own row changes are not taken for clicks.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int kMinimumWidth = 220; // style units
constexpr int kContentSpacing = 4;
constexpr int kButtonSpacing = 6;
constexpr int kDockSideRight = 1;

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// One FNV-1a style step, xor before multiply, but taking a whole 64-bit value rather than a byte.
// The product wraps modulo 2^64, and the result depends on the order of the values.
std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    return (h ^ value) * kFnvPrime;
}

// Plain ASCII ranges keep the result independent of the locale; every byte of a multi-byte UTF-8
// character fails the test.
bool isAsciiAlnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

// Replaces each byte outside ASCII letters and digits with an underscore and keeps case: "Move
// (2)" gives "history.label.Move__2_". Names that differ only in punctuation therefore share one
// translation.
std::string HistoryPanel::labelKey(const std::string& name) {
    std::string key = "history.label.";
    key.reserve(key.size() + name.size());
    for (const char c : name) key += isAsciiAlnum(static_cast<unsigned char>(c)) ? c : '_';
    return key;
}

// A lookup that hands back the key itself counts as untranslated, and the raw entry name is shown
// instead.
std::string HistoryPanel::recordLabel(const std::string& name) {
    const std::string key = labelKey(name);
    const std::string& found = core::I18n::instance().lookup(key);
    return found == key ? name : found;
}

HistoryPanel::HistoryPanel(uikit::WyuiRuntime& runtime, Editor& editor, DockHost& dockHost)
    : runtime(runtime), editor(editor), dockHost(dockHost) {
    status = std::make_shared<wy::ui::Label>(text("history.empty"));
    status->horizontalPolicy = wy::ui::SizePolicy::Expanding;

    list = std::make_shared<wy::ui::ListWidget>();
    list->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    list->verticalPolicy = wy::ui::SizePolicy::Expanding;
    // In a short pane the list gives up rows before the buttons below it leave the view.
    list->minimumVisibleRows = 1;

    dropRedoButton = std::make_shared<wy::ui::PushButton>(text("history.drop_redo"));
    dropRedoButton->horizontalPolicy = wy::ui::SizePolicy::Maximum;
    clearButton = std::make_shared<wy::ui::PushButton>(text("history.clear"));
    clearButton->horizontalPolicy = wy::ui::SizePolicy::Maximum;

    auto buttons = std::make_shared<wy::ui::HBoxLayout>();
    buttons->panel = false;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(kButtonSpacing);
    buttons->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    buttons->verticalPolicy = wy::ui::SizePolicy::Fixed;
    buttons->addWidget(dropRedoButton, 0);
    buttons->addWidget(clearButton, 0);

    auto content = std::make_shared<wy::ui::VBoxLayout>();
    content->panel = false;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(kContentSpacing);
    content->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    content->addWidget(status, 0);
    content->addWidget(list, 1);
    content->addWidget(buttons, 0);

    // The callbacks capture this, so the connections are kept for the destructor to cut.
    connections_.push_back(list->currentRowChanged.connect([this](int row) { onRowChanged(row); }));
    connections_.push_back(clearButton->clicked.connect([this] { clearHistory(); }));
    connections_.push_back(dropRedoButton->clicked.connect([this] { dropRedo(); }));

    dock = dockHost.addPanel(text("panel.history"), "history", content);
    const float s = runtime.skin().uiScale;
    // Scales the minimum width and rounds to the nearest pixel: at 1.33, 220 becomes 292.6 and
    // then 293. A scale of zero or less falls back to the unscaled value.
    const int width =
        s > 0.0f ? static_cast<int>(static_cast<float>(kMinimumWidth) * s + 0.5f) : kMinimumWidth;
    dock->minimumSize = {width, 0};
    dock->invalidateLayout();
    refresh();
}

// The dock host keeps every registered panel, so the list and buttons can outlive this object;
// disconnecting stops them from calling into it.
HistoryPanel::~HistoryPanel() {
    for (const wy::Connection& connection : connections_) connection.disconnect();
}

// Covers whatever the rows and the status line take from the history: entry count, position, names
// and joined flags. Anything new that refresh() displays from the history must be mixed in here
// too, or update() will miss its changes.
std::uint64_t HistoryPanel::computeSignature() const {
    const History& history = editor.history;
    const auto n = static_cast<std::uint32_t>(history.entries.size());
    std::uint64_t h = mix(mix(kFnvOffset, n), history.position);
    for (std::uint32_t i = 0; i < n; ++i) {
        for (const char c : history.entryName(i)) h = mix(h, static_cast<unsigned char>(c));
        h = mix(h, history.isJoined(i) ? 1u : 0u);
    }
    return h;
}

// Rebuilds rows, list, status and buttons from the history, then records the signature that
// update() compares against.
void HistoryPanel::refresh() {
    const History& history = editor.history;
    const auto n = static_cast<std::uint32_t>(history.entries.size());
    rows.clear();
    rows.push_back({0, text("history.original")});
    // A run of joined entries gets one row, labelled and positioned by its last entry. With three
    // entries where the second is joined to the first, the rows stand at positions 0, 2 and 3. A
    // position counts applied entries, hence i + 1.
    for (std::uint32_t i = 0; i < n; ++i)
        if (i + 1 == n || !history.isJoined(i + 1))
            rows.push_back({i + 1, recordLabel(history.entryName(i))});

    // While this is set, onRowChanged() ignores row changes caused by refilling the list;
    // otherwise they could reach goToRow() and move the history.
    refreshing = true;
    std::vector<wy::ui::ListModel::Item> items(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) items[i].text = rows[i].text;
    list->listModel->setItems(std::move(items));
    // Row 0 stays current when no row has the history's position, as when it lies inside a joined
    // run.
    int current = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].position == history.position) {
            current = static_cast<int>(i);
            break;
        }
    }
    list->setCurrentRow(current, true);
    refreshing = false;

    status->setText(
        n == 0 ? text("history.empty")
               : core::tr("history.position", {std::to_string(history.position), std::to_string(n)}));
    const bool nothingToRedo = n <= history.position;
    if (dropRedoButton->disabled != nothingToRedo) {
        dropRedoButton->disabled = nothingToRedo;
        dropRedoButton->update();
    }
    if (clearButton->disabled != (n == 0)) {
        clearButton->disabled = n == 0;
        clearButton->update();
    }
    list->update();
    status->update();
    signature = computeSignature();
}

// A hidden panel skips the hashing. Its old signature stays in place, so changes made meanwhile
// are picked up by the first update after it is shown.
void HistoryPanel::update() {
    if (isShown() && computeSignature() != signature) refresh();
}

void HistoryPanel::onRowChanged(int row) {
    if (refreshing) return;
    goToRow(row);
}

// Not a mere query: it resets the edit operations first, then returns true only if no history
// record remains open. Callers must not touch the entries on false.
bool HistoryPanel::settleEditInFlight() {
    editor.editOps.reset();
    return !editor.history.open;
}

void HistoryPanel::goToRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return;
    const std::uint32_t target = rows[static_cast<std::size_t>(row)].position;
    // Tested before settling, so choosing the step the document is already at leaves an edit in
    // flight alone.
    if (target == editor.history.position) return;
    // A move's open record is the newest entry: a jump would step around it and the cancel after
    // the jump would then remove whatever entry had become the newest. The list already shows the
    // clicked row as current; refused, it must mark the document's step again.
    if (!settleEditInFlight()) {
        refresh();
        return;
    }
    editor.history.goTo(target);
    refresh();
}

void HistoryPanel::clearHistory() {
    // Clearing would free the record a move still holds.
    if (!settleEditInFlight()) return;
    // Clearing forgets where the document was saved; changes not yet saved must still be asked about.
    const bool wasModified = editor.isModified();
    // The modified state has to be read before this call and restored after it.
    editor.history.clear();
    if (wasModified) editor.markModified();
    logEvent(text("history.cleared"));
    refresh();
}

void HistoryPanel::dropRedo() {
    History& history = editor.history;
    if (history.entries.size() == history.position) return;
    if (!settleEditInFlight()) return;
    // Counted again because settling may have changed the entries, and before the drop because the
    // number is lost afterwards. Seven entries at position 4 give 3.
    const std::uint64_t dropped = history.entries.size() - history.position;
    if (dropped == 0) return;
    history.dropRedo();
    logEvent(core::tr("history.dropped", std::to_string(dropped)));
    refresh();
}

void HistoryPanel::logEvent(const std::string& line) {
    if (editor.log != nullptr) editor.log->event(line);
}

// The signature does not depend on the language, so update() would not notice a switch; the
// explicit refresh rebuilds the row labels and status.
void HistoryPanel::retranslate() {
    dock->setTitle(text("panel.history"));
    clearButton->setText(text("history.clear"));
    dropRedoButton->setText(text("history.drop_redo"));
    refresh();
}

bool HistoryPanel::isShown() const {
    return dockHost.isPanelShown(dock.get());
}

// Refreshes even when already shown, which also brings in history changes made while the panel was
// hidden.
void HistoryPanel::show() {
    if (!isShown()) dockHost.showPanel(dock.get(), kDockSideRight);
    refresh();
}

void HistoryPanel::hide() {
    if (!isShown()) return;
    // Focus is cleared before hiding, whichever widget holds it, so that it cannot stay on a
    // control of the hidden panel.
    runtime.uiRoot().setFocus(nullptr);
    dockHost.hidePanel(dock.get());
}

void HistoryPanel::toggle() {
    if (isShown()) {
        hide();
        return;
    }
    dockHost.showPanel(dock.get(), kDockSideRight);
    refresh();
}

} // namespace editor
