// How many cases a property test of the simulator runs: a default that keeps tools/test.sh fast, or
// any number named by an environment variable for a long run.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace morl_test {

// The value of `variable` when it is a positive number, else `fallback`.
inline std::uint32_t propertyCases(const char* variable, std::uint32_t fallback) {
    if (const char* text = std::getenv(variable); text && *text) {
        const long count = std::strtol(text, nullptr, 10);
        if (count > 0) return static_cast<std::uint32_t>(count);
    }
    return fallback;
}

} // namespace morl_test
