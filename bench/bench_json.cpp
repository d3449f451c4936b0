// Reading and writing a large document shaped like a saved drawing: a few contexts, each with big
// arrays of small vertex, segment and component objects (3 to 11 keys) and index lists.
#include "core/json.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using core::Json;

// Roughly 50 MB of compact text.
constexpr int kContexts = 4;
// Each context gets this many vertices and as many segments, but a quarter as many components:
// 80,000, 80,000 and 20,000. Keep it a multiple of 4, or the component index list gets one entry
// more than there are components.
constexpr int kElementsPerContext = 80000;

// Positions on a half-unit grid most of the time, arbitrary floats otherwise.
float position(std::mt19937& random) {
    // The first draw picks the kind of value, 0 to 6 of 10 giving the grid; the second gives the
    // position, at most 199999 * 0.5 = 99999.5. Halves of this size are exact in a float, so they
    // print short, while the other branch yields long fractions.
    if (random() % 10 < 7) return static_cast<float>(random() % 200000) * 0.5f;
    return std::uniform_real_distribution<float>(0.f, 100000.f)(random);
}

std::string numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

Json reference(int index, int type) {
    Json ref;
    ref["idx"] = Json(index);
    ref["type"] = Json(type);
    return ref;
}

Json makeContext(int contextIndex, std::mt19937& random) {
    Json context;
    context["context"] = Json(contextIndex);
    // 4294967295 does not fit a 32-bit int, so both branches are unsigned. Context 0 gets this
    // value and the others name context 0 as their parent.
    context["parent"] = Json(contextIndex == 0 ? 4294967295u : 0u);
    // Members are filled apart and set whole: a reference into an object dies when it grows.
    Json indexesVertices, indexesSegments, indexesComponents;
    for (int i = 0; i < kElementsPerContext; ++i) {
        indexesVertices.push(Json(i));
        indexesSegments.push(Json(i));
        // Indexes 0, 4, 8 give components 0, 1, 2, so each component is listed once.
        if (i % 4 == 0) indexesComponents.push(Json(i / 4));
    }
    context.set("indexes_vertices", std::move(indexesVertices));
    context.set("indexes_segments", std::move(indexesSegments));
    context.set("indexes_components", std::move(indexesComponents));
    Json vertices;
    for (int i = 0; i < kElementsPerContext; ++i) {
        Json vertex;
        vertex["id"] = Json(i);
        vertex["x"] = Json(position(random));
        vertex["y"] = Json(position(random));
        Json connected;
        connected.push(reference(i, 0));
        // The vertex refers back to the component whose pins include it: vertex 42 names component
        // 10, whose pins are 40, 41 and 42.
        if (i % 3 == 0) connected.push(reference(i / 4, 3));
        vertex.set("connected", std::move(connected));
        if (i % 50 == 0) vertex["name"] = Json(numbered("net_", i));
        if (i % 97 == 0) vertex["via"] = Json(true);
        vertices.push(std::move(vertex));
    }
    context.set("vertices", std::move(vertices));
    Json segments;
    for (int i = 0; i < kElementsPerContext; ++i) {
        Json segment;
        segment["id"] = Json(i);
        segment["a"] = Json(i);
        // The modulo closes the chain into a ring: segment 79,999 runs from vertex 79,999 back to
        // vertex 0, so no end points past the vertices.
        segment["b"] = Json((i + 1) % kElementsPerContext);
        segment["color"] = Json(static_cast<int>(random() % 16));
        segment["l"] = Json(static_cast<unsigned>(random() % 3));
        segments.push(std::move(segment));
    }
    context.set("segments", std::move(segments));
    Json components;
    for (int i = 0; i < kElementsPerContext / 4; ++i) {
        Json component;
        // Drawn before the object is filled because the type also decides below whether the
        // component gets the two extra keys.
        const int type = static_cast<int>(random() % 11);
        component["id"] = Json(i);
        component["x"] = Json(position(random));
        component["y"] = Json(position(random));
        component["type"] = Json(type);
        component["t"] = Json(static_cast<int>(random() % 8));
        if (i % 5 == 0) component["c"] = Json(static_cast<int>(random() % 16));
        if (i % 7 == 0) component["l"] = Json(1);
        if (type == 9) {
            // Gives contexts 1 to 3, which exist only while kContexts is at least 4; the group is
            // always one less than the context.
            component["context"] = Json(1 + i % 3);
            component["group"] = Json(i % 3);
        }
        Json pins;
        // The highest pin is 4 * 19,999 + 2 = 79,998, still a valid vertex index.
        for (int pin = 0; pin < 3; ++pin) pins.push(Json(4 * i + pin));
        component.set("connected", std::move(pins));
        if (i % 10 == 0) component["name"] = Json(numbered("Q", i));
        components.push(std::move(component));
    }
    context.set("components", std::move(components));
    return context;
}

const Json& document() {
    // Built once, on first use, and shared by every benchmark. One generator with a fixed seed
    // runs through all contexts in turn, so adding or moving a draw changes everything generated
    // after it.
    static const Json value = [] {
        std::mt19937 random(7);
        Json doc;
        doc["version"] = Json(3);
        for (int c = 0; c < kContexts; ++c) doc["contexts"].push(makeContext(c, random));
        Json layers;
        for (int l = 0; l < 3; ++l)
            layers.push(Json{{"id", std::make_shared<Json>(l)},
                             {"name", std::make_shared<Json>(numbered("layer ", l))},
                             {"visible", std::make_shared<Json>(true)}});
        doc.set("trace_layers", std::move(layers));
        return doc;
    }();
    return value;
}

const std::string& documentText(int indent) {
    // The first call writes both texts, whichever indent it asks for, so callers fetch their text
    // before the timed loop.
    static const std::string compact = document().dump(0);
    static const std::string indented = document().dump(2);
    return indent > 0 ? indented : compact;
}

// The first parse in a process pays for faulting in the memory of the tree (about 15 bytes of
// value per byte of text); that cost belongs to the system, not to the reader, so it is paid once
// before timing.
void warmUp(const std::string& text) {
    // Shared by the parse and destroy benchmarks, so whichever runs first does the warm-up for
    // both.
    static bool done = false;
    if (done) return;
    Json value = Json::parse(text);
    benchmark::DoNotOptimize(value);
    done = true;
}

void BM_Parse(benchmark::State& state) {
    const std::string& text = documentText(static_cast<int>(state.range(0)));
    warmUp(text);
    for (auto _ : state) {
        Json value = Json::parse(text);
        benchmark::DoNotOptimize(value);
        state.PauseTiming(); // destruction is measured by BM_Destroy
        // Frees the tree while the clock is stopped; left to the end of the scope, it would be
        // freed after timing resumes.
        value = Json();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_Parse)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// Freeing a parsed document, walked level by level.
void BM_Destroy(benchmark::State& state) {
    const std::string& text = documentText(0);
    warmUp(text);
    for (auto _ : state) {
        state.PauseTiming();
        Json value = Json::parse(text);
        state.ResumeTiming();
        // Assigning an empty value makes the tree's release happen here, inside the timed stretch.
        value = Json();
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Destroy)->Unit(benchmark::kMillisecond);

void BM_Dump(benchmark::State& state) {
    // Fetched before the loop so that generating the document is not timed.
    const Json& value = document();
    const int indent = static_cast<int>(state.range(0));
    std::size_t size = 0;
    for (auto _ : state) {
        // The string is local to the iteration, so its allocation and release count in the time
        // along with the writing.
        std::string text = value.dump(indent);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
    state.counters["text_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_Dump)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
