// The blank bytes of the text readers.
#include "core/blank.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Runs all 256 byte values through isBlank for both sets and compares with the listed blanks:
// newline is blank only for Json, vertical tab and form feed only for Line.
TEST(Blank, EachFormatHasItsOwnBlanks) {
    const struct {
        core::Blanks blanks;
        std::string_view bytes;
    } cases[] = {
        {core::Blanks::Line, std::string_view(" \t\v\f\r")},
        {core::Blanks::Json, std::string_view(" \t\n\r")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.blanks));
        for (int byte = 0; byte < 256; ++byte) {
            const char ch = static_cast<char>(byte);
            EXPECT_EQ(core::isBlank(ch, c.blanks), c.bytes.find(ch) != std::string_view::npos) << byte;
        }
    }
}

} // namespace
