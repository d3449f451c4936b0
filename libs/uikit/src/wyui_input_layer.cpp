#include "uikit/wyui_input_layer.h"

#include "platform/key_codes.h"
#include "wyui/dock_widget.h"
#include "wyui/events.h"
#include "wyui/line_edit.h"
#include "wyui/spin_box.h"
#include "wyui/text_edit.h"
#include "wyui/ui_root.h"

#include <cmath>
#include <limits>
#include <memory>

namespace uikit {

namespace {

namespace keys = input::keys;

constexpr double nanosecondsPerSecond = 1e9;

// A window coordinate truncated toward zero; NaN and values beyond the int range are clamped rather
// than converted, which would be undefined.
std::int32_t truncateCoordinate(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (v <= lowest) return std::numeric_limits<std::int32_t>::min();
    if (v >= highest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// The navigation event of an overlay navigation key: direction 1 up, 2 down, 3 left, 4 right, or
// activate for either Enter. False for every other key.
bool navigationFor(int key, wy::ui::NavigationEvent& nav) {
    switch (key) {
    case keys::Up:
        nav.direction = 1;
        return true;
    case keys::Down:
        nav.direction = 2;
        return true;
    case keys::Left:
        nav.direction = 3;
        return true;
    case keys::Right:
        nav.direction = 4;
        return true;
    case keys::Enter:
    case keys::KeypadEnter:
        nav.action = 1;
        return true;
    default:
        return false;
    }
}

} // namespace

WyuiInputLayer::WyuiInputLayer(input::Router& router_, wy::ui::UiRoot* root_)
    : router(&router_), root(root_), created(std::chrono::steady_clock::now()) {
    router->addLayer(this);
}

WyuiInputLayer::~WyuiInputLayer() {
    router->removeLayer(this);
}

double WyuiInputLayer::elapsedSeconds() const {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - created)
            .count();
    return static_cast<double>(ns) / nanosecondsPerSecond;
}

bool WyuiInputLayer::anyModalOverlay() const {
    if (root == nullptr) return false;
    for (const wy::ui::OverlayItem& item : root->items)
        if (item.modal) return true;
    return false;
}

bool WyuiInputLayer::focusWantsText() {
    if (root == nullptr) return false;
    const std::shared_ptr<wy::ui::Widget> focus = root->focus.lock();
    if (!focus) return false;
    wy::ui::Widget* w = focus.get();
    return dynamic_cast<wy::ui::LineEdit*>(w) != nullptr || dynamic_cast<wy::ui::TextEdit*>(w) != nullptr ||
           dynamic_cast<wy::ui::SpinBox*>(w) != nullptr;
}

bool WyuiInputLayer::isOverUi(int x, int y) {
    if (root == nullptr) return false;
    if (anyModalOverlay()) return true;
    const wy::Pos p{x, y};
    for (std::size_t i = root->items.size(); i-- > 0;) {
        const std::shared_ptr<wy::ui::Widget> w = root->items[i].widget;
        if (w && w->contains(p)) return true;
    }
    const std::shared_ptr<wy::ui::Widget> top = root->root;
    if (!top) return false;
    const std::shared_ptr<wy::ui::Widget> under = top->childAt(p);
    if (!under || under == top) return false;
    if (under->isPanel() || under->acceptsFocus()) return true;
    for (wy::ui::Widget* w = under.get(); w != nullptr; w = w->parent)
        if (dynamic_cast<wy::ui::DockWidget*>(w) != nullptr) return true;
    return false;
}

bool WyuiInputLayer::capturesKeyboard() {
    return focusWantsText();
}

bool WyuiInputLayer::capturesMouse() {
    return isOverUi(lastX, lastY);
}

bool WyuiInputLayer::capturesAll() {
    return anyModalOverlay();
}

bool WyuiInputLayer::onCursor(double x, double y) {
    lastX = truncateCoordinate(x);
    lastY = truncateCoordinate(y);
    if (root == nullptr || !root->root) return false;
    // The root's move handling drops a keyboard focus ring, tracks the hover and feeds the widget that
    // holds the press (else the hovered one).
    wy::ui::Event event;
    event.type = wy::ui::EventType::MouseMove;
    event.mouse.pos = {lastX, lastY};
    root->handleEvent(event);
    return false;
}

bool WyuiInputLayer::onMouseButton(int button, bool down) {
    // Decided before the toolkit sees the press, which may open or close what lies under the cursor.
    const bool overUi = isOverUi(lastX, lastY);
    if (root == nullptr) return overUi;
    // Every press and release goes to the toolkit, also over the canvas: an open menu closes on it.
    wy::ui::Event event;
    event.type = down ? wy::ui::EventType::MousePress : wy::ui::EventType::MouseRelease;
    event.mouse.pos = {lastX, lastY};
    event.mouse.button = button;
    if (down) event.mouse.time = elapsedSeconds();
    root->handleEvent(event);
    return overUi;
}

bool WyuiInputLayer::onScroll(double, double dy) {
    if (!isOverUi(lastX, lastY)) return false; // the wheel belongs to the canvas
    // The root walks from the hovered widget up through its ancestors to the first that takes it.
    wy::ui::Event event;
    event.type = wy::ui::EventType::Wheel;
    event.mouse.pos = {lastX, lastY};
    event.mouse.wheelDelta = static_cast<float>(dy);
    // The window system sends the wheel without modifiers: those held now zoom or turn it sideways.
    const int mods = router->heldMods();
    event.mouse.ctrl = (mods & input::keys::ModControl) != 0;
    event.mouse.shift = (mods & input::keys::ModShift) != 0;
    event.mouse.alt = (mods & input::keys::ModAlt) != 0;
    root->handleEvent(event);
    return true;
}

bool WyuiInputLayer::onChar(unsigned codepoint) {
    if (!focusWantsText()) return false;
    wy::ui::Event event;
    event.type = wy::ui::EventType::TextInput;
    event.text.codepoint = codepoint;
    root->handleEvent(event);
    return true;
}

bool WyuiInputLayer::onKey(int key, bool down, int mods) {
    if (root == nullptr) return false;
    const bool textFocus = focusWantsText();
    // Read before the key is delivered: Escape may close the only popup.
    const bool anyOverlay = !root->items.empty();
    const wy::ui::Key tk = wy::ui::translateKey(key);

    wy::ui::NavigationEvent nav;
    if (down && !textFocus && root->topInputWidget() && navigationFor(key, nav)) {
        wy::ui::Event event;
        event.type = wy::ui::EventType::Navigate;
        event.nav = nav;
        root->handleEvent(event);
        return true;
    }

    if (tk != wy::ui::Key::None) {
        wy::ui::Event event;
        event.type = down ? wy::ui::EventType::KeyPress : wy::ui::EventType::KeyRelease;
        event.key = wy::ui::translateKeyEvent(key, mods);
        root->handleEvent(event);
    }

    // The console key reaches the application even from a text field: the console's own input line
    // opens and closes its window with it.
    if (key == keys::Console) return false;
    if (textFocus) return true; // every key is withheld from the application, delivered or not
    return anyOverlay && (tk == wy::ui::Key::Enter || tk == wy::ui::Key::Tab || tk == wy::ui::Key::Escape);
}

} // namespace uikit
