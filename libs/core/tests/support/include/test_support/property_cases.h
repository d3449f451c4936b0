// The numbers a property test takes from the environment, a case count or a first seed: a default that
// keeps tools/test.sh fast, or any other for a long run.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace test_support {

// The value of `variable` when it is set, else `fallback`. A value that is not a whole number that fits
// is refused: a long run asked for must not quietly run the default cases instead.
inline std::uint32_t numberFromEnvironment(const char* variable, std::uint32_t fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || errno != 0 || *end != '\0' ||
        value > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument(std::string(variable) + "=" + text +
                                    ": not a whole number from 0 to 4294967295");
    return static_cast<std::uint32_t>(value);
}

} // namespace test_support
