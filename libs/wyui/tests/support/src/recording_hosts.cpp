/*
 * Stands in for the host of popups and windows: it logs the calls it receives and keeps the open
 * popups and windows in two lists, with the topmost at the back. Log entries for shown popups and
 * added windows hold a shared pointer, so those widgets stay alive after being closed, for as long
 * as the log does.
 */
#include "wyui_test/recording_hosts.h"

#include <algorithm>

namespace wy::test {

void RecordingPopupHost::showPopup(std::shared_ptr<ui::Widget> popup, ui::Widget* owner, const Rect& anchor) {
    calls.push_back({"showPopup", popup, owner, anchor, false});
    popups.push_back({std::move(popup), owner, anchor, false});
}

void RecordingPopupHost::showSubPopup(std::shared_ptr<ui::Widget> popup, ui::Widget* owner,
                                      const Rect& anchor) {
    calls.push_back({"showSubPopup", popup, owner, anchor, false});
    popups.push_back({std::move(popup), owner, anchor, true});
}

// Closes at most one popup: the topmost of `owner`, or the topmost of all when `owner` is null.
void RecordingPopupHost::closePopup(ui::Widget* owner) {
    calls.push_back({"closePopup", nullptr, owner, {}, false});
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        if (owner == nullptr || it->owner == owner) {
            // A reverse iterator's base() lies one past its element, hence the std::next: for the
            // last of three popups, base() is the end and next(it).base() is index 2.
            popups.erase(std::next(it).base());
            return;
        }
    }
}

std::shared_ptr<ui::Widget> RecordingPopupHost::topPopup() {
    calls.push_back({"topPopup", nullptr, nullptr, {}, false});
    return popups.empty() ? nullptr : popups.back().widget;
}

void RecordingPopupHost::addWindow(std::shared_ptr<ui::Widget> window, bool modal) {
    calls.push_back({"addWindow", window, window.get(), {}, modal});
    windows.push_back(std::move(window));
}

void RecordingPopupHost::removeWindow(ui::Widget* window) {
    calls.push_back({"removeWindow", nullptr, window, {}, false});
    std::erase_if(windows, [window](const std::shared_ptr<ui::Widget>& w) { return w.get() == window; });
}

void RecordingPopupHost::raiseWindow(ui::Widget* window) {
    calls.push_back({"raiseWindow", nullptr, window, {}, false});
    auto it = std::find_if(windows.begin(), windows.end(),
                           [window](const std::shared_ptr<ui::Widget>& w) { return w.get() == window; });
    // Moves the window to the back and keeps the order of the others: raising A in A, B, C gives
    // B, C, A. An unknown window changes nothing.
    if (it != windows.end()) std::rotate(it, it + 1, windows.end());
}

std::vector<std::string> RecordingPopupHost::ops() const {
    std::vector<std::string> out;
    for (const PopupHostCall& c : calls) out.push_back(c.op);
    return out;
}

} // namespace wy::test
