// The layer panel's actions through its buttons and fields: adding, deleting, moving, renaming and
// recolouring trace layers as history records with their log lines, and adding, moving and removing
// reference images, which mark the document modified without a record.
#include "layer_panel.h"

#include "layer_panel_fixture.h"

#include "core/image.h"
#include "wyui_test/widget_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using LayerActions = quorrel_test::LayerPanelFixture;
using editor::LayerPanel;

// Drives the panel by pressing its icon buttons, emitting its field's signals or calling its
// methods, then compares the document, the log's events and the names of the history entries.
// Several trace layer changes are undone with goTo(0) to show that the record holds the old state,
// while image changes are checked for the modified mark and an empty history. The trash and arrow
// buttons act on a layer or an image, depending on the panel's selection, so the image tests call
// selectImage first. The log keeps growing during a test and is cleared before steps that are
// judged alone.
TEST_F(LayerActions, PlusAddsALayerAndMakesItCurrent) {
    metalAndPoly();
    panel->selectImage(0); // no image: the selection stays with the layers
    press("plus");
    ASSERT_EQ(ed().trace_layers.size(), 3u);
    EXPECT_EQ(ed().trace_layers[2].name, "layer 1");
    EXPECT_EQ(ed().currentLayer, 2u);
    EXPECT_EQ(panel->selectionKind, LayerPanel::Trace);
    EXPECT_EQ(events(), std::vector<std::string>{"layer added: layer 1"});
    EXPECT_EQ(entryNames(), std::vector<std::string>{"add layer"});
    ed().history.goTo(0);
    EXPECT_EQ(ed().trace_layers.size(), 2u);
}

// Only the deleted layer's own elements are counted, wires before components, with a singular for
// one, no part for a zero count and no brackets when both are zero.
TEST_F(LayerActions, DeletingReportsWhatMovedToTheFirstLayer) {
    const struct {
        int wires, components;
        const char* line;
    } cases[] = {
        {3, 1, "layer deleted: metal (3 wires and 1 component moved to poly)"},
        {1, 2, "layer deleted: metal (1 wire and 2 components moved to poly)"},
        {2, 0, "layer deleted: metal (2 wires moved to poly)"},
        {0, 1, "layer deleted: metal (1 component moved to poly)"},
        {0, 0, "layer deleted: metal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ed().clear();
        ed().history.clear();
        kit.driver.log.events.clear();
        metalAndPoly();
        for (int i = 0; i < c.wires; ++i) wireOn(0);
        for (int i = 0; i < c.components; ++i) componentOn(0);
        // This wire is on poly already and must not be counted: the round with {0, 0} expects no
        // brackets although the document holds a wire.
        wireOn(1);
        press("trash");
        EXPECT_EQ(events(), std::vector<std::string>{c.line});
        EXPECT_EQ(entryNames(), std::vector<std::string>{"delete layer"});
        ASSERT_EQ(ed().trace_layers.size(), 1u);
        EXPECT_EQ(ed().trace_layers[0].name, "poly");
    }
    // An unnamed layer is named by its position.
    ed().trace_layers.clear();
    ed().addTraceLayer("poly", 0xff0080ffu);
    ed().addTraceLayer("", 0xff0080ffu);
    ed().currentLayer = 1;
    kit.driver.log.events.clear();
    panel->deleteCurrentLayer();
    EXPECT_EQ(events(), std::vector<std::string>{"layer deleted: layer 2"});
}

TEST_F(LayerActions, TheLastLayerStaysAndTheRedoPartToo) {
    ed().trace_layers.clear();
    ed().addTraceLayer("m", 0xff0080ffu);
    ed().currentLayer = 0;
    // A recorded change, undone: one redo entry.
    press("plus");
    // Leaves the entry in place with the position at 0, so it can be redone; a refused delete that
    // recorded something would cut it off.
    ed().history.goTo(0);
    ed().currentLayer = 0;
    ASSERT_EQ(ed().trace_layers.size(), 1u);
    ASSERT_EQ(ed().history.entries.size(), 1u);
    kit.driver.log.events.clear();

    press("trash");
    EXPECT_EQ(events(), std::vector<std::string>{"cannot delete m: a document needs at least one layer"});
    EXPECT_EQ(ed().trace_layers.size(), 1u);
    EXPECT_EQ(entryNames(), std::vector<std::string>{"add layer"}) << "the redo entry stays";
    EXPECT_EQ(ed().history.position, 0u);
    ed().history.goTo(1);
    EXPECT_EQ(ed().trace_layers.size(), 2u);
}

TEST_F(LayerActions, MovingTheCurrentLayer) {
    metalAndPoly();
    // Metal is already first, so this press does nothing and the only line comes from the
    // arrow_down after it, which moves metal from index 0 to 1, position 2 counted from one.
    press("arrow_up");
    press("arrow_down");
    EXPECT_EQ(events(), std::vector<std::string>{"layer moved: metal to position 2"});
    EXPECT_EQ(ed().currentLayer, 1u);
    kit.driver.log.events.clear();
    press("arrow_down"); // already last
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(entryNames(), std::vector<std::string>{"reorder layers"});

    ed().currentLayer = 0; // poly, now first
    press("arrow_up");
    EXPECT_TRUE(events().empty());
    ed().currentLayer = 1;
    // The wire goes on poly at index 0. Moving metal up pushes poly to index 1, so the wire's
    // layer number must change from 0 to 1 to stay with poly.
    wireOn(0);
    press("arrow_up");
    EXPECT_EQ(events(), std::vector<std::string>{"layer moved: metal to position 1"});
    EXPECT_EQ(ed().currentLayer, 0u) << "the moved layer stays current";
    EXPECT_EQ(ed().trace_layers[0].name, "metal");
    EXPECT_EQ(ed().current->segments.back().layer, 1u) << "the wires moved with their layer";
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"reorder layers", "reorder layers"}));
}

TEST_F(LayerActions, RenamingThroughTheNameField) {
    metalAndPoly();
    panel->show();
    panel->update();
    LayerPanel::Row* metal = panel->findTraceRow(0);
    ASSERT_NE(metal, nullptr);
    // The text goes straight into the document, while the row's own name keeps "metal" as the old
    // name for the record made when editing finishes.
    metal->nameEdit->setText("abc"); // typing
    EXPECT_EQ(ed().trace_layers[0].name, "abc");
    EXPECT_TRUE(ed().history.entries.empty());
    EXPECT_TRUE(events().empty());

    metal->nameEdit->editingFinished.emit(metal->nameEdit->text);
    EXPECT_EQ(events(), std::vector<std::string>{"layer renamed: metal -> abc"});
    EXPECT_EQ(entryNames(), std::vector<std::string>{"rename layer"});
    EXPECT_EQ(metal->name, "abc");
    // The row's name was set to "abc" by the first finish, so old and new are now equal.
    metal->nameEdit->editingFinished.emit(metal->nameEdit->text);
    EXPECT_EQ(entryNames().size(), 1u) << "an unchanged finish records nothing";

    ed().history.goTo(0);
    EXPECT_EQ(ed().trace_layers[0].name, "metal");
    panel->update();
    EXPECT_EQ(metal->nameEdit->text, "metal");
    EXPECT_EQ(metal->name, "metal");

    kit.driver.log.events.clear();
    metal->nameEdit->setText("");
    metal->nameEdit->editingFinished.emit("");
    // The log falls back to the position for an empty name, but the document keeps the empty
    // string.
    EXPECT_EQ(events(), std::vector<std::string>{"layer renamed: metal -> layer 1"});
    EXPECT_EQ(ed().trace_layers[0].name, "");

    // The 49th byte is refused by the field.
    metal->nameEdit->setText(std::string(60, 'x'));
    EXPECT_EQ(ed().trace_layers[0].name, std::string(48, 'x'));
}

TEST_F(LayerActions, TypingThatIsNeverFinishedStillMarksTheDocument) {
    metalAndPoly();
    ed().markSaved();
    // No editingFinished follows, so there is no history entry to mark the change; the typing
    // itself has to.
    panel->findTraceRow(0)->nameEdit->setText("ab");
    EXPECT_TRUE(ed().isModified());
}

TEST_F(LayerActions, RecordRenamePutsTheOldNameIntoTheRecord) {
    metalAndPoly();
    ed().trace_layers[1].name = "typed";
    // The document holds "typed" already, so the old name has to be passed in; a record that took
    // the current name would undo to "typed" instead of "poly".
    panel->recordRename(1, "poly", "typed");
    EXPECT_EQ(ed().trace_layers[1].name, "typed");
    ASSERT_EQ(entryNames(), std::vector<std::string>{"rename layer"});
    ed().history.goTo(0);
    EXPECT_EQ(ed().trace_layers[1].name, "poly");
    // Equal names and an index past the two layers both record nothing.
    panel->recordRename(1, "same", "same");
    panel->recordRename(5, "a", "b");
    EXPECT_EQ(ed().history.entries.size(), 1u);
}

TEST_F(LayerActions, TheColourChooser) {
    metalAndPoly();
    panel->askLayerColor(0);
    auto dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, "Colour of metal");
    std::vector<wy::ui::Widget*> all;
    wy::test::collectWidgets(*dialog, all);
    std::vector<editor::ColorChoiceButton*> choices;
    for (wy::ui::Widget* w : all)
        if (auto* b = dynamic_cast<editor::ColorChoiceButton*>(w)) choices.push_back(b);
    ASSERT_EQ(choices.size(), 9u);
    EXPECT_EQ(choices[0]->text, "orange");
    EXPECT_EQ(choices[2]->text, "cyan");
    EXPECT_EQ(choices[2]->color, (wy::Color{0, 255, 255, 255}));
    EXPECT_EQ(choices[8]->text, "color.white") << "no text in this catalog";

    choices[2]->clicked.emit();
    // The colour is packed with red in the lowest byte and alpha in the highest: {0, 255, 255,
    // 255} gives 0xffffff00.
    EXPECT_EQ(ed().trace_layers[0].color, 0xffffff00u);
    EXPECT_EQ(entryNames(), std::vector<std::string>{"recolour layer"});
    EXPECT_EQ(events(), std::vector<std::string>{"layer recoloured: metal -> cyan"});
    EXPECT_EQ(openDialog(), nullptr) << "closed";
    EXPECT_EQ(dialog->result, 1);

    // Cancelling changes nothing; an unnamed layer is titled by its position.
    ed().trace_layers[1].name.clear();
    panel->askLayerColor(1);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, "Colour of layer 2");
    dialog->done(0);
    EXPECT_EQ(ed().trace_layers[1].color, 0xffffff00u);
    EXPECT_EQ(ed().history.entries.size(), 1u);
    panel->askLayerColor(2);
    EXPECT_EQ(openDialog(), nullptr);
}

// Writes real files, since the panel loads an added image from its path; tests that need only an
// image in the list use the fixture's addImage, which skips the panel and the file.
class ReferenceImages : public quorrel_test::LayerPanelFixture {
protected:
    // A PNG in the editor's base folder.
    std::string pngFile(const std::string& name, int width, int height) {
        const std::string path = ed().baseFolder + name;
        EXPECT_TRUE(core::Image({width, height}, 0xff406080u).savePng(path));
        return path;
    }
};

TEST_F(ReferenceImages, AddingReportsNameSizeAndWhetherItShows) {
    ed().viewport = {800, 600};
    // An empty rectangle makes the whole viewport count as the canvas.
    ed().canvasRect = {};
    ed().pos = {0, 0};
    ed().zoom = 1.0f;
    ed().markSaved();
    // Stands in for the file chooser and calls back at once, so the image is added before press
    // returns.
    panel->pickImageFile = [&](std::function<void(const std::string&)> done) {
        done(pngFile("die_top.png", 40, 30));
    };
    press("image_add");
    EXPECT_EQ(events(), std::vector<std::string>{"reference image added: die_top (40x30)"});
    ASSERT_EQ(ed().imageLayers.size(), 1u);
    EXPECT_TRUE(ed().isModified()) << "the file saves its images";
    EXPECT_TRUE(ed().history.entries.empty());

    kit.driver.log.events.clear();
    // Shifts the view far to the side, so the new image misses the canvas and the line gains its
    // hint.
    ed().pos = {-5000, 0};
    panel->addReferenceImage(pngFile("far.png", 4, 3));
    EXPECT_EQ(events(),
              std::vector<std::string>{"reference image added: far (4x3) -- off screen, Shift+C to centre"});

    const std::string broken = ed().baseFolder + "broken.png";
    core::writeFile(broken, "not a picture");
    panel->addReferenceImage(broken);
    EXPECT_EQ(errors(), std::vector<std::string>{"cannot read " + broken});
    // An empty path is ignored in silence: the count stays at the one error from the broken file.
    panel->addReferenceImage("");
    EXPECT_EQ(errors().size(), 1u);

    while (ed().imageLayers.size() < 15) addImage("x.png");
    kit.driver.log.errors.clear();
    // The file is readable, so the full list of 15 is the only ground for refusing it.
    panel->addReferenceImage(pngFile("one_more.png", 4, 3));
    EXPECT_EQ(errors(),
              std::vector<std::string>{"cannot add a reference image: 15 is the most a document can show"});
    EXPECT_EQ(ed().imageLayers.size(), 15u);
}

TEST_F(ReferenceImages, OnScreenMeansOverlappingTheCanvas) {
    ed().viewport = {800, 600};
    ed().canvasRect = {};
    ed().zoom = 2.0f;
    ed().pos = {0, 0};
    addImage("a.png", 10, 10);
    // At zoom 2 the 800x600 canvas spans 400x300 units. An image 10 units wide at x -10 ends
    // exactly on the left edge, and one at 400 starts on the right edge; touching does not count,
    // but at -9.75 a quarter unit, half a pixel, reaches in.
    const struct {
        core::Vec2 imagePos;
        bool shown;
    } cases[] = {{{0, 0}, true},      {{-10, 0}, false}, {{-9.75f, 0}, true}, {{400, 0}, false},
                 {{399.5f, 0}, true}, {{0, -10}, false}, {{0, 300}, false},   {{0, 299.5f}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.imagePos.x) + "," + std::to_string(c.imagePos.y));
        ed().imageLayers[0].pos = c.imagePos;
        EXPECT_EQ(panel->isImageOnScreen(0), c.shown);
    }
    EXPECT_FALSE(panel->isImageOnScreen(1));

    // A canvas that does not start at the window's corner: docks on the left and above.
    ed().canvasRect = {100, 50, 400, 300};
    ed().imageLayers[0].pos = {35, 30}; // pixels 70 to 90 across: left of the canvas
    EXPECT_FALSE(panel->isImageOnScreen(0));
    // Pixels 90 to 110, so the part from 100 on lies in the canvas; the height, 60 to 80, is
    // inside 50 to 350 in all three cases.
    ed().imageLayers[0].pos = {45, 30};
    EXPECT_TRUE(panel->isImageOnScreen(0));
    ed().imageLayers[0].pos = {260, 30}; // from pixel 520, right of the canvas
    EXPECT_FALSE(panel->isImageOnScreen(0));
}

TEST_F(ReferenceImages, MovingTheSelectedImageToTheTop) {
    addImage("c.png");
    addImage("b.png");
    addImage("a.png"); // a at 0, b at 1, c at 2
    // The panel and the transform tool keep separate selections by index, so a move has to correct
    // both.
    panel->selectImage(0);
    ed().imageTransform.select(0);
    ed().markSaved();
    kit.driver.log.events.clear();
    press("arrow_up");
    press("arrow_up");
    EXPECT_EQ(events(), (std::vector<std::string>{"reference image moved in front: a",
                                                  "reference image moved in front: a"}));
    EXPECT_EQ(panel->selectedImage, 2u);
    EXPECT_EQ(ed().imageTransform.selected, 2u);
    EXPECT_EQ(editor::referenceImageName(ed().imageLayers[2]), "a");
    EXPECT_TRUE(ed().isModified());
    EXPECT_TRUE(ed().history.entries.empty());
    press("arrow_up");
    EXPECT_EQ(events().size(), 2u) << "already on top";

    // [b, c, a]: the tool places a, the panel has c selected.
    ed().imageTransform.select(2);
    panel->selectImage(1);
    kit.driver.log.events.clear();
    press("arrow_up");
    EXPECT_EQ(events(), std::vector<std::string>{"reference image moved in front: c"});
    EXPECT_EQ(ed().imageTransform.selected, 1u) << "a moved down to make room";
    EXPECT_EQ(editor::referenceImageName(ed().imageLayers[1]), "a");
    EXPECT_EQ(panel->selectedImage, 2u);
    press("arrow_down");
    EXPECT_EQ(events().back(), "reference image moved behind: c");
    EXPECT_EQ(ed().imageTransform.selected, 2u);
    EXPECT_EQ(panel->selectedImage, 1u);
    // Swaps c with b at index 0; a at index 2 is not touched, so the tool's index stays.
    press("arrow_down");
    EXPECT_EQ(panel->selectedImage, 0u);
    EXPECT_EQ(ed().imageTransform.selected, 2u);
    kit.driver.log.events.clear();
    press("arrow_down");
    EXPECT_TRUE(events().empty()) << "already at the bottom";
}

TEST_F(ReferenceImages, TrashRemovesTheSelectedImage) {
    addImage("c.png");
    addImage("b.png");
    addImage("a.png");
    panel->selectImage(2);
    ed().markSaved();
    press("trash");
    EXPECT_EQ(events(), std::vector<std::string>{"reference image removed: c"});
    // Index 2 is gone after the removal, so the selection falls back to the new last image, b at
    // 1.
    EXPECT_EQ(panel->selectedImage, 1u);
    EXPECT_EQ(panel->selectionKind, LayerPanel::Image);
    EXPECT_TRUE(ed().isModified());
    press("trash");
    // This removes the one image left, a, and with the list empty the selection returns to the
    // trace layers.
    press("trash");
    EXPECT_EQ(panel->selectionKind, LayerPanel::Trace);
    EXPECT_EQ(panel->selectedImage, 0u);
    EXPECT_TRUE(ed().imageLayers.empty());
    EXPECT_EQ(events().size(), 3u);
    EXPECT_EQ(ed().trace_layers.size(), 1u) << "the layers stay";
}

} // namespace
