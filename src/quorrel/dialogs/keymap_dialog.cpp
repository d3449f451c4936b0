// The shortcut reference table, its search and the keymap dialog.
#include "keymap_dialog.h"

#include "dialog_widgets.h"
#include "form_dialog.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/line_edit.h"
#include "wyui/scroll_area.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace editor {

namespace {

// Applied at every opening; the rules stay in the skin.
constexpr const char* kKeymapStyleSheet = "\n"
                                          "Label#key_heading   { color: #ffffff; }\n"
                                          "Label#key_combo     { color: #ffffff; }\n"
                                          "Label#key_action    { color: #eff0f1; }\n"
                                          "Label#key_scope     { color: #9aa0a6; }\n"
                                          "Label#key_hidden    { color: #d98b6a; }\n"
                                          "Label#key_menu      { color: #9aa0a6; }\n"
                                          "Label#key_empty     { color: #9aa0a6; }\n";

// Style units.
constexpr int kListMargin = 6;
constexpr int kListSpacing = 2;
constexpr int kRowSpacing = 8;
// The key column's width and the four list sizes below pass through stylePixels with the skin's UI
// scale before use, while the margin and the spacings are handed to the layouts as they stand.
constexpr int kKeyColumnWidth = 120;
constexpr int kListMinimumWidth = 620;
constexpr int kListMinimumHeight = 380;
// What the list keeps at least when the window is smaller than the dialog.
constexpr int kListFloorWidth = 200;
// Both floor values have to stay below the wished 620 by 380, or the list would have nothing to
// give up in a small window.
constexpr int kListFloorHeight = 60;
constexpr int kDialogSpacing = 6;
// Pixels.
constexpr int kAfterHeading = 2;
constexpr int kBetweenGroups = 10;

// Hands on the reference the catalog lookup gives, without copying. A caller that wants to change
// or extend the text has to make its own string first, as buildRow does for the description.
const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// The placement's tag key and its label's object name; null for Menu and for values outside the
// enumeration.
struct PlacementTag {
    const char* key;
    const char* objectName;
};

// The two pointers are either both set or both null, so a caller needs to test only the key.
// NotInMenu gets an object name of its own, which gives its tag a different colour from the other
// two.
PlacementTag placementTag(ShortcutPlacement placement) {
    switch (placement) {
    case ShortcutPlacement::ContextMenu:
        return {"key.in_context_menu", "key_menu"};
    case ShortcutPlacement::ToolShelf:
        return {"key.on_tool_shelf", "key_menu"};
    case ShortcutPlacement::NotInMenu:
        return {"key.not_in_menu", "key_hidden"};
    // Leaves the switch for the same null pair that a value outside the enumeration reaches.
    case ShortcutPlacement::Menu:
        break;
    }
    return {nullptr, nullptr};
}

// Lays out one row from left to right: keys, description, then the scope and the placement tag
// when there is something to say. "Ctrl+N" (Global, Menu) ends up with two labels, while "Delete"
// for the wire tool (WireTool, NotInMenu) gets all four.
std::shared_ptr<wy::ui::HBoxLayout> buildRow(const ShortcutEntry& entry, const wy::ui::Skin& skin) {
    auto row = std::make_shared<wy::ui::HBoxLayout>();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kRowSpacing);
    // A box grows down by default and would share the list's spare height with the closing stretch:
    // a short search result would spread over the whole area instead of staying at the top.
    row->verticalPolicy = wy::ui::SizePolicy::Fixed;

    // A fixed, minimum-width key column lines the descriptions up.
    auto keys = makeStyledLabel(entry.keys, "key_combo");
    // Only the width is given a lower bound; the 0 leaves the height to the label's own text.
    keys->minimumSize = {stylePixels(kKeyColumnWidth, skin.uiScale), 0};
    keys->horizontalPolicy = wy::ui::SizePolicy::Fixed;
    row->addWidget(keys, 0);

    // Copied, because the lookup returns a const reference and the experimental mark is appended
    // in place.
    std::string description = describeShortcut(entry.id);
    // The mark joins the description's own label and so shares its style. It is not part of what
    // filterShortcuts searches, which sees only the catalog text of the id.
    if (entry.experimental) description += "  " + text("key.experimental");
    auto action = makeStyledLabel(description, "key_action");
    // The description takes the row's spare width, which pushes the scope and the tag towards the
    // right edge.
    action->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    row->addWidget(action, 0);

    // Global rows carry no scope label, so a row without one reads as valid everywhere.
    if (isScoped(entry.scope))
        row->addWidget(makeStyledLabel(text(shortcutScopeKey(entry.scope)), "key_scope"), 0);
    const PlacementTag tag = placementTag(entry.placement);
    // Testing the key also keeps the null object name of an untagged placement away from
    // makeStyledLabel.
    if (tag.key != nullptr) row->addWidget(makeStyledLabel(text(tag.key), tag.objectName), 0);
    return row;
}

// The search field: Enter does nothing at all; every other key and every typed character refresh the
// list after the line edit has had them.
class FilterLineEdit : public wy::ui::LineEdit {
public:
    FilterLineEdit() = default;
    ~FilterLineEdit() override = default;

    // Called without arguments, so the receiver reads the field's text itself. It may stay empty,
    // in which case the field behaves as a line edit that ignores Enter.
    std::function<void()> onChanged;

    // The base class runs before the callback because the callback reads the text: the other way
    // round, the list would be filtered by the text as it was before a Backspace. Keys that leave
    // the text alone, such as a cursor movement, still cause a refresh with an unchanged query.
    void keyPress(const wy::ui::KeyEvent& event) override {
        if (event.key == wy::ui::Key::Enter) return;
        wy::ui::LineEdit::keyPress(event);
        if (onChanged) onChanged();
    }

    // Typed characters are delivered here and not only as key presses, so this path needs its own
    // refresh, again after the base class has taken the character.
    void textInput(const wy::ui::TextInputEvent& event) override {
        wy::ui::LineEdit::textInput(event);
        if (onChanged) onChanged();
    }
};

// The dialog's content: the search field and, below it, the scrolled list, which it returns (the dialog
// owns it).
wy::ui::ScrollArea* fillKeymapDialog(FormDialog& dialog) {
    // Kept as a pointer because the search closure below holds on to it and builds later lists
    // with it. The runtime's skin therefore has to outlive the dialog.
    wy::ui::Skin* skin = &dialog.runtime.skin();

    auto column = std::make_shared<wy::ui::VBoxLayout>();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kDialogSpacing);

    auto search = std::make_shared<FilterLineEdit>();
    search->placeholderText = text("key.search_placeholder");

    auto scroll = std::make_shared<wy::ui::ScrollArea>();
    // The list follows the size of the area, so a short one has spare height, which the stretch at
    // its end takes up.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(wy::ui::ScrollBarPolicy::AlwaysOff);
    // A bar that is shown permanently keeps the rows at one width; otherwise they would shift
    // whenever a search made the list short enough to fit.
    scroll->setVerticalScrollBarPolicy(wy::ui::ScrollBarPolicy::AlwaysOn);
    scroll->verticalScrollBar()->setArrowsVisible(false);
    // This is the wished size, computed once at opening. showKeymapDialog lets it shrink towards
    // the floor after the dialog is open.
    scroll->minimumSize = {stylePixels(kListMinimumWidth, skin->uiScale),
                           stylePixels(kListMinimumHeight, skin->uiScale)};
    // The field starts empty, so the first list is the whole table and needs no filtering.
    scroll->setWidget(buildShortcutList(shortcutTable(), *skin));

    // The field owns the closure and the dialog owns the field, so plain pointers cannot dangle (shared
    // ones would keep the field alive through itself).
    wy::ui::ScrollArea* area = scroll.get();
    FilterLineEdit* field = search.get();
    // Each refresh builds a complete new list, headings included, and puts it in place of the
    // previous one; no row is kept or updated. Passing describeShortcut makes the search look at
    // the descriptions the user sees, in the current language, and not at the catalog ids.
    search->onChanged = [area, field, skin] {
        area->setWidget(
            buildShortcutList(filterShortcuts(field->text, shortcutTable(), &describeShortcut), *skin));
    };

    // Straight into the form, not through addRow: no row becomes the initial focus.
    dialog.form->addRow(search);
    column->addWidget(scroll, 0);
    dialog.form->addRow(column);
    return area;
}

} // namespace

// Row order matters here, since the list starts a new heading whenever the category changes.
// Transform shows this: its editing rows follow Selection and its image rows follow Simulation, so
// the unfiltered list has two Transform headings. A row added away from its category's run would
// get a heading of its own in the same way. Neither keys nor ids are unique: "Delete" stands in
// two scopes, and "key.trace.toggle_image" is listed for two key ranges.
const std::vector<ShortcutEntry>& shortcutTable() {
    using C = ShortcutCategory;
    using S = ShortcutScope;
    using P = ShortcutPlacement;
    // A function-local static is built once, even when several threads make the first call
    // together, and callers may keep the reference until the program ends. Each initialiser
    // follows the field order of ShortcutEntry, with the scope before the category.
    static const std::vector<ShortcutEntry> table = {
        {"Ctrl+N", "key.file.new", S::Global, C::File, P::Menu, false},
        {"Ctrl+O", "key.file.open", S::Global, C::File, P::Menu, false},
        {"Ctrl+S", "key.file.save", S::Global, C::File, P::Menu, false},
        {"Ctrl+Shift+S", "key.file.save_as", S::Global, C::File, P::Menu, false},
        {"Ctrl+Q", "key.file.quit", S::Global, C::File, P::Menu, false},
        {"Ctrl+C", "key.edit.copy", S::SelectTool, C::Edit, P::Menu, false},
        {"Ctrl+V", "key.edit.paste", S::SelectTool, C::Edit, P::Menu, false},
        {"N", "key.edit.group_selection", S::SelectTool, C::Edit, P::Menu, false},
        {"Delete", "key.edit.delete_selection", S::SelectTool, C::Edit, P::ContextMenu, false},
        {"Delete", "key.edit.delete_hovered", S::WireTool, C::Edit, P::NotInMenu, false},
        {"Backspace", "key.edit.move_out", S::SelectTool, C::Edit, P::ContextMenu, false},
        {"Ctrl+Z", "key.edit.undo", S::Global, C::Edit, P::Menu, false},
        {"Ctrl+Shift+Z", "key.edit.redo", S::Global, C::Edit, P::Menu, false},
        {"A", "key.select.all", S::EditMode, C::Selection, P::Menu, false},
        {"Alt+A", "key.select.none", S::EditMode, C::Selection, P::Menu, false},
        {"Ctrl+I", "key.select.invert", S::EditMode, C::Selection, P::Menu, false},
        {"L", "key.select.linked", S::EditMode, C::Selection, P::ContextMenu, false},
        {"Ctrl+L", "key.select.linked_wire", S::EditMode, C::Selection, P::ContextMenu, false},
        {"G", "key.transform.move", S::EditMode, C::Transform, P::ContextMenu, false},
        {"Shift+D", "key.transform.duplicate", S::EditMode, C::Transform, P::ContextMenu, false},
        {"Shift+Left", "key.transform.rotate_ccw", S::EditMode, C::Transform, P::ContextMenu, false},
        {"Shift+Right", "key.transform.rotate_cw", S::EditMode, C::Transform, P::ContextMenu, false},
        {"X", "key.transform.axis_x", S::Operator, C::Transform, P::NotInMenu, false},
        {"Y", "key.transform.axis_y", S::Operator, C::Transform, P::NotInMenu, false},
        {"Escape", "key.transform.cancel", S::Operator, C::Transform, P::NotInMenu, false},
        {"B", "key.tool.select_box", S::Global, C::Tools, P::ToolShelf, false},
        {"W", "key.tool.wire", S::Global, C::Tools, P::ToolShelf, false},
        {"C", "key.tool.component", S::Global, C::Tools, P::ToolShelf, false},
        {"Shift+A", "key.tool.add_menu", S::Global, C::Tools, P::Menu, false},
        {"1-9", "key.trace.layer_wire", S::WireTool, C::Tracing, P::NotInMenu, false},
        {"1-9", "key.trace.layer_selection", S::SelectTool, C::Tracing, P::NotInMenu, false},
        {"Shift+0-9", "key.trace.toggle_image", S::Global, C::Tracing, P::NotInMenu, false},
        {"Num 0-9", "key.trace.toggle_image", S::Global, C::Tracing, P::NotInMenu, false},
        {"F", "key.trace.net_to_layer", S::WireTool, C::Tracing, P::NotInMenu, false},
        {"V", "key.trace.toggle_contact", S::WireTool, C::Tracing, P::NotInMenu, false},
        {"H", "key.trace.hide_other_colors", S::Global, C::Tracing, P::NotInMenu, false},
        {"Num /", "key.view.fit", S::Global, C::View, P::Menu, false},
        {"Shift+C", "key.view.centre", S::Global, C::View, P::Menu, false},
        {"Num +", "key.view.zoom_in", S::Global, C::View, P::Menu, false},
        {"Num -", "key.view.zoom_out", S::Global, C::View, P::Menu, false},
        {"Shift+B", "key.view.zoom_region", S::Global, C::View, P::Menu, false},
        {"Arrows", "key.view.pan", S::Global, C::View, P::Menu, false},
        {"Space+Drag", "key.view.pan_mouse", S::Global, C::View, P::NotInMenu, false},
        {"Num .", "key.view.toggle_component_text", S::Global, C::View, P::Menu, false},
        {"Num *", "key.view.toggle_component_id", S::Global, C::View, P::Menu, false},
        {"F2", "key.view.toggle_smoothing", S::Global, C::View, P::NotInMenu, false},
        {"F1", "key.sim.toggle", S::Global, C::Simulation, P::NotInMenu, false},
        {"Shift+F1", "key.sim.toggle_lua", S::Global, C::Simulation, P::NotInMenu, false},
        {"Ctrl+F1", "key.sim.lua_choose_script", S::Global, C::Simulation, P::NotInMenu, false},
        {"Space", "key.sim.step", S::Simulation, C::Simulation, P::NotInMenu, false},
        {"1-9, Num 1-9", "key.sim.inputs_digits", S::Simulation, C::Simulation, P::NotInMenu, false},
        {"A-Z", "key.sim.inputs_letters", S::Simulation, C::Simulation, P::NotInMenu, false},
        {"G", "key.image.move", S::ImageTransform, C::Transform, P::NotInMenu, false},
        {"S", "key.image.scale", S::ImageTransform, C::Transform, P::NotInMenu, false},
        {"Arrows", "key.image.nudge", S::ImageTransform, C::Transform, P::NotInMenu, false},
        {"Tab", "key.image.values", S::ImageTransform, C::Transform, P::NotInMenu, false},
        {"Enter", "key.image.commit", S::ImageTransform, C::Transform, P::NotInMenu, false},
        {"Escape", "key.image.cancel", S::ImageTransform, C::Transform, P::NotInMenu, false},
        {"`", "key.panel.console", S::Window, C::Panels, P::Menu, false},
        {"Escape", "key.panel.console_close", S::Window, C::Panels, P::NotInMenu, false},
        {"F10", "key.panel.analyzer_fullscreen", S::Window, C::Panels, P::Menu, false},
        {"F11", "key.panel.fullscreen", S::Window, C::Panels, P::Menu, false},
        {"F12", "key.panel.sim_fullscreen", S::Window, C::Panels, P::Menu, false},
    };
    return table;
}

// The result is a string literal, so it can be kept without copying. It is a catalog key and not
// display text; buildShortcutList looks it up for the heading.
const char* shortcutCategoryKey(ShortcutCategory category) {
    switch (category) {
    case ShortcutCategory::File:
        return "key.cat.file";
    case ShortcutCategory::Edit:
        return "key.cat.edit";
    case ShortcutCategory::Selection:
        return "key.cat.selection";
    case ShortcutCategory::Transform:
        return "key.cat.transform";
    case ShortcutCategory::Tools:
        return "key.cat.tools";
    case ShortcutCategory::Tracing:
        return "key.cat.tracing";
    case ShortcutCategory::View:
        return "key.cat.view";
    case ShortcutCategory::Simulation:
        return "key.cat.simulation";
    case ShortcutCategory::Panels:
        return "key.cat.panels";
    }
    return "key.cat.edit";
}

// Global has a key as well, although buildRow asks only for scopes that pass isScoped.
const char* shortcutScopeKey(ShortcutScope scope) {
    switch (scope) {
    case ShortcutScope::Global:
        return "key.scope.global";
    case ShortcutScope::EditMode:
        return "key.scope.edit_mode";
    case ShortcutScope::SelectTool:
        return "key.scope.select_tool";
    case ShortcutScope::WireTool:
        return "key.scope.wire_tool";
    case ShortcutScope::Operator:
        return "key.scope.operator";
    case ShortcutScope::ImageTransform:
        return "key.scope.image_transform";
    case ShortcutScope::Simulation:
        return "key.scope.simulation";
    case ShortcutScope::Window:
        return "key.scope.window";
    }
    return "key.scope.global";
}

// A plain comparison, so a value outside the enumeration counts as scoped, and its row would show
// the fallback label from shortcutScopeKey.
bool isScoped(ShortcutScope scope) {
    return scope != ShortcutScope::Global;
}

std::string lowerCase(const std::string& text) {
    // The parameter hides the catalog helper of the same name within this function. Working on a
    // copy leaves the caller's string, often a table entry, untouched.
    std::string lowered = text;
    // Not tolower: a process locale could lower bytes beyond ASCII and split UTF-8 sequences.
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The length never changes, as one byte replaces one byte: "Ctrl+Shift+S" becomes
    // "ctrl+shift+s". Capitals beyond ASCII stay as they are, so the search finds them only when
    // they are typed in the same case.
    return lowered;
}

// A plain substring search without ranking. The query "f1" matches, by key text, F1, Shift+F1,
// Ctrl+F1, F10, F11 and F12 but not F2, and rows whose description contains "f1" would join them
// in table order.
std::vector<ShortcutEntry> filterShortcuts(const std::string& query, const std::vector<ShortcutEntry>& table,
                                           const std::string& (*describe)(const std::string&)) {
    // An empty needle would be found in every row anyway; returning here gives the same rows
    // without lowering any text.
    if (query.empty()) return table;
    // The query is lowered once for the whole run, while each row's texts are lowered as they are
    // compared.
    const std::string needle = lowerCase(query);
    std::vector<ShortcutEntry> matches;
    for (const ShortcutEntry& entry : table) {
        // The key text is tried first, so the description is looked up only for rows it did not
        // match. The null test has to stand before the call through the pointer.
        if (lowerCase(entry.keys).find(needle) != std::string::npos ||
            (describe != nullptr && lowerCase(describe(entry.id)).find(needle) != std::string::npos))
            matches.push_back(entry);
    }
    // When nothing matched this is empty, which buildShortcutList turns into its "no match" line.
    return matches;
}

// Rows and search both get their descriptions here, so what can be found is what is shown. Nothing
// is cached on this side: each call asks the catalog again.
const std::string& describeShortcut(const std::string& id) {
    return core::I18n::instance().lookup(id);
}

std::shared_ptr<wy::ui::Label> makeStyledLabel(const std::string& text_, const char* objectName) {
    auto label = std::make_shared<wy::ui::Label>(text_);
    label->objectName = objectName;
    // The style rules are chosen by the name, which is set only after construction, so a layout
    // worked out before that is discarded.
    label->invalidateLayout();
    return label;
}

// Makes a new layout at each call and keeps no reference to the rows, whose texts go into the
// labels. The vector may therefore be a temporary, as it is in the search closure.
std::shared_ptr<wy::ui::VBoxLayout> buildShortcutList(const std::vector<ShortcutEntry>& rows,
                                                      const wy::ui::Skin& skin) {
    auto list = std::make_shared<wy::ui::VBoxLayout>();
    list->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
    list->setSpacing(kListSpacing);
    if (rows.empty()) {
        list->addWidget(makeStyledLabel(text("key.no_match"), "key_empty"), 0);
    } else {
        // Runs are not merged: a category that comes back gets its heading again.
        for (std::size_t i = 0; i < rows.size();) {
            // The outer loop has no step of its own. The row read here always matches its own
            // category, so the inner loop moves on by at least one row and the outer one must end.
            const ShortcutCategory category = rows[i].category;
            list->addWidget(makeStyledLabel(text(shortcutCategoryKey(category)), "key_heading"), 0);
            list->addSpacing(kAfterHeading);
            for (; i < rows.size() && rows[i].category == category; ++i)
                list->addWidget(buildRow(rows[i], skin), 0);
            // The gap goes only between two runs. With rows File, File, Edit the first run ends at
            // index 2 and a gap follows; the second ends at 3, the row count, and none is added.
            if (i < rows.size()) list->addSpacing(kBetweenGroups);
        }
    }
    list->addStretch(1);
    return list;
}

// The order of the steps counts: the style rules come first so that they are in place for the
// labels, the content and the button are added before opening, and the fitting and the focus
// change act on the open dialog.
std::shared_ptr<FormDialog> showKeymapDialog(uikit::WyuiRuntime& runtime) {
    runtime.skin().applyStyleSheet(kKeymapStyleSheet, nullptr);
    auto dialog = std::make_shared<FormDialog>(text("help.shortcuts"), runtime);
    // The pointer is borrowed from the dialog, which the shared pointer above keeps alive while
    // the list is fitted.
    wy::ui::ScrollArea* list = fillKeymapDialog(*dialog);
    dialog->addAcceptButton(text("common.close"));
    dialog->open();
    // The list's minimum is a wish: in a smaller window it gives way down to a few rows.
    fitWishedAreaToRoot(*dialog, *list,
                        {stylePixels(kListFloorWidth, runtime.skin().uiScale),
                         stylePixels(kListFloorHeight, runtime.skin().uiScale)});
    // The root gives a new window's first control, the search field, the focus; typing reaches the
    // field only once the user has picked it.
    runtime.uiRoot().setFocus(nullptr);
    return dialog;
}

} // namespace editor
