// Settling does not depend on how a circuit is written. Generated circuits of every kind that driven
// inputs meet (pass and transmission-gate trees, static CMOS, ripples whose stages conduct from an
// input, inputs joined by switches, inputs with pulls of their own, released and driven at random,
// pins the circuit drives itself with pulls on their nets, meshes of switches between inputs whose
// gates are fed back from inside, bus pins whose drivers are stacks of one to three switches, chains
// that a change crosses twice before a latch settles) run through the headless simulation three
// times: as written, with every transistor's channel ends swapped and the inputs listed in another
// order, and with the transistors and the inputs in shuffled order. The outputs and the steps that did not
// settle must be the same each time, every step must settle (no generated circuit oscillates), and every
// output an evaluation of its own can tell must have its value (ripples of any generated depth among them).
// Only a charge or a race may go either way, as the README says: a mesh node's charge, cut off while
// the nodes it could reach change, a floating pin's, which a glitching gate may join to its net for a
// moment, and a latch whose set and reset are released together or told by a pin that may glitch,
// where which side wins the race is the order's choice. The evaluation names such values (and what gates read
// them), and the comparison skips them. A design in which a rail reaches an input that the evaluation takes
// for a source (a multiplexer joins it to a gate's output) is counted and left out: that input is a pin the
// circuit may move.
//
// It runs 300 circuits from seed 1; set QUORREL_SETTLE_ORDER_CASES to run any other number
// (QUORREL_SETTLE_ORDER_CASES=20000 for a long run) and QUORREL_SETTLE_ORDER_SEED for another first
// seed.
#include "morl/headless.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
    Input,   // driven at every step, no pull of its own
    Pulled,  // an input with a pull of its own, driven or released at random
    BusPin,  // an input the circuit drives too: switches to a rail gated from the select side, perhaps
             // a pull of its own; driven or released at random
    BusNode, // pulled; joined to a bus pin through a switch that is always on or gated by a select
    MeshA,   // joined to inputs and other such nodes through switches that are always on or gated by
             // inputs: what reaches it is known at the start of a step
    MeshB,   // joined to one MeshA node through a switch gated by an input, or to other MeshB nodes
             // of the same cluster through switches gated by MeshA nodes: gates fed back from inside
    Gate,    // static CMOS: inverter, NAND or NOR of x and y
    Mux,     // x when `select` is high, else y (both branches complete: always driven)
    Stage,   // pulled; conducts from `source` when `select` is high (n-channel switches and
             // transmission gates) or low (p-channel, pulled up): a ripple's stage, whose select is
             // the stage before, or a lone switch
    Inner,   // the node between a NAND's or NOR's series transistors, or a stack's switches
    Wave,    // a node of a two-wave chain (see Wave): evaluated with its latch's state
    PassOut, // joined to an always-driven input and to a gate's output through pass switches or
             // transmission gates (see PassOut)
    Latch,   // q or qn of a NOR latch set by a bus pin (see PinLatch)
};

struct Signal {
    Kind kind;
    std::string name;
    bool pullUp = false;   // Pulled and Stage: the pull's direction
    int pullRank = 0;      // BusPin and BusNode: 0 no pull of its own, 2 a pull-up, 3 a pull-down
    int function = 0;      // Gate: 0 inverter, 1 NAND, 2 NOR
    bool pChannel = false; // Stage: a p-channel stage
    std::uint32_t x = 0, y = 0, select = 0, source = 0;
    bool selectSide = false; // drives selects: only inputs and other select-side gates feed it
    bool passData = false;   // Pulled: data of a multiplexer or a switch into a pulled node
};

// A switch between signals a and b (b may stand for a rail) gated by `gate` (a signal, or the supply
// for a switch that is always on): it conducts while the gate is high, or low for a p-channel switch.
// Joins between inputs, a bus pin's drivers and its switches to its nodes, and the switches of
// meshes.
struct Join {
    std::uint32_t a, b, gate;
    bool pmos;
};

// A change that crosses a chain twice: inb = NOT in, x0 = NOR(inb, m), x1...xk inverters from x0 (k
// even), and a latch m = NOR(rst, mn), mn = NOR(xk, m), in and rst always-driven inputs. With rst low, a
// rise of in runs down the chain, sets the latch, and the head of the chain falls again, so the
// step needs about twice as many passes as the chain has stages. The latch holds until rst.
struct Wave {
    std::uint32_t in, rst;
    std::vector<std::uint32_t> chain; // inb, x0, ..., xk
    std::uint32_t m, mn;
};

// A driven input joined to a gate's output through a node between: the input stays a source, held
// by its outside driver, and the node takes the gate's value while its switch to the gate conducts.
struct PassOut {
    std::uint32_t input, node, gate;
    std::vector<Join> toInput, toGate; // the switches from the node to each side
};

// A NOR latch q = NOR(rst, qn), qn = NOR(pin, q) set by a bus pin. Where every switch at the pin's
// group is gated by an input or always on, the pin takes its value before anything it gates
// switches, so a pin shown its drive for a moment while another input's switch is still in its old
// state would set the latch.
struct PinLatch {
    std::uint32_t pin, rst, q, qn;
};

struct Design {
    std::vector<Signal> signals;
    std::vector<Device> devices;
    std::vector<Join> joins; // between inputs, bus pins and bus nodes, gates on the select side
    std::vector<Join> mesh;  // of MeshA and MeshB nodes and the inputs they reach
    std::vector<std::uint32_t> outputs;
    std::vector<std::uint32_t> inputs; // Input and Pulled signals in port order
    std::vector<std::string> families;
    std::uint32_t deepestRipple = 0;
    std::vector<Wave> waves;
    std::vector<PassOut> passOuts;
    std::vector<PinLatch> pinLatches;
};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    Design make() {
        const std::uint32_t inputCount = 2 + pick(4);
        for (std::uint32_t i = 0; i < inputCount; ++i) {
            // Input 0 is always driven: ripples feed from it.
            const std::uint32_t kind = i == 0 ? 0 : pick(6);
            Signal s{kind < 4    ? Kind::Input
                     : kind == 4 ? Kind::Pulled
                                 : Kind::BusPin,
                     "i" + std::to_string(i)};
            s.pullUp = pick(2) == 0;
            const std::uint32_t pull = pick(3);
            if (s.kind == Kind::BusPin) s.pullRank = pull == 0 ? 0 : 1 + static_cast<int>(pull);
            s.selectSide = s.kind == Kind::Input;
            d_.inputs.push_back(add(s));
        }
        // The bus pins' own drivers: to ground, to the supply, or both, each a stack of one to three
        // switches gated from the select side.
        for (const std::uint32_t p : d_.inputs) {
            if (d_.signals[p].kind != Kind::BusPin) continue;
            const std::uint32_t kind = pick(3);
            if (kind != 1) railStack(false, p, GroundSignal);
            if (kind != 0) railStack(true, p, SupplySignal);
            family("bus");
        }
        const std::uint32_t blocks = 1 + pick(5);
        for (std::uint32_t b = 0; b < blocks; ++b) {
            switch (pick(9)) {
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
            case 4:
                busNode();
                break;
            case 5:
                if (pick(3) == 0) {
                    wave();
                    family("wave");
                    break;
                }
                mesh();
                family("mesh");
                break;
            case 6:
                passOut();
                break;
            case 7:
                pinLatch();
                break;
            default:
                // A pulled input or a bus pin read by a gate.
                if (const std::uint32_t p = anyOf(pick(2) ? Kind::Pulled : Kind::BusPin); p != NoSignal) {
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
        for (std::uint32_t i = 0; i < d_.signals.size(); ++i) {
            const Kind kind = d_.signals[i].kind;
            if (kind != Kind::Inner && (kind == Kind::Pulled || kind == Kind::BusPin || pick(3) == 0))
                d_.outputs.push_back(i);
        }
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
    // Data: anything but the select side's gates (inputs are both), the bus and the meshes, which
    // have switches of their own. A lone switch's data is driven (an input without a pull of its own,
    // a gate), so that no two pulls meet in a group without a driver: the static evaluation does not
    // rank such pulls.
    std::uint32_t dataSignal(bool driven = false) {
        std::vector<std::uint32_t> found;
        for (std::uint32_t i = 0; i < d_.signals.size(); ++i) {
            const Signal& s = d_.signals[i];
            if (s.kind == Kind::Inner || s.kind == Kind::Wave || s.kind == Kind::PassOut ||
                s.kind == Kind::Latch || (s.kind == Kind::Gate && s.selectSide) || s.kind == Kind::BusPin ||
                s.kind == Kind::BusNode || s.kind == Kind::MeshA || s.kind == Kind::MeshB)
                continue;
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

    // A bus pin's driver: a stack of one to three switches in series from the pin to a rail, gated
    // from the select side, the nodes between them of their own (never outputs: cut off, they keep a
    // charge that races may leave either way).
    void railStack(bool pmos, std::uint32_t pin, std::uint32_t rail) {
        const std::uint32_t length = 1 + pick(3);
        if (length > 1) family("stack");
        std::uint32_t from = pin;
        for (std::uint32_t k = 0; k < length; ++k) {
            const std::uint32_t to = k + 1 == length ? rail : add({Kind::Inner, next("s")});
            // An n-channel switch of a stack may be always on, so that the pin's group changes with
            // the other switches alone.
            const std::uint32_t gate = !pmos && length > 1 && pick(3) == 0 ? SupplySignal : selectSignal();
            d_.joins.push_back({from, to, gate, pmos});
            if (pick(2))
                device(pmos, gate, from, to);
            else
                device(pmos, gate, to, from);
            from = to;
        }
    }

    // A pulled node on a bus pin's net, as a pin's line continues on the chip: joined to the pin
    // through a switch that is always on or gated from the select side.
    void busNode() {
        const std::uint32_t pin = anyOf(Kind::BusPin);
        if (pin == NoSignal) return;
        Signal s{Kind::BusNode, next("y")};
        s.pullRank = 2 + static_cast<int>(pick(2));
        const std::uint32_t y = add(s);
        const bool pmos = pick(3) == 0;
        const std::uint32_t gate = pick(3) == 0 || pmos ? selectSignal() : SupplySignal;
        d_.joins.push_back({pin, y, gate, pmos});
        if (pick(2))
            device(pmos, gate, pin, y);
        else
            device(pmos, gate, y, pin);
        d_.outputs.push_back(y);
        family("busnode");
    }

    // A mesh: MeshA nodes joined to always-driven inputs and to each other through switches always on
    // or gated by inputs, and clusters of MeshB nodes, each hanging from one MeshA node through a
    // switch gated by an input, whose own switches are gated by MeshA nodes (or inputs). Every node
    // is an output.
    void mesh() {
        std::vector<std::uint32_t> sources;
        for (const std::uint32_t i : d_.inputs)
            if (d_.signals[i].kind == Kind::Input) sources.push_back(i);
        const auto anyIn = [&](const std::vector<std::uint32_t>& v) {
            return v[pick(static_cast<std::uint32_t>(v.size()))];
        };
        const auto meshSwitch = [&](std::uint32_t gate, std::uint32_t a, std::uint32_t b) {
            const bool pmos = gate != SupplySignal && pick(3) == 0;
            d_.mesh.push_back({a, b, gate, pmos});
            if (pick(2))
                device(pmos, gate, a, b);
            else
                device(pmos, gate, b, a);
        };
        const auto inputGate = [&] { return pick(3) == 0 ? SupplySignal : anyIn(sources); };
        std::vector<std::uint32_t> as;
        const std::uint32_t aCount = 1 + pick(3);
        for (std::uint32_t k = 0; k < aCount; ++k) {
            const std::uint32_t a = add({Kind::MeshA, next("x")});
            const std::uint32_t links = 1 + pick(2);
            for (std::uint32_t l = 0; l < links; ++l)
                meshSwitch(inputGate(), a, as.empty() || pick(2) ? anyIn(sources) : anyIn(as));
            as.push_back(a);
            d_.outputs.push_back(a);
        }
        std::vector<std::vector<std::uint32_t>> clusters;
        const std::uint32_t bCount = 1 + pick(5);
        for (std::uint32_t k = 0; k < bCount; ++k) {
            const std::uint32_t b = add({Kind::MeshB, next("q")});
            if (clusters.empty() || pick(3) == 0) {
                meshSwitch(anyIn(sources), b, anyIn(as));
                clusters.push_back({b});
            } else {
                std::vector<std::uint32_t>& cluster =
                    clusters[pick(static_cast<std::uint32_t>(clusters.size()))];
                const std::uint32_t links = 1 + (cluster.size() > 1 && pick(3) == 0 ? 1 : 0);
                for (std::uint32_t l = 0; l < links; ++l)
                    meshSwitch(pick(4) == 0 ? anyIn(sources) : anyIn(as), b, anyIn(cluster));
                cluster.push_back(b);
            }
            d_.outputs.push_back(b);
        }
    }

    void wave() {
        std::vector<std::uint32_t> driven;
        for (const std::uint32_t i : d_.inputs)
            if (d_.signals[i].kind == Kind::Input) driven.push_back(i);
        Wave w;
        w.in = driven[pick(static_cast<std::uint32_t>(driven.size()))];
        w.rst = driven[pick(static_cast<std::uint32_t>(driven.size()))];
        // An even count, so that the end of the chain follows its head and sets the latch.
        const std::uint32_t stages = 2 * (pick(4) == 0 ? 30 + pick(100) : 1 + pick(20));
        const auto node = [&](const char* prefix) { return add({Kind::Wave, next(prefix)}); };
        // Static CMOS inverters and NORs, as gateDevices builds them.
        const auto inverter = [&](std::uint32_t x, std::uint32_t out) {
            device(false, x, out, GroundSignal);
            device(true, x, SupplySignal, out);
        };
        const auto nor = [&](std::uint32_t x, std::uint32_t y, std::uint32_t out) {
            const std::uint32_t inner = add({Kind::Inner, next("m")});
            device(false, x, out, GroundSignal);
            device(false, y, out, GroundSignal);
            device(true, x, SupplySignal, inner);
            device(true, y, inner, out);
        };
        w.chain.push_back(node("w"));
        for (std::uint32_t k = 0; k <= stages; ++k) w.chain.push_back(node("w"));
        w.m = node("l");
        w.mn = node("l");
        inverter(w.in, w.chain[0]);
        nor(w.chain[0], w.m, w.chain[1]);
        for (std::size_t k = 2; k < w.chain.size(); ++k) inverter(w.chain[k - 1], w.chain[k]);
        nor(w.rst, w.mn, w.m);
        nor(w.chain.back(), w.m, w.mn);
        d_.outputs.insert(d_.outputs.end(), {w.m, w.mn, w.chain[1], w.chain.back()});
        d_.waves.push_back(w);
    }

    // A driven input joined through a node to a gate's output (an inverter of the input itself, or
    // a gate of data), each side through an n-channel switch or a transmission gate.
    void passOut() {
        std::vector<std::uint32_t> driven;
        for (const std::uint32_t i : d_.inputs)
            if (d_.signals[i].kind == Kind::Input) driven.push_back(i);
        PassOut p;
        p.input = driven[pick(static_cast<std::uint32_t>(driven.size()))];
        Signal g{Kind::Gate, next("n")};
        g.function = static_cast<int>(pick(3));
        g.x = pick(2) ? p.input : dataSignal();
        g.y = g.function == 0 ? g.x : dataSignal();
        p.gate = gateDevices(add(g));
        p.node = add({Kind::PassOut, next("v")});
        for (const bool toGate : {false, true}) {
            const std::uint32_t other = toGate ? p.gate : p.input;
            std::vector<Join>& joins = toGate ? p.toGate : p.toInput;
            const std::uint32_t select = selectSignal();
            joins.push_back({p.node, other, select, false});
            if (pick(2))
                device(false, select, p.node, other);
            else
                device(false, select, other, p.node);
            if (pick(2)) {
                const std::uint32_t low = inverted(select);
                joins.push_back({p.node, other, low, true});
                device(true, low, other, p.node);
                family("passout-tg");
            }
        }
        d_.outputs.insert(d_.outputs.end(), {p.node, p.gate});
        d_.passOuts.push_back(p);
        family("passout");
    }

    // A NOR latch set by a bus pin.
    void pinLatch() {
        std::vector<std::uint32_t> driven;
        for (const std::uint32_t i : d_.inputs)
            if (d_.signals[i].kind == Kind::Input) driven.push_back(i);
        PinLatch l;
        l.pin = anyOf(Kind::BusPin);
        if (l.pin == NoSignal) return;
        l.rst = driven[pick(static_cast<std::uint32_t>(driven.size()))];
        l.q = add({Kind::Latch, next("lq")});
        l.qn = add({Kind::Latch, next("lq")});
        for (const auto& [out, x, y] : {std::array{l.q, l.rst, l.qn}, std::array{l.qn, l.pin, l.q}}) {
            d_.signals[out].function = 2;
            d_.signals[out].x = x;
            d_.signals[out].y = y;
            gateDevices(out);
        }
        d_.outputs.insert(d_.outputs.end(), {l.q, l.qn});
        d_.pinLatches.push_back(l);
        family("pinlatch");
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
        default: { // a transmission gate: its p-channel half follows the select a gate later
            const std::uint32_t selectLow = inverted(select);
            d_.joins.push_back({b, a, selectLow, true});
            device(false, select, a, b);
            device(true, selectLow, b, a);
        }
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

// The netlist, with each device's channel ends swapped or not, its devices in `order` and its inputs
// in `inputOrder` (positions in d.inputs).
std::string netlistText(const Design& d, bool swapped, const std::vector<std::uint32_t>& order,
                        const std::vector<std::uint32_t>& inputOrder) {
    std::string text = ".circuit generated\n.inputs";
    for (const std::uint32_t i : inputOrder) text += " " + d.signals[d.inputs[i]].name;
    text += "\n.outputs";
    for (const std::uint32_t o : d.outputs) text += " " + d.signals[o].name;
    text += "\n";
    for (const Signal& s : d.signals) {
        if (s.kind == Kind::Pulled || s.kind == Kind::Stage)
            text += ".node " + s.name + (s.pullUp ? " pullup\n" : " pulldown\n");
        if (s.pullRank != 0) text += ".node " + s.name + (s.pullRank == 2 ? " pullup\n" : " pulldown\n");
    }
    for (const std::uint32_t k : order) {
        const Device& dev = d.devices[k];
        const std::string c1 = nameOf(d, dev.c1), c2 = nameOf(d, dev.c2);
        text += std::string(dev.pmos ? "pmos" : "nmos") + " t" + std::to_string(k) + " " +
                nameOf(d, dev.gate) + " " + (swapped ? c2 + " " + c1 : c1 + " " + c2) + "\n";
    }
    return text;
}

// A step's values: each signal's as the evaluation tells it (Unknown for the others), and per
// signal whether it is a mesh node's charge that the order of events within the step decides.
struct StepValues {
    std::vector<int> value;
    std::vector<std::uint8_t> mayGoEitherWay;
    // Per bus pin: its value is its value from the step's start (every switch at its group is gated
    // by an input or always on).
    std::vector<std::uint8_t> steady;
};

// Whether switch s conducts, given its gate's value; Unknown when that is.
int conducts(const Join& s, const std::vector<int>& value) {
    if (s.gate == Generator::SupplySignal) return !s.pmos;
    const int gate = value[s.gate];
    return gate == Unknown ? Unknown : gate != static_cast<int>(s.pmos);
}

int valueOfRank(int rank) {
    return rank == 2 || rank == 4 || rank == 6;
}

// The groups of released pulled inputs, bus pins and bus nodes: the strongest of each group, where
// a driven input that has no channel to a rail (an Input, a driven Pulled one) stops the group as a
// source, and a driven bus pin is a member; ranks as the simulator's, from 2 (pulled up) to 7
// (ground). Needs the select side's values. A group without a pull, a rail or a drive (released bus
// pins without pulls of their own) keeps the charge its members had after the last step (in
// `previous`), high when any was high, as long as no switch at it is gated by a gate's output: a
// gate may glitch within a step (a NAND of an input and of that input's inverse does), and the
// switch so closed for a moment may or may not have moved the charge.
void evaluateBus(const Design& d, const std::vector<int>& cellOf, std::vector<int>& previous,
                 StepValues& step) {
    std::vector<int>& value = step.value;
    const auto ownRank = [&](std::uint32_t m) {
        const Signal& s = d.signals[m];
        if (s.kind == Kind::Pulled) return s.pullUp ? 2 : 3;
        if (s.kind == Kind::BusPin && cellOf[m] != 2) return cellOf[m] ? 4 : 5;
        return s.pullRank;
    };
    const auto isSource = [&](std::uint32_t m) {
        return d.signals[m].kind == Kind::Input || (d.signals[m].kind == Kind::Pulled && cellOf[m] != 2);
    };
    for (std::uint32_t i = 0; i < d.signals.size(); ++i) {
        const Signal& s = d.signals[i];
        if (!(s.kind == Kind::BusPin || s.kind == Kind::BusNode ||
              (s.kind == Kind::Pulled && cellOf[i] == 2)))
            continue;
        std::vector<std::uint32_t> group{i};
        std::vector<std::uint8_t> seen(d.signals.size(), 0);
        seen[i] = 1;
        int rank = 0;
        bool known = true;
        bool glitchFree = true;
        for (std::size_t k = 0; k < group.size(); ++k) {
            const std::uint32_t m = group[k];
            rank = std::max(rank, ownRank(m));
            known = known && !d.signals[m].passData;
            for (const Join& j : d.joins) {
                if (j.a != m && j.b != m) continue;
                glitchFree = glitchFree &&
                             (j.gate == Generator::SupplySignal || d.signals[j.gate].kind == Kind::Input);
                const int on = conducts(j, value);
                if (on == Unknown) known = false;
                if (on != 1) continue;
                const std::uint32_t other = j.a == m ? j.b : j.a;
                if (other == Generator::GroundSignal || other == Generator::SupplySignal) {
                    rank = std::max(rank, other == Generator::GroundSignal ? 7 : 6);
                    continue;
                }
                if (seen[other]) continue;
                seen[other] = 1;
                if (isSource(other))
                    rank = std::max(rank, cellOf[other] ? 4 : 5);
                else
                    group.push_back(other);
            }
        }
        if (!known) continue;
        step.steady[i] = glitchFree;
        if (rank >= 2) {
            value[i] = valueOfRank(rank);
            continue;
        }
        const bool charged =
            std::all_of(group.begin(), group.end(), [&](std::uint32_t m) { return previous[m] != Unknown; });
        if (glitchFree && charged)
            value[i] =
                std::any_of(group.begin(), group.end(), [&](std::uint32_t m) { return previous[m] == 1; });
        else
            step.mayGoEitherWay[i] = 1;
    }
    for (std::uint32_t i = 0; i < d.signals.size(); ++i)
        if (d.signals[i].kind == Kind::BusPin) previous[i] = value[i];
}

// The meshes, one step on from `previous` (each mesh node's value after the last step, Unknown
// where it was not told), with the inputs' values known. Every input takes its value and switches
// its transistors before anything reaches through it; a MeshA node changes once at most within the
// step (nothing that reaches it changes after the step's start), so a switch it gates conducts
// within the step only in its old state or in its new one. A node whose group reaches an input at
// the end of the step takes the strongest drive there; any other node keeps a charge, which is
// told only when every value it could meet within the step agrees: the old value of every node it
// could reach through a switch conducting at any time, and the drive of every input so reached.
void evaluateMesh(const Design& d, std::vector<int>& previous, StepValues& step) {
    std::vector<int>& value = step.value;
    const auto isMesh = [&](std::uint32_t m) {
        return m < d.signals.size() && (d.signals[m].kind == Kind::MeshA || d.signals[m].kind == Kind::MeshB);
    };
    const auto mayConduct = [&](const Join& s) {
        if (s.gate == Generator::SupplySignal || !isMesh(s.gate)) return conducts(s, value) == 1;
        const int before = previous[s.gate], after = value[s.gate];
        return before == Unknown || after == Unknown || before != static_cast<int>(s.pmos) ||
               after != static_cast<int>(s.pmos);
    };
    // The mesh nodes and the inputs reached from n through the switches `through` lets pass (1),
    // stopping at inputs; `known` is cleared where a switch's state is not known (Unknown).
    struct Reached {
        std::vector<std::uint32_t> nodes, inputs;
        bool known = true;
    };
    const auto reach = [&](std::uint32_t n, auto through) {
        Reached r;
        std::vector<std::uint8_t> seen(d.signals.size(), 0);
        r.nodes.push_back(n);
        seen[n] = 1;
        for (std::size_t k = 0; k < r.nodes.size(); ++k) {
            for (const Join& s : d.mesh) {
                if (s.a != r.nodes[k] && s.b != r.nodes[k]) continue;
                const int on = through(s);
                if (on == Unknown) r.known = false;
                const std::uint32_t other = s.a == r.nodes[k] ? s.b : s.a;
                if (on != 1 || seen[other]) continue;
                seen[other] = 1;
                (isMesh(other) ? r.nodes : r.inputs).push_back(other);
            }
        }
        return r;
    };
    // MeshA nodes reach inputs through switches gated by inputs (a cluster of MeshB nodes hangs
    // from one of them and reaches no input), MeshB ones through their cluster's MeshA node and the
    // switches MeshA nodes gate: the driven A nodes first, then the B nodes.
    for (const Kind kind : {Kind::MeshA, Kind::MeshB}) {
        for (std::uint32_t n = 0; n < d.signals.size(); ++n) {
            if (d.signals[n].kind != kind) continue;
            const Reached r = reach(n, [&](const Join& s) {
                return kind == Kind::MeshA && isMesh(s.gate) ? 0 : conducts(s, value);
            });
            if (!r.known || r.inputs.empty()) continue;
            // Driven low beats driven high.
            value[n] =
                std::all_of(r.inputs.begin(), r.inputs.end(), [&](std::uint32_t i) { return value[i] == 1; });
        }
    }
    // The others keep a charge.
    for (std::uint32_t n = 0; n < d.signals.size(); ++n) {
        if (!isMesh(n) || value[n] != Unknown) continue;
        const Reached r = reach(n, [&](const Join& s) { return mayConduct(s) ? 1 : 0; });
        std::vector<int> met;
        for (const std::uint32_t i : r.inputs) met.push_back(value[i]);
        for (const std::uint32_t m : r.nodes) met.push_back(previous[m]);
        if (std::all_of(met.begin(), met.end(), [&](int v) { return v != Unknown && v == met[0]; }))
            value[n] = met[0];
        else
            step.mayGoEitherWay[n] = 1;
    }
    for (std::uint32_t n = 0; n < d.signals.size(); ++n)
        if (isMesh(n)) previous[n] = value[n];
}

// The two-wave chains. The latch is reset while rst is high; released, it is set when in is high,
// or when mn was low after the last step (the end of the chain or the latch itself held it low): m
// then rises before any change can come down the chain. Otherwise it holds: unknown, and left to
// the order of events, until first told. The chain follows in and the latch.
void evaluateWaves(const Design& d, std::vector<int>& previous, StepValues& step) {
    std::vector<int>& value = step.value;
    for (const Wave& w : d.waves) {
        const int in = value[w.in], rst = value[w.rst];
        const int mn = previous[w.mn];
        const int m = rst == 1 ? 0 : in == 1 || mn == 0 ? 1 : mn == 1 ? 0 : Unknown;
        value[w.chain[0]] = !in;
        previous[w.mn] = Unknown;
        if (m == Unknown) {
            // Never set nor reset since power-on, where the order of the first walk decided it.
            step.mayGoEitherWay[w.m] = step.mayGoEitherWay[w.mn] = 1;
            for (std::size_t k = 1; k < w.chain.size(); ++k) step.mayGoEitherWay[w.chain[k]] = 1;
            continue;
        }
        value[w.m] = m;
        int x = in == 1 && m == 0;
        for (std::size_t k = 1; k < w.chain.size(); ++k, x = !x) value[w.chain[k]] = x;
        value[w.mn] = !(value[w.chain.back()] || m);
        previous[w.mn] = value[w.mn];
    }
}

// The latches set by bus pins: reset while rst is high, set while the pin is high (both low while
// both are), else holding. A pin that may glitch within the step (a switch at its group gated by a
// gate's output), or a hold from both low, leaves the latch to the order of events until both are
// told again.
void evaluatePinLatches(const Design& d, std::vector<int>& previous, StepValues& step) {
    std::vector<int>& value = step.value;
    for (const PinLatch& l : d.pinLatches) {
        const int set = step.steady[l.pin] ? value[l.pin] : Unknown;
        const int rst = value[l.rst];
        int q = Unknown, qn = Unknown;
        if (set != Unknown && rst != Unknown) {
            if (set == 1 || rst == 1) {
                q = rst == 1 ? 0 : 1;
                qn = set == 1 ? 0 : 1;
            } else if (previous[l.q] != Unknown && previous[l.qn] != Unknown &&
                       previous[l.q] != previous[l.qn]) {
                q = previous[l.q];
                qn = previous[l.qn];
            }
        }
        value[l.q] = q;
        value[l.qn] = qn;
        if (q == Unknown) step.mayGoEitherWay[l.q] = step.mayGoEitherWay[l.qn] = 1;
        previous[l.q] = q;
        previous[l.qn] = qn;
    }
}

// A node between a driven input and a gate's output: the gate's value while a switch to it
// conducts (its rail beats the drive), else the input's while one to that conducts, else a charge
// that a transmission gate's late half may leave either way.
void evaluatePassOut(const Design& d, std::uint32_t n, StepValues& step) {
    std::vector<int>& value = step.value;
    for (const PassOut& p : d.passOuts) {
        if (p.node != n) continue;
        const auto any = [&](const std::vector<Join>& joins) {
            int on = 0;
            for (const Join& j : joins) {
                const int c = conducts(j, value);
                if (c == 1) return 1;
                if (c == Unknown) on = Unknown;
            }
            return on;
        };
        const int toGate = any(p.toGate), toInput = any(p.toInput);
        if (toGate == 1)
            value[n] = value[p.gate];
        else if (toGate == 0 && toInput == 1)
            value[n] = value[p.input];
        else if (toGate == 0 && toInput == 0)
            step.mayGoEitherWay[n] = 1;
    }
}

// The value of every signal the evaluation can tell for one step's input cells (0, 1, or 2 for a
// released input), Unknown for the others; `previous` carries the values of bus pins and mesh nodes
// from step to step.
StepValues evaluate(const Design& d, const std::vector<int>& cells, std::vector<int>& previous) {
    StepValues step{std::vector<int>(d.signals.size(), Unknown),
                    std::vector<std::uint8_t>(d.signals.size(), 0),
                    std::vector<std::uint8_t>(d.signals.size(), 0)};
    std::vector<int>& value = step.value;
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
    evaluateBus(d, cellOf, previous, step);
    evaluateMesh(d, previous, step);
    evaluateWaves(d, previous, step);
    evaluatePinLatches(d, previous, step);
    for (std::uint32_t i = 0; i < d.signals.size(); ++i) {
        const Signal& s = d.signals[i];
        if (value[i] != Unknown || s.kind == Kind::Input || s.kind == Kind::Pulled) continue;
        const int select = value[s.select];
        switch (s.kind) {
        case Kind::Gate:
            value[i] = gateValue(s);
            // A gate reading a charge that may go either way may too.
            if (value[i] == Unknown && (step.mayGoEitherWay[s.x] || step.mayGoEitherWay[s.y]))
                step.mayGoEitherWay[i] = 1;
            break;
        case Kind::Mux:
            value[i] = select == Unknown ? Unknown : value[select ? s.x : s.y];
            break;
        case Kind::PassOut:
            evaluatePassOut(d, i, step);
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
    return step;
}

// Whether some input that the evaluation takes for a source (an Input, or a Pulled one) is a pin by
// the rule: a rail reaches it through a chain of devices that may conduct, over signals that carry no
// pull, are no inputs and are not reached from both rails (each rail's reach taken over devices that
// may conduct, not through inputs). The generator makes none; a design that had one would need an
// evaluation of its own.
bool sourceTakenForAPin(const Design& d) {
    const auto isRail = [](std::uint32_t s) {
        return s == Generator::GroundSignal || s == Generator::SupplySignal;
    };
    const auto isInput = [&](std::uint32_t s) {
        return std::find(d.inputs.begin(), d.inputs.end(), s) != d.inputs.end();
    };
    // An n-channel device gated by ground or a p-channel one gated by the supply never conducts.
    const auto mayConduct = [](const Device& dev) {
        return dev.gate != (dev.pmos ? Generator::SupplySignal : Generator::GroundSignal);
    };
    const auto pulled = [&](std::uint32_t s) {
        const Signal& sig = d.signals[s];
        return sig.kind == Kind::Pulled || sig.kind == Kind::Stage || sig.pullRank != 0;
    };
    // Whether `rail` is reached from signal n over signals that `through` admits.
    const auto reaches = [&](std::uint32_t rail, std::uint32_t n, auto through) {
        std::vector<std::uint8_t> seen(d.signals.size(), 0);
        std::vector<std::uint32_t> todo{n};
        seen[n] = 1;
        while (!todo.empty()) {
            const std::uint32_t m = todo.back();
            todo.pop_back();
            for (const Device& dev : d.devices) {
                if ((dev.c1 != m && dev.c2 != m) || !mayConduct(dev)) continue;
                const std::uint32_t other = dev.c1 == m ? dev.c2 : dev.c1;
                if (other == rail) return true;
                if (isRail(other) || seen[other] || isInput(other) || !through(other)) continue;
                seen[other] = 1;
                todo.push_back(other);
            }
        }
        return false;
    };
    const auto any = [](std::uint32_t) { return true; };
    const auto between = [&](std::uint32_t s) {
        return !pulled(s) &&
               !(reaches(Generator::GroundSignal, s, any) && reaches(Generator::SupplySignal, s, any));
    };
    for (const std::uint32_t input : d.inputs) {
        if (d.signals[input].kind != Kind::Input && d.signals[input].kind != Kind::Pulled) continue;
        if (reaches(Generator::GroundSignal, input, between) ||
            reaches(Generator::SupplySignal, input, between))
            return true;
    }
    return false;
}

// The outputs of every step, output after output, in the design's output order.
std::string run(const std::string& netlist, const std::string& signals, std::vector<std::string>& unsettled) {
    const morl::HeadlessRun r = morl::simulateHeadless(netlist, signals);
    EXPECT_TRUE(r.succeeded) << r.error;
    std::string outputs;
    for (std::uint32_t step = 0; step < r.table.steps; ++step)
        for (std::uint32_t o = 0; o < r.table.outputs; ++o)
            outputs += static_cast<char>('0' + r.table.output(step, o));
    for (const std::string& m : r.messages)
        if (m.find("did not settle") != std::string::npos) unsettled.push_back(m);
    EXPECT_EQ(r.mismatches, 0u) << "of " << r.testedValues << " expected values\n" << netlist << signals;
    return outputs;
}

TEST(SettleOrderProperty, GeneratedCircuitsSettleAlikeHoweverWritten) {
    const test_support::Seeds seeds =
        test_support::seedsFromEnvironment("QUORREL_SETTLE_ORDER_SEED", 1, "QUORREL_SETTLE_ORDER_CASES", 300);
    const std::uint32_t cases = seeds.size();
    std::uint64_t checked = 0;
    std::uint32_t deepest = 0;
    std::uint32_t released = 0;
    std::uint32_t eitherWay = 0;
    std::uint32_t passOuts = 0;
    std::uint32_t pinLatches = 0;
    for (const std::uint32_t seed : seeds) {
        Generator gen(seed);
        const Design d = gen.make();
        std::string description;
        for (const std::string& f : d.families) description += " " + f;
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + description);
        // No design is left out: every input the evaluation takes for a source is one by the rule.
        ASSERT_FALSE(sourceTakenForAPin(d));

        // Random steps; pulled inputs and bus pins are released now and then after the first step,
        // the others always driven (what a node floating since power-on holds is not the order's to
        // keep: the power-on stabilize of a circuit without drives walks it in node order). The
        // expectations are what the evaluation can tell; `either` marks the outputs whose charge may
        // go either way, which the comparison skips.
        std::vector<std::vector<int>> steps;
        std::vector<std::string> expected;
        std::string either;
        std::vector<int> previous(d.signals.size(), Unknown);
        const std::uint32_t stepCount = 4 + gen.pick(12);
        for (std::uint32_t step = 0; step < stepCount; ++step) {
            std::vector<int> cells;
            for (const std::uint32_t i : d.inputs) {
                const bool mayRelease =
                    d.signals[i].kind == Kind::Pulled || d.signals[i].kind == Kind::BusPin;
                cells.push_back(mayRelease && step > 0 && gen.pick(3) == 0 ? 2
                                                                           : static_cast<int>(gen.pick(2)));
            }
            const StepValues values = evaluate(d, cells, previous);
            released += static_cast<std::uint32_t>(std::count(cells.begin(), cells.end(), 2));
            std::string outputs;
            for (const std::uint32_t o : d.outputs) {
                outputs += values.value[o] == Unknown ? 'z' : static_cast<char>('0' + values.value[o]);
                either += values.mayGoEitherWay[o] ? '?' : '.';
            }
            steps.push_back(cells);
            expected.push_back(outputs);
        }
        eitherWay += static_cast<std::uint32_t>(std::count(either.begin(), either.end(), '?'));
        // The signals for the inputs listed in `order` (positions in d.inputs).
        const auto signalsFor = [&](const std::vector<std::uint32_t>& order) {
            std::string text;
            for (std::size_t step = 0; step < steps.size(); ++step) {
                for (const std::uint32_t i : order)
                    text += steps[step][i] == 2 ? 'z' : static_cast<char>('0' + steps[step][i]);
                text += " - " + expected[step] + "\n";
            }
            return text;
        };
        const auto skipEitherWay = [&](std::string outputs) {
            for (std::size_t k = 0; k < outputs.size() && k < either.size(); ++k)
                if (either[k] == '?') outputs[k] = '?';
            return outputs;
        };
        std::vector<std::uint32_t> order(d.devices.size());
        std::iota(order.begin(), order.end(), 0u);
        std::vector<std::uint32_t> inputOrder(d.inputs.size());
        std::iota(inputOrder.begin(), inputOrder.end(), 0u);
        std::mt19937 shuffler(seed);
        std::vector<std::string> unsettled[3];

        const std::string written = netlistText(d, false, order, inputOrder);
        const std::string signals = signalsFor(inputOrder);
        const std::string asWritten = skipEitherWay(run(written, signals, unsettled[0]));
        ASSERT_EQ(unsettled[0], std::vector<std::string>{}) << written << signals;

        std::shuffle(inputOrder.begin(), inputOrder.end(), shuffler);
        const std::string swappedText = netlistText(d, true, order, inputOrder);
        const std::string swapped = skipEitherWay(run(swappedText, signalsFor(inputOrder), unsettled[1]));

        std::shuffle(order.begin(), order.end(), shuffler);
        std::shuffle(inputOrder.begin(), inputOrder.end(), shuffler);
        const std::string shuffledText = netlistText(d, false, order, inputOrder);
        const std::string shuffled = skipEitherWay(run(shuffledText, signalsFor(inputOrder), unsettled[2]));

        ASSERT_EQ(swapped, asWritten) << "ends swapped, inputs reordered, of\n" << written << signals;
        ASSERT_EQ(shuffled, asWritten) << "lines and inputs shuffled, of\n" << written << signals;
        ASSERT_EQ(unsettled[1], unsettled[0]) << written << signals;
        ASSERT_EQ(unsettled[2], unsettled[0]) << written << signals;
        for (const std::string& e : expected)
            checked += e.size() - static_cast<std::size_t>(std::count(e.begin(), e.end(), 'z'));
        deepest = std::max(deepest, d.deepestRipple);
        passOuts += static_cast<std::uint32_t>(d.passOuts.size());
        pinLatches += static_cast<std::uint32_t>(d.pinLatches.size());
    }
    std::cout << "settle order: " << cases << " circuits, " << checked << " expected values checked, "
              << released << " inputs released, " << eitherWay << " charges left to the order of "
              << "events, deepest ripple " << deepest << " stages, " << passOuts
              << " inputs joined to gate outputs, " << pinLatches << " latches set by bus pins\n";
    // The evaluation must tell enough for the comparison with it to mean something.
    EXPECT_GT(checked, cases * 4);
}

} // namespace
