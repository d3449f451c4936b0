// The console's transcript and the program's one log sink: the lines every part of the editor reports
// through core::Log, the console's own echoes, and the history of submitted console commands.
#pragma once

#include "core/log.h"

#include <cstddef>
#include <string>
#include <vector>

class ChatBox : public core::Log {
public:
    // Stored as ints by the window's row naming; the values are fixed.
    enum class LineKind : int { Normal = 0, Status = 1, Error = 2, Event = 3, Command = 4, Chat = 5 };

    struct Line {
        LineKind kind = LineKind::Normal;
        std::string text; // UTF-8; may hold newlines, which the window shows as several rows
    };

    ChatBox() = default;
    ~ChatBox() override;
    ChatBox(const ChatBox&) = delete;
    ChatBox& operator=(const ChatBox&) = delete;

    // With replaceStatus and a Status line last, that line takes the text (also an empty one);
    // otherwise appends a Status line (replaceStatus) or a Normal one.
    void info(const std::string& text, bool replaceStatus = false) override;
    void error(const std::string& text) override;
    void event(const std::string& text) override;
    // A Command line "> " + command.
    void addCommandEcho(const std::string& command);
    // Ignores an empty command and a repeat of the newest entry.
    void addHistory(const std::string& command);
    // Removes every line; the history stays.
    void clear();
    // Appends the line unless its text is empty.
    void pushLine(Line line);

    // ---- read access
    std::size_t lineCount() const { return lines_.size(); }
    const Line& line(std::size_t index) const { return lines_.at(index); }
    const std::vector<Line>& lines() const { return lines_; }
    std::size_t historyCount() const { return history_.size(); }
    const std::string& historyEntry(std::size_t index) const { return history_.at(index); }
    const std::vector<std::string>& history() const { return history_; }

private:
    // Only `clear` removes lines; the only empty text is a status line rewritten to "".
    std::vector<Line> lines_;
    std::vector<std::string> history_; // oldest first; never cleared
};
