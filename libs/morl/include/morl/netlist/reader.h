// Reading ".netlist" text into a Netlist: strict, stopping at the first problem.
#pragma once

#include "morl/netlist/netlist.h"

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morl::netlist {

// A netlist that cannot be read. what() is "line <n>: " (only when line is not 0), the message, and,
// when there is a context, a line feed, four spaces and the context.
class ParseError : public std::runtime_error {
public:
    ParseError(std::string message, std::int32_t line, std::string context);

    std::string message; // the bare message
    std::int32_t line;   // 1-based line that failed; 0 when the problem belongs to no line
    std::string context; // that line as written, comment included, trailing blanks removed
};

// Each returns the netlist or throws ParseError; nothing read before the problem is kept.
Netlist readText(std::string_view text);
// Reads what remains of the stream, then parses it.
Netlist readStream(std::istream& in);
// Reads the whole file; one that cannot be read gives "cannot open netlist file '<path>'" on line 0.
Netlist readFile(const std::string& path);

} // namespace morl::netlist
