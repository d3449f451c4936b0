// The options panel of a picker as tests read and tick it: its check boxes by label, in order.
#pragma once

#include "wyui/check_box.h"
#include "wyui/file_dialog.h"
#include "wyui/group_box.h"
#include "wyui_test/widget_tree.h"

#include <ostream>
#include <string>
#include <vector>

namespace quorrel_test {

struct OptionRow {
    std::string label;
    bool checked = false;
    friend bool operator==(const OptionRow&, const OptionRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const OptionRow& row) {
        return out << '"' << row.label << "\" " << (row.checked ? "ticked" : "unticked");
    }
};

// Every check box below the picker's extra widget, depth first.
inline std::vector<wy::ui::CheckBox*> optionBoxes(wy::ui::FileDialog& picker) {
    std::vector<wy::ui::CheckBox*> boxes;
    if (!picker.extraWidget) return boxes;
    std::vector<wy::ui::Widget*> all;
    wy::test::collectWidgets(*picker.extraWidget, all);
    for (wy::ui::Widget* w : all)
        if (auto* box = dynamic_cast<wy::ui::CheckBox*>(w)) boxes.push_back(box);
    return boxes;
}

inline std::vector<OptionRow> optionRows(wy::ui::FileDialog& picker) {
    std::vector<OptionRow> rows;
    for (wy::ui::CheckBox* box : optionBoxes(picker)) rows.push_back({box->text, box->checked});
    return rows;
}

// The box with that label; null when there is none.
inline wy::ui::CheckBox* optionBox(wy::ui::FileDialog& picker, const std::string& label) {
    for (wy::ui::CheckBox* box : optionBoxes(picker))
        if (box->text == label) return box;
    return nullptr;
}

// The title of the group box the panel is; a marker text when the panel is something else.
inline std::string optionsTitle(wy::ui::FileDialog& picker) {
    auto* group = dynamic_cast<wy::ui::GroupBox*>(picker.extraWidget.get());
    return group ? group->title : std::string("(no group box)");
}

} // namespace quorrel_test
