// Netlist records and text conventions: names of kinds and rotations, numbers, pin references, lookups.
#include "morl/netlist/netlist.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

using namespace morl::netlist;

namespace {

// Table-driven checks hold the netlist's text helpers and record types to fixed answers. The
// number tests tie formatNumber and parseNumber together: random bit patterns turned into floats
// must survive the trip to text and back. The parse tests preset their output variables, so a
// failed parse that wrote to them would show. The later tests build definitions, layouts and
// netlists in memory to pin down lookup, duplicate and equality rules.
float floatFromBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

} // namespace

TEST(NetlistRecords, FormatNumber) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Integral values below 1e15f in magnitude are written with all their digits, the rest with
    // the fewest that read back. 1e15f is stored as 999999986991104, which is the limit itself, so
    // it gives "1e+15", while half of it gives "499999993495552". 123456789 and 16777217 have no
    // exact float, so the text shows the stored neighbour.
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {3.0f, "3"},
        {0.1f, "0.1"},
        {0.5f, "0.5"},
        {100.25f, "100.25"},
        {-12.75f, "-12.75"},
        {1.0f / 3.0f, "0.33333334"},
        {1e15f, "1e+15"},
        {1.5e15f, "1.5e+15"},
        {123456789.0f, "123456792"},
        {-0.0f, "0"},
        {16777217.0f, "16777216"},
        {1e20f, "1e+20"},
        {0.0001f, "0.0001"},
        {999999986991104.0f * 0.5f, "499999993495552"},
        {-999999986991104.0f, "-1e+15"},
        {1e-7f, "1e-07"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "-nan"},
        // No decimal text of a subnormal reads back (strtof reports the inexact underflow).
        {floatFromBits(1), "0x1p-149"},
        {-floatFromBits(0x400000), "-0x1p-127"},
        {floatFromBits(0x123456), "0x1.23456p-129"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatNumber(c.value), c.text);
    }
}

// Every finite float comes back unchanged, and the text is the one the "%.*g" search of the C library
// finds (subnormals aside); a sample of bit patterns covers subnormal, tiny, huge, integral and
// fractional values.
TEST(NetlistRecords, FormatNumberRoundTripsAndMatchesPrintf) {
    // The fixed seed makes each run test the same bit patterns, so a failure can be repeated.
    std::mt19937 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        float v = floatFromBits(static_cast<std::uint32_t>(rng()));
        // A NaN would fail the equality below even if read correctly, and plain "inf" is no number
        // to parseNumber.
        if (!std::isfinite(v)) continue;
        std::string text = formatNumber(v);
        SCOPED_TRACE(text);
        float back = 0;
        ASSERT_TRUE(parseNumber(text, back));
        EXPECT_TRUE(back == v); // -0 comes back as 0, equal as a number
        // Integral values leave here because their text differs from the search's: 123456792 is
        // written in full, but the search would stop at eight digits with "1.2345679e+08". The
        // magnitude test must come first, since converting a float too large for long long is
        // undefined.
        if (std::fabs(v) < 1e15f && static_cast<float>(static_cast<long long>(v)) == v) continue;
        if (std::fpclassify(v) == FP_SUBNORMAL) {
            EXPECT_NE(text.find("0x"), std::string::npos);
            continue;
        }
        std::string expected;
        char buf[64];
        // Precision grows from one digit, so the first text that reads back is the shortest. Nine
        // significant digits identify any float, so the loop ends with a matching text. For 1/3,
        // seven digits give a neighbouring float and eight give "0.33333334".
        for (int p = 1; p <= 9; ++p) {
            std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(v));
            expected = buf;
            if (std::strtof(buf, nullptr) == v) break;
        }
        EXPECT_EQ(text, expected);
    }
}

// Infinity and NaN count as numbers only with a sign, which leaves plain "inf" and "nan" usable as
// names. Well-formed text is still refused when its value does not fit a float: "4e38" is above
// the largest one, about 3.4e38, and "1e-50" underflows.
TEST(NetlistRecords, LooksLikeNumber) {
    struct Case {
        // A std::string keeps the embedded zero byte of the "1\0" case; a C string would end
        // before it and test plain "1".
        std::string text;
        bool number;
    } cases[] = {
        {"", false},
        {".", false},
        {"-", false},
        {"e5", false},
        {"1.2.3", false},
        {"1e50", false},
        {"1e-50", false},
        {"inf", false},
        {"nan", false},
        {"+.5", true},
        {"1e3", true},
        {"-inf", true},
        {"+nan", true},
        {"-infinity", true},
        {"0x1A", true},
        {"0x", false},
        {"0x1p3", true},
        {"-0", true},
        {" 1", false},
        {"1 ", false},
        {"12abc", false},
        {"q1.2", false},
        {"1.2", true},
        {"007", true},
        {"+", false},
        {"3.", true},
        {".e1", false},
        {"1e", false},
        {"-nan(12)", true},
        {"1e38", true},
        {"4e38", false},
        {std::string("1\0", 2), false},
        {std::string(100, '0') + "1", true},
        {"1,5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(looksLikeNumber(c.text), c.number);
    }
}

TEST(NetlistRecords, ParseNumberStoresOnlyOnSuccess) {
    float v = 7;
    EXPECT_FALSE(parseNumber("x", v));
    EXPECT_EQ(v, 7);
    // The syntax is valid here and only the range is wrong, yet the output must stay unwritten as
    // well.
    EXPECT_FALSE(parseNumber("1e50", v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(parseNumber("0x10", v));
    EXPECT_EQ(v, 16);
    EXPECT_TRUE(parseNumber("-2.5e1", v));
    EXPECT_EQ(v, -25);
}

// The last dot separates device from pin, so "a.b.3" is pin 3 of "a.b". The pin must be plain
// digits that fit 32 bits: 4294967296 is refused, not wrapped to 0.
TEST(NetlistRecords, PinReferences) {
    struct Case {
        const char* text;
        bool ok;
        const char* device;
        std::uint32_t pin;
    } cases[] = {
        {"q7.2", true, "q7", 2},
        {"q1.4294967295", true, "q1", 4294967295u},
        {"q1.007", true, "q1", 7},
        {"a.b.3", true, "a.b", 3},
        {"1.2", true, "1", 2},
        {"q1.4294967296", false, "", 0},
        {"q1.99999999999999999999", false, "", 0},
        {".3", false, "", 0},
        {"q1.", false, "", 0},
        {"q1.x", false, "", 0},
        {"q1", false, "", 0},
        {"q1.-1", false, "", 0},
        {"q1.+1", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh marker values in each round show that a refused reference changes neither output.
        std::string device = "untouched";
        std::uint32_t pin = 99;
        EXPECT_EQ(parsePinRef(c.text, device, pin), c.ok);
        EXPECT_EQ(device, c.ok ? c.device : "untouched");
        EXPECT_EQ(pin, c.ok ? c.pin : 99u);
    }
    EXPECT_EQ(pinRefText("q7", 2), "q7.2");
    EXPECT_EQ(pinRefText("a.b", 4294967295u), "a.b.4294967295");
}

TEST(NetlistRecords, KindsAndRotations) {
    TransistorKind kind = TransistorKind::npass;
    EXPECT_TRUE(parseTransistorKind("PMOS", kind));
    EXPECT_EQ(kind, TransistorKind::pmos);
    EXPECT_TRUE(parseTransistorKind("pPaSs", kind));
    EXPECT_EQ(kind, TransistorKind::ppass);
    EXPECT_FALSE(parseTransistorKind("pmos2", kind));
    EXPECT_FALSE(parseTransistorKind("", kind));
    // Still the value of the last successful parse, so neither failure stored anything.
    EXPECT_EQ(kind, TransistorKind::ppass);

    EXPECT_EQ(transistorKindName(TransistorKind::nmos), "nmos");
    EXPECT_EQ(transistorKindName(TransistorKind::pmos), "pmos");
    EXPECT_EQ(transistorKindName(TransistorKind::npass), "npass");
    EXPECT_EQ(transistorKindName(TransistorKind::ppass), "ppass");
    // A value outside the four kinds falls back to "nmos".
    EXPECT_EQ(transistorKindName(static_cast<TransistorKind>(7)), "nmos");

    // The first argument selects the P kinds, the second MOS over pass; isP and isMos below give
    // the same two answers back.
    EXPECT_EQ(transistorKind(false, true), TransistorKind::nmos);
    EXPECT_EQ(transistorKind(true, true), TransistorKind::pmos);
    EXPECT_EQ(transistorKind(false, false), TransistorKind::npass);
    EXPECT_EQ(transistorKind(true, false), TransistorKind::ppass);

    Transistor t;
    for (auto [k, p, mos] : {std::tuple{TransistorKind::nmos, false, true},
                             {TransistorKind::pmos, true, true},
                             {TransistorKind::npass, false, false},
                             {TransistorKind::ppass, true, false}}) {
        t.kind = k;
        EXPECT_EQ(t.isP(), p);
        EXPECT_EQ(t.isMos(), mos);
    }

    // A rotation counts quarter turns, so "R270" is stored as 3.
    Rotation r = 2;
    EXPECT_TRUE(parseRotation("R270", r));
    EXPECT_EQ(r, 3u);
    EXPECT_TRUE(parseRotation("r0", r));
    EXPECT_EQ(r, 0u);
    EXPECT_FALSE(parseRotation("r45", r));
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(rotationName(1), "r90");
    EXPECT_EQ(rotationName(2), "r180");
    // Out-of-range values are not reduced modulo 4: 9 would then give "r90".
    EXPECT_EQ(rotationName(9), "r0");
}

TEST(NetlistRecords, CaseAndRails) {
    // Only ASCII letters change. The byte 0xC0 is a capital letter in Latin-1 but must pass
    // through untouched.
    EXPECT_EQ(toLower("AbC\xC0z"), "abc\xC0z");
    EXPECT_TRUE(equalsIgnoreCase("GnD", "gnd"));
    EXPECT_FALSE(equalsIgnoreCase("gnd", "gnd "));

    RailNames rails;
    EXPECT_TRUE(rails.isRail("GND"));
    EXPECT_TRUE(rails.isRail("Vcc"));
    EXPECT_TRUE(rails.isVcc("VCC"));
    EXPECT_FALSE(rails.isVcc("gnd"));
    EXPECT_FALSE(rails.isRail("vdd"));
    // A new name replaces the default, so "gnd" stops being a rail at once.
    rails.gnd = "vss";
    EXPECT_FALSE(rails.isRail("gnd"));
    EXPECT_TRUE(rails.isRail("VSS"));
}

TEST(NetlistRecords, PullsPortsAndLookups) {
    Definition d;
    d.inputs = {"a", "b"};
    d.outputs = {"y"};
    d.io = {"z"};
    EXPECT_EQ(d.ports(), (std::vector<std::string>{"a", "b", "y", "z"}));

    EXPECT_FALSE(d.pullOf("w").any());
    // pullOf answers the same for a missing entry and an empty one. Only the map tells them apart,
    // and the entry matters because the writer puts out a .node line for it.
    d.pulls["w"] = Pull{};
    EXPECT_FALSE(d.pullOf("w").any());
    EXPECT_EQ(d.pulls.count("w"), 1u);
    d.pulls["u"] = Pull{false, true};
    EXPECT_TRUE(d.pullOf("u").pulldown);
    EXPECT_TRUE(d.pullOf("u").any());

    // With "q1" placed twice, the first placement is found, the one with x = 1.
    d.layout.placements = {{"q1", 1, 2, 0}, {"q2", 3, 4, 1}, {"q1", 5, 6, 2}};
    d.layout.pins = {{"a", 0, 0, 0}};
    ASSERT_NE(d.layout.findPlacement("q1"), nullptr);
    EXPECT_EQ(d.layout.findPlacement("q1")->x, 1);
    EXPECT_EQ(d.layout.findPlacement("Q1"), nullptr);
    ASSERT_NE(d.layout.findPin("a"), nullptr);
    EXPECT_EQ(d.layout.findPin("b"), nullptr);
    EXPECT_FALSE(d.layout.empty());
    d.layout.clear();
    EXPECT_TRUE(d.layout.empty());

    Netlist n;
    n.definitions = {{"cell", {}}, {"Cell", {}}};
    ASSERT_NE(n.findDefinition("Cell"), nullptr);
    // The result points into the definitions vector itself, so adding definitions may leave it
    // dangling.
    EXPECT_EQ(n.findDefinition("Cell"), &n.definitions[1]);
    EXPECT_EQ(n.findDefinition("CELL"), nullptr);
    const Netlist& cn = n;
    EXPECT_EQ(cn.findDefinition("cell"), &n.definitions[0]);

    n.top.transistors = {{"t1", TransistorKind::nmos, "a", "b", "c", false},
                         {"t2", TransistorKind::nmos, "a", "b", "c", false},
                         {"t1", TransistorKind::pmos, "a", "b", "c", false}};
    n.indexTransistors();
    // For a repeated name the index keeps the last position, t1 at 2, unlike findPlacement, which
    // returns the first match.
    EXPECT_EQ(n.transistorIndex, (std::map<std::string, std::size_t>{{"t1", 2}, {"t2", 1}}));
}

TEST(NetlistRecords, Equality) {
    // A pin reference ignores its coordinates; a coordinate ignores device and pin.
    WirePoint a("q1", 2), b("q1", 2);
    b.x = 5;
    EXPECT_EQ(a, b);
    WirePoint c(1, 2), d(1, 2);
    d.device = "junk";
    d.pin = 4;
    EXPECT_EQ(c, d);
    EXPECT_NE(a, c);
    EXPECT_EQ(WirePoint(0.0f, 1), WirePoint(-0.0f, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Coordinates compare as numbers, so 0 equals -0, but a NaN point is unequal even to its twin.
    EXPECT_NE(WirePoint(nan, 1), WirePoint(nan, 1));

    // Wires compare their points by the same rule, so the differing unused fields of b and d do
    // not matter.
    Wire w1{"n", "", {a, c}}, w2{"n", "", {b, d}};
    EXPECT_EQ(w1, w2);
    w2.layer = "m";
    EXPECT_NE(w1, w2);

    Netlist n1, n2;
    n1.circuitName = n2.circuitName = "t";
    n1.top.pulls["x"] = Pull{true, false};
    n2.top.pulls["x"] = Pull{true, false};
    n1.top.transistors.push_back({"t1", TransistorKind::nmos, "a", "b", "c", false});
    n2.top.transistors = n1.top.transistors;
    n2.indexTransistors(); // derived data does not take part
    EXPECT_EQ(n1, n2);
    n2.top.pulls["x"].pulldown = true;
    EXPECT_NE(n1, n2);
    // Makes the two equal again, so the added definition is the only difference tested next.
    n2 = n1;
    n2.definitions.push_back({"cell", {}});
    EXPECT_NE(n1, n2);

    // Copies share nothing.
    Definition original;
    original.inputs = {"a"};
    Definition copy = original;
    copy.inputs[0] = "b";
    EXPECT_EQ(original.inputs[0], "a");
}
