/*
 * Shows a text in a modal dialog with one or two buttons and reports which way it was closed. The
 * message is first broken into lines of limited width, each of which becomes a label in a scroll
 * area above the button row. showMessage and showConfirm fill in the texts and then call open(),
 * which reads them once to build the content, so they have to be set beforehand. Whether a cancel
 * label was given decides the rest: it creates the second button, moves the initial focus there
 * and changes what activate() answers.
 */
#include "message_dialog.h"

#include "form_dialog.h"

#include "uikit/wyui_runtime.h"
#include "wyui/box_layout.h"
#include "wyui/label.h"
#include "wyui/scroll_area.h"
#include "wyui/ui_root.h"

#include <string_view>
#include <utility>

namespace editor {

namespace {

// Counted in bytes, as wrapLine compares string sizes, so text beyond ASCII wraps after fewer
// visible characters.
constexpr std::size_t kWrapWidth = 72;
constexpr int kKeyboardFocus = 3;

// Fills lines greedily, word by word, and repeats the leading spaces on each continuation line.
// Runs of spaces between words shrink to one and trailing spaces vanish. At width 10, "  alpha
// beta" splits in two, since 7 + 1 + 4 is over 10: "  alpha" and "  beta".
void wrapLine(const std::string& line, std::size_t width, std::vector<std::string>& out) {
    const std::size_t indentLength = line.find_first_not_of(' ');
    const std::string indent = indentLength == std::string::npos ? line : line.substr(0, indentLength);
    std::string current;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string_view word(line.data() + start, end - start);
        // The first word goes in without a width test, so a word longer than the width stays whole
        // and never leaves an empty line before it.
        if (current.empty()) {
            current = indent;
            current += word;
        } else if (current.size() + 1 + word.size() > width) {
            out.push_back(std::move(current));
            current = indent;
            current += word;
        } else {
            current += ' ';
            current += word;
        }
        at = end;
    }
    // Also runs when no word was found, so an empty or all-space line still yields one empty line.
    out.push_back(std::move(current));
}

} // namespace

// Each newline ends a line, and the rest after the last one is wrapped too: "a\n" gives "a" and an
// empty line, and an empty text gives one empty line.
std::vector<std::string> wrapText(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            wrapLine(text.substr(start), width, lines);
            return lines;
        }
        wrapLine(text.substr(start, end - start), width, lines);
        start = end + 1;
    }
}

MessageDialog::MessageDialog(const std::string& title_, uikit::WyuiRuntime& runtime_)
    : wy::ui::Dialog(title_), runtime(runtime_) {}

MessageDialog::~MessageDialog() = default;

void MessageDialog::open() {
    // Taken first: a dialog no shared pointer owns fails before anything changes.
    const auto self = std::static_pointer_cast<wy::ui::Dialog>(shared_from_this());

    auto content = std::make_shared<wy::ui::VBoxLayout>();
    content->panel = true;
    content->setContentsMargins(14, 14, 14, 14);
    content->setSpacing(4);
    auto text = std::make_shared<wy::ui::VBoxLayout>();
    text->panel = false;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    for (const std::string& line : wrapText(message, kWrapWidth))
        text->addWidget(std::make_shared<wy::ui::Label>(line.empty() ? std::string(" ") : line), 0);
    // A long message scrolls above its buttons when the window cannot hold it.
    auto body = std::make_shared<wy::ui::ScrollArea>();
    body->setFitContent(true);
    body->setWidget(text);
    content->addWidget(body, 1);

    auto row = std::make_shared<wy::ui::HBoxLayout>();
    row->panel = false;
    row->setContentsMargins(0, 10, 0, 0);
    row->addStretch(1);
    acceptButton = std::make_shared<wy::ui::PushButton>(acceptLabel);
    // Captures the bare pointer, as a shared one would let the dialog keep itself alive through
    // its own button.
    acceptButton->clicked.connect([this] { done(1); });
    row->addWidget(acceptButton, 0);
    if (!cancelLabel.empty()) {
        cancelButton = std::make_shared<wy::ui::PushButton>(cancelLabel);
        cancelButton->clicked.connect([this] { done(0); });
        row->addWidget(cancelButton, 0);
    }
    row->addStretch(1);
    content->addWidget(row, 0);
    setContent(content);

    showModalDialog(self, runtime);

    // Set after showing, because a new window's first control gets the focus. With two buttons,
    // Cancel is thus the preselected answer.
    runtime.uiRoot().setFocus(cancelButton ? cancelButton : acceptButton, kKeyboardFocus, false);
}

// With a cancel button, only focus on the accept button counts as consent; focus elsewhere, or
// none, gives 0.
bool MessageDialog::activate() {
    const bool accept = !cancelButton || focusedWidget() == acceptButton.get();
    done(accept ? 1 : 0);
    return true;
}

// The lock is dropped on return, so the pointer serves for comparison only. It is null when
// nothing has the focus.
wy::ui::Widget* MessageDialog::focusedWidget() {
    return runtime.uiRoot().focus.lock().get();
}

std::shared_ptr<MessageDialog> showMessage(const std::string& title, const std::string& message,
                                           uikit::WyuiRuntime& runtime, const std::string& buttonLabel) {
    auto dialog = std::make_shared<MessageDialog>(title, runtime);
    dialog->message = message;
    dialog->acceptLabel = buttonLabel;
    dialog->open();
    return dialog;
}

std::shared_ptr<MessageDialog> showConfirm(const std::string& title, const std::string& message,
                                           uikit::WyuiRuntime& runtime, const std::string& acceptLabel,
                                           const std::string& cancelLabel, std::function<void()> onAccept,
                                           std::function<void()> onCancel) {
    auto dialog = std::make_shared<MessageDialog>(title, runtime);
    dialog->message = message;
    dialog->acceptLabel = acceptLabel;
    dialog->cancelLabel = cancelLabel;
    // Connected before open() so that no result can be missed. Any result other than 1 counts as
    // cancelling, and an empty callback is skipped.
    dialog->finished.connect([accept = std::move(onAccept), cancel = std::move(onCancel)](int result) {
        const std::function<void()>& callback = result == 1 ? accept : cancel;
        if (callback) callback();
    });
    dialog->open();
    return dialog;
}

} // namespace editor
