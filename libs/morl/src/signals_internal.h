// The text form of a signals table written into a given string, for callers that put it after a
// header of their own without copying it again.
#pragma once

#include "morl/signals.h"

#include <string>

namespace morl::detail {

// Appends what SignalTable::toRunText returns.
void appendRunText(const SignalTable& table, std::string& text);

} // namespace morl::detail
