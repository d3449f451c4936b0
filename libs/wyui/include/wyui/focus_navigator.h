// Arrow-key navigation and the Enter, Escape and step actions of navigation events. The navigator
// reaches the root only through its Host interface.
#pragma once

#include <memory>

#include "wyui/events.h"
#include "wyui/widget.h"

namespace wy::ui {

class FocusNavigator {
public:
    class Host {
    public:
        virtual ~Host();
        virtual Widget* rootWidget() = 0;
        // Null when none or expired.
        virtual std::shared_ptr<Widget> focusWidget() = 0;
        // A focus change by the program or the arrows (reason 3), not forced.
        virtual void setFocus(std::shared_ptr<Widget> widget) = 0;
        // The widget of the topmost overlay item that is a popup or a window.
        virtual std::shared_ptr<Widget> topInputWidget() = 0;
        virtual void closeTopPopup() = 0;
        virtual void notifyEscapeUnhandled() = 0;
    };

    explicit FocusNavigator(Host* host_) : host(host_) {}

    Host* host;
    float separateWeight = 2.0f; // cross distance weight of a candidate that does not overlap the focus
    float overlapWeight = 0.2f;  // ... and of one that does

    void navigate(const NavigationEvent& event);
    // 1 activate, 2 cancel, 3 step back, 4 step forward.
    void performAction(int action);
    // The first widget of the root tree to focus: a preferred one, else one that may take the focus.
    void focusFirst();

private:
    bool eligible(Widget& candidate, const Widget* focus);
    void moveFocusTo(Widget& widget);
};

} // namespace wy::ui
