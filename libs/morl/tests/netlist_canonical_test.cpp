// Canonical order of a definition's positional block.
#include "morl/netlist/canonical.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace morl::netlist;

namespace {

const float nanValue = std::numeric_limits<float>::quiet_NaN();

// Devices t2, t1 (transistors, in that order), then x1 (instance); ports b, a, y; nets b, a, y, g, gnd,
// m, vcc, k, then the pull-only net "zz_pull" last although it would sort first by name.
Definition base() {
    Definition d;
    d.inputs = {"b", "a"};
    d.outputs = {"y"};
    d.transistors = {{"t2", TransistorKind::nmos, "g", "y", "gnd", false},
                     {"t1", TransistorKind::pmos, "a", "m", "vcc", false}};
    d.instances = {{"x1", "cell", {"k", "b"}, false}};
    d.pulls["zz_pull"] = Pull{true, false};
    d.pulls["y"] = Pull{true, false};
    return d;
}

// Equal as the canonical order sees points: NaN coordinates match each other.
bool samePoint(const WirePoint& a, const WirePoint& b) {
    auto same = [](float u, float v) { return (std::isnan(u) && std::isnan(v)) || u == v; };
    if (a.kind != b.kind) return false;
    if (a.isPinRef()) return a.device == b.device && a.pin == b.pin;
    return same(a.x, b.x) && same(a.y, b.y);
}

std::vector<std::string> devicesOf(const std::vector<Placement>& list) {
    std::vector<std::string> out;
    for (const Placement& p : list) out.push_back(p.device);
    return out;
}

} // namespace

TEST(NetlistCanonical, EmptyLayoutUnchanged) {
    Definition d = base();
    const Definition before = d;
    canonicalize(d);
    EXPECT_EQ(d, before);
}

TEST(NetlistCanonical, PlacementsAndPins) {
    Definition d = base();
    d.layout.placements = {{"ghost2", 0, 0, 0}, {"x1", 0, 0, 0}, {"t1", 0, 0, 0},
                           {"ghost1", 0, 0, 0}, {"t2", 1, 0, 0}, {"t2", 2, 0, 0}};
    d.layout.pins = {{"nowhere", 0, 0, 0}, {"y", 0, 0, 0}, {"a", 0, 0, 0}, {"b", 0, 0, 0}};
    canonicalize(d);
    // Unranked devices keep their order at the end; equal ranks keep theirs.
    EXPECT_EQ(devicesOf(d.layout.placements),
              (std::vector<std::string>{"t2", "t2", "t1", "x1", "ghost2", "ghost1"}));
    EXPECT_EQ(d.layout.placements[0].x, 1);
    std::vector<std::string> pins;
    for (const PinPlacement& p : d.layout.pins) pins.push_back(p.node);
    EXPECT_EQ(pins, (std::vector<std::string>{"b", "a", "y", "nowhere"}));
    // Ports, devices and pulls are read, never moved.
    Definition expected = base();
    expected.layout = d.layout;
    EXPECT_EQ(d, expected);
}

TEST(NetlistCanonical, WireOrientation) {
    struct Case {
        std::vector<WirePoint> points;
        std::vector<WirePoint> expected;
    } cases[] = {
        // Coordinates come before pin references.
        {{WirePoint("t1", 0), WirePoint(5, 5)}, {WirePoint(5, 5), WirePoint("t1", 0)}},
        {{WirePoint(5, 0), WirePoint(0, 0)}, {WirePoint(0, 0), WirePoint(5, 0)}},
        {{WirePoint(0, 1), WirePoint(5, 0), WirePoint(7, 7)},
         {WirePoint(0, 1), WirePoint(5, 0), WirePoint(7, 7)}},
        {{WirePoint(9, 9), WirePoint(5, 0), WirePoint(0, 1)},
         {WirePoint(0, 1), WirePoint(5, 0), WirePoint(9, 9)}},
        // By device rank (t2 before t1), then pin; unranked devices after ranked ones, by name.
        {{WirePoint("t1", 0), WirePoint("t2", 2)}, {WirePoint("t2", 2), WirePoint("t1", 0)}},
        {{WirePoint("t2", 2), WirePoint("t2", 1)}, {WirePoint("t2", 1), WirePoint("t2", 2)}},
        {{WirePoint("b", 0), WirePoint("a", 0)}, {WirePoint("a", 0), WirePoint("b", 0)}},
        {{WirePoint("a", 0), WirePoint("x1", 3)}, {WirePoint("x1", 3), WirePoint("a", 0)}},
        // A NaN coordinate ranks after every number.
        {{WirePoint(nanValue, 0), WirePoint(1, 0)}, {WirePoint(1, 0), WirePoint(nanValue, 0)}},
        {{WirePoint(1, 0), WirePoint(1, nanValue)}, {WirePoint(1, 0), WirePoint(1, nanValue)}},
        // One point, and equivalent ends, stay as they are.
        {{WirePoint("t1", 0)}, {WirePoint("t1", 0)}},
        {{WirePoint(3, 3), WirePoint(0, 0), WirePoint(3, 3)},
         {WirePoint(3, 3), WirePoint(0, 0), WirePoint(3, 3)}},
    };
    for (const Case& c : cases) {
        Definition d = base();
        d.layout.wires = {{"y", "", c.points}};
        canonicalize(d);
        std::vector<WirePoint> got = d.layout.wires[0].points;
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(samePoint(got[i], c.expected[i]));
        }
    }
}

TEST(NetlistCanonical, Wires) {
    Definition d = base();
    d.layout.wires = {
        {"unknown_b", "", {WirePoint(0, 0), WirePoint(1, 0)}},
        {"zz_pull", "", {WirePoint(0, 0), WirePoint(1, 0)}},
        {"y", "", {}},
        {"y", "m2", {WirePoint(0, 5), WirePoint(1, 5)}},
        {"unknown_a", "", {WirePoint(0, 0), WirePoint(1, 0)}},
        {"y", "m1", {WirePoint(0, 5), WirePoint(1, 5), WirePoint(2, 5)}},
        {"y", "m3", {WirePoint(0, 1), WirePoint(9, 9)}},
        {"b", "", {WirePoint("t1", 1), WirePoint("x1", 0)}},
        {"b", "", {WirePoint(0, 9), WirePoint("x1", 0)}},
        {"gnd", "", {WirePoint("t2", 2), WirePoint("t2", 2)}},
    };
    canonicalize(d);
    std::vector<std::string> order;
    for (const Wire& w : d.layout.wires) order.push_back(w.net + "/" + w.layer);
    // Nets by rank (b, y, gnd, then the pull-only zz_pull, then unranked by name); on one net by points,
    // a proper prefix first, a wire without points last.
    EXPECT_EQ(order, (std::vector<std::string>{"b/", "b/", "y/m3", "y/m2", "y/m1", "y/", "gnd/", "zz_pull/",
                                               "unknown_a/", "unknown_b/"}));
    EXPECT_EQ(d.layout.wires[0].points[0], WirePoint(0, 9));
}

TEST(NetlistCanonical, Vias) {
    Definition d = base();
    d.layout.vias = {
        {"unknown", WirePoint(0, 0)}, {"y", WirePoint("t1", 2)},     {"y", WirePoint("t2", 0)},
        {"y", WirePoint(4, 1)},       {"y", WirePoint(0, 2)},        {"a", WirePoint("t1", 0)},
        {"y", WirePoint("t1", 1)},    {"y", WirePoint(nanValue, 1)}, {"y", WirePoint(9, 1)},
    };
    canonicalize(d);
    // Via pin references go by device name (t1 before t2), not by device rank.
    const std::vector<Via> expected = {
        {"a", WirePoint("t1", 0)},     {"y", WirePoint(4, 1)},    {"y", WirePoint(9, 1)},
        {"y", WirePoint(nanValue, 1)}, {"y", WirePoint(0, 2)},    {"y", WirePoint("t1", 1)},
        {"y", WirePoint("t1", 2)},     {"y", WirePoint("t2", 0)}, {"unknown", WirePoint(0, 0)},
    };
    ASSERT_EQ(d.layout.vias.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.layout.vias[i].net, expected[i].net);
        EXPECT_TRUE(samePoint(d.layout.vias[i].point, expected[i].point));
    }
}

// With NaN coordinates among the points, every input order gives one result, and a second pass
// changes nothing: the orders are strict weak orders.
TEST(NetlistCanonical, DeterministicAndIdempotent) {
    std::mt19937 rng(3);
    const std::vector<std::string> nets = {"y", "b", "gnd", "other", "zz_pull", "m"};
    const std::vector<std::string> devices = {"t1", "t2", "x1", "ghost"};
    auto coordinate = [&rng]() {
        int r = static_cast<int>(rng() % 5);
        return r == 0 ? nanValue : static_cast<float>(r);
    };
    auto point = [&]() {
        return rng() % 3 == 0 ? WirePoint(devices[rng() % devices.size()], rng() % 3)
                              : WirePoint(coordinate(), coordinate());
    };
    // Everything the orders look at; equivalent entries give equal texts.
    auto text = [](const Definition& def) {
        auto pointText = [](const WirePoint& p) {
            return p.isPinRef() ? p.device + "." + std::to_string(p.pin)
                                : std::to_string(p.x) + "," + std::to_string(p.y);
        };
        std::string s;
        for (const Wire& w : def.layout.wires) {
            s += w.net + ":";
            for (const WirePoint& p : w.points) s += " " + pointText(p);
            s += "\n";
        }
        for (const Via& v : def.layout.vias) s += v.net + "@" + pointText(v.point) + "\n";
        for (const Placement& p : def.layout.placements) s += p.device + "\n";
        return s;
    };
    for (int round = 0; round < 50; ++round) {
        Definition d = base();
        for (int i = 0; i < 40; ++i) {
            Wire w{nets[rng() % nets.size()], std::to_string(i), {}};
            for (std::size_t k = rng() % 4; k > 0; --k) w.points.push_back(point());
            d.layout.wires.push_back(w);
            d.layout.vias.push_back({nets[rng() % nets.size()], point()});
            d.layout.placements.push_back({devices[rng() % devices.size()], static_cast<float>(i), 0, 0});
        }
        Definition once = d;
        canonicalize(once);
        Definition twice = once;
        canonicalize(twice);
        EXPECT_EQ(text(twice), text(once));
        // Stable: even equivalent wires keep their places on the second pass.
        for (std::size_t i = 0; i < once.layout.wires.size(); ++i)
            EXPECT_EQ(twice.layout.wires[i].layer, once.layout.wires[i].layer);

        Definition reversed = d;
        std::reverse(reversed.layout.wires.begin(), reversed.layout.wires.end());
        std::reverse(reversed.layout.vias.begin(), reversed.layout.vias.end());
        std::shuffle(reversed.layout.placements.begin(), reversed.layout.placements.end(), rng);
        canonicalize(reversed);
        EXPECT_EQ(text(reversed), text(once));
    }
}
