// The dockable console: the transcript as one label per row, coloured by line kind through a style
// sheet, above an input line for slash commands with a command history walked by Up and Down. Docked at
// the bottom under the id "console"; the console key (backtick) shows and hides it, Escape in its line
// hides it.
#pragma once

#include "console_command.h"
#include "dock_host.h"

#include "core/input_source.h"
#include "platform/key_codes.h"
#include "wyui/box_layout.h"
#include "wyui/dock_widget.h"
#include "wyui/line_edit.h"
#include "wyui/scroll_area.h"
#include "wyui/signal.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class ChatBox;

namespace editor {
class Editor;
}
namespace uikit {
class WyuiRuntime;
}

class ChatWindow {
public:
    // The line edit with the console's keys: Up and Down walk the history, Enter submits, Escape (after
    // the line edit's own handling) closes the console, and characters are dropped while the
    // suppression answers true. A callback left empty makes its key do nothing extra.
    class InputLine : public wy::ui::LineEdit {
    public:
        ~InputLine() override;
        void keyPress(const wy::ui::KeyEvent& event) override;
        void textInput(const wy::ui::TextInputEvent& event) override;

        std::function<void(int)> onHistory; // -1 older, +1 newer
        std::function<void(const std::string&)> onSubmit;
        std::function<bool()> suppressText;
        std::function<void()> onClose;
    };

    // The rules of the console's rows, applied once to the runtime's skin.
    static const char* const kStyleSheet;
    static constexpr int kConsoleKey = input::keys::Console; // the backtick key
    static constexpr int kDockSide = 3;                      // bottom
    static constexpr int kBottom = 16777216;

    // Builds the widgets and registers the dock (hidden) with the host. Everything passed in must
    // outlive the window; the dock stays registered with the host after the window is gone.
    ChatWindow(ChatBox* transcript, editor::Editor* editor, uikit::WyuiRuntime& runtime,
               editor::DockHost& host, input::Source& input);
    ~ChatWindow();
    ChatWindow(const ChatWindow&) = delete;
    ChatWindow& operator=(const ChatWindow&) = delete;

    // Once per frame, before the editor's update: the console key toggles, else a shown console syncs.
    void update();
    void toggle();
    // Shows the dock at the bottom, focuses and activates the input line, scrolls to the end.
    void show();
    // Hides the dock and clears the keyboard focus.
    void hide();
    bool isShown() const;
    void retranslate();
    // Adds the rows of the lines new since the last sync, or rewrites the last row of a status line
    // changed in place; rebuilds when the transcript shrank or a rewritten status line spans rows.
    void sync();
    // Drops every row; the next sync lays the whole transcript out again.
    void rebuild();
    // A line typed in the input line: trimmed of spaces and tabs, echoed, added to the history, run.
    void submit(const std::string& text);
    void executeCommand(const std::string& text);
    // -1 older, +1 newer; past the newest entry the line empties and browsing ends.
    void navigateHistory(int step);
    void scrollToBottom();

    // ---- access
    const std::shared_ptr<wy::ui::DockWidget>& dock() const { return dock_; }
    const std::shared_ptr<wy::ui::ScrollArea>& scrollArea() const { return scrollArea_; }
    const std::shared_ptr<wy::ui::VBoxLayout>& rowsBox() const { return rowsBox_; }
    const std::shared_ptr<InputLine>& inputLine() const { return inputLine_; }
    std::size_t shownLines() const { return shownLines_; }
    int historyIndex() const { return historyIndex_; }

    // How long a command's script may run before it is interrupted.
    double scriptSeconds = kConsoleScriptSeconds;

private:
    void appendRows(int kind, const std::string& text);

    ChatBox* transcript_;
    editor::Editor* editor_;
    uikit::WyuiRuntime& runtime_;
    editor::DockHost& host_;
    input::Source& input_;
    std::shared_ptr<wy::ui::DockWidget> dock_;
    std::shared_ptr<wy::ui::ScrollArea> scrollArea_;
    std::shared_ptr<wy::ui::VBoxLayout> rowsBox_;
    std::shared_ptr<InputLine> inputLine_;
    std::size_t shownLines_ = 0;
    std::string lastText_;
    int historyIndex_ = -1;
    // The dock outlives the window: its slot must not reach a dead one.
    wy::Connection closedConnection_;
};

// The object name of a row of a line of that kind ("log_normal" for Normal and Status).
const char* consoleRowName(int kind);
