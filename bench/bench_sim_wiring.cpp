// The simulation wiring's step selection on the full adder drawn by the netlist import: a jump back
// to the middle of a long program (a cold reset and a replay from step 0), and one step forward (a
// one-step table on the present state).
#include "dock_host.h"
#include "sim_panel.h"
#include "sim_wiring.h"

#include "quorrel_test/panel_kit.h"

#include "core/files.h"
#include "editor/netlist_import.h"
#include "morl/netlist/reader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

namespace {

struct Scene {
    quorrel_test::PanelKit kit;
    editor::DockHost host{kit.ui()};
    editor::SimPanel panel{kit.ui(), host};
    editor::SimWiring wiring{panel, kit.ed()};

    explicit Scene(int steps) {
        host.attachToRoot();
        const morl::netlist::Netlist netlist =
            morl::netlist::readText(core::readFile(QUORREL_REPO_ROOT "examples/full_adder.netlist"));
        const editor::NetlistImportResult r =
            editor::importNetlist(*kit.ed().current, netlist, editor::NetlistImportOptions{});
        if (!r.errors.empty()) throw std::runtime_error(r.errors.front());
        kit.ed().buildCircuit(false);
        wiring.update();
        panel.setStepCount(steps);
        std::mt19937 random(7);
        for (std::uint32_t s = 0; s < panel.table.steps; ++s)
            for (std::uint32_t i = 0; i < panel.table.inputs; ++i)
                panel.table.setInput(s, i, std::uint8_t(random() & 1));
    }
};

// From the last step back to the middle: the replay runs half the program.
void BM_JumpBack(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    const int last = int(state.range(0)) - 1;
    const int middle = int(state.range(0) / 2);
    for (auto _ : state) {
        state.PauseTiming();
        scene.wiring.applyStep(last);
        state.ResumeTiming();
        scene.wiring.applyStep(middle);
    }
    if (scene.wiring.lastStep != middle) state.SkipWithError("the jump did not arrive");
    state.counters["steps"] = double(state.range(0));
}
BENCHMARK(BM_JumpBack)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_StepForward(benchmark::State& state) {
    Scene scene(4096);
    const int last = 4095;
    scene.wiring.resetCircuit();
    for (auto _ : state) {
        if (scene.wiring.lastStep == last) {
            state.PauseTiming();
            scene.wiring.resetCircuit();
            state.ResumeTiming();
        }
        scene.wiring.applyStep(scene.wiring.lastStep + 1);
    }
}
BENCHMARK(BM_StepForward)->Unit(benchmark::kMicrosecond);

} // namespace
