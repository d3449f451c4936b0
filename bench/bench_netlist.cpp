// Netlist text: reading and writing a large generated netlist with a positional block, canonical
// order, and the reader on hostile input (100 MB of random bytes, 10 million fields, a 1 MB name).
#include "morl/netlist/canonical.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

using namespace morl::netlist;

namespace {

constexpr std::size_t transistorCount = 100000;

// Inverter pairs in a grid: every transistor placed, every output wired from pin to pin through a
// bend, a via on every tenth net, and a pin placement per port.
Netlist generate() {
    Netlist n;
    n.circuitName = "generated";
    Definition& d = n.top;
    constexpr std::size_t columns = 300;
    for (std::size_t i = 0; i < transistorCount / 2; ++i) {
        std::string in = "n" + std::to_string(i);
        std::string out = "n" + std::to_string(i + 1);
        std::string p = "p" + std::to_string(i);
        std::string q = "q" + std::to_string(i);
        d.transistors.push_back({p, TransistorKind::pmos, in, "vcc", out, false});
        d.transistors.push_back({q, TransistorKind::nmos, in, out, "gnd", false});
        float x = static_cast<float>(i % columns) * 40.0f;
        float y = static_cast<float>(i / columns) * 80.0f;
        d.layout.placements.push_back({p, x, y, 0});
        d.layout.placements.push_back({q, x, y + 40.5f, 2});
        d.layout.wires.push_back(
            {out, i % 2 ? "metal" : "", {WirePoint(p, 2), WirePoint(x + 20.25f, y + 20), WirePoint(q, 1)}});
        if (i % 10 == 0) d.layout.vias.push_back({out, WirePoint(x + 20.25f, y + 20)});
    }
    d.inputs = {"n0"};
    d.outputs = {"n" + std::to_string(transistorCount / 2)};
    d.pulls["n0"] = Pull{true, false};
    d.layout.pins.push_back({"n0", -40, 0, 0});
    d.layout.pins.push_back({d.outputs[0], 12000, 0, 2});
    return n;
}

const Netlist& generated() {
    static const Netlist n = generate();
    return n;
}

const std::string& generatedText() {
    static const std::string text = writeText(generated());
    return text;
}

void BM_ReadText(benchmark::State& state) {
    const std::string& text = generatedText();
    for (auto _ : state) {
        Netlist n = readText(text);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

// The same read with glibc keeping freed memory in the process: each iteration then reuses warm pages
// instead of faulting fresh ones in, which leaves the reader's own cost. The settings stay for the
// benchmarks after this one.
void BM_ReadTextRetainedHeap(benchmark::State& state) {
    constexpr int never = 1 << 30;
    ::mallopt(M_MMAP_THRESHOLD, never);
    ::mallopt(M_TRIM_THRESHOLD, never);
    BM_ReadText(state);
}
BENCHMARK(BM_ReadTextRetainedHeap)->Unit(benchmark::kMillisecond);

void BM_WriteText(benchmark::State& state) {
    const Netlist& n = generated();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = writeText(n);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond);

void BM_Canonicalize(benchmark::State& state) {
    Definition shuffled = generated().top;
    std::mt19937 rng(1);
    std::shuffle(shuffled.layout.placements.begin(), shuffled.layout.placements.end(), rng);
    std::shuffle(shuffled.layout.wires.begin(), shuffled.layout.wires.end(), rng);
    std::shuffle(shuffled.layout.vias.begin(), shuffled.layout.vias.end(), rng);
    for (auto _ : state) {
        state.PauseTiming();
        Definition d = shuffled;
        state.ResumeTiming();
        canonicalize(d);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_Canonicalize)->Unit(benchmark::kMillisecond);

// Hostile input, read once each: every case must end in a netlist or a ParseError.
void readHostile(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        try {
            Netlist n = readText(text);
            benchmark::DoNotOptimize(n);
            state.SetLabel("read");
        } catch (const ParseError& e) {
            state.SetLabel(std::string("refused: ") + std::string(e.what()).substr(0, 40));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadRandomBytes100MB(benchmark::State& state) {
    std::string text(100u << 20, '\0');
    std::mt19937 rng(5);
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        std::uint32_t r = rng();
        std::memcpy(&text[i], &r, 4);
    }
    readHostile(state, text);
}
BENCHMARK(BM_ReadRandomBytes100MB)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100 MB of comment lines with one bad statement at the very end: the whole text is walked.
void BM_ReadCommentsThenError100MB(benchmark::State& state) {
    const std::string line = ".inputs a b c # some comment // and more\n";
    std::string text = ".circuit big\n";
    while (text.size() < (100u << 20)) text += line;
    text += "bogus\n";
    readHostile(state, text);
}
BENCHMARK(BM_ReadCommentsThenError100MB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadTenMillionFields(benchmark::State& state) {
    const std::size_t fields = 10'000'000;
    std::string text = state.range(0) == 0 ? ".circuit t\n.inputs" : ".circuit t\nnmos q g a b";
    for (std::size_t i = 0; i < fields; ++i) text += " x";
    text += "\n";
    readHostile(state, text);
}
BENCHMARK(BM_ReadTenMillionFields)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadMegabyteName(benchmark::State& state) {
    const std::string name(1u << 20, 'n');
    readHostile(state, ".circuit " + name + "\n" + name + " x y\n");
}
BENCHMARK(BM_ReadMegabyteName)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
