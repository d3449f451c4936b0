// The transient message of the status row: a text with the time it was shown, which the row fades.
#pragma once

#include <string>

namespace editor {

struct StatusMessage {
    std::string text;
    double startTime = 0; // seconds on the editor's clock
    bool shown = false;

    // Shows the text from `now`; an empty text clears the message.
    void show(const std::string& newText, double now);
};

} // namespace editor
