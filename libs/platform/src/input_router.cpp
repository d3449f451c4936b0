/*
 * Offers keyboard, mouse and scroll events to a stack of layers, newest first, and keeps the
 * outcome as state the program polls. The handle functions update held state and the cursor
 * regardless of the layers, but record press edges and scroll only when no layer consumed the
 * event. Key-down and wheel queries also ask the layers, at the moment of the call, whether they
 * capture input. Edges and scroll build up until beginFrame clears them, so it must run before a
 * frame's events arrive, not between their arrival and the polling.
 */
#include "platform/input_router.h"

#include <algorithm>
#include <cstddef>

namespace input {

bool Layer::onKey(int, bool, int) {
    return false;
}
bool Layer::onChar(unsigned) {
    return false;
}
bool Layer::onMouseButton(int, bool) {
    return false;
}
bool Layer::onScroll(double, double) {
    return false;
}
bool Layer::onCursor(double, double) {
    return false;
}
bool Layer::capturesKeyboard() {
    return false;
}
bool Layer::capturesMouse() {
    return false;
}
bool Layer::capturesAll() {
    return false;
}

namespace {

constexpr int lowerA = 'a';
constexpr int lowerZ = 'z';
constexpr int caseOffset = 'a' - 'A';
constexpr int kModMask = keys::ModShift | keys::ModControl | keys::ModAlt | keys::ModSuper;

} // namespace

int Router::keyIndex(int key) {
    // Both cases of a letter share one slot: 'a' is 97, less 32 gives 65, which is 'A'.
    if (key >= lowerA && key <= lowerZ) key -= caseOffset;
    // Unsigned, so that a negative key is out of range too and never indexes before the arrays.
    if (static_cast<unsigned>(key) > static_cast<unsigned>(keys::Last)) return -1;
    return key;
}

bool Router::validButton(int button) {
    return static_cast<unsigned>(button) < static_cast<unsigned>(buttonCount);
}

template <typename Offer>
bool Router::offer(Offer&& handler) {
    // By index: a handler that adds or removes layers must not leave this walk on a stale iterator.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        Layer* layer = layers[i];
        if (handler(*layer)) return true;
        // The handler may have removed its own layer, so the pointer is used again only if it
        // still sits in this slot. A layer that captures all ends the walk and counts as the
        // consumer even though its handler returned false.
        if (i < layers.size() && layers[i] == layer && layer->capturesAll()) return true;
    }
    return false;
}

bool Router::keyPressed(int key) {
    const int index = keyIndex(key);
    return index >= 0 && pressedKeys[static_cast<std::size_t>(index)];
}

int Router::pressMods(int key) {
    const int index = keyIndex(key);
    return index < 0 ? 0 : pressedKeyMods[static_cast<std::size_t>(index)];
}

bool Router::keyDown(int key) {
    const int index = keyIndex(key);
    // Capture hides a held key without clearing it: once the capture ends, the key reads as down
    // again if it is still held.
    if (index < 0 || anyLayerCapturesKeyboard()) return false;
    return heldKeys[static_cast<std::size_t>(index)];
}

bool Router::mousePressed(int button) {
    return validButton(button) && pressedButtons[static_cast<std::size_t>(button)];
}

bool Router::mouseDown(int button) {
    if (!validButton(button)) return false;
    const auto b = static_cast<std::size_t>(button);
    // Ownership is settled at the press, so a drag the program began stays down even while a layer
    // captures the mouse.
    return heldButtons[b] && ownedButtons[b];
}

bool Router::mouseReleased(int button) {
    return validButton(button) && releasedButtons[static_cast<std::size_t>(button)];
}

double Router::wheel() {
    return anyLayerCapturesMouse() ? 0.0 : wheelY;
}

void Router::cursorPos(double& x, double& y) {
    x = cursorX;
    y = cursorY;
}

void Router::handleKey(int key, bool down, int mods) {
    const int index = keyIndex(key);
    if (index < 0) return;
    const auto k = static_cast<std::size_t>(index);
    // Held before the layers see it: a consumed press still counts as held.
    heldKeys[k] = down;
    const bool consumed = offer([&](Layer& layer) { return layer.onKey(key, down, mods); });
    if (!consumed && down) {
        pressedKeys[k] = true;
        // Several presses of one key within a frame merge their modifiers: one with Shift and one
        // with Control report both.
        pressedKeyMods[k] = static_cast<unsigned char>(pressedKeyMods[k] | (mods & kModMask));
    }
}

void Router::handleChar(unsigned codepoint) {
    offer([&](Layer& layer) { return layer.onChar(codepoint); });
}

void Router::handleMouseButton(int button, bool down) {
    if (!validButton(button)) return;
    const auto b = static_cast<std::size_t>(button);
    heldButtons[b] = down;
    if (down) {
        const bool consumed = offer([&](Layer& layer) { return layer.onMouseButton(button, true); });
        ownedButtons[b] = !consumed;
        if (!consumed) pressedButtons[b] = true;
        return;
    }
    // The release edge belongs to whoever got the press, whatever happens to the release itself.
    const bool owned = ownedButtons[b];
    offer([&](Layer& layer) { return layer.onMouseButton(button, false); });
    if (owned) releasedButtons[b] = true;
    ownedButtons[b] = false;
}

void Router::handleScroll(double dx, double dy) {
    const bool consumed = offer([&](Layer& layer) { return layer.onScroll(dx, dy); });
    // Only the vertical part is kept, summed over the frame; dx reaches the layers alone.
    if (!consumed) wheelY += dy;
}

void Router::handleCursor(double x, double y) {
    cursorX = x;
    cursorY = y;
    offer([&](Layer& layer) { return layer.onCursor(x, y); });
}

void Router::addLayer(Layer* layer) {
    // Adding a layer again keeps its old place. The raw pointer is stored, so a layer must be
    // removed before it is destroyed.
    if (layer == nullptr || std::find(layers.begin(), layers.end(), layer) != layers.end()) return;
    layers.insert(layers.begin(), layer);
}

void Router::removeLayer(Layer* layer) {
    const auto it = std::find(layers.begin(), layers.end(), layer);
    if (it != layers.end()) layers.erase(it);
}

void Router::beginFrame() {
    pressedKeys.fill(false);
    pressedKeyMods.fill(0);
    pressedButtons.fill(false);
    releasedButtons.fill(false);
    wheelY = 0.0;
}

void Router::releaseAll() {
    heldKeys.fill(false);
    heldButtons.fill(false);
    // With ownership gone, a release that arrives later sets no release edge.
    ownedButtons.fill(false);
}

int Router::heldMods() const {
    // Reads held state directly, so modifiers count even when a layer consumed their press or
    // captures the keyboard.
    int mods = 0;
    if (heldKeys[static_cast<std::size_t>(keys::Shift)]) mods |= keys::ModShift;
    if (heldKeys[static_cast<std::size_t>(keys::Control)]) mods |= keys::ModControl;
    if (heldKeys[static_cast<std::size_t>(keys::Alt)]) mods |= keys::ModAlt;
    if (heldKeys[static_cast<std::size_t>(keys::Super)]) mods |= keys::ModSuper;
    return mods;
}

bool Router::anyLayerCapturesKeyboard() {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        Layer* layer = layers[i];
        if (layer->capturesKeyboard() || layer->capturesAll()) return true;
    }
    return false;
}

bool Router::anyLayerCapturesMouse() {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        Layer* layer = layers[i];
        if (layer->capturesMouse() || layer->capturesAll()) return true;
    }
    return false;
}

} // namespace input
