// The widgets of a tree as tests look for them: every widget below a root through the containers a
// dialog is built from, depth first, and one of them by object name.
#pragma once

#include <string>
#include <vector>

#include "wyui/box_layout.h"
#include "wyui/dock_widget.h"
#include "wyui/form_layout.h"
#include "wyui/group_box.h"
#include "wyui/scroll_area.h"
#include "wyui/tool_bar.h"
#include "wyui/widget.h"
#include "wyui/window.h"

namespace wy::test {

// `w` and every widget below it in box and form layouts, tool bars, group boxes, windows, scroll areas
// and docks.
inline void collectWidgets(ui::Widget& w, std::vector<ui::Widget*>& out) {
    out.push_back(&w);
    if (auto* box = dynamic_cast<ui::BoxLayout*>(&w)) {
        for (const auto& c : box->children)
            if (c) collectWidgets(*c, out);
    } else if (auto* form = dynamic_cast<ui::FormLayout*>(&w)) {
        for (const auto& row : form->rows) {
            if (row.label) collectWidgets(*row.label, out);
            if (row.field) collectWidgets(*row.field, out);
        }
    } else if (auto* bar = dynamic_cast<ui::ToolBar*>(&w)) {
        for (const auto& item : bar->items)
            if (item.widget) collectWidgets(*item.widget, out);
    } else if (auto* group = dynamic_cast<ui::GroupBox*>(&w)) {
        if (group->content) collectWidgets(*group->content, out);
    } else if (auto* window = dynamic_cast<ui::Window*>(&w)) {
        if (window->content) collectWidgets(*window->content, out);
    } else if (auto* area = dynamic_cast<ui::ScrollArea*>(&w)) {
        if (area->widget()) collectWidgets(*area->widget(), out);
    } else if (auto* dock = dynamic_cast<ui::DockWidget*>(&w)) {
        if (dock->content) collectWidgets(*dock->content, out);
    }
}

// The first widget below `root` (depth first) named `objectName`, as a T; null when none or not a T.
template <class T>
T* findWidget(ui::Widget& root, const std::string& objectName) {
    std::vector<ui::Widget*> all;
    collectWidgets(root, all);
    for (ui::Widget* w : all)
        if (w->objectName == objectName) return dynamic_cast<T*>(w);
    return nullptr;
}

} // namespace wy::test
