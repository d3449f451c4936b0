// The window-less conversion of netlist text into Verilog through the editor's own drawing: the netlist
// is read, pre-checked, drawn into a document of its own by the import, oriented, and written by the
// Verilog export. What `quorrel --to-verilog` runs.
#pragma once

#include "editor/verilog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace editor {

class Document;

struct NetlistToVerilogResult {
    bool ok = false;                // the Verilog text was produced
    std::string error;              // one-line reason when not ok
    std::vector<std::string> notes; // the problems of a failed attempt, or the warnings of a successful one
    std::string verilog;            // empty when not ok
    std::uint32_t transistorsWritten = 0;
    std::uint32_t transistorsSkipped = 0; // transistors the writer could not express
};

// A failed result: not ok, the reason and notes, no text, zero counts.
NetlistToVerilogResult failedConversion(std::string reason, std::vector<std::string> notes);

// Reads, pre-checks and draws the netlist into a new document on `assetRoot` (a folder ending in '/'),
// parts without a gate stack drawn unstructured, and writes its module; the writer's renames are notes. A
// netlist that does not parse, cannot be drawn or fails while drawn or written is a failed result; only a
// document that cannot be built on the asset root gives an error naming the "asset library". A drawing
// without a Vcc component adds the note "No VCC component" (nothing is written on standard output). The
// document is gone on return.
NetlistToVerilogResult netlistToVerilog(const std::string& text, const std::string& assetRoot,
                                        const VerilogExportUiOptions& options);

namespace detail {

// Places where a test may break into a conversion: after the import (inside the drawing step) and
// after the writer (inside the writing step). An exception thrown there fails the step as one from the
// import or the writer would.
struct ConversionSeams {
    std::function<void(Document&)> drawn;
    std::function<void(VerilogExportResult&)> written;
};

NetlistToVerilogResult netlistToVerilog(const std::string& text, const std::string& assetRoot,
                                        const VerilogExportUiOptions& options, const ConversionSeams& seams);

} // namespace detail

} // namespace editor
