// Writing the document file: its text, written as it goes (a whole JSON tree of a large drawing would
// cost many times the text), saving and saving a copy, and the image layer objects.
#include "editor/document.h"
#include "editor/serialize_elements.h"

#include "core/files.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace editor {

namespace {

// Items dumped at a time by DocumentText::list.
constexpr std::size_t kItemsPerRun = 256;
// Text held before it goes to the file when saving: one buffer, reused, instead of the whole text in
// fresh memory (touching a large fresh buffer costs more than writing it).
constexpr std::size_t kSpillBytes = std::size_t{1} << 20;

// The document's text, byte for byte what core::Json::dump gives for the whole tree: nested values
// are dumped alone and indented to their depth, lists a run of items at a time.
class DocumentText {
public:
    // `expected` is a guess of the text's size: reserved up front, so that a large text is neither
    // copied as it grows nor written into memory fresh from the system twice. Reserved pages that are
    // never written cost nothing. With a sink, the text goes to it a piece at a time and `out` holds
    // only what has not gone yet.
    DocumentText(int indent, std::size_t expected, const core::TextSink* sink = nullptr)
        : step_(indent > 0 ? static_cast<std::size_t>(indent) : 0), sink_(sink) {
        out.reserve(sink ? kSpillBytes + kSpillBytes / 4 : expected);
    }

    std::string out;

    // Hands the text so far to the sink once enough has gathered (all of it when `all`).
    void spill(bool all = false) {
        if (!sink_ || out.empty() || (!all && out.size() < kSpillBytes)) return;
        (*sink_)(out);
        out.clear();
    }

    // What the writer puts before a member or item at this depth.
    void newline(std::size_t depth) {
        if (step_ == 0) return;
        out += '\n';
        out.append(step_ * depth, ' ');
    }

    void key(bool first, std::string_view name, std::size_t depth) {
        if (!first) out += ',';
        newline(depth);
        out += '"';
        out += name;
        out += "\":";
    }

    // A value whose own depth is `depth`.
    void value(const core::Json& json, std::size_t depth) {
        indented(json.dump(static_cast<int>(step_)), depth);
    }

    // An array at `depth` of what `each` emits; null when it emits nothing (the writer makes an empty
    // list null).
    template <typename Each>
    void list(std::size_t depth, Each each) {
        core::Json run;
        std::size_t inRun = 0;
        bool any = false;
        const auto flush = [&] {
            // The run dumped alone: "[" items "]", with "\n" before the bracket when indented.
            const std::string text = run.dump(static_cast<int>(step_));
            std::string_view items(text);
            items.remove_prefix(1);
            items.remove_suffix(step_ ? 2 : 1);
            out += any ? ',' : '[';
            indented(items, depth);
            any = true;
            run = core::Json();
            inRun = 0;
            spill();
        };
        each([&](core::Json&& item) {
            run.push(std::move(item));
            if (++inRun == kItemsPerRun) flush();
        });
        if (inRun > 0) flush();
        if (!any) {
            out += "null";
            return;
        }
        newline(depth);
        out += ']';
    }

private:
    // Text dumped at depth 0, moved to `depth`.
    void indented(std::string_view text, std::size_t depth) {
        if (step_ == 0 || depth == 0) {
            out += text;
            return;
        }
        for (;;) {
            const std::size_t lineFeed = text.find('\n');
            if (lineFeed == std::string_view::npos) break;
            out += text.substr(0, lineFeed + 1);
            out.append(step_ * depth, ' ');
            text.remove_prefix(lineFeed + 1);
        }
        out += text;
    }

    std::size_t step_;
    const core::TextSink* sink_;
};

// A context object at depth 2, in the keys and order of contextToJson.
void writeContext(DocumentText& w, const Context& context) {
    constexpr std::size_t depth = 2;
    w.out += '{';
    w.key(true, "context", depth + 1);
    w.value(core::Json(context.index), depth + 1);
    w.key(false, "parent", depth + 1);
    w.value(core::Json(context.parent), depth + 1);
    w.key(false, "indexes_vertices", depth + 1);
    w.list(depth + 1, [&](auto emit) {
        for (const Vertex& v : context.vertices)
            if (v.valid() && !v.component()) emit(core::Json(v._index));
    });
    w.key(false, "indexes_segments", depth + 1);
    w.list(depth + 1, [&](auto emit) {
        for (const Segment& s : context.segments)
            if (s.valid()) emit(core::Json(s._index));
    });
    w.key(false, "indexes_components", depth + 1);
    w.list(depth + 1, [&](auto emit) {
        for (const Component& c : context.components)
            if (c.valid()) emit(core::Json(c._index));
    });
    w.key(false, "vertices", depth + 1);
    w.list(depth + 1, [&](auto emit) {
        for (const Vertex& v : context.vertices)
            if (v.valid()) emit(vertexToJson(v));
    });
    w.key(false, "segments", depth + 1);
    w.list(depth + 1, [&](auto emit) {
        for (const Segment& s : context.segments)
            if (s.valid()) emit(segmentToJson(s));
    });
    w.key(false, "components", depth + 1);
    w.list(depth + 1, [&](auto emit) {
        for (const Component& c : context.components)
            if (c.valid()) emit(componentToJson(c));
    });
    w.newline(depth);
    w.out += '}';
}

// The whole document in the keys and order of the JSON tree.
void writeDocument(const Document& doc, const std::string& folder, DocumentText& w) {
    const auto& contexts = doc.contexts;
    const auto& group_defs = doc.group_defs;
    const auto& trace_layers = doc.trace_layers;
    w.out += '{';
    // Both index lists are signed: a free definition slot is -1.
    w.key(true, "indexes_contexts", 1);
    w.list(1, [&](auto emit) {
        for (const auto& context : contexts)
            if (context) emit(core::Json(static_cast<std::int32_t>(context->index)));
    });
    w.key(false, "indexes_groups", 1);
    w.list(1, [&](auto emit) {
        for (const GroupDef& def : group_defs) emit(core::Json(static_cast<std::int32_t>(def.index)));
    });

    w.key(false, "contexts", 1);
    bool any = false;
    for (const auto& context : contexts) {
        if (!context) continue;
        w.out += any ? ',' : '[';
        w.newline(2);
        writeContext(w, *context);
        any = true;
    }
    if (any) {
        w.newline(1);
        w.out += ']';
    } else {
        w.out += "null";
    }

    bool liveDefinition = false;
    for (const GroupDef& def : group_defs) liveDefinition = liveDefinition || def.index != InvalidIndex;
    if (liveDefinition) {
        w.key(false, "group_defs", 1);
        w.list(1, [&](auto emit) {
            for (const GroupDef& def : group_defs)
                if (def.index != InvalidIndex) emit(groupDefToJson(def));
        });
    }
    if (!trace_layers.empty()) {
        w.key(false, "trace_layers", 1);
        w.list(1, [&](auto emit) {
            for (const TraceLayer& layer : trace_layers) emit(traceLayerToJson(layer));
        });
    }
    w.key(false, "image_layers", 1);
    w.value(doc.imageLayersToJson(folder), 1);
    w.newline(0);
    w.out += '}';
    w.spill(true);
}

int indentOf(const AppSettings& settings) {
    return settings.beautify_json ? 2 : 0;
}

} // namespace

std::string Document::documentText(const std::string& folder) const {
    // Generous guesses per live element of the compact and the indented text (the deepest lines are
    // indented by ten blanks and more).
    constexpr std::size_t compactBytes = 96;
    constexpr std::size_t indentedBytes = 320;
    std::size_t elements = 0;
    for (const auto& context : contexts)
        if (context)
            elements += context->countVertices() + context->countSegments() + context->countComponents();
    const std::size_t perElement = settings.beautify_json ? indentedBytes : compactBytes;
    DocumentText w(indentOf(settings), elements * perElement + 4096);
    writeDocument(*this, folder, w);
    return std::move(w.out);
}

core::Json Document::imageLayersToJson(const std::string& folder) const {
    // Bits 1 to 15 of the layer mask; later layers have none and are written hidden.
    constexpr std::size_t lastMaskBit = 15;
    core::Json out;
    for (std::size_t i = 0; i < imageLayers.size(); ++i) {
        const ImageLayer& layer = imageLayers[i];
        const bool below = !folder.empty() && folder.size() < layer.fname.size() &&
                           layer.fname.compare(0, folder.size(), folder) == 0;
        core::Json item;
        item["fname"] = core::Json(below ? layer.fname.substr(folder.size()) : layer.fname);
        item["alpha"] = core::Json(layer.alpha);
        item["scale"] = core::Json(layer.scale);
        item["x"] = core::Json(layer.pos.x);
        item["y"] = core::Json(layer.pos.y);
        item["visible"] = core::Json(i + 1 <= lastMaskBit && ((layerMask >> (i + 1)) & 1) != 0);
        out.push(std::move(item));
    }
    return out;
}

void Document::save(const std::string& path) {
    // A script may have written an index that leads nowhere; such a file would not load again.
    if (const std::string problem = checkWorkspaceIndices(*this); !problem.empty())
        throw std::runtime_error("cannot save " + path + ": " + problem);
    const std::string folder = core::directoryPart(path);
    core::writeFile(path, [&](const core::TextSink& put) {
        DocumentText w(indentOf(settings), 0, &put);
        writeDocument(*this, folder, w);
    });
    documentPath = path;
    markSaved();
}

void Document::save() {
    save(baseFolder + "save.json");
}

void Document::saveCopy(const std::string& path) {
    const std::string keptPath = documentPath;
    const bool wasModified = isModified();
    const std::uint64_t keptRevision = savedRevision;
    save(path);
    documentPath = keptPath;
    if (wasModified) {
        // Still unsaved, also after undoing back to the state of the last real save.
        markModified();
        savedRevision = keptRevision;
    }
}

} // namespace editor
