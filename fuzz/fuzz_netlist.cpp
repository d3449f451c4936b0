// Fuzz target: the netlist reader; on what it accepts, the writer and the canonical order. Whatever
// the reader accepts, the writer either refuses it with WriteError or writes a text that reads back
// as an equal netlist and writes the same text again.
#include "fuzz_support.h"

#include "morl/netlist/canonical.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include <optional>
#include <string>

namespace {

using morl::netlist::Netlist;

// The text of the netlist, or nothing when the writer refuses it.
std::optional<std::string> written(const Netlist& netlist) {
    try {
        return morl::netlist::writeText(netlist);
    } catch (const morl::netlist::WriteError& e) {
        fuzz::check(std::string_view(e.what()).starts_with("cannot write "),
                    "a WriteError without its reason");
        return std::nullopt;
    }
}

// Writes the netlist when the writer accepts it and checks that the text reads back equal (a
// ParseError escapes and is reported as a crash).
void checkRoundTrip(const Netlist& netlist) {
    const std::optional<std::string> text = written(netlist);
    if (!text) return;
    const Netlist back = morl::netlist::readText(*text);
    fuzz::check(back == netlist, "the written netlist reads back different");
    fuzz::check(morl::netlist::writeText(back) == *text, "the netlist read back writes a different text");
}

void canonicalizeAll(Netlist& netlist) {
    morl::netlist::canonicalize(netlist.top);
    for (morl::netlist::NamedDefinition& d : netlist.definitions) morl::netlist::canonicalize(d.body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Netlist netlist;
    try {
        netlist = morl::netlist::readText(fuzz::text(data, size));
    } catch (const morl::netlist::ParseError& e) {
        fuzz::check(!e.message.empty() && e.line >= 0, "a ParseError without a message");
        return 0;
    }
    fuzz::check(!netlist.circuitName.empty(), "an accepted netlist without a circuit name");
    checkRoundTrip(netlist);

    // Canonical order only moves the positional block, and a second pass changes nothing.
    Netlist canonical = netlist;
    canonicalizeAll(canonical);
    checkRoundTrip(canonical);
    if (written(canonical)) { // a netlist the writer accepts holds no NaN, so == is meaningful
        Netlist twice = canonical;
        canonicalizeAll(twice);
        fuzz::check(twice == canonical, "canonical order is not idempotent");
    }
    return 0;
}
