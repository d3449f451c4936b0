// The shortcut reference: the table, its keys, the search, the grouped list and the keymap dialog on the
// panel test kit, typed into through the input router.
#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"

#include "form_dialog.h"
#include "keymap_dialog.h"

#include "platform/key_codes.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"
#include "wyui/scroll_area.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using editor::ShortcutCategory;
using editor::ShortcutEntry;
using editor::ShortcutPlacement;
using editor::ShortcutScope;

// Keeps order and duplicates, so comparing two results also checks the order of the rows and how
// often a key appears.
std::vector<std::string> keysOf(const std::vector<ShortcutEntry>& rows) {
    std::vector<std::string> keys;
    for (const ShortcutEntry& row : rows) keys.push_back(row.keys);
    return keys;
}

// The list's children as tokens: "heading <text>", "gap <pixels>", "row <keys>", "empty <text>",
// "stretch".
std::vector<std::string> tokens(const wy::ui::VBoxLayout& list) {
    // One string per child, in child order, lets a test compare the whole structure of a list in a
    // single expectation.
    std::vector<std::string> out;
    for (const auto& child : list.children) {
        if (auto label = std::dynamic_pointer_cast<wy::ui::Label>(child)) {
            // A label with another object name becomes "? " plus its text, so an unexpected label
            // makes the comparison fail instead of being skipped.
            const char* kind = label->objectName == "key_heading" ? "heading "
                               : label->objectName == "key_empty" ? "empty "
                                                                  : "? ";
            out.push_back(kind + label->text);
        } else if (auto row = std::dynamic_pointer_cast<wy::ui::HBoxLayout>(child)) {
            // The key label is expected as the first child of a row. A different widget there
            // gives "row ?", and a row without children throws from at().
            auto keys = std::dynamic_pointer_cast<wy::ui::Label>(row->children.at(0));
            out.push_back("row " + (keys ? keys->text : std::string("?")));
        } else if (child->horizontalPolicy == wy::ui::SizePolicy::Expanding) {
            // Stretch and gap are both told apart from the rest by being neither label nor row.
            // The Expanding horizontal policy marks the stretch, and what is left counts as a gap
            // with its preferred height.
            out.push_back("stretch");
        } else {
            out.push_back("gap " + std::to_string(child->preferredSize.height));
        }
    }
    return out;
}

std::vector<std::string> headings(const wy::ui::VBoxLayout& list) {
    std::vector<std::string> out;
    // Searching from position 0 only makes rfind a starts-with test, and 8 is the length of
    // "heading " with its space.
    for (const std::string& token : tokens(list))
        if (token.rfind("heading ", 0) == 0) out.push_back(token.substr(8));
    return out;
}

// --- the table ---------------------------------------------------------------------------------------

TEST(ShortcutTable, RowsThatMatter) {
    const std::vector<ShortcutEntry>& table = editor::shortcutTable();
    // An assertion, since the fixed indices below reach up to 62.
    ASSERT_EQ(table.size(), 63u);
    // Compares addresses, not contents: two calls must give the same object.
    EXPECT_EQ(&table, &editor::shortcutTable()) << "built once";
    EXPECT_EQ(table[0].keys, "Ctrl+N");
    EXPECT_EQ(table[0].id, "key.file.new");
    // Rows 31 and 32 share one id under different keys, so an id does not identify a single row.
    EXPECT_EQ(table[31].id, "key.trace.toggle_image");
    EXPECT_EQ(table[31].keys, "Shift+0-9");
    EXPECT_EQ(table[32].id, "key.trace.toggle_image");
    EXPECT_EQ(table[32].keys, "Num 0-9");
    EXPECT_EQ(table[58].keys, "`");
    EXPECT_EQ(table[58].id, "key.panel.console");
    EXPECT_EQ(table[58].scope, ShortcutScope::Window);
    EXPECT_EQ(table[62].keys, "F12");
    // The image rows are Transform rows standing after the simulation rows.
    EXPECT_EQ(table[52].id, "key.image.move");
    // The category returns here after other groups, which is why the list built from this table
    // has two Transform headings.
    EXPECT_EQ(table[52].category, ShortcutCategory::Transform);
    EXPECT_EQ(table[52].scope, ShortcutScope::ImageTransform);
    EXPECT_EQ(table[9].placement, ShortcutPlacement::NotInMenu);
    EXPECT_EQ(table[25].placement, ShortcutPlacement::ToolShelf);
    for (const ShortcutEntry& row : table) EXPECT_FALSE(row.experimental) << row.id;
}

TEST(ShortcutTable, CategoryAndScopeKeysWithTheirFallbacks) {
    // Values 0 to 8 are the categories. 9 and -1 lie just outside on either side and must fall
    // back to the edit key.
    const std::vector<std::pair<int, const char*>> categories = {
        {0, "key.cat.file"},   {1, "key.cat.edit"},    {2, "key.cat.selection"}, {3, "key.cat.transform"},
        {4, "key.cat.tools"},  {5, "key.cat.tracing"}, {6, "key.cat.view"},      {7, "key.cat.simulation"},
        {8, "key.cat.panels"}, {9, "key.cat.edit"},    {-1, "key.cat.edit"},
    };
    for (const auto& [value, key] : categories) {
        SCOPED_TRACE(value);
        EXPECT_STREQ(editor::shortcutCategoryKey(static_cast<ShortcutCategory>(value)), key);
    }
    // Scopes run from 0 to 7, and the values outside that range fall back to the global key.
    const std::vector<std::pair<int, const char*>> scopes = {
        {0, "key.scope.global"},     {1, "key.scope.edit_mode"}, {2, "key.scope.select_tool"},
        {3, "key.scope.wire_tool"},  {4, "key.scope.operator"},  {5, "key.scope.image_transform"},
        {6, "key.scope.simulation"}, {7, "key.scope.window"},    {8, "key.scope.global"},
        {-3, "key.scope.global"},
    };
    for (const auto& [value, key] : scopes) {
        SCOPED_TRACE(value);
        EXPECT_STREQ(editor::shortcutScopeKey(static_cast<ShortcutScope>(value)), key);
        // Anything but 0 counts as scoped, even a value out of range. So 8 gets the text key of
        // the global scope and is still scoped, which RowBoxes relies on for its last case.
        EXPECT_EQ(editor::isScoped(static_cast<ShortcutScope>(value)), value != 0);
    }
}

TEST(ShortcutTable, EveryTextHasAnEnglishText) {
    std::map<std::string, std::string> table;
    std::string error;
    // On failure the reader's error text is added to the message, and the test stops because there
    // is nothing to look up.
    ASSERT_TRUE(core::readCatalogCsv(std::string(QUORREL_SOURCE_DIR) + "/assets/lang/en.csv", table, &error))
        << error;
    std::vector<std::string> keys = {"key.in_context_menu", "key.on_tool_shelf", "key.not_in_menu",
                                     "key.experimental",    "key.no_match",      "key.search_placeholder",
                                     "help.shortcuts",      "common.close"};
    // Both loops include their upper bound and cover the valid values only: nine categories here
    // and eight scopes below. A new enum value needs its bound raised to be covered.
    for (int v = 0; v <= 8; ++v)
        keys.push_back(editor::shortcutCategoryKey(static_cast<ShortcutCategory>(v)));
    for (int v = 0; v <= 7; ++v) keys.push_back(editor::shortcutScopeKey(static_cast<ShortcutScope>(v)));
    for (const ShortcutEntry& row : editor::shortcutTable()) keys.push_back(row.id);
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        // Has to come before the lookup by operator[], which would insert an empty text for an
        // absent key and blur absent with empty.
        ASSERT_TRUE(table.count(key));
        EXPECT_FALSE(table[key].empty());
    }
}

// --- search --------------------------------------------------------------------------------------------

TEST(ShortcutSearch, LowerCaseChangesTheAsciiCapitalsOnly) {
    // Starts at 1 to leave out the zero byte, which gives 255 bytes covering the remaining values,
    // including those above 127.
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string lowered = editor::lowerCase(all);
    ASSERT_EQ(lowered.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Compared as unsigned, because char may be signed and bytes above 127 would then be
        // negative. For the capitals 32 is added, so 'A' (65) becomes 'a' (97).
        const unsigned char c = static_cast<unsigned char>(all[i]);
        const unsigned char expected = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
        EXPECT_EQ(static_cast<unsigned char>(lowered[i]), expected) << "byte " << int(c);
    }
    // The literal is split because a hex escape takes all hex digits that follow: B and E would
    // otherwise be read as part of \x9C.
    EXPECT_EQ(editor::lowerCase("\xC3\x9C"
                                "BER"),
              "\xC3\x9C"
              "ber")
        << "UTF-8 stays as it is";
}

// Without a catalog every description is its id.
TEST(ShortcutSearch, QueriesOverKeysAndIds) {
    struct Case {
        std::string query;
        std::vector<std::string> keys;
    };
    // Shared by the lower-case and upper-case query, which must find the same twelve rows in the
    // same order.
    const std::vector<std::string> ctrl = {"Ctrl+N",       "Ctrl+O", "Ctrl+S", "Ctrl+Shift+S",
                                           "Ctrl+Q",       "Ctrl+C", "Ctrl+V", "Ctrl+Z",
                                           "Ctrl+Shift+Z", "Ctrl+I", "Ctrl+L", "Ctrl+F1"};
    // Each query is looked for inside the keys and the description, ignoring ASCII case. With its
    // leading space, " num" leaves only the row where a blank stands before Num, and "escape"
    // returns three rows because equal keys are not merged.
    const std::vector<Case> cases = {
        {"num", {"Num 0-9", "Num /", "Num +", "Num -", "Num .", "Num *", "1-9, Num 1-9"}}, // table order
        {"NUM", {"Num 0-9", "Num /", "Num +", "Num -", "Num .", "Num *", "1-9, Num 1-9"}},
        {"ctrl+", ctrl},
        {"CTRL+", ctrl},
        {" num", {"1-9, Num 1-9"}}, // not trimmed
        {"escape", {"Escape", "Escape", "Escape"}},
        {"toggle_image", {"Shift+0-9", "Num 0-9"}}, // through the description of both rows
        {"`", {"`"}},
        {"zzz", {}},
    };
    const auto& table = editor::shortcutTable();
    for (const Case& c : cases) {
        // The quotes make a leading blank in the query visible in a failure message.
        SCOPED_TRACE("\"" + c.query + "\"");
        EXPECT_EQ(keysOf(editor::filterShortcuts(c.query, table, &editor::describeShortcut)), c.keys);
    }
    // An empty query lets the whole table through, with or without a description function.
    EXPECT_EQ(editor::filterShortcuts("", table, &editor::describeShortcut).size(), 63u);
    EXPECT_EQ(keysOf(editor::filterShortcuts("", table, nullptr)), keysOf(table)) << "a copy in table order";
    // The same query finds two rows in the cases above, so those matches come from the description
    // and not from the keys.
    EXPECT_TRUE(editor::filterShortcuts("toggle_image", table, nullptr).empty()) << "keys only";
    // Whole rows are copied, not just their keys.
    const auto rows = editor::filterShortcuts("F12", table, nullptr);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "key.panel.sim_fullscreen");
    EXPECT_EQ(rows[0].scope, ShortcutScope::Window);
}

TEST(ShortcutSearch, ADescriptionInTheCurrentLanguageFindsItsRow) {
    // The row has a text in both languages, but "xx" is the current one. The English text is there
    // to show that it is not searched.
    quorrel_test::ScopedCatalog catalog({{"en", {{"key.view.pan_mouse", "Pan with the mouse"}}},
                                         {"xx",
                                          {{"key.view.pan_mouse", "\xC3\x9C"
                                                                  "berblick ziehen"}}}},
                                        "xx");
    const auto& table = editor::shortcutTable();
    // Both sides are lowered: the capitals in the query match "ziehen" in the description.
    EXPECT_EQ(keysOf(editor::filterShortcuts("ZIEHEN", table, &editor::describeShortcut)),
              std::vector<std::string>{"Space+Drag"});
    // The first two bytes are equal on both sides and only the ASCII part is lowered, so this
    // query matches the start of the description.
    EXPECT_EQ(keysOf(editor::filterShortcuts("\xC3\x9C"
                                             "BER",
                                             table, &editor::describeShortcut)),
              std::vector<std::string>{"Space+Drag"});
    // The small umlaut is C3 BC and the capital in the description is C3 9C. Lowering leaves both
    // alone, so they differ in the second byte and nothing is found.
    EXPECT_TRUE(editor::filterShortcuts("\xC3\xBC"
                                        "ber",
                                        table, &editor::describeShortcut)
                    .empty())
        << "bytes beyond ASCII compare exactly";
    EXPECT_TRUE(editor::filterShortcuts("mouse", table, &editor::describeShortcut).empty())
        << "the current language, not English";
}

// --- the list --------------------------------------------------------------------------------------------

class ShortcutList : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so a UI scale set on this skin does not carry
    // over to the next one.
    quorrel_test::PanelKit kit;
};

TEST_F(ShortcutList, TheWholeTableUnderTenHeadings) {
    quorrel_test::ScopedCatalog catalog(std::string(QUORREL_SOURCE_DIR) + "/assets/lang", "en");
    const auto list = editor::buildShortcutList(editor::shortcutTable(), kit.skin);
    // Ten headings for nine categories: a group is a run of neighbouring rows with the same
    // category, so Transform, which appears in two separate runs, gets two headings.
    EXPECT_EQ(headings(*list),
              (std::vector<std::string>{"File", "Edit", "Selection", "Transform", "Tools", "Tracing", "View",
                                        "Simulation", "Transform", "Panels"}));
    const std::vector<std::string> all = tokens(*list);
    // Margins and spacing in style units.
    EXPECT_EQ(list->margins.left, 6);
    EXPECT_EQ(list->margins.bottom, 6);
    EXPECT_EQ(list->spacing, 2);
    // The first group and the start of the second; a fixed stretch at the end.
    ASSERT_GE(all.size(), 10u);
    // The five File rows sit between a gap of 2 under their heading and a gap of 10 before the
    // next group. Iterating to begin() + 10 needs the size assertion above.
    EXPECT_EQ(
        std::vector<std::string>(all.begin(), all.begin() + 10),
        (std::vector<std::string>{"heading File", "gap 2", "row Ctrl+N", "row Ctrl+O", "row Ctrl+S",
                                  "row Ctrl+Shift+S", "row Ctrl+Q", "gap 10", "heading Edit", "gap 2"}));
    EXPECT_EQ(all.back(), "stretch");
    EXPECT_EQ(all[all.size() - 2], "row F12") << "no gap after the last group";
    EXPECT_EQ(list->children.back()->stretch, 1);
    std::size_t rows = 0;
    // The comparison yields 0 or 1, so the sum counts the row tokens. All 63 rows must appear,
    // none dropped at a group boundary.
    for (const std::string& token : all) rows += token.rfind("row ", 0) == 0;
    EXPECT_EQ(rows, 63u);
}

TEST_F(ShortcutList, RowBoxes) {
    struct Case {
        ShortcutEntry entry;
        std::vector<std::pair<std::string, std::string>> labels; // object name, text
    };
    // No catalog is loaded, so every label shows its text key. A Global scope adds no scope label
    // and a Menu placement no tag, while an experimental row gets the extra text after two blanks
    // in its action label.
    const std::vector<Case> cases = {
        {{"Ctrl+S", "key.file.save", ShortcutScope::Global, ShortcutCategory::File, ShortcutPlacement::Menu,
          false},
         {{"key_combo", "Ctrl+S"}, {"key_action", "key.file.save"}}},
        {{"L", "key.select.linked", ShortcutScope::EditMode, ShortcutCategory::Selection,
          ShortcutPlacement::ContextMenu, false},
         {{"key_combo", "L"},
          {"key_action", "key.select.linked"},
          {"key_scope", "key.scope.edit_mode"},
          {"key_menu", "key.in_context_menu"}}},
        {{"B", "key.tool.select_box", ShortcutScope::Global, ShortcutCategory::Tools,
          ShortcutPlacement::ToolShelf, false},
         {{"key_combo", "B"}, {"key_action", "key.tool.select_box"}, {"key_menu", "key.on_tool_shelf"}}},
        {{"F2", "key.view.toggle_smoothing", ShortcutScope::Window, ShortcutCategory::View,
          ShortcutPlacement::NotInMenu, true},
         {{"key_combo", "F2"},
          {"key_action", "key.view.toggle_smoothing  key.experimental"},
          {"key_scope", "key.scope.window"},
          {"key_hidden", "key.not_in_menu"}}},
        // Out of range: the fallback scope is Global (no label) and no tag.
        {{"Q", "key.x", static_cast<ShortcutScope>(12), ShortcutCategory::Edit,
          static_cast<ShortcutPlacement>(7), false},
         {{"key_combo", "Q"}, {"key_action", "key.x"}, {"key_scope", "key.scope.global"}}},
    };
    for (const float scale : {1.0f, 2.0f, 1.5f}) {
        // The scale is set before the list is built, because the key column's width is worked out
        // from it during building.
        kit.skin.setUiScale(scale);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.entry.id + " at " + std::to_string(scale));
            // A list of one entry keeps the row at index 2: heading, gap, row, stretch, with no
            // closing gap since no group follows.
            const auto list = editor::buildShortcutList({c.entry}, kit.skin);
            ASSERT_EQ(list->children.size(), 4u); // heading, gap, row, stretch
            auto row = std::dynamic_pointer_cast<wy::ui::HBoxLayout>(list->children[2]);
            ASSERT_TRUE(row);
            // Spacing stays 8 at all three scales because it is held in style units, unlike the
            // key column's width below, which is in pixels.
            EXPECT_EQ(row->spacing, 8);
            EXPECT_EQ(row->margins.left, 0);
            std::vector<std::pair<std::string, std::string>> labels;
            for (const auto& child : row->children) {
                auto label = std::dynamic_pointer_cast<wy::ui::Label>(child);
                ASSERT_TRUE(label);
                labels.emplace_back(label->objectName, label->text);
            }
            // Compares names, texts and order together, so a label too many or one missing fails
            // as well.
            EXPECT_EQ(labels, c.labels);
            const auto& keys = row->children[0];
            // Adding 0.5 before the cast rounds to the nearest pixel: 120 at scale 1, 180 at 1.5
            // and 240 at 2.
            EXPECT_EQ(keys->minimumSize.width, static_cast<int>(120.0f * scale + 0.5f));
            EXPECT_EQ(keys->minimumSize.height, 0);
            // A fixed key column beside an expanding action label lets the actions of different
            // rows start at the same x, and the action takes the spare width.
            EXPECT_EQ(keys->horizontalPolicy, wy::ui::SizePolicy::Fixed);
            EXPECT_EQ(row->children[1]->horizontalPolicy, wy::ui::SizePolicy::Expanding);
        }
    }
}

TEST_F(ShortcutList, AnEmptyListHoldsTheNoMatchLine) {
    const auto list = editor::buildShortcutList({}, kit.skin);
    // With no entries there is neither heading nor gap, just the message and the stretch. The text
    // is the bare key because no catalog is loaded.
    EXPECT_EQ(tokens(*list), (std::vector<std::string>{"empty key.no_match", "stretch"}));
}

TEST(StyledLabel, NamedAndDirty) {
    const auto label = editor::makeStyledLabel("Ctrl+S", "key_combo");
    EXPECT_EQ(label->text, "Ctrl+S");
    EXPECT_EQ(label->objectName, "key_combo");
    // A new label has to be marked for layout, or its size would not be worked out from the text.
    EXPECT_TRUE(label->layoutDirty);
}

// --- the dialog ------------------------------------------------------------------------------------------

class KeymapDialog : public ::testing::Test {
protected:
    // Large enough for the list's full wish at scale 2, 1240 by 760 pixels, so SizesAtScaleTwo is
    // not limited by the window.
    KeymapDialog() : kit(2000, 1400) {}

    wy::ui::UiRoot& root() { return kit.ui().uiRoot(); }
    // The search field and the scroll area of an open dialog.
    void parts(editor::FormDialog& dialog) {
        // The form has two spanning rows: the search field, then a column whose one child is the
        // scroll area. This is a void function because the ASSERT macros return without a value.
        // Call it before using search, scroll or list().
        ASSERT_EQ(dialog.form->rows.size(), 2u);
        EXPECT_TRUE(dialog.form->rows[0].spanning);
        EXPECT_TRUE(dialog.form->rows[1].spanning);
        search = std::dynamic_pointer_cast<wy::ui::LineEdit>(dialog.form->rows[0].field);
        auto column = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(dialog.form->rows[1].field);
        ASSERT_TRUE(search && column);
        ASSERT_EQ(column->children.size(), 1u);
        scroll = std::dynamic_pointer_cast<wy::ui::ScrollArea>(column->children[0]);
        ASSERT_TRUE(scroll);
    }
    std::shared_ptr<wy::ui::VBoxLayout> list() {
        // Asks the scroll area each time, since a search puts a new list in place and a stored
        // pointer would go on showing the old one.
        return std::dynamic_pointer_cast<wy::ui::VBoxLayout>(scroll->widget());
    }
    void type(const std::string& text) {
        // Sends one byte per call, so it suits ASCII text only. The cast keeps the value from
        // turning negative where char is signed.
        for (const char c : text) kit.driver.router.handleChar(static_cast<unsigned char>(c));
    }
    void press(int key) {
        // A full key stroke, pressed and then released, goes through the router as real input
        // does, so it reaches the widget with the focus.
        kit.driver.router.handleKey(key, true, 0);
        kit.driver.router.handleKey(key, false, 0);
    }

    quorrel_test::PanelKit kit;
    std::shared_ptr<wy::ui::LineEdit> search;
    std::shared_ptr<wy::ui::ScrollArea> scroll;
};

TEST_F(KeymapDialog, BuiltAsDescribedAndNothingFocused) {
    // The returned shared pointer is a temporary that ends with this statement. The weak pointer
    // can still be locked afterwards only if something else, here the root, owns the dialog.
    std::weak_ptr<editor::FormDialog> weak = editor::showKeymapDialog(kit.ui());
    ASSERT_FALSE(weak.expired()) << "the root keeps the dialog";
    auto dialog = weak.lock();
    parts(*dialog);
    // Without a catalog the title is its text key, and so are the placeholder and the button text.
    EXPECT_EQ(dialog->title, "help.shortcuts");
    EXPECT_EQ(search->placeholderText, "key.search_placeholder");
    EXPECT_EQ(search->text, "");
    EXPECT_FALSE(dialog->initialFocus);
    EXPECT_FALSE(root().focus.lock()) << "no widget has the focus after opening";
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), wy::ui::ScrollBarPolicy::AlwaysOff);
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), wy::ui::ScrollBarPolicy::AlwaysOn);
    EXPECT_FALSE(scroll->verticalScrollBar()->arrowsVisible());
    EXPECT_TRUE(scroll->widgetResizable());
    EXPECT_EQ(headings(*list()).size(), 10u);
    ASSERT_EQ(dialog->buttons->children.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<wy::ui::PushButton>(dialog->buttons->children[0])->text,
              "common.close");

    // Typing does not reach a field without the focus.
    type("num");
    EXPECT_EQ(search->text, "");
    // Closing takes the dialog out of the root's items, although the local pointer still keeps the
    // object alive.
    dialog->done(1);
    EXPECT_TRUE(root().items.empty());
}

TEST_F(KeymapDialog, SizesAtScaleTwo) {
    // Set before the dialog opens, so that its pixel sizes are worked out at scale 2.
    kit.skin.setUiScale(2.0f);
    auto dialog = editor::showKeymapDialog(kit.ui());
    parts(*dialog);
    // The wish of 620 by 380 doubled gives 1240 by 760. These are lower bounds, so the area may be
    // larger.
    EXPECT_GE(scroll->size.width, 1240);
    EXPECT_GE(scroll->size.height, 760);
    auto row = std::dynamic_pointer_cast<wy::ui::HBoxLayout>(list()->children.at(2));
    ASSERT_TRUE(row);
    // Twice the 120 pixels of the key column. Here the size after layout is checked, where
    // RowBoxes checks the minimum.
    EXPECT_GE(row->children.at(0)->size.width, 240) << "the key column";
    dialog->done(0);
}

TEST_F(KeymapDialog, TypingFiltersAndEnterIsIgnored) {
    auto dialog = editor::showKeymapDialog(kit.ui());
    parts(*dialog);
    // Opening a dialog focuses nothing, so the field needs the focus by hand before typed
    // characters can reach it.
    root().setFocus(search, 3, false);
    search->activate();
    type("ctrl+");
    EXPECT_EQ(search->text, "ctrl+");
    // The twelve matching rows fall into these four categories. Groups without a match lose their
    // heading too.
    EXPECT_EQ(headings(*list()), (std::vector<std::string>{"key.cat.file", "key.cat.edit",
                                                           "key.cat.selection", "key.cat.simulation"}));

    // Enter: no text, no new list, the dialog stays open.
    const std::shared_ptr<wy::ui::Widget> before = scroll->widget();
    press(input::keys::Enter);
    press(input::keys::KeypadEnter);
    EXPECT_EQ(search->text, "ctrl+");
    // The pointer taken before the key presses must still be the current widget. It also keeps the
    // old list alive, so a new list cannot turn up at the same address and be mistaken for it.
    EXPECT_EQ(scroll->widget(), before);
    EXPECT_EQ(root().items.size(), 1u);

    // Backspace edits and refreshes.
    press(input::keys::Backspace);
    EXPECT_EQ(search->text, "ctrl");
    // Unlike Enter, an edit builds a new list, so the widget in the scroll area is a different
    // object now.
    EXPECT_NE(scroll->widget(), before);

    // Other keys refresh too, with the same rows.
    const std::vector<std::string> rows = tokens(*list());
    const std::shared_ptr<wy::ui::Widget> beforeLeft = scroll->widget();
    press(input::keys::Left);
    // Left changes no text, yet the list is rebuilt: the object differs while its tokens stay
    // equal.
    EXPECT_NE(scroll->widget(), beforeLeft);
    EXPECT_EQ(tokens(*list()), rows);

    type("zzz");
    // Wherever the caret stands after Left, the field now contains "zzz", which matches no row.
    EXPECT_EQ(tokens(*list()), (std::vector<std::string>{"empty key.no_match", "stretch"}));
    EXPECT_EQ(list()->skin, &kit.skin) << "the new list got the skin";
    dialog->done(0);
}

// The rows of a short result lie one under the other at the top; the stretch after them takes the
// rest of the area.
TEST_F(KeymapDialog, AShortSearchResultStaysAtTheTopOfTheList) {
    kit.skin.setUiScale(2.0f);
    auto dialog = editor::showKeymapDialog(kit.ui());
    parts(*dialog);
    root().setFocus(search, 3, false);
    search->activate();
    type("escape");
    // This also fixes the indices used below: rows at 2, 3 and 7, and the stretch at 8.
    ASSERT_EQ(tokens(*list()), (std::vector<std::string>{"heading key.cat.transform", "gap 2", "row Escape",
                                                         "row Escape", "gap 10", "heading key.cat.panels",
                                                         "gap 2", "row Escape", "stretch"}));
    // Typing replaced the list, so its children need a layout pass before their positions and
    // sizes are read.
    root().updateLayout();
    const auto& children = list()->children;
    const int lineHeight = kit.skin.lineHeight();
    // Style units are multiplied by the UI scale when laid out, so the list's spacing of 2 becomes
    // 4 pixels.
    const int spacing = 2 * 2; // the list's spacing, style units at scale 2
    for (const std::size_t i : {2u, 3u, 7u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->size.height, lineHeight) << "a row is one line high";
    }
    // Neighbouring rows are exactly one line and one spacing apart, so no spare height is shared
    // out between them.
    EXPECT_EQ(children[3]->pos.y, children[2]->pos.y + lineHeight + spacing);
    const int bottom = children[7]->pos.y + children[7]->size.height;
    // Two headings, three rows and the gaps between them must end within twelve line heights of
    // the list's top. Rows spread over the area would reach further down.
    EXPECT_LT(bottom - list()->pos.y, 12 * lineHeight) << "the result stays at the top";
    EXPECT_GT(children[8]->size.height, scroll->viewport().height / 2) << "the stretch takes the rest";
    dialog->done(0);
}

// The list's 620 × 380 is a wish: in a smaller window the list gives way so that the dialog and its
// Close button stay inside, and the list scrolls.
struct FitCase {
    // Used for the test name. PrintTo reports the size and scale instead.
    const char* name;
    int width, height;
    float scale;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " at scale " << c.scale;
}

// Has no kit of its own, because the window size comes from the parameter and the test builds the
// kit from it.
class KeymapDialogFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(KeymapDialogFit, TheDialogAndItsCloseButtonStayInsideTheWindow) {
    const FitCase& c = GetParam();
    quorrel_test::PanelKit kit(c.width, c.height);
    // The scale is applied before the dialog is opened, so that the dialog is sized for it from
    // the start.
    kit.skin.setUiScale(c.scale);
    auto dialog = editor::showKeymapDialog(kit.ui());
    kit.layout();
    const auto inside = [&](const wy::ui::Widget& w) {
        return w.pos.x >= 0 && w.pos.y >= 0 && w.pos.x + w.size.width <= c.width &&
               w.pos.y + w.size.height <= c.height;
    };
    // Touching the window's edge counts as inside. The position and size are printed on failure to
    // show which side sticks out.
    EXPECT_TRUE(inside(*dialog)) << dialog->pos.x << "," << dialog->pos.y << " " << dialog->size.width << "x"
                                 << dialog->size.height;
    ASSERT_EQ(dialog->buttons->children.size(), 1u);
    EXPECT_TRUE(inside(*dialog->buttons->children[0])) << "Close";
    auto column = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(dialog->form->rows.at(1).field);
    ASSERT_TRUE(column);
    auto area = std::dynamic_pointer_cast<wy::ui::ScrollArea>(column->children.at(0));
    ASSERT_TRUE(area);
    EXPECT_TRUE(inside(*area));
    // Content taller than the viewport shows that the list was made smaller than its rows need and
    // did not push the dialog out of the window.
    EXPECT_GT(area->contentSize().height, area->viewport().height) << "the list scrolls";
    // Giving way has a floor: 120 pixels at scale 2 and 60 at scale 1, so the list cannot shrink
    // to nothing.
    EXPECT_GE(area->size.height, static_cast<int>(60 * c.scale)) << "a few rows stay in view";
    dialog->done(0);
}

INSTANTIATE_TEST_SUITE_P(Windows, KeymapDialogFit,
                         ::testing::Values(FitCase{"LaptopAtScaleTwo", 1280, 738, 2.0f},
                                           FitCase{"SmallAtScaleOne", 1024, 700, 1.0f}),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             // The name becomes part of the test name, where googletest accepts
                             // only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(KeymapDialog, EveryOpeningIsNewAndReappliesTheRules) {
    auto first = editor::showKeymapDialog(kit.ui());
    first->done(0);
    auto second = editor::showKeymapDialog(kit.ui());
    // The first dialog is still held here, so its address cannot be reused and different pointers
    // mean different objects.
    EXPECT_NE(first, second);
    // One item is left: closing removed the first dialog, and the second opening added exactly
    // one.
    EXPECT_EQ(root().items.size(), 1u);
    second->done(0);
}

} // namespace
