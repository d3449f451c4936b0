// The module text of one drawing level: ports, declarations, pulls, switches, delays and their
// summary, net and instance names, the report lines and the counters.
#include "editor/verilog.h"

#include "verilog_fixture.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using verilog_test::Drawing;
using Lines = std::vector<std::string>;

const std::string inverterText = "module main(out_1, in_1);\n"
                                 "  output out_1;\n"
                                 "  input in_1;\n"
                                 "  supply0 gnd;\n"
                                 "  supply1 vcc;\n"
                                 "  pmos mos_2(out_1, vcc, in_1);\n"
                                 "  nmos mos_3(out_1, gnd, in_1);\n"
                                 "endmodule\n";

VerilogExportUiOptions withDelays(bool delays) {
    VerilogExportUiOptions options;
    options.delays = delays;
    return options;
}

TEST(VerilogWriter, Inverter) {
    Drawing d;
    d.inverter();
    VerilogExportResult result;
    EXPECT_EQ(writeVerilogModule(*d.doc, d.ctx(), "main", withDelays(false), result), inverterText);
    EXPECT_EQ(result.devices, 2);
    EXPECT_EQ(result.omitted, 0);
    EXPECT_EQ(result.logicDepth, 1u) << "counted with delays off too";
    EXPECT_EQ(result.deepestStack, 1u);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_TRUE(d.log.lines.empty());
    EXPECT_EQ(result.ports.at("main"), (std::map<std::uint32_t, std::string>{{4, "in_1"}, {5, "out_1"}}));

    VerilogExportResult delayed;
    EXPECT_EQ(writeVerilogModule(*d.doc, d.ctx(), "main", withDelays(true), delayed),
              "module main(out_1, in_1);\n"
              "  output out_1;\n"
              "  input in_1;\n"
              "  supply0 gnd;\n"
              "  supply1 vcc;\n"
              "  pmos #(1) mos_2(out_1, vcc, in_1);  // stage 1\n"
              "  nmos #(1) mos_3(out_1, gnd, in_1);  // stage 1\n"
              "  // morl: logic depth 1 stage, deepest stack 1 switch\n"
              "  // morl: every switch carries #(1), so a device marked \"stage N\" settles at t=N\n"
              "endmodule\n");
    EXPECT_EQ(delayed.devices, 2);
    EXPECT_EQ(delayed.omitted, 0);
    EXPECT_EQ(delayed.logicDepth, 1u);
    EXPECT_EQ(delayed.deepestStack, 1u);
    EXPECT_TRUE(delayed.messages.empty());

    // The counters add up over modules; depth and stack take the largest.
    writeVerilogModule(*d.doc, d.ctx(), "again", withDelays(false), result);
    EXPECT_EQ(result.devices, 4);
    EXPECT_EQ(result.logicDepth, 1u);
    EXPECT_EQ(result.ports.size(), 2u);
}

TEST(VerilogWriter, EmptyContext) {
    Drawing d;
    VerilogExportResult result = exportVerilog(*d.doc, withDelays(false));
    EXPECT_EQ(result.text, "module main();\nendmodule\n");
    EXPECT_EQ(result.ports.count("main"), 1u) << "the entry exists, empty";
    result = exportVerilog(*d.doc, withDelays(true));
    EXPECT_EQ(result.text,
              "module main();\n"
              "  // morl: logic depth 0 stages, deepest stack 0 switches\n"
              "  // morl: every switch carries #(1), so a device marked \"stage N\" settles at t=N\n"
              "endmodule\n");
    EXPECT_TRUE(result.messages.empty());
}

TEST(VerilogWriter, NetNames) {
    enum Net { Supply, Ground, Input, Output };
    struct Case {
        std::vector<std::pair<Net, std::string>> names; // vertex names, in vertex order
        std::string header;                             // the module line
        Lines log;
        // A second marker of this kind (Wire: none) on the net `extraOn`, named `extraName`, at the
        // bottom of the ports.
        ComponentType extraType = ComponentType::Wire;
        Net extraOn = Input;
        std::string extraName = {};
        std::string join = {}; // a line the module must hold
    };
    const Case cases[] = {
        {{{Supply, "VDD"}},
         "module main(out_1, in_1);",
         {"verilog: net 'VDD' is the vcc rail; exported as vcc"}},
        {{{Supply, "Vcc"}}, "module main(out_1, in_1);", {}},
        {{{Ground, "GND"}}, "module main(out_1, in_1);", {}},
        {{{Ground, "ground"}},
         "module main(out_1, in_1);",
         {"verilog: net 'ground' is the gnd rail; exported as gnd"}},
        {{{Output, "gnd"}},
         "module main(gnd_2, in_1);",
         {"verilog: net name 'gnd' is already used; exported as 'gnd_2'"}},
        {{{Output, "y"}, {Input, "a b"}},
         "module main(y, a_b);",
         {"verilog: net 'a b' is not a legal identifier; exported as 'a_b'"}},
        {{{Output, "a_"}}, "module main(a_, in_1);", {}},
        {{{Output, "wire"}},
         "module main(wire_, in_1);",
         {"verilog: net 'wire' is not a legal identifier; exported as 'wire_'"}},
        // A node's own default name is no other's: its user name keeps it.
        {{{Output, "out_1"}}, "module main(out_1, in_1);", {}},
        // A made name gives way to the name the drawing gives another net, without a word.
        {{{Output, "in-1"}},
         "module main(in_1, in_1_2);",
         {"verilog: net 'in-1' is not a legal identifier; exported as 'in_1'"}},
        // Two nets named alike: the lower node keeps the name.
        {{{Input, "x"}, {Output, "x"}},
         "module main(x_2, x);",
         {"verilog: net name 'x' is already used; exported as 'x_2'"}},
        // An output that is also an input (".inputs a" and ".outputs a y") keeps its port under a free
        // name, joined to the input's net; so does an input drawn on an output's net, the input keeping
        // the name. A third port on a net is joined as well.
        {{{Input, "a"}},
         "module main(out_1, a_2, a);",
         {"verilog: output 'a' shares its net with input 'a'; written as 'a_2' and joined to it"},
         ComponentType::Output,
         Input,
         "a",
         "  tran join_4(a_2, a);"},
        {{{Output, "y"}},
         "module main(y_2, in_1, y);",
         {"verilog: output 'y' shares its net with input 'y'; written as 'y_2' and joined to it"},
         ComponentType::Input,
         Output,
         "y",
         "  tran join_4(y, y_2);"},
        {{{Input, "a"}},
         "module main(out_1, a, in_2);",
         {"verilog: input 'in_2' shares its net with input 'a'; written as 'in_2' and joined to it"},
         ComponentType::Input,
         Input,
         "",
         "  tran join_4(in_2, a);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Drawing d;
        d.inverter();
        const std::uint32_t vertexOf[] = {d.pin(0, 0), d.pin(1, 0), d.pin(4, 0), d.pin(5, 0)};
        // Each name on a new wire vertex hung on the net, so the vertex order is the list order.
        for (const auto& [net, name] : c.names) {
            const std::uint32_t v = d.ctx().addVertex();
            d.ctx().vertices[v].name = name;
            d.chain({vertexOf[net], v});
        }
        if (c.extraType != ComponentType::Wire) {
            const std::uint32_t extra = d.add(c.extraType, {192, 256});
            d.ctx().components[extra].name = c.extraName;
            d.chain({vertexOf[c.extraOn], d.pin(extra, 0)});
        }
        const VerilogExportResult result = exportVerilog(*d.doc, withDelays(false));
        EXPECT_EQ(result.text.substr(0, result.text.find('\n')), c.header);
        EXPECT_EQ(d.log.lines, c.log);
        if (!c.join.empty()) {
            EXPECT_NE(result.text.find(c.join + "\n"), std::string::npos) << result.text;
        }
    }
}

TEST(VerilogWriter, InnerNetNamedLikeARail) {
    // A second nmos from ground to an inner net named "gnd".
    Drawing d;
    d.inverter();
    const std::uint32_t n = d.add(ComponentType::Nmos, {320, 192});
    d.chain({d.pin(n, 0), d.pin(4, 0)});
    d.chain({d.pin(n, 1), d.pin(1, 0)});
    d.ctx().vertices[d.pin(n, 2)].name = "gnd";
    const VerilogExportResult result = exportVerilog(*d.doc, withDelays(false));
    EXPECT_NE(result.text.find("  wire gnd_2;\n"), std::string::npos) << result.text;
    EXPECT_NE(result.text.find("  nmos mos_6(gnd_2, gnd, in_1);\n"), std::string::npos) << result.text;
    EXPECT_EQ(d.log.lines, (Lines{"verilog: net name 'gnd' is already used; exported as 'gnd_2'"}));
}

TEST(VerilogWriter, TheLowestNamedVertexNamesTheNet) {
    Drawing d;
    const std::uint32_t out = d.inverter();
    d.ctx().vertices[out].name = "late"; // the Output's pin was made after the transistors' pins
    d.ctx().vertices[d.pin(3, 2)].name = "early";
    const VerilogExportResult result = exportVerilog(*d.doc, withDelays(false));
    EXPECT_NE(result.text.find("module main(early, in_1);"), std::string::npos);
    EXPECT_NE(result.text.find("nmos mos_3(early, gnd, in_1);"), std::string::npos);
}

TEST(VerilogWriter, DeviceNames) {
    Drawing d;
    Context& c = d.ctx();
    const std::uint32_t a = d.add(ComponentType::Nmos); // 0
    const std::uint32_t b = d.add(ComponentType::Pmos); // 1
    const std::uint32_t e = d.add(ComponentType::Nmos); // 2
    const std::uint32_t f = d.add(ComponentType::Nmos); // 3
    d.add(ComponentType::Input);                        // 4: no instance name
    const std::uint32_t g = d.newGroup("").component;   // 5
    const std::uint32_t h = d.newGroup("").component;   // 6
    c.components[a].name = "t 1";
    c.components[b].name = "t_1";
    c.components[f].name = "t9";
    c.components[h].name = "u";
    const std::map<std::uint32_t, std::string> names = verilogDeviceNames(c);
    EXPECT_EQ(names, (std::map<std::uint32_t, std::string>{
                         {a, "t_1_0"}, {b, "t_1_1"}, {e, "mos_2"}, {f, "t9"}, {g, "c_5"}, {h, "u"}}));
    EXPECT_EQ(nameOr(names, a, "mos_"), "t_1_0");
    EXPECT_EQ(nameOr(names, 4, "mos_"), "mos_4");
    EXPECT_EQ(nameOr(names, 4294967295u, "c_"), "c_4294967295");
}

// A device the drawing names like the name a device is made ("mos_" and its index) keeps it; the made
// one gives way, without a word.
TEST(VerilogWriter, AMadeDeviceNameGivesWayToTheDrawings) {
    Drawing d;
    d.inverter();
    d.ctx().components[3].name = "mos_2"; // the nmos, named like the unnamed pmos's made name
    const VerilogExportResult result = exportVerilog(*d.doc, withDelays(false));
    EXPECT_NE(result.text.find("  pmos mos_2_2(out_1, vcc, in_1);\n"), std::string::npos) << result.text;
    EXPECT_NE(result.text.find("  nmos mos_2(out_1, gnd, in_1);\n"), std::string::npos) << result.text;
    EXPECT_EQ(d.log.lines, Lines{});
}

TEST(VerilogWriter, ToDecimal) {
    EXPECT_EQ(toDecimal(0), "0");
    EXPECT_EQ(toDecimal(1234567), "1234567");
    EXPECT_EQ(toDecimal(4294967295u), "4294967295");
}

TEST(VerilogWriter, InstanceNamesNeverCollide) {
    // The nets, pulls and switches share one name space in a module: a taken name gets a suffix as a
    // net name does. A made name gives way to the names the drawing gives, silently; a name the drawing
    // gives that changes is logged.
    Drawing d;
    d.inverter();
    Context& c = d.ctx();
    const std::uint32_t up = d.add(ComponentType::VccR); // 6, on the input net: node 2
    d.chain({d.pin(up, 0), d.pin(4, 0)});
    c.vertices[d.pin(4, 0)].name = "plu_2";             // the input net takes the pull's name
    c.components[2].name = "out_1";                     // the pmos takes a net's name
    const std::uint32_t n = d.add(ComponentType::Nmos); // 7: beside the inverter's nmos
    d.chain({d.pin(n, 0), d.pin(4, 0)});
    d.chain({d.pin(n, 1), d.pin(1, 0)});
    d.chain({d.pin(n, 2), d.pin(5, 0)});
    c.components[3].name = "x_7"; // the name the two below get from their duplicate suffix
    c.components[n].name = "x";
    const std::uint32_t m = d.add(ComponentType::Nmos); // 8
    d.chain({d.pin(m, 0), d.pin(4, 0)});
    d.chain({d.pin(m, 1), d.pin(1, 0)});
    d.chain({d.pin(m, 2), d.pin(5, 0)});
    c.components[m].name = "x";
    const VerilogExportResult result = exportVerilog(*d.doc, withDelays(false));
    EXPECT_EQ(result.text, "module main(out_1_2, plu_2);\n"
                           "  output out_1_2;\n"
                           "  input plu_2;\n"
                           "  supply0 gnd;\n"
                           "  supply1 vcc;\n"
                           "  pullup plu_2_2(plu_2);\n"
                           "  pmos out_1(out_1_2, vcc, plu_2);\n"
                           "  nmos x_7(out_1_2, gnd, plu_2);\n"
                           "  nmos x_7_2(out_1_2, gnd, plu_2);\n"
                           "  nmos x_8(out_1_2, gnd, plu_2);\n"
                           "endmodule\n");
    EXPECT_EQ(d.log.lines, (Lines{"verilog: device 'x' is exported as 'x_7_2'",
                                  "verilog: device 'x' is exported as 'x_8'"}));
}

TEST(VerilogWriter, Pulls) {
    // Both pulls on the input net, which only gates: the switches keep their orientation.
    Drawing d;
    d.inverter();
    for (const ComponentType type : {ComponentType::GndR, ComponentType::VccR}) {
        d.chain({d.pin(d.add(type), 0), d.pin(4, 0)});
    }
    VerilogExportResult result = exportVerilog(*d.doc, withDelays(false));
    EXPECT_NE(result.text.find("  supply1 vcc;\n"
                               "  pullup plu_2(in_1);\n"
                               "  pulldown pld_2(in_1);\n"
                               "  pmos mos_2(out_1, vcc, in_1);\n"),
              std::string::npos)
        << result.text;
    EXPECT_TRUE(result.messages.empty());
    result = exportVerilog(*d.doc, withDelays(true));
    EXPECT_EQ(result.messages, (Lines{"main: 2 pull-up/pull-down loads carry no delay -- Verilog pull gates "
                                      "cannot take one, so the edges they drive are untimed"}));
    EXPECT_NE(result.text.find("  pullup plu_2(in_1);\n"), std::string::npos) << "never a delay on a pull";
}

TEST(VerilogWriter, OmittedTransistors) {
    // Seven switches between two inputs: their channels are reached from no rail, and either input may
    // drive the other through them, so they are written both ways.
    Drawing d;
    Context& c = d.ctx();
    const std::uint32_t a = d.add(ComponentType::Input, {0, 0});
    const std::uint32_t b = d.add(ComponentType::Input, {0, 64});
    for (int i = 0; i < 7; ++i) {
        const std::uint32_t t = d.add(i % 2 ? ComponentType::Pmos : ComponentType::Nmos);
        d.chain({d.pin(a, 0), d.pin(t, 0)});
        d.chain({d.pin(a, 0), d.pin(t, 1)});
        d.chain({d.pin(b, 0), d.pin(t, 2)});
    }
    // An eighth switch whose gate vertex is a free slot: on no net.
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t broken = d.add(ComponentType::Nmos);
    d.chain({d.pin(gnd, 0), d.pin(broken, 1)});
    c.vertices[d.pin(broken, 0)]._index = InvalidIndex;

    const VerilogExportResult result = exportVerilog(*d.doc, withDelays(false));
    EXPECT_EQ(result.text,
              "module main(in_1, in_2);\n"
              "  input in_1;\n"
              "  input in_2;\n"
              "  supply0 gnd;\n"
              "  wire wire_4;\n"
              "  tranif1 mos_2(in_2, in_1, in_1);\n"
              "  tranif0 mos_3(in_2, in_1, in_1);\n"
              "  tranif1 mos_4(in_2, in_1, in_1);\n"
              "  tranif0 mos_5(in_2, in_1, in_1);\n"
              "  tranif1 mos_6(in_2, in_1, in_1);\n"
              "  tranif0 mos_7(in_2, in_1, in_1);\n"
              "  tranif1 mos_8(in_2, in_1, in_1);\n"
              "  // morl: nmos mos_10 omitted -- a terminal is on no net\n"
              "  // morl: 1 of 8 transistors omitted -- this module does not describe the circuit\n"
              "endmodule\n");
    EXPECT_EQ(result.omitted, 1);
    EXPECT_EQ(result.devices, 7);
    EXPECT_EQ(result.messages, (Lines{"main: 1 of 8 transistors omitted (component 10)"}));
}

TEST(VerilogWriter, SevenOmittedListSixAndOneMore) {
    Drawing d;
    const std::uint32_t a = d.add(ComponentType::Input);
    for (int i = 0; i < 7; ++i) {
        const std::uint32_t t = d.add(ComponentType::Nmos);
        d.chain({d.pin(a, 0), d.pin(t, 1)});
        d.ctx().vertices[d.pin(t, 0)]._index = InvalidIndex;
    }
    const VerilogExportResult result = exportVerilog(*d.doc, withDelays(false));
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0], "main: 7 of 7 transistors omitted (component 1, component 2, component 3, "
                                  "component 4, component 5, component 6, ... and 1 more)");
}

// An inverter between its own rails: (gate vertex, output vertex).
std::pair<std::uint32_t, std::uint32_t> bareInverter(Drawing& d, core::Vec2 at) {
    const std::uint32_t vcc = d.add(ComponentType::Vcc, at);
    const std::uint32_t gnd = d.add(ComponentType::Gnd, at + core::Vec2(0, 256));
    const std::uint32_t p = d.add(ComponentType::Pmos, at + core::Vec2(64, 64));
    const std::uint32_t n = d.add(ComponentType::Nmos, at + core::Vec2(64, 192));
    d.chain({d.pin(vcc, 0), d.pin(p, 1)});
    d.chain({d.pin(gnd, 0), d.pin(n, 1)});
    d.chain({d.pin(p, 2), d.pin(n, 2)});
    d.chain({d.pin(p, 0), d.pin(n, 0)});
    return {d.pin(n, 0), d.pin(n, 2)};
}

void ring(Drawing& d, core::Vec2 at, std::uint32_t outputMarker) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inverters;
    for (int i = 0; i < 3; ++i) inverters.push_back(bareInverter(d, at + core::Vec2(512.0f * float(i), 0)));
    for (int i = 0; i < 3; ++i) d.chain({inverters[i].second, inverters[(i + 1) % 3].first});
    d.chain({inverters[0].second, d.pin(outputMarker, 0)});
}

TEST(VerilogWriter, FeedbackWithDelays) {
    Drawing d;
    ring(d, {0, 0}, d.add(ComponentType::Output, {0, -64}));
    VerilogExportResult result = exportVerilog(*d.doc, withDelays(true));
    EXPECT_NE(result.text.find("  pmos #(1) mos_3(out_1, vcc, wire_"), std::string::npos) << result.text;
    EXPECT_EQ(std::count(result.text.begin(), result.text.end(), '\n'), 15) << result.text;
    std::size_t unknown = 0;
    for (std::size_t at = 0;
         (at = result.text.find("  // stage unknown (feedback)\n", at)) != std::string::npos; ++at) {
        ++unknown;
    }
    EXPECT_EQ(unknown, 6u);
    EXPECT_NE(
        result.text.find("  // morl: logic depth not determinable -- every path to an output runs through "
                         "feedback\n  // morl: every switch carries #(1)"),
        std::string::npos);
    EXPECT_EQ(result.messages,
              (Lines{"main: 6 devices are in feedback loops and have no gate stage -- the delays "
                     "on them are still correct, only unlabelled"}));
    EXPECT_EQ(result.logicDepth, 0u);

    // With a second output behind one gate stage, the depth is known and the ring is left out of it.
    Drawing e;
    ring(e, {0, 0}, e.add(ComponentType::Output, {0, -64}));
    const auto inverter = bareInverter(e, {0, 1024});
    e.chain({inverter.first, e.pin(e.add(ComponentType::Input, {-64, 1024}), 0)});
    e.chain({inverter.second, e.pin(e.add(ComponentType::Output, {1024, 1024}), 0)});
    result = exportVerilog(*e.doc, withDelays(true));
    EXPECT_NE(
        result.text.find("  // morl: logic depth 1 stage (excluding 6 devices in feedback loops), deepest "
                         "stack 1 switch\n"),
        std::string::npos)
        << result.text;
    EXPECT_EQ(result.logicDepth, 1u);

    // Without delays there are no stage comments and no report lines.
    result = exportVerilog(*e.doc, withDelays(false));
    EXPECT_EQ(result.text.find("stage"), std::string::npos);
    EXPECT_TRUE(result.messages.empty());
}

TEST(VerilogWriter, SingularFeedbackReport) {
    // One nmos whose gate is its own drain, on a pulled-up output: a one-device loop.
    Drawing d;
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t n = d.add(ComponentType::Nmos);
    const std::uint32_t up = d.add(ComponentType::VccR);
    const std::uint32_t out = d.add(ComponentType::Output);
    d.chain({d.pin(gnd, 0), d.pin(n, 2)});
    d.hub({d.pin(n, 0), d.pin(n, 1), d.pin(up, 0), d.pin(out, 0)});
    const VerilogExportResult result = exportVerilog(*d.doc, withDelays(true));
    EXPECT_NE(result.text.find("  nmos #(1) mos_1(out_1, gnd, out_1);  // stage unknown (feedback)\n"),
              std::string::npos)
        << result.text;
    EXPECT_NE(result.text.find("  // morl: logic depth not determinable"), std::string::npos);
    EXPECT_EQ(
        result.messages,
        (Lines{"main: 1 device is in feedback loops and has no gate stage -- the delays on it are still "
               "correct, only unlabelled",
               "main: 1 pull-up/pull-down load carry no delay -- Verilog pull gates cannot take one, so the "
               "edges they drive are untimed"}));
}

TEST(VerilogWriter, DeepestStack) {
    // A three-high nmos stack under a pulled-up output: three switches from ground, none from the supply
    // but the pull itself.
    Drawing d;
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t up = d.add(ComponentType::VccR);
    const std::uint32_t out = d.add(ComponentType::Output);
    const std::uint32_t in = d.add(ComponentType::Input);
    std::uint32_t below = d.pin(gnd, 0);
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t t = d.add(ComponentType::Nmos);
        d.chain({d.pin(in, 0), d.pin(t, 0)});
        d.chain({below, d.pin(t, 2)});
        below = d.pin(t, 1);
    }
    d.hub({below, d.pin(up, 0), d.pin(out, 0)});
    const VerilogExportResult result = exportVerilog(*d.doc, withDelays(true));
    EXPECT_EQ(result.deepestStack, 3u);
    EXPECT_NE(result.text.find("logic depth 1 stage, deepest stack 3 switches\n"), std::string::npos);
}

TEST(VerilogWriter, BrokenDrawingEndsTheExport) {
    Drawing d;
    d.inverter();
    d.ctx().vertices[d.pin(4, 0)].name = "a b"; // logged before the writer fails
    d.ctx().components[d.add(ComponentType::Nmos)].connected.pop_back();
    EXPECT_THROW(exportVerilog(*d.doc, withDelays(false)), std::out_of_range);
    EXPECT_TRUE(d.log.lines.empty()) << "the analysis fails before any name is looked at";

    Drawing e;
    e.inverter();
    e.ctx().vertices[e.pin(4, 0)].name = "a b";
    const std::uint32_t g = e.newGroup("g").component;
    e.ctx().components[g].group_index = 99;
    VerilogExportUiOptions options;
    options.submodules = false;
    EXPECT_THROW(exportVerilog(*e.doc, options), std::out_of_range);
    EXPECT_EQ(e.log.lines.size(), 1u) << "lines already logged stay";
}

} // namespace
} // namespace editor
