// Which driven inputs the circuit drives itself (pins), and when a pin takes its group's value: after
// every source and every input that only gates has switched, so that no order of the inputs or of
// the transistor lines shows a pin its group as the old switches left it. Races are the exception the
// README names: two nodes released in one step, each able to pull the other down, settle either way,
// and the order of the lines decides which.
#include "morl/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each step's outputs as digits, steps separated by spaces, and a note per step that did not settle.
std::string outputsOf(const std::string& netlist, const std::string& signals) {
    const morl::HeadlessRun r = morl::simulateHeadless(netlist, signals);
    EXPECT_TRUE(r.succeeded) << r.error;
    std::string text;
    for (std::uint32_t step = 0; step < r.table.steps; ++step) {
        if (step != 0) text += ' ';
        for (std::uint32_t o = 0; o < r.table.outputs; ++o)
            text += static_cast<char>('0' + r.table.output(step, o));
    }
    for (const std::string& m : r.messages) text += "\n" + m;
    return text;
}

// A circuit whose inputs are listed in `order` (a permutation of `inputs`), with each step's input
// columns moved to match.
struct OrderedCircuit {
    std::vector<std::string> inputs;
    std::string outputs;
    std::vector<std::string> lines;
    std::vector<std::string> steps; // one digit per input of `inputs`, in its order

    std::string run(const std::vector<std::size_t>& order, bool linesReversed) const {
        std::string netlist = ".circuit c\n.inputs";
        for (const std::size_t i : order) netlist += " " + inputs[i];
        netlist += "\n.outputs " + outputs + "\n";
        std::vector<std::string> body = lines;
        if (linesReversed) std::reverse(body.begin(), body.end());
        for (const std::string& line : body) netlist += line + "\n";
        std::string signals;
        for (const std::string& step : steps) {
            for (const std::size_t i : order) signals += step[i];
            signals += "\n";
        }
        return outputsOf(netlist, signals);
    }
};

struct OrderCase {
    const char* what;
    OrderedCircuit circuit;
    const char* expected;
};

// In step 2 `en` joins the pin `p` to ground through an always-on switch: p's group holds ground,
// so the latch that step 1 reset stays reset. The pin must not be shown its drive for a moment while
// `en`'s switch is still off. With a source `s` too: `g` rising cuts the supply off `p`'s group,
// so p keeps its drive 0 and `d` is never joined to s.
TEST(PinRuleTest, APinTakesItsGroupsValueAfterEveryOtherInputHasSwitched) {
    const OrderCase cases[] = {
        {"latch behind a pin joined to ground",
         {{"en", "p", "r"},
          "p q qn",
          {".node q pullup", ".node qn pullup", "nmos t1 en p y", "nmos t2 vcc y gnd", "nmos t4 p qn gnd",
           "nmos t5 qn q gnd", "nmos t6 q qn gnd", "nmos t7 r q gnd"},
          {"001", "110"}},
         "001 001"},
        {"pin whose supply a gate-only input cuts, beside a source",
         {{"s", "p", "g"},
          "p d dn",
          {".node dn pullup", "nmos t1 s p u", "pmos t2 g vcc u", "nmos t3 p s d", "nmos t4 d dn gnd"},
          {"101"}},
         "001"},
    };
    for (const OrderCase& c : cases) {
        std::vector<std::size_t> order(c.circuit.inputs.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        do {
            for (const bool reversed : {false, true}) {
                std::string orderText;
                for (const std::size_t i : order) orderText += c.circuit.inputs[i] + " ";
                SCOPED_TRACE(std::string(c.what) + ": .inputs " + orderText +
                             (reversed ? "lines reversed" : ""));
                EXPECT_EQ(c.circuit.run(order, reversed), c.expected);
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// A driven input that pass switches join to its own inverter's output is held by its outside driver:
// a source, not a pin that takes the inverter's value and flips it. Every step settles.
TEST(PinRuleTest, AnInputJoinedToAGateOutputThroughPassSwitchesStaysASource) {
    const std::string netlist = ".circuit c\n.inputs s a\n.outputs a y g\n"
                                "pmos t1 a vcc g\nnmos t2 a g gnd\nnmos t3 s a y\nnmos t4 s y g\n";
    EXPECT_EQ(outputsOf(netlist, "00\n01\n11\n10\n"), "001 100 100 011");
    // The same through a transmission gate, its p-channel half gated by an inverted select.
    const std::string tg = ".circuit c\n.inputs s a\n.outputs a y g\n.node sn pullup\n"
                           "pmos t1 a vcc g\nnmos t2 a g gnd\nnmos t3 s a y\npmos t5 sn a y\n"
                           "nmos t6 s sn gnd\nnmos t4 s y g\n";
    EXPECT_EQ(outputsOf(tg, "00\n01\n11\n10\n"), "001 100 100 011");
}

// The circuit's own drivers still make pins: an open-drain line pulled down through a stack of one,
// two or three switches (whose nodes between a dead device to the supply does not make nodes both
// rails reach), and a tristate driver. A pin driven high reads low while its pull-down conducts.
TEST(PinRuleTest, BusDriversStillMakePins) {
    struct Case {
        const char* what;
        std::string lines; // the pin is `b`, the driver enabled by `e`
    };
    std::vector<Case> cases;
    for (const int length : {1, 2, 3}) {
        for (const bool dead : {false, true}) {
            std::string lines;
            std::string from = "b";
            for (int k = 0; k < length; ++k) {
                const std::string to = k + 1 == length ? "gnd" : "m" + std::to_string(k);
                lines += "nmos d" + std::to_string(k) + " e " + from + " " + to + "\n";
                if (dead && k + 1 < length) lines += "nmos x" + std::to_string(k) + " gnd vcc " + to + "\n";
                from = to;
            }
            if (dead && length == 1) lines += "nmos x0 gnd vcc b\n";
            cases.push_back({"open drain", lines});
        }
    }
    // Enabled by e (and its inverse en), driving the data dd, which its pull holds high: low.
    cases.push_back({"tristate", ".node en pullup\n.node dd pullup\nnmos i0 e en gnd\npmos p0 dd vcc x\n"
                                 "pmos p1 en x b\nnmos n1 e b y\nnmos n0 dd y gnd\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ":\n" + c.lines);
        const std::string netlist = ".circuit c\n.inputs e b\n.outputs b\n.node b pullup\n" + c.lines;
        EXPECT_EQ(outputsOf(netlist, "01\n11\n01\n"), "1 0 1");
    }
}

// The README's examples of races. Each ends, in either order, in one of its two stable states, and the
// step is settled, not cut as oscillating: a switch-level model cannot know which transistor a real
// chip would find faster, so the order of the lines decides. A change that makes these oscillate, or
// gives one answer whatever the order, makes the README's paragraph on the order of a step untrue.
TEST(PinRuleTest, TheOrderOfTheLinesDecidesARaceAndTheStepSettles) {
    std::ifstream file(QUORREL_TEST_DATA "/../../../../examples/sr_latch.netlist");
    std::stringstream srLatch;
    srLatch << file.rdbuf();
    ASSERT_FALSE(srLatch.str().empty()) << "examples/sr_latch.netlist not read";
    const std::regex inputsLine(R"(\.inputs[^\n]*)");
    const std::string norLatch = ".node q pullup\n.node qn pullup\n";
    const std::vector<std::string> norLines = {"nmos t1 s q gnd", "nmos t2 qn q gnd", "nmos t3 s qn gnd",
                                               "nmos t4 q qn gnd"};
    const auto lines = [](std::vector<std::string> body, bool reversed) {
        if (reversed) std::reverse(body.begin(), body.end());
        std::string text;
        for (const std::string& line : body) text += line + "\n";
        return text;
    };
    const struct {
        const char* what;
        std::string netlist, otherNetlist; // the same circuit written in two orders
        const char* signals;
        const char* outputs;      // every step's outputs with `netlist`
        const char* otherOutputs; // with `otherNetlist`
    } cases[] = {
        {"two pins that gate each other's path to ground, .inputs p q and q p",
         ".circuit c\n.inputs p q\n.outputs p q\nnmos t1 q p gnd\nnmos t2 p q gnd\n",
         ".circuit c\n.inputs q p\n.outputs p q\nnmos t1 q p gnd\nnmos t2 p q gnd\n", "00\n11\n", "00 10",
         "00 01"},
        {"examples/sr_latch.netlist, set and reset falling together, .inputs s r and r s", srLatch.str(),
         std::regex_replace(srLatch.str(), inputsLine, ".inputs r s"), "11\n00\n", "00 01", "00 10"},
        {"a NOR latch whose set and reset are one input, the lines forward and reversed",
         ".circuit c\n.inputs s\n.outputs q qn\n" + norLatch + lines(norLines, false),
         ".circuit c\n.inputs s\n.outputs q qn\n" + norLatch + lines(norLines, true), "1\n0\n", "00 10",
         "00 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No note of a step that did not settle follows the outputs.
        EXPECT_EQ(outputsOf(c.netlist, c.signals), c.outputs);
        EXPECT_EQ(outputsOf(c.otherNetlist, c.signals), c.otherOutputs);
    }
}

} // namespace
