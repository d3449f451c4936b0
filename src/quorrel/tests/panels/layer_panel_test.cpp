// The layer panel: its dock and style sheet, the rows of a document, the texts, the content signature,
// the per-frame sync of names, flags, colours, selection and opacity, the row handlers, and a panel
// that is gone while its widgets live on.
#include "layer_panel.h"

#include "dialog_widgets.h"
#include "dock_host.h"

#include "layer_panel_fixture.h"

#include "quorrel_test/scoped_catalog.h"

#include "core/image.h"
#include "editor/elements.h"
#include "wyui/icon_library.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using editor::LayerPanel;

using LayerPanelTest = quorrel_test::LayerPanelFixture;

// Checks what the panel has set up before it is first shown: a registered but hidden dock, the
// trace selection, the style rules it adds to the skin and the row of action buttons.
TEST_F(LayerPanelTest, TheDockAndItsStyleSheet) {
    EXPECT_EQ(host.findPanel("layers"), panel->dock);
    EXPECT_EQ(panel->dock->title, "Layers");
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(panel->dock->marginLeft, 4);
    EXPECT_EQ(panel->dock->marginBottom, 4);
    const wy::ui::Skin& skin = kit.skin;
    const int h = editor::layerRowHeight(skin);
    // The row height is the largest of three candidates, so a row has room for the check box
    // indicator and for a text line with 8 px to spare, and is at least 16 px high.
    EXPECT_EQ(h, std::max({16, skin.checkBoxIndicatorSize().height, skin.lineHeight() + 8}));
    // The minimum width grows with the row height: three squares of that height plus 6 and 126
    // fixed pixels. A height of 24, for example, gives 72 + 6 + 126 = 204.
    EXPECT_EQ(panel->dock->minimumSize.width, 3 * h + 6 + 126);
    EXPECT_EQ(panel->selectionKind, LayerPanel::Trace);
    EXPECT_EQ(panel->selectedImage, 0u);
    EXPECT_FALSE(panel->syncing);

    EXPECT_EQ(skin.backgroundColor("LayerRowActive", 0, ""), (wy::Color{0x0e, 0x10, 0x12, 0xff}));
    // The active and idle looks are chosen by object name. The sync switches a name field between
    // layer_name_active and layer_name_idle, so both rules must resolve to different colours here.
    EXPECT_EQ(skin.textColor("LineEdit", 0, "LineEdit#layer_name_active"),
              (wy::Color{0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(skin.textColor("LineEdit", 0, "LineEdit#layer_name_idle"), (wy::Color{0x9a, 0xa0, 0xa6, 0xff}));
    EXPECT_EQ(skin.textColor("Label", 0, "Label#opacity_active"), (wy::Color{0xef, 0xf0, 0xf1, 0xff}));
    EXPECT_EQ(skin.textColor("Label", 0, "Label#opacity_idle"), (wy::Color{0x6a, 0x70, 0x76, 0xff}));

    // Fatal, because the next lines dereference the box; the panel's other checks could continue
    // without it.
    ASSERT_NE(panel->actionsBox, nullptr);
    std::vector<std::string> icons;
    // The cast to a reference throws if the first child is not a box layout, so a changed
    // structure fails the test here instead of yielding an empty icon list.
    const auto& line = dynamic_cast<wy::ui::BoxLayout&>(*panel->actionsBox->children.at(0));
    // Children that are not push buttons are skipped, so the comparison below covers just the
    // buttons and their left-to-right order.
    for (const auto& child : line.children)
        if (const auto* button = dynamic_cast<wy::ui::PushButton*>(child.get()))
            icons.push_back(button->iconName);
    EXPECT_EQ(icons, (std::vector<std::string>{"plus", "image_add", "arrow_up", "arrow_down", "trash"}));
}

// Buttons and check boxes hold their icons as plain names, and the other tests compare only those
// strings. This test ties the names to the shape file in the source tree, so a renamed or dropped
// icon shows up.
TEST_F(LayerPanelTest, TheShippedIconsExist) {
    wy::IconLibrary library;
    ASSERT_TRUE(
        library.loadFile(std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Icons/tools.shape", {24, 24}));
    // Loading can succeed and still leave messages, so both are checked.
    EXPECT_TRUE(library.messages().empty());
    for (const char* name : {"plus", "image_add", "arrow_up", "arrow_down", "trash", "eye_open", "eye_closed",
                             "lock_open", "lock_closed", "move", "move_on", "properties", "revert"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(library.contains(name));
    }
}

// Covers the two rows of an empty document, first as built while hidden and then after show() and
// one update(), which fills in the opacity controls and the highlight.
TEST_F(LayerPanelTest, ANewDocument) {
    ASSERT_EQ(ed().trace_layers.size(), 1u);
    ASSERT_EQ(kinds(), (std::vector<int>{LayerPanel::Circuit, LayerPanel::Trace}));
    const LayerPanel::Row& circuit = panel->rows[0];
    EXPECT_EQ(circuit.label->fullText, "Circuit");
    // The circuit row is number 0, matching bit 0 of the layer mask, which its visibility box
    // controls.
    EXPECT_EQ(circuit.label->suffix, "  (Num 0)");
    EXPECT_TRUE(circuit.visibleBox->checked);
    EXPECT_EQ(circuit.visibleBox->uncheckedIcon, "eye_closed");
    EXPECT_EQ(circuit.visibleBox->checkedIcon, "eye_open");
    // The circuit row cannot be selected, so its layout has no press handler. Pressing its label
    // toggles the visibility box instead.
    EXPECT_EQ(circuit.layout->onPressed, nullptr);
    const LayerPanel::Row& trace = panel->rows[1];
    EXPECT_EQ(trace.index, 0u);
    EXPECT_EQ(trace.name, ed().trace_layers[0].name);
    EXPECT_EQ(trace.nameEdit->text, ed().trace_layers[0].name);
    // The placeholder is the caption an unnamed layer gets, counted from one: index 0 gives "layer
    // 1".
    EXPECT_EQ(trace.nameEdit->placeholderText, "layer 1");
    EXPECT_EQ(trace.nameEdit->maxLength, 48u);
    EXPECT_EQ(trace.positionLabel->text, "(1)");
    EXPECT_EQ(trace.swatch->color, ed().trace_layers[0].color);
    EXPECT_EQ(trace.lockBox->uncheckedIcon, "lock_open");
    EXPECT_EQ(trace.lockBox->checkedIcon, "lock_closed");
    EXPECT_EQ(panel->imageCountLabel->fullText, "No images");
    // The stored signature must match a freshly computed one after a build; otherwise the next
    // update() of a shown panel would rebuild for no reason.
    EXPECT_EQ(panel->signature, panel->contentSignature());

    // The rebuild replaces the rows, so the references circuit and trace taken above must not be
    // used after this line; the row is looked up again below.
    panel->show(); // rebuilds
    ASSERT_TRUE(panel->isShown());
    panel->update();
    ASSERT_EQ(panel->rows.size(), 2u);
    const LayerPanel::Row& shownTrace = panel->rows[1];
    // With a trace layer selected there is no image whose opacity could be shown, so the value is
    // a dash, the slider is disabled and both labels use the idle style.
    EXPECT_EQ(panel->opacityValue->text, "--");
    EXPECT_TRUE(panel->opacitySlider->disabled);
    EXPECT_EQ(panel->opacityCaption->objectName, "opacity_idle");
    EXPECT_EQ(panel->opacityValue->objectName, "opacity_idle");
    EXPECT_TRUE(shownTrace.layout->active) << "the current layer's row";
    EXPECT_EQ(shownTrace.nameEdit->objectName, "layer_name_active");
}

// Twelve images are more than the nine that get a number, so the test sees rows with and without a
// suffix.
TEST_F(LayerPanelTest, ImagesAreListedFromTheTopOfTheDrawingOrder) {
    for (int i = 0; i < 12; ++i) addImage("img" + std::to_string(i) + ".png");
    panel->rebuild();
    const auto images = rowsOf(LayerPanel::Image);
    ASSERT_EQ(images.size(), 12u);
    // One circuit row, one trace row and twelve image rows.
    EXPECT_EQ(panel->rows.size(), 1u + 1u + 12u);
    int suffixed = 0;
    for (std::size_t r = 0; r < images.size(); ++r) {
        SCOPED_TRACE(r);
        const LayerPanel::Row& row = *images[r];
        // The last image in the document comes first in the list: row 0 is index 11 and row 11 is
        // index 0.
        EXPECT_EQ(row.index, 11u - r);
        // Bit 0 of the mask belongs to the circuit, so each image uses its index plus one. Index
        // 11 has bit 12.
        EXPECT_EQ(row.bit, row.index + 1);
        EXPECT_EQ(row.label->fullText, editor::referenceImageName(ed().imageLayers[row.index]));
        EXPECT_EQ(row.placeToggle->uncheckedIcon, "move");
        EXPECT_EQ(row.placeToggle->checkedIcon, "move_on");
        EXPECT_EQ(row.propertiesButton->iconName, "properties");
        // The bool adds 0 or 1, which counts the rows that carry a number.
        suffixed += !row.label->suffix.empty();
    }
    // The numbers count from the top of the list, unlike the mask bits: row 0 is index 11 with bit
    // 12 and shows 1, row 8 is index 3 with bit 4 and shows 9. Rows 9 to 11 show none.
    EXPECT_EQ(images[0]->label->suffix, "  (Num 1)");
    EXPECT_EQ(images[8]->label->suffix, "  (Num 9)");
    EXPECT_EQ(suffixed, 9);
    EXPECT_EQ(panel->imageCountLabel->fullText, "12 images");

    // Removing index 0 repeatedly leaves the former last image, enough to check the singular text.
    ed().removeImageLayer(0);
    while (ed().imageLayers.size() > 1) ed().removeImageLayer(0);
    // An explicit rebuild is needed because the panel was never shown, and update() does nothing
    // while it is hidden.
    panel->rebuild();
    EXPECT_EQ(panel->imageCountLabel->fullText, "1 image");
}

// Checks the text helpers without a panel. The catalog supplies the caption pattern, whose %1
// becomes the layer's index plus one.
TEST(LayerPanelTexts, NamesCaptionsAndHints) {
    quorrel_test::ScopedCatalog catalog{"status.layer_n,layer %1\n"};
    // The name is what follows the last slash or backslash, without its last extension. A dot that
    // starts the name or sits in a directory cuts nothing, so ".hidden" stays whole and
    // "dir.x/file" gives "file". Only a wholly empty path gives "(no file)"; a path ending in a
    // slash gives an empty name.
    const struct {
        const char* path;
        const char* name;
    } images[] = {{"/data/die_top.png", "die_top"},
                  {"C:\\img\\a.b.png", "a.b"},
                  {".hidden", ".hidden"},
                  {"dir.x/file", "file"},
                  {"", "(no file)"},
                  {"/a/b/", ""},
                  {"plain", "plain"}};
    for (const auto& c : images) {
        SCOPED_TRACE(c.path);
        editor::ImageLayer image;
        image.fname = c.path;
        EXPECT_EQ(editor::referenceImageName(image), c.name);
    }
    // Hints exist for the first nine positions only: index 8 gives "(9)" and index 9 gives an
    // empty string.
    EXPECT_EQ(editor::layerPositionHint(0), "(1)");
    EXPECT_EQ(editor::layerPositionHint(8), "(9)");
    EXPECT_EQ(editor::layerPositionHint(9), "");
    // A name wins over the numbered caption, which is used only when the name is empty.
    EXPECT_EQ(editor::layerCaption(4, ""), "layer 5");
    EXPECT_EQ(editor::layerCaption(4, "metal"), "metal");
}

// The signature decides between a cheap sync and a full rebuild. It must ignore what update() can
// copy into existing widgets and react to whatever alters the set, order or file names of the
// rows.
TEST_F(LayerPanelTest, TheSignatureFollowsOnlyWhatARebuildNeeds) {
    addImage("a.png");
    addImage("b.png");
    // Runs one change and reports whether the signature moved. The changes add up, so each case
    // starts from the document the previous one left.
    const auto changes = [&](const char* what, auto&& change) {
        SCOPED_TRACE(what);
        const std::uint64_t before = panel->contentSignature();
        change();
        return panel->contentSignature() != before;
    };
    EXPECT_FALSE(changes("rename", [&] { ed().trace_layers[0].name = "renamed"; }));
    EXPECT_FALSE(changes("colour", [&] { ed().trace_layers[0].color = 0xff00ff00u; }));
    EXPECT_FALSE(changes("flags", [&] {
        ed().trace_layers[0].visible = false;
        ed().trace_layers[0].locked = true;
        // Flips bit 1, the visibility of image 0.
        ed().layerMask ^= 2;
    }));
    EXPECT_FALSE(changes("alpha and place", [&] {
        ed().imageLayers[0].alpha = 0.25f;
        ed().imageLayers[0].pos = {5, 5};
    }));
    EXPECT_TRUE(changes("add image", [&] { addImage("c.png"); }));
    // Needs the third image added just above. The count stays at three, so the signature has to
    // depend on the order as well.
    EXPECT_TRUE(changes("reorder images", [&] { ed().moveImageLayer(0, 2); }));
    EXPECT_TRUE(changes("remove image", [&] { ed().removeImageLayer(1); }));
    EXPECT_TRUE(changes("add layer", [&] { ed().newTraceLayer(); }));
    // A row's label is built once from the file name, so a new path needs new rows although the
    // number of images is the same.
    EXPECT_TRUE(changes("path", [&] { ed().imageLayers[0].fname += "x"; }));
}

// Edits the document behind the panel's back and checks that update() carries the values into the
// same widgets, that its own writes do not come back as edits, and that a hidden panel ignores
// everything until it is shown again.
TEST_F(LayerPanelTest, UpdateFollowsTheDocumentWithoutARebuildOnlyWhileShown) {
    metalAndPoly();
    panel->show();
    panel->update();
    ASSERT_EQ(rowsOf(LayerPanel::Trace).size(), 2u);
    // These row pointers are valid only until the next rebuild, which is why the test checks below
    // that none took place.
    LayerPanel::Row* metal = panel->findTraceRow(0);
    LayerPanel::Row* poly = panel->findTraceRow(1);
    ASSERT_NE(metal, nullptr);
    ASSERT_NE(poly, nullptr);
    // Only indices 0 and 1 exist; a missing layer gives null, so callers must check the result.
    EXPECT_EQ(panel->findTraceRow(2), nullptr);
    const auto layout = metal->layout;

    // Changes made elsewhere, e.g. by undo.
    ed().trace_layers[0].name = "m1";
    ed().trace_layers[0].visible = false;
    ed().trace_layers[0].locked = true;
    ed().trace_layers[0].color = 0x11ffffffu; // white with a different alpha
    ed().trace_layers[1].color = 0xff00ff00u;
    // The trace selection has no index of its own but follows currentLayer, so this alone moves
    // the highlight from metal to poly.
    ed().currentLayer = 1;
    panel->update();
    ASSERT_EQ(panel->findTraceRow(0), metal) << "no rebuild";
    // A rebuild could place a new row at the old address, so the layout kept from before is
    // compared as well.
    EXPECT_EQ(metal->layout, layout);
    EXPECT_EQ(metal->nameEdit->text, "m1");
    EXPECT_EQ(metal->name, "m1");
    EXPECT_EQ(ed().trace_layers[0].name, "m1") << "the sync's own writes go nowhere";
    EXPECT_FALSE(metal->visibleBox->checked);
    EXPECT_TRUE(metal->lockBox->checked);
    EXPECT_EQ(metal->swatch->color, 0x11ffffffu);
    EXPECT_EQ(poly->swatch->color, 0xff00ff00u);
    EXPECT_FALSE(metal->layout->active);
    EXPECT_TRUE(poly->layout->active);
    EXPECT_EQ(metal->nameEdit->objectName, "layer_name_idle");
    EXPECT_EQ(poly->nameEdit->objectName, "layer_name_active");
    EXPECT_FALSE(ed().trace_layers[0].visible);
    EXPECT_TRUE(ed().trace_layers[0].locked);

    // Only red, green and blue are compared.
    ed().trace_layers[0].color = 0xffffffffu;
    panel->update();
    EXPECT_EQ(metal->swatch->color, 0x11ffffffu);

    // A field being edited keeps its text.
    metal->nameEdit->hasFocus = true;
    ed().trace_layers[0].name = "elsewhere";
    panel->update();
    EXPECT_EQ(metal->nameEdit->text, "m1");
    metal->nameEdit->hasFocus = false;

    // Hidden, nothing follows.
    panel->hide();
    ed().trace_layers[1].name = "p1";
    panel->update();
    EXPECT_EQ(poly->nameEdit->text, "poly");
    // Showing rebuilds.
    panel->toggle();
    EXPECT_TRUE(panel->isShown());
    ASSERT_NE(panel->findTraceRow(1), nullptr);
    EXPECT_EQ(panel->findTraceRow(1)->nameEdit->text, "p1");
}

// Adding an image changes the signature, so a single update() must swap in a new rows box, hand it
// to the scroll area and store the new signature.
TEST_F(LayerPanelTest, AChangedSignatureRebuilds) {
    panel->show();
    panel->update();
    // Keeping the old box lets the test tell a new one from one that was merely refilled.
    const auto before = panel->rowsBox;
    addImage("die_top.png");
    panel->update();
    EXPECT_NE(panel->rowsBox, before);
    ASSERT_EQ(rowsOf(LayerPanel::Image).size(), 1u);
    EXPECT_EQ(panel->scroll->widget(), panel->rowsBox);
    EXPECT_EQ(panel->signature, panel->contentSignature());
}

// The summary describes the current layer only, and singular and plural are chosen separately for
// wires and components: "3 wires, 1 component" against "1 wire, 2 components".
TEST_F(LayerPanelTest, TheLayerSummary) {
    metalAndPoly();
    for (int i = 0; i < 3; ++i) wireOn(0);
    componentOn(0);
    wireOn(1);
    panel->show();
    panel->update();
    EXPECT_EQ(panel->layerSummaryLabel->fullText, "metal: 3 wires, 1 component");
    ed().currentLayer = 1;
    componentOn(1);
    componentOn(1);
    panel->update();
    EXPECT_EQ(panel->layerSummaryLabel->fullText, "poly: 1 wire, 2 components");
    // An unnamed layer falls back to its caption, which counts from one, so index 1 reads "layer
    // 2".
    ed().trace_layers[1].name.clear();
    panel->update();
    EXPECT_EQ(panel->layerSummaryLabel->fullText, "layer 2: 1 wire, 2 components");
    // There are only two layers. An index out of range must not be used for a lookup; the summary
    // becomes a single space.
    ed().currentLayer = 7;
    panel->update();
    EXPECT_EQ(panel->layerSummaryLabel->fullText, " ");
}

// The slider works in whole percent while the document keeps a float, and it acts only on a
// selected image. The test follows writes in both directions.
TEST_F(LayerPanelTest, TheOpacityOfTheSelectedImage) {
    addImage("a.png");
    addImage("b.png");
    ed().imageLayers[1].alpha = 0.5f;
    panel->show();
    panel->update();
    ASSERT_TRUE(panel->opacitySlider->disabled);

    // Clears the modified state so that the check below can tell whether the slider touched the
    // document.
    ed().markSaved();
    panel->opacitySlider->setValue(30);
    EXPECT_EQ(ed().imageLayers[0].alpha, 0.5f) << "no image selected";
    EXPECT_EQ(ed().imageLayers[1].alpha, 0.5f);
    EXPECT_FALSE(ed().isModified());

    // The slider still stands at 30 from the ignored write, so the 50 seen after the update must
    // come from the image's alpha of 0.5.
    panel->selectImage(1);
    panel->update();
    EXPECT_FALSE(panel->opacitySlider->disabled);
    EXPECT_EQ(panel->opacitySlider->value(), 50);
    EXPECT_EQ(panel->opacityValue->text, "50%");
    EXPECT_EQ(panel->opacityCaption->objectName, "opacity_active");
    EXPECT_EQ(ed().imageLayers[1].alpha, 0.5f) << "the sync's own write goes nowhere";

    panel->opacitySlider->setValue(30);
    EXPECT_FLOAT_EQ(ed().imageLayers[1].alpha, 0.3f);
    EXPECT_EQ(panel->opacityValue->text, "30%");
    EXPECT_TRUE(ed().isModified()) << "the file saves the alpha";

    // The alpha is limited to 0 to 1 and rounded to the nearest percent: 1.5 shows 100, 0.125 is
    // 12.5 and shows 13, 0.994 shows 99 and 0.996 shows 100.
    const struct {
        float alpha;
        int shown;
    } cases[] = {{1.0f, 100}, {1.5f, 100}, {0.0f, 0}, {-1.0f, 0}, {0.125f, 13}, {0.994f, 99}, {0.996f, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        ed().imageLayers[1].alpha = c.alpha;
        panel->update();
        EXPECT_EQ(panel->opacitySlider->value(), c.shown);
        EXPECT_EQ(panel->opacityValue->text, std::to_string(c.shown) + "%");
        // Showing a value must not change it. A write-back would turn 1.5 into 1 and 0.125 into
        // 0.13.
        EXPECT_EQ(ed().imageLayers[1].alpha, c.alpha);
    }

    // The selected image goes: back to the trace selection.
    ed().removeImageLayer(1);
    panel->update();
    EXPECT_EQ(panel->selectionKind, LayerPanel::Trace);
    EXPECT_EQ(panel->selectedImage, 0u);
    EXPECT_TRUE(panel->opacitySlider->disabled);
}

// Circuit and image boxes write bits of the shared layer mask, while a trace layer's boxes write
// flags in the layer itself. Each box must leave all other state alone.
TEST_F(LayerPanelTest, VisibilityBoxesWriteTheirOwnBit) {
    addImage("a.png");
    addImage("b.png");
    addImage("c.png");
    panel->show();
    panel->update();
    const std::uint64_t all = ed().layerMask;
    // Bit 0 for the circuit and bits 1 to 3 for the three images are set at the start.
    ASSERT_EQ(all & 0xf, 0xfu);
    for (LayerPanel::Row* row : rowsOf(LayerPanel::Image)) {
        SCOPED_TRACE(row->index);
        // Reset for each row, so that the modified state proves that this very box reported a
        // change.
        ed().markSaved();
        row->visibleBox->setChecked(false);
        // Only the row's own bit may go: image 2, for example, clears bit 3, which is the value 8.
        EXPECT_EQ(ed().layerMask, all & ~(std::uint64_t{1} << (row->index + 1)));
        EXPECT_TRUE(ed().isModified());
        row->visibleBox->setChecked(true);
        EXPECT_EQ(ed().layerMask, all);
    }
    // The circuit label's press toggles the box, and with it bit 0.
    LayerPanel::Row& circuit = panel->rows[0];
    circuit.label->mousePress({});
    EXPECT_FALSE(circuit.visibleBox->checked);
    EXPECT_EQ(ed().layerMask, all & ~std::uint64_t{1});
    circuit.label->mousePress({});
    EXPECT_EQ(ed().layerMask, all);

    // A digit key elsewhere: the box follows on the next frame.
    ed().layerMask ^= 4;
    panel->update();
    EXPECT_FALSE(rowsOf(LayerPanel::Image)[1]->visibleBox->checked);
    // The sync sets the box from the mask; its handler must not write to the mask in turn.
    EXPECT_EQ(ed().layerMask, all ^ 4);

    // A trace layer's boxes.
    LayerPanel::Row* trace = panel->findTraceRow(0);
    trace->visibleBox->setChecked(false);
    trace->lockBox->setChecked(true);
    EXPECT_FALSE(ed().trace_layers[0].visible);
    EXPECT_TRUE(ed().trace_layers[0].locked);
    EXPECT_EQ(ed().layerMask, all ^ 4);
}

// Selecting an image highlights its row but leaves the current trace layer unchanged, so the two
// kinds of marking can sit on different rows. Any part of a row, not just its background, must
// select it.
TEST_F(LayerPanelTest, SelectionAndHighlights) {
    metalAndPoly();
    addImage("a.png");
    addImage("b.png");
    panel->show();
    panel->update();
    const auto images = rowsOf(LayerPanel::Image);
    // With two images, list row 1 is image 0 and list row 0 is image 1.
    images[1]->layout->mousePress({}); // image 0
    EXPECT_EQ(panel->selectionKind, LayerPanel::Image);
    EXPECT_EQ(panel->selectedImage, 0u);
    EXPECT_TRUE(panel->isSelected(LayerPanel::Image, 0));
    EXPECT_FALSE(panel->isSelected(LayerPanel::Trace, 0));
    EXPECT_FALSE(panel->isSelected(LayerPanel::Circuit, 0));
    panel->update();
    EXPECT_TRUE(images[1]->layout->active);
    EXPECT_FALSE(images[0]->layout->active);
    EXPECT_FALSE(panel->findTraceRow(0)->layout->active);
    EXPECT_EQ(panel->findTraceRow(0)->nameEdit->objectName, "layer_name_active") << "still the current layer";

    images[0]->label->mousePress({});
    EXPECT_EQ(panel->selectedImage, 1u);
    panel->findTraceRow(1)->layout->mousePress({});
    EXPECT_EQ(panel->selectionKind, LayerPanel::Trace);
    EXPECT_EQ(ed().currentLayer, 1u);
    panel->findTraceRow(0)->positionLabel->mousePress({});
    EXPECT_EQ(ed().currentLayer, 0u) << "the row's position hint is part of the row";
    // Makes layer 1 current again, so that the focus on the name field of layer 0 has a change to
    // show.
    panel->findTraceRow(1)->layout->mousePress({});
    panel->findTraceRow(0)->nameEdit->focusIn();
    EXPECT_EQ(ed().currentLayer, 0u);
    panel->update();
    EXPECT_TRUE(panel->findTraceRow(0)->layout->active);
    EXPECT_FALSE(images[1]->layout->active);

    // Both indices are out of range and must be ignored. Accepting the first would switch the
    // selection to an image that does not exist.
    panel->selectImage(5);
    panel->selectTraceLayer(9);
    EXPECT_EQ(panel->selectionKind, LayerPanel::Trace);
    EXPECT_EQ(ed().currentLayer, 0u);
}

// The toggle mirrors imageTransform.selected: checking it starts placing that image and also
// selects its row, and unchecking it sets InvalidIndex.
TEST_F(LayerPanelTest, ThePlaceToggleFollowsThePlacementTool) {
    addImage("a.png");
    addImage("b.png");
    panel->show();
    panel->update();
    LayerPanel::Row* row = rowsOf(LayerPanel::Image)[1]; // image 0
    row->placeToggle->setChecked(true);
    EXPECT_EQ(ed().imageTransform.selected, 0u);
    EXPECT_EQ(panel->selectionKind, LayerPanel::Image);
    EXPECT_EQ(panel->selectedImage, 0u);
    panel->update();
    EXPECT_TRUE(row->placeToggle->checked);
    row->placeToggle->setChecked(false);
    EXPECT_EQ(ed().imageTransform.selected, InvalidIndex);

    // The tool places another image: the boxes show it on the next frame.
    ed().imageTransform.select(1);
    panel->update();
    EXPECT_FALSE(row->placeToggle->checked);
    EXPECT_TRUE(rowsOf(LayerPanel::Image)[0]->placeToggle->checked);
    EXPECT_EQ(ed().imageTransform.selected, 1u) << "the sync's write goes nowhere";
}

// The panel was built with other texts, and its widgets keep them until retranslate() looks them
// up again. The dock title, the opacity caption and the row labels all have to follow.
TEST_F(LayerPanelTest, RetranslateReadsTheTextsAgain) {
    quorrel_test::ScopedCatalog other{
        "layers.circuit,Schaltung\nlayers.opacity,Deckkraft\npanel.layers,Ebenen\n"};
    panel->retranslate();
    EXPECT_EQ(panel->dock->title, "Ebenen");
    EXPECT_EQ(panel->opacityCaption->text, "Deckkraft");
    EXPECT_EQ(panel->rows[0].label->fullText, "Schaltung");
}

// The file picker is a replaceable callback. Without one the request logs an error; with one, an
// empty path adds no image and logs nothing more.
TEST_F(LayerPanelTest, TheImageButtonWithoutAPicker) {
    panel->pickReferenceImage();
    EXPECT_EQ(kit.driver.log.errors,
              std::vector<std::string>{"cannot add a reference image: no file picker available"});
    std::vector<std::string> asked;
    panel->pickImageFile = [&](std::function<void(const std::string&)> done) {
        asked.push_back("picked");
        // The answer may arrive while the picker call is still running, as it does here.
        done(""); // an empty path does nothing
    };
    panel->pickReferenceImage();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(ed().imageLayers.empty());
    EXPECT_EQ(kit.driver.log.errors.size(), 1u);
}

// Handlers stay attached to widgets that others may still hold, and a file picker can answer late.
// After the panel is destroyed, none of them may reach the panel or alter the document.
TEST_F(LayerPanelTest, WidgetsOutlivingThePanelDoNothing) {
    addImage("a.png");
    panel->show();
    panel->update();
    // These copies keep the widgets alive after the panel is gone.
    const auto box = rowsOf(LayerPanel::Image)[0]->visibleBox;
    const auto name = panel->findTraceRow(0)->nameEdit;
    const auto slider = panel->opacitySlider;
    std::function<void(std::function<void(const std::string&)>)> keep;
    panel->pickImageFile = [&](std::function<void(const std::string&)> done) {
        // Stores the panel's answer callback instead of calling it. The parameter goes unused;
        // calling keep later delivers "late.png".
        keep = [done](std::function<void(const std::string&)>) { done("late.png"); };
    };
    panel->pickReferenceImage();
    // Makes sure that the handler was installed, so that finding it empty after the reset shows
    // that the destructor removed it.
    ASSERT_TRUE(ed().imageTransform.onPropertiesRequested);
    const std::uint64_t mask = ed().layerMask;
    panel.reset();
    EXPECT_FALSE(ed().imageTransform.onPropertiesRequested);
    box->setChecked(!box->checked);
    name->setText("late");
    // Calling an empty std::function throws, so the callback is tested first.
    if (name->onFocused) name->onFocused();
    slider->setValue(10);
    keep({});
    EXPECT_EQ(ed().layerMask, mask);
    EXPECT_NE(ed().trace_layers[0].name, "late");
    // Only the image added at the start remains; the late answer added none.
    EXPECT_EQ(ed().imageLayers.size(), 1u);
}

} // namespace
