// The reference image placement dialog of the layer panel.
#include "image_placement_dialog.h"

#include "dock_host.h"
#include "editor.h"
#include "form_dialog.h"
#include "layer_panel.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/push_button.h"
#include "wyui/spin_box.h"
#include "wyui/ui_root.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace editor {

namespace {

// Builds the modal form that edits one reference image's position and scale in place. Opening it
// copies the image's three values into a shared Placement; the spin boxes then write straight to
// the image, while revert and cancel read the copy back. Changes made by the canvas tool arrive
// through its onChanged hook, which refills the boxes under the syncing flag so that they do not
// write in turn. A value drag takes the dialog off the screen, keeps it alive in a DragReturn and
// shows it again when the drag ends.
constexpr int kPositionLimit = 1000000;
constexpr int kScaleMinPercent = 1;
constexpr int kScaleMaxPercent = 100000;
constexpr int kDockSideRight = 1;

// What the dialog's callables share. Widgets are held weakly: the dialog owns them and their signals
// own these callables.
struct Placement {
    std::uint64_t index = 0;
    float x0 = 0.0f, y0 = 0.0f, s0 = 1.0f; // the image when the dialog opened
    std::weak_ptr<FormDialog> dialog;
    std::weak_ptr<wy::ui::SpinBox> boxes[3]; // X, Y, scale
};

// What a running value drag needs to bring the dialog back; emptied by its first call.
struct DragReturn {
    std::shared_ptr<FormDialog> dialog;
    bool panelWasShown = false;
};

// Rounded to the nearest integer (halves away from zero), kept inside what an int holds; the spin box
// clamps it further.
int roundedValue(float v) {
    // lround has no defined result for a value outside the range of long, so the clamp comes
    // first; 1e9 also fits a 32-bit int. NaN would pass through the clamp, hence its own test. For
    // example 2.5 gives 3 and -2.5 gives -3.
    constexpr float kLimit = 1.0e9f;
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -kLimit, kLimit)));
}

// Gives the image's own field, not a copy, so use the result before the image list can change. An
// axis other than X or Y means the scale.
float& valueOf(ImageLayer& image, int axis) {
    return axis == ImageTransform::X ? image.pos.x : axis == ImageTransform::Y ? image.pos.y : image.scale;
}

} // namespace

// 1234567 comes out as 1.23457e+06 and 0.5 as 0.5, so the log text can be coarser than the stored
// float.
std::string placementNumber(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

void LayerPanel::askImagePlacement(std::uint64_t index) {
    Editor& ed = editorRef;
    if (index >= ed.imageLayers.size()) return;
    const ImageLayer& image = ed.imageLayers[index];

    auto st = std::make_shared<Placement>();
    st->index = index;
    st->x0 = image.pos.x;
    st->y0 = image.pos.y;
    st->s0 = image.scale;
    auto dialog =
        std::make_shared<FormDialog>(core::tr("layers.properties", referenceImageName(image)), runtime);
    st->dialog = dialog;

    // The dialog keeps an index, not a pointer, so the handlers check it against the present list
    // before they touch the image.
    const auto exists = [this, st] { return st->index < editorRef.imageLayers.size(); };
    // The fields from the image, without their handlers writing back.
    const auto refresh = [this, st, exists] {
        if (!exists()) return;
        const ImageLayer& now = editorRef.imageLayers[st->index];
        // Scale is a factor in the image and a percentage in the box: 1.5 shows as 150. Without
        // syncing, a position of 12.6 shown as 13 would be written back as 13.
        const float values[3] = {now.pos.x, now.pos.y, now.scale * 100.0f};
        syncing = true;
        for (int k = 0; k < 3; ++k)
            if (const auto box = st->boxes[k].lock()) box->setValue(roundedValue(values[k]));
        syncing = false;
    };

    const struct {
        int axis;
        float start;
        int low, high;
        const char* suffix;
    } axes[3] = {{ImageTransform::X, st->x0, -kPositionLimit, kPositionLimit, ""},
                 {ImageTransform::Y, st->y0, -kPositionLimit, kPositionLimit, ""},
                 {ImageTransform::Scale, st->s0 * 100.0f, kScaleMinPercent, kScaleMaxPercent, "%"}};
    std::shared_ptr<wy::ui::Widget> axisRows[3];
    for (int k = 0; k < 3; ++k) {
        const int axis = axes[k].axis;
        auto box = std::make_shared<wy::ui::SpinBox>();
        box->setRange(axes[k].low, axes[k].high);
        box->suffix = axes[k].suffix;
        // Set before valueChanged is connected, so the rounded start value does not reach the
        // image.
        box->setValue(roundedValue(axes[k].start));
        box->horizontalPolicy = wy::ui::SizePolicy::Expanding;
        st->boxes[k] = box;
        // Each field writes only its own value: the others keep their fractions.
        box->valueChanged.connect(guarded([this, st, exists, axis](int v) {
            if (syncing || !exists()) return;
            ImageLayer& target = editorRef.imageLayers[st->index];
            const float value =
                axis == ImageTransform::Scale ? static_cast<float>(v) / 100.0f : static_cast<float>(v);
            float& slot = valueOf(target, axis);
            if (slot == value) return;
            slot = value;
            editorRef.markModified();
        }));

        auto dragButton = std::make_shared<wy::ui::PushButton>(std::string());
        dragButton->iconName = "move";
        dragButton->horizontalPolicy = wy::ui::SizePolicy::Fixed;
        dragButton->clicked.connect(guarded([this, st, exists, axis] {
            const auto d = st->dialog.lock();
            if (!d || !exists()) return;
            // The dialog is held here by a strong reference, since taking its window off the root
            // could drop the last other one.
            auto back = std::make_shared<DragReturn>();
            back->dialog = d;
            back->panelWasShown = isShown();
            runtime.uiRoot().removeWindow(d.get());
            if (back->panelWasShown) hide();
            ImageTransform& placer = editorRef.imageTransform;
            // The tool calls a moved-out copy, so the hook may release itself; it acts only once.
            placer.onAxisDragEnd = guarded([this, back](bool) {
                // Taking the dialog out first makes a second call return at the test below. The
                // rows are rebuilt before the panel is shown because update() skips a hidden panel
                // and they may be stale.
                const std::shared_ptr<FormDialog> shown = std::move(back->dialog);
                back->dialog.reset();
                if (!shown) return;
                if (back->panelWasShown && !isShown()) {
                    rebuild();
                    dockHost.showPanel(dock.get(), kDockSideRight);
                }
                showModalDialog(shown, runtime);
                editorRef.imageTransform.onAxisDragEnd = nullptr;
            });
            // The hook is in place before the drag starts, so an end reported at once is not lost.
            placer.beginAxis(static_cast<std::uint32_t>(st->index), axis);
            // A drag that did not start must not leave the dialog off the screen.
            if (placer.valueAxis == ImageTransform::None && placer.onAxisDragEnd) {
                // The hook clears onAxisDragEnd as its last step; calling a copy keeps the running
                // callable alive through that.
                const auto hook = placer.onAxisDragEnd;
                hook(false);
            }
        }));

        auto revertButton = std::make_shared<wy::ui::PushButton>(std::string());
        revertButton->iconName = "revert";
        revertButton->horizontalPolicy = wy::ui::SizePolicy::Fixed;
        revertButton->clicked.connect(guarded([this, st, exists, refresh, axis] {
            if (!exists()) return;
            ImageLayer& target = editorRef.imageLayers[st->index];
            const float start = axis == ImageTransform::X   ? st->x0
                                : axis == ImageTransform::Y ? st->y0
                                                            : st->s0;
            // Puts back the exact start float, fraction included; refresh then shows it rounded
            // without writing it back.
            float& slot = valueOf(target, axis);
            if (slot != start) {
                slot = start;
                editorRef.markModified();
            }
            refresh();
        }));

        auto row = std::make_shared<wy::ui::HBoxLayout>();
        row->panel = false;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(box, 0);
        row->addWidget(dragButton, 0);
        row->addWidget(revertButton, 0);
        axisRows[k] = row;
    }
    dialog->addRow("X", axisRows[0]);
    dialog->addRow("Y", axisRows[1]);
    dialog->addRow(core::I18n::instance().lookup("layers.scale"), axisRows[2]);

    dialog->closed.connect(guarded([this] { editorRef.imageTransform.onChanged = nullptr; }));
    dialog->accepted.connect(guarded([this, st, exists] {
        if (!exists()) return;
        const ImageLayer& now = editorRef.imageLayers[st->index];
        // The edits are already in the image, so accepting only decides whether there is something
        // to log.
        if (now.pos.x == st->x0 && now.pos.y == st->y0 && now.scale == st->s0) return;
        logEvent("reference image placed: " + referenceImageName(now) + " at " + placementNumber(now.pos.x) +
                 ", " + placementNumber(now.pos.y) + " scale " + placementNumber(now.scale));
    }));
    dialog->rejected.connect(guarded([this, st, exists] {
        if (!exists()) return;
        ImageLayer& now = editorRef.imageLayers[st->index];
        // Written from the copy rather than through the boxes, which would round 12.6 to 13.
        now.pos = {st->x0, st->y0};
        now.scale = st->s0;
    }));
    editorRef.imageTransform.onChanged = guarded(refresh);

    dialog->addAcceptButton(core::I18n::instance().lookup("common.apply"));
    dialog->addCancelButton();
    dialog->open();
}

} // namespace editor
