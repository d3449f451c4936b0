// The editor's modal message box: a text wrapped at 72 bytes above one or two centred buttons, placed as
// the form dialog is. Unlike the form, the focus goes to the cancel button, so Enter at once declines.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wyui/dialog.h"
#include "wyui/push_button.h"

namespace uikit {
class WyuiRuntime;
}

namespace editor {

class MessageDialog : public wy::ui::Dialog {
public:
    // Made with std::make_shared.
    MessageDialog(const std::string& title, uikit::WyuiRuntime& runtime);
    ~MessageDialog() override;

    // Builds the labels and buttons and shows the dialog modally; throws std::bad_weak_ptr, changing
    // nothing, when no shared pointer owns the dialog.
    void open();
    // Enter: done(1) without a cancel button; with one, 1 only while the accept button has the focus.
    bool activate() override;
    // The toolkit root's focus widget while it is alive, else null.
    wy::ui::Widget* focusedWidget();

    // Members in this order.
    uikit::WyuiRuntime& runtime;
    std::string message; // may hold newlines
    std::string acceptLabel = "OK";
    std::string cancelLabel; // empty: no cancel button
    std::shared_ptr<wy::ui::PushButton> acceptButton;
    std::shared_ptr<wy::ui::PushButton> cancelButton;
};

// A message with a single button; the returned pointer may be dropped, the root keeps the box.
std::shared_ptr<MessageDialog> showMessage(const std::string& title, const std::string& message,
                                           uikit::WyuiRuntime& runtime, const std::string& buttonLabel);

// A question with accept and cancel buttons: onAccept runs for result 1, onCancel for any other;
// an empty callback is skipped.
std::shared_ptr<MessageDialog> showConfirm(const std::string& title, const std::string& message,
                                           uikit::WyuiRuntime& runtime, const std::string& acceptLabel,
                                           const std::string& cancelLabel, std::function<void()> onAccept,
                                           std::function<void()> onCancel);

// The text's lines wrapped at `width` bytes: runs of spaces separate words, continuation lines repeat
// the source line's indent, a word longer than the width stands whole on its own line, and an empty or
// all-space source line gives one empty line.
std::vector<std::string> wrapText(const std::string& text, std::size_t width = 72);

} // namespace editor
