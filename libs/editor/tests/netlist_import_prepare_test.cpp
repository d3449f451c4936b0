// Netlist import preparation: flattening and its limits, isolating a definition, the pre-check, and the
// parts that a gate stack cannot draw.
#include "editor/netlist_import_prepare.h"

#include "morl/netlist/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace morl::netlist;
using editor::NetlistImportOptions;

namespace {

using Lines = std::vector<std::string>;

// The order of c1 and c2 is kept as given. It matters to the tests, because names() prints the two
// channel ends in that order and the expected strings are compared character by character.
Transistor device(std::string name, TransistorKind kind, std::string gate, std::string c1, std::string c2) {
    return {std::move(name), kind, std::move(gate), std::move(c1), std::move(c2), false};
}
Transistor nmos(std::string name, std::string gate, std::string c1, std::string c2) {
    return device(std::move(name), TransistorKind::nmos, std::move(gate), std::move(c1), std::move(c2));
}
Transistor pmos(std::string name, std::string gate, std::string c1, std::string c2) {
    return device(std::move(name), TransistorKind::pmos, std::move(gate), std::move(c1), std::move(c2));
}

// The new cell; the reference lasts until the next cell is added.
NamedDefinition& addCell(Netlist& n, std::string name, Lines inputs = {}, Lines outputs = {}) {
    // push_back may move the whole vector, which ends every reference handed out before. Callers
    // that need a second cell must therefore finish filling the first one before they ask for the
    // next.
    n.definitions.push_back({std::move(name), {}});
    n.definitions.back().body.inputs = std::move(inputs);
    n.definitions.back().body.outputs = std::move(outputs);
    return n.definitions.back();
}

// Nets are bound to the cell's ports by position, inputs first and then outputs. For a cell with
// inputs {p, VCC} and output {o}, the nets {"in", "sig", "out"} put in on p, sig on VCC and out on
// o.
Instance place(std::string name, std::string cell, Lines nets) {
    return {std::move(name), std::move(cell), std::move(nets), false};
}

// A CMOS inverter from `in` to `out`.
void addInverter(Definition& d, const std::string& name, const std::string& in, const std::string& out) {
    // The transistor names are the given name plus p or n, with the p device pushed first.
    // addInverter(d, "i", ...) on an empty definition thus gives "ip" at index 0 and "in" at index
    // 1. In several tests "in" is also the name of a net, and the two have nothing to do with each
    // other.
    d.transistors.push_back(pmos(name + "p", in, out, "vcc"));
    d.transistors.push_back(nmos(name + "n", in, out, "gnd"));
}

// A five-transistor bridge from `out` to the rail: two paths crossed between their middle nets.
void addBridge(Definition& d, const std::string& prefix, TransistorKind kind, const std::string& out,
               const std::string& rail) {
    // With prefix "n" the middle nets are nl and nr. Devices 1 and 3 form the path through nl,
    // devices 2 and 4 the path through nr, and device 5 ties nl to nr. Three devices meet at each
    // middle net, so no series or parallel step can merge any of them, which makes this the
    // smallest network the pre-check has to refuse. The crossing device is pushed last, and a
    // later test relies on that to find it with back().
    d.transistors.push_back(device(prefix + "1", kind, "a", out, prefix + "l"));
    d.transistors.push_back(device(prefix + "2", kind, "b", out, prefix + "r"));
    d.transistors.push_back(device(prefix + "3", kind, "c", prefix + "l", rail));
    d.transistors.push_back(device(prefix + "4", kind, "d", prefix + "r", rail));
    d.transistors.push_back(device(prefix + "5", kind, "e", prefix + "l", prefix + "r"));
}

// Each entry reads name:gate,c1,c2, for example "a/t:in,a/x,out". The kind is not part of it, so a
// comparison through this helper does not notice an n device that became a p device.
Lines names(const std::vector<Transistor>& transistors) {
    Lines out;
    for (const Transistor& t : transistors) out.push_back(t.name + ":" + t.gate + "," + t.c1 + "," + t.c2);
    return out;
}

// Compared as a whole with what the pre-check returns, so any change to the wording of that
// message has to be made here too.
const std::string placedWithoutWires =
    "the file places every device but carries no '.wire' lines, and routing between given positions is not "
    "implemented; export it again with wires, or import with layout disabled";

// Cells d0 (one transistor) to d<levels>, each placing the one below `fanout` times.
void addFanoutTree(Netlist& n, int levels, int fanout, bool withTransistor = true) {
    // The leaf is complete before the loop adds the next cell, since the reference does not
    // outlive that. Placing d<levels> once gives fanout^levels transistors from levels + 1
    // definitions, so a few short cells can stand for an enormous circuit.
    NamedDefinition& leaf = addCell(n, "d0", {"p"});
    // Without the transistor the tree consists of instances alone, so its size can only run into
    // the limit on instances and not into the one on transistors.
    if (withTransistor) leaf.body.transistors.push_back(nmos("t", "p", "p", "gnd"));
    for (int level = 1; level <= levels; ++level) {
        NamedDefinition& cell = addCell(n, "d" + std::to_string(level), {"p"});
        for (int k = 0; k < fanout; ++k)
            cell.body.instances.push_back(
                place("i" + std::to_string(k), "d" + std::to_string(level - 1), {"p"}));
    }
}

// Cells c1 .. c<depth>, each placing the one before it once; c1 holds one transistor.
void addChain(Netlist& n, int depth) {
    // Placing c<depth> once nests exactly depth cells and gives a single transistor. That lets the
    // nesting limit be tested without coming near the limits on size.
    addCell(n, "c1", {"p"}).body.transistors.push_back(nmos("t", "p", "p", "gnd"));
    for (int level = 2; level <= depth; ++level)
        addCell(n, "c" + std::to_string(level), {"p"})
            .body.instances.push_back(place("i", "c" + std::to_string(level - 1), {"p"}));
}

} // namespace

// ---- flattening ------------------------------------------------------------------------------------

TEST(NetlistImportPrepare, FlatteningWithoutInstancesCopiesTheTopLevel) {
    Netlist n;
    n.circuitName = "plain";
    n.top.inputs = {"a"};
    n.top.outputs = {"y"};
    n.top.io = {"q"};
    addInverter(n.top, "i", "a", "y");
    n.top.pulls["y"] = Pull{true, false};
    // A placement is added so that the test can see it dropped: positions in the source belong to
    // its own top level, and the flat result is expected to have an empty layout even when there
    // was nothing to expand.
    n.top.layout.placements.push_back({"ip", 1, 2, 0});
    // A cell that nothing places must leave no trace: its transistor is not copied, and the flat
    // netlist holds no definitions at all.
    addCell(n, "unused").body.transistors.push_back(nmos("t", "a", "b", "gnd"));

    Lines messages;
    Netlist flat = editor::flattenNetlist(n, RailNames{}, messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(flat.circuitName, "plain");
    EXPECT_EQ(flat.top.inputs, n.top.inputs);
    EXPECT_EQ(flat.top.outputs, n.top.outputs);
    EXPECT_EQ(flat.top.io, n.top.io);
    EXPECT_EQ(flat.top.transistors, n.top.transistors);
    EXPECT_EQ(flat.top.pulls, n.top.pulls);
    EXPECT_TRUE(flat.top.layout.empty());
    EXPECT_TRUE(flat.top.instances.empty());
    EXPECT_TRUE(flat.definitions.empty());
    // The index maps a transistor's name to its zero-based position and has to be filled for the
    // flat netlist as well. Here "ip" is 0 and "in" is 1.
    EXPECT_EQ(flat.transistorIndex.at("in"), 1u);
}

TEST(NetlistImportPrepare, FlatteningNamesAndBindsNets) {
    Netlist n;
    // cell: port p in, port o out; inner net x; rails by any spelling stay global, also as a port name.
    NamedDefinition& cell = addCell(n, "cell", {"p", "VCC"}, {"o"});
    // Inside instance a, bound to {in, sig, out}, t has gate p, which becomes in, the inner net x,
    // which becomes a/x, and o, which becomes out. In u the rails keep the spelling of the cell,
    // VCC and Gnd, and get no prefix.
    cell.body.transistors = {nmos("t", "p", "x", "o"), pmos("u", "x", "VCC", "Gnd")};
    NamedDefinition& outer = addCell(n, "outer", {"i"}, {"z"});
    outer.body.transistors = {nmos("s", "i", "z", "w")};
    // The nets bound to the port named like a rail are that rail; nothing else uses them here.
    outer.body.instances = {place("b", "cell", {"w", "r", "z"})};
    n.top.transistors = {nmos("top", "in", "out", "gnd")};
    // Instance o goes two levels down. Its own net w becomes o/w, and the cell b inside it
    // receives that name at port p, so the expected gate of o/b/t is o/w and not o/b/p.
    n.top.instances = {place("a", "cell", {"in", "sig", "out"}), place("o", "outer", {"in", "out2"})};

    Lines messages;
    Netlist flat = editor::flattenNetlist(n, RailNames{}, messages);
    EXPECT_TRUE(messages.empty());
    // The top level's own transistors first, then each instance's contents in turn, depth first.
    EXPECT_EQ(names(flat.top.transistors),
              (Lines{"top:in,out,gnd", "a/t:in,a/x,out", "a/u:a/x,VCC,Gnd", "o/s:in,out2,o/w",
                     "o/b/t:o/w,o/b/x,out2", "o/b/u:o/b/x,VCC,Gnd"}));
    // Position 4 follows from the depth-first order: top is 0, a/t 1, a/u 2, o/s 3 and o/b/t 4.
    EXPECT_EQ(flat.transistorIndex.at("o/b/t"), 4u);
}

TEST(NetlistImportPrepare, FlatteningPullsAndPorts) {
    Netlist n;
    // The cell has three port positions although only two names, so an instance of it must bind
    // three nets. Here first and second meet at p, and q lies on o.
    NamedDefinition& cell = addCell(n, "cell", {"p", "p"}, {"o"});
    cell.body.pulls["o"] = Pull{false, true};
    // This net touches no transistor. Its pull must still arrive in the flat netlist, under the
    // instance's prefix as a/inner.
    cell.body.pulls["inner"] = Pull{true, false};
    cell.body.transistors = {nmos("t", "p", "o", "gnd")};
    n.top.pulls["q"] = Pull{true, false};
    // A port named twice joins the nets bound to it (FlatteningJoinsTheNetsBoundToOnePort); the ignore
    // flag of an instance is not read.
    Instance ignored = place("a", "cell", {"first", "second", "q"});
    ignored.ignore = true;
    n.top.instances = {ignored};

    Lines messages;
    Netlist flat = editor::flattenNetlist(n, RailNames{}, messages);
    EXPECT_TRUE(messages.empty());
    // The top level pulls q up, the cell pulls it down through its port: both resistors are the net's.
    EXPECT_EQ(flat.top.pullOf("q"), (Pull{true, true}));
    EXPECT_EQ(flat.top.pullOf("a/inner"), (Pull{true, false}));
    EXPECT_EQ(names(flat.top.transistors), (Lines{"a/t:first,q,gnd"}));
}

TEST(NetlistImportPrepare, FlatteningJoinsTheNetsBoundToOnePort) {
    // A cell lists a port twice where two of a group's pins lie on one inner net, and names a port
    // like a rail where a pin lies on a rail inside: the nets bound there are one net.
    const std::string cells = ".circuit c\n.def twice\n.io p p\n.end\n.def tie\n.io GND\n.end\n";
    // Worked cases: "twice u b a" binds b and a to the same port, so they are one net, and it is
    // called a because that sorts first, not because of the order of binding. In the wrap case, m
    // meets port x through the inner cell, and x is bound to n1, so w/m disappears in favour of
    // n1, while the unrelated m2 stays w/m2.
    struct Case {
        const char* what;
        std::string top;
        std::string flat; // transistors, then inputs and pulls
        // Cases that give no messages expect none. That includes the one that binds both rails to
        // one port: flattening keeps gnd and vcc apart, turns q into gnd and says nothing, while
        // railJoins reports such a join in a test of its own.
        Lines messages = {};
    } cases[] = {
        {"the outermost name in byte order stays", "nmos x a y gnd\nnmos z b y gnd\ntwice u b a\n",
         "x:a,y,gnd z:a,y,gnd | in | pulls"},
        {"a port of the top level names the joined net",
         ".inputs b\nnmos x a y gnd\nnmos z b y gnd\ntwice u a b\n", "x:b,y,gnd z:b,y,gnd | in b | pulls"},
        {"of two ports joined, the first listed names the net, and each keeps its own name",
         ".inputs a b\nnmos x a y gnd\nnmos z b y gnd\ntwice u b a\n",
         "x:a,y,gnd z:a,y,gnd | in a b>a | pulls"},
        {"a port joined to a rail keeps its name and lies on the rail",
         ".inputs a b\nnmos x a y b\ntie u b\n", "x:a,y,gnd | in a b>gnd | pulls"},
        {"a net bound to a port named like a rail is that rail, and its pull goes",
         ".node s pullup\n.node o pullup\nnmos t i o s\ntie u s\n",
         "t:i,o,gnd | in | pulls o:up",
         {"'.node s' pulls a net that a cell's ports join to the rail 'gnd', and is ignored"}},
        {"both rails at one port stay apart; the other nets there are ground",
         "nmos t q vcc gnd\ntwice u gnd vcc\ntwice w vcc q\n", "t:gnd,vcc,gnd | in | pulls"},
        {"the pulls of joined nets add up",
         ".node a pullup\n.node b pulldown\n.node c pullup\nnmos x a b c\ntwice u a b\n",
         "x:a,a,c | in | pulls a:up,down c:up"},
        {"joins reach through cells placed in cells",
         ".def outer\n.io x y\ntwice in x y\nnmos t x y gnd\n.end\nouter o a b\nnmos s b c gnd\n",
         "s:a,c,gnd o/t:a,a,gnd | in | pulls"},
        {"a net inside a cell takes the name outside it",
         ".def wrap\n.io x\ntwice v m x\nnmos t m m2 gnd\n.end\nwrap w n1\nnmos s n1 o gnd\n",
         "s:n1,o,gnd w/t:n1,w/m2,gnd | in | pulls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cells must come before the top level's lines: the case's own cell goes first.
        std::string text = cells;
        std::string top = c.top;
        if (const std::size_t end = top.find(".end\n"); end != std::string::npos) {
            text += top.substr(0, end + 5);
            top = top.substr(end + 5);
        }
        const Netlist n = morl::netlist::readText(text + top);
        Lines messages;
        // Passing this map is optional; the other tests leave the argument out. It is filled with
        // the ports whose net ended up under another name, such as b lying on a or on gnd.
        editor::PortNets portNets;
        const Netlist flat = editor::flattenNetlist(n, RailNames{}, messages, &portNets);
        EXPECT_EQ(messages, c.messages);
        std::string got;
        for (const std::string& t : names(flat.top.transistors)) got += (got.empty() ? "" : " ") + t;
        // A port keeps its name; where it lies on another net, that follows '>'.
        got += " | in";
        // A port missing from portNets lies on the net of its own name, so the count has to be
        // tested before at(), which would throw for such a port. For inputs a and b joined to one
        // net this prints "a b>a".
        for (const std::string& i : flat.top.inputs)
            got += " " + i + (portNets.count(i) ? ">" + portNets.at(i) : "");
        got += " | pulls";
        // Both directions can be set on one net, since joining adds pulls up instead of letting
        // one replace the other: a pulled up and b pulled down print as "a:up,down" once they are
        // one net.
        for (const auto& [net, pull] : flat.top.pulls) {
            got += " " + net + ":" + (pull.pullup ? "up" : "");
            got += pull.pullup && pull.pulldown ? "," : "";
            got += pull.pulldown ? "down" : "";
        }
        EXPECT_EQ(got, c.flat);
    }
}

TEST(NetlistImportPrepare, FlatteningKeepsEveryPullAndEveryNet) {
    // A net keeps the pulls of every level, and a composed name another net already holds is given to
    // the later one with a suffix; names that collide with nothing stay as composed.
    struct Case {
        // The suffix case in numbers: the top level's transistor s already uses u1/m and u1/m_2,
        // so the inner net m of u1 tries both and becomes u1/m_3, and its pull moves with it.
        // Transistor names follow the same rule: two instances both called u give u/n and u/n_2,
        // along with the nets u/m and u/m_2.
        const char* what;
        std::string text;
        std::string flat; // transistors, then pulls
    } cases[] = {
        {"a cell pulls up the port its parent pulls down",
         ".def pu | .io p | .node p pullup | .end | .inputs a | .outputs w | .node w pulldown | pu u1 w | "
         "nmos t1 a w gnd",
         "t1:a,w,gnd | pulls w:up,down"},
        {"two cells pull one net, one each way, a level apart",
         ".def down | .io p | .node p pulldown | .end | .def up | .io p | .node p pullup | down d p | .end | "
         "up u y | nmos t a y gnd",
         "t:a,y,gnd | pulls y:up,down"},
        {"a top-level net named like an instance's inner net",
         ".def inv | .inputs a | .outputs y | pmos p a vcc m | nmos n a m gnd | pmos q m vcc y | "
         "nmos r m y gnd | .end | .inputs i | pmos t i vcc u1/m | nmos s i u1/m gnd | inv u1 i o",
         "t:i,vcc,u1/m s:i,u1/m,gnd u1/p:i,vcc,u1/m_2 u1/n:i,u1/m_2,gnd u1/q:u1/m_2,vcc,o "
         "u1/r:u1/m_2,o,gnd | pulls"},
        {"the suffix skips a name that is composed elsewhere",
         ".def c | .io a | nmos n a m gnd | .node m pullup | .end | nmos s i u1/m u1/m_2 | c u1 i",
         "s:i,u1/m,u1/m_2 u1/n:i,u1/m_3,gnd | pulls u1/m_3:up"},
        {"two instances of one name", ".def c | .io a | nmos n a m gnd | .end | c u i | c u j",
         "u/n:i,u/m,gnd u/n_2:j,u/m_2,gnd | pulls"},
        {"a cell's own net outranks the net of an instance inside it",
         ".def b | .io x | nmos n x m gnd | .end | .def a | .io x | nmos s x v/m gnd | b v x | .end | "
         "a w i",
         "w/s:i,w/v/m,gnd w/v/n:i,w/v/m_2,gnd | pulls"},
        {"a slash that collides with nothing changes nothing",
         ".def c | .io a | nmos n a m gnd | .end | nmos s i u1/x gnd | c u1 i",
         "s:i,u1/x,gnd u1/n:i,u1/m,gnd | pulls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        // The separator lets each netlist stand on few source lines, while the reader gets one
        // statement per line. The search goes on from the position just replaced; that is enough,
        // because the newline put there cannot match again.
        for (std::size_t at = text.find(" | "); at != std::string::npos; at = text.find(" | ", at))
            text.replace(at, 3, "\n");
        Lines messages;
        const Netlist flat = editor::flattenNetlist(morl::netlist::readText(".circuit c\n" + text + "\n"),
                                                    RailNames{}, messages);
        // Giving a net or transistor a suffix is not reported, so even the cases with collisions
        // expect an empty list.
        EXPECT_EQ(messages, Lines{});
        std::string got;
        for (const std::string& t : names(flat.top.transistors)) got += (got.empty() ? "" : " ") + t;
        got += " | pulls";
        for (const auto& [net, pull] : flat.top.pulls) {
            got += " " + net + ":" + (pull.pullup ? "up" : "");
            got += pull.pullup && pull.pulldown ? "," : "";
            got += pull.pulldown ? "down" : "";
        }
        EXPECT_EQ(got, c.flat);
    }
}

// An instance that cannot be expanded costs one message and its own contents, nothing more. Its
// siblings and the transistors around it are still flattened, as the last case shows: x fails, and
// ok/t is there all the same.
TEST(NetlistImportPrepare, FlatteningSkipsWhatItCannotExpand) {
    struct Case {
        const char* what;
        std::vector<Instance> instances;
        Lines messages;
        Lines transistors;
    } cases[] = {
        {"one net too many",
         {place("i", "cell", {"a", "b", "c"})},
         {"instance 'i' binds 3 net(s) to a definition with 2 port(s), and is skipped"},
         {}},
        {"too few nets",
         {place("i", "cell", {})},
         {"instance 'i' binds 0 net(s) to a definition with 2 port(s), and is skipped"},
         {}},
        {"an unknown cell", {place("i", "c", {"a"})}, {"instance 'i' places 'c', which is not defined"}, {}},
        {"a cell name in another case",
         {place("i", "Cell", {"a", "b"})},
         {"instance 'i' places 'Cell', which is not defined"},
         {}},
        {"a cell that places itself",
         {place("s", "self", {"a"})},
         {"instance 'again' places 'self', which is already being flattened around it, and is skipped"},
         {"s/t:a,a,gnd"}},
        {"two cells that place each other",
         {place("m", "ping", {"a"})},
         {"instance 'back' places 'ping', which is already being flattened around it, and is skipped"},
         {"m/t:a,a,gnd", "m/pong/t:a,a,gnd"}},
        {"the good ones go on",
         {place("x", "nothing", {}), place("ok", "cell", {"a", "b"})},
         {"instance 'x' places 'nothing', which is not defined"},
         {"ok/t:a,b,gnd"}},
    };
    Netlist base;
    // This cell has two ports in total, one input and one output, which is the number the messages
    // about wrongly bound nets quote.
    addCell(base, "cell", {"p"}, {"o"}).body.transistors = {nmos("t", "p", "o", "gnd")};
    NamedDefinition& self = addCell(base, "self", {"p"});
    // The transistor makes the depth of expansion visible. Placed as s, the cell gives s/t once;
    // the nested instance again is then refused, so there is no s/again/t.
    self.body.transistors = {nmos("t", "p", "p", "gnd")};
    self.body.instances = {place("again", "self", {"p"})};
    NamedDefinition& ping = addCell(base, "ping", {"p"});
    ping.body.transistors = {nmos("t", "p", "p", "gnd")};
    ping.body.instances = {place("pong", "pong", {"p"})};
    NamedDefinition& pong = addCell(base, "pong", {"p"});
    pong.body.transistors = {nmos("t", "p", "p", "gnd")};
    // This closes the loop between the two cells. From m, ping is expanded, then pong inside it,
    // giving m/t and m/pong/t, and back is skipped because ping is still open around it.
    pong.body.instances = {place("back", "ping", {"p"})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Netlist n = base;
        n.top.instances = c.instances;
        // The list starts with an entry to show that flattening appends to the caller's messages
        // and does not clear them.
        Lines messages{"earlier"};
        Netlist flat = editor::flattenNetlist(n, RailNames{}, messages);
        Lines expected{"earlier"};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(messages, expected);
        EXPECT_EQ(names(flat.top.transistors), c.transistors);
    }
}

TEST(NetlistImportPrepare, FlattenDefinitionOfACellBody) {
    // Flattening a cell's own body directly already counts that cell as being flattened.
    Netlist n;
    NamedDefinition& self = addCell(n, "self", {"p"});
    self.body.transistors = {nmos("t", "p", "p", "gnd")};
    self.body.instances = {place("again", "self", {"p"})};
    Definition into;
    Lines messages;
    // The arguments after the body are the prefix for inner names and the net for each port. If
    // the body passed in were not recognised as the cell self, the instance again would be
    // expanded one more time and x/again/t would show up beside x/t.
    editor::flattenDefinition(n, n.definitions[0].body, "x/", {{"p", "net"}}, RailNames{}, into, messages);
    EXPECT_EQ(names(into.transistors), (Lines{"x/t:net,net,gnd"}));
    EXPECT_EQ(messages.size(), 1u);
}

TEST(NetlistImportPrepare, FlatteningLimits) {
    const std::string tooMany =
        "flattening would give more than 10000000 transistors; the netlist is not flattened";
    const std::string tooDeep = "cells are nested more than 1000 deep; the netlist is not flattened";
    const std::string tooManyInstances =
        "flattening would place more than 20000000 instances; the netlist is not flattened";
    // The netlist is held by value, because the blocks below go on changing n after storing a case
    // and each case must keep the state it was stored with.
    struct Case {
        const char* what;
        Netlist netlist;
        std::string refusal;
    };
    std::vector<Case> cases;
    {
        // Exactly ten million transistors through ten-fold cells; one more at the top is too many.
        Netlist n;
        // Seven levels of ten give 10^7 = 10,000,000 transistors, which is still allowed: the
        // limit refuses only what is above it. The instances add up to 1 + 10 + ... + 10^7 =
        // 11,111,111, below their own limit of 20,000,000, so only the transistor count decides
        // this case and the next.
        addFanoutTree(n, 7, 10);
        n.top.instances = {place("x", "d7", {"p"})};
        cases.push_back({"ten million", n, ""});
        n.top.transistors = {nmos("extra", "a", "b", "gnd")};
        cases.push_back({"one more", n, tooMany});
    }
    {
        Netlist n;
        // This tree breaks both size limits, with 2^40 transistors and about twice as many
        // instances. The expected refusal names the transistors, and only one refusal is given.
        addFanoutTree(n, 40, 2);
        n.top.instances = {place("x", "d40", {"p"})};
        cases.push_back({"2^40 transistors from 40 lines", n, tooMany});
    }
    {
        Netlist n;
        // The same tree without transistors has nothing to count but instances: 1 + 2 + ... + 2^40
        // = 2^41 - 1. Without a limit of their own they would take just as long to walk and give
        // an empty result.
        addFanoutTree(n, 40, 2, false);
        n.top.instances = {place("x", "d40", {"p"})};
        cases.push_back({"2^41 empty instances", n, tooManyInstances});
    }
    {
        Netlist n;
        addChain(n, 1000);
        n.top.instances = {place("x", "c1000", {"p"})};
        cases.push_back({"1000 levels", n, ""});
        // The cells c1 to c1000 are now defined twice. The copies are equal, so it does not matter
        // which one a name finds; only c1001 is new, and it adds the one level that is too many.
        addChain(n, 1001);
        n.top.instances = {place("x", "c1001", {"p"})};
        cases.push_back({"1001 levels", n, tooDeep});
    }
    {
        Netlist n;
        addChain(n, 5000);
        n.top.instances = {place("x", "c5000", {"p"})};
        cases.push_back({"5000 levels", n, tooDeep});
        // Only what is placed counts: the same cells below the top level's single instance of c10.
        n.top.instances = {place("x", "c10", {"p"})};
        cases.push_back({"deep cells left unplaced", n, ""});
    }
    {
        // a and b place each other, each under its own chain: the count must follow the chain as the
        // flattening does (a-b and b-a both expand), or it would see 5,000,002 and let it through.
        Netlist n;
        // d6 stands for 10^6 transistors, so the five instances of it in a make 5,000,000. That is
        // half the limit, and what b adds decides whether two such expansions fit.
        addFanoutTree(n, 6, 10);
        NamedDefinition& a = addCell(n, "a", {"p"});
        for (int k = 0; k < 5; ++k) a.body.instances.push_back(place("m" + std::to_string(k), "d6", {"p"}));
        a.body.instances.push_back(place("b", "b", {"p"}));
        NamedDefinition& b = addCell(n, "b", {"p"});
        b.body.transistors = {nmos("t", "p", "p", "gnd")};
        b.body.instances.push_back(place("a", "a", {"p"}));
        // From x, a gives 5,000,000 and the b inside it 1, and the a within that b is skipped.
        // From y, b gives 1 and the a inside it 5,000,000, and the b within that a is skipped.
        // Each side is 5,000,001 and the sum 10,000,002, just over the limit. A count stored per
        // cell would be wrong, because what a cell contributes depends on the cells open around
        // it.
        n.top.instances = {place("x", "a", {"p"}), place("y", "b", {"p"})};
        cases.push_back({"a cycle seen from two sides", n, tooMany});
        // One side alone is 5,000,001 transistors, so the cycle by itself is no reason to refuse.
        n.top.instances = {place("x", "a", {"p"})};
        cases.push_back({"a cycle seen from one side", n, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refusal is worked out before anything is expanded, so it has an answer even for 2^40
        // transistors. Should it wrongly come back empty for a case that expects one, the loop
        // moves on after the failed check instead of starting that expansion.
        const std::string refusal = editor::flatteningRefusal(c.netlist);
        EXPECT_EQ(refusal, c.refusal);
        // Only a refused netlist is flattened here: the others would really expand.
        if (c.refusal.empty() || refusal.empty()) continue;
        Lines messages;
        Netlist flat = editor::flattenNetlist(c.netlist, RailNames{}, messages);
        EXPECT_EQ(messages, (Lines{c.refusal}));
        // A refused netlist gives an empty top level, not the part that would have fitted below
        // the limit.
        EXPECT_EQ(flat.top, Definition{});
        NetlistImportOptions o;
        o.flatten_subcircuits = true;
        // With flattening on, the pre-check gives the refusal as its only line. There is no flat
        // circuit whose networks could be analysed further.
        EXPECT_EQ(editor::checkNetlistImport(c.netlist, o), (Lines{c.refusal}));
    }
}

TEST(NetlistImportPrepare, FlatteningADeepChainThatIsAllowed) {
    Netlist n;
    addChain(n, 1000);
    // Each cell passes its port p straight on to the one below, so the net in reaches the
    // transistor at the bottom under its own name, however deep that is.
    n.top.instances = {place("x", "c1000", {"in"})};
    Lines messages;
    Netlist flat = editor::flattenNetlist(n, RailNames{}, messages);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(flat.top.transistors.size(), 1u);
    std::string path = "x/";
    // The instance x opens c1000, and each cell from c1000 down to c2 holds one instance i, which
    // makes 999 of them. The transistor t sits in c1, after the last one.
    for (int i = 0; i < 999; ++i) path += "i/";
    EXPECT_EQ(flat.top.transistors[0].name, path + "t");
    EXPECT_EQ(flat.top.transistors[0].gate, "in");
}

// ---- isolation -------------------------------------------------------------------------------------

TEST(NetlistImportPrepare, IsolateDefinition) {
    Definition d;
    d.inputs = {"in"};
    d.outputs = {"y"};
    addInverter(d, "i", "in", "y");
    // The nets at the instances become inputs of the isolated definition, in the order they are
    // bound. Rails are left out in any spelling, here gnd and VCC. Repeats stay: a is bound twice
    // and in is already an input, and both are listed again.
    d.instances = {place("u", "cell", {"gnd", "a", "b"}), place("v", "cell", {"a", "VCC", "in"})};
    d.layout.placements.push_back({"ip", 0, 0, 0});
    Netlist isolated = editor::isolateDefinition(d, RailNames{});
    EXPECT_EQ(isolated.circuitName, "");
    EXPECT_TRUE(isolated.definitions.empty());
    EXPECT_EQ(isolated.top.inputs, (Lines{"in", "a", "b", "a", "in"}));
    // Comparing against a copy with only the inputs replaced proves that the rest stays as it was:
    // outputs, transistors, the instances themselves and the positional block.
    Definition expected = d;
    expected.inputs = isolated.top.inputs;
    EXPECT_EQ(isolated.top, expected);
    EXPECT_EQ(isolated.transistorIndex.at("in"), 1u);
}

// ---- pre-check -------------------------------------------------------------------------------------

TEST(NetlistImportPrepare, PreCheckReports) {
    // A cell inv with a bridge pull-down on y, a top level with the same, and a network whose two parts
    // both lack a series-parallel form.
    Netlist n;
    // This cell is there to be passed over: an inverter is one device on each side, so the
    // expected list has no line for it.
    NamedDefinition& good = addCell(n, "good", {"a"}, {"y"});
    addInverter(good.body, "i", "a", "y");
    NamedDefinition& inv = addCell(n, "inv", {"a"}, {"y"});
    inv.body.transistors.push_back(pmos("p", "a", "y", "vcc"));
    addBridge(inv.body, "n", TransistorKind::nmos, "y", "gnd");
    NamedDefinition& both = addCell(n, "both", {}, {"z"});
    addBridge(both.body, "n", TransistorKind::nmos, "z", "gnd");
    addBridge(both.body, "p", TransistorKind::pmos, "z", "vcc");
    n.top.outputs = {"w"};
    addBridge(n.top, "n", TransistorKind::nmos, "w", "gnd");

    NetlistImportOptions o;
    // The order of the lines is part of the check: the definitions in the order they are stored,
    // then the top level without an "in ..." prefix, and within one gate the pull-up before the
    // pull-down.
    EXPECT_EQ(editor::checkNetlistImport(n, o),
              (Lines{"in 'inv': the pull-down network of 'y' is not series-parallel (5 transistors)",
                     "in 'both': the pull-up network of 'z' is not series-parallel (5 transistors)",
                     "in 'both': the pull-down network of 'z' is not series-parallel (5 transistors)",
                     "the pull-down network of 'w' is not series-parallel (5 transistors)"}));
    // Index 1 is the cell inv. Its name is passed separately and left empty here, so the same
    // finding comes back without the "in 'inv': " prefix.
    EXPECT_EQ(editor::checkDefinition(n.definitions[1].body, RailNames{}, "", false, 2),
              (Lines{"the pull-down network of 'y' is not series-parallel (5 transistors)"}));

    // When unstructured drawing is allowed, a network without a series-parallel form is no
    // obstacle, so all four findings disappear.
    o.allow_unstructured = true;
    EXPECT_TRUE(editor::checkNetlistImport(n, o).empty());

    // Everything series-parallel: nothing to report.
    Netlist clean;
    clean.definitions.push_back(n.definitions[0]);
    clean.top.outputs = {"out"};
    addInverter(clean.top, "j", "in", "out");
    EXPECT_TRUE(editor::checkNetlistImport(clean, NetlistImportOptions{}).empty());
}

TEST(NetlistImportPrepare, PreCheckAnalysesWhatTheImportDraws) {
    NetlistImportOptions o;
    // A net bound to an instance is a boundary: the chain through m is no longer one series part.
    Definition bound;
    bound.outputs = {"y"};
    // The only path runs from y through t1 to m and through t2 to ground. As long as nothing else
    // touches m, the two devices are simply in series.
    bound.transistors = {nmos("t1", "a", "y", "m"), nmos("t2", "b", "m", "gnd")};
    EXPECT_TRUE(editor::checkDefinition(bound, o.rails, "", false, 2).empty());
    // Binding m to an instance makes it a terminal of its own, so the group now has y, m and
    // ground and no single pair of ends. The finding is named after m, and not after the output y.
    bound.instances = {place("u", "cell", {"m"})};
    EXPECT_EQ(editor::checkDefinition(bound, o.rails, "", false, 2),
              (Lines{"the pull-down network of 'm' is not series-parallel (2 transistors)"}));

    // Ignored transistors take no part: the bridge without its crossing device is series-parallel.
    Definition ignored;
    ignored.outputs = {"y"};
    addBridge(ignored, "n", TransistorKind::nmos, "y", "gnd");
    // The last device is the one between the middle nets. Without it, the paths a-c and b-d are
    // two series pairs in parallel.
    ignored.transistors.back().ignore = true;
    EXPECT_TRUE(editor::checkDefinition(ignored, o.rails, "", false, 2).empty());

    // The rails are the options' own names.
    Definition other;
    other.outputs = {"y"};
    other.transistors = {pmos("p", "a", "y", "VDD"), nmos("n", "a", "y", "VSS")};
    // Ground comes first and the supply second. The spelling is compared without regard to case,
    // so "vss" also covers the net VSS.
    RailNames rails{"vss", "vdd"};
    EXPECT_TRUE(editor::checkDefinition(other, rails, "", false, 2).empty());
    // With the default names, VDD and VSS are ordinary nets. Even this plain inverter is then
    // reported on both sides, with one transistor each.
    EXPECT_EQ(editor::checkDefinition(other, RailNames{}, "", false, 2),
              (Lines{"the pull-up network of 'y' is not series-parallel (1 transistors)",
                     "the pull-down network of 'y' is not series-parallel (1 transistors)"}));
}

TEST(NetlistImportPrepare, PreCheckWithFlattening) {
    // Cell inv: a bridge from its output y to ground, with a positional block that plays no part.
    Netlist n;
    NamedDefinition& inv = addCell(n, "inv", {"a"}, {"y"});
    addBridge(inv.body, "z", TransistorKind::nmos, "y", "gnd");
    inv.body.layout.placements.push_back({"z1", 0, 0, 0});
    n.top.outputs = {"out"};
    // Instance b places a cell that does not exist. Neither of the two lists below mentions it:
    // the pre-check reports the networks it finds, while the message about the unknown cell
    // belongs to flattening.
    n.top.instances = {place("a", "inv", {"in", "out"}), place("b", "missing", {})};
    NetlistImportOptions o;
    o.flatten_subcircuits = true;
    EXPECT_EQ(editor::checkNetlistImport(n, o),
              (Lines{"the pull-down network of 'out' is not series-parallel (5 transistors)"}));
    // Without flattening the bridge is found in the cell itself and named after its port y. With
    // flattening it was found once in the flat circuit and named after out, the net bound to that
    // port.
    o.flatten_subcircuits = false;
    EXPECT_EQ(editor::checkNetlistImport(n, o),
              (Lines{"in 'inv': the pull-down network of 'y' is not series-parallel (5 transistors)"}));

    // An inner net of a cell gets its hierarchical name. A bridge whose top drives nothing is a spare
    // gate that is series-parallel between the rail and one of its middle nets; a load whose gate is the
    // top makes the top a terminal again and the part a bridge.
    n.definitions[0].body.outputs.clear();
    // With its output cleared the cell has one port left, so the instance must bind exactly one
    // net. With two it would be skipped, and the empty list below would prove nothing.
    n.top.instances = {place("a", "inv", {"in"})};
    o.flatten_subcircuits = true;
    EXPECT_EQ(editor::checkNetlistImport(n, o), Lines{});
    // The load is written out field by field. Its gate and one channel end are both y, so in the
    // flat circuit the net a/y is read by a transistor and counts as a gate's output again.
    n.definitions[0].body.transistors.push_back({"load", TransistorKind::pmos, "y", "y", "vcc", false});
    EXPECT_EQ(editor::checkNetlistImport(n, o),
              (Lines{"the pull-down network of 'a/y' is not series-parallel (5 transistors)"}));
}

// The message names ground first and the supply second, in the spelling of the rail options,
// whatever the order or spelling at the instance: "pair u1 vcc gnd" still reports 'gnd' and 'vcc'.
// For outer, the join lies two cells down: pair ties x to gnd through twice, so binding x to vcc
// from outside is enough to join the rails.
TEST(NetlistImportPrepare, PreCheckRefusesRailsThatAPortJoins) {
    // With and without flattening alike: neither the flattened circuit nor a drawing of the cell's pin
    // can keep the rails apart.
    struct Case {
        const char* what;
        std::string text;
        Lines lines;
    } cases[] = {
        {"a port listed twice, bound to both rails",
         ".def cell | .io p q p | nmos t1 q p gnd | .end | cell u1 gnd a vcc",
         {"instance 'u1' joins the rails 'gnd' and 'vcc' at port 'p' of 'cell'"}},
        {"a port named like a rail, bound to the other",
         ".def tie | .io a VCC | nmos t a VCC y | .end | tie u1 x GND",
         {"instance 'u1' joins the rails 'gnd' and 'vcc' at port 'VCC' of 'tie'"}},
        {"two ports named like the rails, bound to one net",
         ".def both | .io gnd vcc | .end | both u1 x x",
         {"instance 'u1' joins the rails 'gnd' and 'vcc' at port 'vcc' of 'both'"}},
        {"ports a cell joins to each other or to a rail through a cell inside it",
         ".def twice | .io p p | .end | .def pair | .io a b | twice t a b | .end | .def outer | .io x | "
         "pair q gnd x | .end | pair u1 vcc gnd | outer u2 vcc",
         {"instance 'u1' joins the rails 'gnd' and 'vcc' at ports 'a' and 'b' of 'pair'",
          "instance 'u2' joins the rails 'gnd' and 'vcc' at port 'x' of 'outer'"}},
        {"a cell that joins the rails inside is reported once, inside",
         ".def twice | .io p p | .end | .def bad | .io x | twice t gnd vcc | .end | bad u1 a",
         {"in 'bad': instance 't' joins the rails 'gnd' and 'vcc' at port 'p' of 'twice'"}},
        {"each rail at a port of its own, or one rail twice: nothing",
         ".def twice | .io p p | .end | .def tie | .io a vcc | .end | twice u1 gnd gnd | twice u2 x gnd | "
         "tie u3 vcc vcc | tie u4 gnd vcc",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        for (std::size_t at = text.find(" | "); at != std::string::npos; at = text.find(" | ", at))
            text.replace(at, 3, "\n");
        const Netlist n = morl::netlist::readText(".circuit c\n" + text + "\n");
        EXPECT_EQ(editor::railJoins(n, RailNames{}), c.lines);
        for (const bool flatten : {false, true}) {
            SCOPED_TRACE(flatten ? "flattened" : "cells");
            NetlistImportOptions o;
            o.flatten_subcircuits = flatten;
            const Lines problems = editor::checkNetlistImport(n, o);
            // Only the front of the list is compared, because the pre-check may go on with
            // findings about the networks. The min keeps the range inside the list when it is
            // shorter than expected, so that the test fails with a readable difference instead of
            // reading past the end.
            EXPECT_EQ(Lines(problems.begin(), problems.begin() + std::min(problems.size(), c.lines.size())),
                      c.lines);
        }
    }
    // The rails are the options' own names.
    const Netlist n = morl::netlist::readText(".circuit c\n.def twice\n.io p p\n.end\ntwice u1 VSS vdd\n");
    // The netlist spells the ground rail VSS, but the message shows vss as given in the options.
    EXPECT_EQ(editor::railJoins(n, RailNames{"vss", "vdd"}),
              Lines{"instance 'u1' joins the rails 'vss' and 'vdd' at port 'p' of 'twice'"});
}

TEST(NetlistImportPrepare, PositionalBlock) {
    // A bridge whose every transistor is placed.
    auto placed = [] {
        // Each call builds a fresh definition, so the cases can remove placements or add wires
        // without affecting each other. The bridge is chosen because it would be refused whenever
        // the gates are analysed, which makes it visible which way a case went.
        Definition d;
        d.outputs = {"y"};
        addBridge(d, "n", TransistorKind::nmos, "y", "gnd");
        for (const Transistor& t : d.transistors) d.layout.placements.push_back({t.name, 0, 0, 0});
        return d;
    };
    const std::string bridge = "the pull-down network of 'y' is not series-parallel (5 transistors)";
    struct Case {
        const char* what;
        Definition definition;
        std::uint32_t layoutMode;
        Lines problems;
    };
    std::vector<Case> cases;
    Definition wired = placed();
    // One wire is enough for the block to count as wired, even though it does not connect all five
    // devices. What matters together with it is that every transistor has a placement.
    wired.layout.wires.push_back({"y", "", {WirePoint("n1", 1), WirePoint(0, 0)}});
    // In mode 2 the drawing is taken from the given positions, so no gate stack is needed and the
    // bridge is no problem. Each of the next cases removes one of the conditions for that, and the
    // bridge is reported again.
    cases.push_back({"wires and every device placed: replayed", wired, 2, {}});
    cases.push_back({"wires, but not in replay mode", wired, 1, {bridge}});
    Definition unplaced = wired;
    unplaced.layout.placements.pop_back();
    cases.push_back({"one device not placed", unplaced, 2, {bridge}});
    Definition withInstance = wired;
    withInstance.instances = {place("u", "cell", {})};
    cases.push_back({"an instance", withInstance, 2, {bridge}});
    // Here the finding about the bridge is replaced and not added to: the user is told that the
    // wires are lacking, which is the part they can change. With layout mode 0 the positions play
    // no role, and the bridge itself is named.
    cases.push_back({"placed without wires", placed(), 2, {placedWithoutWires}});
    cases.push_back({"placed without wires, layout mode 1", placed(), 1, {placedWithoutWires}});
    cases.push_back({"placed without wires, layout off", placed(), 0, {bridge}});
    Definition partly = placed();
    partly.layout.placements.erase(partly.layout.placements.begin());
    cases.push_back({"not every device placed, no wires", partly, 2, {bridge}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editor::checkDefinition(c.definition, RailNames{}, "", false, c.layoutMode), c.problems);
    }
    EXPECT_TRUE(editor::replaysPositionalBlock(wired, 2));
    // An empty definition has every one of its zero transistors placed, but with no positional
    // block there is nothing to replay.
    EXPECT_FALSE(editor::replaysPositionalBlock(Definition{}, 2));
    EXPECT_EQ(editor::checkDefinition(placed(), RailNames{}, "cell", false, 2),
              (Lines{"in 'cell': " + placedWithoutWires}));

    // Nothing to explain: the list stays as it is.
    Lines none;
    // The explanation only takes the place of problems already found. A definition without any
    // must not gain one merely because its file lacks wires.
    editor::explainPlacedWithoutWires(placed(), 2, none);
    EXPECT_TRUE(none.empty());
    Lines some{"x", "y"};
    // Both entries give way to the single explanation, whatever they said.
    editor::explainPlacedWithoutWires(placed(), 2, some);
    EXPECT_EQ(some, (Lines{placedWithoutWires}));
}

TEST(NetlistImportPrepare, ReportNonSeriesParallel) {
    GateNetworks up;
    up.output = "u";
    up.hasPullUp = true;
    // The numbers are made up and refer to no transistor list; the report uses only how many there
    // are. Whether a side exists is told by hasPullUp and hasPullDown, not by its transistors
    // being present.
    up.pullUp.transistors = {4};
    up.pullDown.transistors = {1, 2}; // not reported: the gate has no pull-down
    GateNetworks fine;
    fine.output = "f";
    fine.hasPullDown = true;
    fine.pullDown.seriesParallel = true;
    EXPECT_EQ(editor::reportNonSeriesParallel({up, fine}, false),
              (Lines{"the pull-up network of 'u' is not series-parallel (1 transistors)"}));
    // The second argument allows unstructured parts, and with it set nothing is reported.
    EXPECT_TRUE(editor::reportNonSeriesParallel({up, fine}, true).empty());
}

// ---- parts a gate stack cannot draw ------------------------------------------------------------------

TEST(NetlistImportPrepare, PassNetworksAreNotRefused) {
    // A pass transistor from the input into a latch-like node read by an inverter.
    Definition d;
    d.inputs = {"in", "clk"};
    d.outputs = {"y"};
    // This transistor lies between in and x and touches neither rail. It still has a
    // series-parallel form, so the pre-check lets it pass, and the missing rail is a matter for
    // endsOnOwnRail and a warning.
    d.transistors = {nmos("p1", "clk", "in", "x")};
    addInverter(d, "i", "x", "y");
    EXPECT_TRUE(editor::checkDefinition(d, RailNames{}, "", false, 2).empty());

    Netlist isolated = editor::isolateDefinition(d, RailNames{});
    auto gates = analyzeGates(isolated.top, NetworkOptions{});
    // The checks on size and output stop the test when they fail, because what follows indexes the
    // gates directly. The inverter is expected at 0 and the pass transistor at 1, although its
    // device comes first in the definition.
    ASSERT_EQ(gates.size(), 2u);
    const GateNetworks& pass = gates[1];
    ASSERT_EQ(pass.output, "in");
    ASSERT_TRUE(pass.pullDown.seriesParallel);
    EXPECT_FALSE(editor::endsOnOwnRail(isolated.top, pass.pullDown, RailNames{}));
    EXPECT_EQ(editor::offRailWarning(isolated.top, pass.pullDown, RailNames{}),
              "the pull-down network of 'in' does not end on the ground rail (it joins 'in' and 'x'); drawn "
              "unstructured");
    EXPECT_TRUE(editor::endsOnOwnRail(isolated.top, gates[0].pullUp, RailNames{}));
    EXPECT_TRUE(editor::endsOnOwnRail(isolated.top, gates[0].pullDown, RailNames{}));

    // A bridge is still refused.
    d.outputs.push_back("w");
    // The pass transistor stays in the definition, and only the bridge is reported: being off its
    // rail does not hide another part's finding, nor does it cause one of its own.
    addBridge(d, "b", TransistorKind::nmos, "w", "gnd");
    EXPECT_EQ(editor::checkDefinition(d, RailNames{}, "", false, 2),
              (Lines{"the pull-down network of 'w' is not series-parallel (5 transistors)"}));
}

TEST(NetlistImportPrepare, PartsOffTheirRail) {
    struct Case {
        const char* what;
        std::vector<Transistor> transistors;
        // 0 takes the pull-down and 1 the pull-up of the first gate. The side follows from the
        // transistor kind and not from the rail it touches: an n device to VCC is still a
        // pull-down, and that is why it counts as off its rail.
        int side;
        bool onRail;
        // The two nets come in the same order whichever way the device is written, so the p device
        // from b to a also reads 'a' and 'b'. Rails appear in the options' spelling, GND as 'gnd'.
        // The last case lies on its rail, and its empty text is never compared.
        const char* warning;
    } cases[] = {
        {"a transmission gate, n side",
         {nmos("n", "s", "a", "b"), pmos("p", "sn", "b", "a")},
         0,
         false,
         "the pull-down network of 'a' does not end on the ground rail (it joins 'a' and 'b'); drawn "
         "unstructured"},
        {"a transmission gate, p side",
         {nmos("n", "s", "a", "b"), pmos("p", "sn", "b", "a")},
         1,
         false,
         "the pull-up network of 'a' does not end on the supply rail (it joins 'a' and 'b'); drawn "
         "unstructured"},
        {"a p-network to ground",
         {pmos("p", "s", "y", "GND")},
         1,
         false,
         "the pull-up network of 'y' does not end on the supply rail (it joins 'gnd' and 'y'); drawn "
         "unstructured"},
        {"an n-type pull-up to the supply",
         {nmos("n", "s", "VCC", "y")},
         0,
         false,
         "the pull-down network of 'y' does not end on the ground rail (it joins 'vcc' and 'y'); drawn "
         "unstructured"},
        {"a plain pull-down", {nmos("n", "s", "y", "Gnd")}, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Definition d;
        d.inputs = {"s", "sn"};
        // All three nets are made outputs, so that whichever of them a case uses is a terminal.
        // Those a case does not use have no transistors.
        d.outputs = {"a", "b", "y"};
        d.transistors = c.transistors;
        auto gates = analyzeGates(d, NetworkOptions{});
        ASSERT_FALSE(gates.empty());
        const PullNetwork& part = c.side == 1 ? gates[0].pullUp : gates[0].pullDown;
        ASSERT_EQ(c.side == 1 ? gates[0].hasPullUp : gates[0].hasPullDown, true);
        // Every part here has a series-parallel form, including those off their rail. The two
        // questions are separate, and a caller needs both answers before it can draw a part as a
        // gate stack.
        EXPECT_TRUE(part.seriesParallel);
        EXPECT_EQ(editor::endsOnOwnRail(d, part, RailNames{}), c.onRail);
        if (!c.onRail) {
            EXPECT_EQ(editor::offRailWarning(d, part, RailNames{}), c.warning);
        }
    }
}

// ---- hostile hierarchies -----------------------------------------------------------------------------

TEST(NetlistImportPrepare, HostileHierarchiesArePreCheckedQuickly) {
    NetlistImportOptions o;
    o.flatten_subcircuits = true;
    {
        Netlist n;
        NamedDefinition& self = addCell(n, "self", {"p"}, {"q"});
        addInverter(self.body, "i", "p", "q");
        // The nested instance binds the ports crosswise, q to p and p to q, so it is not a plain
        // repetition of the outer one. The recursion must end because the cell is already open,
        // not because the bindings come round again.
        self.body.instances = {place("again", "self", {"q", "p"})};
        n.top.outputs = {"b"};
        n.top.instances = {place("s", "self", {"a", "b"})};
        EXPECT_TRUE(editor::checkNetlistImport(n, o).empty());
        // The options are shared by the blocks of this test, so flattening is switched back on
        // after this check. The blocks below are about the flattened path.
        o.flatten_subcircuits = false;
        EXPECT_TRUE(editor::checkNetlistImport(n, o).empty());
        o.flatten_subcircuits = true;
    }
    {
        Netlist n;
        addCell(n, "ping", {"p"}).body.instances = {place("pong", "pong", {"p"})};
        addCell(n, "pong", {"p"}).body.instances = {place("ping", "ping", {"p"})};
        // The cycle is entered from both cells, so neither may be treated as closed for good after
        // the first instance has gone through it.
        n.top.instances = {place("a", "ping", {"x"}), place("b", "pong", {"y"})};
        EXPECT_TRUE(editor::checkNetlistImport(n, o).empty());
    }
    {
        // Eight cells that all place each other: every order of them is a chain the flattening follows.
        Netlist n;
        for (int i = 0; i < 8; ++i) {
            NamedDefinition& c = addCell(n, "k" + std::to_string(i), {"p"});
            c.body.transistors = {nmos("t", "p", "p", "gnd")};
            for (int j = 0; j < 8; ++j)
                if (j != i)
                    c.body.instances.push_back(
                        place("to" + std::to_string(j), "k" + std::to_string(j), {"p"}));
        }
        // Every path starts at k0. On the way down, a cell expands only the cells not yet open
        // around it, so a path is at most eight cells long and the expansion ends.
        n.top.instances = {place("x", "k0", {"a"})};
        EXPECT_EQ(editor::flatteningRefusal(n), "");
        Lines messages;
        Netlist flat = editor::flattenNetlist(n, RailNames{}, messages);
        // Simple paths from k0 through the others: sum over j of 7! / (7 - j)!.
        EXPECT_EQ(flat.top.transistors.size(), 13700u);
    }
}
