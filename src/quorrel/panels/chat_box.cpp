/*
 * Decides what enters the transcript: new lines pass through pushLine, which drops empty text,
 * while a status update may instead rewrite the last line in place.
 */
#include "chat_box.h"

#include <utility>

ChatBox::~ChatBox() = default;

void ChatBox::info(const std::string& text, bool replaceStatus) {
    // Successive status texts share one line: "10%" then "20%" leaves one entry, but an error
    // between them makes the next status a new line.
    if (replaceStatus && !lines_.empty() && lines_.back().kind == LineKind::Status) {
        lines_.back().text = text;
        return;
    }
    pushLine({replaceStatus ? LineKind::Status : LineKind::Normal, text});
}

void ChatBox::error(const std::string& text) {
    pushLine({LineKind::Error, text});
}

void ChatBox::event(const std::string& text) {
    pushLine({LineKind::Event, text});
}

void ChatBox::addCommandEcho(const std::string& command) {
    pushLine({LineKind::Command, "> " + command});
}

void ChatBox::addHistory(const std::string& command) {
    if (command.empty()) return;
    if (!history_.empty() && history_.back() == command) return;
    history_.push_back(command);
}

void ChatBox::clear() {
    lines_.clear();
}

void ChatBox::pushLine(Line line) {
    if (line.text.empty()) return;
    lines_.push_back(std::move(line));
}
