// When the main loop draws: a frame when an event came or something moves by itself, none while the
// picture would stay as it is, and how long the loop may sleep waiting for events in between. Drawing
// unchanged frames as fast as the driver allows costs a whole core wherever buffer swaps do not wait for
// the display (a virtual frame buffer, remote desktops, many virtual machines).
//
// Contents
//   FrameDemand    what one loop iteration found: events, animation, a time something changes
//   FramePacer     draw or wait
//   LoopEvents     the loop's clock and event wait: the window system's, or a test's fake
//   InputActivity  an input layer that counts the events it sees and the keys and buttons held
#pragma once

#include "platform/input_router.h"

#include <array>
#include <cstdint>
#include <limits>

inline constexpr double kNever = std::numeric_limits<double>::infinity();

struct FrameDemand {
    // An input or window event arrived, or the window changed size, since the last look.
    bool activity = false;
    // Something moves by itself (playback, a camera animation, a held key's repeat, a running script,
    // a widget's timer) and wants a frame at the frame rate.
    bool animating = false;
    // The loop-clock time at which the picture changes by itself once (a status message expires).
    double wakeAt = kNever;
};

class FramePacer {
public:
    // The shortest time between two frames; a swap that waits for the display keeps its own pace.
    static constexpr double kFrameSeconds = 1.0 / 60.0;
    // Frames drawn after the one that answers an event, so that what takes a second pass settles
    // (layouts, Dear ImGui windows that size themselves).
    static constexpr int kSettleFrames = 2;

    // True when a frame is to be drawn now; the caller then draws it and calls frameDrawn.
    bool shouldDraw(const FrameDemand& demand, double now);
    void frameDrawn(double now);
    // How long the loop may wait for events when shouldDraw said no: until the next frame of an
    // animation, until the wake time, or kNever.
    double waitSeconds(const FrameDemand& demand, double now) const;

private:
    bool due(double now) const { return now >= lastFrame_ + kFrameSeconds; }

    int owed_ = 1 + kSettleFrames; // the first frames are drawn whatever happens
    double lastFrame_ = -kNever;
    double wakeAt_ = kNever; // the wake time already answered
};

class LoopEvents {
public:
    virtual ~LoopEvents() = default;
    // Seconds on a clock that only moves forward.
    virtual double now() = 0;
    // Delivers the events that are waiting, without blocking.
    virtual void poll() = 0;
    // Blocks until an event arrives or `seconds` have passed (kNever: no limit), then delivers them.
    virtual void wait(double seconds) = 0;
    // Whether the window has the keyboard focus: keys are not seen going up in another window.
    virtual bool focused() = 0;
    // Whether something outside the input asked for a frame (the window was uncovered) since the last
    // call.
    virtual bool takeRefresh() = 0;
};

// Offered every input event first; consumes none of them.
class InputActivity : public input::Layer {
public:
    // Adds itself to the router's front; removes itself when destroyed.
    explicit InputActivity(input::Router& router);
    ~InputActivity() override;
    InputActivity(const InputActivity&) = delete;
    InputActivity& operator=(const InputActivity&) = delete;

    bool onKey(int key, bool down, int mods) override;
    bool onChar(unsigned codepoint) override;
    bool onMouseButton(int button, bool down) override;
    bool onScroll(double dx, double dy) override;
    bool onCursor(double x, double y) override;

    bool anyHeld() const { return heldKeys_ > 0 || heldButtons_ > 0; }
    // The window lost the focus: what is held now is never seen going up.
    void releaseAll();

    std::uint64_t events = 0; // every event seen

private:
    input::Router& router_;
    std::array<bool, input::keys::Count> keys_{};
    std::array<bool, input::Router::buttonCount> buttons_{};
    int heldKeys_ = 0;
    int heldButtons_ = 0;
};
