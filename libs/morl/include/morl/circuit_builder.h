// Building a switch-level circuit from one netlist definition, with every problem collected as an
// error or a warning rather than thrown.
//
// Index:
//   MessageKind, BuildMessage   one problem of the definition
//   BuildResult                 the circuit, its node names and the messages
//   CircuitBuilder              the working state of one build
//   circuitFromNetlist          the build
#pragma once

#include "morl/mos.h"
#include "morl/netlist/netlist.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace morl::mos {

enum class MessageKind : std::int32_t { Warning = 0, Error = 1 };

struct BuildMessage {
    MessageKind kind = MessageKind::Warning;
    std::string text; // without the "error: " or "warning: " prefix, which callers add
};

struct BuildResult {
    Circuit circuit;
    // Per node number: the net name that created it; entries 0 and 1 are the rail names as passed.
    std::vector<std::string> names;
    // Every name seen, including other letter cases matched to a rail.
    std::map<std::string, std::uint32_t> nodeOfName;
    std::vector<BuildMessage> messages; // in the order the problems were found

    // No message is an error: only then may the circuit be simulated.
    bool ok() const;
    std::uint32_t countMessages(MessageKind kind) const;
    // The node stored for exactly this name (no case folding), or InvalidIndex.
    std::uint32_t nodeIndex(std::string_view name) const;
    // names[node] when present and not empty, else "node_" and the number.
    std::string nodeName(std::uint32_t node) const;
};

// "error: " or "warning: " followed by the text, as every caller presents a message.
std::string messageLine(const BuildMessage& message);

class CircuitBuilder {
public:
    // `definitionName` only names the definition in the messages about its instances.
    explicit CircuitBuilder(netlist::RailNames railNames, std::string definitionName = {});

    // Fills `result` from the definition; call once per builder.
    void build(const netlist::Definition& definition);

    void error(std::string text);
    void warning(std::string text);
    // The node of a net name: an exact name seen before, a rail matched ignoring letter case, or a
    // new node appended to `names`.
    std::uint32_t nodeFor(const std::string& name);

    netlist::RailNames rails;
    std::string definitionName;
    BuildResult result;
    // Working sets of the build, kept as one flag byte per node where the members are nodes.
    std::unordered_set<std::string> transistorNames;
    std::vector<std::uint8_t> touchedNodes; // gate or channel end of a transistor that is not ignored
    std::vector<std::uint8_t> inputNodes;   // listed as an input
};

// The circuit of one definition's inputs, outputs, transistors and pulls (its io list and layout are
// not read), cross-referenced and ready to settle. Instances are not expanded: each one that is not
// ignored is an error, since a circuit without their transistors would simulate as a wrong answer.
// `definitionName` names the definition in those errors (the circuit name for a netlist's top).
// Never throws for a bad definition: its problems are in `messages`, and callers simulate only when
// `ok()` holds.
BuildResult circuitFromNetlist(const netlist::Definition& definition, const netlist::RailNames& rails,
                               std::string_view definitionName = {});

} // namespace morl::mos
