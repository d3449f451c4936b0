// Writing a Netlist as ".netlist" text, in columns, in the order of its lists.
#pragma once

#include "morl/netlist/netlist.h"

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morl::netlist {

// A netlist that cannot be written; what() is the whole message.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole text; throws WriteError at the first name the reader could not read back unchanged, so
// nothing is produced for a netlist that fails.
std::string writeText(const Netlist& netlist);
// Inserts writeText's result; the stream's state is not examined.
void writeStream(std::ostream& out, const Netlist& netlist);
// Builds the text first, then replaces the file atomically, so neither a bad name nor a failed write
// damages an existing file.
void writeFile(const Netlist& netlist, const std::string& path);

// True when the instance can be written with named bindings ("port=net"), as the writer does when
// its first net holds '=' (positionally, the reader would take that net for a binding): no port of
// the definition holds '=', and the positions of one port name bind one net.
bool bindsByName(const Instance& instance, const Definition& definition);

// Not empty, none of tab, line feed, vertical tab, form feed, carriage return, space and '#', and no
// "//". Every other byte is allowed.
bool isValidName(std::string_view name);
// Throws WriteError "cannot write <description> '<name>': <reason>" unless isValidName holds.
void requireValidName(std::string_view name, std::string_view description);

} // namespace morl::netlist
