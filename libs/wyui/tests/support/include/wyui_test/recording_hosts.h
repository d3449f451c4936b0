// Stand-ins for the root's two interfaces, so widget tests need no root.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/widget.h"

namespace wy::test {

class RecordingRepaintSink : public ui::RepaintSink {
public:
    void requestRepaint(const Rect& rect) override { requests.push_back(rect); }
    std::vector<Rect> requests;
};

struct PopupHostCall {
    std::string op; // "showPopup", "showSubPopup", "closePopup", "topPopup", "addWindow", "removeWindow",
                    // "raiseWindow"
    std::shared_ptr<ui::Widget> widget; // showPopup, showSubPopup, addWindow
    ui::Widget* target = nullptr;       // closePopup's owner, showPopup's owner, the removed or raised window
    Rect anchor;
    bool modal = false;
};

// Records every call and keeps what it is given: shown popups stay in `popups` (closePopup removes the
// topmost of an owner, or the topmost with a null owner), added windows in `windows` until removed.
class RecordingPopupHost : public ui::PopupHost {
public:
    struct Popup {
        std::shared_ptr<ui::Widget> widget;
        ui::Widget* owner = nullptr;
        Rect anchor;
        bool sideways = false;
    };

    void showPopup(std::shared_ptr<ui::Widget> popup, ui::Widget* owner, const Rect& anchor) override;
    void showSubPopup(std::shared_ptr<ui::Widget> popup, ui::Widget* owner, const Rect& anchor) override;
    void closePopup(ui::Widget* owner) override;
    std::shared_ptr<ui::Widget> topPopup() override;
    void addWindow(std::shared_ptr<ui::Widget> window, bool modal) override;
    void removeWindow(ui::Widget* window) override;
    void raiseWindow(ui::Widget* window) override;

    std::vector<PopupHostCall> calls;
    std::vector<Popup> popups;
    std::vector<std::shared_ptr<ui::Widget>> windows;

    std::vector<std::string> ops() const;
};

} // namespace wy::test
