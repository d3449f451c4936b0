// The shortcut reference: the program's fixed table of keyboard shortcuts, its search and the keymap
// dialog that lists it grouped under category headings.
//
// The table documents the keys; nothing handles a key through it (the editor, the tools and the panels
// read their keys themselves, and the menu bar writes its own hints).
//
// Index: the row record and its enumerations · the table and its keys · search · the list · dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/box_layout.h"
#include "wyui/label.h"

namespace uikit {
class WyuiRuntime;
}

namespace wy::ui {
class Skin;
}

namespace editor {

class FormDialog;

// ---- the row record ----------------------------------------------------------------------------------

// The heading a row is listed under.
enum class ShortcutCategory : std::int32_t {
    File = 0,
    Edit = 1,
    Selection = 2,
    Transform = 3,
    Tools = 4,
    Tracing = 5,
    View = 6,
    Simulation = 7,
    Panels = 8,
};

// Where the key acts; every scope but Global is named on the row.
enum class ShortcutScope : std::int32_t {
    Global = 0,
    EditMode = 1,
    SelectTool = 2,
    WireTool = 3,
    Operator = 4,
    ImageTransform = 5,
    Simulation = 6,
    Window = 7,
};

// Where else the command is offered; every placement but Menu gets a tag on the row.
enum class ShortcutPlacement : std::int32_t {
    Menu = 0,
    ContextMenu = 1,
    ToolShelf = 2,
    NotInMenu = 3,
};

// One row of the reference. Fields in this order.
struct ShortcutEntry {
    std::string keys; // as shown, never translated ("Ctrl+Shift+S", "Num /")
    std::string id;   // catalog key of the description ("key.file.save_as")
    ShortcutScope scope = ShortcutScope::Global;
    ShortcutCategory category = ShortcutCategory::Edit;
    ShortcutPlacement placement = ShortcutPlacement::Menu;
    bool experimental = false; // appends the "key.experimental" text to the description
};

// ---- the table and its keys --------------------------------------------------------------------------

// The 63 rows in display order, built on the first call and never changed.
const std::vector<ShortcutEntry>& shortcutTable();

// Catalog key of a category's heading; "key.cat.edit" for a value outside the enumeration.
const char* shortcutCategoryKey(ShortcutCategory category);
// Catalog key of a scope's label; "key.scope.global" for a value outside the enumeration.
const char* shortcutScopeKey(ShortcutScope scope);
// True for every scope but Global.
bool isScoped(ShortcutScope scope);

// ---- search ------------------------------------------------------------------------------------------

// The text with the 26 ASCII capitals lowered; every other byte as it is.
std::string lowerCase(const std::string& text);

// Copies of the rows, in table order, whose key text or (with `describe`, which may be null) whose
// description contains the query, without regard to ASCII case. The query is not trimmed; an empty
// one keeps every row.
std::vector<ShortcutEntry> filterShortcuts(const std::string& query, const std::vector<ShortcutEntry>& table,
                                           const std::string& (*describe)(const std::string&));

// The catalog text of a row id in the current language; the dialog's describe function.
const std::string& describeShortcut(const std::string& id);

// ---- the list ----------------------------------------------------------------------------------------

// A label showing the text whose object name selects its style rules ("Label#" + name).
std::shared_ptr<wy::ui::Label> makeStyledLabel(const std::string& text, const char* objectName);

// The rows under a heading per run of one category (a category met again gets a heading again), each
// row its key, description, scope label and placement tag; the skin gives the UI scale of the key
// column. An empty list holds the "key.no_match" line. A final stretch keeps a short list at the top.
std::shared_ptr<wy::ui::VBoxLayout> buildShortcutList(const std::vector<ShortcutEntry>& rows,
                                                      const wy::ui::Skin& skin);

// ---- dialog ------------------------------------------------------------------------------------------

// Applies the keymap's style rules to the runtime's skin, then builds and opens the dialog: a search
// field over the scrolled list, refreshed on every key, and a close button. Nothing has the focus on
// opening. The caller may drop the result: the root keeps the open dialog.
std::shared_ptr<FormDialog> showKeymapDialog(uikit::WyuiRuntime& runtime);

} // namespace editor
