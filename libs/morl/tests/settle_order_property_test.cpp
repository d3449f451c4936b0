// Settling does not depend on how a circuit is written. Generated circuits of every kind that driven
// inputs meet (pass and transmission-gate trees, static CMOS, ripples whose stages conduct from an
// input, inputs joined by switches, inputs with pulls of their own, released and driven at random)
// run through the headless simulation three times: as written, with every transistor's channel ends
// swapped, and with the transistors in shuffled order. The outputs and the steps that did not settle
// must be the same each time, every step must settle (no generated circuit oscillates), and every
// output a static evaluation can tell must have its value (ripples of any generated depth among them).
//
// It runs 300 circuits; set QUORREL_SETTLE_ORDER_CASES to run any other number
// (QUORREL_SETTLE_ORDER_CASES=20000 for a long run).
#include "morl/headless.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Unknown to the static evaluation.
constexpr int Unknown = -1;

struct Device {
    bool pmos;
    std::uint32_t gate, c1, c2; // signal numbers
};

// What a signal is, and how the static evaluation finds its value from earlier signals.
enum class Kind {
    Input,  // driven at every step, no pull of its own
    Pulled, // an input with a pull of its own, driven or released at random
    Gate,   // static CMOS: inverter, NAND or NOR of x and y
    Mux,    // x when `select` is high, else y (both branches complete: always driven)
    Stage,  // pulled; conducts from `source` when `select` is high (n-channel switches and
            // transmission gates) or low (p-channel, pulled up): a ripple's stage, whose select is
            // the stage before, or a lone switch
    Inner,  // the node between a NAND's or NOR's series transistors
};

struct Signal {
    Kind kind;
    std::string name;
    bool pullUp = false;   // Pulled and Stage: the pull's direction
    int function = 0;      // Gate: 0 inverter, 1 NAND, 2 NOR
    bool pChannel = false; // Stage: a p-channel stage
    std::uint32_t x = 0, y = 0, select = 0, source = 0;
    bool selectSide = false; // drives selects: only inputs and other select-side gates feed it
    bool passData = false;   // Pulled: data of a multiplexer or a switch into a pulled node
};

// A join between two inputs through a switch (or a transmission gate) gated by a select-side signal:
// it conducts while the gate is high, or low for a p-channel switch.
struct Join {
    std::uint32_t a, b, gate;
    bool pmos;
};

struct Design {
    std::vector<Signal> signals;
    std::vector<Device> devices;
    std::vector<Join> joins;
    std::vector<std::uint32_t> outputs;
    std::vector<std::uint32_t> inputs; // Input and Pulled signals in port order
    std::vector<std::string> families;
    std::uint32_t deepestRipple = 0;
};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    Design make() {
        const std::uint32_t inputCount = 2 + pick(4);
        for (std::uint32_t i = 0; i < inputCount; ++i) {
            const bool pulled = i > 0 && pick(3) == 0; // input 0 is always driven: ripples feed from it
            Signal s{pulled ? Kind::Pulled : Kind::Input, "i" + std::to_string(i)};
            s.pullUp = pick(2) == 0;
            s.selectSide = !pulled;
            d_.inputs.push_back(add(s));
        }
        const std::uint32_t blocks = 1 + pick(5);
        for (std::uint32_t b = 0; b < blocks; ++b) {
            switch (pick(5)) {
            case 0:
                gate(pick(2) == 0);
                family("cmos");
                break;
            case 1:
                mux();
                break;
            case 2:
                ripple();
                break;
            case 3:
                join();
                family("join");
                break;
            default:
                // A pulled input read by a gate: the bus pin.
                if (const std::uint32_t p = anyOf(Kind::Pulled); p != NoSignal) {
                    Signal g{Kind::Gate, next("n")};
                    g.function = 0;
                    g.x = g.y = p;
                    d_.outputs.push_back(gateDevices(add(g)));
                    family("pin");
                }
            }
        }
        // Some of every kind are outputs too, pulled inputs and the last signal always. The nodes
        // inside gates never are: isolated, they keep a charge that races may leave either way.
        for (std::uint32_t i = 0; i < d_.signals.size(); ++i)
            if (d_.signals[i].kind != Kind::Inner && (d_.signals[i].kind == Kind::Pulled || pick(3) == 0))
                d_.outputs.push_back(i);
        std::uint32_t last = static_cast<std::uint32_t>(d_.signals.size() - 1);
        while (d_.signals[last].kind == Kind::Inner) --last;
        d_.outputs.push_back(last);
        std::sort(d_.outputs.begin(), d_.outputs.end());
        d_.outputs.erase(std::unique(d_.outputs.begin(), d_.outputs.end()), d_.outputs.end());
        return d_;
    }

    std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }

private:
    static constexpr std::uint32_t NoSignal = ~0u;

    std::uint32_t add(const Signal& s) {
        d_.signals.push_back(s);
        return static_cast<std::uint32_t>(d_.signals.size() - 1);
    }
    std::string next(const char* prefix) { return prefix + std::to_string(names_++); }
    void family(const char* name) {
        if (std::find(d_.families.begin(), d_.families.end(), name) == d_.families.end())
            d_.families.push_back(name);
    }
    void device(bool pmos, std::uint32_t gate, std::uint32_t c1, std::uint32_t c2) {
        d_.devices.push_back({pmos, gate, c1, c2});
    }
    std::uint32_t anyOf(Kind kind) {
        std::vector<std::uint32_t> found;
        for (std::uint32_t i = 0; i < d_.signals.size(); ++i)
            if (d_.signals[i].kind == kind) found.push_back(i);
        return found.empty() ? NoSignal : found[pick(static_cast<std::uint32_t>(found.size()))];
    }
    // A signal that may select (or feed a gate that selects): its value never depends on a node
    // that a multiplexer's fight could move, so no loop through the pass logic can oscillate.
    std::uint32_t selectSignal() {
        std::vector<std::uint32_t> found;
        for (std::uint32_t i = 0; i < d_.signals.size(); ++i)
            if (d_.signals[i].selectSide) found.push_back(i);
        return found[pick(static_cast<std::uint32_t>(found.size()))];
    }
    // Data: anything but the select side's gates (inputs are both). A lone switch's data is driven
    // (an input without a pull of its own, a gate), so that no two pulls meet in a group without a
    // driver: the static evaluation does not rank such pulls.
    std::uint32_t dataSignal(bool driven = false) {
        std::vector<std::uint32_t> found;
        for (std::uint32_t i = 0; i < d_.signals.size(); ++i) {
            const Signal& s = d_.signals[i];
            if (s.kind == Kind::Inner || (s.kind == Kind::Gate && s.selectSide)) continue;
            if (!driven || s.kind == Kind::Input || s.kind == Kind::Gate) found.push_back(i);
        }
        return found[pick(static_cast<std::uint32_t>(found.size()))];
    }

    // The transistors of a static CMOS gate at signal g; returns g.
    std::uint32_t gateDevices(std::uint32_t g) {
        const Signal s = d_.signals[g];
        const std::uint32_t gnd = GroundSignal, vcc = SupplySignal;
        if (s.function == 0) {
            device(false, s.x, g, gnd);
            device(true, s.x, vcc, g);
        } else {
            const std::uint32_t m = add({Kind::Inner, next("m")});
            if (s.function == 1) {
                device(true, s.x, vcc, g);
                device(true, s.y, vcc, g);
                device(false, s.x, g, m);
                device(false, s.y, m, gnd);
            } else {
                device(false, s.x, g, gnd);
                device(false, s.y, g, gnd);
                device(true, s.x, vcc, m);
                device(true, s.y, m, g);
            }
        }
        return g;
    }

    std::uint32_t gate(bool selectSide) {
        Signal g{Kind::Gate, next("n")};
        g.function = static_cast<int>(pick(3));
        g.selectSide = selectSide;
        g.x = selectSide ? selectSignal() : dataSignal();
        g.y = selectSide ? selectSignal() : dataSignal();
        return gateDevices(add(g));
    }
    std::uint32_t inverted(std::uint32_t select) {
        Signal g{Kind::Gate, next("n")};
        g.selectSide = true;
        g.x = g.y = select;
        return gateDevices(add(g));
    }
    void markData(std::uint32_t s) {
        if (d_.signals[s].kind == Kind::Pulled) d_.signals[s].passData = true;
    }

    void mux() {
        const std::uint32_t select = selectSignal();
        const std::uint32_t kind = pick(4);
        const std::uint32_t x = dataSignal(kind == 3);
        const std::uint32_t y = dataSignal();
        std::uint32_t selectLow = 0;
        if (kind < 2) selectLow = inverted(select);
        Signal m{Kind::Mux, next("p")};
        m.select = select;
        m.x = x;
        m.y = y;
        if (kind == 3) {
            // A lone switch into a pulled node: x while the select is high, else the pull.
            m.kind = Kind::Stage;
            m.pullUp = pick(2) == 0;
            m.source = x;
        }
        const std::uint32_t out = add(m);
        markData(x);
        if (kind != 3) markData(y);
        switch (kind) {
        case 0: // n-pass with an inverted select
            device(false, select, x, out);
            device(false, selectLow, y, out);
            family("npass");
            break;
        case 1: // transmission gates
            device(false, select, x, out);
            device(true, selectLow, x, out);
            device(false, selectLow, y, out);
            device(true, select, y, out);
            family("tg");
            break;
        case 2: // complementary pass pair
            device(false, select, x, out);
            device(true, select, y, out);
            family("cpass");
            break;
        default:
            device(false, select, x, out);
            family("lone");
        }
    }

    // A ripple of any depth from input 0 or another always-driven input: each stage conducts from it
    // while the stage before is high (n-channel, pulled down; or a transmission gate), or low
    // (p-channel, pulled up).
    void ripple() {
        const std::uint32_t depth = 1 + (pick(4) == 0 ? pick(400) : pick(40));
        std::uint32_t previous = pick(2) ? selectSignal() : dataSignal();
        for (std::uint32_t k = 0; k < depth; ++k) {
            std::uint32_t source = 0;
            do source = pick(static_cast<std::uint32_t>(d_.inputs.size()));
            while (d_.signals[d_.inputs[source]].kind != Kind::Input);
            source = d_.inputs[source];
            const std::uint32_t kind = pick(6);
            std::uint32_t low = 0;
            if (kind == 5) low = invertedData(previous);
            Signal s{Kind::Stage, next("r")};
            s.select = previous;
            s.source = source;
            s.pChannel = kind == 4;
            s.pullUp = s.pChannel;
            const std::uint32_t stage = add(s);
            if (s.pChannel) {
                device(true, previous, source, stage);
            } else if (kind == 5) {
                device(false, previous, source, stage);
                device(true, low, stage, source);
            } else if (pick(2)) {
                device(false, previous, stage, source);
            } else {
                device(false, previous, source, stage);
            }
            previous = stage;
        }
        d_.deepestRipple = std::max(d_.deepestRipple, depth);
        d_.outputs.push_back(previous);
        family("ripple");
    }
    // An inverter on the data side (a ripple's transmission gate).
    std::uint32_t invertedData(std::uint32_t x) {
        Signal g{Kind::Gate, next("n")};
        g.x = g.y = x;
        return gateDevices(add(g));
    }

    void join() {
        // The inputs are the first signals.
        const auto count = static_cast<std::uint32_t>(d_.inputs.size());
        const std::uint32_t a = pick(count);
        const std::uint32_t b = (a + 1 + pick(count - 1)) % count;
        const std::uint32_t select = selectSignal();
        const std::uint32_t kind = pick(3);
        d_.joins.push_back({a, b, select, kind == 1});
        switch (kind) {
        case 0:
            device(false, select, a, b);
            break;
        case 1:
            device(true, select, b, a);
            break;
        default: // a transmission gate
            device(false, select, a, b);
            device(true, inverted(select), b, a);
        }
    }

    std::mt19937 random_;
    Design d_;
    std::uint32_t names_ = 0;

public:
    // Stand-ins for the rails among the signal numbers of devices.
    static constexpr std::uint32_t GroundSignal = 0xFFFFFF00u;
    static constexpr std::uint32_t SupplySignal = 0xFFFFFF01u;
};

std::string nameOf(const Design& d, std::uint32_t s) {
    if (s == Generator::GroundSignal) return "gnd";
    if (s == Generator::SupplySignal) return "vcc";
    return d.signals[s].name;
}

// The netlist, with each device's channel ends swapped or not, and its devices in `order`.
std::string netlistText(const Design& d, bool swapped, const std::vector<std::uint32_t>& order) {
    std::string text = ".circuit generated\n.inputs";
    for (const std::uint32_t i : d.inputs) text += " " + d.signals[i].name;
    text += "\n.outputs";
    for (const std::uint32_t o : d.outputs) text += " " + d.signals[o].name;
    text += "\n";
    for (const Signal& s : d.signals)
        if (s.kind == Kind::Pulled || s.kind == Kind::Stage)
            text += ".node " + s.name + (s.pullUp ? " pullup\n" : " pulldown\n");
    for (const std::uint32_t k : order) {
        const Device& dev = d.devices[k];
        const std::string c1 = nameOf(d, dev.c1), c2 = nameOf(d, dev.c2);
        text += std::string(dev.pmos ? "pmos" : "nmos") + " t" + std::to_string(k) + " " +
                nameOf(d, dev.gate) + " " + (swapped ? c2 + " " + c1 : c1 + " " + c2) + "\n";
    }
    return text;
}

// The value of every signal the static evaluation can tell for one step's input cells (0, 1, or 2
// for a released input), Unknown for the others.
std::vector<int> evaluate(const Design& d, const std::vector<int>& cells) {
    std::vector<int> value(d.signals.size(), Unknown);
    std::vector<int> cellOf(d.signals.size(), 2);
    for (std::size_t i = 0; i < d.inputs.size(); ++i) cellOf[d.inputs[i]] = cells[i];
    const auto gateValue = [&](const Signal& s) {
        const int x = value[s.x], y = value[s.y];
        if (s.function == 0) return x == Unknown ? Unknown : !x;
        if (s.function == 1) return x == 0 || y == 0 ? 1 : x == Unknown || y == Unknown ? Unknown : 0;
        return x == 1 || y == 1 ? 0 : x == Unknown || y == Unknown ? Unknown : 1;
    };
    // Always-driven inputs and the select side first: nothing else moves them.
    for (std::uint32_t i = 0; i < d.signals.size(); ++i) {
        const Signal& s = d.signals[i];
        if (s.kind == Kind::Input || (s.kind == Kind::Pulled && cellOf[i] != 2)) value[i] = cellOf[i];
        if (s.kind == Kind::Gate && s.selectSide) value[i] = gateValue(s);
    }
    // A released pulled input joined only to inputs: the strongest of its group, where a driven
    // input stops the group and outranks every pull, driven low above driven high, pull-down above
    // pull-up.
    for (std::uint32_t i = 0; i < d.signals.size(); ++i) {
        const Signal& s = d.signals[i];
        if (s.kind != Kind::Pulled || cellOf[i] != 2 || s.passData) continue;
        std::vector<std::uint32_t> group{i};
        std::vector<std::uint8_t> seen(d.signals.size(), 0);
        seen[i] = 1;
        int rank = 0; // 2 pulled up, 3 pulled down, 4 driven high, 5 driven low
        bool known = true;
        for (std::size_t k = 0; k < group.size(); ++k) {
            const Signal& m = d.signals[group[k]];
            rank = std::max(rank, m.pullUp ? 2 : 3);
            known = known && !m.passData;
            for (const Join& j : d.joins) {
                const int on = value[j.gate];
                if (j.a != group[k] && j.b != group[k]) continue;
                if (on == Unknown) known = false;
                if (on != static_cast<int>(!j.pmos)) continue;
                const std::uint32_t other = j.a == group[k] ? j.b : j.a;
                if (seen[other]) continue;
                seen[other] = 1;
                if (cellOf[other] != 2)
                    rank = std::max(rank, cellOf[other] ? 4 : 5);
                else
                    group.push_back(other);
            }
        }
        if (known) value[i] = rank == 2 || rank == 4;
    }
    for (std::uint32_t i = 0; i < d.signals.size(); ++i) {
        const Signal& s = d.signals[i];
        if (value[i] != Unknown || s.kind == Kind::Input || s.kind == Kind::Pulled) continue;
        const int select = value[s.select];
        switch (s.kind) {
        case Kind::Gate:
            value[i] = gateValue(s);
            break;
        case Kind::Mux:
            value[i] = select == Unknown ? Unknown : value[select ? s.x : s.y];
            break;
        case Kind::Stage: {
            const bool on = select != Unknown && select != static_cast<int>(s.pChannel);
            if (select == Unknown) break;
            // A pulled source node released is an ordinary node whose group takes in this one.
            if (on && d.signals[s.source].kind == Kind::Pulled && cellOf[s.source] == 2) break;
            value[i] = on ? value[s.source] : s.pullUp;
            break;
        }
        default:
            break;
        }
    }
    return value;
}

struct Outcome {
    std::string outputs;               // the run text
    std::vector<std::string> messages; // the notes on steps that did not settle
    std::uint32_t tested = 0, mismatches = 0;
};

Outcome run(const std::string& netlist, const std::string& signals) {
    const morl::HeadlessRun r = morl::simulateHeadless(netlist, signals);
    EXPECT_TRUE(r.succeeded) << r.error;
    Outcome o;
    o.outputs = r.table.toRunText();
    for (const std::string& m : r.messages)
        if (m.find("did not settle") != std::string::npos) o.messages.push_back(m);
    o.tested = r.testedValues;
    o.mismatches = r.mismatches;
    return o;
}

TEST(SettleOrderProperty, GeneratedCircuitsSettleAlikeHoweverWritten) {
    const std::uint32_t cases = test_support::numberFromEnvironment("QUORREL_SETTLE_ORDER_CASES", 300);
    std::uint64_t checked = 0;
    std::uint32_t deepest = 0;
    std::uint32_t released = 0;
    for (std::uint32_t seed = 1; seed <= cases; ++seed) {
        Generator gen(seed);
        const Design d = gen.make();
        std::string description;
        for (const std::string& f : d.families) description += " " + f;
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + description);

        // Random steps; pulled inputs are released now and then, the others always driven. The
        // expectations are what the static evaluation can tell.
        std::string signals;
        const std::uint32_t steps = 4 + gen.pick(12);
        for (std::uint32_t step = 0; step < steps; ++step) {
            std::vector<int> cells;
            for (const std::uint32_t i : d.inputs)
                cells.push_back(d.signals[i].kind == Kind::Pulled && gen.pick(3) == 0
                                    ? 2
                                    : static_cast<int>(gen.pick(2)));
            const std::vector<int> value = evaluate(d, cells);
            for (const int c : cells) signals += c == 2 ? 'z' : static_cast<char>('0' + c);
            released += static_cast<std::uint32_t>(std::count(cells.begin(), cells.end(), 2));
            signals += " - ";
            for (const std::uint32_t o : d.outputs)
                signals += value[o] == Unknown ? 'z' : static_cast<char>('0' + value[o]);
            signals += "\n";
        }
        std::vector<std::uint32_t> order(d.devices.size());
        std::iota(order.begin(), order.end(), 0u);
        const std::string written = netlistText(d, false, order);
        const Outcome asWritten = run(written, signals);
        const Outcome swapped = run(netlistText(d, true, order), signals);
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        const Outcome shuffled = run(netlistText(d, false, order), signals);

        ASSERT_EQ(asWritten.messages, std::vector<std::string>{}) << written << signals;
        ASSERT_EQ(asWritten.mismatches, 0u) << written << signals << asWritten.outputs;
        for (const Outcome* other : {&swapped, &shuffled}) {
            const char* how = other == &swapped ? "ends swapped, of\n" : "shuffled, of\n";
            ASSERT_EQ(other->outputs, asWritten.outputs) << how << written << signals;
            ASSERT_EQ(other->messages, asWritten.messages) << how << written << signals;
        }
        checked += asWritten.tested;
        deepest = std::max(deepest, d.deepestRipple);
    }
    std::cout << "settle order: " << cases << " circuits, " << checked << " expected values checked, "
              << released << " inputs released, deepest ripple " << deepest << " stages\n";
    // The static evaluation must tell enough for the comparison with it to mean something.
    EXPECT_GT(checked, cases * 4);
}

} // namespace
