// Flat netlists as drawings, connected net by net as an import connects them but without its layout,
// and a generator of random series-parallel CMOS gates. Shared by the Verilog tests and its benchmark.
#pragma once

#include "editor/context.h"

#include "morl/netlist/netlist.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace verilog_test {

using editor::ComponentType;
using editor::Context;

// The nets of a drawn netlist: the vertex every pin of a net is wired to.
using NetHubs = std::map<std::string, std::uint32_t>;

// Draws the body's connectivity the way an import connects it, without its layout: one Gnd and one Vcc
// component for the rails (when used), an Input, Output or IO marker per port in file order (inputs
// down the left, outputs and io down the right), one hub vertex per other net, and per transistor a
// component whose pin 0 is the gate, pin 1 c1 and pin 2 c2, every pin wired to its net's hub. An nmos
// or pmos line names its source, so the component gets source pin 2, as the import marks it; pass
// devices stay unmarked. Pulls become VccR and GndR components on their nets. Names are kept: the
// marker pins and hubs carry the net names, the components the device names.
inline NetHubs drawNetlist(Context& ctx, const morl::netlist::Definition& body,
                           const morl::netlist::RailNames& rails = {}) {
    NetHubs hubs;
    const auto marker = [&](ComponentType type, const std::string& net, core::Vec2 pos) {
        const std::uint32_t k = ctx.addComponent(type, pos, 0, false);
        const std::uint32_t v = ctx.components[k].connected.at(0);
        ctx.vertices[v].name = net;
        hubs.emplace(net, v);
    };
    for (std::size_t i = 0; i < body.inputs.size(); ++i) {
        marker(ComponentType::Input, body.inputs[i], {0, 64.0f * static_cast<float>(i)});
    }
    for (std::size_t i = 0; i < body.outputs.size(); ++i) {
        marker(ComponentType::Output, body.outputs[i], {4096, 64.0f * static_cast<float>(i)});
    }
    for (std::size_t i = 0; i < body.io.size(); ++i) {
        marker(ComponentType::IO, body.io[i], {4096, 64.0f * static_cast<float>(body.outputs.size() + i)});
    }
    const auto hubOf = [&](const std::string& net) {
        const std::string key = rails.isRail(net) ? (rails.isVcc(net) ? "\x01vcc" : "\x01gnd") : net;
        const auto it = hubs.find(key);
        if (it != hubs.end()) return it->second;
        std::uint32_t v = 0;
        if (key == "\x01vcc" || key == "\x01gnd") {
            const ComponentType rail = key == "\x01vcc" ? ComponentType::Vcc : ComponentType::Gnd;
            v = ctx.components[ctx.addComponent(rail, {2048, key == "\x01vcc" ? -512.0f : 8192.0f}, 0, false)]
                    .connected.at(0);
        } else {
            v = ctx.addVertex();
            ctx.vertices[v].name = net;
        }
        hubs.emplace(key, v);
        return v;
    };
    for (std::size_t i = 0; i < body.transistors.size(); ++i) {
        const morl::netlist::Transistor& t = body.transistors[i];
        const float x = 256.0f + 96.0f * static_cast<float>(i);
        const std::uint32_t k =
            ctx.addComponent(t.isP() ? ComponentType::Pmos : ComponentType::Nmos, {x, 256}, 0, false);
        ctx.components[k].name = t.name;
        if (t.isMos()) ctx.components[k].source_pin = 2;
        const std::string* nets[] = {&t.gate, &t.c1, &t.c2};
        for (std::size_t p = 0; p < 3; ++p) {
            const std::uint32_t h = hubOf(*nets[p]);
            ctx.connectVertices(ctx.components[k].connected.at(p), h);
        }
    }
    for (const auto& [net, pull] : body.pulls) {
        for (const bool up : {true, false}) {
            if (up ? !pull.pullup : !pull.pulldown) continue;
            const std::uint32_t h = hubOf(net);
            const std::uint32_t k =
                ctx.addComponent(up ? ComponentType::VccR : ComponentType::GndR, {}, 0, false);
            ctx.connectVertices(ctx.components[k].connected.at(0), h);
        }
    }
    return hubs;
}

// Series-parallel switch networks written as netlist lines: the trees of the random generators below.
// Every random draw goes through `rng`, so one seed gives one text on every platform run of a build.
class NetworkWriter {
public:
    struct Tree {
        bool leaf = true;
        bool series = false;
        std::uint32_t input = 0; // a leaf's gate: an index into the caller's list of nets
        std::vector<Tree> parts;
    };

    explicit NetworkWriter(std::mt19937& rng) : rng_(rng) {}

    std::uint32_t below(std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_);
    }

    // Names are built by appending: GCC 12 warns falsely about "literal" + string temporaries.
    static std::string numbered(char prefix, std::uint32_t n) {
        std::string name(1, prefix);
        name += std::to_string(n);
        return name;
    }

    // A tree of `size` leaves whose gates are drawn from `inputs` nets.
    Tree grow(std::uint32_t size, std::uint32_t inputs) {
        Tree t;
        if (size == 1) {
            t.input = below(inputs);
            return t;
        }
        t.leaf = false;
        t.series = below(2) == 0;
        const std::uint32_t left = 1 + below(size - 1);
        t.parts.push_back(grow(left, inputs));
        t.parts.push_back(grow(size - left, inputs));
        return t;
    }

    // The network between `drain` (toward the output) and `source` (toward the rail), gates named by
    // `gates`; the p-channel network is the dual, series and parallel swapped. Devices are t<n>, inner
    // nets m<n>.
    void emit(const Tree& t, bool p, const std::vector<std::string>& gates, const std::string& drain,
              const std::string& source) {
        if (t.leaf) {
            device(p ? "pmos " : "nmos ", gates[t.input], drain, source);
            return;
        }
        if (t.series != p) {
            const std::string mid = numbered('m', nets++);
            emit(t.parts[0], p, gates, drain, mid);
            emit(t.parts[1], p, gates, mid, source);
        } else {
            emit(t.parts[0], p, gates, drain, source);
            emit(t.parts[1], p, gates, drain, source);
        }
    }

    // One device line t<n> of the kind ("nmos ", "pmos ", ...).
    void device(const char* kind, const std::string& gate, const std::string& c1, const std::string& c2) {
        ((text += kind) += numbered('t', devices++)) += ' ';
        ((((text += gate) += ' ') += c1) += ' ') += c2;
        text += '\n';
    }

    std::string text;
    std::uint32_t devices = 0;
    std::uint32_t nets = 0;

private:
    std::mt19937& rng_;
};

// A netlist of `gates` static CMOS gates reading the shared inputs i0, i1, ...: gate g drives y<g> low
// through an n-channel series-parallel network of one to `maxSize` transistors and high through its
// p-channel dual. Every transistor's c2, its source, lies toward its rail.
inline std::string randomCmosGates(std::uint32_t seed, std::uint32_t gates, std::uint32_t inputs,
                                   std::uint32_t maxSize = 6) {
    std::mt19937 rng(seed);
    NetworkWriter w(rng);
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < inputs; ++i) names.push_back(NetworkWriter::numbered('i', i));
    std::string head = ".circuit random_gates\n.inputs";
    for (const std::string& name : names) (head += ' ') += name;
    head += "\n.outputs";
    for (std::uint32_t g = 0; g < gates; ++g) (head += ' ') += NetworkWriter::numbered('y', g);
    head += "\n";
    for (std::uint32_t g = 0; g < gates; ++g) {
        const NetworkWriter::Tree t = w.grow(1 + w.below(maxSize), inputs);
        const std::string y = NetworkWriter::numbered('y', g);
        w.emit(t, false, names, y, "gnd");
        w.emit(t, true, names, y, "vcc");
    }
    return head + w.text;
}

// The outputs a generated netlist declares: each net of `outputs` once, in order, inputs left out.
inline std::vector<std::string> declaredOutputs(const std::vector<std::string>& outputs,
                                                const std::vector<std::string>& inputs) {
    std::vector<std::string> declared;
    for (const std::string& out : outputs)
        if (std::find(declared.begin(), declared.end(), out) == declared.end() &&
            std::find(inputs.begin(), inputs.end(), out) == inputs.end())
            declared.push_back(out);
    return declared;
}

// The families of randomImportNetlist: every netlist a tracer's chip is made of, as the import meets it.
enum class NetlistFamily : std::uint32_t {
    CmosChain, // static CMOS complex gates chained 2 to 4 deep, now and then an n-channel one among them
    NmosChain, // n-channel gates with pull-up loads, chained 2 to 4 deep
    PassTree,  // transmission-gate and pass-transistor trees fed by inputs and inner gates
    Cells,     // the above as `.def` cells placed by the top level
    CellChain, // a gate cell placed two to four times with inverters or gates between the places, now
               // and then inside a second cell that the top level places
    NmosPulls, // n-channel gates with pull-ups whose outputs pass through switches onto pulled-down nets
};
inline constexpr std::uint32_t netlistFamilies = 6;

// A random netlist of the family `seed` picks (seed modulo netlistFamilies), with 2 to 5 inputs i<n>
// and at least one output. Gates drive g<n>, pass networks p<n>, series inner nets are m<n>, devices
// t<n>; some inner nets are declared outputs too, so that their terminals change. The simulator takes
// every one of them.
inline std::string randomImportNetlist(std::uint32_t seed) {
    std::mt19937 rng(seed);
    NetworkWriter w(rng);
    const auto family = static_cast<NetlistFamily>(seed % netlistFamilies);
    const auto chance = [&](std::uint32_t in) { return w.below(in) == 0; };
    std::vector<std::string> inputs;
    for (std::uint32_t i = 0, n = 2 + w.below(4); i < n; ++i)
        inputs.push_back(NetworkWriter::numbered('i', i));
    std::vector<std::string> outputs;
    std::vector<std::string> pulled;
    std::vector<std::string> pulledDown;
    std::uint32_t gateNets = 0;
    std::uint32_t passNets = 0;
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[w.below(static_cast<std::uint32_t>(from.size()))];
    };

    // A gate over `from` whose first leaf reads `first` when given: CMOS, or n-channel with a pull-up.
    const auto gate = [&](const std::vector<std::string>& from, const std::string* first, bool nmos) {
        const std::string y = NetworkWriter::numbered('g', gateNets++);
        NetworkWriter::Tree t = w.grow(1 + w.below(4), static_cast<std::uint32_t>(from.size()));
        std::vector<std::string> gates = from;
        if (first) {
            NetworkWriter::Tree* leaf = &t;
            while (!leaf->leaf) leaf = &leaf->parts.front();
            leaf->input = static_cast<std::uint32_t>(gates.size());
            gates.push_back(*first);
        }
        w.emit(t, false, gates, y, "gnd");
        if (nmos) {
            pulled.push_back(y);
        } else {
            w.emit(t, true, gates, y, "vcc");
        }
        return y;
    };
    const auto inverter = [&](const std::string& a) {
        const std::string y = NetworkWriter::numbered('g', gateNets++);
        w.device("pmos ", a, y, "vcc");
        w.device("nmos ", a, y, "gnd");
        return y;
    };
    // Gates in levels of one to three, each reading what the levels before it drive.
    const auto chain = [&](std::vector<std::string>& pool, bool nmos) {
        std::vector<std::string> previous;
        for (std::uint32_t level = 0, levels = 2 + w.below(3); level < levels; ++level) {
            std::vector<std::string> drawn;
            for (std::uint32_t g = 0, n = 1 + w.below(3); g < n; ++g) {
                const std::string* first =
                    previous.empty() ? nullptr
                                     : &previous[w.below(static_cast<std::uint32_t>(previous.size()))];
                drawn.push_back(gate(pool, first, nmos || chance(5)));
                if (level + 1 < levels && chance(4)) outputs.push_back(drawn.back());
            }
            pool.insert(pool.end(), drawn.begin(), drawn.end());
            previous = drawn;
        }
        outputs.insert(outputs.end(), previous.begin(), previous.end());
    };
    // One switch between a and b that conducts while `on` is high: an n-channel, a p-channel on the
    // complement, or both (a transmission gate).
    const auto pass = [&](const std::string& on, const std::string& off, const std::string& a,
                          const std::string& b) {
        const std::uint32_t kind = w.below(3);
        if (kind != 1) w.device("nmos ", on, a, b);
        if (kind != 0) w.device("pmos ", off, a, b);
    };
    // A multiplexer tree (or a single chain) over data from `pool`, now and then inverted inside (always
    // in a cell: an input pin on a channel would be driven from inside, and an undriven input then
    // settles by the order of the cells' devices, which the drawing's hierarchy need not keep);
    // returns the net it drives.
    bool invertData = false;
    std::function<std::string(std::vector<std::string>&, std::uint32_t)> tree =
        [&](std::vector<std::string>& pool, std::uint32_t depth) -> std::string {
        if (depth == 0 || chance(3)) {
            // Mostly straight from the pool, so that inputs sit on channels and one input is often
            // both a select and a data.
            const std::string data = pick(pool);
            return invertData || chance(4) ? inverter(data) : data;
        }
        const std::string s = pick(pool);
        if (chance(4)) {
            // A complementary pair on the select itself: no complement to make.
            const std::string out = NetworkWriter::numbered('p', passNets++);
            w.device("nmos ", s, tree(pool, depth - 1), out);
            w.device("pmos ", s, tree(pool, depth - 1), out);
            return out;
        }
        // The complement made inside, as a multiplexer makes it: two branches never fight, so the
        // nets settle alike whatever order the devices are taken in.
        const std::string sn = inverter(s);
        const std::string out = NetworkWriter::numbered('p', passNets++);
        const std::string a = tree(pool, depth - 1);
        if (chance(4)) {
            // A pass chain: two switches in series through a net nothing else touches.
            const std::string mid = NetworkWriter::numbered('p', passNets++);
            pass(s, sn, a, mid);
            pass(s, sn, mid, out);
        } else {
            pass(s, sn, a, out);
        }
        // Both branches: a net left floating shares its charge with whatever it meets next, and
        // how that settles follows the order of the devices rather than the circuit.
        pass(sn, s, tree(pool, depth - 1), out);
        return out;
    };
    // Where a pass network's net goes: out as it is, through a restoring inverter, or into a gate.
    const auto passTree = [&](std::vector<std::string>& pool) {
        for (std::uint32_t g = 0, n = w.below(3); g < n; ++g) pool.push_back(gate(pool, nullptr, chance(4)));
        const std::string y = tree(pool, 1 + w.below(3));
        switch (w.below(3)) {
        case 0:
            outputs.push_back(y);
            break;
        case 1:
            outputs.push_back(inverter(y));
            break;
        default:
            pool.push_back(y);
            outputs.push_back(gate(pool, &y, false));
            break;
        }
    };

    std::string cells;
    // Closes what was drawn so far into a `.def` cell with these ports and the pull-ups it made.
    const auto closeCell = [&](const char* name, const std::vector<std::string>& ins,
                               const std::string& out) {
        ((cells += ".def ") += name) += "\n.inputs";
        for (const std::string& in : ins) (cells += ' ') += in;
        ((cells += "\n.outputs ") += out) += '\n';
        for (const std::string& net : pulled) ((cells += ".node ") += net) += " pullup\n";
        cells += w.text;
        cells += ".end\n";
        pulled.clear();
        w.text.clear();
    };
    // Places "cell" as u<u>, its inputs read from `from` (the first the net placed last when `chained`),
    // driving a new gate net, which joins `from`; returns that net.
    const auto placeCell = [&](std::uint32_t u, std::size_t ins, std::vector<std::string>& from,
                               bool chained) {
        std::string line = "cell ";
        line += NetworkWriter::numbered('u', u);
        for (std::size_t k = 0; k < ins; ++k) (line += ' ') += chained && k == 0 ? from.back() : pick(from);
        std::string out = NetworkWriter::numbered('g', gateNets++);
        ((line += ' ') += out) += '\n';
        w.text += line;
        from.push_back(out);
        return out;
    };
    // The inputs of a cell: two or three, named as the top level's are.
    const auto cellInputs = [&] {
        std::vector<std::string> in;
        for (std::uint32_t i = 0, n = 2 + w.below(2); i < n; ++i)
            in.push_back(NetworkWriter::numbered('i', i));
        return in;
    };
    std::vector<std::string> pool = inputs;
    switch (family) {
    case NetlistFamily::CmosChain:
        chain(pool, false);
        break;
    case NetlistFamily::NmosChain:
        chain(pool, true);
        break;
    case NetlistFamily::PassTree:
        passTree(pool);
        break;
    case NetlistFamily::Cells: {
        // One cell of two or three inputs, drawn by the body of another family; the top level places
        // it one to three times, each reading what the earlier ones drive.
        NetworkWriter top(rng);
        top.text.swap(w.text);
        const std::vector<std::string> cellIn = cellInputs();
        std::vector<std::string> cellPool = cellIn;
        const std::vector<std::string> keptOutputs = outputs;
        if (chance(2)) {
            invertData = true;
            passTree(cellPool);
            invertData = false;
        } else {
            outputs.push_back(gate(cellPool, nullptr, chance(3)));
        }
        std::string cellOut = outputs.back();
        if (std::find(cellIn.begin(), cellIn.end(), cellOut) != cellIn.end()) cellOut = inverter(cellOut);
        closeCell("cell", cellIn, cellOut);
        outputs = keptOutputs;
        w.text.swap(top.text);
        for (std::uint32_t u = 0, n = 1 + w.below(3); u < n; ++u) {
            const std::string out = placeCell(u, cellIn.size(), pool, false);
            if (u + 1 == n || chance(3)) outputs.push_back(out);
        }
        if (chance(2)) outputs.push_back(gate(pool, &pool.back(), chance(3)));
        break;
    }
    case NetlistFamily::CellChain: {
        // The cell: one gate over its inputs, static CMOS or n-channel with a pull-up.
        NetworkWriter top(rng);
        top.text.swap(w.text);
        const std::vector<std::string> cellIn = cellInputs();
        std::vector<std::string> cellPool = cellIn;
        closeCell("cell", cellIn, gate(cellPool, nullptr, chance(3)));
        // Gates between the places; each place reads first what the gates before it drive.
        const auto between = [&](std::vector<std::string>& from) {
            for (std::uint32_t g = 0, n = 1 + w.below(3); g < n; ++g)
                from.push_back(chance(2) ? inverter(from.back()) : gate(from, &from.back(), chance(3)));
        };
        std::vector<std::string> body = inputs;
        const std::uint32_t places = 2 + w.below(3);
        if (chance(3)) {
            // Nested: an outer cell places the cell with gates between, the top places the outer cell.
            std::vector<std::string> outerIn;
            for (std::uint32_t i = 0; i < 2; ++i) outerIn.push_back(NetworkWriter::numbered('x', i));
            std::vector<std::string> outerPool = outerIn;
            for (std::uint32_t u = 0; u < places; ++u) {
                placeCell(u, cellIn.size(), outerPool, true);
                if (u + 1 < places) between(outerPool);
            }
            closeCell("outer", outerIn, outerPool.back());
            for (std::uint32_t u = 0, n = 1 + w.below(2); u < n; ++u) {
                const std::string out = NetworkWriter::numbered('g', gateNets++);
                w.text +=
                    "outer v" + std::to_string(u) + ' ' + body.back() + ' ' + pick(body) + ' ' + out + '\n';
                body.push_back(out);
                if (u + 1 < n) between(body);
            }
        } else {
            for (std::uint32_t u = 0; u < places; ++u) {
                placeCell(u, cellIn.size(), body, true);
                if (u + 1 < places) between(body);
            }
        }
        outputs.push_back(body.back());
        w.text.insert(0, top.text);
        break;
    }
    case NetlistFamily::NmosPulls: {
        chain(pool, true);
        // Switches from gate outputs onto nets pulled down, each read by another n-channel gate.
        for (std::uint32_t k = 0, n = 1 + w.below(3); k < n; ++k) {
            const std::string p = NetworkWriter::numbered('p', passNets++);
            w.device("nmos ", pick(inputs), pick(pool), p);
            if (chance(2)) w.device("nmos ", pick(inputs), pick(pool), p);
            pulledDown.push_back(p);
            pool.push_back(p);
            outputs.push_back(gate(pool, &p, true));
        }
        break;
    }
    }

    std::vector<std::string> declared = declaredOutputs(outputs, inputs);
    if (declared.empty()) declared.push_back(inverter(outputs.empty() ? inputs.front() : outputs.back()));
    std::string text = ".circuit random\n.inputs";
    for (const std::string& in : inputs) (text += ' ') += in;
    text += "\n.outputs";
    for (const std::string& out : declared) (text += ' ') += out;
    text += '\n';
    text += cells;
    for (const std::string& net : pulled) ((text += ".node ") += net) += " pullup\n";
    for (const std::string& net : pulledDown) ((text += ".node ") += net) += " pulldown\n";
    return text + w.text;
}

} // namespace verilog_test
