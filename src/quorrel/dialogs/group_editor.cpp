/*
 * Builds the dialog that edits a group definition and writes the result back on acceptance. At
 * opening the box, pins and pin names are copied into a GroupEditState that the preview and the
 * generate button change; colour, name and icon wait in their own holders. The slots keep the
 * placement's index, not a pointer, and look it up again when they run, since the document can
 * change meanwhile. Only the accepted slot writes to the definition, inside one RecordedEdit.
 */
#include "group_editor.h"

#include "canvas_painter.h"
#include "dialog_widgets.h"
#include "editor.h"
#include "form_dialog.h"
#include "group_preview.h"
#include "recorded_edit.h"

#include "core/i18n.h"
#include "core/log.h"
#include "wyui/check_box.h"
#include "wyui/combo_box.h"
#include "wyui/grid_layout.h"
#include "wyui/push_button.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace editor {

namespace {

constexpr float kBackdropMargin = 4.0f; // box units beyond the box's own width or height on each side
constexpr int kSwatchColumns = 8;
constexpr int kSwatchSpacing = 4;
constexpr const char* kSaveLabel = "Save";

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// The alpha is forced to full because the preview draws its frame in this colour and sets a
// separate alpha for the fill.
wy::Color opaque(std::uint32_t packed) {
    wy::Color c = wy::unpackColor(packed);
    c.a = 255;
    return c;
}

// The placement at `index` of the current context when it names a live definition; else null.
const Component* placementOf(const Editor& ed, std::uint32_t index) {
    // The result points into the context's component vector, so it must not be kept across an edit
    // of the document. Callers store the index and ask again.
    if (ed.current == nullptr || index >= ed.current->components.size()) return nullptr;
    const Component& c = ed.current->components[index];
    if (c.invalid() || c.group_index == InvalidIndex) return nullptr;
    // A definition removed while the dialog was open (a script can edit the document) is gone too.
    if (c.group_index >= ed.group_defs.size() || ed.group_defs[c.group_index].index == InvalidIndex)
        return nullptr;
    return &c;
}

// One name per pin: the component the pin stands for in the group's own context, else empty.
std::vector<std::string> pinNames(const Editor& ed, std::uint32_t contextIndex,
                                  const std::vector<IoEntry>& io) {
    // The result has the length of `io` in every case. A pin without a name stays empty, and
    // GroupPreview::pinLabel then makes up a label from its index.
    std::vector<std::string> names(io.size());
    if (contextIndex >= ed.contexts.size() || !ed.contexts[contextIndex]) return names;
    const Context& inside = *ed.contexts[contextIndex];
    for (std::size_t i = 0; i < io.size(); ++i) {
        const std::uint32_t k = io[i].component;
        if (k < inside.components.size() && inside.components[k].valid())
            names[i] = inside.components[k].name;
    }
    return names;
}

void showIcon(const Editor& ed, GroupPreview& preview, int item) {
    // Item 0 means no icon, so item 3 shows ed.icons[2]. A negative item, an entry past the end or
    // an image without pixels clears the icon.
    const std::size_t entry = item > 0 ? static_cast<std::size_t>(item - 1) : 0;
    if (item > 0 && entry < ed.icons.size() && ed.icons[entry].image.width > 0 &&
        ed.icons[entry].image.height > 0)
        preview.setIcon(ed.icons[entry].image);
    else
        preview.clearIcon();
}

void addBackdrop(const Editor& ed, const Component& placement, const GroupDef& def, GroupPreview& preview) {
    const float s = ed.unit;
    const core::Vec2 p = placement.pos;
    const float w = def.x1 + def.x2;
    const float h = def.y1 + def.y2;
    // The captured area reaches one box width or height plus the margin beyond each side. With x1
    // = x2 = 1 the width is 2, so it runs from 7 units left of the placement to 7 units right.
    // Multiplying by `s` turns box units into drawing units.
    const core::Vec2 min(p.x - (def.x1 + w + kBackdropMargin) * s, p.y - (def.y1 + h + kBackdropMargin) * s);
    const core::Vec2 max(p.x + (def.x2 + w + kBackdropMargin) * s, p.y + (def.y2 + h + kBackdropMargin) * s);
    core::Image image;
    if (!ed.compositeImageLayers(image, min, max) || image.width == 0 || image.height == 0) return;
    // Converted back to box units relative to the placement, the coordinates the preview works in.
    preview.setBackdrop(image, core::Vec2((min.x - p.x) / s, (min.y - p.y) / s),
                        core::Vec2((max.x - p.x) / s, (max.y - p.y) / s));
}

} // namespace

void showGroupEditorDialog(Editor& ed, unsigned int component) {
    if (ed.uiRuntime == nullptr || ed.current == nullptr || component >= ed.current->components.size())
        return;
    const std::uint32_t index = component;
    const Component* placement = placementOf(ed, index);
    if (placement == nullptr || placement->type != ComponentType::Group) {
        ed.log->error("Edit group: not a group");
        return;
    }
    // This reference serves only while the dialog is being built. No slot captures it, because the
    // definitions may change before a slot runs.
    const GroupDef& def = ed.group_defs[placement->group_index];

    // The working copy, shared by the preview, the generate button and the accepted slot.
    // Cancelling simply drops it.
    auto state = std::make_shared<GroupEditState>();
    state->x1 = def.x1;
    state->y1 = def.y1;
    state->x2 = def.x2;
    state->y2 = def.y2;
    state->io = def.io;
    state->names = pinNames(ed, placement->context_index, def.io);

    auto dialog = std::make_shared<FormDialog>(text("group.edit_title"), *ed.uiRuntime);

    auto preview = std::make_shared<GroupPreview>(state, ed.unit);
    const std::uint32_t layerColor = ed.traceLayer(placement->layer).color;
    // A colour index outside the palette means the group takes the colour of its layer.
    preview->setColor(opaque(def.color < groupPaletteSize ? groupPalette[def.color] : layerColor));
    addBackdrop(ed, *placement, def, *preview);

    // Shared because the swatches write it and the accepted slot reads it after this function has
    // returned.
    auto colorChoice = std::make_shared<std::uint8_t>(def.color);

    auto name = std::make_shared<SubmitLineEdit>();
    name->setText(def.name);
    // The field lives inside the dialog: a plain pointer cannot outlive it, a shared one would keep
    // both alive for ever.
    FormDialog* owner = dialog.get();
    name->onSubmit = [owner] { owner->done(1); };

    auto swatches = std::make_shared<wy::ui::GridLayout>();
    swatches->setContentsMargins(0, 0, 0, 0);
    swatches->setHorizontalSpacing(kSwatchSpacing);
    swatches->setVerticalSpacing(kSwatchSpacing);
    // One swatch more than the palette has: k = 0 stands for the layer colour and k > 0 for
    // palette entry k - 1. With 8 columns, k = 9 lands in row 1, column 1 and picks entry 8.
    for (std::uint32_t k = 0; k <= groupPaletteSize; ++k) {
        auto swatch = std::make_shared<SwatchButton>();
        swatch->color = k == 0 ? layerColor : groupPalette[k - 1];
        const std::uint32_t shownAtOpening = swatch->color;
        swatch->clicked.connect([&ed, index, k, shownAtOpening, colorChoice, preview] {
            if (k == 0) {
                *colorChoice = groupColorNone;
                // The layer's colour is read at the click, as it may have changed; the colour from
                // the opening serves only when the placement is gone.
                const Component* now = placementOf(ed, index);
                preview->setColor(opaque(now != nullptr ? ed.traceLayer(now->layer).color : shownAtOpening));
            } else {
                *colorChoice = static_cast<std::uint8_t>(k - 1);
                preview->setColor(opaque(groupPalette[k - 1]));
            }
        });
        swatches->addWidget(swatch, static_cast<int>(k) / kSwatchColumns,
                            static_cast<int>(k) % kSwatchColumns);
    }

    auto showNames = std::make_shared<wy::ui::CheckBox>(text("group.show_io_names"));
    showNames->toggled.connect([preview](bool on) { preview->setShowIoNames(on); });

    auto generate = std::make_shared<wy::ui::PushButton>(text("group.generate_ios"));
    generate->clicked.connect([&ed, index, state, preview] {
        try {
            // Collected in locals first, so that a refusal or an exception from generateGroupIo
            // leaves the working copy as it was.
            core::Vec2 low;
            core::Vec2 high;
            std::vector<IoEntry> io;
            if (!ed.generateGroupIo(index, low, high, io)) {
                ed.log->error("Generate I/Os: not a group");
                return;
            }
            const Component* now = placementOf(ed, index);
            state->x1 = low.x;
            state->y1 = low.y;
            state->x2 = high.x;
            state->y2 = high.y;
            // The names are looked up from `io`, so this has to come before `io` is moved into the
            // state.
            state->names = pinNames(ed, now != nullptr ? now->context_index : InvalidIndex, io);
            state->io = std::move(io);
        } catch (const std::exception& e) {
            ed.log->error(std::string("Generate I/Os: ") + e.what());
            return;
        }
        // The generated box may have another size, so a view held by a drag is let go and the
        // scale follows the new box.
        preview->releaseFrozenView();
        preview->update();
        preview->changed.emit();
    });

    auto icons = std::make_shared<wy::ui::ComboBox>();
    icons->addItem(text("group.icon_none"));
    for (const std::string_view iconName : groupIconNames) icons->addItem(std::string(iconName));
    // Only entries of library 1 that have a name in the list can be preselected: thumb 2 becomes
    // item 3, "Nand". Anything else selects item 0.
    const bool known = def.thumb_lib == 1 && def.thumb < groupIconNames.size();
    icons->setCurrentIndex(known ? static_cast<int>(def.thumb) + 1 : 0);

    // Added to the form directly, not through the dialog's addRow, so the name field below counts
    // as the first row and gets the focus.
    dialog->form->addRow(preview);
    dialog->addRow(text("group.name"), name);
    dialog->addRow(text("group.color"), swatches);
    dialog->addRow("", showNames);
    dialog->addRow("", generate);
    dialog->addRow(text("group.icon"), icons);

    // Called once by hand, because the index was set before the slot below was connected.
    showIcon(ed, *preview, icons->currentIndex());
    icons->currentIndexChanged.connect([&ed, preview](int item) { showIcon(ed, *preview, item); });

    dialog->addAcceptButton(kSaveLabel);
    dialog->addCancelButton();
    dialog->accepted.connect([&ed, index, state, colorChoice, name, icons] {
        // The placement is looked up again: the document may have changed while the dialog was open.
        const Component* now = placementOf(ed, index);
        if (now == nullptr) return;
        const std::uint32_t d = now->group_index;
        // Opened before the first write and alive until the slot returns, so that box, name,
        // colour, icon and pins make one undo step.
        RecordedEdit edit(ed, "edit group", 1);
        try {
            GroupDef& target = ed.group_defs[d];
            target.x1 = state->x1;
            target.y1 = state->y1;
            target.x2 = state->x2;
            target.y2 = state->y2;
            target.name = name->text;
            target.color = *colorChoice;
            const int item = icons->currentIndex();
            target.thumb_lib = item > 0 ? 1 : 0;
            // The inverse of the preselection above: item 3 stores thumb 2, and item 0 stores
            // InvalidIndex with library 0.
            target.thumb = item > 0 ? static_cast<std::uint32_t>(item - 1) : InvalidIndex;
            const std::uint32_t n = ed.syncPlacementPins(d, state->io);
            // Reported only when more than one placement was updated. The check for NullLog saves
            // building a text nobody would read.
            if (n > 1 && dynamic_cast<core::NullLog*>(ed.log) == nullptr)
                ed.log->info("Edit group: pins updated on " + std::to_string(n) + " linked placements");
        } catch (const std::exception& e) {
            ed.log->error(std::string("Edit group: ") + e.what());
        }
    });
    // Opened last, with rows and slots in place. After the return the root's overlay list holds
    // the dialog, and since the slots keep `ed` by reference, the editor has to outlive it.
    dialog->open();
}

} // namespace editor
