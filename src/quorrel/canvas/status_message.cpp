// The status row's transient message.
#include "status_message.h"

namespace editor {

namespace {

constexpr double kFullSeconds = 3.0;

} // namespace

void StatusMessage::show(const std::string& newText, double now) {
    text = newText;
    if (newText.empty()) {
        shown = false;
        return;
    }
    startTime = now;
    shown = true;
}

float StatusMessage::opacity(double now) const {
    if (!shown) return 0.0f;
    const double d = now - startTime;
    if (d <= 0.0 || d < kFullSeconds) return 1.0f;
    if (d >= kVisibleSeconds) return 0.0f;
    // The fade takes one second: 3.25 seconds in gives 0.75. It ends without a jump because
    // kVisibleSeconds is kFullSeconds plus one.
    return static_cast<float>(1.0 - (d - kFullSeconds));
}

const std::string& StatusMessage::visibleText(double now) const {
    // Static, so the returned reference outlives the call; otherwise it refers to text itself.
    static const std::string empty;
    return opacity(now) > 0.0f ? text : empty;
}

} // namespace editor
