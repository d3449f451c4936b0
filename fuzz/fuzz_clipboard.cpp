// Fuzz target: the clipboard paste. Each input is the clipboard's text, pasted into a small document
// with a placed group, made once per process and reset before each input. A refused paste must be
// refused, before it changes anything, for a reason the import names (not a broken contract, a range
// error or an internal lookup), say "cannot paste: " first and leave the document's text as it was; an
// accepted one must leave a drawing that saves, loads and saves again to the same text, as the loader
// keeps it. What it pasted, copied and pasted again into an empty drawing, must paste and give every
// pin the place and the partners it had the first time.
#include "fuzz_support.h"

#include "editor/document.h"

#include "copy_check.h"

#include "core/clipboard.h"
#include "core/json.h"
#include "core/log.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A root with a wire, a transistor and a placed group whose contents hold an Input and a wire.
constexpr const char* kStart =
    R"({"indexes_contexts":[0,1],"indexes_groups":[0],"contexts":[
    {"context":0,"parent":4294967295,"vertices":[{"id":0,"x":1,"y":2,"connected":[{"idx":0,"type":0}]},
    {"id":1,"x":5,"y":2,"connected":[{"idx":0,"type":0}]},{"id":2,"x":64,"y":0,"connected":[{"idx":0,"type":9}]}],
    "segments":[{"id":0,"a":0,"b":1,"l":0}],
    "components":[{"id":0,"x":96,"y":0,"type":9,"t":0,"context":1,"group":0,"connected":[2]}]},
    {"context":1,"parent":0,"vertices":[{"id":0,"x":0,"y":0,"connected":[{"idx":0,"type":1},{"idx":0,"type":0}]},
    {"id":1,"x":64,"y":0,"connected":[{"idx":0,"type":0}]}],"segments":[{"id":0,"a":0,"b":1,"l":0}],
    "components":[{"id":0,"x":0,"y":0,"type":1,"t":0,"connected":[0]}]}],
    "group_defs":[{"index":0,"x1":1,"y1":1,"x2":1,"y2":1,"name":"cell","io":[{"component":0,"x1":-32}]}],
    "trace_layers":[{"id":0,"name":"metal"}]})";
constexpr const char* kStartPath = "/nonexistent/start.json";

class FuzzClipboard : public Clipboard {
public:
    void setText(const std::string& t) override { text = t; }
    std::string getText() override { return text; }
    std::string text;
};

class CountingLog : public core::Log {
public:
    void info(const std::string&, bool) override {}
    void error(const std::string& text) override { errors.push_back(text); }
    void event(const std::string&) override {}
    std::vector<std::string> errors;
};

struct Fixture {
    FuzzClipboard clipboard;
    CountingLog log;
    editor::Document* doc = nullptr;
    editor::Document* copy = nullptr; // where the pasted elements are pasted again
};

Fixture& fixture() {
    static Fixture* f = [] {
        // The copy and paste trace lines and failure lines would flood the fuzzer's output.
        std::cout.rdbuf(nullptr);
        std::cerr.rdbuf(nullptr);
        auto* made = new Fixture;
        made->doc =
            new editor::Document(nullptr, &made->clipboard, QUORREL_REPO_ROOT, AppSettings{}, &made->log);
        made->copy =
            new editor::Document(nullptr, &made->clipboard, QUORREL_REPO_ROOT, AppSettings{}, &made->log);
        return made;
    }();
    return *f;
}

void reset(editor::Document& doc) {
    static const core::Json start = core::Json::parse(kStart);
    doc.fromJson(start, kStartPath);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    editor::Document& doc = *f.doc;
    reset(doc);
    // Every input starts from the same drawing, so its text is the same each time.
    static const std::string before = doc.documentText("");
    f.log.errors.clear();
    f.clipboard.text = std::string(fuzz::text(data, size));

    int changing = 0; // times the paste was about to change the document
    const bool pasted = doc.pasteFromClipboard({16, 32}, [&] { ++changing; });

    if (!pasted) {
        fuzz::check(f.log.errors.size() == 1, "a refused paste logged other than one line");
        const std::string& why = f.log.errors[0];
        // Refused by the import's check, naming where, or text that is not JSON.
        fuzz::check(startsWith(why, "cannot paste: Document::import: ") ||
                        (startsWith(why, "cannot paste: ") && why.find(" at line ") != std::string::npos),
                    "a paste failed on something it does not check: " + why);
        fuzz::check(changing == 0, "a paste was refused after it began to change the document");
        fuzz::check(doc.documentText("") == before, "a refused paste changed the document");
    } else {
        fuzz::check(f.log.errors.empty(), "an accepted paste logged an error");
        fuzz::check(changing == 1, "an accepted paste did not announce its change once");
        // The pasted elements are the selection: copied at the origin, so that no coordinate is rounded
        // on the way, they are pasted again below. The copy leaves the wires of hidden and locked layers.
        const editor::Context& pasted = *doc.current;
        const auto first = copycheck::pinJoinsInOrder(pasted, copycheck::selectedComponents(pasted),
                                                      copycheck::selectedWireVertices(pasted), true);
        f.clipboard.text.clear();
        doc.copyToClipboard({});
        fuzz::check(f.log.errors.empty(), "what a paste made could not be copied: " +
                                              (f.log.errors.empty() ? std::string() : f.log.errors[0]));

        // What the paste made, the loader keeps as it is: save, load and save give the same text.
        const std::string after = doc.documentText("");
        try {
            doc.fromJson(core::Json::parse(after), kStartPath);
        } catch (const std::exception& e) {
            fuzz::fail(std::string("a paste left a document the loader refuses: ") + e.what());
        }
        fuzz::check(doc.documentText("") == after, "after a paste, save, load and save gave another text");

        static const core::Json empty = core::Json::parse(R"({"contexts":[{"context":0}]})");
        editor::Document& copy = *f.copy;
        copy.fromJson(empty, kStartPath);
        fuzz::check(copy.pasteFromClipboard({}),
                    "what a paste made, copied, was refused: " +
                        (f.log.errors.empty() ? std::string() : f.log.errors[0]));
        const editor::Context& again = *copy.current;
        fuzz::check(copycheck::pinJoinsInOrder(again, copycheck::allComponents(again),
                                               copycheck::allWireVertices(again), false) == first,
                    "pasted again, the copy of a paste joins its pins otherwise");
        copy.fromJson(empty, kStartPath);
    }
    // Back to the start, so that each input frees what it allocated.
    reset(doc);
    return 0;
}
