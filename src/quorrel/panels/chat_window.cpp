/*
 * Keeps a column of labels in step with the transcript and turns the input line's keys into
 * commands. Each frame update() either toggles the dock or, while it is shown, lets sync() compare
 * the transcript with shownLines_ and lastText_ and touch only what changed. The input line's
 * callbacks lead to submit(), navigateHistory() and hide(). A submitted command is echoed,
 * recorded and run, and then synced so that its output has rows.
 */
#include "chat_window.h"

#include "chat_box.h"
#include "console_command.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/label.h"
#include "wyui/scroll_bar.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <cmath>
#include <utility>

// The selectors must match the names consoleRowName gives the labels. Status lines have no rule
// here, as they are named log_normal too.
const char* const ChatWindow::kStyleSheet = "\n"
                                            "Label#log_normal   { color: #b8ccff; }\n"
                                            "Label#log_error    { color: #f25a4d; }\n"
                                            "Label#log_event    { color: #f29933; }\n"
                                            "Label#log_command  { color: #a6e6a6; }\n"
                                            "Label#log_chat     { color: #ffffff; }\n";

namespace {

constexpr const char* kDockId = "console";
constexpr const char* kTitleKey = "panel.console";
constexpr int kMinimumWidth = 280;  // style units
constexpr int kMinimumHeight = 140; // style units
constexpr int kDockMargin = 3;
constexpr int kLineSpacing = 2;

// Keeps blanks inside the text. "  /help\t" has its first other character at 2 and its last at 6,
// so substr(2, 5) gives "/help".
std::string trimSpacesAndTabs(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// The kind comes as an int because the header only forward-declares ChatBox. A value outside the
// enum matches no case and also ends as log_normal.
const char* consoleRowName(int kind) {
    switch (static_cast<ChatBox::LineKind>(kind)) {
    case ChatBox::LineKind::Error:
        return "log_error";
    case ChatBox::LineKind::Event:
        return "log_event";
    case ChatBox::LineKind::Command:
        return "log_command";
    case ChatBox::LineKind::Chat:
        return "log_chat";
    case ChatBox::LineKind::Normal:
    case ChatBox::LineKind::Status:
        break;
    }
    return "log_normal";
}

// ---- InputLine

ChatWindow::InputLine::~InputLine() = default;

void ChatWindow::InputLine::keyPress(const wy::ui::KeyEvent& event) {
    // A callback may replace the callbacks; the copy runs to its end.
    switch (event.key) {
    case wy::ui::Key::Up:
        if (auto step = onHistory) step(-1);
        return;
    case wy::ui::Key::Down:
        if (auto step = onHistory) step(+1);
        return;
    case wy::ui::Key::Enter:
        if (auto submit = onSubmit) submit(text);
        return;
    default:
        break;
    }
    LineEdit::keyPress(event);
    if (event.key == wy::ui::Key::Escape) {
        if (auto close = onClose) close();
    }
}

void ChatWindow::InputLine::textInput(const wy::ui::TextInputEvent& event) {
    if (suppressText && suppressText()) return;
    LineEdit::textInput(event);
}

// ---- ChatWindow

ChatWindow::ChatWindow(ChatBox* transcript, editor::Editor* editor, uikit::WyuiRuntime& runtime,
                       editor::DockHost& host, input::Source& input)
    : transcript_(transcript), editor_(editor), runtime_(runtime), host_(host), input_(input) {
    runtime_.skin().applyStyleSheet(kStyleSheet, nullptr);

    scrollArea_ = std::make_shared<wy::ui::ScrollArea>();
    scrollArea_->setWidgetResizable(true);
    scrollArea_->verticalPolicy = wy::ui::SizePolicy::Expanding;
    // A line wider than the dock (a long path, a traceback) scrolls sideways instead of being cut off.
    scrollArea_->setHorizontalScrollBarPolicy(wy::ui::ScrollBarPolicy::AsNeeded);
    scrollArea_->verticalScrollBar()->setArrowsVisible(false);

    // Creates rowsBox_, which sync() at the end of the constructor appends to.
    rebuild();

    inputLine_ = std::make_shared<InputLine>();
    inputLine_->placeholderText = "/help";
    inputLine_->onHistory = [this](int step) { navigateHistory(step); };
    inputLine_->onSubmit = [this](const std::string& text) { submit(text); };
    // The backtick press that toggles the console can also arrive as text; dropping input while
    // that press is reported keeps the character out of the line.
    inputLine_->suppressText = [this] { return input_.keyPressed(kConsoleKey); };
    inputLine_->onClose = [this] { hide(); };

    auto box = std::make_shared<wy::ui::VBoxLayout>();
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kLineSpacing);
    box->panel = false;
    box->addWidget(scrollArea_, 1);
    box->addWidget(inputLine_, 0);

    dock_ = host_.addPanel(core::I18n::instance().lookup(kTitleKey), kDockId, box);
    dock_->marginLeft = dock_->marginTop = dock_->marginRight = dock_->marginBottom = kDockMargin;
    // A scale of zero or less counts as 1. At 1.5 the minimum becomes 420 x 210.
    const float scale = runtime_.skin().uiScale > 0.0f ? runtime_.skin().uiScale : 1.0f;
    dock_->minimumSize = {static_cast<int>(std::lround(kMinimumWidth * scale)),
                          static_cast<int>(std::lround(kMinimumHeight * scale))};

    // Closing the dock with its tab button leaves the keys to the canvas again.
    closedConnection_ = dock_->closed.connect([this] { runtime_.uiRoot().setFocus(nullptr); });

    sync();
}

ChatWindow::~ChatWindow() {
    closedConnection_.disconnect();
    // The input line lives on inside the registered dock.
    inputLine_->onHistory = nullptr;
    inputLine_->onSubmit = nullptr;
    inputLine_->suppressText = nullptr;
    inputLine_->onClose = nullptr;
}

void ChatWindow::update() {
    if (input_.keyPressed(kConsoleKey)) {
        // Opening does not sync here; lines logged while the console was hidden get their rows on
        // the next call.
        toggle();
        return;
    }
    if (isShown()) sync();
}

void ChatWindow::toggle() {
    if (isShown())
        hide();
    else
        show();
}

void ChatWindow::show() {
    if (isShown()) return;
    host_.showPanel(dock_.get(), kDockSide);
    runtime_.uiRoot().setFocus(inputLine_);
    // Activation toggles editing: a line that kept the focus while its dock was hidden edits already.
    if (!inputLine_->editing) inputLine_->activate();
    scrollToBottom();
}

void ChatWindow::hide() {
    if (!isShown()) return;
    host_.hidePanel(dock_.get());
    runtime_.uiRoot().setFocus(nullptr);
}

bool ChatWindow::isShown() const {
    // A floating console counts as shown too, so the key hides it.
    return host_.isPanelShown(dock_.get());
}

void ChatWindow::retranslate() {
    dock_->title = core::I18n::instance().lookup(kTitleKey);
    dock_->invalidateLayout();
    dock_->update();
}

void ChatWindow::sync() {
    if (transcript_ == nullptr) return;
    const std::size_t n = transcript_->lineCount();
    // After a clear the count drops and the rows no longer match. rebuild() sets shownLines_ to 0,
    // so the loop below lays out the whole transcript. Without a shrink, 5 shown lines and 7
    // stored ones append indices 5 and 6.
    if (n < shownLines_) rebuild();
    for (std::size_t i = shownLines_; i < n; ++i) {
        const ChatBox::Line& line = transcript_->line(i);
        appendRows(static_cast<int>(line.kind), line.text);
    }
    if (n != shownLines_) {
        shownLines_ = n;
        lastText_ = n > 0 ? transcript_->line(n - 1).text : std::string();
        scrollToBottom();
        return;
    }
    if (n == 0) return;
    const std::string& now = transcript_->line(n - 1).text;
    if (now == lastText_) return;
    // A text with newlines takes several rows, so changing one label would leave the wrong number
    // of them. After rebuild() the nested call finds shownLines_ at 0 with n above 0 and returns
    // from the branch above, so it goes no deeper.
    if (now.find('\n') != std::string::npos || lastText_.find('\n') != std::string::npos) {
        rebuild();
        sync();
        return;
    }
    lastText_ = now;
    if (rowsBox_->children.empty()) return;
    if (auto label = std::dynamic_pointer_cast<wy::ui::Label>(rowsBox_->children.back());
        label && label->text != now)
        label->setText(now);
}

// Produces at least one row, even for empty text, so that a line without newlines is exactly one
// label. "a\n\nb" gives the rows "a", "" and "b".
void ChatWindow::appendRows(int kind, const std::string& text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        std::string row;
        row.reserve(piece.size());
        for (const char c : piece) {
            if (c == '\t')
                row += "  ";
            else
                row += c;
        }
        auto label = std::make_shared<wy::ui::Label>(std::move(row));
        label->objectName = consoleRowName(kind);
        label->horizontalPolicy = wy::ui::SizePolicy::Expanding;
        rowsBox_->addWidget(label, 0);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Swaps in a fresh box instead of emptying the old one. The counters are reset with it, because
// sync() would otherwise skip lines that have lost their rows.
void ChatWindow::rebuild() {
    rowsBox_ = std::make_shared<wy::ui::VBoxLayout>();
    rowsBox_->setContentsMargins(2, 1, 2, 1);
    rowsBox_->setSpacing(0);
    rowsBox_->panel = false;
    scrollArea_->setWidget(rowsBox_);
    shownLines_ = 0;
    lastText_.clear();
}

void ChatWindow::submit(const std::string& text) {
    // A copy, so clearing the input line below cannot change the command.
    const std::string command = trimSpacesAndTabs(text);
    if (command.empty()) return;
    if (transcript_ != nullptr) {
        transcript_->addCommandEcho(command);
        transcript_->addHistory(command);
    }
    // A submitted command ends browsing, so the next Up starts at the newest entry.
    historyIndex_ = -1;
    executeCommand(command);
    inputLine_->setText("");
    // Shows the echo and the output at once instead of on the next update().
    sync();
}

void ChatWindow::executeCommand(const std::string& text) {
    if (transcript_ == nullptr || editor_ == nullptr) return;
    runConsoleCommand(*transcript_, *editor_, text, scriptSeconds);
}

// An index of -1 means not browsing. With three entries Up visits 2, 1, 0 and stays at 0; Down
// then visits 1 and 2, and one more ends browsing with an empty line. Down while not browsing
// leaves the typed text alone.
void ChatWindow::navigateHistory(int step) {
    if (transcript_ == nullptr) return;
    const int count = static_cast<int>(transcript_->historyCount());
    if (count == 0) return;
    if (step < 0) {
        if (historyIndex_ == -1)
            historyIndex_ = count - 1;
        else if (historyIndex_ == 0)
            return;
        else
            --historyIndex_;
        inputLine_->setText(transcript_->historyEntry(static_cast<std::size_t>(historyIndex_)));
        return;
    }
    if (historyIndex_ == -1) return;
    ++historyIndex_;
    if (historyIndex_ < count) {
        inputLine_->setText(transcript_->historyEntry(static_cast<std::size_t>(historyIndex_)));
    } else {
        historyIndex_ = -1;
        inputLine_->setText("");
    }
}

void ChatWindow::scrollToBottom() {
    scrollArea_->scrollTo(0, kBottom);
}
