// The one way the editor asks for a file name: the circuit file picker, dressed alike for every command,
// with the filter lists, the translated labels and style rule all pickers share, and the options panel
// of the import and export pickers.
//
// Index: filter lists · labels and style · runDialog (detail) · options panel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wyui/file_dialog.h"

namespace wy::ui {
class CheckBox;
class GroupBox;
class UiRoot;
class VBoxLayout;
class Widget;
} // namespace wy::ui

namespace editor {

// ---- filter lists: "Label|pattern;pattern" each, in the order the picker offers them
extern const std::vector<std::string> circuitFilters;
extern const std::vector<std::string> signalsFilters;
extern const std::vector<std::string> netlistFilters;
extern const std::vector<std::string> verilogFilters;
// Only images: a reference image of any other kind could not be read.
extern const std::vector<std::string> imageFilters;

// ---- labels and style
// The rule that paints every picker's background; added to the skin once, by the file commands.
extern const char* const kPickerStyleRule;
// Fills the process-wide file dialog labels from the catalog ("picker.*", "common.cancel"); pickers
// built afterwards show them, one already open keeps its own.
void applyPickerLabels();

namespace detail {

// Opens a modal picker on the root and returns it; the root keeps it alive while it is shown. onChosen
// (never empty) runs exactly once when the picker finishes, while it is still on screen: with the full
// chosen path on accept, with "" on cancel or Escape. An empty initialFolder shows the model's home; a
// non-empty defaultName fills the file-name field. `extra`, when set, is shown inside the picker.
std::shared_ptr<wy::ui::FileDialog>
runDialog(wy::ui::UiRoot& root, wy::ui::FileDialog::Mode mode, const std::string& title,
          const std::shared_ptr<wy::ui::FileSystemModel>& model, const std::string& initialFolder,
          const std::vector<std::string>& filters, const std::string& defaultName,
          std::function<void(const std::string&)> onChosen, const std::shared_ptr<wy::ui::Widget>& extra);

} // namespace detail

// ---- options panel of the import and export pickers
// Installs a start-aligned vertical layout in the group box and returns it.
std::shared_ptr<wy::ui::VBoxLayout> makeOptionsLayout(const std::shared_ptr<wy::ui::GroupBox>& box);
// Appends a check box labelled with the catalog text of `key`, ticked as `checked`.
std::shared_ptr<wy::ui::CheckBox> addOptionCheckBox(const std::shared_ptr<wy::ui::VBoxLayout>& layout,
                                                    const std::string& key, bool checked);

} // namespace editor
