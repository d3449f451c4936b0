// The editor's toolkit queries.
#include "editor_ui.h"

#include "editor.h"

#include "uikit/wyui_input_layer.h"
#include "uikit/wyui_runtime.h"
#include "wyui/ui_root.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace editor {

// The NaN test has to come first: fmin and fmax return their other operand when one is NaN, so a
// NaN would otherwise come out as the limit, not 0. Infinities need no test, since the clamp
// catches them.
int windowCoordinate(float v) {
    if (std::isnan(v)) return 0;
    constexpr float limit = 1e9f;
    return static_cast<int>(std::fmax(-limit, std::fmin(limit, v)));
}

bool anyModalItem(const wy::ui::UiRoot& root) {
    for (const wy::ui::OverlayItem& item : root.items)
        if (item.modal) return true;
    return false;
}

bool rootTakesInput(wy::ui::UiRoot& root) {
    return root.topInputWidget() != nullptr;
}

bool cursorOverInterface(uikit::WyuiInputLayer& layer, core::Vec2 cursorScreen, float viewScale) {
    // Written as "greater than zero" so that a NaN scale also falls back to 1.
    const float scale = viewScale > 0.0f ? viewScale : 1.0f;
    // Scaling comes before truncation: 10.5 at scale 2 gives 21, where truncating first would give
    // 20.
    return layer.isOverUi(windowCoordinate(cursorScreen.x * scale), windowCoordinate(cursorScreen.y * scale));
}

bool Editor::modalDialogOpen() const {
    // Without a runtime the answer is no; the short circuit keeps the null pointer from being
    // used.
    return uiRuntime != nullptr && anyModalItem(uiRuntime->uiRoot());
}

bool Editor::cursorOverUi() const {
    return uiRuntime != nullptr &&
           cursorOverInterface(uiRuntime->inputLayer(), cursor_pos_screen, settings.view_scale);
}

bool Editor::uiTakesInput() const {
    return uiRuntime != nullptr && rootTakesInput(uiRuntime->uiRoot());
}

} // namespace editor
