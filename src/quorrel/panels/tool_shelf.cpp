// The tool shelf, its buttons and its grip.
#include "tool_shelf.h"

#include "dialog_widgets.h"
#include "dock_host.h"
#include "editor.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"
#include "wyui/style.h"

#include <algorithm>
#include <array>

namespace editor {

namespace {

// Builds a column of tool buttons with a drag grip beside it and keeps both in step with the
// editor. The constructor hands the nested layouts to the dock host as its canvas overlay. A click
// only changes the editor; the pressed look follows when update() next compares the editor's
// sub-tool with the one last shown. A grip drag or setButtonSize() changes the button size, and
// relayout() turns that one number into the column width and the choice of captions and key
// letters. The grip gets its height back from the buttons' size hints through a callback.
constexpr const char* kRole = "ToolButton";
constexpr int kIconSize = 20;
constexpr int kPad = 16;      // sizeHint: around icon and text
constexpr int kGap = 6;       // sizeHint: between icon and text, and below the icon
constexpr int kPaintPad = 8;  // paint: from the edges and between icon and text
constexpr int kLetterGap = 8; // sizeHint: before the key letter
constexpr float kLetterAlpha = 0.55f;
constexpr int kGripWidth = 5;
constexpr int kButtonSpacing = 2;
constexpr int kOverlayMargin = 3;
constexpr int kInitialButtonSize = 40;
constexpr wy::Color kGripIdle{90, 90, 90, 140};
constexpr wy::Color kGripLit{150, 150, 150, 200};

struct ShelfEntry {
    int id; // the editor's edit sub-tool
    const char* icon;
    const char* captionKey;
    const char* letter;
};

// Array order is the order from top to bottom. The ids are compared with the editor's current
// sub-tool and passed back to it on a click, so they must match its numbering. An empty letter
// means no key hint is drawn or measured.
constexpr std::array<ShelfEntry, 5> kEntries{{{0, "select_box", "tool.select_box", "B"},
                                              {1, "move", "tool.move", ""},
                                              {2, "rotate", "tool.rotate", ""},
                                              {3, "wire", "tool.wire", "W"},
                                              {4, "add_cube", "tool.component", "C"}}};

} // namespace

namespace shelf {

// ---- ShelfButton -----------------------------------------------------------------------------------

ShelfButton::ShelfButton(const std::string& icon, const std::string& letter)
    : wy::ui::ToolButton("", icon), shortcut(letter) {
    // Kept in style units; sizeHint() and paint() scale it when they run, so a change of UI scale
    // needs no update here.
    iconSize = kIconSize;
    horizontalPolicy = wy::ui::SizePolicy::Expanding;
}

ShelfButton::~ShelfButton() = default;

// Sums padding, icon and caption, then raises the result to the skin's minimum for tool buttons.
// With one pixel per unit, a 20-unit icon and a 60-pixel caption, the width is 16 + 20 + 60 + 6 =
// 102 and the height 6 + 20 = 26, before the minimum applies. An icon the library lacks counts as
// zero, and the gap is added only when both parts have a width.
wy::Size ShelfButton::sizeHint() {
    if (skin == nullptr) return {};
    const float s = skin->uiScale;
    const wy::Size least = skin->toolButtonSizeHint();
    const int icon =
        (!iconName.empty() && skin->iconLibrary().contains(iconName)) ? stylePixels(iconSize, s) : 0;
    const int textW = text.empty() ? 0 : skin->textWidth(text);
    int width = stylePixels(kPad, s) + icon + textW;
    if (icon > 0 && textW > 0) width += stylePixels(kGap, s);
    width = std::max(width, least.width);
    const int height = std::max(stylePixels(kGap, s) + icon, least.height);
    // Added after the minimum is applied, so the letter still gets its own room when the minimum
    // decided the width.
    if (showShortcut && !shortcut.empty()) {
        const int letterW = skin->textWidth(shortcut);
        if (letterW > 0) width += letterW + stylePixels(kLetterGap, s);
    }
    return {width, height};
}

void ShelfButton::paint(wy::IRenderer& renderer) {
    if (skin == nullptr) return;
    int widgetState = wy::ui::WidgetState::Normal;
    // The order is the precedence: the current tool looks pressed even while hovered or disabled,
    // and keyboard focus shows only when no pointer state applies.
    if (active)
        widgetState = wy::ui::WidgetState::Pressed; // whatever the press state
    else if (disabled)
        widgetState = wy::ui::WidgetState::Disabled;
    else if (state == 1 || state == 2)
        widgetState = state;
    else if (keyboardFocused())
        widgetState = wy::ui::WidgetState::Focused;
    std::string key = styleKey(kRole);
    if (key.empty()) key = kRole;
    skin->drawToolButton(renderer, pos, size, widgetState, key);
    const wy::Color color = skin->textColor(kRole, widgetState, key);

    const float s = skin->uiScale;
    const int p = stylePixels(kPaintPad, s);
    const int icon =
        (!iconName.empty() && skin->iconLibrary().contains(iconName)) ? stylePixels(iconSize, s) : 0;
    const int y = pos.y + size.height / 2;
    // Without a caption the icon is centred, otherwise it starts at the padding. The value also
    // positions the caption below, so it is computed even when there is no icon to draw.
    const int iconLeft = text.empty() ? pos.x + (size.width - icon) / 2 : pos.x + p;
    if (icon > 0) skin->drawIcon(renderer, iconName, {iconLeft, y - icon / 2, icon, icon}, color);
    constexpr int kAlignLeft = 0, kAlignMiddle = 1, kAlignRight = 2;
    if (!text.empty()) {
        const int x = icon > 0 ? iconLeft + icon + p : pos.x + p;
        skin->drawText(renderer, {x, y}, text, kAlignLeft, kAlignMiddle, color);
    }
    if (showShortcut && !shortcut.empty() && skin->textWidth(shortcut) > 0) {
        wy::Color dim = color;
        // Scales the alpha only, so the letter keeps the caption's hue and follows its state
        // colour: an alpha of 255 gives 255 * 0.55 = 140 after truncation.
        dim.a = static_cast<std::uint8_t>(static_cast<float>(color.a) * kLetterAlpha);
        skin->drawText(renderer, {pos.x + size.width - p, y}, shortcut, kAlignRight, kAlignMiddle, dim);
    }
}

// ---- ShelfGrip -------------------------------------------------------------------------------------

ShelfGrip::ShelfGrip() = default;

ShelfGrip::~ShelfGrip() = default;

// The height comes from the owner's callback, since the grip itself knows nothing of the buttons;
// with no callback it is 0. Without a skin the width stays unscaled.
wy::Size ShelfGrip::sizeHint() {
    if (!shown) return {};
    const int width = skin != nullptr ? stylePixels(kGripWidth, skin->uiScale) : kGripWidth;
    return {width, naturalHeight ? naturalHeight() : 0};
}

// Refreshes the preferred size on every resize because the hint depends on the buttons and the
// scale, which can change without the grip being told.
void ShelfGrip::resize(const wy::Size& offered) {
    preferredSize = sizeHint();
    Widget::resize(offered);
}

void ShelfGrip::paint(wy::IRenderer& renderer) {
    if (skin == nullptr || !shown) return;
    // The visible bar is a third of the width, flush with the right edge: 15 pixels give a bar of
    // 5, and widths under 6 give a single pixel. The rest of the grip is left unpainted.
    const int t = size.width >= 6 ? size.width / 3 : 1;
    const wy::Color color = (dragging || hovered) ? kGripLit : kGripIdle;
    renderer.fillRect(wy::packColor(color), static_cast<float>(pos.x + size.width - t),
                      static_cast<float>(pos.y), static_cast<float>(t), static_cast<float>(size.height));
}

void ShelfGrip::mousePress(const wy::ui::MouseEvent& event) {
    dragging = true;
    // Reports the position at once, so a press without any movement can already change the button
    // size.
    if (onDrag) onDrag(event.pos.x);
}

void ShelfGrip::mouseMove(const wy::ui::MouseEvent& event) {
    if (dragging && onDrag) onDrag(event.pos.x);
}

void ShelfGrip::mouseRelease(const wy::ui::MouseEvent&) {
    dragging = false;
}

void ShelfGrip::enter(const wy::Pos&) {
    hovered = true;
    update();
}

void ShelfGrip::leave(const wy::Pos&) {
    hovered = false;
    update();
}

} // namespace shelf

// ---- ToolShelf -------------------------------------------------------------------------------------

ToolShelf::ToolShelf(uikit::WyuiRuntime& runtime, Editor& editor, DockHost& dockHost)
    : runtime_(runtime), editor_(editor), dockHost_(dockHost) {
    buttonColumn_ = std::make_shared<wy::ui::VBoxLayout>();
    buttonColumn_->setContentsMargins(0, 0, 0, 0);
    buttonColumn_->setSpacing(kButtonSpacing);
    for (const ShelfEntry& entry : kEntries) {
        auto button = std::make_shared<shelf::ShelfButton>(entry.icon, entry.letter);
        button->caption = core::I18n::instance().lookup(entry.captionKey);
        const int id = entry.id;
        // The id is captured by value because the loop variable is gone by the time a click
        // arrives.
        button->clicked.connect([this, id] { click(id); });
        buttons_.push_back(button);
        // buttons_, ids_ and captionKeys_ are parallel: update() and retranslate() pair them by
        // index, so the three must grow together and in the same order.
        ids_.push_back(id);
        captionKeys_.emplace_back(entry.captionKey);
        buttonColumn_->addWidget(button, 0);
    }
    buttonColumn_->addStretch(1);

    grip_ = std::make_shared<shelf::ShelfGrip>();
    grip_->onDrag = [this](int x) { gripDrag(x); };
    grip_->naturalHeight = [this] { return columnHeight(); };

    gripColumn_ = std::make_shared<wy::ui::VBoxLayout>();
    gripColumn_->setContentsMargins(0, 0, 0, 0);
    gripColumn_->setSpacing(0);
    gripColumn_->horizontalPolicy = wy::ui::SizePolicy::Fixed;
    gripColumn_->verticalPolicy = wy::ui::SizePolicy::Expanding;
    gripColumn_->addWidget(grip_, 0);
    gripColumn_->addStretch(1);

    shelf_ = std::make_shared<wy::ui::HBoxLayout>();
    shelf_->setContentsMargins(0, 0, 0, 0);
    shelf_->setSpacing(0);
    shelf_->addWidget(buttonColumn_, 0);
    shelf_->addWidget(gripColumn_, 0);
    shelf_->horizontalPolicy = wy::ui::SizePolicy::Fixed;
    shelf_->verticalPolicy = wy::ui::SizePolicy::Fixed;

    dockHost_.setCanvasOverlay(shelf_, pixels(kOverlayMargin));
    // The size must be set before relayout(), which derives the column width and the visible texts
    // from it. The update() after it lights the current tool and applies the simulation state.
    buttonSize_ = kInitialButtonSize;
    relayout();
    update();
}

ToolShelf::~ToolShelf() = default;

float ToolShelf::scale() const {
    return runtime_.skin().uiScale;
}

int ToolShelf::pixels(int units) const {
    return stylePixels(units, scale());
}

// Equal minimum and maximum widths pin the column to the chosen size. Each button is invalidated
// only if its caption or letter appears or disappears, so most drag steps touch just the column;
// the root is then asked for a layout and a full repaint.
void ToolShelf::relayout() {
    const int width = pixels(buttonSize_);
    buttonColumn_->minimumSize.width = width;
    buttonColumn_->maximumSize.width = width;
    buttonColumn_->horizontalPolicy = wy::ui::SizePolicy::Fixed;
    buttonColumn_->verticalPolicy = wy::ui::SizePolicy::Expanding;
    buttonColumn_->invalidateLayout();
    const bool labels = showsLabels();
    const bool letters = showsShortcuts();
    for (const auto& button : buttons_) {
        if (!button->text.empty() != labels) {
            button->text = labels ? button->caption : std::string();
            button->invalidateLayout();
        }
        if (button->showShortcut != letters) {
            button->showShortcut = letters;
            button->invalidateLayout();
        }
    }
    runtime_.uiRoot().layoutPending = true;
    runtime_.uiRoot().fullRepaint = true;
}

void ToolShelf::update() {
    const bool enabled = editor_.simulationMode == 0;
    if (enabled != enabled_) {
        enabled_ = enabled;
        if (grip_->shown != enabled) {
            grip_->shown = enabled;
            grip_->invalidateLayout();
        }
        dockHost_.setCanvasOverlayVisible(enabled);
    }
    // The flag forces the first pass. shownSubTool_ starts at 0, which is also the id of the first
    // button, so without the flag that button would not light up if the editor starts on tool 0.
    if (highlightValid_ && editor_.editTool == shownSubTool_) return;
    shownSubTool_ = editor_.editTool;
    highlightValid_ = true;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool active = ids_[i] == shownSubTool_;
        if (buttons_[i]->active == active) continue;
        buttons_[i]->active = active;
        buttons_[i]->update();
    }
}

void ToolShelf::retranslate() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        shelf::ShelfButton& button = *buttons_[i];
        button.caption = core::I18n::instance().lookup(captionKeys_[i]);
        // Only a visible caption is replaced here. relayout() compares just whether text is
        // present, so it would leave the old language on a button that already shows a caption.
        if (!button.text.empty()) {
            button.text = button.caption;
            button.invalidateLayout();
        }
    }
    relayout();
}

void ToolShelf::setButtonSize(int size) {
    const int clamped = std::clamp(size, kMinButtonSize, kMaxButtonSize);
    if (clamped == buttonSize_) return;
    buttonSize_ = clamped;
    relayout();
}

// Picking a tool also leaves simulation, because the mode is set to 0 before the tool is chosen.
// The buttons are not touched here; update() moves the highlight.
void ToolShelf::click(int id) {
    editor_.simulationMode = 0;
    editor_.setEditTool(id);
}

void ToolShelf::gripDrag(int x) {
    const float s = scale() > 0.0f ? scale() : 1.0f;
    // Takes the cursor's x as the wanted button width, not as a change to it, and rounds to the
    // nearest style unit. At scale 1.5, x = 150 gives 100.5, truncated to 100: captions show,
    // letters do not. A scale of zero or less counts as 1 to keep the division valid.
    const int n =
        std::clamp(static_cast<int>(static_cast<float>(x) / s + 0.5f), kMinButtonSize, kMaxButtonSize);
    if (n == buttonSize_) return;
    buttonSize_ = n;
    relayout();
}

int ToolShelf::columnHeight() const {
    int height = 0;
    for (const auto& button : buttons_) height += button->sizeHint().height;
    // One gap fewer than buttons: five buttons have four gaps. The empty check matters because
    // size() is unsigned and 0 - 1 would wrap around.
    if (!buttons_.empty()) height += pixels(kButtonSpacing) * static_cast<int>(buttons_.size() - 1);
    return height;
}

} // namespace editor
