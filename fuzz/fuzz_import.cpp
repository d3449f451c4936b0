// Fuzz target: the netlist import. Each input is netlist text; what the reader accepts goes through the
// import's pre-check (with stacks only, else with unstructured parts allowed as the import command
// allows them) and, when that passes, is imported into one document made once per process over
// the shipped assets and cleared before each input. The import must end with a result (an exception
// of the model is a crash); a result with errors must leave the document's text as it was, and one
// without holds a drawing that its own check accepted.
#include "fuzz_support.h"

#include "editor/document.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"

#include "core/log.h"
#include "morl/netlist/reader.h"

#include <cstdint>
#include <string>

namespace {

// Larger inputs are legal but slow to draw; they say nothing the small ones do not.
constexpr std::size_t maxElements = 500;

editor::Document& document() {
    static editor::Document* doc =
        new editor::Document(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{}, &core::NullLog::shared());
    return *doc;
}

std::size_t elements(const morl::netlist::Netlist& netlist) {
    std::size_t n = netlist.top.transistors.size() + netlist.top.instances.size();
    for (const morl::netlist::NamedDefinition& d : netlist.definitions)
        n += d.body.transistors.size() + d.body.instances.size();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    morl::netlist::Netlist netlist;
    try {
        netlist = morl::netlist::readText(fuzz::text(data, size));
    } catch (const morl::netlist::ParseError&) {
        return 0;
    }
    if (elements(netlist) > maxElements) return 0;
    editor::NetlistImportOptions options;
    if (!editor::checkNetlistImport(netlist, options).empty()) {
        // The import command's choice: a part without a stack form is drawn unstructured.
        options.allow_unstructured = true;
        if (!editor::checkNetlistImport(netlist, options).empty()) return 0;
    }

    editor::Document& doc = document();
    doc.clear();
    const std::string before = doc.documentText("");
    const editor::NetlistImportResult result = editor::importNetlist(*doc.current, netlist, options);
    if (!result.errors.empty()) {
        // The pre-check passed, so only a replayed positional block may still be refused, also for a
        // drawing that does not mean its netlist (a wire of a net the circuit lacks is not drawn); a
        // laid-out drawing that differs from its netlist is a fault of the placement.
        bool replayed = editor::replaysPositionalBlock(netlist.top, options.layout_mode);
        for (const morl::netlist::NamedDefinition& d : netlist.definitions)
            replayed = replayed || editor::replaysPositionalBlock(d.body, options.layout_mode);
        fuzz::check(replayed || result.errors.front().rfind("the drawing does not mean the netlist", 0) != 0,
                    result.errors.front());
        fuzz::check(doc.documentText("") == before, "a refused import changed the document");
        fuzz::check(result.devices == 0 && result.components.empty(), "a refused import reports a drawing");
    }
    return 0;
}
