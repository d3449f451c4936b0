// A window with a result: done() stores it, emits accepted or rejected and finished, then closes.
// Escape gives done(0); Enter clicks the default button when there is one.
#pragma once

#include <cstdint>
#include <string>

#include "wyui/signal.h"
#include "wyui/window.h"

namespace wy::ui {

class PushButton;

class Dialog : public Window {
public:
    Signal<> accepted;
    Signal<> rejected;
    // Carries the result.
    Signal<int> finished;
    // The button Enter clicks; not owned, null for none. Nothing sets it but the dialog's owner.
    PushButton* defaultButton = nullptr;
    std::int32_t result = 0;

    explicit Dialog(const std::string& title);
    ~Dialog() override;

    // 1 accepts, any other value rejects. Order: result stored, accepted or rejected, finished, removal
    // from the host, closed. The dialog stays alive until it returns.
    void done(int r);

    // Enter: the default button's clicked; not consumed without one.
    bool activate() override;
    // Escape: done(0).
    bool cancel() override;
    const char* styleRole() const override;
};

} // namespace wy::ui
