// The file commands: document, signals, netlist and image files through the circuit file picker.
#include "file_commands.h"

#include "editor.h"
#include "file_picker.h"
#include "message_dialog.h"

#include "core/files.h"
#include "core/i18n.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/verilog.h"
#include "platform/key_chord.h"
#include "platform/key_codes.h"
#include "uikit/wyui_runtime.h"
#include "wyui/box_layout.h"
#include "wyui/check_box.h"
#include "wyui/group_box.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include <sys/stat.h>

namespace editor {

namespace {

namespace keys = input::keys;
using Mode = wy::ui::FileDialog::Mode;

// Applied by addRecentFile after each insertion; the oldest entries fall off the end.
constexpr std::size_t kMaxRecentFiles = 10;
constexpr int kKeyS = 'S';
constexpr int kKeyO = 'O';
constexpr int kKeyN = 'N';
constexpr const char* kUntitled = "untitled";
// Offered in the save pickers while the document has no path; afterwards its own file name is
// offered.
constexpr const char* kSuggestedCircuit = "circuit.json";
constexpr const char* kReportButton = "OK";

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// Cuts at the last dot only: "adder.v2.json" gives "adder.v2", a name without a dot comes back
// whole, and ".json" gives an empty stem.
std::string stemOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// "adder.json" with ".netlist" becomes "adder.netlist". The fallback stem is for names that are
// empty or start with their only dot, which would otherwise suggest a bare extension.
std::string defaultName(const std::string& name, const char* emptyStem, const char* extension) {
    std::string stem = stemOf(name);
    if (stem.empty()) stem = emptyStem;
    return stem + extension;
}

// Anything at all, also a file that does not open for reading or a dangling link: replacing it must be
// asked.
bool somethingAt(const std::string& path) {
    // lstat examines the link itself; stat would follow it and report a dangling link as missing,
    // and the file would then be written without a question.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The text before the last separator; empty without one.
std::string folderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The test that startFolder hands to the folder settings for judging a candidate.
bool canOpen(const std::string& path) {
    return core::fileExists(path);
}

// Lets every command accept an empty callback; the keyboard shortcuts in update() pass nullptr,
// and calling an empty std::function would throw.
void call(const std::function<void(bool)>& done, bool result) {
    if (done) done(result);
}

} // namespace

// An empty path stands for a document that has not been saved yet. The pickers build their
// suggestions from this name, so such a document exports as "untitled.netlist" or "untitled.v".
std::string documentNameOf(const std::string& path) {
    return path.empty() ? std::string(kUntitled) : core::fileNamePart(path);
}

std::string defaultNetlistName(const std::string& name) {
    return defaultName(name, "cell", ".netlist");
}

std::string defaultSignalsName(const std::string& name) {
    return defaultName(name, "signals", ".txt");
}

std::string defaultVerilogName(const std::string& name) {
    return defaultName(name, "circuit", ".v");
}

// Only the file-name part is searched for a dot, so "v1.2/adder" becomes "v1.2/adder.json". Any
// dot in the name counts as an extension: "adder.v2" is left as it is.
std::string withExtension(const std::string& path, const std::string& extension) {
    return core::fileNamePart(path).find('.') == std::string::npos ? path + extension : path;
}

std::string withJsonExtension(const std::string& path) {
    return withExtension(path, ".json");
}

std::string withNetlistExtension(const std::string& path) {
    return withExtension(path, ".netlist");
}

// Both references are kept as pointers and must outlive this object. The one file system model is
// shared by all pickers opened here.
FileCommands::FileCommands(uikit::WyuiRuntime& runtime_, Editor& editor_)
    : runtime(&runtime_), editor(&editor_), fileSystemModel(std::make_shared<wy::ui::RealFileSystemModel>()) {
    // The style rule and the labels are set up before any picker can be opened through this
    // object.
    runtime->skin().applyStyleSheet(kPickerStyleRule, nullptr);
    applyPickerLabels();
}

FileCommands::~FileCommands() = default;

// ---- pickers

std::shared_ptr<wy::ui::FileDialog>
FileCommands::openFilePicker(Mode mode, const char* titleKey, DialogDirKind kind,
                             const std::vector<std::string>& filters, const std::string& suggested,
                             std::function<void(const std::string&)> onChosen,
                             const std::shared_ptr<wy::ui::Widget>& extra) {
    // Keeps the newest picker in the member, replacing the one before. The handlers passed in by
    // this class take an empty path as a cancelled picker, and the title is looked up at each
    // opening, so it follows the current language.
    picker = detail::runDialog(runtime->uiRoot(), mode, text(titleKey), fileSystemModel, startFolder(kind),
                               filters, suggested, std::move(onChosen), extra);
    return picker;
}

// ---- the document

void FileCommands::newDocument() {
    // The lambda runs at once for an unmodified document, otherwise only after the user accepts;
    // nothing may be cleared before that.
    confirmDiscard(text("file.new_short"), [this] {
        editor->clear();
        if (editor->log) editor->log->event("new document");
    });
}

void FileCommands::open() {
    // The question comes before the picker, so by the time a file is chosen the loss of changes is
    // already agreed and openPicker can call openPath directly.
    confirmDiscard(text("common.open_short"), [this] { openPicker(); });
}

void FileCommands::openPicker() {
    openFilePicker(Mode::Open, "dialog.open_circuit", DirCircuit, circuitFilters, std::string(),
                   [this](const std::string& path) {
                       // Comes before the test for a cancelled picker, so the folder settings also
                       // receive an empty path and must accept one. The other pickers here follow
                       // the same order.
                       rememberFolder(DirCircuit, path);
                       if (!path.empty()) openPath(path);
                   });
}

// For a path that is already known, such as one from a list. `done` gets the result of the load;
// when the user declines to discard, no load is tried and `done` is not called.
void FileCommands::openPathConfirmed(const std::string& path, std::function<void(bool)> done) {
    confirmDiscard(text("common.open_short"),
                   [this, path, done = std::move(done)] { call(done, openPath(path)); });
}

// Replaces the document without asking, so callers must have gone through confirmDiscard. A
// failure is reported in the log and in a box, and the return value tells the caller which way it
// went.
bool FileCommands::openPath(const std::string& path) {
    try {
        editor->load(path);
    } catch (const std::exception& e) {
        // Every failure of the load leaves the open document as it was, the refused contents too.
        if (editor->log)
            editor->log->error("open failed: " + core::describeError(e) +
                               " (the open document is unchanged)");
        reportNow();
        showOpenFailure(path, core::describeError(e));
        return false;
    }
    if (editor->log) editor->log->event("opened " + path);
    // Reached only after a successful load, so a file that failed to open does not enter the
    // recent list or move up in it.
    addRecentFile(path);
    editor->fitToViewIfNoneShown();
    return true;
}

// A document that has a path is written straight over it with no question; one without goes
// through the picker.
void FileCommands::save(std::function<void(bool)> done) {
    if (!editor->documentPath.empty())
        savePath(editor->documentPath, std::move(done));
    else
        saveAs(std::move(done));
}

// Shares the picker path with saveCopy; the flag decides at the end whether savePath or
// saveCopyPath does the writing.
void FileCommands::saveAs(std::function<void(bool)> done) {
    pickDocumentPath("dialog.save_circuit_as", false, std::move(done));
}

void FileCommands::saveCopy(std::function<void(bool)> done) {
    pickDocumentPath("dialog.save_copy_as", true, std::move(done));
}

// Runs picker, extension, overwrite question and write in that order. `done` gets false when the
// picker is cancelled, the replacement is declined or the write fails, and true only after the
// write. It is copied into each later step because those run after this method has returned.
void FileCommands::pickDocumentPath(const char* titleKey, bool copy, std::function<void(bool)> done) {
    const std::string suggested =
        editor->documentPath.empty() ? std::string(kSuggestedCircuit) : documentName();
    openFilePicker(Mode::Save, titleKey, DirCircuit, circuitFilters, suggested,
                   [this, copy, done = std::move(done)](const std::string& path) {
                       rememberFolder(DirCircuit, path);
                       if (path.empty()) return call(done, false);
                       // The extension is added before the overwrite question, so the question
                       // concerns the file that will really be written: for "adder" that is
                       // "adder.json".
                       const std::string target = withJsonExtension(path);
                       confirmOverwrite(
                           target,
                           [this, copy, target, done] {
                               if (copy)
                                   saveCopyPath(target, done);
                               else
                                   savePath(target, done);
                           },
                           [done] { call(done, false); });
                   });
}

// Does not ask about an existing file: save() means to replace it, and pickDocumentPath has asked
// already.
void FileCommands::savePath(const std::string& path, std::function<void(bool)> done) {
    try {
        editor->save(path);
    } catch (const std::exception& e) {
        // The text is built once because both the log line and the message box need it.
        const std::string reason = core::describeError(e);
        if (editor->log) editor->log->error("save failed: " + reason);
        reportNow();
        showSaveFailure(false, reason);
        return call(done, false);
    }
    if (editor->log) editor->log->event("saved " + path);
    // Only after the write succeeded; a failed save leaves the recent list as it was.
    addRecentFile(path);
    call(done, true);
}

// Differs from savePath in that the copy is not put into the recent list, and the log line names
// the document that is still being edited.
void FileCommands::saveCopyPath(const std::string& path, std::function<void(bool)> done) {
    try {
        editor->saveCopy(path);
    } catch (const std::exception& e) {
        const std::string reason = core::describeError(e);
        if (editor->log) editor->log->error("save copy failed: " + reason);
        reportNow();
        showSaveFailure(true, reason);
        return call(done, false);
    }
    if (editor->log) editor->log->event("copy written to " + path + "; still editing " + documentName());
    call(done, true);
}

// `copy` changes only the first sentence. The box is held in the same member as the one for a
// failed open, so a newer failure replaces the older box.
void FileCommands::showSaveFailure(bool copy, const std::string& reason) {
    std::string message = copy ? "The copy was not written." : "The document was not saved.";
    message += "\n\n" + reason + "\n\nThe file on disk is unchanged and the drawing is still open.";
    failureReport = showMessage(text("dialog.save_failed"), message, *runtime, kReportButton);
}

// Shows the full path, since the file may have come from a list and not from a folder the user
// just saw.
void FileCommands::showOpenFailure(const std::string& path, const std::string& reason) {
    const std::string message =
        path + " was not opened.\n\n" + reason + "\n\nThe open document is unchanged.";
    failureReport = showMessage(text("dialog.open_failed"), message, *runtime, kReportButton);
}

// ---- other files

void FileCommands::openImage(std::function<void(const std::string&)> receiver) {
    // Hands over the path, not the contents; openScript and openNetlist read the file first. A
    // cancelled picker does not call the receiver.
    openFilePicker(Mode::Open, "dialog.add_reference_image", DirImage, imageFilters, std::string(),
                   [this, receiver = std::move(receiver)](const std::string& path) {
                       rememberFolder(DirImage, path);
                       if (!path.empty() && receiver) receiver(path);
                   });
}

void FileCommands::openScript(std::function<void(const std::string&)> receiver) {
    openFilePicker(Mode::Open, "dialog.open_signals", DirSignals, signalsFilters,
                   defaultSignalsName(documentName()),
                   [this, receiver = std::move(receiver)](const std::string& path) {
                       rememberFolder(DirSignals, path);
                       std::string content;
                       // A failed read has already been reported by readChosenFile, so the
                       // receiver is simply not called. A file that is empty but readable does
                       // reach it, with an empty text.
                       if (path.empty() || !readChosenFile(path, content)) return;
                       if (receiver) receiver(content);
                   });
}

// The script is captured by value because the picker and the overwrite question are answered in
// later frames, when the caller's string may be gone.
void FileCommands::saveScript(const std::string& script, std::function<void(bool)> done) {
    openFilePicker(Mode::Save, "dialog.save_signals_as", DirSignals, signalsFilters,
                   defaultSignalsName(documentName()),
                   [this, script, done = std::move(done)](const std::string& path) {
                       rememberFolder(DirSignals, path);
                       if (path.empty()) return call(done, false);
                       const std::string target = withExtension(path, ".txt");
                       confirmOverwrite(
                           target,
                           [this, script, target, done] {
                               // Caught here because this runs from a dialog's callback, long
                               // after the caller has returned; the failure reaches the caller
                               // through `done`.
                               try {
                                   core::writeFile(target, script);
                               } catch (const std::exception&) {
                                   if (editor->log) editor->log->error("could not write " + target);
                                   reportNow();
                                   return call(done, false);
                               }
                               call(done, true);
                           },
                           [done] { call(done, false); });
                   });
}

// The plain variant without the options panel; openNetlistWithOptions uses the same title, folder
// kind and filters, so both start from the same remembered folder.
void FileCommands::openNetlist(std::function<void(const std::string&)> receiver) {
    openFilePicker(Mode::Open, "dialog.import_netlist_file", DirNetlist, netlistFilters,
                   defaultNetlistName(documentName()),
                   [this, receiver = std::move(receiver)](const std::string& path) {
                       rememberFolder(DirNetlist, path);
                       std::string content;
                       if (path.empty() || !readChosenFile(path, content)) return;
                       if (receiver) receiver(content);
                   });
}

// The text is fixed when the picker opens, so later edits are not in the file.
// saveNetlistWithOptions works the other way round: it passes the target path on and leaves the
// writing to the receiver.
void FileCommands::saveNetlist(const std::string& netlist, std::function<void(bool)> done) {
    openFilePicker(Mode::Save, "dialog.export_netlist_as", DirNetlist, netlistFilters,
                   defaultNetlistName(documentName()),
                   [this, netlist, done = std::move(done)](const std::string& path) {
                       rememberFolder(DirNetlist, path);
                       if (path.empty()) return call(done, false);
                       const std::string target = withNetlistExtension(path);
                       confirmOverwrite(
                           target,
                           [this, netlist, target, done] {
                               try {
                                   core::writeFile(target, netlist);
                               } catch (const std::exception&) {
                                   if (editor->log) editor->log->error("could not write " + target);
                                   reportNow();
                                   return call(done, false);
                               }
                               // Logged before `done` runs, so the line stands ahead of anything
                               // the callback logs.
                               if (editor->log) editor->log->event("netlist written to " + target);
                               call(done, true);
                           },
                           [done] { call(done, false); });
                   });
}

// Returns false after reporting the failure itself; callers need only stop. When the read throws,
// the assignment does not happen and `content` keeps its former value.
bool FileCommands::readChosenFile(const std::string& path, std::string& content) {
    try {
        content = core::readFile(path);
        return true;
    } catch (const std::exception& e) {
        // The system's reason (or "not a regular file") after the translated text.
        if (editor->log)
            editor->log->error(core::tr("file.could_not_read", path) + core::reasonInParentheses(e));
        reportNow();
        return false;
    }
}

// ---- the pickers with options

namespace {

// The options panel: a group box titled by the panel key whose check boxes the caller adds.
struct OptionsPanel {
    explicit OptionsPanel(const char* titleKey)
        : box(std::make_shared<wy::ui::GroupBox>(text(titleKey))), layout(makeOptionsLayout(box)) {}

    // Adds the next check box; the boxes are kept in the order added.
    void add(const char* key, bool checked) { boxes.push_back(addOptionCheckBox(layout, key, checked)); }
    // The stretch below the last box.
    void finish() { layout->addStretch(1); }

    // Declared before `layout`, because members are initialised in declaration order and the
    // layout is built from this box.
    std::shared_ptr<wy::ui::GroupBox> box;
    std::shared_ptr<wy::ui::VBoxLayout> layout;
    // The order is a contract with the `read` lambdas below, which fetch the choices by index.
    std::vector<std::shared_ptr<wy::ui::CheckBox>> boxes;
};

} // namespace

// The panel is handed to the picker as its extra widget. Once a file is chosen,
// netlistImportChosen reads it and passes text and choices to the callback.
void FileCommands::openNetlistWithOptions(
    const NetlistImportUiOptions& options,
    std::function<void(const std::string&, const NetlistImportUiOptions&)> callback) {
    OptionsPanel panel("netlist.import_options");
    panel.add("netlist.split_power_lines", options.split_power_lines);
    panel.add("netlist.pack_in_group", options.pack_in_group);
    panel.add("netlist.flatten_subcircuits", options.flatten_subcircuits);
    panel.add("netlist.route_gates", options.route_gates);
    panel.add("netlist.place_io", options.place_io);
    panel.add("netlist.keep_names", options.keep_names);
    panel.add("netlist.select_placed", options.select_placed);
    panel.finish();
    // Copies the shared pointers, so the check boxes can still be read after `panel` has gone out
    // of scope. The indices follow the add() calls above: inserting an option in the middle means
    // renumbering here, or choices get swapped without any error.
    auto read = [boxes = panel.boxes] {
        NetlistImportUiOptions chosen;
        chosen.split_power_lines = boxes[0]->checked;
        chosen.pack_in_group = boxes[1]->checked;
        chosen.flatten_subcircuits = boxes[2]->checked;
        chosen.route_gates = boxes[3]->checked;
        chosen.place_io = boxes[4]->checked;
        chosen.keep_names = boxes[5]->checked;
        chosen.select_placed = boxes[6]->checked;
        return chosen;
    };
    openFilePicker(
        Mode::Open, "dialog.import_netlist_file", DirNetlist, netlistFilters,
        defaultNetlistName(documentName()),
        [this, read, callback = std::move(callback)](const std::string& path) {
            netlistImportChosen(path, read, callback);
        },
        panel.box);
}

// Asks for path and choices only; the receiver makes and writes the netlist, so it works on the
// circuit as it stands then.
void FileCommands::saveNetlistWithOptions(
    const NetlistExportUiOptions& options,
    std::function<void(const std::string&, const NetlistExportUiOptions&)> callback) {
    OptionsPanel panel("netlist.export_options");
    panel.add("netlist.expand_groups", options.expandGroups);
    panel.add("netlist.selection_only", options.selectionOnly);
    panel.add("netlist.with_layout", options.withLayout);
    panel.finish();
    // Evaluated when the file is chosen, not when the picker opens, so it sees the ticks as the
    // user left them. 0, 1 and 2 match the add() order above.
    auto read = [boxes = panel.boxes] {
        NetlistExportUiOptions chosen;
        chosen.expandGroups = boxes[0]->checked;
        chosen.selectionOnly = boxes[1]->checked;
        chosen.withLayout = boxes[2]->checked;
        return chosen;
    };
    openFilePicker(
        Mode::Save, "dialog.export_netlist_as", DirNetlist, netlistFilters,
        defaultNetlistName(documentName()),
        [this, read, callback = std::move(callback)](const std::string& path) {
            netlistExportChosen(path, read, callback);
        },
        panel.box);
}

// Same shape as the netlist export: the receiver gets a target that has its extension and whose
// replacement was agreed, and does the writing.
void FileCommands::saveVerilogWithOptions(
    const VerilogExportUiOptions& options,
    std::function<void(const std::string&, const VerilogExportUiOptions&)> callback) {
    OptionsPanel panel("verilog.export_options");
    panel.add("verilog.submodules", options.submodules);
    panel.add("verilog.delays", options.delays);
    panel.add("verilog.to_clipboard", options.toClipboard);
    panel.finish();
    // Index 2 is the clipboard choice; it travels with the options, and the copying is left to the
    // receiver.
    auto read = [boxes = panel.boxes] {
        VerilogExportUiOptions chosen;
        chosen.submodules = boxes[0]->checked;
        chosen.delays = boxes[1]->checked;
        chosen.toClipboard = boxes[2]->checked;
        return chosen;
    };
    openFilePicker(
        Mode::Save, "dialog.export_verilog_as", DirVerilog, verilogFilters,
        defaultVerilogName(documentName()),
        [this, read, callback = std::move(callback)](const std::string& path) {
            verilogExportChosen(path, read, callback);
        },
        panel.box);
}

// ---- the option pickers' outcomes

void FileCommands::netlistImportChosen(
    const std::string& path, const std::function<NetlistImportUiOptions()>& readOptions,
    std::function<void(const std::string&, const NetlistImportUiOptions&)> receiver) {
    rememberFolder(DirNetlist, path);
    std::string content;
    if (path.empty() || !readChosenFile(path, content)) return;
    // Read only once the file's text is there. An empty reader stands for the default options, so
    // this method can run without a panel.
    const NetlistImportUiOptions options = readOptions ? readOptions() : NetlistImportUiOptions{};
    if (receiver) receiver(content, options);
}

// Writes nothing. On a cancelled picker or a declined replacement it ends silently, without
// calling the receiver.
void FileCommands::netlistExportChosen(
    const std::string& path, const std::function<NetlistExportUiOptions()>& readOptions,
    std::function<void(const std::string&, const NetlistExportUiOptions&)> receiver) {
    rememberFolder(DirNetlist, path);
    if (path.empty()) return;
    // Taken before confirmOverwrite, whose question may come a frame later; the choices are thus
    // those at the moment the file was chosen.
    const NetlistExportUiOptions options = readOptions ? readOptions() : NetlistExportUiOptions{};
    const std::string target = withNetlistExtension(path);
    confirmOverwrite(
        target,
        [target, options, receiver = std::move(receiver)] {
            if (receiver) receiver(target, options);
        },
        nullptr);
}

// Follows netlistExportChosen step by step, with the Verilog folder, options and extension; a
// change to the order in one usually belongs in the other.
void FileCommands::verilogExportChosen(
    const std::string& path, const std::function<VerilogExportUiOptions()>& readOptions,
    std::function<void(const std::string&, const VerilogExportUiOptions&)> receiver) {
    rememberFolder(DirVerilog, path);
    if (path.empty()) return;
    const VerilogExportUiOptions options = readOptions ? readOptions() : VerilogExportUiOptions{};
    // "adder" becomes "adder.v" before the check for an existing file, so an "adder.v" already
    // there is noticed.
    const std::string target = withExtension(path, ".v");
    confirmOverwrite(
        target,
        [target, options, receiver = std::move(receiver)] {
            if (receiver) receiver(target, options);
        },
        nullptr);
}

// ---- questions

void FileCommands::confirmDiscard(const std::string& acceptLabel, std::function<void()> action) {
    // Without an action there is nothing to protect, so no question is shown.
    if (!action) return;
    // An unmodified document runs the action inside this call; a modified one returns first and
    // runs it later. Callers must not assume either.
    if (!editor->isModified()) return action();
    confirmation =
        showConfirm(text("dialog.discard_title"), core::tr("dialog.discard_message", documentName()),
                    *runtime, acceptLabel, text("common.cancel"), std::move(action), nullptr);
}

// Runs onReplace within the call when nothing is at the path. Otherwise it only stores the
// question for update() and returns, so whatever must follow the decision belongs in the two
// callbacks.
void FileCommands::confirmOverwrite(const std::string& path, std::function<void()> onReplace,
                                    std::function<void()> onKeep) {
    if (!somethingAt(path)) {
        if (onReplace) onReplace();
        return;
    }
    // Asked on the next frame: the picker that chose the path is still finishing on screen.
    pendingAction = [this, path, onReplace = std::move(onReplace), onKeep = std::move(onKeep)] {
        // The question shows only the file-name part, while the callbacks carry the full target.
        // The dialog is kept in `confirmation`, shared with confirmDiscard.
        confirmation = showConfirm(text("dialog.overwrite_title"),
                                   core::tr("dialog.overwrite_message", core::fileNamePart(path)), *runtime,
                                   text("common.replace"), text("common.cancel"), onReplace, onKeep);
    };
}

// ---- names and folders

std::string FileCommands::documentName() const {
    return documentNameOf(editor->documentPath);
}

// Offers the document's folder, the base folder and the canOpen test; the choice among them and
// the remembered folder is made by the settings. An unsaved document offers an empty folder.
std::string FileCommands::startFolder(DialogDirKind kind) const {
    return editor->settings.dialog_dirs.startDirectory(kind, folderOf(editor->documentPath),
                                                       editor->baseFolder, canOpen);
}

void FileCommands::rememberFolder(DialogDirKind kind, const std::string& path) {
    editor->settings.dialog_dirs.remember(kind, path);
}

// ---- recent files

const std::vector<std::string>& FileCommands::recentFiles() const {
    return editor->settings.recent_files;
}

// Moves the path to the front: adding c to [a, b, c] gives [c, a, b]. Paths are compared as plain
// text, so two spellings of one file make two entries.
void FileCommands::addRecentFile(const std::string& path) {
    std::vector<std::string>& list = editor->settings.recent_files;
    // Saving the same document again and again ends here, without changing the list or calling
    // recentFilesChanged.
    if (path.empty() || (!list.empty() && list.front() == path)) return;
    // Removing the old entry before inserting keeps the path from appearing twice.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    // Trimmed after the insertion, so with ten entries an eleventh path pushes out the last one
    // and not itself.
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
    if (recentFilesChanged) recentFilesChanged();
}

// The listener is called only when an entry was really removed; an unknown path changes nothing.
void FileCommands::removeRecentFile(const std::string& path) {
    std::vector<std::string>& list = editor->settings.recent_files;
    const auto at = std::find(list.begin(), list.end(), path);
    if (at == list.end()) return;
    list.erase(at);
    if (recentFilesChanged) recentFilesChanged();
}

// An empty list returns early so that the listener is not called for no change.
void FileCommands::clearRecentFiles() {
    std::vector<std::string>& list = editor->settings.recent_files;
    if (list.empty()) return;
    list.clear();
    if (recentFilesChanged) recentFilesChanged();
}

// ---- per frame and language

void FileCommands::update() {
    // Runs ahead of the shortcuts, so a waiting overwrite question opens before this frame's keys
    // are handled.
    if (pendingAction) {
        // Moved out first: the action may set the next one, which then waits for the next frame.
        const std::function<void()> action = std::move(pendingAction);
        // A moved-from std::function is left in an unspecified state; without this line the same
        // action could run again on the next frame. It must precede the call, or it would wipe an
        // action that the call has just set.
        pendingAction = nullptr;
        action();
    }
    input::Source& in = *editor->input;
    // One chain, so at most one command starts per frame; S is tested before O and N.
    if (input::pressedWith(in, kKeyS, keys::ModControl)) {
        // Shift is taken from the modifiers recorded with the key press: Ctrl+S saves,
        // Ctrl+Shift+S opens the picker for a new name.
        if ((in.pressMods(kKeyS) & keys::ModShift) != 0)
            saveAs(nullptr);
        else
            save(nullptr);
    } else if (input::pressedWith(in, kKeyO, keys::ModControl)) {
        open();
    } else if (input::pressedWith(in, kKeyN, keys::ModControl)) {
        newDocument();
    }
}

// Only the picker labels need setting again; titles, questions and panel texts are looked up each
// time they are opened.
void FileCommands::retranslate() {
    applyPickerLabels();
}

// Called next to each error line written here, also when there is no log, so the editor's report
// time moves with every failure.
void FileCommands::reportNow() {
    editor->lastReportTime = std::chrono::system_clock::now();
}

} // namespace editor
