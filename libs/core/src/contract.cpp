// Contract checks and the log interface.
#include "core/contract.h"
#include "core/log.h"

#include <cstdio>
#include <string>

namespace core {

contract_violation::~contract_violation() = default;

void checkContract(bool condition, const char* expression, const char* kind, const char* file, int line) {
    if (condition) return;
    std::string message;
    message.append(kind).append(" violated: ").append(expression).append(" at ").append(file).append(":");
    message.append(std::to_string(line));
    throw contract_violation(message);
}

Log::~Log() = default;
NullLog::~NullLog() = default;

NullLog& NullLog::shared() {
    static NullLog instance;
    return instance;
}

StderrLine::~StderrLine() {
    try {
        std::string text = stream_.str();
        text.push_back('\n');
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // A destructor must not throw; losing one diagnostic line is the lesser harm.
    }
}

} // namespace core
