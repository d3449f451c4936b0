// The headless runs --simulate, --gen-signals and --to-verilog.
#include "headless.h"

#include "core/files.h"
#include "morl/headless.h"
#include "morl/truth_table_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>

namespace {

// A detail line under a failure: two blanks and the text.
void reportDetail(const std::string& text) {
    // The line is put together first and goes out in one fwrite, blanks and newline included. No
    // program name precedes it, so it reads as a continuation of the reportLine above it.
    std::string line = "  " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void reportLine(const std::string& programName, const std::string& text) {
    std::string line = programName + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The body's own status passes through untouched; only an exception leads to the return at the
// end. The second handler takes thrown values that do not derive from std::exception and so carry
// no text to print.
int runGuarded(const std::string& programName, const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        reportLine(programName, e.what());
    } catch (...) {
        reportLine(programName, "unexpected error");
    }
    return exitError;
}

// The setting holds for the whole process. With the signals ignored, a write fails with EPIPE or
// EFBIG in errno, which lets writeResult report the reason and return false.
void ignoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// `out` is assigned only after the read has returned, so a read that throws leaves its old content
// in place.
bool readWholeFile(const std::string& programName, const std::string& path, std::string& out) {
    try {
        out = core::readFile(path);
        return true;
    } catch (const std::exception& e) {
        reportLine(programName, core::describeError(e));
        return false;
    }
}

bool writeResult(const std::string& outPath, const std::string& text, const std::string& programName) {
    if (outPath.empty()) {
        // Checked, so a full disk or a closed pipe is an error and not a silent success.
        errno = 0;
        // Counted by size, so null bytes in the text are written too. An empty text gives 0 == 0
        // and counts as written.
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        // fwrite may only have filled the buffer, so a full disk can first show in the flush. That
        // is why the flush comes first in the condition and runs even after a short write.
        if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
            reportLine(programName, core::describeError(core::file_error(
                                        "error while writing file: standard output", errno)));
            return false;
        }
        return true;
    }
    try {
        core::writeFile(outPath, text);
        return true;
    } catch (const std::exception& e) {
        reportLine(programName, core::describeError(e));
        return false;
    }
}

int runSimulate(const CommandLineOptions& options, const std::string& programName) {
    std::string netlist, signals;
    // The netlist is read first: when both files are unreadable, only the netlist is reported.
    if (!readWholeFile(programName, options.netlistPath, netlist)) return exitError;
    if (!readWholeFile(programName, options.signalsPath, signals)) return exitError;

    const morl::HeadlessRun run = morl::simulateHeadless(netlist, signals);
    if (!run.succeeded) {
        reportLine(programName, run.error);
        for (const std::string& message : run.messages) reportDetail(message);
        return exitError;
    }
    // The report is written before mismatches are judged, so a run that ends with exitMismatch
    // still leaves its full report. A failed write takes precedence and gives exitError.
    if (!writeResult(options.outPath, morl::formatHeadlessReport(run), programName)) return exitError;
    for (const std::string& message : run.messages) reportLine(programName, message);
    if (run.mismatches != 0) {
        reportLine(programName, std::to_string(run.mismatches) + " of " + std::to_string(run.testedValues) +
                                    " expected values did not match");
        return exitMismatch;
    }
    return exitSuccess;
}

int runGenSignals(const CommandLineOptions& options, const std::string& programName) {
    std::string netlist;
    if (!readWholeFile(programName, options.netlistPath, netlist)) return exitError;

    const morl::TruthTableRun run = morl::generateTruthTable(netlist);
    if (!run.ok) {
        reportLine(programName, run.message);
        for (const std::string& note : run.notes) reportDetail(note);
        // A refusal because of internal state has its own status, 3 instead of 1, so a calling
        // script can tell it from a bad netlist.
        return run.refusedForState ? exitHasState : exitError;
    }
    if (!writeResult(options.outPath, morl::formatGeneratedSignals(run), programName)) return exitError;
    for (const std::string& note : run.notes) reportLine(programName, note);
    return exitSuccess;
}

std::vector<std::string> assetRootCandidates() {
    std::vector<std::string> folders{"./"};
    std::string own = core::executableDirectory();
    if (!own.empty()) {
        // Callers get a folder that ends in a separator, as "./" does: "/opt/tool" becomes
        // "/opt/tool/", while one already ending in '/' or '\' stays as it is.
        if (own.back() != '/' && own.back() != '\\') own += '/';
        folders.push_back(std::move(own));
    }
    return folders;
}

int runToVerilog(const CommandLineOptions& options, const std::string& programName,
                 const VerilogConversion& convert) {
    std::string netlist;
    if (!readWholeFile(programName, options.netlistPath, netlist)) return exitError;

    editor::VerilogExportUiOptions writer;
    writer.submodules = true;
    writer.delays = false;
    const std::string assetWords = "asset library";
    std::vector<std::string> tried;
    editor::NetlistToVerilogResult result;
    for (const std::string& folder : assetRootCandidates()) {
        tried.push_back(folder);
        result = convert(netlist, folder, writer);
        // Only an error containing assetWords moves on to the next folder; a success or any other
        // error ends the search. The match is on the converter's wording, so rewording that
        // message there would stop the second folder from being tried. The list is never empty, so
        // `result` holds the last attempt.
        if (result.ok || result.error.find(assetWords) == std::string::npos) break;
    }

    if (result.ok) {
        if (!writeResult(options.outPath, result.verilog, programName)) return exitError;
        for (const std::string& note : result.notes) reportLine(programName, note);
        if (result.transistorsSkipped != 0) {
            reportLine(programName,
                       std::to_string(result.transistorsSkipped) + " of " +
                           std::to_string(result.transistorsWritten + result.transistorsSkipped) +
                           " transistors could not be exported -- the module does not describe the "
                           "whole circuit");
            // The module is written, but a run that reports success would be taken for a whole one.
            return exitError;
        }
        return exitSuccess;
    }
    reportLine(programName, result.error);
    // The folders are listed only if more than one was tried and the last error is still about the
    // library.
    if (tried.size() > 1 && result.error.find(assetWords) != std::string::npos) {
        reportLine(programName, "looked for the component library under:");
        // Two blanks here and two from reportDetail indent each folder by four.
        for (const std::string& folder : tried) reportDetail("  " + folder);
        reportLine(programName, "run from the installation directory, where assets/ sits");
    }
    for (const std::string& note : result.notes) reportDetail(note);
    return exitError;
}
