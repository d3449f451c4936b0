// Structural Verilog of a drawing: legal identifiers, the module text of one drawing level, and the
// export of the current context with the modules of the group definitions placed below it.
//
// Contents
//   Identifiers   isVerilogKeyword, verilogIdentifier, isVerilogIdentifier (verilog_identifiers.cpp)
//   Records       VerilogExportUiOptions, VerilogExportResult
//   Module text   writeVerilogModule, verilogDeviceNames, nameOr, toDecimal (verilog_export.cpp)
//   Export        exportVerilog, verilogModuleName (verilog_export.cpp)
//
// The text is an outside interface (".v" files and the clipboard): LF line ends, two-blank indentation,
// no blank line inside a module. Net names the writer had to change are reported on the document's log
// as "verilog: net ..." info lines; every other problem becomes a line of the result's `messages`.
#pragma once

#include "editor/context.h"
#include "editor/group_def.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace editor {

class Document;

// --- Identifiers ----------------------------------------------------------------------------------

// One of the words no written identifier may equal: the Verilog-2005 keywords and the few more that
// Debian's Icarus Verilog reserves by default (bool, logic, wone, wreal). Case-sensitive.
bool isVerilogKeyword(const std::string& text);
// A legal simple identifier made from free text; never fails. Bytes other than ASCII letters, digits,
// '_' and '$' become one '_' (none at the start, none after an '_'), trailing underscores go (a lone
// "_" stays), an empty result is "net", a leading digit or '$' gets an '_' in front, and a reserved
// word gets an '_' after it.
std::string verilogIdentifier(const std::string& text);
// True when the text may be written unchanged: an ASCII letter or '_' first, then letters, digits,
// '_' and '$', and not a reserved word.
bool isVerilogIdentifier(const std::string& text);

// --- Records --------------------------------------------------------------------------------------

// The choices of the export dialog.
struct VerilogExportUiOptions {
    bool submodules = true;   // one module per group definition placed below the context, before "main"
    bool delays = false;      // "#1" on every switch, stage comments and the depth summary
    bool toClipboard = false; // where the menu command puts the text; the export never reads it
};

struct VerilogExportResult {
    std::string text;
    std::vector<std::string> messages; // report lines, in the order produced
    std::int32_t devices = 0;          // transistor lines written, over all modules
    std::int32_t omitted = 0;          // transistors left out, over all modules
    std::uint32_t deepestStack = 0;    // largest deepest-stack value of a written module
    std::uint32_t logicDepth = 0;      // largest logic depth of a written module
    // Per module: the port net name of each Input, Output and IO component of its level, by component
    // index. A module's entry exists (maybe empty) once the module was prepared.
    std::map<std::string, std::map<std::uint32_t, std::string>> ports;
};

// --- Module text ----------------------------------------------------------------------------------

// The decimal text of the value: no sign, leading zeros or grouping.
std::string toDecimal(std::uint32_t value);
// The instance name of every valid Nmos, Pmos and Group component, by component index: the legal form
// of its own name, else "mos_" or "c_" and its index; every own name that occurs more than once gets
// "_" and the component index appended (the first one too). A made name changes no own name: the
// module writer gives way to those. Names are not compared with anything else here.
std::map<std::uint32_t, std::string> verilogDeviceNames(const Context& context);
// The map's name for the key, else prefix followed by the key in decimal.
std::string nameOr(const std::map<std::uint32_t, std::string>& names, std::uint32_t key,
                   const std::string& prefix);
// The text of one module for the drawing level. Adds to the result's counters, messages and port
// tables; logs renamed nets on the document's log. Uses the level's `visited` flags as scratch. A
// broken drawing (a port or pull without pins, a transistor with fewer than three pins, an index past
// a vector) throws std::out_of_range.
std::string writeVerilogModule(Document& document, Context& context, const std::string& moduleName,
                               const VerilogExportUiOptions& options, VerilogExportResult& result);

// --- Export ---------------------------------------------------------------------------------------

// "morl_" and the legal form of the definition's name, or "morl_group_" and its index when unnamed.
std::string verilogModuleName(const GroupDef& definition);
// The current context as the module "main", after one module per group definition placed at any depth
// below it (with `submodules`), in ascending name order, each followed by an empty line. Every module
// is prepared before the first is written, so each instance finds the port names of its module. An
// std::out_of_range from the analysis ends the export: nothing is returned, lines already logged stay.
VerilogExportResult exportVerilog(Document& document, const VerilogExportUiOptions& options);

} // namespace editor
