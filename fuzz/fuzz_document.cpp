// Fuzz target: the document file reader. Each input is a file loaded into one document, made once per
// process over the shipped assets and reset to a small drawing before each input. A refused file must
// fail as one of the two failure classes (its contents refused as "Failed to load json: ...", or the
// file itself: not JSON, no "contexts") and leave the document as it was; a loaded one must save,
// load and save again to the same text, also after an edit. The reader of the parsed value (fromJson) must
// end exactly as the reader of the text does, which takes the file apart without its tree.
#include "fuzz_support.h"

#include "editor/document.h"

#include "core/files.h"
#include "core/json.h"
#include "core/log.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

// The state each input starts from, so that "left as it was" compares a drawing and a layer.
constexpr const char* kStart =
    R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":1,"y":2},{"id":1,"x":5,"y":2}],
    "segments":[{"id":0,"a":0,"b":1,"l":0}]}],"trace_layers":[{"id":0,"name":"metal"}]})";
constexpr const char* kStartPath = "/nonexistent/start.json";

editor::Document& document() {
    static editor::Document* doc =
        new editor::Document(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{}, &core::NullLog::shared());
    return *doc;
}

// How a load ended: kind "" (loaded), "aborted", "json" or "contexts", and the exception's text. Any
// other exception escapes, which libFuzzer reports.
struct Outcome {
    std::string kind;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome(const std::function<void()>& load) {
    try {
        load();
        return {};
    } catch (const editor::load_aborted& e) {
        return {"aborted", e.what()};
    } catch (const core::json::error& e) {
        return {"json", e.what()};
    } catch (const std::runtime_error& e) {
        fuzz::check(std::string(e.what()) == "Failed to load json: key contexts not exists",
                    std::string("a load failed with an unexpected runtime_error: ") + e.what());
        return {"contexts", e.what()};
    }
}

void reset(editor::Document& doc) {
    static const core::Json start = core::Json::parse(kStart);
    doc.fromJson(start, kStartPath);
}

// A component a group pin may stand for: removing one is an edit of the definition's pins as well,
// which the removal of a component alone does not make.
bool port(const editor::Document& doc, const editor::Context& ctx, const editor::Component& c) {
    if (ctx.index == 0) return false;
    for (const editor::GroupDef& def : doc.group_defs)
        for (const editor::IoEntry& pin : def.io)
            if (pin.component == c._index) return true;
    return false;
}

// Removes the first live vertex and the first live component (not a port) of every context, as Delete
// would.
void removeSome(editor::Document& doc) {
    for (std::size_t i = 0; i < doc.contexts.size(); ++i) {
        editor::Context* ctx = doc.contexts[i].get();
        if (!ctx) continue;
        for (const editor::Component& c : ctx->components) {
            if (c.valid() && !port(doc, *ctx, c)) {
                ctx->removeComponent(c._index);
                break;
            }
        }
        // The removal may have freed this context's slot or others.
        ctx = doc.contexts[i].get();
        if (!ctx) continue;
        for (const editor::Vertex& v : ctx->vertices) {
            if (v.valid()) {
                ctx->removeVertex(v._index);
                break;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    editor::Document& doc = document();
    const std::string& path = file.hold(fuzz::text(data, size));
    const std::string folder = core::directoryPart(path);

    reset(doc);
    const std::string before = doc.documentText(folder);
    const Outcome byText = outcome([&] { doc.load(path); });
    std::string loaded;
    if (byText.kind.empty()) {
        fuzz::check(doc.documentPath == path, "a load did not take the file's path");
        loaded = doc.documentText(folder);
    } else {
        fuzz::check(doc.documentText(folder) == before, "a refused file changed the document");
        fuzz::check(doc.documentPath == kStartPath, "a refused file changed the document's path");
        // Everything found in the contents is refused by name; another text is an exception the reader
        // did not expect (an unchecked index, a broken contract).
        if (byText.kind == "aborted") {
            fuzz::check(byText.text.rfind("Failed to load json: ", 0) == 0,
                        "a load failed on something it does not check: " + byText.text);
        }
    }

    reset(doc);
    const Outcome byValue = outcome([&] {
        const core::Json value = core::Json::parseFile(path);
        if (!value.contains("contexts"))
            throw std::runtime_error("Failed to load json: key contexts not exists");
        doc.fromJson(value, path);
    });
    fuzz::check(byValue == byText, "the readers of the text and of the value disagree: [" + byText.kind +
                                       "] " + byText.text + " / [" + byValue.kind + "] " + byValue.text);
    if (byText.kind.empty()) {
        fuzz::check(doc.documentText(folder) == loaded,
                    "the readers of the text and of the value built different documents");

        // Saved and loaded again, the document gives the same text.
        const std::string& again = file.hold(loaded);
        const Outcome reloaded = outcome([&] { doc.load(again); });
        fuzz::check(reloaded.kind.empty(), "a saved document does not load: " + reloaded.text);
        fuzz::check(doc.documentText(folder) == loaded, "save, load and save gave another text");

        // Edits the model trusts the loaded drawing for: what they leave saves to a file that loads
        // again (a wire on a missing vertex, a reference that does not point back, a group inside
        // itself would surface here).
        removeSome(doc);
        const std::string editedText = doc.documentText(folder);
        const std::string& edited = file.hold(editedText);
        const Outcome afterEdit = outcome([&] { doc.load(edited); });
        fuzz::check(afterEdit.kind.empty(),
                    "a drawing edited after loading does not load: " + afterEdit.text);
        // The load applies the same rules to the edited drawing as to the file: it repairs nothing
        // there, so the edited drawing saves as it was saved before.
        fuzz::check(doc.documentText(folder) == editedText,
                    "an edited drawing saved, loaded and saved gave another text");
    }
    // Back to the start, so that each input frees what it allocated: libFuzzer runs an input a second
    // time, looking for a leak, when it did not.
    reset(doc);
    return 0;
}
