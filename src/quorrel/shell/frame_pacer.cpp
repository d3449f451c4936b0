// The main loop's choice between drawing a frame and waiting for events, and the input layer that tells
// it about input.
#include "frame_pacer.h"

#include <algorithm>

bool FramePacer::shouldDraw(const FrameDemand& demand, double now) {
    if (demand.activity) owed_ = 1 + kSettleFrames;
    // A wake time is kept until a frame is drawn at or after it, even when whoever asked for it no longer
    // does by then; one that such a frame already answered is not answered again.
    if (demand.wakeAt > lastFrame_) wakeAt_ = std::min(wakeAt_, demand.wakeAt);
    if (now >= wakeAt_) {
        wakeAt_ = kNever;
        owed_ = std::max(owed_, 1);
    }
    if (owed_ == 0 && !demand.animating) return false;
    return due(now);
}

void FramePacer::frameDrawn(double now) {
    lastFrame_ = now;
    if (owed_ > 0) --owed_;
}

double FramePacer::waitSeconds(const FrameDemand& demand, double now) const {
    if (owed_ > 0 || demand.animating) return std::max(0.0, lastFrame_ + kFrameSeconds - now);
    const double wake = demand.wakeAt > lastFrame_ ? std::min(wakeAt_, demand.wakeAt) : wakeAt_;
    return wake == kNever ? kNever : std::max(0.0, wake - now);
}

// --- InputActivity -------------------------------------------------------------------------------

namespace {

// The router keeps 'a' to 'z' in the entries of 'A' to 'Z'; a key may go down as one and up as the other.
int foldedKey(int key) {
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

} // namespace

InputActivity::InputActivity(input::Router& router) : router_(router) {
    router_.addLayer(this);
}

InputActivity::~InputActivity() {
    router_.removeLayer(this);
}

bool InputActivity::onKey(int key, bool down, int /*mods*/) {
    ++events;
    const int k = foldedKey(key);
    if (k < 0 || k >= static_cast<int>(keys_.size()) || keys_[k] == down) return false;
    keys_[k] = down;
    heldKeys_ += down ? 1 : -1;
    return false;
}

bool InputActivity::onChar(unsigned /*codepoint*/) {
    ++events;
    return false;
}

bool InputActivity::onMouseButton(int button, bool down) {
    ++events;
    if (button < 0 || button >= static_cast<int>(buttons_.size()) || buttons_[button] == down) return false;
    buttons_[button] = down;
    heldButtons_ += down ? 1 : -1;
    return false;
}

bool InputActivity::onScroll(double /*dx*/, double /*dy*/) {
    ++events;
    return false;
}

bool InputActivity::onCursor(double /*x*/, double /*y*/) {
    ++events;
    return false;
}

void InputActivity::releaseAll() {
    keys_.fill(false);
    buttons_.fill(false);
    heldKeys_ = 0;
    heldButtons_ = 0;
}
