// The circuit file picker and what all pickers share.
#include "file_picker.h"

#include "circuit_file_dialog.h"

#include "core/i18n.h"
#include "wyui/box_layout.h"
#include "wyui/check_box.h"
#include "wyui/group_box.h"
#include "wyui/ui_root.h"

#include <utility>

namespace editor {

namespace {

constexpr int kPickerMargin = 12;        // style units; the file dialog's own is 10
constexpr int kPickerContentWidth = 700; // style units: the picker grows with the UI scale
constexpr int kPickerContentHeight = 480;
constexpr int kOptionsSpacing = 4; // style units, also the options panel's margins
constexpr std::int32_t kAlignStart = 0;

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

} // namespace

const std::vector<std::string> circuitFilters{"Circuit (*.json)|*.json", "All files|*"};
const std::vector<std::string> signalsFilters{"Signals (*.txt)|*.txt", "All files|*"};
const std::vector<std::string> netlistFilters{"Netlist (*.netlist)|*.netlist", "All files|*"};
const std::vector<std::string> verilogFilters{"Verilog (*.v)|*.v", "All files|*"};
const std::vector<std::string> imageFilters{"Reference image (*.png *.jpg *.jpeg)|*.png;*.jpg;*.jpeg"};

// The selector names the object name that runDialog gives each picker, so the two strings have to
// change together or the rule no longer matches.
const char* const kPickerStyleRule = "\nDialog#file_picker { background: #232629; }\n";

// Fills a fresh set of labels and moves it over the shared defaults in one assignment, so it has
// to run again after a language change; retranslate in the file commands is there for that.
void applyPickerLabels() {
    wy::ui::FileDialog::Labels labels;
    labels.fileNameLabel = text("picker.file_name");
    labels.fileTypeLabel = text("picker.files_of_type");
    labels.fileNamePlaceholder = text("picker.filename_placeholder");
    labels.cancelText = text("common.cancel");
    labels.openText = text("picker.open");
    labels.saveText = text("picker.save");
    labels.chooseText = text("picker.choose");
    wy::ui::FileDialog::defaultLabels() = std::move(labels);
}

namespace detail {

std::shared_ptr<wy::ui::FileDialog>
runDialog(wy::ui::UiRoot& root, wy::ui::FileDialog::Mode mode, const std::string& title,
          const std::shared_ptr<wy::ui::FileSystemModel>& model, const std::string& initialFolder,
          const std::vector<std::string>& filters, const std::string& defaultName,
          std::function<void(const std::string&)> onChosen, const std::shared_ptr<wy::ui::Widget>& extra) {
    auto picker = std::make_shared<CircuitFileDialog>(title);
    picker->contentMargin = kPickerMargin;
    // This name is what kPickerStyleRule selects on.
    picker->objectName = "file_picker";
    picker->invalidateLayout();

    picker->setMode(mode);
    picker->setFileSystemModel(model);
    picker->setFilters(filters);
    if (extra) picker->setExtraWidget(extra);
    // The folder is set here before the build and once more after the window is added; only the
    // second call turns an empty folder into the model's home.
    if (!initialFolder.empty()) picker->setDirectory(initialFolder);

    // The path arrives before finished; the flag keeps a second finished from reporting again.
    auto chosen = std::make_shared<std::string>();
    // Path and flag live on the heap because both handlers stay connected after this function has
    // returned, and both have to see the same values.
    auto reported = std::make_shared<bool>(false);
    // Only stores the path. The caller hears nothing until finished, so it gets one call whether
    // the user chooses or cancels.
    picker->fileSelected.connect([chosen](const std::string& path) { *chosen = path; });
    picker->finished.connect([chosen, reported, onChosen = std::move(onChosen)](int result) {
        if (*reported) return;
        *reported = true;
        // A result of 0 means the picker was left without a choice: a path stored earlier is
        // ignored and the caller gets "", which is how it tells a cancel from a file.
        onChosen(result != 0 ? *chosen : std::string());
    });

    picker->contentSize = {kPickerContentWidth, kPickerContentHeight};
    picker->contentSizeScaled = true;
    picker->invalidateLayout();
    picker->build();

    picker->overlayHost = &root;
    root.addWindow(picker, picker->modal);

    // With no model the picker lists nothing, whatever the folder.
    if (model) picker->setDirectory(initialFolder.empty() ? model->homePath() : initialFolder);
    picker->setFileName(defaultName);
    return picker;
}

} // namespace detail

// Callers fill the returned layout through addOptionCheckBox; the group box already holds it as
// its content, so nothing else has to be attached.
std::shared_ptr<wy::ui::VBoxLayout> makeOptionsLayout(const std::shared_ptr<wy::ui::GroupBox>& box) {
    auto layout = std::make_shared<wy::ui::VBoxLayout>();
    layout->panel = false;
    layout->setContentsMargins(kOptionsSpacing, kOptionsSpacing, kOptionsSpacing, kOptionsSpacing);
    layout->setSpacing(kOptionsSpacing);
    layout->alignment = kAlignStart;
    layout->horizontalPolicy = wy::ui::SizePolicy::Maximum;
    box->setContent(layout);
    box->horizontalPolicy = wy::ui::SizePolicy::Maximum;
    box->verticalPolicy = wy::ui::SizePolicy::Expanding;
    return layout;
}

// The returned box is what the caller reads once a file is chosen. Its label is looked up here
// once, so a picker that is already open keeps its text when the language changes.
std::shared_ptr<wy::ui::CheckBox> addOptionCheckBox(const std::shared_ptr<wy::ui::VBoxLayout>& layout,
                                                    const std::string& key, bool checked) {
    auto box = std::make_shared<wy::ui::CheckBox>(core::I18n::instance().lookup(key));
    box->setChecked(checked);
    box->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    layout->addWidget(box, 0);
    return box;
}

} // namespace editor
