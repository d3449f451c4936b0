// The main loop on a fake clock: time moves only when the loop waits, by the time asked for or to the
// next scripted event, which is then delivered. When the loop would wait for ever and nothing is
// scripted any more, the window is asked to close, so the run ends once its script has played.
#pragma once

#include "frame_pacer.h"
#include "interactive.h"

#include "platform/window.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace e2e {

class FakeLoop : public LoopEvents {
public:
    struct Event {
        double at;
        std::function<void()> run;
    };

    double now() override { return time; }
    void poll() override { deliverDue(); }
    void wait(double seconds) override {
        ++waits;
        const double next = next_ < script.size() ? script[next_].at : kNever;
        if (seconds == kNever && next == kNever) {
            app->window->requestClose();
            return;
        }
        time = std::max(time, std::min(time + seconds, next));
        deliverDue();
    }
    bool focused() override { return true; }
    bool takeRefresh() override { return false; }

    // Appends an event; events are added in the order of their times.
    void at(double when, std::function<void()> run) { script.push_back({when, std::move(run)}); }

    InteractiveApp* app = nullptr; // set by the first frame hook
    std::vector<Event> script;     // by time
    double time = 0.0;
    int waits = 0;

private:
    void deliverDue() {
        while (next_ < script.size() && script[next_].at <= time) script[next_++].run();
    }
    std::size_t next_ = 0;
};

} // namespace e2e
