// The layer panel: construction, rows, per-frame sync and the row handlers.
#include "layer_panel.h"

#include "dialog_widgets.h"
#include "dock_host.h"
#include "editor.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace editor {

namespace {

// Keeps a dock panel in step with the editor's layers: one row for the drawing, one per trace
// layer and one per reference image. rebuild() creates the rows from the editor and stores a
// signature of what they were built from; update() compares that signature, rebuilds on a
// difference and otherwise copies the editor's state into the widgets. Handlers carry list
// positions rather than pointers and write straight to the editor. The syncing flag is set while
// update() writes to the widgets, and the toggle and slider handlers return on it, so copied
// values do not count as user input.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int kDockSideRight = 1;
constexpr int kMinRowHeight = 16;
constexpr int kRowTextPad = 8; // style units above and below the text of a row
constexpr int kMinBoxWidth = 28;
constexpr int kNameWidth = 60;
constexpr int kPositionWidth = 30;
constexpr int kNameMaxBytes = 48;
constexpr int kScrollBarWidth = 6;   // style units, where the style gives none
constexpr int kDockExtraWidth = 126; // room for the name field's text and the spacing of a row
constexpr int kScrollMinHeight = 150;
constexpr unsigned kVisibleBits = 16; // bit 0 the drawing, bits 1 to 15 the images

// The panel's own style rules, each on its own line.
constexpr const char* kStyleSheet = "\n"
                                    "LayerRowActive { background: #0e1012; }\n"
                                    "LineEdit#layer_name_active { color: #ffffff; }\n"
                                    "LineEdit#layer_name_idle { color: #9aa0a6; }\n"
                                    "Label#opacity_active { color: #eff0f1; }\n"
                                    "Label#opacity_idle   { color: #6a7076; }\n";

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// One FNV-1a step, taken over a whole 64-bit value instead of a byte. The product wraps modulo
// 2^64, and since a step also multiplies the earlier hash, the order of the values counts.
std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    return (h ^ value) * kFnvPrime;
}

int roundPixels(float value) {
    return static_cast<int>(std::lround(value));
}

// A style width below 1 counts as unset and gives way to the default of 6. Either is scaled and
// rounded: 6 at a scale of 1.25 is 7.5, so 8 pixels.
int scrollBarWidth(const wy::ui::Skin& skin) {
    const float s = skin.uiScale;
    if (skin.styled && skin.hasStyle("ScrollBar")) {
        const int width = skin.styles.resolve("ScrollBar", "")[wy::ui::StyleState::Normal].width;
        if (width >= 1) return roundPixels(static_cast<float>(width) * s);
    }
    return roundPixels(static_cast<float>(kScrollBarWidth) * s);
}

void fixSize(wy::ui::Widget& widget, wy::Size size) {
    widget.minimumSize = widget.maximumSize = widget.preferredSize = size;
    widget.horizontalPolicy = widget.verticalPolicy = wy::ui::SizePolicy::Fixed;
}

std::shared_ptr<wy::ui::CheckBox> iconBox(const char* unchecked, const char* checked, bool on) {
    auto box = std::make_shared<wy::ui::CheckBox>(std::string());
    box->uncheckedIcon = unchecked;
    box->checkedIcon = checked;
    // Assigned directly, before the caller connects toggled, so the starting state does not look
    // like a click.
    box->checked = on;
    return box;
}

// A check box write as the user's would be, for the widgets the panel keeps in step.
void writeChecked(wy::ui::CheckBox& box, bool value) {
    // The test keeps a per-frame sync from setting a box that already agrees. Callers set syncing
    // first, because a real change can run the toggled handler.
    if (box.checked != value) box.setChecked(value);
}

void setObjectName(wy::ui::Widget& widget, const char* name) {
    // The object name picks the style rule, so a change needs a new layout and repaint; the early
    // return spares that on frames where nothing changed.
    if (widget.objectName == name) return;
    widget.objectName = name;
    widget.invalidateLayout();
    widget.update();
}

std::uint32_t rgbOf(std::uint32_t color) {
    return color & 0x00ffffffu;
}

} // namespace

// ---- texts and sizes

std::string referenceImageName(const ImageLayer& image) {
    if (image.fname.empty()) return "(no file)";
    // Both separators are accepted, and the last dot ends the name: boards/main.v2.png becomes
    // main.v2. A dot in first place is kept, so .png stays .png instead of becoming empty.
    const std::size_t slash = image.fname.find_last_of("/\\");
    std::string part = slash == std::string::npos ? image.fname : image.fname.substr(slash + 1);
    const std::size_t dot = part.rfind('.');
    if (dot != std::string::npos && dot != 0) part.erase(dot);
    return part;
}

std::string layerCaption(std::uint64_t index, const std::string& name) {
    if (!name.empty()) return name;
    return core::tr("status.layer_n", std::to_string(index + 1));
}

std::string layerPositionHint(std::uint64_t index) {
    // Indexes 0 to 8 give (1) to (9); from 9 on the hint is empty.
    constexpr std::uint64_t kHinted = 9;
    return index < kHinted ? "(" + std::to_string(index + 1) + ")" : std::string();
}

int layerRowHeight(const wy::ui::Skin& skin) {
    const int indicator = skin.checkBoxIndicatorSize().height;
    // With a line height of 14, a scale of 1 and an indicator of 18 the text needs 14 + 8 = 22,
    // which wins over 18 and 16.
    const int text = skin.lineHeight() + roundPixels(static_cast<float>(kRowTextPad) * skin.uiScale);
    return std::max({kMinRowHeight, indicator, text});
}

int checkIndicatorSize(const wy::ui::Skin& skin) {
    return skin.checkBoxIndicatorSize().width;
}

// ---- construction

LayerPanel::LayerPanel(uikit::WyuiRuntime& runtime_, Editor& editor_, DockHost& dockHost_)
    : runtime(runtime_), editorRef(editor_), dockHost(dockHost_) {
    wy::ui::Skin& skin = runtime.skin();
    skin.applyStyleSheetText(kStyleSheet, nullptr);

    scroll = std::make_shared<wy::ui::ScrollArea>();
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(wy::ui::ScrollBarPolicy::AlwaysOff);
    scroll->setVerticalScrollBarPolicy(wy::ui::ScrollBarPolicy::AsNeeded);
    scroll->horizontalPolicy = scroll->verticalPolicy = wy::ui::SizePolicy::Expanding;
    scroll->minimumSize = {0, kScrollMinHeight};

    imageCountLabel = std::make_shared<ElidedLabel>();
    layerSummaryLabel = std::make_shared<ElidedLabel>();

    buildActions();

    // The canvas tool opens the same dialog as a row's properties button.
    editorRef.imageTransform.onPropertiesRequested =
        guarded([this](std::uint32_t index) { askImagePlacement(index); });

    opacityRow = std::make_shared<wy::ui::HBoxLayout>();
    opacityRow->panel = false;
    opacityRow->setContentsMargins(2, 0, 2, 0);
    opacityRow->setSpacing(6);
    opacityRow->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    opacityRow->verticalPolicy = wy::ui::SizePolicy::Fixed;
    opacityCaption = std::make_shared<wy::ui::Label>(text("layers.opacity"));
    opacityCaption->horizontalPolicy = wy::ui::SizePolicy::Fixed;
    opacitySlider = std::make_shared<wy::ui::Slider>(wy::ui::Orientation::Horizontal);
    opacitySlider->setRange(0, 100);
    // Range and value are set before valueChanged is connected, so building the slider does not
    // call onOpacityChanged.
    opacitySlider->setValue(100);
    opacitySlider->minimumSize.width = 40;
    opacitySlider->valueChanged.connect(guarded([this](int v) { onOpacityChanged(v); }));
    opacityValue = std::make_shared<wy::ui::Label>("100%");
    opacityValue->horizontalPolicy = wy::ui::SizePolicy::Fixed;
    opacityValue->fixedWidth = 34;
    opacityRow->addWidget(opacityCaption, 0);
    opacityRow->addWidget(opacitySlider, 1);
    opacityRow->addWidget(opacityValue, 0);

    auto content = std::make_shared<wy::ui::VBoxLayout>();
    content->panel = false;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(4);
    content->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    content->addWidget(opacityRow, 0);
    content->addWidget(scroll, 1);
    content->addWidget(actionsBox, 0);
    content->addWidget(layerSummaryLabel, 0);
    content->addWidget(imageCountLabel, 0);

    dock = dockHost.addPanel(text("panel.layers"), "layers", content);
    dock->marginLeft = dock->marginTop = dock->marginRight = dock->marginBottom = 4;
    const int h = layerRowHeight(skin);
    // Room for three square cells, the scroll bar and the fixed part: a row height of 22 and a bar
    // of 6 give 66 + 6 + 126 = 198.
    dock->minimumSize = {3 * std::max(h, kMinRowHeight) + scrollBarWidth(skin) + kDockExtraWidth, 0};
    dock->invalidateLayout();
    // Last, because it fills the scroll area and the count label made above.
    rebuild();
}

LayerPanel::~LayerPanel() {
    // The tool's hooks and every widget callable check alive_; the hooks go all the same.
    ImageTransform& placer = editorRef.imageTransform;
    placer.onPropertiesRequested = nullptr;
    placer.onChanged = nullptr;
    placer.onAxisDragEnd = nullptr;
    // Released before the widgets are taken down, so a callable that fires during that finds the
    // panel gone. The scroll area is emptied because the dock's content holds it too.
    alive_.reset();
    rows.clear();
    if (scroll) scroll->setWidget(nullptr);
    pickImageFile = nullptr;
}

void LayerPanel::buildActions() {
    actionsBox = std::make_shared<wy::ui::VBoxLayout>();
    actionsBox->panel = false;
    actionsBox->setContentsMargins(2, 0, 2, 0);
    actionsBox->setSpacing(3);
    actionsBox->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    actionsBox->verticalPolicy = wy::ui::SizePolicy::Fixed;

    auto buttons = std::make_shared<wy::ui::HBoxLayout>();
    buttons->panel = false;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    buttons->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    buttons->verticalPolicy = wy::ui::SizePolicy::Fixed;
    actionsBox->addWidget(buttons, 0);

    // Buttons appear in the order of these calls. The clicked handler holds just the guarded
    // action, so the references captured here are not used after buildActions returns.
    const auto add = [&](const char* icon, std::function<void()> action) {
        auto button = std::make_shared<wy::ui::PushButton>(std::string());
        button->iconName = icon;
        button->horizontalPolicy = wy::ui::SizePolicy::Fixed;
        button->clicked.connect(guarded(std::move(action)));
        buttons->addWidget(button, 0);
    };
    add("plus", [this] { addLayer(); });
    add("image_add", [this] { pickReferenceImage(); });
    add("arrow_up", [this] { moveSelected(-1); });
    add("arrow_down", [this] { moveSelected(+1); });
    buttons->addStretch(1);
    add("trash", [this] { deleteSelected(); });
}

// ---- rows

void LayerPanel::rebuild() {
    // The old rows go first; pointers from findTraceRow into them end here.
    rows.clear();
    rowsBox = std::make_shared<wy::ui::VBoxLayout>();
    rowsBox->panel = false;
    rowsBox->setContentsMargins(2, 2, 2, 2);
    rowsBox->setSpacing(2);
    rowsBox->horizontalPolicy = wy::ui::SizePolicy::Expanding;

    Editor& ed = editorRef;
    const std::uint64_t n = ed.imageLayers.size();
    const std::uint64_t t = ed.trace_layers.size();
    const wy::ui::Skin& skin = runtime.skin();
    const int h = layerRowHeight(skin);
    const int w = checkIndicatorSize(skin);
    const int boxWidth = std::max(w, kMinBoxWidth);
    const int side = std::max(h, kMinRowHeight);

    const auto suffixOf = [&](std::uint64_t bit) {
        // Digit 3 gives "  (Num 3)"; a bit without a digit gives nothing. The text is fixed until
        // the next rebuild.
        const std::uint32_t digit = ed.digitForLayerBit(static_cast<std::uint32_t>(bit));
        return digit == InvalidIndex ? std::string() : "  (Num " + std::to_string(digit) + ")";
    };
    const auto newLayout = [] {
        auto layout = std::make_shared<LayerRowLayout>();
        layout->panel = false;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->horizontalPolicy = wy::ui::SizePolicy::Expanding;
        layout->verticalPolicy = wy::ui::SizePolicy::Fixed;
        return layout;
    };
    const auto connectVisibility = [&](Row& row) {
        // Kind, index and bit are copied at this moment, so a row must have them and its
        // visibleBox before it is passed in. Trace rows leave bit alone, as their handler goes by
        // index.
        row.visibleBox->toggled.connect(
            guarded([this, kind = row.kind, index = row.index, bit = row.bit](bool checked) {
                onVisibilityToggled(kind, index, bit, checked);
            }));
    };

    std::vector<Row> built;
    built.reserve(1 + t + n);

    // The drawing.
    {
        Row row;
        row.kind = Circuit;
        row.visibleBox = iconBox("eye_closed", "eye_open", (ed.layerMask & 1u) != 0);
        connectVisibility(row);
        row.layout = newLayout();
        fixSize(*row.visibleBox, {boxWidth, h});
        row.layout->addWidget(row.visibleBox, 0);
        row.label = std::make_shared<ElidedLabel>();
        row.label->setFullText(text("layers.circuit"), suffixOf(0), h);
        // A press on the name flips the drawing's visibility, since this row cannot be selected.
        // The weak pointer keeps the label from owning the box.
        row.label->onPressed = guarded([box = std::weak_ptr<wy::ui::CheckBox>(row.visibleBox)] {
            if (const auto locked = box.lock()) locked->setChecked(!locked->checked);
        });
        row.layout->addWidget(row.label, 1);
        built.push_back(std::move(row));
    }

    for (std::uint64_t i = 0; i < t; ++i) {
        const TraceLayer& layer = ed.trace_layers[i];
        Row row;
        row.kind = Trace;
        row.index = i;
        row.name = layer.name;
        row.visibleBox = iconBox("eye_closed", "eye_open", layer.visible);
        connectVisibility(row);
        row.layout = newLayout();
        fixSize(*row.visibleBox, {boxWidth, h});
        row.layout->addWidget(row.visibleBox, 0);

        row.lockBox = iconBox("lock_open", "lock_closed", layer.locked);
        fixSize(*row.lockBox, {boxWidth, h});
        row.lockBox->toggled.connect(guarded([this, i](bool checked) { onLockToggled(i, checked); }));
        row.layout->addWidget(row.lockBox, 0);

        row.nameEdit = std::make_shared<LayerNameEdit>();
        row.nameEdit->maxLength = kNameMaxBytes;
        row.nameEdit->placeholderText = "layer " + std::to_string(i + 1);
        // Filled before textChanged is connected, so building a row does not rename the layer.
        row.nameEdit->setText(layer.name);
        row.nameEdit->horizontalPolicy = wy::ui::SizePolicy::Expanding;
        row.nameEdit->verticalPolicy = wy::ui::SizePolicy::Fixed;
        row.nameEdit->fixedWidth = kNameWidth;
        row.nameEdit->minimumSize = {kNameWidth, h};
        row.nameEdit->onFocused = guarded([this, i] { selectTraceLayer(i); });
        row.nameEdit->textChanged.connect(
            guarded([this, i](const std::string& s) { renameLayer(i, s, false); }));
        row.nameEdit->editingFinished.connect(
            guarded([this, i](const std::string& s) { renameLayer(i, s, true); }));
        row.layout->addWidget(row.nameEdit, 1);

        // A press on the hint selects the row like a press anywhere else on it.
        auto position = std::make_shared<ElidedLabel>();
        position->setFullText(layerPositionHint(i), std::string(), 0);
        position->setText(layerPositionHint(i));
        position->onPressed = guarded([this, i] { selectTraceLayer(i); });
        row.positionLabel = position;
        // Measured after the text is set. A hint without a height, as an empty one may give, falls
        // back to 16.
        const int hintHeight = row.positionLabel->sizeHint().height;
        fixSize(*row.positionLabel, {kPositionWidth, hintHeight > 0 ? hintHeight : kMinRowHeight});
        row.layout->addWidget(row.positionLabel, 0);

        row.swatch = std::make_shared<SwatchButton>();
        row.swatch->color = layer.color;
        fixSize(*row.swatch, {side, side});
        row.swatch->clicked.connect(guarded([this, i] { askLayerColor(i); }));
        row.layout->addWidget(row.swatch, 0);

        row.layout->onPressed = guarded([this, i] { selectTraceLayer(i); });
        built.push_back(std::move(row));
    }

    // Images from the top of the drawing order down.
    for (std::uint64_t k = n; k-- > 0;) {
        Row row;
        row.kind = Image;
        row.index = k;
        // Bit 0 belongs to the drawing, so image 0 has bit 1.
        row.bit = k + 1;
        // A shift by 64 or more is undefined, so such a bit reads as hidden.
        row.visibleBox =
            iconBox("eye_closed", "eye_open", row.bit < 64 && ((ed.layerMask >> row.bit) & 1u) != 0);
        connectVisibility(row);
        row.layout = newLayout();
        fixSize(*row.visibleBox, {boxWidth, h});
        row.layout->addWidget(row.visibleBox, 0);

        row.label = std::make_shared<ElidedLabel>();
        row.label->setFullText(referenceImageName(ed.imageLayers[k]), suffixOf(row.bit), h);
        row.label->onPressed = guarded([this, k] { selectImage(k); });
        row.layout->addWidget(row.label, 1);

        // Starts off; a later update() turns it on if the tool is placing this image.
        row.placeToggle = iconBox("move", "move_on", false);
        fixSize(*row.placeToggle, {side, side});
        row.placeToggle->toggled.connect(guarded([this, k](bool checked) { onPlaceToggled(k, checked); }));
        row.layout->addWidget(row.placeToggle, 0);

        row.propertiesButton = std::make_shared<wy::ui::PushButton>(std::string());
        row.propertiesButton->iconName = "properties";
        fixSize(*row.propertiesButton, {side, side});
        row.propertiesButton->clicked.connect(guarded([this, k] {
            // Selecting first makes the opacity slider and the highlight follow the image whose
            // dialog opens.
            selectImage(k);
            askImagePlacement(k);
        }));
        row.layout->addWidget(row.propertiesButton, 0);

        row.layout->onPressed = guarded([this, k] { selectImage(k); });
        built.push_back(std::move(row));
    }

    for (Row& row : built) rowsBox->addWidget(row.layout, 0);
    rows = std::move(built);

    const std::string count = n == 0   ? text("layers.no_images")
                              : n == 1 ? core::tr("layers.image_count_one", "1")
                                       : core::tr("layers.image_count_many", std::to_string(n));
    imageCountLabel->setFullText(count, "", 0);
    imageCountLabel->update();

    rowsBox->addStretch(1);
    scroll->setWidget(rowsBox);
    runtime.uiRoot().layoutPending = true;
    runtime.uiRoot().fullRepaint = true;
    // Taken last, so the next update() finds no difference and does not rebuild again.
    signature = contentSignature();
}

std::uint64_t LayerPanel::contentSignature() const {
    const Editor& ed = editorRef;
    // Image rows fix their name when they are built, so each file name and generation goes into
    // the hash. For trace layers the count is enough: update() copies their names, colours and
    // flags into the rows by index, which also covers a change of order.
    std::uint64_t v = mix(kFnvOffset, ed.imageLayers.size());
    for (const ImageLayer& image : ed.imageLayers) {
        for (const char c : image.fname) v = mix(v, static_cast<unsigned char>(c));
        v = mix(v, image.generation);
    }
    return mix(v, ed.trace_layers.size());
}

void LayerPanel::update() {
    // A hidden panel is left stale; show() and toggle() rebuild it before it appears.
    if (!isShown()) return;
    Editor& ed = editorRef;
    // Runs before the rows are synced, so a selection past the end of the image list falls back to
    // the trace layers.
    if (selectionKind == Image && selectedImage >= ed.imageLayers.size()) {
        selectionKind = Trace;
        selectedImage = 0;
    }
    if (contentSignature() != signature) {
        // New rows already hold the editor's values except the active marks, the name styles and
        // the place toggles, which the next call sets.
        rebuild();
        updateLayerSummary();
        syncOpacityRow();
        return;
    }
    updateLayerSummary();
    syncOpacityRow();

    // setChecked and the like can run the handlers; the flag stops them from writing back and
    // marking the document modified.
    syncing = true;
    for (Row& row : rows) {
        if (row.kind == Circuit || row.kind == Image) {
            // Bits from 16 on, that is images from index 15 on, are left out here and in
            // onVisibilityToggled.
            if (row.bit < kVisibleBits) writeChecked(*row.visibleBox, ((ed.layerMask >> row.bit) & 1u) != 0);
            if (row.kind == Image) {
                row.layout->setActive(selectionKind == Image && row.index == selectedImage);
                const std::uint32_t placing = ed.imageTransform.selected;
                writeChecked(*row.placeToggle, placing != InvalidIndex && placing == row.index);
            }
            continue;
        }
        if (row.index >= ed.trace_layers.size()) continue;
        const TraceLayer& layer = ed.trace_layers[row.index];
        writeChecked(*row.visibleBox, layer.visible);
        writeChecked(*row.lockBox, layer.locked);
        if (rgbOf(row.swatch->color) != rgbOf(layer.color)) {
            row.swatch->color = layer.color;
            row.swatch->update();
        }
        // The name style follows the current layer even while an image is selected; the row
        // highlight also needs the trace layers to be the selected kind.
        const bool current = row.index == ed.currentLayer;
        row.layout->setActive(selectionKind == Trace && current);
        setObjectName(*row.nameEdit, current ? "layer_name_active" : "layer_name_idle");
        // A field with focus keeps what the user is typing.
        if (!row.nameEdit->hasFocus && row.nameEdit->text != layer.name) {
            row.nameEdit->setText(layer.name);
            row.name = layer.name;
        }
    }
    syncing = false;
}

void LayerPanel::updateLayerSummary() {
    if (!layerSummaryLabel) return;
    const Editor& ed = editorRef;
    const std::uint32_t c = ed.currentLayer;
    // Without a valid current layer the label gets a single space, and is not rewritten while it
    // has it.
    if (c >= ed.trace_layers.size()) {
        if (layerSummaryLabel->text != " ") layerSummaryLabel->setFullText(" ", "", 0);
        return;
    }
    // Counts across all contexts on each call, passing over null contexts and invalid items. Just
    // a count of 1 takes the singular text: 0 wires uses wire_many.
    std::uint64_t wires = 0;
    std::uint64_t components = 0;
    for (const auto& context : ed.contexts) {
        if (!context) continue;
        for (const Segment& s : context->segments)
            if (s.valid() && s.layer == c) ++wires;
        for (const Component& k : context->components)
            if (k.valid() && k.layer == c) ++components;
    }
    const std::string summary =
        layerCaption(c, ed.trace_layers[c].name) + ": " +
        core::tr(wires == 1 ? "layers.wire_one" : "layers.wire_many", std::to_string(wires)) + ", " +
        core::tr(components == 1 ? "popup.component_one" : "popup.component_many",
                 std::to_string(components));
    if (summary != layerSummaryLabel->text) {
        layerSummaryLabel->setFullText(summary, "", 0);
        layerSummaryLabel->update();
    }
}

void LayerPanel::syncOpacityRow() {
    if (!opacitySlider) return;
    const Editor& ed = editorRef;
    const bool active = selectionKind == Image && selectedImage < ed.imageLayers.size();
    if (active) {
        if (opacitySlider->disabled) {
            opacitySlider->disabled = false;
            opacitySlider->update();
        }
        if (opacityCaption->objectName != "opacity_active") {
            setObjectName(*opacityCaption, "opacity_active");
            setObjectName(*opacityValue, "opacity_active");
        }
        const float a = ed.imageLayers[selectedImage].alpha;
        // From 1 up the slider shows 100 and from 0 down 0; between them alpha is rounded, so
        // 0.456 gives 46.1, cut to 46.
        int p = 100;
        if (a < 1.0f) p = a > 0.0f ? static_cast<int>(a * 100.0f + 0.5f) : 0;
        if (opacitySlider->value() != p) {
            // With syncing set, the shown 46 does not overwrite the stored 0.456 with 0.46.
            syncing = true;
            opacitySlider->setValue(p);
            syncing = false;
        }
        opacityValue->setText(std::to_string(p) + "%");
        return;
    }
    if (!opacitySlider->disabled) {
        opacitySlider->disabled = true;
        opacitySlider->update();
    }
    if (opacityCaption->objectName != "opacity_idle") {
        setObjectName(*opacityCaption, "opacity_idle");
        setObjectName(*opacityValue, "opacity_idle");
    }
    opacityValue->setText("--");
}

// ---- handlers

void LayerPanel::onOpacityChanged(int value) {
    // selectionKind is checked as well as syncing, since selectedImage keeps its value when a
    // trace layer is selected.
    if (syncing || selectionKind != Image) return;
    Editor& ed = editorRef;
    if (selectedImage >= ed.imageLayers.size()) return;
    ed.imageLayers[selectedImage].alpha = static_cast<float>(value) / 100.0f;
    opacityValue->setText(std::to_string(value) + "%");
    // Saved with the document, unseen by the history.
    ed.markModified();
}

void LayerPanel::onVisibilityToggled(int kind, std::uint64_t index, std::uint64_t bit, bool checked) {
    if (syncing) return;
    Editor& ed = editorRef;
    if (kind == Trace) {
        if (index >= ed.trace_layers.size()) return;
        ed.trace_layers[index].visible = checked;
    } else {
        // Bits past the range are ignored. The 1 is widened before the shift so the whole mask is
        // worked in 64 bits: image 2 has bit 3, and checking it turns mask 1 into 9.
        if (bit >= kVisibleBits) return;
        if (checked)
            ed.layerMask |= std::uint64_t{1} << bit;
        else
            ed.layerMask &= ~(std::uint64_t{1} << bit);
    }
    ed.markModified();
}

void LayerPanel::onLockToggled(std::uint64_t index, bool checked) {
    if (syncing) return;
    Editor& ed = editorRef;
    if (index >= ed.trace_layers.size()) return;
    ed.trace_layers[index].locked = checked;
    ed.markModified();
}

void LayerPanel::onPlaceToggled(std::uint64_t index, bool checked) {
    if (syncing) return;
    Editor& ed = editorRef;
    if (index < ed.imageLayers.size()) selectImage(index);
    ImageTransform& placer = ed.imageTransform;
    // commit() runs just when the tool still holds this image, so unchecking a stale box does not
    // end the placing of another.
    if (checked)
        placer.select(static_cast<std::uint32_t>(index));
    else if (placer.selected == index)
        placer.commit();
}

void LayerPanel::pickReferenceImage() {
    if (!pickImageFile) {
        logError("cannot add a reference image: no file picker available");
        return;
    }
    const auto picker = pickImageFile; // the picker may replace itself
    // A picker that answers after the panel is gone finds the guard closed.
    picker(guarded([this](const std::string& path) { addReferenceImage(path); }));
}

// ---- selection

void LayerPanel::selectTraceLayer(std::uint64_t index) {
    if (index >= editorRef.trace_layers.size()) return;
    selectionKind = Trace;
    // The chosen trace layer is the editor's currentLayer, so picking an image leaves the drawing
    // layer as it was.
    editorRef.currentLayer = static_cast<std::uint32_t>(index);
}

void LayerPanel::selectImage(std::uint64_t index) {
    if (index >= editorRef.imageLayers.size()) return;
    selectionKind = Image;
    selectedImage = index;
}

// Both kinds keep an index at the same time, so the kind is compared first. The drawing's row
// gives false.
bool LayerPanel::isSelected(int kind, std::uint64_t index) const {
    if (kind != selectionKind) return false;
    if (kind == Trace) return index == editorRef.currentLayer;
    if (kind == Image) return index == selectedImage;
    return false;
}

// The pointer leads into rows and is valid until the next rebuild; null when the layer has no row.
LayerPanel::Row* LayerPanel::findTraceRow(std::uint64_t index) {
    for (Row& row : rows)
        if (row.kind == Trace && row.index == index) return &row;
    return nullptr;
}

// ---- showing

bool LayerPanel::isShown() const {
    return dockHost.isPanelShown(dock.get());
}

void LayerPanel::show() {
    if (isShown()) return;
    rebuild();
    dockHost.showPanel(dock.get(), kDockSideRight);
}

void LayerPanel::hide() {
    if (!isShown()) return;
    // Takes the keyboard focus away first, so it does not stay in a name field of the hidden dock.
    runtime.uiRoot().setFocus(nullptr);
    dockHost.hidePanel(dock.get());
}

void LayerPanel::toggle() {
    if (isShown()) {
        hide();
        return;
    }
    rebuild();
    dockHost.showPanel(dock.get(), kDockSideRight);
}

void LayerPanel::retranslate() {
    dock->setTitle(text("panel.layers"));
    dock->invalidateLayout();
    dock->update();
    opacityCaption->setText(text("layers.opacity"));
    // Row texts, suffixes and the image count are made in rebuild(); the summary line follows with
    // the next update().
    rebuild();
}

// ---- the log

void LayerPanel::logEvent(const std::string& line) const {
    // Without a log the line is dropped.
    if (editorRef.log != nullptr) editorRef.log->event(line);
}

void LayerPanel::logError(const std::string& line) const {
    if (editorRef.log != nullptr) editorRef.log->error(line);
}

} // namespace editor
