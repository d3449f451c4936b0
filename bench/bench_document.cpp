// Saving and loading a large document file (compact): 100 contexts holding 1M vertices (300k of
// them transistor pins), 1M wires and 100k components, with 100 group definitions and three trace
// layers. Reported beside the times: the file's size, and for the load the process's peak resident
// memory while loading (with the previous load's document still open, as when opening one file over
// another) and its resident memory before.
//
// Then files whose cost must follow their size: 100k trace layers, 1M items of "contexts" (refused at
// the second, which is no context), 12 MB of numbers as the trace layer list (refused at the first),
// and two files of a few bytes naming a trace layer id far past their list (refused). For these the
// peak is given as its growth over the memory before the load.
//
// Last, ten recorded edits with their undo on a small file, with the ids a drawing makes and with a
// component at id 4,194,303 (BM_EditSmallFile/0 and /1): the far id must not cost the edits more.
#include "editor/document.h"
#include "editor/record_delta.h"

#include "core/files.h"
#include "core/log.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kContexts = 100;
constexpr std::uint32_t kVerticesPerContext = 10000;
constexpr std::uint32_t kSegmentsPerContext = 10000;
constexpr std::uint32_t kTransistorsPerContext = 1000;

// prefix + number; "literal" + std::to_string makes GCC 12 warn (wrongly) about an overlapping copy.
std::string numbered(const char* prefix, std::uint64_t number) {
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}

std::unique_ptr<editor::Document> newDocument() {
    return std::make_unique<editor::Document>(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                              &core::NullLog::shared());
}

// One level: transistors with their pins, wire vertices up to the count, a chain of wires through all
// vertices plus random ones, some names and vias.
void fillContext(editor::Context& ctx, std::mt19937& rng) {
    std::uniform_real_distribution<float> coordinate(0.0f, 100000.0f);
    for (std::uint32_t i = 0; i < kTransistorsPerContext; ++i) {
        const auto type = i % 2 ? editor::ComponentType::Nmos : editor::ComponentType::Pmos;
        const std::uint32_t c = ctx.addComponent(type, {coordinate(rng), coordinate(rng)}, i % 8, false);
        if (i % 10 == 0) ctx.components[c].name = numbered("t", i);
    }
    while (ctx.vertices.size() < kVerticesPerContext) {
        editor::Vertex& v = ctx.vertices[ctx.addVertex()];
        // Mostly on the grid, as drawn; some anywhere, as after a scaled paste.
        v.pos = rng() % 4 ? core::Vec2{static_cast<float>(rng() % 6000) * 16.0f,
                                       static_cast<float>(rng() % 6000) * 16.0f}
                          : core::Vec2{coordinate(rng), coordinate(rng)};
        if (rng() % 50 == 0) v.name = numbered("net", rng() % 100000);
        v.via = rng() % 97 == 0;
    }
    const auto n = static_cast<std::uint32_t>(ctx.vertices.size());
    for (std::uint32_t i = 0; ctx.segments.size() < kSegmentsPerContext; ++i) {
        const std::uint32_t s = i + 1 < n ? ctx.connectVertices(i, i + 1)
                                          : ctx.connectVertices(static_cast<std::uint32_t>(rng() % n),
                                                                static_cast<std::uint32_t>(rng() % n));
        ctx.segments[s].color_index = static_cast<std::uint8_t>(rng() % 3);
        ctx.segments[s].layer = ctx.segments[s].color_index;
    }
}

std::unique_ptr<editor::Document> generate() {
    auto d = newDocument();
    std::mt19937 rng(2024);
    editor::Context& root = *d->contexts[0];
    for (std::uint32_t k = 1; k < kContexts; ++k) {
        const std::uint32_t g = root.addComponent(editor::ComponentType::Group,
                                                  {static_cast<float>(k) * 256.0f, -512.0f}, 0, true);
        d->group_defs[root.components[g].group_index].name = numbered("cell", k);
    }
    d->group_defs[d->addGroupDef()].name = "unplaced";
    for (const auto& context : d->contexts) fillContext(*context, rng);
    d->addTraceLayer("metal", 0xff0080ffu);
    d->addTraceLayer("poly", 0xff00ff00u);
    d->addTraceLayer("diffusion", 0xffff0000u);
    return d;
}

// The generated document, made on first use; the load benchmark frees it.
std::unique_ptr<editor::Document>& generated() {
    static std::unique_ptr<editor::Document> doc;
    if (!doc) doc = generate();
    return doc;
}

std::string documentFile() {
    static const std::string path = [] {
        const std::string p =
            numbered("/tmp/quorrel-bench-document-", static_cast<std::uint64_t>(::getpid())) + ".json";
        std::atexit([] { std::remove(documentFile().c_str()); });
        return p;
    }();
    return path;
}

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS").
double statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024.0;
    }
    return 0.0;
}

// Makes the peak resident memory start again from the present one.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_SaveDocument(benchmark::State& state) {
    editor::Document& doc = *generated();
    for (auto _ : state) doc.save(documentFile());
    state.counters["file_MB"] = static_cast<double>(core::readFile(documentFile()).size()) / 1e6;
    std::uint64_t segments = 0;
    for (const auto& context : doc.contexts) segments += context->countSegments();
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadDocument(benchmark::State& state) {
    if (!core::fileExists(documentFile())) generated()->save(documentFile());
    // Only the document being loaded into stays.
    generated().reset();
    auto doc = newDocument();
    malloc_trim(0);
    const double before = statusBytes("VmRSS");
    resetPeak();
    for (auto _ : state) doc->load(documentFile());
    state.counters["peak_RSS_MB"] = statusBytes("VmHWM") / 1e6;
    state.counters["RSS_before_MB"] = before / 1e6;
    if (doc->contexts.size() != kContexts) throw std::logic_error("the document did not load whole");
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// A file of `text` loaded into a new document: the time per load, the file's size, the growth of the
// peak resident memory over the memory before, and whether the load was refused.
void loadCostly(benchmark::State& state, const std::string& text) {
    const std::string path =
        numbered("/tmp/quorrel-bench-costly-", static_cast<std::uint64_t>(::getpid())) + ".json";
    core::writeFile(path, text);
    auto doc = newDocument();
    malloc_trim(0);
    const double before = statusBytes("VmRSS");
    resetPeak();
    bool refused = false;
    for (auto _ : state) {
        try {
            doc->load(path);
        } catch (const std::exception&) {
            refused = true;
        }
    }
    state.counters["peak_growth_MB"] = (statusBytes("VmHWM") - before) / 1e6;
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["trace_layers"] = static_cast<double>(doc->trace_layers.size());
    std::remove(path.c_str());
}

void BM_LoadTraceLayers100k(benchmark::State& state) {
    std::string text = R"({"contexts":[{"context":0}],"trace_layers":[)";
    for (std::uint32_t i = 0; i < 100000; ++i) {
        if (i) text += ',';
        text += numbered(R"({"id":)", i);
        text += numbered(R"(,"name":"layer )", i + 1);
        text += R"(","color":4278222079,"visible":true,"locked":false})";
    }
    text += "]}";
    loadCostly(state, text);
}
BENCHMARK(BM_LoadTraceLayers100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadContextItems1M(benchmark::State& state) {
    std::string text = R"({"contexts":[{"context":0})";
    for (std::uint32_t i = 1; i < 1000000; ++i) text += ",0";
    text += "]}";
    loadCostly(state, text);
}
BENCHMARK(BM_LoadContextItems1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadNumberList12MB(benchmark::State& state) {
    std::string text = R"({"contexts":[{"context":0}],"trace_layers":[0)";
    while (text.size() < 12000000) text += ",0";
    text += "]}";
    loadCostly(state, text);
}
BENCHMARK(BM_LoadNumberList12MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file of 99 bytes that once asked for 3,141,466 trace layers.
void BM_LoadSmallFileFarTraceLayerId(benchmark::State& state) {
    loadCostly(
        state,
        R"({"contexts":[{"context":0}],"group_defs":[{"index":4294967297}],"trace_layers":[{"id":3141465.97}]})");
}
BENCHMARK(BM_LoadSmallFileFarTraceLayerId)->Unit(benchmark::kMillisecond)->Iterations(3);

// A file of 60 bytes naming the last trace layer the table holds.
void BM_LoadSmallFileLastTraceLayerId(benchmark::State& state) {
    loadCostly(state, R"({"contexts":[{"context":0}],"trace_layers":[{"id":)" +
                          std::to_string(editor::Document::maxTraceLayers - 1) + "}]}");
}
BENCHMARK(BM_LoadSmallFileLastTraceLayerId)->Unit(benchmark::kMillisecond)->Iterations(3);

// A small file as a drawing makes it: an Input with its pin and a wire from it; or the same with the
// Input at component id 4,194,303, which the load accepts (a free slot is not written, so a drawing's
// only element can stand that far).
std::string smallFile(std::uint32_t componentId) {
    const std::string id = std::to_string(componentId);
    return R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":0,"y":0,"connected":[{"idx":)" + id +
           R"(,"type":1},{"idx":0,"type":0}]},{"id":1,"x":64,"y":0,"connected":[{"idx":0,"type":0}]}],)"
           R"("segments":[{"id":0,"a":0,"b":1,"color":0,"l":0}],"components":[{"id":)" +
           id + R"(,"x":0,"y":0,"type":1,"t":0,"connected":[0]}]}]})";
}

// Loads a small file and makes ten recorded edits (a vertex added in the current level, then the
// Input moved through a record of the whole workspace, in turn), then undoes them, per iteration,
// under the default undo limits. Arg 0: the drawing's ids; Arg 1: the Input at id 4,194,303. Reported:
// the growth of the peak resident memory over the memory before, and the component slots loaded.
void BM_EditSmallFile(benchmark::State& state) {
    constexpr std::uint32_t kFarComponentId = 4194303;
    constexpr int kEdits = 10;
    const std::string path =
        numbered("/tmp/quorrel-bench-small-", static_cast<std::uint64_t>(::getpid())) + ".json";
    core::writeFile(path, smallFile(state.range(0) != 0 ? kFarComponentId : 0));
    auto doc = newDocument();
    malloc_trim(0);
    const double before = statusBytes("VmRSS");
    resetPeak();
    for (auto _ : state) {
        doc->load(path);
        for (int i = 0; i < kEdits; ++i) {
            const bool whole = i % 2 != 0;
            editor::HistoryScope scope(doc->history,
                                       std::make_unique<editor::RecordDelta>("edit", whole ? 1 : 0));
            editor::Context& root = *doc->contexts[0];
            if (whole) {
                for (editor::Component& c : root.components)
                    if (c.valid()) c.pos.x += 16.0f;
            } else {
                root.vertices[root.addVertex()].pos = {static_cast<float>(i) * 16.0f, 64.0f};
            }
        }
        for (int i = 0; i < kEdits; ++i) doc->history.undo();
    }
    state.counters["peak_growth_MB"] = (statusBytes("VmHWM") - before) / 1e6;
    state.counters["component_slots"] = static_cast<double>(doc->contexts[0]->components.size());
    std::remove(path.c_str());
}
BENCHMARK(BM_EditSmallFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
