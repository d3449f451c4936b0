// The root's overlay stack as plain widget pointers, bottom first, for comparing with ElementsAre.
#pragma once

#include <vector>

#include "wyui/ui_root.h"

namespace wy::test {

inline std::vector<ui::Widget*> overlayStack(const ui::UiRoot& root) {
    std::vector<ui::Widget*> out;
    for (const ui::OverlayItem& item : root.items) out.push_back(item.widget.get());
    return out;
}

} // namespace wy::test
