// The export of the current context: the module names, the module list over placed groups at any
// depth, instances connected by name or by position, and the copy to the clipboard.
#include "editor/verilog.h"

#include "verilog_fixture.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using verilog_test::Drawing;
using Lines = std::vector<std::string>;

// The inverter module under a name.
std::string inverterModule(const std::string& name) {
    // The text is fixed, so it fits only when the inverter is drawn first in an empty context:
    // mos_2 and mos_3 carry the component indices of the transistors. The ports are counted per
    // kind instead, so the input marker, component 4, is in_1.
    return "module " + name +
           "(out_1, in_1);\n"
           "  output out_1;\n"
           "  input in_1;\n"
           "  supply0 gnd;\n"
           "  supply1 vcc;\n"
           "  pmos mos_2(out_1, vcc, in_1);\n"
           "  nmos mos_3(out_1, gnd, in_1);\n"
           "endmodule\n";
}

// A placement in the current context of a new definition holding an inverter; pin 0 is its input,
// pin 1 its output.
Drawing::Group inverterGroup(Drawing& d, const std::string& name, core::Vec2 pos = {}) {
    const Drawing::Group g = d.newGroup(name, pos);
    // The contents are drawn before rebuildPins runs, because the pins of the placement come from
    // the port markers inside. Callers can then chain d.pin(g.component, 0) and d.pin(g.component,
    // 1) at once.
    d.inverter(*g.contents);
    d.rebuildPins(d.ctx(), g.component);
    return g;
}

// Both switches are set on each call, so no expectation here leans on the defaults of these two
// fields.
VerilogExportUiOptions options(bool submodules, bool delays = false) {
    VerilogExportUiOptions o;
    o.submodules = submodules;
    o.delays = delays;
    return o;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa". Callers end the pattern with "(" or " c_" so that a name is not also counted
// where it is just the start of a longer one.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(VerilogExport, ModuleNames) {
    struct Case {
        std::string name;
        std::uint32_t index;
        std::string module;
    };
    // Each row is a rule for the name after the morl_ prefix: a plain name is kept, a reserved
    // word gets a trailing underscore, an empty name falls back to the index, a space becomes an
    // underscore, and a leading digit gets an underscore in front, which with the prefix makes the
    // double one in morl__9.
    const Case cases[] = {
        {"adder", 0, "morl_adder"},
        {"module", 1, "morl_module_"}, // the legal form of the name, reserved
                                       // word and all
        {"", 3, "morl_group_3"},
        {"a b", 4, "morl_a_b"},
        {"9", 5, "morl__9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupDef def;
        def.name = c.name;
        def.index = c.index;
        EXPECT_EQ(verilogModuleName(def), c.module);
    }
}

TEST(VerilogExport, TwoPlacementsOfOneDefinition) {
    Drawing d;
    // The inverter group is placed, then placed again as a linked duplicate, so two components
    // share one definition and a single module body must serve both.
    const Drawing::Group g = inverterGroup(d, "inv");                           // component 0
    const std::uint32_t second = d.ctx().duplicateLinked(g.component, d.ctx()); // 1
    const std::uint32_t in = d.add(ComponentType::Input, {-256, 0});            // 2
    const std::uint32_t out = d.add(ComponentType::Output, {512, 0});           // 3
    d.chain({d.pin(in, 0), d.pin(g.component, 0)});
    d.chain({d.pin(g.component, 1), d.pin(second, 0)});
    d.chain({d.pin(second, 1), d.pin(out, 0)});
    const VerilogExportResult result = exportVerilog(*d.doc, options(true));
    // Instances are named after their component index, c_0 and c_1. The name wire_4 matches the
    // node numbering of the analysis: 0 and 1 are the rails, 2 and 3 the two ports of main, so the
    // net between the inverters is the first inner one.
    EXPECT_EQ(result.text, inverterModule("morl_inv") + "\n" +
                               "module main(out_1, in_1);\n"
                               "  output out_1;\n"
                               "  input in_1;\n"
                               "  wire wire_4;\n"
                               "  morl_inv c_0(.in_1(in_1), .out_1(wire_4));\n"
                               "  morl_inv c_1(.in_1(wire_4), .out_1(out_1));\n"
                               "endmodule\n");
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.devices, 2);
    // One table belongs to morl_inv and one to main. The keys are the indices of the port markers
    // within the definition's own context, which is how the 4 and 5 below arise.
    EXPECT_EQ(result.ports.size(), 2u);
    EXPECT_EQ(result.ports.at("morl_inv"), (std::map<std::uint32_t, std::string>{{4, "in_1"}, {5, "out_1"}}));
}

TEST(VerilogExport, TwoDefinitionsShareAName) {
    Drawing d;
    const Drawing::Group first = inverterGroup(d, "adder");
    // The second definition holds a single nmos, so its body is told apart from the first's.
    const Drawing::Group other = d.newGroup("adder", {0, 512});
    const std::uint32_t in = d.add(*other.contents, ComponentType::Input);
    const std::uint32_t n = d.add(*other.contents, ComponentType::Nmos);
    const std::uint32_t gnd = d.add(*other.contents, ComponentType::Gnd);
    Drawing::chain(*other.contents,
                   {Drawing::pin(*other.contents, in, 0), Drawing::pin(*other.contents, n, 0)});
    Drawing::chain(*other.contents,
                   {Drawing::pin(*other.contents, gnd, 0), Drawing::pin(*other.contents, n, 1)});
    d.rebuildPins(d.ctx(), other.component);
    // The duplicates are added in the opposite order, so the placements run first, other, other,
    // first. A suffix handed out per placement rather than per definition would show up in the
    // counts below.
    d.ctx().duplicateLinked(other.component, d.ctx());
    d.ctx().duplicateLinked(first.component, d.ctx());

    // The second definition met is written under a suffixed name, and its placements are wired to it.
    const VerilogExportResult result = exportVerilog(*d.doc, options(true));
    // The opening parenthesis ends the name; without it the search for morl_adder would also hit
    // morl_adder_2.
    EXPECT_EQ(occurrences(result.text, "module morl_adder("), 1u);
    EXPECT_EQ(occurrences(result.text, "module morl_adder_2("), 1u);
    // Comparing the whole first module shows that the plain name stayed with the definition met
    // first, the inverter, and did not pass to the one with the single nmos.
    EXPECT_EQ(result.text.substr(0, inverterModule("morl_adder").size()), inverterModule("morl_adder"));
    EXPECT_EQ(result.messages, (Lines{"two groups share the exported module name 'morl_adder'; the second is "
                                      "written as 'morl_adder_2'"}));
    EXPECT_EQ(occurrences(result.text, "  morl_adder c_"), 2u);
    EXPECT_EQ(occurrences(result.text, "  morl_adder_2 c_"), 2u);
}

// The module name made for an unnamed definition gives way, silently, to a definition named so that its
// module takes that name, also when the unnamed one is met first.
TEST(VerilogExport, AMadeModuleNameGivesWayToAGivenOne) {
    Drawing d;
    const Drawing::Group unnamed = inverterGroup(d, "");
    // The name is built to collide: if the unnamed definition has index 0, this one is called
    // group_0, and both would become morl_group_0.
    const Drawing::Group named = inverterGroup(d, "group_" + std::to_string(unnamed.definition), {0, 512});
    const std::string made = "morl_group_" + std::to_string(unnamed.definition);
    const VerilogExportResult result = exportVerilog(*d.doc, options(true));
    EXPECT_EQ(occurrences(result.text, "module " + made + "("), 1u) << result.text;
    EXPECT_EQ(occurrences(result.text, "module " + made + "_2("), 1u) << result.text;
    // The instance lines are checked as well as the module headers, since a renamed module is of
    // use only if its placements refer to the new name.
    EXPECT_EQ(occurrences(result.text, "  " + made + " c_" + std::to_string(named.component)), 1u)
        << result.text;
    EXPECT_EQ(occurrences(result.text, "  " + made + "_2 c_" + std::to_string(unnamed.component)), 1u)
        << result.text;
    // The message is streamed only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(result.messages.empty()) << result.messages.front();
}

TEST(VerilogExport, ModuleNamesInTheFile) {
    Drawing d;
    inverterGroup(d, "module");
    // These two groups stay empty, which gives modules with neither ports nor body.
    for (int i = 0; i < 2; ++i) d.newGroup("x" + std::to_string(i));
    const Drawing::Group unnamed = inverterGroup(d, "");
    // The expected text spells out morl_group_3, so the test stops here if the definitions were
    // numbered differently.
    ASSERT_EQ(unnamed.definition, 3u);
    const VerilogExportResult result = exportVerilog(*d.doc, options(true));
    EXPECT_NE(result.text.find("module morl_module_(out_1, in_1);\n"), std::string::npos);
    EXPECT_NE(result.text.find("module morl_group_3(out_1, in_1);\n"), std::string::npos);
    // Ascending byte order of the names, then main.
    const std::size_t order[] = {result.text.find("module morl_group_3("),
                                 result.text.find("module morl_module_("),
                                 result.text.find("module morl_x0("), result.text.find("module morl_x1("),
                                 result.text.find("module main(")};
    // The definitions were made in the order module, x0, x1, unnamed, so this order can come only
    // from sorting. A missing group module fails too, because npos is greater than any real
    // position; a missing main is caught by the next check.
    for (std::size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]);
    EXPECT_NE(
        result.text.find("module morl_x0();\nendmodule\n\nmodule morl_x1();\nendmodule\n\nmodule main("),
        std::string::npos)
        << "an empty line after each group module, none after main";
    EXPECT_EQ(result.text.back(), '\n');
    EXPECT_NE(result.text.substr(result.text.size() - 2), "\n\n");
}

TEST(VerilogExport, WithoutSubmodulesEveryInstanceIsPositional) {
    Drawing d;
    const Drawing::Group g = inverterGroup(d, "inv");
    const std::uint32_t in = d.add(ComponentType::Input, {-256, 0});
    const std::uint32_t out = d.add(ComponentType::Output, {512, 0});
    d.chain({d.pin(in, 0), d.pin(g.component, 0)});
    d.chain({d.pin(g.component, 1), d.pin(out, 0)});
    const std::uint32_t loose = d.newGroup("empty", {0, 512}).component; // no pins at all

    VerilogExportResult result = exportVerilog(*d.doc, options(false));
    // Without the group modules there are no port names to bind, so the arguments follow the pins
    // of the placement: pin 0 is on in_1 and pin 1 on out_1. A group without pins still gets an
    // instance, with an empty list.
    EXPECT_EQ(result.text, "module main(out_1, in_1);\n"
                           "  output out_1;\n"
                           "  input in_1;\n"
                           "  morl_inv c_0(in_1, out_1);\n"
                           "  morl_empty c_" +
                               std::to_string(loose) +
                               "();\n"
                               "endmodule\n");
    const std::string tail =
        " is connected BY POSITION -- its port names are not known here, so the order is "
        "unchecked";
    EXPECT_EQ(result.messages,
              (Lines{"main: instance c_0 of morl_inv" + tail,
                     "main: instance c_" + std::to_string(loose) + " of morl_empty" + tail}));
    // Only main is written, so only main has a port table.
    EXPECT_EQ(result.ports.size(), 1u);

    // With delays on, the same warning gains a clause, because the delay of a group can't be
    // worked out without its body.
    result = exportVerilog(*d.doc, options(false, true));
    EXPECT_EQ(result.messages[0], "main: instance c_0 of morl_inv" + tail +
                                      ", and it contributes no delay because its body is not in this file");
}

TEST(VerilogExport, NestedGroupsGetModulesAndConnectByName) {
    // "a" holds a placement of "z", which is placed nowhere else. "a" sorts before "z", so when "a" is
    // written the table of "z" must already be known.
    Drawing d;
    const Drawing::Group a = d.newGroup("a");
    Context& inA = *a.contents;
    const std::uint32_t aIn = d.add(inA, ComponentType::Input, {-256, 0});           // 0
    const std::uint32_t aOut = d.add(inA, ComponentType::Output, {512, 0});          // 1
    // This placement is made straight in the contents of "a", so its name and its drawing are
    // reached through the indices the new component holds: group_index for the definition,
    // context_index for the contents.
    const std::uint32_t z = inA.addComponent(ComponentType::Group, {0, 0}, 0, true); // 2
    const std::uint32_t zDef = inA.components[z].group_index;
    d.doc->group_defs[zDef].name = "z";
    d.inverter(*d.doc->contexts[inA.components[z].context_index]);
    // The pins are rebuilt from the inside out. Those of "z" must exist before the chains below
    // can join them, and "a" gets its own once its markers are in place.
    d.rebuildPins(inA, z);
    Drawing::chain(inA, {Drawing::pin(inA, aIn, 0), Drawing::pin(inA, z, 0)});
    Drawing::chain(inA, {Drawing::pin(inA, z, 1), Drawing::pin(inA, aOut, 0)});
    d.rebuildPins(d.ctx(), a.component);
    const std::uint32_t in = d.add(ComponentType::Input, {-256, 0});
    const std::uint32_t out = d.add(ComponentType::Output, {512, 0});
    d.chain({d.pin(in, 0), d.pin(a.component, 0)});
    d.chain({d.pin(a.component, 1), d.pin(out, 0)});

    const VerilogExportResult result = exportVerilog(*d.doc, options(true));
    // In each binding the name after the dot belongs to the module being placed and the one in
    // parentheses to the surrounding module. Component indices restart in each context, hence c_2
    // inside morl_a and c_0 in main.
    EXPECT_EQ(result.text, "module morl_a(out_1, in_1);\n"
                           "  output out_1;\n"
                           "  input in_1;\n"
                           "  morl_z c_2(.in_1(in_1), .out_1(out_1));\n"
                           "endmodule\n"
                           "\n" +
                               inverterModule("morl_z") + "\n" +
                               "module main(out_1, in_1);\n"
                               "  output out_1;\n"
                               "  input in_1;\n"
                               "  morl_a c_0(.in_1(in_1), .out_1(out_1));\n"
                               "endmodule\n");
    EXPECT_TRUE(result.messages.empty());
}

TEST(VerilogExport, IoPinsAreInoutPorts) {
    // A group whose IO pin is driven low through an nmos: an instance binds it like the other pins.
    Drawing d;
    const Drawing::Group g = d.newGroup("bus");
    Context& in = *g.contents;
    const std::uint32_t gnd = d.add(in, ComponentType::Gnd);          // 0
    const std::uint32_t n = d.add(in, ComponentType::Nmos);           // 1
    const std::uint32_t gate = d.add(in, ComponentType::Input);       // 2
    const std::uint32_t line = d.add(in, ComponentType::IO, {0, 64}); // 3
    Drawing::chain(in, {Drawing::pin(in, gnd, 0), Drawing::pin(in, n, 1)});
    Drawing::chain(in, {Drawing::pin(in, gate, 0), Drawing::pin(in, n, 0)});
    Drawing::chain(in, {Drawing::pin(in, line, 0), Drawing::pin(in, n, 2)});
    // The pins follow the component order of the markers, so the input, component 2, becomes pin 0
    // and the IO marker, component 3, pin 1.
    d.rebuildPins(d.ctx(), g.component);
    const std::uint32_t a = d.add(ComponentType::Input, {-256, 0});
    const std::uint32_t bus = d.add(ComponentType::IO, {512, 0});
    d.chain({d.pin(a, 0), d.pin(g.component, 0)});
    d.chain({d.pin(bus, 0), d.pin(g.component, 1)});

    const VerilogExportResult result = exportVerilog(*d.doc, options(true));
    // Pin 1 of the nmos is on ground and so is its source, which leaves io_1 as the drain, written
    // first. No supply1 line appears because no Vcc was drawn.
    EXPECT_EQ(result.text, "module morl_bus(in_1, io_1);\n"
                           "  input in_1;\n"
                           "  inout io_1;\n"
                           "  supply0 gnd;\n"
                           "  nmos mos_1(io_1, gnd, in_1);\n"
                           "endmodule\n"
                           "\n"
                           "module main(in_1, io_1);\n"
                           "  input in_1;\n"
                           "  inout io_1;\n"
                           "  morl_bus c_0(.in_1(in_1), .io_1(io_1));\n"
                           "endmodule\n");
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.ports.at("morl_bus"), (std::map<std::uint32_t, std::string>{{2, "in_1"}, {3, "io_1"}}));
}

TEST(VerilogExport, AGroupPlacedInsideItselfEndsTheDescent) {
    Drawing d;
    const Drawing::Group g = inverterGroup(d, "loop");
    // The second argument is the context that receives the copy, here the group's own contents. If
    // the copy were refused there would be no cycle to test, hence the assertion.
    ASSERT_NE(d.ctx().duplicateLinked(g.component, *g.contents), InvalidIndex);
    const VerilogExportResult result = exportVerilog(*d.doc, options(true));
    // A definition already met must not be descended into again, or the walk over the placements
    // would never end.
    EXPECT_EQ(occurrences(result.text, "module morl_loop("), 1u);
    EXPECT_EQ(occurrences(result.text, "  morl_loop c_"), 2u) << "one in main, one in its own body";
}

TEST(VerilogExport, CurrentContextIsMain) {
    // Inside a placed group the export writes that level as main, with the groups placed below it.
    Drawing d;
    const Drawing::Group g = d.newGroup("outer");
    Context& inner = *g.contents;
    const std::uint32_t nested = inner.addComponent(ComponentType::Group, {0, 0}, 0, true);
    d.doc->group_defs[inner.components[nested].group_index].name = "leaf";
    // Entering the group changes the current context, from which the export starts. The outer
    // group then gets no module of its own, and c_0 is the index of the leaf inside it.
    ASSERT_TRUE(d.doc->enterGroup(d.ctx().components[g.component]));
    const VerilogExportResult result = exportVerilog(*d.doc, options(true));
    EXPECT_EQ(result.text,
              "module morl_leaf();\nendmodule\n\nmodule main();\n  morl_leaf c_0();\nendmodule\n");
}

TEST(VerilogExport, CopyToTheClipboard) {
    Drawing d;
    inverterGroup(d, "inv");
    d.doc->copyVerilogToClipboard(); // no clipboard: nothing happens
    verilog_test::RecordingClipboard clipboard;
    d.doc->clipboard = &clipboard;
    d.doc->copyVerilogToClipboard();
    // The copy takes no options, so this pins down which ones it uses: group modules on, delays
    // off. The two checks after it look at the text itself, for a group module and for the absence
    // of a "#1" delay.
    EXPECT_EQ(clipboard.text, exportVerilog(*d.doc, options(true, false)).text);
    EXPECT_NE(clipboard.text.find("module morl_inv("), std::string::npos);
    EXPECT_EQ(clipboard.text.find("#1"), std::string::npos);
}

} // namespace
} // namespace editor
