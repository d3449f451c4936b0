// The command line: the options record, its parser and the usage text.
#include "command_line.h"

#include "settings_file.h"

#include "core/numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <optional>
#include <sstream>

namespace {

// The settings dialog's range.
constexpr float minScale = kMinUiScale;
constexpr float maxScale = kMaxUiScale;

// The standard stream's default number format: six significant digits, no trailing zeros; with a
// decimal point whatever the global locale.
std::string streamNumber(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// The kind decides which following arguments count as a value and how that value is checked.
enum class OptionKind { Scale, File };

struct Option {
    const char* name;
    OptionKind kind;
};

// Each accepted long option must be listed here, as the parser rejects other names. A new File
// option also needs its own branch in parseCommandLine(), where the final else treats whatever
// remains as --out.
constexpr Option options[] = {
    {"--dpi", OptionKind::Scale},        {"--ui-scale", OptionKind::Scale},  {"--simulate", OptionKind::File},
    {"--gen-signals", OptionKind::File}, {"--to-verilog", OptionKind::File}, {"--signals", OptionKind::File},
    {"--out", OptionKind::File},
};

// Matches whole names only, so a shortened form such as "--sim" is unknown.
const Option* findOption(const std::string& name) {
    for (const Option& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

CommandLineOptions failure(std::string message) {
    CommandLineOptions failed;
    failed.ok = false;
    failed.message = std::move(message);
    return failed;
}

// Whether a following argument can serve as the value of a scale option: "-1", "-.5" and "-" can,
// "--out" and "-x" cannot.
bool acceptsAsScale(const char* next) {
    if (next == nullptr) return false;
    if (next[0] != '-') return true;
    char second = next[1];
    // The end-of-string test covers a lone "-", which is taken as a value and then reported as not
    // being a number.
    return second == '\0' || second == '.' || (second >= '0' && second <= '9');
}

// Whether a following argument can serve as a file name: a lone "-" can, other "-…" cannot.
bool acceptsAsFile(const char* next) {
    return next != nullptr && (next[0] != '-' || next[1] == '\0');
}

} // namespace

std::string usageText() {
    std::string text;
    auto line = [&text](const std::string& s) { text.append(s).push_back('\n'); };
    line("Quorrel");
    line("");
    line("Usage: quorrel [options]");
    line("");
    line("  --dpi <scale>       UI scale for this run. 1 is unscaled, 2 is");
    line("                      double-size chrome. This is a RATIO, not dots");
    // The limits come from the same constants the parser checks, so the help cannot drift from the
    // accepted range.
    line("                      per inch. Range " + streamNumber(minScale) + " to " + streamNumber(maxScale) +
         ".");
    line("  --ui-scale <scale>  The same option, under the name config.json");
    line("                      uses for it.");
    line("  -h, --help          Show this and exit.");
    line("");
    line("Headless simulation (no window is opened):");
    line("");
    line("  --simulate <file>   Load a .netlist, run it, and exit.");
    line("  --signals <file>    The stimulus: one line per step, one column");
    line("                      per input, column 0 being input 0. Expected");
    line("                      outputs may follow a '-'.");
    line("  --out <file>        Where to write the result. Defaults to");
    line("                      standard output, for every mode here.");
    line("");
    line("The circuit is always powered on and settled before step 0, so two");
    line("runs of one file give the same answer and can be diffed.");
    line("");
    line("Exit status is 0 on success, 1 on error, 2 when the run");
    line("disagreed with the expected outputs in the signals file, and 3");
    line("when --gen-signals refused to write a truth table (below).");
    line("");
    line("Generating a test (no window is opened):");
    line("");
    line("  --gen-signals <file>");
    line("                      Write the netlist's complete truth table as a");
    line("                      signals file, with the outputs it produced in");
    line("                      the expected column -- so the result is a test");
    line("                      --simulate can then check.");
    line("");
    line("                      ONLY for a circuit with no internal state. A");
    line("                      latch or flip-flop has no truth table, and a");
    line("                      file claiming otherwise would pass for whoever");
    line("                      generated it and fail for everyone else. Such");
    line("                      a netlist is refused with exit status 3.");
    line("");
    line("Converting (no window is opened):");
    line("");
    line("  --to-verilog <file>");
    line("                      Read a .netlist and write a Verilog module,");
    line("                      the same one File > Export > Verilog writes.");
    line("                      A netlist the editor cannot draw cannot be");
    line("                      converted this way; the reason is reported.");
    line("");
    line("The scale applies to THIS RUN only; config.json keeps its own value.");
    return text;
}

// Reads the arguments in one pass, stopping at the first error, and checks combinations of options
// only afterwards, so their order does not matter. A value may follow an equals sign or be the
// next argument. A repeated option overwrites its earlier value.
CommandLineOptions parseCommandLine(int argc, const char* const* argv) {
    CommandLineOptions result;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr) continue;
        const std::string whole = arg;
        // Help ends parsing at once, so later arguments are not examined; an error before it has
        // already been returned. The comparison uses the whole argument, so "--help=1" is reported
        // as unknown.
        if (whole == "-h" || whole == "--help") {
            result.help = true;
            result.message = usageText();
            return result;
        }

        // Splits at the first equals sign only: "--out=a=b" gives the name "--out" and the value
        // "a=b". Without one, eq is npos and substr() returns the whole argument.
        const std::size_t eq = whole.find('=');
        const std::string name = whole.substr(0, eq);
        std::optional<std::string> inlineValue;
        // An optional keeps "--out=" (an empty value) apart from "--out" (no value yet), so the
        // former does not swallow the next argument.
        if (eq != std::string::npos) inlineValue = whole.substr(eq + 1);

        const Option* option = findOption(name);
        if (option == nullptr) return failure("unknown option '" + whole + "'\n\n" + usageText());

        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        std::string value;
        if (option->kind == OptionKind::Scale) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (acceptsAsScale(next)) {
                value = next;
                // Skips the argument just used as a value, which the loop would otherwise read as
                // an option.
                ++i;
            } else {
                return failure(name + " needs a value, e.g. " + name + " 1.5");
            }
            char* end = nullptr;
            // Parsing in the C locale keeps the decimal separator a point, so "1.5" works whatever
            // the user's locale.
            const double number = ::strtod_l(value.c_str(), &end, core::cLocale());
            // The first test catches text with no number at all, including an empty value, and the
            // second catches leftovers such as the "x" in "1.5x". NaN must be refused here because
            // both range comparisons below would be false for it.
            if (end == value.c_str() || *end != '\0' || std::isnan(number))
                return failure("'" + value + "' is not a number (" + name +
                               " takes a scale like 1, 1.5 or 2)");
            // Rounded before the range check, so the number tested is exactly the one stored.
            const float scale = core::roundToFloat(number);
            if (scale < minScale || scale > maxScale)
                return failure(name + " must be between " + streamNumber(minScale) + " and " +
                               streamNumber(maxScale) + ", not " + streamNumber(scale) +
                               ". It is a scale factor, where 1 is unscaled and 2 is double size -- not a "
                               "dots-per-inch figure.");
            result.scaleGiven = true;
            result.scale = scale;
            continue;
        }

        if (inlineValue) {
            value = *inlineValue;
        } else if (acceptsAsFile(next)) {
            value = next;
            ++i;
        } else {
            return failure(name + " needs a file, e.g. " + name + " circuit.netlist");
        }
        // Reached by "--out=" and also by an empty following argument, which acceptsAsFile() lets
        // through because it does not start with a dash.
        if (value.empty()) return failure(name + " was given an empty filename");
        if (name == "--simulate") {
            result.simulate = true;
            // The three modes share one path field. Naming two of them would overwrite it, but the
            // count after the loop rejects that case.
            result.netlistPath = value;
        } else if (name == "--gen-signals") {
            result.genSignals = true;
            result.netlistPath = value;
        } else if (name == "--to-verilog") {
            result.toVerilog = true;
            result.netlistPath = value;
        } else if (name == "--signals") {
            result.signalsPath = value;
        } else {
            result.outPath = value;
        }
    }

    // Counts flags rather than occurrences, so giving --simulate twice is still one mode, with the
    // last path kept.
    const int modes = int(result.simulate) + int(result.genSignals) + int(result.toVerilog);
    if (modes > 1)
        return failure(
            "--simulate, --gen-signals and --to-verilog are three different things to do with a netlist, "
            "and only one can be done per run");
    if (result.simulate) {
        if (result.signalsPath.empty())
            return failure(
                "--simulate needs --signals too: a circuit with no stimulus has nothing to run.\n\n" +
                usageText());
        return result;
    }
    // Simulation has already returned, so a signals path here is misplaced. The --gen-signals case
    // gets its own message because its user probably meant the output file.
    if (!result.signalsPath.empty()) {
        if (result.genSignals)
            return failure(
                "--gen-signals WRITES a signals file; use --out to say where it goes. --signals is for "
                "--simulate, which reads one.");
        return failure("--signals only means something with --simulate");
    }
    // With no mode chosen there is no result to write. A scale option alone passes all these
    // checks.
    if (!result.genSignals && !result.toVerilog && !result.outPath.empty())
        return failure("--out only means something with --simulate, --gen-signals or --to-verilog");
    return result;
}
