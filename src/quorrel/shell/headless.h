// The headless runs: --simulate, --gen-signals and --to-verilog read their files whole, hand the text
// to the simulator or to the editor's drawing and Verilog writer, write the result to --out or standard
// output and every message to standard error, each line prefixed by the program's name and ": ".
#pragma once

#include "command_line.h"

#include "editor/netlist_to_verilog.h"

#include <functional>
#include <string>
#include <vector>

// Exit statuses of the headless runs.
inline constexpr int exitSuccess = 0;
inline constexpr int exitError = 1;
inline constexpr int exitMismatch = 2; // --simulate: the run disagreed with the expected outputs
inline constexpr int exitHasState = 3; // --gen-signals: the circuit has internal state

// Ignores the signals a failed write would otherwise end the process with, so that the write fails
// with its reason instead: SIGPIPE (a closed pipe) and SIGXFSZ (past the file-size limit). Called
// first thing in every mode; a save that dies of a signal loses the user's work without a word.
void ignoreWriteSignals();

// Reads the whole file; on failure writes "<name>: " and the error with its reason ("cannot open file
// for reading: <path> (No such file or directory)") and answers false.
bool readWholeFile(const std::string& programName, const std::string& path, std::string& out);

// Writes the text unchanged to the file (standard output when the path is empty; "-" is an ordinary
// file name). On failure writes "<name>: error while writing file: <path> (<reason>)" (or "cannot open
// file for writing: ...", and "standard output" for an empty path) and answers false.
bool writeResult(const std::string& outPath, const std::string& text, const std::string& programName);

int runSimulate(const CommandLineOptions& options, const std::string& programName);
int runGenSignals(const CommandLineOptions& options, const std::string& programName);
// The netlist text, an asset root and the writer options to the conversion's result.
using VerilogConversion = std::function<editor::NetlistToVerilogResult(
    const std::string&, const std::string&, const editor::VerilogExportUiOptions&)>;

// The module to --out or standard output, the notes after it; the component library is looked for under
// each of assetRootCandidates() in turn. Exits 0 also when some transistors could not be written. Tests
// may pass another conversion.
int runToVerilog(const CommandLineOptions& options, const std::string& programName,
                 const VerilogConversion& convert = editor::netlistToVerilog);

// Where --to-verilog looks for assets/: "./", then the program's own folder with a trailing '/' (left
// out when it cannot be found).
std::vector<std::string> assetRootCandidates();

// One message line on standard error: "<name>: <text>".
void reportLine(const std::string& programName, const std::string& text);

// Runs `body` and returns its status; an exception escaping it is reported as "<name>: <text>" and
// gives status 1, so no failure ends the process through std::terminate.
int runGuarded(const std::string& programName, const std::function<int()>& body);
