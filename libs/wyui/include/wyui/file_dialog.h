// The toolkit's modal file chooser: one folder at a time as a list read through a FileSystemModel,
// wildcard filters in a combo box, a path field with Home and Up, and exactly one path delivered through
// fileSelected. Open picks an existing file of the shown folder, Save any path, Choose a folder.
//
// Index: filter patterns · FileDialog (labels, signals and fields, set-up, operations run by its children).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/file_system_model.h"
#include "wyui/signal.h"
#include "wyui/window.h"

namespace wy::ui {

class ComboBox;
class FormLayout;
class LineEdit;
class ListWidget;
class PushButton;
class ToolBar;
class ToolButton;

// ---- filter patterns
// The patterns of a filter "Name|*.a;*.b" (all of it when it has no "|"): pieces between ";" with
// their spaces (not tabs) trimmed, empty ones dropped; the single "*" when none remains.
std::vector<std::string> parseFilterPatterns(const std::string& filter);
// "?" is any one byte, "*" any run; letters compare lower-cased. "*" and "*.*" match every name (also one
// without a dot). A pattern byte is first compared as a literal, so "*" faces a "*" of the name as itself.
bool matchesFilterPattern(const std::string& name, const std::string& pattern);

class FileDialog : public Window {
public:
    enum class Mode : std::int32_t { Open = 0, Save = 1, Choose = 2 };

    struct Labels {
        std::string fileNameLabel = "File name:";
        std::string fileTypeLabel = "Files of type:";
        std::string fileNamePlaceholder = "filename";
        std::string cancelText = "Cancel";
        std::string openText = "Open";
        std::string saveText = "Save";
        std::string chooseText = "Choose";
    };

    // Process-wide and writable: the texts every dialog built afterwards shows unless it has customLabels.
    static Labels& defaultLabels();

    // The chosen path, on acceptance, before accepted.
    Signal<const std::string&> fileSelected;
    // Result 1.
    Signal<> accepted;
    // Any other result.
    Signal<> rejected;
    // The result, after accepted or rejected.
    Signal<int> finished;
    std::shared_ptr<FileSystemModel> fileSystemModel;
    Mode mode = Mode::Open;
    // Shown right of the list; placed by build().
    std::shared_ptr<Widget> extraWidget;
    // Read instead of defaultLabels() only when customLabels is set.
    Labels labels;
    bool customLabels = false;
    bool built = false;
    // List names that begin with ".".
    bool showHidden = false;
    // Empty: the model's home folder.
    std::string initialDirectory;
    // The folder shown, as text.
    std::string currentDirectory;
    std::string selectedPath;
    // The last code given to done().
    std::int32_t result = 0;
    // "Display name|pattern;pattern" each.
    std::vector<std::string> filters;
    // The complete listing of currentDirectory, sorted.
    std::vector<FileSystemModel::Entry> entries;
    // One per list row, in row order.
    std::vector<FileSystemModel::Entry> visibleEntries;
    // ---- children, set once by build(); the file form, name field and filter box do not exist in Choose
    std::shared_ptr<ToolBar> toolBar;
    std::shared_ptr<ToolButton> upButton;
    std::shared_ptr<ToolButton> homeButton;
    std::shared_ptr<LineEdit> pathEdit;
    std::shared_ptr<ListWidget> listWidget;
    std::shared_ptr<FormLayout> fileForm;
    std::shared_ptr<LineEdit> fileNameEdit;
    std::shared_ptr<ComboBox> filterCombo;
    std::shared_ptr<PushButton> acceptButton;

    // Content size of the dialog, style units (scaled with the UI scale; the root may cut it).
    static constexpr int kContentWidth = 460;
    static constexpr int kContentHeight = 340;
    // The path field holds any real folder path: a line edit's default limit would cut a deep one.
    static constexpr std::uint32_t kPathMaxLength = 4096;

    // Modal, content size 460 × 340. Create with std::make_shared.
    explicit FileDialog(const std::string& title);
    ~FileDialog() override;

    // ---- set-up, by the owner, before build() unless said
    // After build() only the accept text changes, and the folder is listed again.
    void setMode(Mode newMode);
    void setFileSystemModel(std::shared_ptr<FileSystemModel> model);
    // After build() it also refills the filter box.
    void setFilters(std::vector<std::string> newFilters);
    void setExtraWidget(std::shared_ptr<Widget> widget);
    // After build(), with a model, also moves there.
    void setDirectory(const std::string& path);
    // Creates the children once, reading the labels then; a RealFileSystemModel when none was set.
    void build();
    // initialDirectory, else the model's home, else "/"; called right after showing the dialog.
    void goToInitialDirectory();
    // Nothing for an empty name or without the name field.
    void setFileName(const std::string& name);

    // ---- operations run by the children
    void populateFilterBox();
    void refreshListing();
    // A folder row enters the folder, a file row accepts the file; nothing outside visibleEntries.
    void openRow(int row);
    // The path field's text: a folder moves there; a file path moves to its folder, fills the name and
    // accepts an existing file (any path in Save). A path whose folder is missing restores the field.
    void enterPath(const std::string& text);
    // The same, but with `mayAccept` false it only moves and fills the name: the path field's focus loss
    // must not accept, or pressing Cancel after typing a path would first accept it.
    void enterPath(const std::string& text, bool mayAccept);
    // The accept button and Enter.
    void accept();
    // 1 accepts (fileSelected, accepted, finished), any other value rejects (rejected, finished); then the
    // window closes. Only the first call counts: the dialog does not reopen.
    void done(int r);
    // Home and Up.
    void goHome();
    void goUp();

    // Enter: accept().
    bool activate() override;
    // Escape: done(0).
    bool cancel() override;
    // "Dialog".
    const char* styleRole() const override;

private:
    const Labels& currentLabels() const;
    const std::string& acceptText() const;
    // currentDirectory = folder, shown in the path field, then listed.
    void moveTo(const std::string& folder);

    bool done_ = false;
};

} // namespace wy::ui
