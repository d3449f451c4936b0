// Network analysis (channel groups, series-parallel trees, gates) of generated definitions and of a real
// chip: many small CMOS gates, one large series-parallel group, one 100,000-transistor chain.
#include "cpu6502_bus.h"
#include "morl/netlist/network.h"
#include "morl/netlist/reader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

using namespace morl::netlist;

namespace {

// prefix + decimal i, built in place (GCC 12 warns falsely about "literal" + string temporaries).
std::string numbered(const char* prefix, std::size_t i) {
    std::string out(prefix);
    out += std::to_string(i);
    return out;
}

Transistor device(TransistorKind kind, std::string gate, std::string c1, std::string c2) {
    return {"t", kind, std::move(gate), std::move(c1), std::move(c2), false};
}

// Independent gates, cycling through inverter, NAND2, NOR2 and AOI21, each reading its own inputs.
Definition independentGates(std::size_t count) {
    Definition d;
    const auto p = TransistorKind::pmos;
    const auto n = TransistorKind::nmos;
    for (std::size_t i = 0; i < count; ++i) {
        std::string y = numbered("y", i), a = numbered("a", i), b = numbered("b", i), c = numbered("c", i),
                    m = numbered("m", i), k = numbered("k", i);
        switch (i % 4) {
        case 0:
            d.transistors.push_back(device(p, a, y, "vcc"));
            d.transistors.push_back(device(n, a, y, "gnd"));
            break;
        case 1:
            d.transistors.push_back(device(p, a, y, "vcc"));
            d.transistors.push_back(device(p, b, y, "vcc"));
            d.transistors.push_back(device(n, a, y, m));
            d.transistors.push_back(device(n, b, m, "gnd"));
            break;
        case 2:
            d.transistors.push_back(device(p, a, m, "vcc"));
            d.transistors.push_back(device(p, b, y, m));
            d.transistors.push_back(device(n, a, y, "gnd"));
            d.transistors.push_back(device(n, b, y, "gnd"));
            break;
        default: // y = !(a & b | c)
            d.transistors.push_back(device(p, a, k, "vcc"));
            d.transistors.push_back(device(p, b, k, "vcc"));
            d.transistors.push_back(device(p, c, y, k));
            d.transistors.push_back(device(n, a, y, m));
            d.transistors.push_back(device(n, b, m, "gnd"));
            d.transistors.push_back(device(n, c, y, "gnd"));
            break;
        }
        d.outputs.push_back(y);
    }
    return d;
}

// One n-type series-parallel network of `count` transistors between y and gnd, split at random.
Definition seriesParallelGroup(std::size_t count) {
    Definition d;
    std::mt19937 rng(2000);
    struct Job {
        std::string from, to;
        std::size_t budget;
    };
    std::vector<Job> jobs{{"y", "gnd", count}};
    std::size_t nets = 0;
    while (!jobs.empty()) {
        Job j = jobs.back();
        jobs.pop_back();
        if (j.budget == 1) {
            d.transistors.push_back(
                device(TransistorKind::nmos, numbered("g", d.transistors.size()), j.from, j.to));
            continue;
        }
        std::size_t left = 1 + rng() % (j.budget - 1);
        if (rng() % 2) {
            std::string mid = numbered("m", nets++);
            jobs.push_back({j.from, mid, left});
            jobs.push_back({mid, j.to, j.budget - left});
        } else {
            jobs.push_back({j.from, j.to, left});
            jobs.push_back({j.from, j.to, j.budget - left});
        }
    }
    d.outputs = {"y"};
    return d;
}

// gnd - t0 - n1 - t1 - ... - out.
Definition chain(std::size_t count) {
    Definition d;
    for (std::size_t i = 0; i < count; ++i) {
        std::string below = i == 0 ? "gnd" : numbered("n", i);
        std::string above = i + 1 == count ? "out" : numbered("n", i + 1);
        d.transistors.push_back(device(TransistorKind::nmos, numbered("g", i), above, below));
    }
    d.outputs = {"out"};
    return d;
}

void analyze(benchmark::State& state, const Definition& d) {
    const NetworkOptions options;
    std::size_t gates = 0;
    for (auto _ : state) {
        auto result = analyzeGates(d, options);
        gates = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["transistors"] = static_cast<double>(d.transistors.size());
    state.counters["gates"] = static_cast<double>(gates);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d.transistors.size()));
}

void BM_IndependentGates(benchmark::State& state) {
    const Definition d = independentGates(static_cast<std::size_t>(state.range(0)));
    analyze(state, d);
}
BENCHMARK(BM_IndependentGates)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The doubling criterion in one figure: 10,000 and 20,000 gates timed alternately within every
// iteration, so that the varying load of a shared machine hits both alike; "ratio" is the median of the
// per-iteration time ratios (2 would be perfectly linear).
void BM_IndependentGatesDoubling(benchmark::State& state) {
    const Definition small = independentGates(10000);
    const Definition large = independentGates(20000);
    const NetworkOptions options;
    auto timed = [&](const Definition& d) {
        auto start = std::chrono::steady_clock::now();
        {
            auto result = analyzeGates(d, options);
            benchmark::DoNotOptimize(result);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    for (auto _ : state) {
        double t10 = timed(small);
        double t20 = timed(large);
        ratios.push_back(t20 / t10);
        state.SetIterationTime(t10 + t20);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_IndependentGatesDoubling)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

void BM_SeriesParallelGroup(benchmark::State& state) {
    const Definition d = seriesParallelGroup(2000);
    analyze(state, d);
}
BENCHMARK(BM_SeriesParallelGroup)->Unit(benchmark::kMillisecond);

void BM_Chain(benchmark::State& state) {
    const Definition d = chain(100000);
    analyze(state, d);
}
BENCHMARK(BM_Chain)->Unit(benchmark::kMillisecond);

// The chip is not part of the project; the benchmark is skipped where it is absent. Found as the tests
// find it, from any working folder.
void BM_Cpu6502(benchmark::State& state) {
    const std::string path = morl_test::cpu6502NetlistPath(QUORREL_REPO_ROOT);
    const std::string text = morl_test::readWholeFile(path);
    if (text.empty()) {
        state.SkipWithError(
            ("the 6502 netlist " + path +
             " is absent (it stays outside the project; QUORREL_CPU6502_NETLIST names another "
             "place)")
                .c_str());
        return;
    }
    const Netlist n = readText(text);
    analyze(state, n.top);
}
BENCHMARK(BM_Cpu6502)->Unit(benchmark::kMillisecond);

} // namespace
