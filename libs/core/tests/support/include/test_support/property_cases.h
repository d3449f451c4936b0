// The numbers a property test takes from the environment, a case count or a first seed: a default that
// keeps tools/test.sh fast, or any other for a long run.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

namespace test_support {

// `text` as a whole number from 0 to 4294967295; anything else is refused, naming `variable`: a long run
// asked for must not quietly run the default cases, or other seeds, instead.
inline std::uint32_t wholeNumber(const std::string& variable, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text[0] < '0' || text[0] > '9' || errno != 0 || *end != '\0' ||
        value > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument(variable + "=" + text + ": not a whole number from 0 to 4294967295");
    return static_cast<std::uint32_t>(value);
}

// The value of `variable` when it is set, else `fallback`.
inline std::uint32_t numberFromEnvironment(const char* variable, std::uint32_t fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') return fallback;
    return wholeNumber(variable, text);
}

// `count` seeds from `first`, each once, in order. Seeds are 32-bit numbers: a run that would go past
// 4294967295 is refused rather than wrapped to 0, where a loop on `seed < first + count` runs nothing.
class Seeds {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::uint32_t;
        using difference_type = std::int64_t;
        using pointer = const std::uint32_t*;
        using reference = std::uint32_t;

        explicit iterator(std::uint64_t at) : at_(at) {}
        std::uint32_t operator*() const { return static_cast<std::uint32_t>(at_); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        std::uint64_t at_;
    };

    Seeds(std::uint32_t first, std::uint32_t count) : first_(first), end_(std::uint64_t{first} + count) {
        if (count != 0 && end_ - 1 > std::numeric_limits<std::uint32_t>::max())
            throw std::invalid_argument(std::to_string(count) + " cases from seed " + std::to_string(first) +
                                        " run past seed 4294967295: start at " +
                                        std::to_string(std::uint64_t{4294967296} - count) + " at the latest");
    }
    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(end_); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(end_ - first_); }

private:
    std::uint64_t first_;
    std::uint64_t end_;
};

// The seeds a property test runs: `countVariable` cases (else `defaultCount`) from the seed
// `seedVariable` (else `defaultFirst`).
inline Seeds seedsFromEnvironment(const char* seedVariable, std::uint32_t defaultFirst,
                                  const char* countVariable, std::uint32_t defaultCount) {
    return Seeds(numberFromEnvironment(seedVariable, defaultFirst),
                 numberFromEnvironment(countVariable, defaultCount));
}

} // namespace test_support
