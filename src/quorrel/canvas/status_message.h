// The transient message of the status row: a text with the time it was shown. It shows unchanged for
// 4 seconds and then yields the row's right field back; it is not cleared when it expires.
#pragma once

#include <string>

namespace editor {

struct StatusMessage {
    // How long a message shows, in seconds.
    static constexpr double kVisibleSeconds = 4.0;

    std::string text;
    double startTime = 0; // seconds on the editor's clock
    bool shown = false;   // a message is set

    // Shows the text from `now`; an empty text clears the message (the start time stays).
    void show(const std::string& newText, double now);
    // 0 without a message; 1 for the first 3 seconds (and before the start), 1 - (d - 3) in the fourth,
    // 0 from 4 seconds on. The row only asks whether it is above 0.
    float opacity(double now) const;
    // The text while the opacity is above 0, else one shared empty text.
    const std::string& visibleText(double now) const;
};

} // namespace editor
