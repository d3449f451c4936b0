// The layer panel's actions: adding, renaming, recolouring, reordering and deleting trace layers (each
// a history record), adding, reordering and removing reference images (none), and the colour chooser.
#include "layer_panel.h"

#include "editor.h"
#include "form_dialog.h"

#include "core/i18n.h"
#include "editor/history.h"
#include "editor/record_delta.h"
#include "uikit/wyui_runtime.h"

#include <algorithm>
#include <memory>

namespace editor {

namespace {

constexpr std::uint32_t kScopeEverything = 1; // every context, the group definitions and the layers

// Returns the reference that lookup gives, without a copy; both uses here read it at once, for a
// button caption and for part of a log line.
const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// "3 wires", "1 component".
std::string counted(std::uint32_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

} // namespace

// The change runs before this returns, so callers can capture locals by reference and read the
// results afterwards. The inner braces end the history scope as soon as the change is done, before
// the document is marked. Callers that take an index check it first, because opening a record
// already costs the redo entries.
void LayerPanel::recorded(const char* name, const std::function<void()>& change) {
    {
        HistoryScope scope(editorRef.history, std::make_unique<RecordDelta>(name, kScopeEverything));
        change();
    }
    // Without a history, nothing else tells the document that its layers changed.
    if (editorRef.history.disabled) editorRef.markModified();
}

// ---- trace layers

void LayerPanel::addLayer() {
    Editor& ed = editorRef;
    std::uint32_t added = InvalidIndex;
    recorded("add layer", [&] {
        added = ed.newTraceLayer();
        ed.currentLayer = added;
    });
    // The index is checked before it is used, so an addition that yields no valid index logs
    // nothing.
    if (added < ed.trace_layers.size()) logEvent("layer added: " + ed.trace_layers[added].name);
}

// Two names are in play: the layer's own, which follows the typing, and the row's, which stays at
// the last committed one. A commit compares with the row's, because typing has already made the
// layer's equal to the new text. With "A" committed and "AB" typed, finishing finds the layer at
// "AB" and the row at "A", and records "A" to "AB".
void LayerPanel::renameLayer(std::uint64_t index, const std::string& newText, bool commit) {
    Editor& ed = editorRef;
    if (index >= ed.trace_layers.size() || syncing) return;
    // A copy: the text may be the field's own, which the log line and the record outlive.
    const std::string name = newText;
    if (ed.trace_layers[index].name != name) {
        ed.trace_layers[index].name = name;
        // Typing ended with Escape records nothing, yet the file would save the new name.
        if (!commit) ed.markModified();
    }
    if (!commit) return;
    Row* row = findTraceRow(index);
    // Text that was typed and then changed back before finishing equals the row's name, so no
    // record is opened for it.
    if (row == nullptr || row->name == name) return;
    const std::string old = row->name;
    logEvent("layer renamed: " + layerCaption(index, old) + " -> " + layerCaption(index, name));
    recordRename(index, old, name);
    // The row pointer is still in use after the log and the record, so neither may rebuild the
    // rows. Storing the name makes a second commit of the same text do nothing.
    row->name = name;
}

void LayerPanel::recordRename(std::uint64_t index, const std::string& oldName, const std::string& newName) {
    Editor& ed = editorRef;
    if (oldName == newName || index >= ed.trace_layers.size()) return;
    const std::string before = oldName; // the arguments may alias the layer's name
    const std::string after = newName;
    // The record's before state must hold the old name, which typing has already replaced.
    ed.trace_layers[index].name = before;
    recorded("rename layer", [&] { ed.trace_layers[index].name = after; });
}

// Each palette colour gets a button whose click goes through applyLayerColor and then closes the
// dialog with result 1. The layer is remembered by its index, which is therefore checked again
// when the click arrives.
void LayerPanel::askLayerColor(std::uint64_t index) {
    Editor& ed = editorRef;
    if (index >= ed.trace_layers.size()) return;
    const std::string& name = ed.trace_layers[index].name;
    const std::string title = name.empty() ? core::tr("layers.color_layer", std::to_string(index + 1))
                                           : core::tr("layers.color_named", name);
    auto dialog = std::make_shared<FormDialog>(title, runtime);
    auto column = std::make_shared<wy::ui::VBoxLayout>();
    column->panel = false;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    const std::weak_ptr<FormDialog> weakDialog = dialog;
    // One index serves both tables, so layerPalette and layerPaletteKeys must keep the same order,
    // and the palette must not outgrow the nine keys.
    for (unsigned j = 0; j < std::size(layerPalette); ++j) {
        auto button =
            std::make_shared<ColorChoiceButton>(text(layerPaletteKeys[j]), wy::unpackColor(layerPalette[j]));
        button->horizontalPolicy = wy::ui::SizePolicy::Expanding;
        button->verticalPolicy = wy::ui::SizePolicy::Fixed;
        // The dialog owns the button: a strong capture would keep both alive for good.
        button->clicked.connect(guarded([this, index, j, weakDialog] {
            applyLayerColor(index, j);
            if (const auto d = weakDialog.lock()) d->done(1);
        }));
        column->addWidget(button, 0);
    }
    dialog->form->addRow(column);
    dialog->addCancelButton();
    dialog->open();
}

// Choosing the colour the layer already has is not filtered out: it is recorded and logged like a
// real change.
void LayerPanel::applyLayerColor(std::uint64_t index, unsigned paletteIndex) {
    Editor& ed = editorRef;
    if (index >= ed.trace_layers.size() || paletteIndex >= std::size(layerPalette)) return;
    recorded("recolour layer", [&] { ed.trace_layers[index].color = layerPalette[paletteIndex]; });
    logEvent("layer recoloured: " + layerCaption(index, ed.trace_layers[index].name) + " -> " +
             text(layerPaletteKeys[paletteIndex]));
}

// One delta moves the two lists in opposite index directions: -1 takes a trace layer from index 2
// to 1, but an image from 2 to 3. A selection of any kind other than Image acts on the current
// trace layer.
void LayerPanel::moveSelected(int delta) {
    if (selectionKind == Image)
        moveReferenceImage(selectedImage, delta);
    else
        moveCurrentLayer(delta);
}

void LayerPanel::moveCurrentLayer(int delta) {
    Editor& ed = editorRef;
    // Signed 64-bit values let a move up from index 0 give -1 and fail the range test below, where
    // unsigned arithmetic would wrap to a huge index.
    const std::int64_t c = ed.currentLayer;
    const auto t = static_cast<std::int64_t>(ed.trace_layers.size());
    const std::int64_t target = c + delta;
    if (c >= t || target < 0 || target >= t) return;
    bool moved = false;
    recorded("reorder layers", [&] {
        moved = ed.moveTraceLayer(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(target));
    });
    if (!moved) return;
    // This relies on moveTraceLayer keeping currentLayer on the layer that moved. Positions are
    // logged from 1, so a layer going from index 2 to 1 is reported at position 2.
    logEvent("layer moved: " + ed.traceLayer(ed.currentLayer).name + " to position " +
             std::to_string(target + 1));
}

void LayerPanel::deleteSelected() {
    if (selectionKind != Image) {
        deleteCurrentLayer();
        return;
    }
    // The selection is repaired from the count left after the removal. With three images and index
    // 2 selected, two remain and the selection drops to 1; with index 0 selected it stays at 0,
    // now the next image. When none remain, the selection returns to the trace layers.
    removeReferenceImage(selectedImage);
    const std::uint64_t n = editorRef.imageLayers.size();
    if (n == 0) {
        selectionKind = Trace;
        selectedImage = 0;
    } else {
        selectedImage = std::min(selectedImage, n - 1);
    }
}

void LayerPanel::deleteCurrentLayer() {
    Editor& ed = editorRef;
    const std::uint32_t c = ed.currentLayer;
    if (c >= ed.trace_layers.size()) return;
    const std::string& name = ed.trace_layers[c].name;
    // The label is a copy because the log line needs it after the layer, and the string that name
    // refers to, are gone.
    const std::string label = name.empty() ? "layer " + std::to_string(c + 1) : name;
    // Refused before any record: opening one would drop the redo entries for nothing.
    if (ed.trace_layers.size() < 2) {
        logEvent("cannot delete " + label + ": a document needs at least one layer");
        return;
    }
    std::uint32_t wires = 0;
    std::uint32_t components = 0;
    bool removed = false;
    recorded("delete layer", [&] { removed = ed.removeTraceLayer(c, &wires, &components); });
    if (!removed) {
        logEvent("cannot delete " + label + ": a document needs at least one layer");
        return;
    }
    std::string line = "layer deleted: " + label;
    // Zero counts are left out: 3 wires and 1 component give "(3 wires and 1 component moved to
    // ...)", while 3 wires alone give "(3 wires moved to ...)". Layer 0 is looked up after the
    // removal, so if the first layer was deleted, its successor is named.
    if (wires != 0 || components != 0) {
        line += " (";
        if (wires > 0) line += counted(wires, "wire");
        if (wires > 0 && components > 0) line += " and ";
        if (components > 0) line += counted(components, "component");
        line += " moved to " + ed.traceLayer(0).name + ")";
    }
    logEvent(line);
}

// ---- reference images

void LayerPanel::moveReferenceImage(std::uint64_t index, int direction) {
    Editor& ed = editorRef;
    const std::uint64_t n = ed.imageLayers.size();
    if (index >= n || direction == 0) return;
    const bool inFront = direction < 0;
    // The rear image has to be stopped before the subtraction, since index - 1 would wrap for an
    // unsigned 0. The front image gets target n and is stopped by the next test.
    if (!inFront && index == 0) return;
    const std::uint64_t target = inFront ? index + 1 : index - 1;
    if (target >= n) return;
    if (!ed.moveImageLayer(static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(target))) return;
    ed.markModified();

    // The image being placed keeps being the same picture.
    std::uint32_t& placing = ed.imageTransform.selected;
    // Neighbours trade places, so their two indices are exchanged and others stay as they are.
    // Moving image 1 to 2 turns a placing index of 1 into 2, and of 2 into 1.
    if (placing == index)
        placing = static_cast<std::uint32_t>(target);
    else if (placing == target)
        placing = static_cast<std::uint32_t>(index);
    if (selectionKind == Image && selectedImage == index) selectedImage = target;
    logEvent(std::string("reference image moved ") + (inFront ? "in front" : "behind") + ": " +
             referenceImageName(ed.imageLayers[target]));
}

void LayerPanel::removeReferenceImage(std::uint64_t index) {
    Editor& ed = editorRef;
    if (index >= ed.imageLayers.size()) return;
    const std::string name = referenceImageName(ed.imageLayers[index]);
    if (!ed.removeImageLayer(static_cast<std::uint32_t>(index))) return;
    ed.markModified();
    logEvent("reference image removed: " + name);
}

void LayerPanel::addReferenceImage(const std::string& path) {
    if (path.empty()) return;
    Editor& ed = editorRef;
    const std::uint32_t added = ed.addImageLayer(path);
    if (added == InvalidIndex || added >= ed.imageLayers.size()) {
        // The returned index does not tell why adding failed, so the image count decides: at the
        // limit the message names the limit, otherwise the file is reported as unreadable.
        if (ed.imageLayers.size() >= Document::maxImageLayers)
            logError("cannot add a reference image: " + std::to_string(Document::maxImageLayers) +
                     " is the most a document can show");
        else
            logError(core::tr("layers.cannot_read", path));
        return;
    }
    ed.markModified();
    const ImageLayer& image = ed.imageLayers[added];
    std::string line = "reference image added: " + referenceImageName(image) + " (" +
                       std::to_string(image.image.width) + "x" + std::to_string(image.image.height) + ")";
    if (!isImageOnScreen(added)) line += " -- off screen, Shift+C to centre";
    logEvent(line);
}

bool LayerPanel::isImageOnScreen(std::uint64_t index) const {
    const Editor& ed = editorRef;
    if (index >= ed.imageLayers.size()) return false;
    const ImageLayer& image = ed.imageLayers[index];
    const float z = ed.zoom;
    // Image positions are offset by the view position and then zoomed, while the pixel size is
    // multiplied by image scale and zoom. At zoom 2, an unscaled image 50 wide at x 100 with a
    // view offset of 0 spans 200 to 300.
    const float left = (image.pos.x + ed.pos.x) * z;
    const float top = (image.pos.y + ed.pos.y) * z;
    const float right = left + static_cast<float>(image.image.width) * (image.scale * z);
    const float bottom = top + static_cast<float>(image.image.height) * (image.scale * z);
    const ViewRect canvas = ed.viewportRect();
    // The comparisons are strict, so an image that merely touches an edge of the canvas counts as
    // off screen.
    return right > canvas.x && bottom > canvas.y && left < canvas.x + canvas.width &&
           top < canvas.y + canvas.height;
}

} // namespace editor
