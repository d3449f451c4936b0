// Netlist text to Verilog through a document without a window: its input, clipboard and log stand-ins,
// the import with the interactive import's default choices, the orientation and the Verilog writer.
#include "editor/netlist_to_verilog.h"

#include "editor/document.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"

#include "core/clipboard.h"
#include "core/input_source.h"
#include "core/log.h"
#include "morl/netlist/reader.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace editor {

namespace {

// Reports nothing pressed, no wheel and the cursor at the origin.
class NoInput : public input::Source {
public:
    bool keyPressed(int) override { return false; }
    bool keyDown(int) override { return false; }
    bool mousePressed(int) override { return false; }
    bool mouseDown(int) override { return false; }
    bool mouseReleased(int) override { return false; }
    double wheel() override { return 0.0; }
    void cursorPos(double& x, double& y) override { x = y = 0.0; }
};

// Holds nothing.
class NoClipboard : public Clipboard {
public:
    void setText(const std::string&) override {}
    std::string getText() override { return {}; }
};

// Keeps the document's info lines (the writer's renamed nets and ports) for the conversion's notes:
// without a window they would otherwise reach nobody.
class NoteLog : public core::Log {
public:
    void info(const std::string& text, bool) override { lines.push_back(text); }
    void error(const std::string& text) override { lines.push_back(text); }
    void event(const std::string&) override {}
    std::vector<std::string> lines;
};

bool hasVcc(const Context& context) {
    for (const Component& c : context.components)
        if (c.valid() && c.type == ComponentType::Vcc) return true;
    return false;
}

// The interactive import's default choices.
NetlistImportOptions importOptions() {
    NetlistImportOptions o;
    o.rails.gnd = "gnd";
    o.rails.vcc = "vcc";
    o.origin = {0, 0};
    o.pitch = {128, 128};
    o.gate_gap = 128;
    o.rail_offset = 96;
    o.route_gates = true;
    o.track_spacing = 32;
    o.place_inputs = true;
    o.place_outputs = true;
    o.keep_names = true;
    o.split_power_lines = true;
    o.pack_in_group = false;
    o.layout_mode = 2;
    // A part without a series-parallel form is drawn unstructured: the writer needs no stack, and the
    // drawing's own check still refuses one that does not mean its netlist.
    o.allow_unstructured = true;
    o.flatten_subcircuits = false;
    o.select_placed = true;
    return o;
}

// The text of an exception from the drawing or the writer. Only a document that cannot be built may
// speak of the asset library: the caller tries the next folder on those words.
std::string failureText(const std::exception& e) {
    std::string text = e.what();
    const std::string words = "asset library";
    for (std::size_t at = text.find(words); at != std::string::npos; at = text.find(words, at))
        text.replace(at, words.size(), "asset files");
    return text;
}

} // namespace

NetlistToVerilogResult failedConversion(std::string reason, std::vector<std::string> notes) {
    NetlistToVerilogResult result;
    result.error = std::move(reason);
    result.notes = std::move(notes);
    return result;
}

NetlistToVerilogResult netlistToVerilog(const std::string& text, const std::string& assetRoot,
                                        const VerilogExportUiOptions& options) {
    return detail::netlistToVerilog(text, assetRoot, options, {});
}

namespace detail {

NetlistToVerilogResult netlistToVerilog(const std::string& text, const std::string& assetRoot,
                                        const VerilogExportUiOptions& options, const ConversionSeams& seams) {
    morl::netlist::Netlist netlist;
    try {
        netlist = morl::netlist::readText(text);
    } catch (const std::exception& e) {
        return failedConversion(std::string("the netlist could not be read: ") + e.what(), {});
    }

    const NetlistImportOptions import = importOptions();
    std::vector<std::string> problems = checkNetlistImport(netlist, import);
    if (!problems.empty()) {
        return failedConversion("the netlist cannot be drawn, so it cannot be exported through the editor's "
                                "Verilog writer",
                                std::move(problems));
    }

    NoInput input;
    NoClipboard clipboard;
    NoteLog log;
    std::unique_ptr<Document> document;
    try {
        document = std::make_unique<Document>(&input, &clipboard, assetRoot, AppSettings{}, &log);
    } catch (const std::exception& e) {
        return failedConversion(
            "could not open the editor's asset library under '" + assetRoot + "': " + e.what(), {});
    }

    NetlistImportResult drawn;
    try {
        drawn = importNetlist(*document->current, netlist, import);
        if (drawn.errors.empty() && seams.drawn) seams.drawn(*document);
    } catch (const std::exception& e) {
        return failedConversion("the netlist could not be drawn: " + failureText(e), {});
    }
    if (!drawn.errors.empty())
        return failedConversion("the netlist could not be drawn", std::move(drawn.errors));

    NetlistToVerilogResult result;
    result.notes = std::move(drawn.warnings);
    try {
        // The import marked the source of every switch of the gate stacks it drew, and the writer
        // trusts a mark as the one way a signal runs; the walk of computeSourceDrain would guess marks
        // for the switches outside the stacks, so it is not run here.
        if (!hasVcc(*document->current)) result.notes.push_back("No VCC component");
        log.lines.clear();
        VerilogExportResult written = exportVerilog(*document, options);
        if (seams.written) seams.written(written);
        result.notes.insert(result.notes.end(), log.lines.begin(), log.lines.end());
        result.notes.insert(result.notes.end(), written.messages.begin(), written.messages.end());
        result.verilog = std::move(written.text);
        result.transistorsWritten = static_cast<std::uint32_t>(std::max(written.devices, 0));
        result.transistorsSkipped = static_cast<std::uint32_t>(std::max(written.omitted, 0));
    } catch (const std::exception& e) {
        return failedConversion("the Verilog writer failed: " + failureText(e), {});
    }
    result.ok = true;
    return result;
}

} // namespace detail

} // namespace editor
