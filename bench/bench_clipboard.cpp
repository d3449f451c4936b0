// Copy and paste of a large selection: 10k transistors with their 30k pins, 30k wire vertices and 30k
// wires, and 10 placed groups whose contents (1k elements each) place one shared inner cell: about
// 125k elements. Copy is the export and its compact text; paste parses that text and merges it; the
// "paste" record over all contexts is then undone and redone. Reported beside the times: the text's
// size and the elements pasted.
#include "editor/document.h"
#include "editor/record_delta.h"

#include "core/clipboard.h"
#include "core/log.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kTransistors = 10000;
constexpr std::uint32_t kWireVertices = 30000;
constexpr std::uint32_t kGroups = 10;
constexpr std::uint32_t kContentsVertices = 500;
constexpr std::uint32_t kCellVertices = 100;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

class BenchClipboard : public Clipboard {
public:
    void setText(const std::string& t) override { text = t; }
    std::string getText() override { return text; }
    std::string text;
};

// The copy and paste trace lines would mix with the report.
class QuietStdout {
public:
    QuietStdout() : saved_(std::cout.rdbuf(nullptr)) {}
    ~QuietStdout() {
        std::cout.rdbuf(saved_);
        std::cout.clear();
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    std::streambuf* saved_;
};

std::unique_ptr<editor::Document> newDocument(Clipboard* clipboard) {
    return std::make_unique<editor::Document>(nullptr, clipboard, QUORREL_REPO_ROOT, AppSettings{},
                                              &core::NullLog::shared());
}

// A chain of wire vertices joined by wires, from x0 along y.
void chain(editor::Context& ctx, std::uint32_t count, float y) {
    std::uint32_t previous = InvalidIndex;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {static_cast<float>(i) * 16.0f, y};
        if (i % 16 == 0) ctx.vertices[v].name = "net" + std::to_string(i);
        if (previous != InvalidIndex) ctx.connectVertices(previous, v);
        previous = v;
    }
}

struct Drawing {
    BenchClipboard clipboard;
    std::unique_ptr<editor::Document> doc = newDocument(&clipboard);

    Drawing() {
        editor::Context& root = *doc->contexts[0];
        for (std::uint32_t i = 0; i < kTransistors; ++i) {
            root.addComponent(i % 2 ? editor::ComponentType::Nmos : editor::ComponentType::Pmos,
                              {static_cast<float>(i) * 64.0f, 0.0f}, 0, false);
        }
        chain(root, kWireVertices, 256.0f);
        std::uint32_t cellDef = InvalidIndex;
        std::uint32_t cellContext = InvalidIndex;
        for (std::uint32_t g = 0; g < kGroups; ++g) {
            const std::uint32_t k = root.addComponent(editor::ComponentType::Group,
                                                      {static_cast<float>(g) * 512.0f, -512.0f}, 0, true);
            editor::Context& contents = *doc->contexts[root.components[k].context_index];
            chain(contents, kContentsVertices, 0.0f);
            if (cellContext == InvalidIndex) {
                const std::uint32_t c =
                    contents.addComponent(editor::ComponentType::Group, {0, 128}, 0, true);
                cellDef = contents.components[c].group_index;
                cellContext = contents.components[c].context_index;
                chain(*doc->contexts[cellContext], kCellVertices, 0.0f);
            } else {
                const std::uint32_t c =
                    contents.addComponent(editor::ComponentType::Group, {0, 128}, 0, false);
                contents.components[c].group_index = cellDef;
                contents.components[c].context_index = cellContext;
            }
        }
        root.verticesSelectAll(true);
        root.componentsSelectAll(true);
    }
};

void BM_Copy(benchmark::State& state) {
    Drawing d;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QuietStdout quiet;
        const Clock::time_point t0 = Clock::now();
        d.doc->copyToClipboard({16, 16});
        state.SetIterationTime(seconds(Clock::now() - t0));
        bytes = d.clipboard.text.size();
    }
    state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Copy)->UseManualTime()->Unit(benchmark::kMillisecond);

// The paste target: an empty document holding the copy's text on its clipboard.
struct Target {
    BenchClipboard clipboard;
    std::unique_ptr<editor::Document> doc = newDocument(&clipboard);

    Target() {
        Drawing source;
        const QuietStdout quiet;
        source.doc->copyToClipboard({});
        clipboard.text = std::move(source.clipboard.text);
    }
    std::size_t elements() const {
        std::size_t n = 0;
        for (const auto& c : doc->contexts) {
            if (c) n += c->countVertices() + c->countSegments() + c->countComponents();
        }
        return n;
    }
};

void BM_Paste(benchmark::State& state) {
    Target t;
    std::size_t pasted = 0;
    for (auto _ : state) {
        editor::RecordDelta record("paste", 1);
        record.capture(*t.doc);
        const Clock::time_point t0 = Clock::now();
        {
            const QuietStdout quiet;
            t.doc->pasteFromClipboard({16, 16});
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
        record.finish(*t.doc);
        pasted = t.elements();
        record.undo(*t.doc); // back to the empty document for the next round
    }
    state.counters["elements"] = static_cast<double>(pasted);
}
BENCHMARK(BM_Paste)->UseManualTime()->Unit(benchmark::kMillisecond);

// Undo is timed from the pasted state, redo from the state before it.
void BM_PasteRecord(benchmark::State& state) {
    Target t;
    editor::RecordDelta record("paste", 1);
    record.capture(*t.doc);
    {
        const QuietStdout quiet;
        t.doc->pasteFromClipboard({16, 16});
    }
    record.finish(*t.doc);
    const bool undo = state.range(0) != 0;
    for (auto _ : state) {
        if (!undo) record.undo(*t.doc);
        const Clock::time_point t0 = Clock::now();
        if (undo) {
            record.undo(*t.doc);
        } else {
            record.redo(*t.doc);
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
        if (undo) record.redo(*t.doc);
    }
    state.counters["record_bytes"] = static_cast<double>(record.memorySize());
}
BENCHMARK(BM_PasteRecord)->Arg(1)->Arg(0)->ArgNames({"undo"})->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
