// A whole netlist import as the import command runs it (pre-check, placement, its check of the drawing
// and the finishing steps) on large generated netlists, and the same import without one phase at a
// time, so that the phases' shares show as differences.
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"

#include "editor/document.h"

#include "core/log.h"
#include "morl/netlist/network.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using morl::netlist::Netlist;

std::string numbered(const char* prefix, std::uint32_t n) {
    return prefix + std::to_string(n);
}

// `gates` CMOS gates, each a NAND2 or NOR2 (four transistors) reading two earlier nets, over 6 inputs;
// with `instances`, that many placements of a NAND2 cell between the gates.
Netlist generated(std::uint32_t gates, std::uint32_t instances, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Netlist n;
    n.circuitName = "generated";
    std::vector<std::string> nets;
    for (std::uint32_t i = 0; i < 6; ++i) {
        n.top.inputs.push_back(numbered("i", i));
        nets.push_back(n.top.inputs.back());
    }
    if (instances > 0) {
        morl::netlist::NamedDefinition cell{"nand2", {}};
        cell.body.inputs = {"a", "b"};
        cell.body.outputs = {"y"};
        using K = morl::netlist::TransistorKind;
        cell.body.transistors = {{"p1", K::pmos, "a", "y", "vcc", false},
                                 {"p2", K::pmos, "b", "y", "vcc", false},
                                 {"n1", K::nmos, "a", "y", "m", false},
                                 {"n2", K::nmos, "b", "m", "gnd", false}};
        n.definitions.push_back(std::move(cell));
    }
    const std::uint32_t total = gates + instances;
    std::uint32_t placedInstances = 0;
    for (std::uint32_t g = 0; g < total; ++g) {
        // Reading from the last 64 nets keeps the drawing local, as real logic is.
        auto pick = [&] {
            const std::size_t window = std::min<std::size_t>(nets.size(), 64);
            return nets[nets.size() - 1 - std::uniform_int_distribution<std::size_t>(0, window - 1)(rng)];
        };
        const std::string a = pick();
        const std::string b = pick();
        const std::string y = numbered("y", g);
        if (placedInstances < instances && g % (total / instances) == 0) {
            n.top.instances.push_back({numbered("u", placedInstances++), "nand2", {a, b, y}, false});
        } else {
            using K = morl::netlist::TransistorKind;
            const std::string m = numbered("m", g);
            const bool nand = (g & 1) == 0;
            auto& t = n.top.transistors;
            if (nand) {
                t.push_back({numbered("p", 2 * g), K::pmos, a, y, "vcc", false});
                t.push_back({numbered("p", 2 * g + 1), K::pmos, b, y, "vcc", false});
                t.push_back({numbered("n", 2 * g), K::nmos, a, y, m, false});
                t.push_back({numbered("n", 2 * g + 1), K::nmos, b, m, "gnd", false});
            } else {
                t.push_back({numbered("p", 2 * g), K::pmos, a, m, "vcc", false});
                t.push_back({numbered("p", 2 * g + 1), K::pmos, b, y, m, false});
                t.push_back({numbered("n", 2 * g), K::nmos, a, y, "gnd", false});
                t.push_back({numbered("n", 2 * g + 1), K::nmos, b, y, "gnd", false});
            }
        }
        nets.push_back(y);
        // Every output is a port, so that a gate nothing reads still ends on its output net.
        n.top.outputs.push_back(y);
    }
    n.indexTransistors();
    return n;
}

// A pull-down ladder of `rungs` rungs below the output y: rung k is a transistor from a_k to gnd in
// parallel with one from a_k to a_(k-1) in series with the rungs below, so the tree nests two levels a
// rung, and the bottom buses of all its parallel nodes lie on one line.
Netlist ladder(std::uint32_t rungs) {
    using K = morl::netlist::TransistorKind;
    Netlist n;
    n.circuitName = "ladder";
    n.top.inputs = {"a", "b"};
    n.top.outputs = {"y"};
    n.top.pulls["y"].pullup = true;
    auto net = [&](std::uint32_t k) { return k == rungs ? std::string("y") : numbered("a", k); };
    auto& t = n.top.transistors;
    t.push_back({"t0", K::nmos, "a", net(0), "gnd", false});
    for (std::uint32_t k = 1; k <= rungs; ++k) {
        t.push_back({numbered("t", k), K::nmos, "a", net(k), "gnd", false});
        t.push_back({numbered("u", k), K::nmos, "b", net(k), net(k - 1), false});
    }
    n.indexTransistors();
    return n;
}

// A base folder with the shipped component library and an empty icon index, as an installation has.
class Base {
public:
    Base()
        : path_(std::filesystem::temp_directory_path() /
                ("quorrel_bench_import_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_ / "assets" / "icon_library");
        std::filesystem::create_directories(path_ / "config");
        if (!std::filesystem::exists(path_ / "assets" / "vector"))
            std::filesystem::create_directory_symlink(
                std::filesystem::path(QUORREL_REPO_ROOT) / "assets" / "vector", path_ / "assets" / "vector");
        std::ofstream(path_ / "assets" / "icon_library" / "library.json") << R"({"library": []})";
        std::ofstream(path_ / "config" / "config.json") << R"({"disable_recording": true})";
    }
    ~Base() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string root() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

enum Variant : std::int64_t { Whole, NoGateRouting, NoPowerLineSplit, AnalysisOnly };

void runImport(benchmark::State& state, const Netlist& netlist) {
    static Base base;
    editor::NetlistImportOptions options;
    const auto variant = static_cast<Variant>(state.range(0));
    options.route_gates = variant != NoGateRouting;
    options.split_power_lines = variant != NoPowerLineSplit;
    std::uint32_t devices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{},
                                                      &core::NullLog::shared());
        state.ResumeTiming();
        if (variant == AnalysisOnly) {
            // The pre-check is the isolation and the analysis of every definition.
            benchmark::DoNotOptimize(editor::checkNetlistImport(netlist, options));
        } else {
            const std::vector<std::string> problems = editor::checkNetlistImport(netlist, options);
            if (!problems.empty()) throw std::logic_error(problems.front());
            const editor::NetlistImportResult r = editor::importNetlist(*doc->current, netlist, options);
            if (!r.errors.empty()) throw std::logic_error(r.errors.front());
            devices = r.devices;
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["devices"] = devices;
}

const char* const variantNames[] = {"whole", "no route_gates", "no split_power_lines", "pre-check only"};

void BM_ImportGatesAndInstances(benchmark::State& state) {
    static const Netlist netlist = generated(2'000, 200, 1);
    state.SetLabel(variantNames[state.range(0)]);
    runImport(state, netlist);
}
BENCHMARK(BM_ImportGatesAndInstances)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportFlat20000Transistors(benchmark::State& state) {
    static const Netlist netlist = generated(5'000, 0, 2);
    state.SetLabel(variantNames[state.range(0)]);
    runImport(state, netlist);
}
BENCHMARK(BM_ImportFlat20000Transistors)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The flat import, whole and without one phase, at a quarter, half and full size: a time that more than
// doubles from one to the next shows a step slower than linear.
void BM_ImportFlatScaling(benchmark::State& state) {
    const Netlist netlist = generated(static_cast<std::uint32_t>(state.range(1)), 0, 2);
    state.SetLabel(variantNames[state.range(0)]);
    runImport(state, netlist);
}
BENCHMARK(BM_ImportFlatScaling)
    ->ArgsProduct({{Whole, NoGateRouting, NoPowerLineSplit}, {1'250, 2'500, 5'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The power-line refactoring of a whole flat drawing (imported with its rails unsplit), every component
// and wire point selected: each pin the ground and supply lines fed gets a rail of its own, placed
// where its pin and wire stand off the other nets.
void BM_RefactorPowerLines(benchmark::State& state) {
    static Base base;
    const Netlist netlist = generated(static_cast<std::uint32_t>(state.range(0)), 0, 2);
    editor::NetlistImportOptions options;
    options.split_power_lines = false;
    std::size_t rails = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{},
                                                      &core::NullLog::shared());
        editor::Context& k = *doc->current;
        const editor::NetlistImportResult r = editor::importNetlist(k, netlist, options);
        if (!r.errors.empty()) throw std::logic_error(r.errors.front());
        k.componentsSelectAll(true);
        k.verticesSelectAll(true);
        state.ResumeTiming();
        k.refactorPowerLines({editor::ComponentType::Gnd, editor::ComponentType::Vcc});
        state.PauseTiming();
        rails = static_cast<std::size_t>(
            std::count_if(k.components.begin(), k.components.end(), [](const auto& c) {
                return c.valid() &&
                       (c.type == editor::ComponentType::Gnd || c.type == editor::ComponentType::Vcc);
            }));
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["rails"] = static_cast<double>(rails);
}
BENCHMARK(BM_RefactorPowerLines)->Arg(1'250)->Arg(5'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A network nested 2 * rungs levels deep: the bus joining and the drawing stay linear in its size.
void BM_ImportNestedNetwork(benchmark::State& state) {
    const Netlist netlist = ladder(static_cast<std::uint32_t>(state.range(1)));
    state.SetLabel(std::to_string(2 * state.range(1)) + " levels");
    runImport(state, netlist);
}
BENCHMARK(BM_ImportNestedNetwork)
    ->ArgsProduct({{Whole}, {6'250, 12'500, 25'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Grouping an imported drawing: its components and wire points left of the middle, then those left of
// four fifths, the first group among them. Every wire across the border becomes an IO marker inside
// and a placement pin outside, each placed and wired around the other nets.
void BM_GroupImportedRegions(benchmark::State& state) {
    static Base base;
    const Netlist netlist = generated(static_cast<std::uint32_t>(state.range(0)), 0, 2);
    std::size_t pins = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{},
                                                      &core::NullLog::shared());
        const editor::NetlistImportResult r = editor::importNetlist(*doc->current, netlist, {});
        if (!r.errors.empty()) throw std::logic_error(r.errors.front());
        pins = 0;
        for (const float fraction : {0.5f, 0.8f}) {
            editor::Context& k = *doc->current;
            float low = 1e30f;
            float high = -1e30f;
            for (const editor::Vertex& v : k.vertices)
                if (v.valid()) low = std::min(low, v.pos.x), high = std::max(high, v.pos.x);
            const float edge = low + (high - low) * fraction;
            for (editor::Vertex& v : k.vertices) v.selected = v.valid() && !v.component() && v.pos.x < edge;
            for (editor::Component& c : k.components) {
                const bool port = c.type == editor::ComponentType::Input ||
                                  c.type == editor::ComponentType::Output ||
                                  c.type == editor::ComponentType::IO;
                c.selected = c.valid() && !port && c.pos.x < edge;
            }
            state.ResumeTiming();
            const std::uint32_t n = doc->groupFromSelection();
            state.PauseTiming();
            if (n != InvalidIndex) pins += k.components[n].connected.size();
        }
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["pins"] = static_cast<double>(pins);
}
BENCHMARK(BM_GroupImportedRegions)->Arg(250)->Arg(1'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
