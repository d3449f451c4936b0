// The quorrel program: parses the command line and runs a headless mode or the editor.
#include "command_line.h"
#include "headless.h"
#include "interactive.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    // A closed pipe or the file-size limit must show up as a failed write (exit status 1, or the
    // failed-save message box), not kill the process.
    ignoreWriteSignals();
    const std::string programName = argc > 0 && argv[0] != nullptr ? argv[0] : "quorrel";
    return runGuarded(programName, [&] {
        const CommandLineOptions options = parseCommandLine(argc, argv);
        if (options.help) {
            std::fwrite(options.message.data(), 1, options.message.size(), stdout);
            return exitSuccess;
        }
        if (!options.ok) {
            reportLine(programName, options.message);
            return exitError;
        }
        if (options.simulate) return runSimulate(options, programName);
        if (options.genSignals) return runGenSignals(options, programName);
        if (options.toVerilog) return runToVerilog(options, programName);
        return runInteractive(options, programName);
    });
}
