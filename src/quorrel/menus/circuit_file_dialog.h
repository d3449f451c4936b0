// The editor's file picker: the toolkit's file dialog as it is, under a type of the editor's own so
// that the file commands and scripts can tell it from other windows. Enter, Escape and the style role
// are the file dialog's.
#pragma once

#include <string>

#include "wyui/file_dialog.h"

namespace editor {

class CircuitFileDialog : public wy::ui::FileDialog {
public:
    // Create with std::make_shared, as every file dialog.
    explicit CircuitFileDialog(const std::string& title);
    ~CircuitFileDialog() override;
};

} // namespace editor
