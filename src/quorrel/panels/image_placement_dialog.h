// The placement dialog of a reference image (LayerPanel::askImagePlacement, image_placement_dialog.cpp):
// X, Y and scale (%) applied as they are edited, each revertible on its own or handed to a value drag
// on the canvas; Cancel restores the image as it was, Apply logs the new values. Nothing is recorded in
// the history; every change marks the document modified, since the file saves it.
#pragma once

#include <string>

namespace editor {

// A number as a default output stream writes it: up to six significant digits, no trailing zeros.
std::string placementNumber(float value);

} // namespace editor
