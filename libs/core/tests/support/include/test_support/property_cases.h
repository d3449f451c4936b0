// The numbers a property test takes from the environment, a case count or a first seed: a default that
// keeps tools/test.sh fast, or any other for a long run.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace test_support {

// The value of `variable` when it holds a whole number that fits, else `fallback`.
inline std::uint32_t numberFromEnvironment(const char* variable, std::uint32_t fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text < '0' || *text > '9') return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > std::numeric_limits<std::uint32_t>::max()) return fallback;
    return static_cast<std::uint32_t>(value);
}

} // namespace test_support
