// The netlist writer: column layout, refused names, files, and reading back what was written.
#include "morl/netlist/writer.h"

#include "morl/netlist/reader.h"

#include "core/files.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using namespace morl::netlist;

namespace {

std::string dataFile(const std::string& name) {
    return core::readFile(QUORREL_TEST_DATA "/netlist/" + name);
}

// The WriteError text of writing `n`, or "" when it writes.
std::string errorOf(const Netlist& n) {
    try {
        writeText(n);
    } catch (const WriteError& e) {
        return e.what();
    }
    return std::string();
}

Netlist named(const std::string& circuit) {
    Netlist n;
    n.circuitName = circuit;
    return n;
}

} // namespace

TEST(NetlistWriter, Inverter) {
    Netlist n = readText(".circuit inv\n.inputs a\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n");
    EXPECT_EQ(writeText(n), ".circuit inv\n"
                            ".inputs  a\n"
                            ".outputs y\n"
                            ".node    y pullup\n"
                            "\n"
                            "nmos t1 a y gnd\n");
}

TEST(NetlistWriter, Layout) {
    EXPECT_EQ(writeText(named("c")), ".circuit c\n");

    Netlist n = named("c");
    n.top.inputs = {"a", "b", "c"};
    n.top.pulls["w"] = Pull{};
    n.top.transistors = {{"t1", TransistorKind::nmos, "a", "out", "gnd", false},
                         {"t22", TransistorKind::pmos, "a", "vcc", "out", true}};
    n.top.layout.placements = {{"t1", 0, 0, 0}, {"t22", 10, -5, 1}};
    n.top.layout.vias = {{"out", WirePoint("t1", 2)}, {"gnd", WirePoint(1.5f, 2)}};
    NamedDefinition def{"cell", {}};
    def.body.io = {"p"};
    n.definitions.push_back(def);
    // Vias without wires: the blank line of the wires section and the one of the vias.
    EXPECT_EQ(writeText(n), ".circuit c\n"
                            "\n"
                            ".def cell\n"
                            "    .io      p\n"
                            ".end\n"
                            "\n"
                            ".inputs  a b c\n"
                            ".node    w\n"
                            "\n"
                            "nmos t1  a out gnd\n"
                            "pmos t22 a vcc out ignore\n"
                            "\n"
                            ".at      t1   0  0\n"
                            ".at      t22 10 -5  r90\n"
                            "\n"
                            "\n"
                            ".via     out t1.2\n"
                            ".via     gnd 1.5   2\n");
}

TEST(NetlistWriter, RefusedNames) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    auto with = [](auto change) {
        Netlist n = named("c");
        change(n);
        return errorOf(n);
    };
    struct Case {
        std::string what;
        std::string expected;
    } cases[] = {
        {errorOf(named("")), "cannot write circuit name '': a name may not be empty"},
        {with([](Netlist& n) { n.top.inputs = {"a b"}; }),
         "cannot write input node 'a b': a name may not contain whitespace or a comment marker"},
        {with([](Netlist& n) { n.top.outputs = {"a//b"}; }),
         "cannot write output node 'a//b': a name may not contain whitespace or a comment marker"},
        {with([](Netlist& n) { n.top.io = {"x#1"}; }),
         "cannot write io node 'x#1': a name may not contain whitespace or a comment marker"},
        {with([](Netlist& n) { n.top.pulls[""] = Pull{}; }), "cannot write node '': a name may not be empty"},
        {with([](Netlist& n) {
             n.definitions = {{"d\te", {}}};
         }),
         "cannot write definition name 'd\te': a name may not contain whitespace or a comment marker"},
        // Names are tested in writing order: name, gate, c1, c2; instance name, definition, nets.
        {with([](Netlist& n) {
             n.top.transistors = {{"", TransistorKind::nmos, "", "", "", false}};
         }),
         "cannot write transistor name '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.transistors = {{"t", TransistorKind::nmos, "", "", "", false}};
         }),
         "cannot write gate node '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.transistors = {{"t", TransistorKind::nmos, "g", "a", "", false}};
         }),
         "cannot write channel node '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.instances = {{"", "", {""}, false}};
         }),
         "cannot write instance name '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.instances = {{"x", "", {""}, false}};
         }),
         "cannot write definition name '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.instances = {{"x", "d", {"a", ""}, false}};
         }),
         "cannot write bound net '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.layout.placements = {{"", 0, 0, 0}};
         }),
         "cannot write placed device '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.layout.pins = {{"", 0, 0, 0}};
         }),
         "cannot write placed port node '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.layout.wires = {{"", "", {}}};
         }),
         "cannot write wired net '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.layout.wires = {{"w", "m 1", {}}};
         }),
         "cannot write wire layer 'm 1': a name may not contain whitespace or a comment marker"},
        {with([](Netlist& n) {
             n.top.layout.wires = {{"w", "3", {}}};
         }),
         "cannot write layer name '3': it would read back as a point"},
        {with([](Netlist& n) {
             n.top.layout.wires = {{"w", "m.1", {}}};
         }),
         "cannot write layer name 'm.1': it would read back as a point"},
        {with([](Netlist& n) {
             n.top.layout.wires = {{"w", "", {WirePoint("", 1)}}};
         }),
         "cannot write pin reference device '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.layout.wires = {{"w", "", {WirePoint("1", 2)}}};
         }),
         "cannot write pin reference '1.2': it would read back as a coordinate"},
        {with([](Netlist& n) {
             n.top.layout.vias = {{"", WirePoint(0, 0)}};
         }),
         "cannot write via net '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.layout.vias = {{"v", WirePoint("0x1", 8)}};
         }),
         "cannot write pin reference '0x1.8': it would read back as a coordinate"},
        // Coordinates whose text would not read back as the same number: "inf" is no number to the
        // reader, and a NaN equals nothing. Tested after the name, x before y.
        {with([](Netlist& n) {
             n.top.layout.placements = {{"q", inf, 0, 0}};
         }),
         "cannot write coordinate 'inf': it would not read back as the same number"},
        {with([](Netlist& n) {
             n.top.layout.pins = {{"p", 0, -nan, 0}};
         }),
         "cannot write coordinate '-nan': it would not read back as the same number"},
        {with([](Netlist& n) {
             n.top.layout.placements = {{"", nan, 0, 0}};
         }),
         "cannot write placed device '': a name may not be empty"},
        {with([](Netlist& n) {
             n.top.layout.wires = {{"w", "", {WirePoint(1, 2), WirePoint(nan, inf)}}};
         }),
         "cannot write coordinate 'nan': it would not read back as the same number"},
        {with([](Netlist& n) {
             n.top.layout.vias = {{"v", WirePoint(0, inf)}};
         }),
         "cannot write coordinate 'inf': it would not read back as the same number"},
        // Instances the reader would bind differently: a first net holding '=' reads as a named
        // binding, and nets must match the definition's ports (when the definition is in the netlist).
        {with([](Netlist& n) {
             n.top.instances = {{"u", "d", {"x=y", "z"}, false}};
         }),
         "cannot write bound net 'x=y': as the first net of instance 'u' it would read back as a named "
         "binding"},
        {with([](Netlist& n) {
             n.definitions = {{"d", {}}};
             n.definitions[0].body.inputs = {"a", "b"};
             n.top.instances = {{"u", "d", {"n"}, false}};
         }),
         "cannot write instance 'u': 'd' has 2 ports, 1 given"},
        {with([](Netlist& n) {
             n.definitions = {{"d", {}}};
             n.definitions[0].body.io = {"a"};
             n.top.instances = {{"u", "d", {"n", "m"}, false}};
         }),
         "cannot write instance 'u': 'd' has 1 port, 2 given"},
        // A line starting with '.' is a directive to the reader, and instance lines start with the
        // definition's name: ".def .at" would turn every instance into a placement.
        {with([](Netlist& n) {
             n.definitions = {{".at", {}}};
             n.definitions[0].body.io = {"p", "q"};
             n.top.instances = {{"x1", ".at", {"1", "2"}, false}};
         }),
         "cannot write definition '.at': a name starting with '.' reads back as a directive"},
        {with([](Netlist& n) {
             n.top.instances = {{"u", ".cell", {}, false}};
         }),
         "cannot write definition '.cell': a name starting with '.' reads back as a directive"},
        // Definitions come before the top level.
        {with([](Netlist& n) {
             n.top.inputs = {""};
             n.definitions = {{"d", {}}};
             n.definitions[0].body.outputs = {"o o"};
         }),
         "cannot write output node 'o o': a name may not contain whitespace or a comment marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.what, c.expected);
    }
}

TEST(NetlistWriter, ValidNames) {
    for (const char* name : {"a", "a/b", "/", "x=y", "\xC3\xA9", "\x01", "q1.2", "3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isValidName(name));
        EXPECT_NO_THROW(requireValidName(name, "node"));
    }
    for (const char* name : {"", "a b", "a\tb", "a\nb", "a\vb", "a\fb", "a\rb", "#", "a//b", "//"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isValidName(name));
        EXPECT_THROW(requireValidName(name, "node"), WriteError);
    }
}

// What the reader refuses but the writer does not judge: counts, references and definition order.
TEST(NetlistWriter, WritesWithoutJudging) {
    Netlist n = named("c");
    n.definitions = {{"NMOS", {}}, {"later", {}}};
    n.definitions[0].body.instances = {{"x", "later", {}, false}};
    n.top.layout.wires = {{"w", "", {WirePoint(1, 2)}}};
    std::string text;
    ASSERT_NO_THROW(text = writeText(n));
    EXPECT_THROW(readText(text), ParseError);
}

TEST(NetlistWriter, RoundTrip) {
    const Netlist n = readText(dataFile("layout_in.netlist"));
    // The fixture holds every statement: a definition, named bindings, placements with and without a
    // rotation, pins, wires with and without a layer, vias.
    ASSERT_EQ(n.definitions.size(), 1u);
    ASSERT_EQ(n.top.instances.size(), 2u);
    EXPECT_EQ(n.top.instances[0].nets, (std::vector<std::string>{"in1", "in2", "n"}));
    EXPECT_FALSE(n.definitions[0].body.layout.empty());
    EXPECT_EQ(n.top.layout.wires.size(), 3u);
    EXPECT_EQ(n.top.layout.wires[1].layer, "");
    EXPECT_EQ(n.top.layout.vias.size(), 2u);

    const std::string golden = dataFile("layout_out.netlist");
    EXPECT_EQ(writeText(n), golden);
    EXPECT_EQ(readText(writeText(n)), n);
    EXPECT_EQ(writeText(readText(golden)), golden);

    // The reader takes "+inf" and "+nan"; the writer refuses them rather than write "inf" or "nan",
    // which would not read back.
    EXPECT_THROW(writeText(readText(".circuit c\n.at q +inf 0\n")), WriteError);
    EXPECT_THROW(writeText(readText(".circuit c\n.wire w 0 +nan q.1\n")), WriteError);
    // An instance of the open definition, read before its last port: it reads, but would not read back
    // from what the writer writes.
    EXPECT_THROW(writeText(readText(".circuit c\n.def d\n.inputs a\nd self n\n.outputs y\n.end\n")),
                 WriteError);
    EXPECT_EQ(writeText(readText(".circuit c\n.def d\n.inputs a b\n.end\nd u n a=x\n")),
              ".circuit c\n\n.def d\n    .inputs  a b\n.end\n\n\nd u n a=x\n");
    // A first net holding '=' is written as the named binding it would read back as; where the ports
    // cannot be bound by name (a port holding '=', a port listed twice and bound to two nets), the
    // instance is refused.
    const struct {
        const char* text;
        const char* firstNet; // put in place of the instance's first net when not null
        const char* written;  // null: refused
    } firstNets[] = {
        {".circuit c\n.def d\n.inputs a\n.end\nd u a=x=y\n", nullptr, "d u a=x=y\n"},
        {".circuit c\n.def d\n.inputs a b\n.io a\n.end\nd u b=n a=x=y ignore\n", nullptr,
         "d u a=x=y b=n ignore\n"},
        {".circuit c\n.def d\n.inputs a b\n.io a\n.end\nd u n m n\n", "x=y", nullptr},
        {".circuit c\n.def d\n.inputs p=q\n.end\nd u n\n", "x=y", nullptr},
    };
    for (const auto& c : firstNets) {
        SCOPED_TRACE(c.text);
        Netlist read = readText(c.text);
        if (c.firstNet != nullptr) read.top.instances[0].nets[0] = c.firstNet;
        if (c.written == nullptr) {
            EXPECT_THROW(writeText(read), WriteError);
            continue;
        }
        const std::string text = writeText(read);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        EXPECT_EQ(readText(text), read);
    }

    // The reader takes a definition named ".at"; written, its instance would read back as a placement.
    EXPECT_THROW(writeText(readText(".circuit c\n.def .at\n.io p q\n.end\n")), WriteError);
    // Device names come second on their lines, where a leading '.' is an ordinary byte.
    const Netlist dotted = readText(".circuit c\n.def d\n.io p\n.end\nnmos .t a b c\nd .u n\n.at .t 1 2\n");
    EXPECT_EQ(readText(writeText(dotted)), dotted);
}

// Numbers of every kind read back as the same float.
TEST(NetlistWriter, NumbersReadBack) {
    Netlist n = named("c");
    const float values[] = {0.1f,   -0.0f,      1.0f / 3, 1e-7f, 123456789.0f, 3.4e38f, -1.17549435e-38f,
                            1e-45f, 16777217.0f};
    for (float v : values) {
        n.top.layout.placements.push_back({"q", v, -v, 2});
        n.top.layout.wires.push_back({"w", "", {WirePoint(v, v), WirePoint("q", 1)}});
    }
    // Minus infinity is written "-inf", which reads back; plus infinity and NaN are refused (RefusedNames).
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    n.top.layout.pins.push_back({"p", minusInfinity, 0, 0});
    n.top.layout.vias.push_back({"v", WirePoint(1, minusInfinity)});
    EXPECT_EQ(readText(writeText(n)), n);
}

TEST(NetlistWriter, StreamsAndFiles) {
    Netlist n = readText(dataFile("layout_in.netlist"));
    std::ostringstream out;
    writeStream(out, n);
    EXPECT_EQ(out.str(), writeText(n));

    test_support::TempDir dir;
    const std::string path = dir.file("out.netlist");
    writeFile(n, path);
    EXPECT_EQ(core::readFile(path), writeText(n));
    EXPECT_EQ(readFile(path), n);

    // A name error is raised before the file is touched.
    Netlist bad = n;
    bad.top.inputs.push_back("two words");
    EXPECT_THROW(writeFile(bad, path), WriteError);
    EXPECT_EQ(core::readFile(path), writeText(n));

    const std::string nowhere = dir.file("no/such/folder.netlist");
    try {
        writeFile(n, nowhere);
        FAIL() << "no error";
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open netlist file '" + nowhere + "' for writing");
    }
}
