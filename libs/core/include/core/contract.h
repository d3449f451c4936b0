// Contract checks: a broken precondition, assertion or postcondition becomes a core::contract_violation
// naming the kind, the expression and the place in the sources. Active in every build type.
#pragma once

#include <stdexcept>

namespace core {

class contract_violation : public std::logic_error {
public:
    using std::logic_error::logic_error;
    ~contract_violation() override;
};

// Returns when `condition` holds; otherwise throws contract_violation with the text
// "<kind> violated: <expression> at <file>:<line>".
void checkContract(bool condition, const char* expression, const char* kind, const char* file, int line);

} // namespace core

#define CORE_PRECONDITION(expr)                                                                              \
    ::core::checkContract(static_cast<bool>(expr), #expr, "precondition", __FILE__, __LINE__)
#define CORE_ASSERTION(expr)                                                                                 \
    ::core::checkContract(static_cast<bool>(expr), #expr, "assertion", __FILE__, __LINE__)
#define CORE_POSTCONDITION(expr)                                                                             \
    ::core::checkContract(static_cast<bool>(expr), #expr, "postcondition", __FILE__, __LINE__)
