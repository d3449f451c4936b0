// The source marks of the transistors, from the walk out of the supply and ground components.
#include "editor/document.h"

#include "verilog_fixture.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using verilog_test::Drawing;

std::uint8_t mark(Drawing& d, std::uint32_t k) {
    return d.ctx().components[k].source_pin;
}

// Runs the walk and returns what it wrote on standard output.
std::string compute(Drawing& d) {
    testing::internal::CaptureStdout();
    d.doc->computeSourceDrain();
    return testing::internal::GetCapturedStdout();
}

TEST(SourceDrain, Inverter) {
    Drawing d;
    d.inverter();
    const std::uint64_t changes = d.doc->unrevisedChanges;
    EXPECT_EQ(compute(d), "");
    EXPECT_EQ(mark(d, 2), 1);
    EXPECT_EQ(mark(d, 3), 1);
    EXPECT_GT(d.doc->unrevisedChanges, changes) << "the document has unsaved changes";

    // Twice gives what once gave, and changes nothing more.
    const std::uint64_t after = d.doc->unrevisedChanges;
    compute(d);
    EXPECT_EQ(mark(d, 2), 1);
    EXPECT_EQ(mark(d, 3), 1);
    EXPECT_EQ(d.doc->unrevisedChanges, after);
}

// An inverter whose transistors reach the rails at pin 2 and the output at pin 1.
void swappedInverter(Drawing& d) {
    const std::uint32_t vcc = d.add(ComponentType::Vcc);
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t p = d.add(ComponentType::Pmos);
    const std::uint32_t n = d.add(ComponentType::Nmos);
    const std::uint32_t in = d.add(ComponentType::Input);
    const std::uint32_t out = d.add(ComponentType::Output);
    d.chain({d.pin(vcc, 0), d.pin(p, 2)});
    d.chain({d.pin(gnd, 0), d.pin(n, 2)});
    d.chain({d.pin(p, 1), d.pin(n, 1), d.pin(out, 0)});
    d.chain({d.pin(p, 0), d.pin(n, 0), d.pin(in, 0)});
}

TEST(SourceDrain, SwappedPins) {
    Drawing d;
    swappedInverter(d);
    compute(d);
    EXPECT_EQ(mark(d, 2), 2);
    EXPECT_EQ(mark(d, 3), 2);
}

TEST(SourceDrain, MarksAlreadySetStay) {
    Drawing d;
    d.inverter();
    d.ctx().components[2].source_pin = 2; // entered at pin 1, but already marked
    d.ctx().components[3].source_pin = 3; // a value of the netlist export's own
    const std::uint64_t changes = d.doc->unrevisedChanges;
    compute(d);
    EXPECT_EQ(mark(d, 2), 2);
    EXPECT_EQ(mark(d, 3), 3);
    EXPECT_EQ(d.doc->unrevisedChanges, changes) << "nothing changed";
}

TEST(SourceDrain, SeriesStack) {
    // gnd - n1 - n2 - out, n1 reached at pin 2 and n2 at the pin wired to n1 (its pin 2 as well); a
    // third nmos above n2 is reached through n2's far pin.
    Drawing d;
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t n1 = d.add(ComponentType::Nmos);
    const std::uint32_t n2 = d.add(ComponentType::Nmos);
    const std::uint32_t n3 = d.add(ComponentType::Nmos);
    const std::uint32_t out = d.add(ComponentType::Output);
    d.chain({d.pin(gnd, 0), d.pin(n1, 2)});
    d.chain({d.pin(n1, 1), d.pin(n2, 2)});
    d.chain({d.pin(n2, 1), d.pin(n3, 1)});
    d.chain({d.pin(n3, 2), d.pin(out, 0)});
    EXPECT_EQ(compute(d), "No VCC component\n");
    EXPECT_EQ(mark(d, n1), 2);
    EXPECT_EQ(mark(d, n2), 2);
    EXPECT_EQ(mark(d, n3), 1);
}

TEST(SourceDrain, WithoutVccOnlyTheGroundSide) {
    Drawing d;
    d.inverter();
    d.ctx().removeComponent(0); // the Vcc
    EXPECT_EQ(compute(d), "No VCC component\n");
    EXPECT_EQ(mark(d, 2), 0) << "the p-channel side is never walked";
    EXPECT_EQ(mark(d, 3), 1);
}

TEST(SourceDrain, KindsAndRails) {
    // A pmos on the ground rail and an nmos on the supply rail are not entered; neither is a transistor
    // whose pin sits right on the rail's pin vertex, with no wire between.
    Drawing d;
    Context& c = d.ctx();
    const std::uint32_t vcc = d.add(ComponentType::Vcc);
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t pOnGnd = d.add(ComponentType::Pmos);
    const std::uint32_t nOnVcc = d.add(ComponentType::Nmos);
    const std::uint32_t direct = d.add(ComponentType::Pmos);
    d.chain({d.pin(gnd, 0), d.pin(pOnGnd, 1)});
    d.chain({d.pin(vcc, 0), d.pin(nOnVcc, 1)});
    const std::uint32_t shared = d.pin(vcc, 0);
    c.vertices[d.pin(direct, 1)].connected.clear();
    c.components[direct].connected[1] = shared;
    c.vertices[shared].connected.push_back({direct, ComponentType::Pmos});
    compute(d);
    EXPECT_EQ(mark(d, pOnGnd), 0);
    EXPECT_EQ(mark(d, nOnVcc), 0);
    EXPECT_EQ(mark(d, direct), 0);
}

TEST(SourceDrain, EnteredAtTheGate) {
    // Ground wired to an nmos gate: that nmos is taken without a mark, and the walk goes on at its pin 1
    // into a second nmos, which is marked at the pin it was entered through.
    Drawing d;
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t a = d.add(ComponentType::Nmos);
    const std::uint32_t b = d.add(ComponentType::Nmos);
    d.add(ComponentType::Vcc);
    d.chain({d.pin(gnd, 0), d.pin(a, 0)});
    d.chain({d.pin(a, 1), d.pin(b, 2)});
    compute(d);
    EXPECT_EQ(mark(d, a), 0);
    EXPECT_EQ(mark(d, b), 2);
}

TEST(SourceDrain, Junctions) {
    // Wires through a plain vertex are followed by the expansion; at a vertex of three wires the junction
    // step continues every wire. Two nmos hang off one junction, a third behind a bend.
    Drawing d;
    Context& c = d.ctx();
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    d.add(ComponentType::Vcc);
    const std::uint32_t bend = c.addVertex();
    const std::uint32_t junction = c.addVertex();
    std::uint32_t n[3];
    for (std::uint32_t& k : n) k = d.add(ComponentType::Nmos);
    d.chain({d.pin(gnd, 0), bend, junction});
    d.chain({junction, d.pin(n[0], 1)});
    d.chain({junction, d.pin(n[1], 2)});
    const std::uint32_t corner = c.addVertex();
    d.chain({junction, corner, d.pin(n[2], 1)});
    compute(d);
    EXPECT_EQ(mark(d, n[0]), 1);
    EXPECT_EQ(mark(d, n[1]), 2);
    EXPECT_EQ(mark(d, n[2]), 1);
}

TEST(SourceDrain, FirstEntryWins) {
    // A pmos between two supply branches: the branch with the lower wire index reaches it first.
    for (const bool lowFirst : {true, false}) {
        SCOPED_TRACE(lowFirst);
        Drawing d;
        Context& c = d.ctx();
        const std::uint32_t vcc = d.add(ComponentType::Vcc);
        const std::uint32_t p = d.add(ComponentType::Pmos);
        const std::uint32_t mid1 = c.addVertex();
        const std::uint32_t mid2 = c.addVertex();
        if (lowFirst) {
            d.chain({d.pin(vcc, 0), mid1, d.pin(p, 1)});
            d.chain({d.pin(vcc, 0), mid2, d.pin(p, 2)});
        } else {
            d.chain({d.pin(vcc, 0), mid2, d.pin(p, 2)});
            d.chain({d.pin(vcc, 0), mid1, d.pin(p, 1)});
        }
        compute(d);
        EXPECT_EQ(mark(d, p), lowFirst ? 1 : 2);
    }
}

TEST(SourceDrain, BrokenDrawingThrows) {
    Drawing d;
    d.inverter();
    d.ctx().components[3].connected.resize(1); // the nmos lost its channel pins
    EXPECT_THROW(compute(d), std::out_of_range);
    testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace editor
