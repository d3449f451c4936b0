// The command line: the options record, its parser and the usage text.
#pragma once

#include <string>

struct CommandLineOptions {
    bool ok = true;
    bool help = false;
    bool scaleGiven = false; // a valid --dpi or --ui-scale is present
    float scale = 0.0f;      // meaningful only when scaleGiven
    bool simulate = false;
    bool genSignals = false;
    bool toVerilog = false;
    std::string netlistPath; // the file of whichever mode option is present
    std::string signalsPath;
    std::string outPath;
    std::string message; // the usage text (help), the error text (error), else empty
};

// Checks the shape of the command line only: opens no file, reads no setting or environment, throws
// nothing. Element 0 of argv is the program's name and is not parsed; null elements are skipped.
CommandLineOptions parseCommandLine(int argc, const char* const* argv);

// The usage text, every line ending in a newline.
std::string usageText();
