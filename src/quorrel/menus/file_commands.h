// The one object through which the editor creates, opens and saves its document and reads or writes
// the other files a user picks: every path comes from the circuit file picker, discarding unsaved
// changes and replacing a file are asked first, each outcome is one console line, and the recent files
// and the folder of each kind of file are kept in the editor's copy of the settings.
//
// Index: name rules · FileCommands (fields, document commands, other files, the option pickers'
// outcomes, questions, recent files, per frame).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/app_settings.h"
#include "wyui/file_dialog.h"

namespace uikit {
class WyuiRuntime;
}

namespace editor {

class Editor;
class MessageDialog;
struct NetlistExportUiOptions;
struct NetlistImportUiOptions;
struct VerilogExportUiOptions;

// ---- name rules, on plain text
// The file-name part of a path (after its last '/' or '\\'), "untitled" for an empty path.
std::string documentNameOf(const std::string& path);
// The name's stem (before its last '.'), "cell" when empty, then ".netlist".
std::string defaultNetlistName(const std::string& name);
// The same with "signals" and ".txt".
std::string defaultSignalsName(const std::string& name);
// The same with "circuit" and ".v".
std::string defaultVerilogName(const std::string& name);
// The path with the extension appended when its file-name part holds no '.' at all; else as it is.
std::string withExtension(const std::string& path, const std::string& extension);
std::string withJsonExtension(const std::string& path);
std::string withNetlistExtension(const std::string& path);

class FileCommands {
public:
    // Makes the shared file system model, adds the pickers' style rule to the runtime's skin and fills
    // the picker labels from the catalog. Both references are borrowed for the object's life.
    FileCommands(uikit::WyuiRuntime& runtime, Editor& editor);
    ~FileCommands();
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    // Fields in this order.
    std::function<void()> recentFilesChanged; // set by the menu bar; empty at construction
    uikit::WyuiRuntime* runtime;
    Editor* editor;
    std::shared_ptr<wy::ui::FileSystemModel> fileSystemModel; // every picker lists through it
    std::shared_ptr<wy::ui::FileDialog> picker;               // the picker opened last
    std::shared_ptr<MessageDialog> confirmation;              // the question opened last
    std::function<void()> pendingAction;                      // run by the next update
    std::shared_ptr<MessageDialog> failureReport;             // the last "not saved" or "not opened" box

    // ---- the document. Completions and receivers may be empty; each runs at most once.
    // Asks to discard unsaved changes, then empties the document.
    void newDocument();
    // Asks to discard unsaved changes, then opens the circuit picker.
    void open();
    // The circuit picker without asking; the chosen document is opened.
    void openPicker();
    // Asks to discard unsaved changes, then opens the path; the completion learns whether it opened.
    // Kept changes open nothing and call nothing.
    void openPathConfirmed(const std::string& path, std::function<void(bool)> done);
    // Loads the document at once. A failure leaves the open document as it was.
    bool openPath(const std::string& path);
    // To the document's own path without a question; without a path as saveAs.
    void save(std::function<void(bool)> done);
    // Picks a path (".json" added by the extension rule), asks before replacing a file, saves there.
    void saveAs(std::function<void(bool)> done);
    // As saveAs, but writes a copy: the document keeps its path and unsaved state.
    void saveCopy(std::function<void(bool)> done);
    void savePath(const std::string& path, std::function<void(bool)> done);
    void saveCopyPath(const std::string& path, std::function<void(bool)> done);

    // ---- other files: read and written as bytes
    // A reference image's path; nothing is read.
    void openImage(std::function<void(const std::string&)> receiver);
    // A signals file's whole text.
    void openScript(std::function<void(const std::string&)> receiver);
    void saveScript(const std::string& text, std::function<void(bool)> done);
    // A netlist file's whole text.
    void openNetlist(std::function<void(const std::string&)> receiver);
    void saveNetlist(const std::string& text, std::function<void(bool)> done);

    // ---- the pickers with options of the import and export commands: a group box with one check box
    // per option, in field order, ticked as passed; the boxes are read when a file is chosen and the
    // callback runs as the steps below say. Nothing remembers the options between pickers.
    void
    openNetlistWithOptions(const NetlistImportUiOptions& options,
                           std::function<void(const std::string&, const NetlistImportUiOptions&)> callback);
    void
    saveNetlistWithOptions(const NetlistExportUiOptions& options,
                           std::function<void(const std::string&, const NetlistExportUiOptions&)> callback);
    void
    saveVerilogWithOptions(const VerilogExportUiOptions& options,
                           std::function<void(const std::string&, const VerilogExportUiOptions&)> callback);

    // ---- what runs once a picker with options (built by the import and export commands) reported.
    // `readOptions` reads the panel's check boxes at that moment. An empty path ends each at once.
    // The import reads the whole file and hands over its text.
    void netlistImportChosen(const std::string& path,
                             const std::function<NetlistImportUiOptions()>& readOptions,
                             std::function<void(const std::string&, const NetlistImportUiOptions&)> receiver);
    // The exports extend the path (".netlist", ".v"), ask before replacing and hand over the path.
    void netlistExportChosen(const std::string& path,
                             const std::function<NetlistExportUiOptions()>& readOptions,
                             std::function<void(const std::string&, const NetlistExportUiOptions&)> receiver);
    void verilogExportChosen(const std::string& path,
                             const std::function<VerilogExportUiOptions()>& readOptions,
                             std::function<void(const std::string&, const VerilogExportUiOptions&)> receiver);

    // ---- questions
    // Runs the action at once, or once the user agreed to lose the unsaved changes; `acceptLabel` is
    // already translated. Nothing for an empty action.
    void confirmDiscard(const std::string& acceptLabel, std::function<void()> action);
    // onReplace at once when nothing exists at the path; else the next update asks (replacing any
    // action still pending), and the answer runs onReplace or onKeep.
    void confirmOverwrite(const std::string& path, std::function<void()> onReplace,
                          std::function<void()> onKeep);

    // ---- names and folders
    std::string documentName() const;
    // The remembered folder of the kind, else the document's folder, else the document's base folder;
    // each only when it can be opened.
    std::string startFolder(DialogDirKind kind) const;
    // The folder of a chosen path; an empty path remembers nothing.
    void rememberFolder(DialogDirKind kind, const std::string& path);

    // ---- recent files: newest first, each once, at most 10; only openPath and savePath add
    const std::vector<std::string>& recentFiles() const;
    void addRecentFile(const std::string& path);
    void removeRecentFile(const std::string& path);
    void clearRecentFiles();

    // ---- per frame and language
    // The pending action once, then at most one of Ctrl+S, Ctrl+Shift+S, Ctrl+O, Ctrl+N.
    void update();
    // The picker labels of the new language, for pickers opened from now on.
    void retranslate();

private:
    std::shared_ptr<wy::ui::FileDialog>
    openFilePicker(wy::ui::FileDialog::Mode mode, const char* titleKey, DialogDirKind kind,
                   const std::vector<std::string>& filters, const std::string& defaultName,
                   std::function<void(const std::string&)> onChosen,
                   const std::shared_ptr<wy::ui::Widget>& extra = nullptr);
    // The save pickers of the document: saveAs and saveCopy.
    void pickDocumentPath(const char* titleKey, bool copy, std::function<void(bool)> done);
    // The whole file, or the "file.could_not_read" error line and false.
    bool readChosenFile(const std::string& path, std::string& text);
    void reportNow();
    void showSaveFailure(bool copy, const std::string& reason);
    void showOpenFailure(const std::string& path, const std::string& reason);
};

} // namespace editor
