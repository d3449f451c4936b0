// The settings dialog on the panel test kit: its rows, the scale and font notes, what OK hands back, and
// the history size text.
#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"

#include "form_dialog.h"
#include "settings_dialog.h"

#include "core/i18n.h"
#include "wyui/check_box.h"
#include "wyui/label.h"
#include "wyui/push_button.h"
#include "wyui/spin_box.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using editor::SettingsContext;
using editor::SettingsValues;

// Checks how the settings dialog turns a SettingsContext into form rows and, on OK, into a
// SettingsValues for the callback. The fixture holds a context with ordinary values; a test
// changes it, calls open(), reads or sets fields by row index and ends the dialog through a button
// or done(). Row indexes therefore matter throughout, and the warning row for a forced-off undo
// shifts the rows below it. Two tests need no dialog: one pins the byte size text, the other the
// shipped English catalog. The two colours are what the skin must give notes and warnings.
constexpr wy::Color kGrey{0x9a, 0xa0, 0xa6, 255};
constexpr wy::Color kOrange{0xd9, 0x8b, 0x6a, 255};

TEST(SettingsByteSize, RulesInOrder) {
    // The unit is picked from the byte count before rounding, so a value just under a step keeps
    // the smaller unit: 1048575 / 1024 is 1023.999, shown as 1024 KB and not as 1.0 MB. KB has no
    // decimals, MB one and GB two. GB is the last unit, so the 64-bit maximum reads 2^64 / 2^30 =
    // 17179869184.00.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {1610612736, "1.50 GB"},
        {5368709120ull, "5.00 GB"}, // beyond 32 bits
        {std::numeric_limits<std::uint64_t>::max(), "17179869184.00 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(editor::formatByteSize(bytes), text);
    }
}

// The texts the three dialogs of the Edit and Help menus show, with the placeholders they fill.
TEST(SettingsTexts, EveryKeyHasAnEnglishTextWithItsPlaceholders) {
    std::map<std::string, std::string> table;
    std::string error;
    // Reads the shipped file from the source tree; the dialog tests below run on a catalog of five
    // texts and would not notice a text missing from this one.
    ASSERT_TRUE(core::readCatalogCsv(std::string(QUORREL_SOURCE_DIR) + "/assets/lang/en.csv", table, &error))
        << error;
    const std::vector<std::pair<const char*, std::vector<const char*>>> keys = {
        {"settings.title", {}},
        {"settings.ui_scale", {}},
        {"settings.ui_font_size", {}},
        {"settings.restart_required", {}},
        {"settings.ui_scale_overridden", {"%1"}},
        {"settings.ui_scale_kept", {"%1"}},
        {"settings.undo", {}},
        {"settings.undo_enabled", {}},
        {"settings.undo_forced_off", {}},
        {"settings.undo_steps", {}},
        {"settings.zero_unlimited", {}},
        {"settings.undo_memory", {}},
        {"settings.undo_current", {}},
        {"settings.undo_usage", {"%1", "%2"}},
        {"settings.documents", {}},
        {"settings.beautify_json", {}},
        {"settings.beautify_json_note", {}},
        {"common.ok", {}},
        {"common.close", {}},
        {"help.about", {"%1"}},
        {"help.shortcuts", {}},
        {"about.third_party", {}},
    };
    for (const auto& [key, placeholders] : keys) {
        SCOPED_TRACE(key);
        // Checked before the lookups below, because operator[] would insert an empty text for an
        // absent key. As an ASSERT it ends the test at the first such key.
        ASSERT_TRUE(table.count(key));
        EXPECT_FALSE(table[key].empty());
        for (const char* placeholder : placeholders)
            EXPECT_NE(table[key].find(placeholder), std::string::npos);
    }
    // Sorted by key, as the file is kept.
    std::vector<std::string> lines;
    std::string line;
    std::ifstream in(std::string(QUORREL_SOURCE_DIR) + "/assets/lang/en.csv");
    std::getline(in, line); // the header
    while (std::getline(in, line)) lines.push_back(line.substr(0, line.find(',')));
    // Compares the part before the first comma of each line as std::string does, byte by byte, so
    // '.' sorts before '_'. Equal neighbours pass, so this says nothing about duplicate keys.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
}

// Opens a dialog on a panel kit and keeps it for the row helpers. The catalog has texts for five
// keys; the others show as the key itself, which is why tests expect strings such as
// settings.title.
class SettingsDialog : public ::testing::Test {
protected:
    SettingsDialog()
        : catalog({{"en",
                    {{"settings.restart_required", "Restart needed"},
                     {"settings.ui_scale_overridden", "This run uses %1"},
                     {"settings.ui_scale_kept", "This run keeps %1"},
                     {"settings.undo_usage", "%1 records, %2"},
                     {"common.ok", "OK"}}}},
                  "en") {
        // The saved scale and the scale in effect are both 1.5, so the scale note starts empty; a
        // test that wants a note changes one of them before open().
        context.ui_scale = 1.5f;
        context.ui_font_size = 13;
        context.undo_enabled = true;
        context.undo_history_limit = 1000;
        context.undo_memory_limit_mb = 256;
        context.beautify_json = false;
        context.ui_scale_in_effect = 1.5f;
    }

    // Opens the dialog, recording each call of the callback.
    std::shared_ptr<editor::FormDialog> open(bool withCallback = true) {
        // Stays an empty std::function when no callback is wanted.
        std::function<void(const SettingsValues&)> callback;
        if (withCallback) callback = [this](const SettingsValues& v) { calls.push_back(v); };
        dialog = editor::showSettingsDialog(kit.ui(), context, callback);
        return dialog;
    }
    template <typename T>
    std::shared_ptr<T> field(std::size_t row) {
        // at() throws for a row that does not exist, and the cast gives null for a field of
        // another type. EXPECT_TRUE reports that, as the ASSERT macros need a function returning
        // void.
        auto widget = std::dynamic_pointer_cast<T>(dialog->form->rows.at(row).field);
        EXPECT_TRUE(widget) << "row " << row + 1;
        return widget;
    }
    // Rows with a note have a label too, with an empty text, so the cast works for them as well.
    std::string labelOf(std::size_t row) {
        return std::dynamic_pointer_cast<wy::ui::Label>(dialog->form->rows.at(row).label)->text;
    }
    // Asks the skin with the label's own style key, so a test sees the colour the style rule gives
    // and not just an object name.
    wy::Color colourOf(const wy::ui::Label& label) {
        return kit.skin.textColor("Label", 0, label.styleKey("Label"));
    }
    // Emits the button's signal directly, without mouse events. Index 0 is OK, index 1 cancels.
    void clickButton(std::size_t index) {
        std::dynamic_pointer_cast<wy::ui::PushButton>(dialog->buttons->children.at(index))->clicked.emit();
    }

    quorrel_test::PanelKit kit;
    quorrel_test::ScopedCatalog catalog;
    SettingsContext context;
    std::shared_ptr<editor::FormDialog> dialog;
    std::vector<SettingsValues> calls;
};

TEST_F(SettingsDialog, RowsAndFields) {
    for (const bool forcedOff : {false, true}) {
        SCOPED_TRACE(forcedOff ? "forced off" : "not forced off");
        context.undo_forced_off = forcedOff;
        context.undo_enabled = false;
        context.beautify_json = true;
        context.undo_entries = 42;
        context.undo_bytes = 1536;
        open();
        // The warning takes row 5 and pushes the later rows down by one: the steps field is row 5
        // without it and row 6 with it.
        const std::size_t extra = forcedOff ? 1 : 0;
        ASSERT_EQ(dialog->form->rows.size(), 12u + extra);
        EXPECT_EQ(dialog->title, "settings.title");

        std::vector<std::string> labels;
        for (std::size_t i = 0; i < dialog->form->rows.size(); ++i) labels.push_back(labelOf(i));
        // Empty labels belong to the notes and the warning, which sit under the row they explain.
        std::vector<std::string> expected = {"settings.ui_scale", "", "settings.ui_font_size", "",
                                             "settings.undo"};
        if (forcedOff) expected.push_back("");
        for (const char* label : {"settings.undo_steps", "", "settings.undo_memory", "",
                                  "settings.undo_current", "settings.documents", ""})
            expected.push_back(label);
        EXPECT_EQ(labels, expected);

        auto scale = field<wy::ui::SpinBox>(0);
        // The field works in whole percent while the context holds a factor, so 25 to 800 stands
        // for 0.25 to 8.
        EXPECT_EQ(scale->minimum, 25);
        EXPECT_EQ(scale->maximum, 800);
        EXPECT_EQ(scale->singleStep, 25);
        EXPECT_EQ(scale->suffix, " %");
        auto font = field<wy::ui::SpinBox>(2);
        EXPECT_EQ(font->minimum, 8);
        EXPECT_EQ(font->maximum, 32);
        EXPECT_EQ(font->singleStep, 1);
        EXPECT_EQ(font->suffix, "");
        EXPECT_EQ(font->value, 13);
        auto undo = field<wy::ui::CheckBox>(4);
        EXPECT_EQ(undo->text, "settings.undo_enabled");
        EXPECT_FALSE(undo->checked);
        if (forcedOff) {
            auto warning = field<wy::ui::Label>(5);
            EXPECT_EQ(warning->text, "settings.undo_forced_off");
            EXPECT_EQ(colourOf(*warning), kOrange);
        }
        auto steps = field<wy::ui::SpinBox>(5 + extra);
        EXPECT_EQ(steps->minimum, 0);
        EXPECT_EQ(steps->maximum, 100000);
        EXPECT_EQ(steps->singleStep, 64);
        EXPECT_EQ(steps->value, 1000);
        auto memory = field<wy::ui::SpinBox>(7 + extra);
        EXPECT_EQ(memory->maximum, 65536);
        EXPECT_EQ(memory->singleStep, 64);
        EXPECT_EQ(memory->suffix, " MB");
        EXPECT_EQ(memory->value, 256);
        for (const std::size_t note : {6 + extra, 8 + extra}) {
            auto label = field<wy::ui::Label>(note);
            EXPECT_EQ(label->text, "settings.zero_unlimited");
            EXPECT_EQ(colourOf(*label), kGrey);
        }
        // Made from the catalog text "%1 records, %2" with 42 entries and 1536 bytes, which
        // formatByteSize writes as 2 KB.
        EXPECT_EQ(field<wy::ui::Label>(9 + extra)->text, "42 records, 2 KB");
        auto beautify = field<wy::ui::CheckBox>(10 + extra);
        EXPECT_EQ(beautify->text, "settings.beautify_json");
        EXPECT_TRUE(beautify->checked);
        EXPECT_EQ(field<wy::ui::Label>(11 + extra)->text, "settings.beautify_json_note");

        EXPECT_EQ(dialog->initialFocus, scale) << "the first row";
        EXPECT_EQ(kit.ui().uiRoot().focus.lock(), scale);
        ASSERT_EQ(dialog->buttons->children.size(), 2u);
        EXPECT_EQ(std::dynamic_pointer_cast<wy::ui::PushButton>(dialog->buttons->children[0])->text, "OK");
        // Closes the dialog, so the second pass opens on a root without the first one.
        dialog->done(0);
    }
}

// The note compares the field with the saved scale. A difference asks for a restart in orange;
// equality names the scale in effect in grey when it is another one, and shows nothing when it is
// the same, zero or negative.
TEST_F(SettingsDialog, ScaleNote) {
    struct Step {
        int value;
        std::string text;
        std::optional<wy::Color> colour; // for a shown text
    };
    struct Case {
        const char* name;
        float saved;
        float inEffect;
        int shown;
        std::vector<Step> steps; // the first is the state at opening
        // Changes the wording alone: the grey note says "uses" for a scale from the command line
        // and "keeps" otherwise. It stands last with a default so that cases can leave it out.
        bool fromCommandLine = false;
    };
    // Worked values: 1.254 gives 125.4, plus 0.5 is 125.9, cut to 125. A saved 0.1 is 10 %, but
    // the field goes no lower than 25, so the two differ and the warning shows at once. With 150
    // saved and 200 in effect, choosing 200 still warns, because the saved scale is what counts.
    const std::vector<Case> cases = {
        {"same scale", 1.5f, 1.5f, 150, {{150, "", {}}, {175, "Restart needed", kOrange}, {150, "", {}}}},
        {"same scale, given on the command line",
         1.5f,
         1.5f,
         150,
         {{150, "", {}}, {175, "Restart needed", kOrange}, {150, "", {}}},
         true},
        {"given on the command line",
         1.5f,
         2.0f,
         150,
         {{150, "This run uses 200 %", kGrey},
          {175, "Restart needed", kOrange},
          {150, "This run uses 200 %", kGrey},
          {200, "Restart needed", kOrange}},
         true},
        // No scale on the command line: the saved one was changed after this run started.
        {"changed since the start",
         1.5f,
         2.0f,
         150,
         {{150, "This run keeps 200 %", kGrey},
          {175, "Restart needed", kOrange},
          {150, "This run keeps 200 %", kGrey}}},
        {"nothing in effect", 1.5f, 0.0f, 150, {{150, "", {}}}},
        {"negative in effect", 1.5f, -1.0f, 150, {{150, "", {}}}},
        {"a half added, then truncated", 1.254f, 1.254f, 125, {{125, "", {}}}},
        {"a half added reaches the next", 1.245f, 1.245f, 125, {{125, "", {}}}},
        {"below the range", 0.1f, 0.1f, 25, {{25, "Restart needed", kOrange}}},
        {"above the range", 9.0f, 9.0f, 800, {{800, "Restart needed", kOrange}}},
        {"not a number", std::nanf(""), 0.0f, 25, {{25, "Restart needed", kOrange}}},
        {"huge", 1e30f, 0.0f, 800, {{800, "Restart needed", kOrange}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.ui_scale = c.saved;
        context.ui_scale_in_effect = c.inEffect;
        context.ui_scale_from_command_line = c.fromCommandLine;
        open();
        auto scale = field<wy::ui::SpinBox>(0);
        auto note = field<wy::ui::Label>(1);
        EXPECT_EQ(scale->value, c.shown);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.value);
            kit.layout();
            // For the first step this sets the value already shown, so the text checked is the one
            // from opening.
            scale->setValue(step.value);
            EXPECT_EQ(note->text, step.text);
            if (step.colour) {
                EXPECT_EQ(note->objectName, *step.colour == kGrey ? "settings_note" : "settings_warning");
                EXPECT_EQ(colourOf(*note), *step.colour);
            }
        }
        dialog->done(0);
    }
}

TEST_F(SettingsDialog, ANewObjectNameAsksForALayout) {
    // A saved 1.5 against 2.0 in effect opens with the grey note; 175 then turns it into the
    // warning.
    context.ui_scale_in_effect = 2.0f;
    open();
    auto note = field<wy::ui::Label>(1);
    EXPECT_EQ(note->objectName, "settings_note");
    kit.layout();
    // Has to be clear first, or the check after setValue could pass on a flag left from opening.
    ASSERT_FALSE(note->layoutDirty);
    field<wy::ui::SpinBox>(0)->setValue(175);
    EXPECT_EQ(note->objectName, "settings_warning");
    EXPECT_TRUE(note->layoutDirty);
    dialog->done(0);
}

TEST_F(SettingsDialog, FontNote) {
    open();
    auto font = field<wy::ui::SpinBox>(2);
    auto note = field<wy::ui::Label>(3);
    EXPECT_EQ(note->text, "");
    // The font note carries the warning name even while it is empty, so here the text alone
    // decides whether a warning shows.
    EXPECT_EQ(note->objectName, "settings_warning");
    font->setValue(14);
    EXPECT_EQ(note->text, "Restart needed");
    EXPECT_EQ(colourOf(*note), kOrange);
    font->setValue(13);
    EXPECT_EQ(note->text, "");
    // Above the maximum, so the field clamps to 32; that still differs from the saved 13 and the
    // warning shows.
    font->setValue(40);
    EXPECT_EQ(font->value, 32);
    EXPECT_EQ(note->text, "Restart needed");
    dialog->done(0);
}

TEST_F(SettingsDialog, OkHandsBackTheFieldsOnce) {
    // Both limits lie above what their fields can hold. OK hands back the clamped 100000 and
    // 65536, since it reads the fields and not the context.
    context.undo_history_limit = 500000;
    context.undo_memory_limit_mb = std::numeric_limits<std::uint32_t>::max();
    open();
    EXPECT_EQ(field<wy::ui::SpinBox>(5)->value, 100000);
    EXPECT_EQ(field<wy::ui::SpinBox>(7)->value, 65536);
    field<wy::ui::SpinBox>(0)->setValue(125);
    field<wy::ui::SpinBox>(2)->setValue(20);
    field<wy::ui::CheckBox>(4)->setChecked(false);
    field<wy::ui::CheckBox>(10)->setChecked(true);
    clickButton(0);
    ASSERT_EQ(calls.size(), 1u);
    // An exact comparison works here: 125 % is 1.25, which a float holds without rounding.
    EXPECT_EQ(calls[0].ui_scale, 1.25f);
    EXPECT_EQ(calls[0].ui_font_size, 20);
    EXPECT_FALSE(calls[0].undo_enabled);
    EXPECT_EQ(calls[0].undo_history_limit, 100000u);
    EXPECT_EQ(calls[0].undo_memory_limit_mb, 65536u);
    EXPECT_TRUE(calls[0].beautify_json);
    EXPECT_TRUE(kit.ui().uiRoot().items.empty()) << "closed";
}

TEST_F(SettingsDialog, CancelCallsNothingAndAnEmptyCallbackJustCloses) {
    open();
    field<wy::ui::SpinBox>(0)->setValue(300);
    clickButton(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(dialog->result, 0);
    EXPECT_TRUE(kit.ui().uiRoot().items.empty());

    std::weak_ptr<editor::FormDialog> weak = open(false);
    // Gives up the fixture's own reference, which leaves the root as the owner under test.
    dialog.reset();
    ASSERT_FALSE(weak.expired()) << "the root keeps the dialog";
    // lock() makes a temporary owner that lasts to the end of this statement, so the dialog
    // outlives its own done(); afterwards no owner is left and the weak pointer expires.
    weak.lock()->done(1);
    EXPECT_TRUE(kit.ui().uiRoot().items.empty());
    EXPECT_TRUE(weak.expired());
}

TEST_F(SettingsDialog, TheSnapshotIsReadOnlyWhileBuilding) {
    open();
    context.ui_font_size = 20;
    context.ui_scale = 3.0f;
    EXPECT_EQ(field<wy::ui::SpinBox>(2)->value, 13);
    // The note still compares with the 13 read at opening; against the new 20 it would show the
    // warning.
    field<wy::ui::SpinBox>(2)->setValue(13);
    EXPECT_EQ(field<wy::ui::Label>(3)->text, "");
    clickButton(0);
    ASSERT_EQ(calls.size(), 1u);
    // The field's 150 % comes back as 1.5, not the 3.0 written into the context meanwhile.
    EXPECT_EQ(calls[0].ui_scale, 1.5f);
    EXPECT_EQ(calls[0].ui_font_size, 13);
}

} // namespace
