// The log sink through which the document, the editor and the shell report to the user, a sink that
// discards everything, and a one-line writer for standard error.
#pragma once

#include <sstream>
#include <string>

namespace core {

class Log {
public:
    virtual ~Log();
    // A normal line; with replaceStatus, a transient status line that replaces the previous line when
    // that one is itself a status line.
    virtual void info(const std::string& text, bool replaceStatus = false) = 0;
    virtual void error(const std::string& text) = 0;
    // The result of a command, e.g. "netlist written to <path>".
    virtual void event(const std::string& text) = 0;
};

class NullLog : public Log {
public:
    ~NullLog() override;
    void info(const std::string&, bool = false) override {}
    void error(const std::string&) override {}
    void event(const std::string&) override {}

    // The process-wide instance the window-less conversions log to; callers may compare a log's
    // address with it to skip building a message nobody reads.
    static NullLog& shared();
};

// Collects what is streamed into it and writes it, a newline and a flush to standard error when
// destroyed. Errors of the stream are ignored.
class StderrLine {
public:
    StderrLine() = default;
    StderrLine(const StderrLine&) = delete;
    StderrLine& operator=(const StderrLine&) = delete;
    ~StderrLine();

    template <typename T>
    StderrLine& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }

private:
    std::ostringstream stream_;
};

} // namespace core
