/*
 * Lets the user browse folders and pick a file or folder, reading the disk through a replaceable
 * FileSystemModel. build creates the widgets once and connects them; navigation then goes through
 * moveTo, which sets currentDirectory and has refreshListing rebuild the list. entries keeps the
 * whole folder, while visibleEntries keeps the rows shown, in list order. The path field, the name
 * field, the rows and the buttons all end in done, which stores the result, emits the signals and
 * closes the window.
 */
#include "wyui/file_dialog.h"

#include <cctype>
#include <functional>
#include <utility>

#include "wyui/box_layout.h"
#include "wyui/combo_box.h"
#include "wyui/form_layout.h"
#include "wyui/item_view.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"
#include "wyui/tool_bar.h"

namespace wy::ui {

namespace {

constexpr int kSpacing = 8;    // style units, between the rows and inside them
constexpr int kRowHeight = 24; // style units, one list row
// The text before the bar is the label shown in the combo box, the text after it the patterns.
constexpr const char* kAllFiles = "All files|*";
constexpr const char* kHomeIcon = "home";
constexpr const char* kUpIcon = "up";
constexpr const char* kFolderIcon = "folder";
constexpr const char* kFileIcon = "file";

// The path field tells an Enter from the other ways its editing ends (focus loss, activation, cancel):
// only Enter may accept the dialog.
class PathEdit : public LineEdit {
public:
    // True just while the base class handles an Enter, which is when the editingFinished slot
    // reads it.
    bool enterPressed = false;

    void keyPress(const KeyEvent& event) override {
        if (event.key != Key::Enter) {
            LineEdit::keyPress(event);
            return;
        }
        // Reset before the base runs: its slot may destroy the dialog and with it this field.
        const std::shared_ptr<Widget> keep = weak_from_this().lock();
        enterPressed = true;
        LineEdit::keyPress(event);
        enterPressed = false;
    }
};

// The cast matters: tolower on a negative char is undefined behaviour. Bytes are folded one at a
// time, so multi-byte characters are not folded as a whole.
int lowerByte(char c) {
    return std::tolower(static_cast<unsigned char>(c)) & 0xff;
}

// Strips spaces but not tabs. For " *.txt " first is 1 and the last non-space is 5, so 5
// characters are kept.
std::string trimSpaces(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string trimBlanks(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Compares names exactly, case included, unlike the filter patterns. Folders and special entries
// do not count.
bool holdsFile(const std::vector<FileSystemModel::Entry>& entries, const std::string& name) {
    for (const FileSystemModel::Entry& e : entries)
        if (!e.isFolder && !e.special && e.name == name) return true;
    return false;
}

bool holdsSpecial(const std::vector<FileSystemModel::Entry>& entries, const std::string& name) {
    for (const FileSystemModel::Entry& e : entries)
        if (e.special && e.name == name) return true;
    return false;
}

void setPolicies(Widget& w, SizePolicy horizontal, SizePolicy vertical) {
    w.horizontalPolicy = horizontal;
    w.verticalPolicy = vertical;
}

std::shared_ptr<HBoxLayout> makeRow() {
    auto row = std::make_shared<HBoxLayout>();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->panel = false;
    return row;
}

// The File name field: Enter accepts as the dialog's button does. (Its editingFinished also comes when the
// focus leaves, which must not accept.)
class FileNameEdit : public LineEdit {
public:
    std::function<void()> onEnter;
    void keyPress(const KeyEvent& event) override {
        const std::shared_ptr<Widget> keep = weak_from_this().lock(); // accepting closes the dialog
        LineEdit::keyPress(event);
        // Runs after the base class, so the field has finished its own Enter handling before the
        // dialog may close.
        if (event.key == Key::Enter && onEnter) onEnter();
    }
};

} // namespace

// ---- filter patterns

std::vector<std::string> parseFilterPatterns(const std::string& filter) {
    // "Images|*.png; *.jpg" gives "*.png" and "*.jpg". Without a bar the whole text is read as
    // patterns.
    const std::size_t bar = filter.find('|');
    const std::string text = bar == std::string::npos ? filter : filter.substr(bar + 1);
    std::vector<std::string> patterns;
    std::size_t start = 0;
    // The last piece ends at text.size(), which puts start one past it and ends the loop. An empty
    // text still makes one pass and yields an empty piece, which is dropped.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = trimSpaces(text.substr(start, end - start));
        if (!piece.empty()) patterns.push_back(std::move(piece));
        start = end + 1;
    }
    // The result is never empty, so a filter without patterns shows all files instead of none.
    if (patterns.empty()) patterns.emplace_back("*");
    return patterns;
}

// Matches without recursion by remembering the latest star and going back to it on a mismatch.
// Letter case is ignored.
bool matchesFilterPattern(const std::string& name, const std::string& pattern) {
    // "*.*" also accepts names without a dot, which the general loop would reject.
    if (pattern == "*" || pattern == "*.*") return true;
    constexpr std::size_t none = std::string::npos;
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = none;
    std::size_t mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerByte(pattern[p]) == lowerByte(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star is first tried as matching nothing; mark remembers where in the name it
            // began.
            star = p;
            mark = n;
            ++p;
        } else if (star == none) {
            return false;
        } else {
            // Lets the star take one more character and retries what follows it. For "*.gz" and
            // "a.b.gz" the dot at 1 fails on 'b', so mark moves on until the dot at 3 fits.
            ++mark;
            n = mark;
            p = star + 1;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over means no match: "a?" fails on "a", while "a*" passes because trailing
    // stars were skipped.
    return p == pattern.size();
}

// ---- FileDialog

FileDialog::Labels& FileDialog::defaultLabels() {
    // One set shared by all dialogs without custom labels. build copies the texts into widgets, so
    // change them before that.
    static Labels labels;
    return labels;
}

FileDialog::FileDialog(const std::string& title_) : Window(title_) {
    modal = true;
    contentSize = {kContentWidth, kContentHeight};
    contentSizeScaled = true;
}

FileDialog::~FileDialog() = default;

const FileDialog::Labels& FileDialog::currentLabels() const {
    return customLabels ? labels : defaultLabels();
}

const std::string& FileDialog::acceptText() const {
    const Labels& l = currentLabels();
    switch (mode) {
    case Mode::Save:
        return l.saveText;
    case Mode::Choose:
        return l.chooseText;
    default:
        return l.openText;
    }
}

void FileDialog::setMode(Mode newMode) {
    mode = newMode;
    // Before build the mode is just stored. build alone decides whether the name and type rows
    // exist, so choose between Choose and the other modes before it.
    if (!built) return;
    if (acceptButton) acceptButton->setText(acceptText());
    refreshListing();
}

void FileDialog::setFileSystemModel(std::shared_ptr<FileSystemModel> model) {
    // Set this before build, which otherwise creates a RealFileSystemModel. Replacing it later
    // does not refresh the list by itself.
    fileSystemModel = std::move(model);
}

void FileDialog::setFilters(std::vector<std::string> newFilters) {
    filters = std::move(newFilters);
    if (built) populateFilterBox();
}

void FileDialog::setExtraWidget(std::shared_ptr<Widget> widget) {
    // Read by build, so it has to be set before then to appear.
    extraWidget = std::move(widget);
}

void FileDialog::setDirectory(const std::string& path) {
    // Kept for goToInitialDirectory too, so the folder can be given before the dialog is built.
    initialDirectory = path;
    if (built && fileSystemModel) moveTo(path);
}

void FileDialog::build() {
    if (built) return;
    if (!fileSystemModel) fileSystemModel = std::make_shared<RealFileSystemModel>();
    built = true;
    const Labels& l = currentLabels();

    // The children's slots hold the dialog only while they run: a child kept elsewhere after the dialog
    // is gone drops them instead of calling into freed memory.
    const std::weak_ptr<Widget> self = weak_from_this();
    // When no shared_ptr owns the dialog, self is expired from the start and could not guard
    // anything, so the slot is connected without it.
    const auto bind = [self](auto& signal, auto function) {
        if (self.expired())
            signal.connect(std::move(function));
        else
            signal.connect(std::move(function), self);
    };

    auto root = std::make_shared<VBoxLayout>();
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(kSpacing);
    root->panel = false;

    toolBar = std::make_shared<ToolBar>();
    homeButton = toolBar->addButton(kHomeIcon, "", {});
    bind(homeButton->clicked, std::function<void()>([this] { goHome(); }));
    upButton = toolBar->addButton(kUpIcon, "", {});
    bind(upButton->clicked, std::function<void()>([this] { goUp(); }));
    toolBar->horizontalPolicy = SizePolicy::Fixed;
    auto pathRow = makeRow();
    pathRow->addWidget(toolBar, 0);
    auto path = std::make_shared<PathEdit>();
    // A plain pointer for the slot below: capturing the shared_ptr would make the field own itself
    // through its own signal.
    PathEdit* pathField = path.get();
    pathEdit = path;
    pathEdit->maxLength = kPathMaxLength;
    pathEdit->placeholderText = "path";
    pathEdit->horizontalPolicy = SizePolicy::Expanding;
    bind(pathEdit->editingFinished,
         std::function<void(const std::string&)>(
             [this, pathField](const std::string& t) { enterPath(t, pathField->enterPressed); }));
    pathRow->addWidget(pathEdit, 1);
    setPolicies(*pathRow, SizePolicy::Expanding, SizePolicy::Fixed);
    root->addWidget(pathRow, 0);

    listWidget = std::make_shared<ListWidget>();
    listWidget->setRowHeight(kRowHeight);
    setPolicies(*listWidget, SizePolicy::Expanding, SizePolicy::Expanding);
    bind(listWidget->currentRowChanged, std::function<void(int)>([this](int row) {
             // The row can be -1 or lie outside the current listing, so it is checked before it is
             // used as an index.
             if (row < 0 || static_cast<std::size_t>(row) >= visibleEntries.size()) return;
             const FileSystemModel::Entry& e = visibleEntries[static_cast<std::size_t>(row)];
             // Selecting a folder leaves the typed name alone, so browsing does not lose it.
             if (!e.isFolder && fileNameEdit) fileNameEdit->setText(e.name);
         }));
    bind(listWidget->rowActivated, std::function<void(int)>([this](int row) { openRow(row); }));
    if (extraWidget) {
        auto middle = makeRow();
        setPolicies(*middle, SizePolicy::Expanding, SizePolicy::Expanding);
        middle->addWidget(listWidget, 1);
        middle->addWidget(extraWidget, 0);
        root->addWidget(middle, 1);
    } else {
        root->addWidget(listWidget, 1);
    }

    // Choose picks folders and needs neither name nor type. fileNameEdit and filterCombo then stay
    // null, which is why other methods test them.
    if (mode != Mode::Choose) {
        fileForm = std::make_shared<FormLayout>();
        fileForm->setContentsMargins(0, 0, 0, 0);
        fileForm->rowSpacing = kSpacing;
        fileForm->columnSpacing = kSpacing;
        fileForm->panel = false;
        setPolicies(*fileForm, SizePolicy::Expanding, SizePolicy::Fixed);
        auto nameEdit = std::make_shared<FileNameEdit>();
        nameEdit->onEnter = [this] { accept(); };
        fileNameEdit = nameEdit;
        fileNameEdit->placeholderText = l.fileNamePlaceholder;
        fileNameEdit->horizontalPolicy = SizePolicy::Expanding;
        fileForm->addRow(l.fileNameLabel, fileNameEdit);
        filterCombo = std::make_shared<ComboBox>();
        filterCombo->horizontalPolicy = SizePolicy::Expanding;
        // The index is ignored because refreshListing reads it from the combo box.
        bind(filterCombo->currentIndexChanged, std::function<void(int)>([this](int) { refreshListing(); }));
        fileForm->addRow(l.fileTypeLabel, filterCombo);
        root->addWidget(fileForm, 0);
    }

    auto buttons = makeRow();
    buttons->addStretch(1);
    auto cancelButton = std::make_shared<PushButton>(l.cancelText);
    cancelButton->objectName = "cancel";
    setPolicies(*cancelButton, SizePolicy::Preferred, SizePolicy::Fixed);
    bind(cancelButton->clicked, std::function<void()>([this] { done(0); }));
    buttons->addWidget(cancelButton, 0);
    acceptButton = std::make_shared<PushButton>(acceptText());
    setPolicies(*acceptButton, SizePolicy::Preferred, SizePolicy::Fixed);
    bind(acceptButton->clicked, std::function<void()>([this] { accept(); }));
    buttons->addWidget(acceptButton, 0);
    setPolicies(*buttons, SizePolicy::Expanding, SizePolicy::Fixed);
    root->addWidget(buttons, 0);

    setContent(root);
    // Widgets created here were not there when the dialog got its skin, so it is passed on now.
    if (skin != nullptr) root->setSkin(skin);
    invalidateLayout();
    // Comes last because adding the first filter triggers refreshListing, which needs the list
    // widget. In Choose mode there is no combo box and this does nothing.
    populateFilterBox();
}

void FileDialog::goToInitialDirectory() {
    // The order is the directory that was set, then the model's home path, then "/".
    std::string folder = initialDirectory;
    if (folder.empty() && fileSystemModel) folder = fileSystemModel->homePath();
    // Appended, not assigned: GCC 12 warns falsely (-Wrestrict) about assigning a literal here.
    if (folder.empty()) folder.push_back('/');
    if (fileSystemModel) moveTo(folder);
}

void FileDialog::setFileName(const std::string& name) {
    // An empty name keeps the current text. Before build there is no field, so the name is
    // dropped.
    if (!name.empty() && fileNameEdit) fileNameEdit->setText(name);
}

void FileDialog::moveTo(const std::string& folder) {
    // Set first, since refreshListing lists whatever currentDirectory names. The folder is not
    // checked here.
    currentDirectory = folder;
    if (pathEdit) pathEdit->setText(currentDirectory);
    refreshListing();
}

void FileDialog::goHome() {
    if (fileSystemModel) moveTo(fileSystemModel->homePath());
}

void FileDialog::goUp() {
    if (fileSystemModel) moveTo(fileSystemModel->parentPath(currentDirectory));
}

void FileDialog::populateFilterBox() {
    if (!filterCombo) return;
    filterCombo->clear();
    // Stored in filters, not just shown, so that a combo box index is also an index into filters.
    if (filters.empty()) filters.emplace_back(kAllFiles);
    // The first item becomes current and its signal lists the folder; setCurrentIndex(0) then changes
    // nothing. A copy: a slot may replace the filters.
    const std::vector<std::string> copies = filters;
    for (const std::string& filter : copies) filterCombo->addItem(filter.substr(0, filter.find('|')));
    filterCombo->setCurrentIndex(0);
}

void FileDialog::refreshListing() {
    if (!fileSystemModel || !listWidget) return;
    // Holds hidden and filtered-out entries too, so a typed name is found even when no row shows
    // it.
    entries = fileSystemModel->list(currentDirectory);
    sortEntries(entries);
    const int index = filterCombo ? filterCombo->currentIndex() : 0;
    std::vector<std::string> patterns;
    // A combo box without a valid selection filters nothing. Without a combo box index is 0, so
    // the first filter applies if there is one.
    if (filterCombo && (index < 0 || static_cast<std::size_t>(index) >= filters.size()))
        patterns = {"*"};
    else if (static_cast<std::size_t>(index) < filters.size())
        patterns = parseFilterPatterns(filters[static_cast<std::size_t>(index)]);
    else
        patterns = {"*"};
    visibleEntries.clear();
    std::vector<ListModel::Item> items;
    for (const FileSystemModel::Entry& e : entries) {
        // A leading dot marks an entry as hidden, and this goes for folders as well as files.
        if (!showHidden && !e.name.empty() && e.name.front() == '.') continue;
        if (!e.isFolder) {
            // Folders skip this block, so no filter can hide the way into a subfolder.
            if (mode == Mode::Choose) continue;
            bool shown = false;
            for (const std::string& pattern : patterns) {
                if (matchesFilterPattern(e.name, pattern)) {
                    shown = true;
                    break;
                }
            }
            if (!shown) continue;
        }
        items.push_back({e.name, e.isFolder ? kFolderIcon : kFileIcon, true});
        // Pushed together with the item above, so row i of the list is visibleEntries[i]. The row
        // slots depend on this.
        visibleEntries.push_back(e);
    }
    // Replaced last, so a slot that this sets off finds visibleEntries already matching the new
    // rows.
    listWidget->listModel->setItems(std::move(items));
}

void FileDialog::openRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= visibleEntries.size() || !fileSystemModel) return;
    // A copy, since moveTo rebuilds visibleEntries.
    const FileSystemModel::Entry e = visibleEntries[static_cast<std::size_t>(row)];
    const std::string path = fileSystemModel->join(currentDirectory, e.name);
    if (e.isFolder) {
        moveTo(path);
        return;
    }
    // Devices, pipes and sockets are listed but cannot be picked.
    if (e.special) return;
    selectedPath = path;
    done(1);
}

void FileDialog::enterPath(const std::string& text) {
    enterPath(text, true);
}

// A folder is opened; for anything else the dialog goes to its parent and fills in the name.
// mayAccept is false when editing ended without Enter, and then the dialog stays open.
void FileDialog::enterPath(const std::string& text, bool mayAccept) {
    if (!fileSystemModel) return;
    const std::string t = trimBlanks(text);
    if (t.empty()) {
        // Blank input puts the current folder back into the field.
        if (pathEdit) pathEdit->setText(currentDirectory);
        return;
    }
    if (fileSystemModel->isDirectory(t)) {
        moveTo(t);
        return;
    }
    const std::string parent = fileSystemModel->parentPath(t);
    // For "/home/a/new.txt" the last slash is at 7, so name is "new.txt" and parent "/home/a".
    const std::size_t slash = t.rfind('/');
    const std::string name = slash == std::string::npos ? t : t.substr(slash + 1);
    if (!fileSystemModel->isDirectory(parent)) {
        if (pathEdit) pathEdit->setText(currentDirectory);
        return;
    }
    // Must come before the checks below: they search entries, which has to be the listing of
    // parent by then.
    if (parent != currentDirectory) moveTo(parent);
    if (fileNameEdit) fileNameEdit->setText(name);
    if (!mayAccept || holdsSpecial(entries, name)) return;
    // Save may name a file that does not exist yet; otherwise the file must be in the listing.
    if (holdsFile(entries, name) || mode == Mode::Save) {
        selectedPath = fileSystemModel->join(parent, name);
        done(1);
    }
}

void FileDialog::accept() {
    if (!fileSystemModel) return;
    if (mode == Mode::Choose) {
        // The open folder is the answer unless a folder row is current, which then takes its
        // place.
        selectedPath = currentDirectory;
        if (listWidget) {
            // Brings currentRow up to date before it is read.
            listWidget->syncCurrent();
            const int row = listWidget->currentRow;
            if (row >= 0 && static_cast<std::size_t>(row) < visibleEntries.size() &&
                visibleEntries[static_cast<std::size_t>(row)].isFolder)
                selectedPath = fileSystemModel->join(currentDirectory,
                                                     visibleEntries[static_cast<std::size_t>(row)].name);
        }
        done(1);
        return;
    }
    const std::string name = fileNameEdit ? fileNameEdit->text : std::string();
    // With no name typed, the current row is treated as if activated: a folder is entered, a file
    // is accepted.
    if (name.empty()) {
        if (!listWidget) return;
        listWidget->syncCurrent();
        const int row = listWidget->currentRow;
        if (row >= 0 && static_cast<std::size_t>(row) < visibleEntries.size()) openRow(row);
        return;
    }
    // An absolute path typed as the name is taken as typed, as in the path field.
    if (name.front() == '/') return enterPath(name, true);
    const std::string path = fileSystemModel->join(currentDirectory, name);
    // The name of a folder navigates into it, even in Save mode, instead of being returned as a
    // file.
    if (fileSystemModel->isDirectory(path)) {
        moveTo(path);
        return;
    }
    if (holdsSpecial(entries, name)) return;
    // When opening, an unknown name does nothing and the dialog stays open for a correction.
    if (mode == Mode::Save || holdsFile(entries, name)) {
        selectedPath = path;
        done(1);
    }
}

void FileDialog::done(int r) {
    // A second call would announce a result again for a window that is no longer shown.
    if (done_) return;
    // Set before any signal, so a slot that calls done or cancels again has no effect.
    done_ = true;
    // A slot may drop the last outside reference; this one keeps the dialog alive until close has
    // returned.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    // Stored before the signals, so slots can already read it. Values other than 1 count as
    // rejected.
    result = r;
    if (r == 1) {
        fileSelected.emit(selectedPath);
        accepted.emit();
    } else {
        rejected.emit();
    }
    // Comes after accepted or rejected, and the window closes once the slots have run.
    finished.emit(r);
    close();
}

bool FileDialog::activate() {
    accept();
    // True even when accept just changed folder or found nothing to accept.
    return true;
}

bool FileDialog::cancel() {
    done(0);
    return true;
}

const char* FileDialog::styleRole() const {
    return "Dialog";
}

} // namespace wy::ui
