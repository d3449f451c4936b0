// Random netlists of the shapes people write around the usual gates and cells: transmission-gate and
// pass cells, cells nested four and five deep, wide and complex gates, bridges that have no
// series-parallel form, instance ports tied to rails and to each other, feed-through ports, cell
// outputs feeding cells and the top level, pulls both ways (also on nets that only instance pins
// touch), a top level with only instances or with nothing, open-drain cells pulled up at the top, and
// all of them mixed. Every random draw goes through one generator, so a seed gives one text.
//
// A cell port listed at several positions joins the nets an instance binds there: an output listed
// twice gives its net two names, and a feed-through port bound to a net and a new name (or a rail)
// carries the one under the other.
//
// Cells that pull a port the level above pulls too, either way, names that composing a cell's names
// gives twice (a top-level net "u1/m" beside instance u1's own net m, two instances of one name), and
// cell ports named like a rail, bound to it, to a new net (which is then the rail) or now and then to
// the other rail, which the import refuses.
#pragma once

#include "netlist_drawing.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace shapes {

using verilog_test::NetworkWriter;

enum class Shape : std::uint32_t {
    PassCells,     // transmission-gate multiplexer and pass cells placed in a chain
    DeepNesting,   // a gate cell inside cells nested four or five deep
    WideGates,     // complex gates of five to ten transistors a side
    Bridges,       // networks without a series-parallel form, flat or in a cell
    TiedPorts,     // instance ports on the rails, two ports on one net, a feed-through port, a port
                   // listed twice and bound to two nets
    CellMesh,      // instances and top-level gates reading each other's outputs
    Pulls,         // pull-ups and pull-downs at every level, on nets only instance pins touch too
    OnlyInstances, // a top level that places cells and has no transistor of its own, or nothing at all
    OpenDrain,     // open-drain cells wired together and pulled up at the top
    Mixed,         // a bit of everything above in one netlist
    LevelPulls,    // a net pulled by a cell on its port and by the level above, either way
    Names,         // a top-level net named as an instance's own net, instances of one name
    RailPorts,     // cell ports named like a rail, bound to it, to a new net, or to the other rail
};
inline constexpr std::uint32_t shapeCount = 13;

class ShapeWriter {
public:
    explicit ShapeWriter(std::uint32_t seed) : rng_(seed), w_(rng_) {}

    std::uint32_t below(std::uint32_t n) { return w_.below(n); }
    bool chance(std::uint32_t in) { return below(in) == 0; }
    const std::string& pick(const std::vector<std::string>& from) {
        return from[below(static_cast<std::uint32_t>(from.size()))];
    }
    std::string fresh(char prefix) { return NetworkWriter::numbered(prefix, names_++); }

    // ---- devices of the body being written ----

    // A static CMOS gate of `size` transistors a side over nets of `from`; its output.
    std::string cmos(const std::vector<std::string>& from, std::uint32_t size) {
        const std::string y = fresh('g');
        const NetworkWriter::Tree t = w_.grow(size, static_cast<std::uint32_t>(from.size()));
        w_.emit(t, false, from, y, "gnd");
        w_.emit(t, true, from, y, "vcc");
        return y;
    }
    // An n-channel gate with a pull-up resistor.
    std::string nmosGate(const std::vector<std::string>& from, std::uint32_t size) {
        const std::string y = openDrain(from, size);
        pull(y, true);
        return y;
    }
    // An n-channel network to ground without a pull: whoever uses it pulls it up.
    std::string openDrain(const std::vector<std::string>& from, std::uint32_t size) {
        const std::string y = fresh('g');
        w_.emit(w_.grow(size, static_cast<std::uint32_t>(from.size())), false, from, y, "gnd");
        return y;
    }
    std::string inverter(const std::string& a) {
        const std::string y = fresh('g');
        w_.device("pmos ", a, y, "vcc");
        w_.device("nmos ", a, y, "gnd");
        return y;
    }
    // A gate of any kind over `from`, small.
    std::string anyGate(const std::vector<std::string>& from) {
        switch (below(3)) {
        case 0:
            return inverter(pick(from));
        case 1:
            return cmos(from, 1 + below(3));
        default:
            return nmosGate(from, 1 + below(3));
        }
    }
    // A switch between a and b that conducts while `on` is high (and `off` low): n-channel, p-channel
    // or both.
    void pass(const std::string& on, const std::string& off, const std::string& a, const std::string& b) {
        const std::uint32_t kind = below(3);
        if (kind != 1) w_.device("nmos ", on, a, b);
        if (kind != 0) w_.device("pmos ", off, a, b);
    }
    // A multiplexer of two transmission gates with its select's complement made inside.
    std::string mux(const std::string& s, const std::string& a, const std::string& b) {
        const std::string sn = inverter(s);
        const std::string y = fresh('p');
        w_.device("nmos ", s, a, y);
        w_.device("pmos ", sn, a, y);
        w_.device("nmos ", sn, b, y);
        w_.device("pmos ", s, b, y);
        return y;
    }
    // A bridge of five transistors between the output and a rail, pulled the other way: n-channel to
    // ground with a pull-up, or p-channel to the supply with a pull-down.
    std::string bridge(const std::vector<std::string>& from, bool p) {
        const std::string y = fresh('g');
        const std::string m1 = fresh('m');
        const std::string m2 = fresh('m');
        const char* kind = p ? "pmos " : "nmos ";
        const std::string rail = p ? "vcc" : "gnd";
        w_.device(kind, pick(from), y, m1);
        w_.device(kind, pick(from), y, m2);
        w_.device(kind, pick(from), m1, m2);
        w_.device(kind, pick(from), m1, rail);
        w_.device(kind, pick(from), m2, rail);
        pull(y, !p);
        return y;
    }
    void pull(const std::string& net, bool up) { (up ? pullsUp_ : pullsDown_).insert(net); }
    // An inverter from `a` onto the net named `y`.
    void inverterOnto(const std::string& a, const std::string& y) {
        w_.device("pmos ", a, y, "vcc");
        w_.device("nmos ", a, y, "gnd");
    }
    // Places the cell on the nets, as instance `name` (a new name when empty); the instance's name.
    std::string instance(const std::string& cell, const std::vector<std::string>& nets,
                         std::string name = {}) {
        if (name.empty()) name = fresh('u');
        std::string line = cell + ' ' + name;
        for (const std::string& n : nets) (line += ' ') += n;
        w_.text += line + '\n';
        return name;
    }
    // Places the cell reading nets of `from` (the first `first` when given); its outputs are new nets,
    // returned.
    std::vector<std::string> place(const std::string& cell, const std::vector<std::string>& from,
                                   const std::string* first = nullptr) {
        const Cell& c = cells_.at(cell);
        std::vector<std::string> nets;
        for (std::size_t k = 0; k < c.ins.size(); ++k) nets.push_back(k == 0 && first ? *first : pick(from));
        std::vector<std::string> outs;
        for (std::size_t k = 0; k < c.outs.size(); ++k) {
            // A feed-through port is bound to the net its input position has.
            const auto in = std::find(c.ins.begin(), c.ins.end(), c.outs[k]);
            if (in != c.ins.end()) {
                nets.push_back(nets[static_cast<std::size_t>(in - c.ins.begin())]);
                continue;
            }
            outs.push_back(fresh('g'));
            nets.push_back(outs.back());
            if (c.pulledPorts.count(c.outs[k])) pulledByCells_.insert(outs.back());
        }
        instance(cell, nets);
        return outs;
    }

    // ---- cells ----

    void beginCell() {
        saved_.push_back({std::move(w_.text), std::move(pullsUp_), std::move(pullsDown_)});
        w_.text.clear();
        pullsUp_.clear();
        pullsDown_.clear();
    }
    void endCell(const std::string& name, const std::vector<std::string>& ins,
                 const std::vector<std::string>& outs) {
        Cell cell{ins, outs, {}};
        std::string text = ".def " + name + "\n.inputs";
        for (const std::string& in : ins) (text += ' ') += in;
        text += "\n.outputs";
        for (const std::string& out : outs) (text += ' ') += out;
        text += '\n' + pullLines();
        for (const std::string& out : outs)
            if (pullsUp_.count(out) || pullsDown_.count(out)) cell.pulledPorts.insert(out);
        cells_[name] = cell;
        defs_ += text + w_.text + ".end\n";
        w_.text = std::move(saved_.back().text);
        pullsUp_ = std::move(saved_.back().up);
        pullsDown_ = std::move(saved_.back().down);
        saved_.pop_back();
    }
    bool pulledByCell(const std::string& net) const { return pulledByCells_.count(net) != 0; }

    // The netlist with the top level's ports.
    std::string text(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) const {
        std::string out = ".circuit shaped\n.inputs";
        for (const std::string& in : inputs) (out += ' ') += in;
        if (!outputs.empty()) out += "\n.outputs";
        for (const std::string& o : outputs) (out += ' ') += o;
        return out + '\n' + defs_ + pullLines() + w_.text;
    }

private:
    struct Cell {
        std::vector<std::string> ins;
        std::vector<std::string> outs;
        std::set<std::string> pulledPorts;
    };
    struct Saved {
        std::string text;
        std::set<std::string> up;
        std::set<std::string> down;
    };

    std::string pullLines() const {
        std::string out;
        std::set<std::string> nets(pullsUp_);
        nets.insert(pullsDown_.begin(), pullsDown_.end());
        for (const std::string& n : nets) {
            out += ".node " + n;
            if (pullsUp_.count(n)) out += " pullup";
            if (pullsDown_.count(n)) out += " pulldown";
            out += '\n';
        }
        return out;
    }

    std::mt19937 rng_;
    NetworkWriter w_;
    std::uint32_t names_ = 0;
    std::set<std::string> pullsUp_;
    std::set<std::string> pullsDown_;
    std::vector<Saved> saved_;
    std::map<std::string, Cell> cells_;
    std::set<std::string> pulledByCells_;
    std::string defs_;
};

// Renames the net everywhere in the definition: ports, transistor terminals, instance nets and pulls.
inline void renameNet(morl::netlist::Definition& d, const std::string& from, const std::string& to) {
    const auto rename = [&](std::string& net) {
        if (net == from) net = to;
    };
    for (auto* list : {&d.inputs, &d.outputs, &d.io})
        for (std::string& port : *list) rename(port);
    for (morl::netlist::Transistor& t : d.transistors)
        for (std::string* net : {&t.gate, &t.c1, &t.c2}) rename(*net);
    for (morl::netlist::Instance& instance : d.instances)
        for (std::string& net : instance.nets) rename(net);
    if (const auto pull = d.pulls.find(from); pull != d.pulls.end()) {
        const morl::netlist::Pull kept = pull->second;
        d.pulls.erase(pull);
        d.pulls[to] = kept;
    }
}

// A random netlist of the shape `seed` picks (seed modulo shapeCount), with 2 to 5 inputs i<n>.
inline std::string randomShapedNetlist(std::uint32_t seed) {
    ShapeWriter s(seed);
    const auto shape = static_cast<Shape>(seed % shapeCount);
    std::vector<std::string> inputs;
    for (std::uint32_t i = 0, n = 2 + s.below(4); i < n; ++i)
        inputs.push_back(NetworkWriter::numbered('i', i));
    std::vector<std::string> pool = inputs;
    std::vector<std::string> outputs;
    const std::vector<std::string> ab{"a", "b"};
    const std::vector<std::string> abc{"a", "b", "c"};

    // Cells every shape may place: an inverter, a NAND, an open-drain NOR-like gate, a multiplexer.
    const auto defineGateCell = [&](const std::string& name, const std::vector<std::string>& ins) {
        s.beginCell();
        const std::string y = s.anyGate(ins);
        s.endCell(name, ins, {y});
    };
    const auto defineMux = [&] {
        s.beginCell();
        std::string y = s.mux("a", "b", "c");
        if (s.chance(2)) y = s.inverter(y);
        s.endCell("mux", abc, {y});
    };
    const auto definePass = [&] {
        s.beginCell();
        const std::string en = s.inverter("a");
        const std::string q = s.fresh('p');
        s.pass("a", en, "b", q);
        s.endCell("tg", ab, {q});
    };
    const auto defineOpenDrain = [&] {
        s.beginCell();
        s.endCell("od", ab, {s.openDrain(ab, 1 + s.below(3))});
    };
    // A gate at the top level, now and then reading `first`.
    const auto topGate = [&](const std::string* first) {
        std::vector<std::string> from = pool;
        if (first) {
            // Mostly `first`, so that the gate reads it.
            from.assign(3, *first);
            from.push_back(s.pick(pool));
        }
        pool.push_back(s.anyGate(from));
        return pool.back();
    };
    const auto placeAll = [&](const std::string& cell, const std::string* first) {
        const std::vector<std::string> outs = s.place(cell, pool, first);
        pool.insert(pool.end(), outs.begin(), outs.end());
        return outs;
    };

    switch (shape) {
    case Shape::PassCells: {
        defineMux();
        definePass();
        for (std::uint32_t k = 0, n = 2 + s.below(3); k < n; ++k) {
            const std::vector<std::string> outs = placeAll(s.chance(2) ? "mux" : "tg", &pool.back());
            if (s.chance(2)) outputs.push_back(outs.back());
        }
        if (s.chance(2)) outputs.push_back(topGate(&pool.back()));
        outputs.push_back(pool.back());
        break;
    }
    case Shape::DeepNesting: {
        defineGateCell("c0", ab);
        const std::uint32_t depth = 4 + s.below(2);
        for (std::uint32_t d = 1; d < depth; ++d) {
            s.beginCell();
            const std::string inner = "c" + std::to_string(d - 1);
            std::vector<std::string> from = ab;
            std::string y = s.place(inner, from).front();
            if (s.chance(2)) {
                from.push_back(y);
                y = s.place(inner, from, &y).front();
            }
            if (s.chance(3)) y = s.inverter(y);
            s.endCell("c" + std::to_string(d), ab, {y});
        }
        const std::string top = "c" + std::to_string(depth - 1);
        for (std::uint32_t k = 0, n = 1 + s.below(2); k < n; ++k)
            outputs.push_back(placeAll(top, k > 0 ? &pool.back() : nullptr).front());
        break;
    }
    case Shape::WideGates: {
        for (std::uint32_t k = 0, n = 1 + s.below(3); k < n; ++k) {
            const std::uint32_t size = 5 + s.below(6);
            pool.push_back(s.chance(3) ? s.nmosGate(pool, size) : s.cmos(pool, size));
            outputs.push_back(pool.back());
        }
        break;
    }
    case Shape::Bridges: {
        const bool inCell = s.chance(2);
        if (inCell) s.beginCell();
        std::vector<std::string> from = inCell ? std::vector<std::string>{"a", "b", "c"} : pool;
        std::string y = s.bridge(from, s.chance(3));
        if (s.chance(2)) {
            from.push_back(y);
            y = s.bridge(from, s.chance(3));
        }
        if (s.chance(2)) y = s.inverter(y);
        if (inCell) {
            s.endCell("br", abc, {y});
            for (std::uint32_t k = 0, n = 1 + s.below(2); k < n; ++k)
                outputs.push_back(placeAll("br", nullptr).front());
        } else {
            outputs.push_back(y);
        }
        break;
    }
    case Shape::TiedPorts: {
        s.beginCell();
        const std::string y = s.cmos(ab, 2);
        s.endCell("nand", ab, {y});
        s.beginCell();
        const std::string t = s.cmos(ab, 2);
        s.endCell("thru", ab, {"a", t}); // a passes through
        s.beginCell();
        const std::string d = s.cmos(ab, 1 + s.below(2));
        s.endCell("dup", ab, {d, d}); // one output at two positions
        for (std::uint32_t k = 0, n = 2 + s.below(3); k < n; ++k) {
            const std::string out = s.fresh('g');
            const std::string a = s.pick(pool);
            switch (s.below(6)) {
            case 4: { // the output listed twice on two nets, both read on
                const std::string other = s.fresh('g');
                s.instance("dup", {a, s.pick(pool), out, other});
                pool.push_back(other);
                if (s.chance(2)) outputs.push_back(other);
                break;
            }
            case 5: { // the feed-through bound to a net (or a rail) and to a new name of it, maybe pulled
                const std::string alias = s.fresh('w');
                const std::string through = s.chance(3) ? (s.chance(2) ? "gnd" : "vcc") : a;
                if (s.chance(2)) {
                    s.instance("thru", {through, s.pick(pool), alias, out});
                } else {
                    s.instance("thru", {alias, s.pick(pool), through, out});
                }
                if (s.chance(3)) s.pull(alias, s.chance(2));
                pool.push_back(alias);
                if (s.chance(3)) outputs.push_back(alias);
                break;
            }
            case 0: // an input on a rail
                s.instance("nand", {a, s.chance(2) ? "gnd" : "vcc", out});
                break;
            case 1: // both inputs on one net
                s.instance("nand", {a, a, out});
                break;
            case 2: // the feed-through on a net, its other input on the supply or a net
                s.instance("thru", {a, s.chance(2) ? "vcc" : s.pick(pool), a, out});
                break;
            default: { // the feed-through on ground or a net
                const std::string through = s.chance(2) ? "gnd" : a;
                s.instance("thru", {through, s.pick(pool), through, out});
                break;
            }
            }
            pool.push_back(out);
            if (s.chance(2)) outputs.push_back(out);
        }
        outputs.push_back(pool.back());
        break;
    }
    case Shape::CellMesh: {
        defineGateCell("ga", ab);
        defineGateCell("gb", abc);
        for (std::uint32_t k = 0, n = 3 + s.below(4); k < n; ++k) {
            const std::string* first =
                &pool[pool.size() - 1 -
                      s.below(std::min<std::uint32_t>(3, static_cast<std::uint32_t>(pool.size())))];
            if (s.chance(3)) {
                topGate(first);
            } else {
                placeAll(s.chance(2) ? "ga" : "gb", first);
            }
            if (s.chance(3)) outputs.push_back(pool.back());
        }
        outputs.push_back(pool.back());
        break;
    }
    case Shape::Pulls: {
        defineOpenDrain();
        s.beginCell();
        // A cell pulling an inner net of its own.
        const std::string inner = s.nmosGate(ab, 1 + s.below(2));
        s.endCell("np", ab, {s.inverter(inner)});
        for (std::uint32_t k = 0, n = 3 + s.below(3); k < n; ++k) {
            switch (s.below(4)) {
            case 0: { // an open-drain output pulled at the top, read by a cell
                const std::string w = s.place("od", pool).front();
                s.pull(w, true);
                pool.push_back(w);
                placeAll("np", &w);
                break;
            }
            case 1: { // a switch onto a net pulled down
                const std::string p = s.fresh('p');
                s.pass(s.pick(inputs), s.pick(inputs), s.pick(pool), p);
                s.pull(p, false);
                pool.push_back(p);
                break;
            }
            case 2: { // a switch from the supply onto a net pulled down
                const std::string y = s.fresh('g');
                s.pass(s.pick(pool), s.pick(pool), "vcc", y);
                s.pull(y, false);
                pool.push_back(y);
                break;
            }
            default:
                topGate(&pool.back());
                break;
            }
            if (s.chance(2)) outputs.push_back(pool.back());
        }
        outputs.push_back(pool.back());
        break;
    }
    case Shape::OnlyInstances: {
        defineGateCell("ga", ab);
        defineOpenDrain();
        if (s.chance(5)) break; // nothing at the top but its ports
        for (std::uint32_t k = 0, n = 1 + s.below(4); k < n; ++k) {
            if (s.chance(3)) {
                const std::string w = s.place("od", pool, &pool.back()).front();
                s.pull(w, true);
                pool.push_back(w);
            } else {
                placeAll("ga", &pool.back());
            }
            if (s.chance(2)) outputs.push_back(pool.back());
        }
        outputs.push_back(pool.back());
        break;
    }
    case Shape::OpenDrain: {
        defineOpenDrain();
        defineGateCell("ga", ab);
        // Two or three open-drain outputs on one wire, pulled up at the top.
        const std::string w = s.fresh('w');
        for (std::uint32_t k = 0, n = 2 + s.below(2); k < n; ++k)
            s.instance("od", {s.pick(pool), s.pick(pool), w});
        s.pull(w, true);
        pool.push_back(w);
        outputs.push_back(w);
        outputs.push_back(s.chance(2) ? s.inverter(w) : s.place("ga", pool, &w).front());
        break;
    }
    case Shape::Mixed: {
        defineGateCell("ga", ab);
        defineOpenDrain();
        defineMux();
        for (std::uint32_t k = 0, n = 3 + s.below(5); k < n; ++k) {
            switch (s.below(5)) {
            case 0:
                placeAll("ga", &pool.back());
                break;
            case 1: {
                const std::string w = s.place("od", pool).front();
                if (!s.pulledByCell(w)) s.pull(w, true);
                pool.push_back(w);
                break;
            }
            case 2:
                placeAll("mux", nullptr);
                break;
            case 3:
                pool.push_back(s.bridge(pool, s.chance(2)));
                break;
            default:
                topGate(&pool.back());
                break;
            }
            if (s.chance(3)) outputs.push_back(pool.back());
        }
        outputs.push_back(pool.back());
        break;
    }
    case Shape::LevelPulls: {
        defineOpenDrain();
        // A cell pulling its output up, one that only pulls its port down, and one that places the
        // first and pulls the same output down again.
        s.beginCell();
        const std::string up = s.openDrain(ab, 1 + s.below(2));
        s.pull(up, true);
        s.endCell("up", ab, {up});
        s.beginCell();
        s.pull("p", false);
        s.endCell("dn", {}, {"p"});
        s.beginCell();
        const std::string both = s.place("up", ab).front();
        s.pull(both, false);
        s.endCell("upd", ab, {both});
        // A cell whose one pin joins the two nets bound to it.
        s.beginCell();
        s.endCell("j", {}, {"p", "p"});
        for (std::uint32_t k = 0, n = 2 + s.below(3); k < n; ++k) {
            std::string w;
            switch (s.below(5)) {
            case 0:
                w = s.place("up", pool).front();
                break;
            case 1:
                w = s.place("upd", pool).front();
                break;
            case 2: // pulled down by a cell beside the one that drives it
                w = s.place("od", pool).front();
                s.instance("dn", {w});
                break;
            case 3: { // two names of one net, each pulled
                w = s.openDrain(pool, 1 + s.below(2));
                const std::string alias = s.fresh('w');
                s.instance("j", {w, alias});
                s.pull(w, s.chance(2));
                s.pull(alias, s.chance(2));
                break;
            }
            default: // a gate of the top level pulled down by one or two cells
                w = s.openDrain(pool, 1 + s.below(2));
                s.instance("dn", {w});
                if (s.chance(2)) s.instance("dn", {w});
                break;
            }
            if (s.chance(2)) s.pull(w, s.chance(2));
            pool.push_back(w);
            if (s.chance(2)) outputs.push_back(w);
        }
        if (s.chance(2)) topGate(&pool.back());
        outputs.push_back(pool.back());
        break;
    }
    case Shape::Names: {
        // A buffer with a net m of its own, and a cell with its own net v/m beside a buffer v.
        s.beginCell();
        const std::string m = s.inverter("a");
        s.endCell("buf", {"a"}, {s.inverter(m)});
        s.beginCell();
        const std::string vm = "v/" + m;
        s.inverterOnto("b", vm);
        const std::string inner = s.fresh('g');
        s.instance("buf", {"a", inner}, "v");
        s.endCell("wrap", ab, {s.cmos({vm, inner}, 1 + s.below(2))});
        for (std::uint32_t k = 0, n = 2 + s.below(3); k < n; ++k) {
            const std::string u = s.fresh('u');
            const std::string y = s.fresh('g');
            switch (s.below(3)) {
            case 0: { // a net of the top level composed as the instance's own net
                s.instance("buf", {s.pick(pool), y}, u);
                const std::string taken = u + "/" + m;
                s.inverterOnto(s.pick(pool), taken);
                pool.push_back(taken);
                break;
            }
            case 1: { // two instances of one name
                s.instance("buf", {s.pick(pool), y}, u);
                const std::string other = s.fresh('g');
                if (s.chance(2)) {
                    s.instance("buf", {s.pick(pool), other}, u);
                } else {
                    s.instance("wrap", {s.pick(pool), s.pick(pool), other}, u);
                }
                pool.push_back(other);
                break;
            }
            default: // the wrapper, now and then beside a top-level net of its inner buffer's name
                s.instance("wrap", {s.pick(pool), s.pick(pool), y}, u);
                if (s.chance(2)) {
                    s.inverterOnto(s.pick(pool), u + "/v/" + m);
                    pool.push_back(u + "/v/" + m);
                }
                break;
            }
            pool.push_back(y);
            if (s.chance(2)) outputs.push_back(pool.back());
        }
        outputs.push_back(pool.back());
        break;
    }
    case Shape::RailPorts: {
        // A NAND whose second input is the supply named as a port, an inverter with a port named like
        // ground in another spelling, and an inverter listing its unused input twice.
        s.beginCell();
        const std::string nand = s.cmos({"a", "vcc"}, 2);
        s.endCell("tie", {"a", "vcc"}, {nand});
        s.beginCell();
        const std::string low = s.inverter("a");
        s.endCell("low", {"a", "GND"}, {low});
        s.beginCell();
        const std::string twice = s.inverter("b");
        s.endCell("twice", {"a", "b", "a"}, {twice});
        const bool railsJoined = s.chance(4);
        const std::uint32_t joinAt = s.below(3);
        for (std::uint32_t k = 0, n = 2 + s.below(3); k < n; ++k) {
            const std::string out = s.fresh('g');
            // A new net bound to a rail's port is that rail, and is read on as one.
            const std::string w = s.fresh('w');
            const bool joinHere = railsJoined && k == joinAt % n;
            switch (s.below(3)) {
            case 0: {
                const std::string bound = joinHere ? "gnd" : s.chance(3) ? "vcc" : s.chance(2) ? "VCC" : w;
                s.instance("tie", {s.pick(pool), bound, out});
                if (bound == w) pool.push_back(w);
                break;
            }
            case 1: {
                const std::string bound = joinHere ? "vcc" : s.chance(2) ? "gnd" : w;
                s.instance("low", {s.pick(pool), bound, out});
                if (bound == w) pool.push_back(w);
                break;
            }
            default: {
                const std::string bound = joinHere ? "vcc" : s.chance(2) ? "gnd" : w;
                s.instance("twice", {"gnd", s.pick(pool), bound, out});
                if (bound == w) pool.push_back(w);
                break;
            }
            }
            pool.push_back(out);
            if (s.chance(2)) outputs.push_back(out);
        }
        outputs.push_back(pool.back());
        break;
    }
    }

    return s.text(inputs, verilog_test::declaredOutputs(outputs, inputs));
}

} // namespace shapes
