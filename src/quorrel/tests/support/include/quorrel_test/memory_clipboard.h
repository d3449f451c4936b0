// A clipboard that keeps its text in memory, for editors under test.
#pragma once

#include "core/clipboard.h"

#include <string>

namespace quorrel_test {

class MemoryClipboard : public Clipboard {
public:
    void setText(const std::string& value) override { text = value; }
    std::string getText() override { return text; }

    std::string text;
};

} // namespace quorrel_test
