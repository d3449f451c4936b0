// The status row's transient message.
#include "status_message.h"

namespace editor {

void StatusMessage::show(const std::string& newText, double now) {
    text = newText;
    startTime = now;
    shown = !newText.empty();
}

} // namespace editor
