/*
 * Gives the picker type its constructor and destructor; behaviour stays the toolkit's.
 */
#include "circuit_file_dialog.h"

namespace editor {

CircuitFileDialog::CircuitFileDialog(const std::string& title) : wy::ui::FileDialog(title) {}

CircuitFileDialog::~CircuitFileDialog() = default;

} // namespace editor
