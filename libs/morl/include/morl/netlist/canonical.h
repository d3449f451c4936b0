// Canonical order of a definition's positional block, so that one drawing always exports the same text.
#pragma once

#include "morl/netlist/netlist.h"

namespace morl::netlist {

// Sorts the placements, pins, wires and vias of the layout (and orients each wire's points) after the
// order of the definition's own devices, ports and nets; ports, pulls, transistors and instances are
// only read. Sorts are stable and idempotent: a second call changes nothing.
void canonicalize(Definition& definition);

} // namespace morl::netlist
