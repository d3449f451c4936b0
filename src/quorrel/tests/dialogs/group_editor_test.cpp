// The group editor dialog on the traced sample: when it opens, what its rows show, the colour, icon and
// Generate I/Os controls, and the save as one undo step, driven through the toolkit as a user would.
#include "quorrel_test/panel_kit.h"

#include "canvas_painter.h"
#include "dialog_widgets.h"
#include "editor.h"
#include "form_dialog.h"
#include "group_editor.h"
#include "group_preview.h"

#include "core/i18n.h"
#include "editor/history.h"
#include "editor/record_delta.h"
#include "platform/key_codes.h"
#include "wyui/check_box.h"
#include "wyui/combo_box.h"
#include "wyui/grid_layout.h"
#include "wyui/push_button.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace keys = input::keys;
using editor::FormDialog;
using editor::GroupDef;
using editor::GroupPreview;
using quorrel_test::PanelKit;
using quorrel_test::TracedSample;

// The driver and the preview's own mouse handlers take the same button number, so one constant
// serves both routes.
constexpr int kLeft = 0;

// Member order matters: `ed` and `s` are initialised from `kit`, so `kit` has to stay declared
// first. GoogleTest builds a new fixture for each test, so each one gets its own kit and sample.
struct GroupEditor : testing::Test {
    GroupEditor() {
        // click() passes widget pixels straight to the driver, which relies on the driver's view
        // having the panel's own size.
        kit.driver.viewport = {static_cast<float>(PanelKit::kWidth), static_cast<float>(PanelKit::kHeight)};
    }

    PanelKit kit;
    editor::Editor& ed = kit.ed();
    TracedSample s = quorrel_test::makeTracedSample(ed);

    wy::ui::UiRoot& root() { return kit.ui().uiRoot(); }
    editor::Context& top() { return *ed.current; }
    // Looks the definition up again on each call, so a test reads what a save or an undo has just
    // written. `at` throws if the slot does not exist.
    GroupDef& def() { return ed.group_defs.at(s.bufDefinition); }

    // The item count before and after tells a refusal from an opened dialog: without a new item,
    // the last one on the root would be an older widget. A new item that is no FormDialog also
    // gives null, through the cast.
    std::shared_ptr<FormDialog> open(std::uint32_t component) {
        const std::size_t before = root().items.size();
        editor::showGroupEditorDialog(ed, component);
        if (root().items.size() == before) return nullptr;
        return std::dynamic_pointer_cast<FormDialog>(root().items.back().widget);
    }
    // The accessors below fix the form's row order: 0 preview, 1 name, 2 swatches, 3 show names, 4
    // generate, 5 icon. A row of another type gives null and a missing row throws, so these
    // indices must follow the dialog.
    template <class T>
    static std::shared_ptr<T> row(FormDialog& dialog, std::size_t i) {
        return std::dynamic_pointer_cast<T>(dialog.form->rows.at(i).field);
    }
    static std::shared_ptr<GroupPreview> preview(FormDialog& d) { return row<GroupPreview>(d, 0); }
    static std::shared_ptr<editor::SubmitLineEdit> name(FormDialog& d) {
        return row<editor::SubmitLineEdit>(d, 1);
    }
    static std::shared_ptr<wy::ui::GridLayout> swatches(FormDialog& d) {
        return row<wy::ui::GridLayout>(d, 2);
    }
    static std::shared_ptr<wy::ui::CheckBox> showNames(FormDialog& d) { return row<wy::ui::CheckBox>(d, 3); }
    static std::shared_ptr<wy::ui::PushButton> generate(FormDialog& d) {
        return row<wy::ui::PushButton>(d, 4);
    }
    static std::shared_ptr<wy::ui::ComboBox> icons(FormDialog& d) { return row<wy::ui::ComboBox>(d, 5); }
    // Item 0 is the layer colour and item k from 1 on stands for palette entry k - 1. The grid is
    // not checked for null, so row 2 must hold it.
    static std::shared_ptr<editor::SwatchButton> swatch(FormDialog& d, int k) {
        return std::dynamic_pointer_cast<editor::SwatchButton>(
            swatches(d)->items.at(static_cast<std::size_t>(k)).widget);
    }

    // A click through the router at the middle of a widget (the view scale is 1).
    void click(const wy::ui::Widget& w) {
        kit.driver.click(kLeft, {static_cast<float>(w.pos.x + w.size.width / 2),
                                 static_cast<float>(w.pos.y + w.size.height / 2)});
        kit.driver.frame();
    }
    void tap(int key) {
        kit.driver.tap(key);
        kit.driver.frame();
    }
    // The whole document as text. Two equal strings mean that nothing the saved form holds has
    // changed, which is how the tests show that an edit was discarded or undone.
    std::string saved() { return ed.documentText(""); }
    std::vector<std::string> historyNames() {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < ed.history.entries.size(); ++i)
            names.push_back(ed.history.entryName(i));
        return names;
    }
    // Drags corner 2 of the preview two units out, without a release.
    static void dragCorner(GroupPreview& p) {
        // The press freezes the preview's view, so the second toWidget call uses the same
        // transform that the move handler uses to turn the pixel back into units.
        const core::Vec2 corner = p.corners()[2];
        p.mousePress({p.toWidget(corner), kLeft});
        p.mouseMove({p.toWidget({corner.x + 2, corner.y + 2}), kLeft});
    }
};

TEST_F(GroupEditor, OpensNothingWithoutARuntimeOrForAnIndexOutOfRange) {
    ed.uiRuntime = nullptr;
    EXPECT_EQ(open(s.buf), nullptr);
    ed.uiRuntime = &kit.ui();
    // The component count is the first index past the end. This refusal and the one without a
    // runtime leave the log empty, unlike the refusal of a component that is no group.
    EXPECT_EQ(open(static_cast<std::uint32_t>(top().components.size())), nullptr);
    EXPECT_TRUE(root().items.empty());
    EXPECT_TRUE(kit.driver.log.lines.empty());
}

TEST_F(GroupEditor, AnythingButAGroupPlacementIsRefused) {
    // Removing the pullup leaves its index within the table, naming a freed slot. That counts as
    // "not a group" with an error, not as an index out of range, which is refused silently.
    top().removeComponent(s.pullup);
    for (const std::uint32_t c : {s.nmos, s.input, s.pullup}) {
        SCOPED_TRACE(c);
        // Cleared in each pass, because the comparison below expects exactly one message, the one
        // for this component.
        kit.driver.log.errors.clear();
        EXPECT_EQ(open(c), nullptr);
        EXPECT_EQ(kit.driver.log.errors, std::vector<std::string>{"Edit group: not a group"});
    }
    EXPECT_TRUE(root().items.empty());
}

TEST_F(GroupEditor, RowsAndTheirStartingValues) {
    def().color = 255;
    auto d = open(s.bufOverImage);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title, core::I18n::instance().lookup("group.edit_title"));
    ASSERT_EQ(d->form->rows.size(), 6u);
    EXPECT_TRUE(d->form->rows[0].spanning);
    auto p = preview(*d);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->unitScale, ed.unit);
    EXPECT_EQ(p->state->x1, def().x1);
    EXPECT_EQ(p->state->y2, def().y2);
    ASSERT_EQ(p->state->io.size(), 2u);
    EXPECT_EQ(p->state->names, (std::vector<std::string>{"in", "out"}));
    EXPECT_EQ(p->color, wy::unpackColor(ed.trace_layers[s.metal].color)) << "255: the layer's colour";
    EXPECT_FALSE(p->showIoNames);

    ASSERT_NE(name(*d), nullptr);
    EXPECT_EQ(name(*d)->text, "buf");
    EXPECT_EQ(d->initialFocus, name(*d));
    EXPECT_EQ(root().focus.lock(), name(*d));

    auto grid = swatches(*d);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->items.size(), 24u);
    EXPECT_EQ(grid->horizontalSpacing, 4);
    EXPECT_EQ(grid->verticalSpacing, 4);
    for (int k = 0; k < 24; ++k) {
        SCOPED_TRACE(k);
        // The swatches run row by row, eight to a row: k = 9 sits in row 1, column 1 and shows
        // palette entry 8, since swatch 0 takes the layer's colour.
        EXPECT_EQ(grid->items[static_cast<std::size_t>(k)].row, k / 8);
        EXPECT_EQ(grid->items[static_cast<std::size_t>(k)].column, k % 8);
        EXPECT_EQ(swatch(*d, k)->color, k == 0 ? ed.trace_layers[s.metal].color
                                               : editor::groupPalette[static_cast<std::size_t>(k - 1)]);
    }

    ASSERT_NE(showNames(*d), nullptr);
    EXPECT_FALSE(showNames(*d)->checked);
    ASSERT_NE(generate(*d), nullptr);
    auto combo = icons(*d);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 9);
    EXPECT_EQ(combo->itemText(0), core::I18n::instance().lookup("group.icon_none"));
    // Apart from item 0, the texts are plain literals and not catalogue lookups, so they stay the
    // same in any language. Item i stands for library entry i - 1.
    const std::vector<std::string> literal = {"Not", "Buffer", "Nand", "And", "Nor", "Or", "Xnor", "Xor"};
    for (int i = 1; i < 9; ++i) EXPECT_EQ(combo->itemText(i), literal[static_cast<std::size_t>(i - 1)]);
    d->done(0);
}

TEST_F(GroupEditor, TheBackdropShowsTheImagesAroundThePlacement) {
    const editor::Component& over = top().components[s.bufOverImage];
    auto d = open(s.bufOverImage);
    ASSERT_NE(d, nullptr);
    auto p = preview(*d);
    EXPECT_GT(p->backdrop.width, 0);
    const float w = def().x1 + def().x2;
    const float h = def().y1 + def().y2;
    // The backdrop reaches one whole box size plus 4 units beyond the box on each side. With x1 =
    // x2 = 1, w is 2 and the range in x is -7 to 7.
    EXPECT_EQ(p->backdropMin, core::Vec2(-(def().x1 + w + 4), -(def().y1 + h + 4)));
    EXPECT_EQ(p->backdropMax, core::Vec2(def().x2 + w + 4, def().y2 + h + 4));
    // The raster is the document's composite of that rectangle.
    core::Image expected;
    const float u = ed.unit;
    // The same rectangle in document coordinates: box units times the editor's unit, moved by the
    // placement's position.
    const core::Vec2 min(over.pos.x - (def().x1 + w + 4) * u, over.pos.y - (def().y1 + h + 4) * u);
    const core::Vec2 max(over.pos.x + (def().x2 + w + 4) * u, over.pos.y + (def().y2 + h + 4) * u);
    ASSERT_TRUE(ed.compositeImageLayers(expected, min, max));
    EXPECT_EQ(p->backdrop.pixels, expected.pixels);
    d->done(0);

    ed.layerMask = 1; // the image hidden
    d = open(s.bufOverImage);
    // With no image to composite, the preview holds an empty image of width 0 and not a blank
    // raster.
    EXPECT_EQ(preview(*d)->backdrop.width, 0);
    d->done(0);
}

TEST_F(GroupEditor, TheIconChoiceFollowsTheDefinitionAndTheLibrary) {
    for (int i = 0; i < 3; ++i) {
        editor::Thumbnail t;
        // The icons are 4, 5 and 6 wide, so the width of the preview's icon tells which entry it
        // shows. Entries 3 to 7 can be chosen in the combo box but are not in this library.
        t.image = core::Image({4 + i, 4}, 0xff0000ffu);
        ed.icons.push_back(t);
    }
    struct Case {
        int thumbLib;
        std::uint32_t thumb;
        int item;
    };
    // The item is thumb + 1 when thumb_lib is 1 and thumb is below 8: thumb 2 gives item 3, thumb
    // 7 the last item, 8. Thumbs 8 and 9, InvalidIndex and library 0 fall back to item 0.
    const Case cases[] = {{1, 2, 3}, {1, 0, 1}, {1, 7, 8},           {1, 8, 0},
                          {1, 9, 0}, {0, 2, 0}, {1, InvalidIndex, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.thumbLib) + " " + std::to_string(c.thumb));
        def().thumb_lib = c.thumbLib;
        def().thumb = c.thumb;
        auto d = open(s.buf);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(icons(*d)->currentIndex(), c.item);
        // Item 3 is entry 2, which is 4 + 3 - 1 = 6 wide. Item 8 is entry 7, which the three icons
        // do not reach, so the width is 0 although the item is selected.
        const int shown = c.item > 0 && c.item <= 3 ? 4 + c.item - 1 : 0;
        EXPECT_EQ(preview(*d)->icon.width, shown) << "only an entry the library holds";
        d->done(0);
    }

    def().thumb_lib = 1;
    def().thumb = 9;
    auto d = open(s.buf);
    icons(*d)->setCurrentIndex(2);
    EXPECT_EQ(preview(*d)->icon.width, 5) << "entry 1 follows the combo box";
    icons(*d)->setCurrentIndex(5);
    EXPECT_EQ(preview(*d)->icon.width, 0) << "no such entry: no icon";
    icons(*d)->setCurrentIndex(0);
    // done(1) saves, while done(0) closes without saving. Item 0 is stored as library 0 with
    // InvalidIndex, replacing thumb 9.
    d->done(1);
    EXPECT_EQ(def().thumb_lib, 0);
    EXPECT_EQ(def().thumb, InvalidIndex);

    d = open(s.buf);
    icons(*d)->setCurrentIndex(8);
    d->done(1);
    EXPECT_EQ(def().thumb_lib, 1) << "saved although the library has no such entry";
    EXPECT_EQ(def().thumb, 7u);
}

TEST_F(GroupEditor, SaveWritesTheDefinitionAsOneUndoStep) {
    const std::string before = saved();
    const std::size_t entries = ed.history.entries.size();
    auto d = open(s.buf);
    ASSERT_NE(d, nullptr);
    name(*d)->setText("inv2");
    // Swatch 5 is palette entry 4, and the save stores that entry number, 4, and not the colour
    // itself.
    click(*swatch(*d, 5));
    EXPECT_EQ(preview(*d)->color, wy::unpackColor(editor::groupPalette[4]));
    icons(*d)->setCurrentIndex(3);
    // A pin moved in the preview.
    auto p = preview(*d);
    // Pins are stored in document units while the preview works in box units, hence the division.
    // The move to (0, -3) comes back as y1 = -3 * ed.unit, and the release at pixel (0, 0) does
    // not move the pin again.
    p->mousePress({p->toWidget({p->state->io[0].x1 / ed.unit, p->state->io[0].y1 / ed.unit}), kLeft});
    p->mouseMove({p->toWidget({0, -3}), kLeft});
    p->mouseRelease({{0, 0}, kLeft});
    const editor::IoEntry moved = p->state->io[0];
    EXPECT_EQ(moved.y1, -3 * ed.unit);
    EXPECT_EQ(saved(), before) << "nothing changes before the save";

    kit.driver.log.infos.clear();
    // Button 0 saves. Button 1, used in the cancel test, discards.
    click(*d->buttons->children.at(0));
    EXPECT_TRUE(root().items.empty());
    EXPECT_EQ(def().name, "inv2");
    EXPECT_EQ(def().color, 4);
    EXPECT_EQ(def().thumb_lib, 1);
    EXPECT_EQ(def().thumb, 2u);
    EXPECT_EQ(def().io.at(0).y1, moved.y1);
    EXPECT_EQ(kit.driver.log.infos,
              std::vector<std::string>{"Edit group: pins updated on 2 linked placements"});
    ASSERT_EQ(ed.history.entries.size(), entries + 1);
    EXPECT_EQ(historyNames().back(), "edit group");
    const auto* record = dynamic_cast<const editor::RecordDelta*>(ed.history.entries.back().record.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->scope, 1u);
    // The save has closed the record it began, so a later edit does not join this undo step.
    EXPECT_FALSE(ed.history.open);
    for (const std::uint32_t c : {s.buf, s.bufOverImage}) {
        // A pin's position is relative to its placement, so the vertex connected to pin 0 must lie
        // at the placement's position plus that offset. Editing through one placement therefore
        // moves the vertices of both.
        const editor::Component& placement = top().components[c];
        EXPECT_EQ(top().vertices.at(placement.connected.at(0)).pos,
                  placement.pos + core::Vec2(moved.x1, moved.y1))
            << "every placement follows";
    }

    ed.history.undo();
    EXPECT_EQ(saved(), before) << "undo restores the definition and both placements";
}

TEST_F(GroupEditor, SaveWithoutOwnRecordOrInfoLine) {
    // Placed once: no info line.
    top().removeComponent(s.bufOverImage);
    auto d = open(s.buf);
    kit.driver.log.lines.clear();
    d->done(1);
    EXPECT_TRUE(kit.driver.log.infos.empty());

    // Recording off: applied, no entry.
    const std::size_t entries = ed.history.entries.size();
    ed.history.disabled = true;
    d = open(s.buf);
    name(*d)->setText("off");
    d->done(1);
    EXPECT_EQ(def().name, "off");
    EXPECT_EQ(ed.history.entries.size(), entries);
    ed.history.disabled = false;

    // A record already open takes the change.
    d = open(s.buf);
    name(*d)->setText("joined");
    {
        // The scope keeps its record open until the block ends. `open` still being true after
        // done(1) shows that the save joined it and did not close it, and the single new entry
        // carries the outer name.
        editor::HistoryScope outer(ed.history, std::make_unique<editor::RecordDelta>("outer", 1));
        d->done(1);
        EXPECT_TRUE(ed.history.open);
    }
    EXPECT_EQ(def().name, "joined");
    EXPECT_EQ(historyNames().back(), "outer");
    EXPECT_EQ(ed.history.entries.size(), entries + 1);
}

TEST_F(GroupEditor, ColourChoicesOutsideThePaletteShowTheLayerColourAndStay) {
    // The fallback colour comes from the placement's own layer, so the layer is set here to know
    // which colour to expect.
    top().components[s.buf].layer = s.poly;
    for (const std::uint8_t stored : {std::uint8_t{255}, std::uint8_t{40}}) {
        SCOPED_TRACE(int{stored});
        def().color = stored;
        auto d = open(s.buf);
        EXPECT_EQ(preview(*d)->color, wy::unpackColor(ed.trace_layers[s.poly].color));
        // Saved without touching a swatch, the stored number has to come back as it was: 40 must
        // not turn into 255 just because it is shown with the layer's colour.
        d->done(1);
        EXPECT_EQ(def().color, stored);
    }
    def().color = 3;
    auto d = open(s.buf);
    EXPECT_EQ(preview(*d)->color, wy::unpackColor(editor::groupPalette[3]));
    ed.trace_layers[s.poly].color = 0x80102030u; // looked up again at the click, shown opaque
    swatch(*d, 0)->clicked.emit();
    // Red is the lowest byte of the packed colour, so 0x80102030 reads as red 0x30, green 0x20,
    // blue 0x10. Its alpha of 0x80 is replaced by 255.
    EXPECT_EQ(preview(*d)->color, (wy::Color{0x30, 0x20, 0x10, 255}));
    d->done(1);
    // Choosing swatch 0 stores 255 in place of the earlier 3, so the placement goes on following
    // its layer.
    EXPECT_EQ(def().color, 255);
}

TEST_F(GroupEditor, GenerateStartsFromTheStoredBox) {
    // The stored box differs from what the contents need, so that generating changes it.
    def().x2 += 3;
    auto d = open(s.buf);
    auto p = preview(*d);
    // The unsaved drag makes the preview's box differ from the stored one. The result must still
    // equal what generateGroupIo returns for the document, so the dragged box must not feed into
    // it.
    dragCorner(*p);
    ASSERT_TRUE(p->viewFrozen);
    core::Vec2 low;
    core::Vec2 high;
    std::vector<editor::IoEntry> io;
    ASSERT_TRUE(ed.generateGroupIo(s.buf, low, high, io));
    int changes = 0;
    p->changed.connect([&] { ++changes; });
    click(*generate(*d));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(p->viewFrozen);
    EXPECT_EQ(p->state->x1, low.x);
    EXPECT_EQ(p->state->y1, low.y);
    EXPECT_EQ(p->state->x2, high.x);
    EXPECT_EQ(p->state->y2, high.y);
    ASSERT_EQ(p->state->io.size(), io.size());
    EXPECT_EQ(p->state->names, (std::vector<std::string>{"in", "out"}));

    // The placement is no group any more: an error and the state kept.
    const editor::GroupEditState kept = *p->state;
    top().components[s.buf].group_index = InvalidIndex;
    click(*generate(*d));
    EXPECT_EQ(kit.driver.log.errors, std::vector<std::string>{"Generate I/Os: not a group"});
    EXPECT_EQ(p->state->x2, kept.x2);
    EXPECT_EQ(p->state->io.size(), kept.io.size());
    EXPECT_EQ(changes, 1);
    top().components[s.buf].group_index = s.bufDefinition;
    d->done(0);
}

TEST_F(GroupEditor, TheMouseDragsACornerThroughTheWindow) {
    auto d = open(s.buf);
    auto p = preview(*d);
    const float x2 = p->state->x2;
    const float y2 = p->state->y2;
    const wy::Pos from = p->toWidget(p->corners()[2]);
    // Both pixels are computed before the press, and the press freezes that same view, so `to`
    // still means x2 + 1 during the drag. Offsets of 1 and 1.5 are multiples of half a unit, so
    // snapping keeps them exact.
    const wy::Pos to = p->toWidget({x2 + 1, y2 + 1.5f});
    kit.driver.drag(kLeft, {static_cast<float>(from.x), static_cast<float>(from.y)},
                    {static_cast<float>(to.x), static_cast<float>(to.y)});
    kit.driver.frame();
    EXPECT_EQ(p->state->x2, x2 + 1);
    EXPECT_EQ(p->state->y2, y2 + 1.5f);
    EXPECT_EQ(p->dragMode, 0) << "released";
    EXPECT_EQ(def().x2, x2) << "the definition waits for the save";
    d->done(0);
}

TEST_F(GroupEditor, CancelAndEscapeDiscardTheEdits) {
    // Taken once, outside the loop, so the second pass also shows that the first left nothing
    // behind.
    const std::string before = saved();
    const std::size_t entries = ed.history.entries.size();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        auto d = open(s.buf);
        name(*d)->setText("gone");
        dragCorner(*preview(*d));
        // dragCorner leaves the drag running, so it is ended here before the clicks on other
        // widgets.
        preview(*d)->mouseRelease({{0, 0}, kLeft});
        click(*generate(*d));
        click(*swatch(*d, 7));
        if (escape)
            tap(keys::Escape);
        else
            click(*d->buttons->children.at(1));
        EXPECT_TRUE(root().items.empty());
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(ed.history.entries.size(), entries);
    }
}

TEST_F(GroupEditor, EnterInTheNameFieldSaves) {
    auto d = open(s.buf);
    // Checked first, because the Enter key goes to the focused widget.
    ASSERT_EQ(root().focus.lock(), name(*d));
    name(*d)->setText("entered");
    tap(keys::Enter);
    EXPECT_TRUE(root().items.empty());
    EXPECT_EQ(def().name, "entered");
}

TEST(GroupEditorTexts, EveryKeyHasAnEnglishText) {
    std::map<std::string, std::string> table;
    std::string error;
    ASSERT_TRUE(core::readCatalogCsv(std::string(QUORREL_SOURCE_DIR) + "/assets/lang/en.csv", table, &error))
        << error;
    for (const char* key : {"group.edit_title", "group.name", "group.color", "group.show_io_names",
                            "group.generate_ios", "group.icon", "group.icon_none"}) {
        SCOPED_TRACE(key);
        // The key is counted before table[key] is read, since operator[] would insert an empty
        // text for a missing key.
        ASSERT_TRUE(table.count(key));
        EXPECT_FALSE(table[key].empty());
    }
}

// The definition freed while the dialog was open: syncPlacementPins would have been handed a free slot.
TEST_F(GroupEditor, ASaveAfterTheDefinitionWentWritesNothing) {
    auto d = open(s.buf);
    name(*d)->setText("late");
    // The slot stays in group_defs but is marked as freed. The text is taken after this, so the
    // comparison covers the save alone.
    def().index = InvalidIndex;
    const std::string before = saved();
    const std::size_t entries = ed.history.entries.size();
    d->done(1);
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(ed.history.entries.size(), entries);
    EXPECT_TRUE(kit.driver.log.errors.empty());

    // A vanished placement alike.
    def().index = s.bufDefinition;
    d = open(s.buf);
    name(*d)->setText("late");
    // The removal itself changes the document's text, so `without` is taken after it. The
    // definition is valid again by now, yet its name must stay "buf": without the placement the
    // save is dropped as a whole.
    top().removeComponent(s.buf);
    const std::string without = saved();
    d->done(1);
    EXPECT_EQ(saved(), without);
    EXPECT_EQ(def().name, "buf");
}

} // namespace
