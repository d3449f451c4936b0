// The one entry of keyboard, character, mouse-button, wheel and cursor events into the program, and the
// per-frame input state the application polls. Each event is offered to an ordered list of input layers
// (the widget toolkit, Dear ImGui); a layer that consumes an event hides it from the layers after it and
// from the application.
#pragma once

#include <array>
#include <vector>

#include "core/input_source.h"
#include "platform/key_codes.h"

namespace input {

// An event filter. Every handler answers false in the base, so a layer overrides only what it needs;
// a handler answers true when it consumes the event.
class Layer {
public:
    virtual ~Layer() = default;
    // key: program key code as received (letters not folded); mods: Shift 1, Control 2, Alt 4, Super 8.
    virtual bool onKey(int key, bool down, int mods);
    virtual bool onChar(unsigned codepoint);
    // button: 0 left, 1 right, 2 middle.
    virtual bool onMouseButton(int button, bool down);
    virtual bool onScroll(double dx, double dy);
    // Window coordinates in screen units. Cursor events are never consumed, whatever this answers.
    virtual bool onCursor(double x, double y);
    // Asked when the application queries keyDown: true hides held keys from it.
    virtual bool capturesKeyboard();
    // Asked when the application queries wheel: true hides the wheel from it.
    virtual bool capturesMouse();
    // True consumes every event offered to this layer and hides held keys and the wheel.
    virtual bool capturesAll();
};

// Keys above keys::Last and buttons above 2 (compared unsigned, so negative ones too) are dropped by the
// entry points and answered false by the queries. No event and no query allocates.
class Router : public Source {
public:
    static constexpr int buttonCount = 3;

    Router() = default;
    ~Router() override = default;
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // Source
    // 'a' to 'z' read the entries of 'A' to 'Z'. Only presses no layer consumed count.
    bool keyPressed(int key) override;
    // The modifiers of every unconsumed press of the key this frame, together.
    int pressMods(int key) override;
    // False while any layer captures the keyboard (or everything) at the time of the query.
    bool keyDown(int key) override;
    bool mousePressed(int button) override;
    // Held and its press reached the application.
    bool mouseDown(int button) override;
    // Went up this frame after a press that reached the application.
    bool mouseReleased(int button) override;
    // 0.0 while any layer captures the mouse (or everything) at the time of the query.
    double wheel() override;
    // Never filtered.
    void cursorPos(double& x, double& y) override;

    // Entry points of the window binding.
    void handleKey(int key, bool down, int mods);
    void handleChar(unsigned codepoint);
    void handleMouseButton(int button, bool down);
    void handleScroll(double dx, double dy);
    void handleCursor(double x, double y);

    // Inserts at the front, so the layer added last is offered events first. Null and a layer already
    // in the list are ignored. Not owned: a layer removes itself before it is destroyed.
    void addLayer(Layer* layer);
    // A layer not in the list is ignored.
    void removeLayer(Layer* layer);
    // Clears this frame's edges and wheel sum; held state, ownership and the cursor stay. Called once
    // per frame right before the window system is polled.
    void beginFrame();
    // Forgets held keys, buttons and ownership without setting any edge (the window lost the focus).
    void releaseAll();
    // The modifier bits (Shift 1, Control 2, Alt 4, Super 8) of the modifier keys held now, whatever the
    // layers capture: for events the window system sends without them, such as the wheel.
    int heldMods() const;
    bool anyLayerCapturesKeyboard();
    bool anyLayerCapturesMouse();

    const std::vector<Layer*>& layerList() const { return layers; }

private:
    // The state index of a key ('a' to 'z' folded), or -1 when out of range.
    static int keyIndex(int key);
    static bool validButton(int button);
    // Walks the layers from the front; true when one consumed the event. `offer` calls the handler.
    template <typename Offer>
    bool offer(Offer&& handler);

    std::vector<Layer*> layers;
    std::array<bool, keys::Count> heldKeys{};
    std::array<bool, buttonCount> heldButtons{};
    std::array<bool, keys::Count> pressedKeys{};
    std::array<unsigned char, keys::Count> pressedKeyMods{};
    std::array<bool, buttonCount> pressedButtons{};
    std::array<bool, buttonCount> releasedButtons{};
    std::array<bool, buttonCount> ownedButtons{};
    double wheelY = 0.0;
    double cursorX = 0.0;
    double cursorY = 0.0;
};

} // namespace input
