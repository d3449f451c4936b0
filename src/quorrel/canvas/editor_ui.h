// The editor's questions to the widget toolkit, answered from its root and its input layer.
#pragma once

#include "core/geometry.h"

namespace wy::ui {
class UiRoot;
}
namespace uikit {
class WyuiInputLayer;
}

namespace editor {

// A toolkit window coordinate from a scaled view coordinate: truncated toward zero; far-off values are
// kept within int and NaN gives 0.
int windowCoordinate(float v);
// An item of the root's overlay list is modal.
bool anyModalItem(const wy::ui::UiRoot& root);
// The root reports a popup, menu or dialog that takes the input.
bool rootTakesInput(wy::ui::UiRoot& root);
// The layer's answer for the cursor: the layer takes window coordinates, so the view-unit cursor is
// scaled by the view scale (1 when not positive) and truncated.
bool cursorOverInterface(uikit::WyuiInputLayer& layer, core::Vec2 cursorScreen, float viewScale);

} // namespace editor
