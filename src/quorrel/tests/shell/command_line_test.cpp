// The command-line parser and the usage text.
#include "command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds argument lists to parseCommandLine and compares the returned options field by field. This
// helper puts the program name in front, as argv[0], so the tables hold just what a user would
// type. One table covers rejected lines with their exact messages, another covers accepted lines
// with the values they yield, and the last two tests cover help and the layout of the usage text.
// Messages are compared whole, so a change of wording in the parser has to be repeated here.
CommandLineOptions parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quorrel");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

// The common ending of every range message, kept as a std::string so that the literals in the
// table can be joined to it with +.
const std::string outOfRange =
    ". It is a scale factor, where 1 is unscaled and 2 is double size -- not a dots-per-inch figure.";

// The first error ends the parse: "--bogus -h" reports the unknown option and never gets to the
// help.
TEST(CommandLine, ErrorMessages) {
    struct Case {
        std::vector<const char*> args;
        std::string message;
    };
    // Unknown options, and --simulate without --signals, put the full usage text after their
    // message.
    const std::string usage = usageText();
    // What follows a scale option decides the kind of error. "-1" and "-.5" are taken as values
    // and fail the range, a lone "-" is taken as a value but is no number, and "-x" or
    // "--simulate" means the value is missing. The number is printed back as parsed, not as typed:
    // 1e300 overflows to inf, and 1000000 becomes 1e+06.
    const Case cases[] = {
        {{"--dpi", "0.2"}, "--dpi must be between 0.25 and 8, not 0.2" + outOfRange},
        {{"--dpi", "96"}, "--dpi must be between 0.25 and 8, not 96" + outOfRange},
        {{"--dpi", "-1"}, "--dpi must be between 0.25 and 8, not -1" + outOfRange},
        {{"--dpi", "inf"}, "--dpi must be between 0.25 and 8, not inf" + outOfRange},
        {{"--dpi", "1e300"}, "--dpi must be between 0.25 and 8, not inf" + outOfRange},
        {{"--dpi", "1000000"}, "--dpi must be between 0.25 and 8, not 1e+06" + outOfRange},
        {{"--dpi", "-.5"}, "--dpi must be between 0.25 and 8, not -0.5" + outOfRange},
        {{"--dpi", "-"}, "'-' is not a number (--dpi takes a scale like 1, 1.5 or 2)"},
        {{"--dpi"}, "--dpi needs a value, e.g. --dpi 1.5"},
        {{"--dpi", "--simulate", "x"}, "--dpi needs a value, e.g. --dpi 1.5"},
        {{"--ui-scale", "-x"}, "--ui-scale needs a value, e.g. --ui-scale 1.5"},
        {{"--dpi="}, "'' is not a number (--dpi takes a scale like 1, 1.5 or 2)"},
        {{"--dpi", ""}, "'' is not a number (--dpi takes a scale like 1, 1.5 or 2)"},
        {{"--ui-scale", "2x"}, "'2x' is not a number (--ui-scale takes a scale like 1, 1.5 or 2)"},
        {{"--dpi", "nan"}, "'nan' is not a number (--dpi takes a scale like 1, 1.5 or 2)"},
        {{"--dpi", "1 "}, "'1 ' is not a number (--dpi takes a scale like 1, 1.5 or 2)"},
        {{"--simulate"}, "--simulate needs a file, e.g. --simulate circuit.netlist"},
        {{"--out", "--simulate", "c.netlist"}, "--out needs a file, e.g. --out circuit.netlist"},
        {{"--out="}, "--out was given an empty filename"},
        {{"--simulate", "a", "--signals", ""}, "--signals was given an empty filename"},
        {{"circuit.netlist"}, "unknown option 'circuit.netlist'\n\n" + usage},
        {{"--colour=red"}, "unknown option '--colour=red'\n\n" + usage},
        {{"--help=1"}, "unknown option '--help=1'\n\n" + usage},
        {{""}, "unknown option ''\n\n" + usage},
        {{"--DPI", "2"}, "unknown option '--DPI'\n\n" + usage},
        {{"--bogus", "-h"}, "unknown option '--bogus'\n\n" + usage},
        {{"--simulate", "a.netlist"},
         "--simulate needs --signals too: a circuit with no stimulus has nothing to run.\n\n" + usage},
        {{"--simulate", "a", "--gen-signals", "b", "--signals", "s"},
         "--simulate, --gen-signals and --to-verilog are three different things to do with a netlist, and "
         "only one "
         "can be done per run"},
        {{"--gen-signals", "a", "--signals", "s"},
         "--gen-signals WRITES a signals file; use --out to say where it goes. --signals is for --simulate, "
         "which "
         "reads one."},
        {{"--to-verilog", "a", "--signals", "s"}, "--signals only means something with --simulate"},
        {{"--signals", "s"}, "--signals only means something with --simulate"},
        {{"--out", "r.txt"}, "--out only means something with --simulate, --gen-signals or --to-verilog"},
        {{"--dpi", "2", "--out", "r.txt"},
         "--out only means something with --simulate, --gen-signals or --to-verilog"},
    };
    for (const auto& c : cases) {
        // The brackets make empty arguments and trailing spaces visible in a failure, as in
        // "[--dpi] [1 ]".
        std::string joined;
        for (const char* a : c.args) joined += std::string("[") + a + "] ";
        SCOPED_TRACE(joined);
        const CommandLineOptions o = parse(c.args);
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.help);
        EXPECT_EQ(o.message, c.message);
        // Nothing parsed before the error survives.
        EXPECT_FALSE(o.scaleGiven || o.simulate || o.genSignals || o.toVerilog);
        // This holds even for "--dpi 2 --out r.txt", where a valid scale of 2 was given before the
        // line was refused.
        EXPECT_EQ(o.scale, 0.0f);
        EXPECT_TRUE(o.netlistPath.empty() && o.signalsPath.empty() && o.outPath.empty());
    }
}

// When an option is repeated the last value wins: "--dpi 1 --dpi 3" gives 3. A joined value starts
// after the first equals sign, so "--simulate=a=b" names the file "a=b".
TEST(CommandLine, AcceptedCommandLines) {
    struct Case {
        std::vector<const char*> args;
        bool scaleGiven;
        // Stays 0 when no scale was given, which is why scaleGiven is checked separately.
        float scale;
        int mode; // 0 none, 1 simulate, 2 gen-signals, 3 to-verilog
        const char* netlist;
        const char* signals;
        const char* out;
    };
    // Both ends of the range, 0.25 and 8, are allowed. " 0x1p1" is 1 times 2 to the power 1, so 2:
    // a leading space and hexadecimal floats pass, while the trailing space in "1 " is refused in
    // the table above. A null argument is skipped.
    const Case cases[] = {
        {{}, false, 0, 0, "", "", ""},
        {{"--dpi", "2"}, true, 2, 0, "", "", ""},
        {{"--dpi=2"}, true, 2, 0, "", "", ""},
        {{"--ui-scale=0.25"}, true, 0.25f, 0, "", "", ""},
        {{"--dpi", "8"}, true, 8, 0, "", "", ""},
        {{"--dpi", " 0x1p1"}, true, 2, 0, "", "", ""},
        {{"--dpi", "1", "--dpi", "3"}, true, 3, 0, "", "", ""},
        {{"--simulate", "-", "--signals", "s.txt"}, false, 0, 1, "-", "s.txt", ""},
        {{"--simulate", "a.netlist", "--signals", "s.txt", "--out", "r.txt"},
         false,
         0,
         1,
         "a.netlist",
         "s.txt",
         "r.txt"},
        {{"--simulate=a=b", "--signals=s", "--signals=t"}, false, 0, 1, "a=b", "t", ""},
        {{"--gen-signals", "c.netlist", "--out", "t.txt", "--ui-scale", "1.5"},
         true,
         1.5f,
         2,
         "c.netlist",
         "",
         "t.txt"},
        {{"--to-verilog", "a", "--out", "m.v"}, false, 0, 3, "a", "", "m.v"},
        {{"--to-verilog", "a", "--to-verilog", "b"}, false, 0, 3, "b", "", ""},
        {{nullptr, "--to-verilog", "a"}, false, 0, 3, "a", "", ""},
    };
    for (const auto& c : cases) {
        // Shows the number of arguments instead of joining them, because the last case contains a
        // null pointer, which must not be appended to a string.
        SCOPED_TRACE(testing::Message() << "case with " << c.args.size() << " args, netlist " << c.netlist);
        const CommandLineOptions o = parse(c.args);
        ASSERT_TRUE(o.ok) << o.message;
        EXPECT_FALSE(o.help);
        EXPECT_EQ(o.message, "");
        EXPECT_EQ(o.scaleGiven, c.scaleGiven);
        // Exact comparison works here because every scale in the table, such as 0.25 or 1.5, has
        // an exact binary value.
        EXPECT_EQ(o.scale, c.scale);
        // Together these three lines allow at most one mode flag, and none at all when mode is 0.
        EXPECT_EQ(o.simulate, c.mode == 1);
        EXPECT_EQ(o.genSignals, c.mode == 2);
        EXPECT_EQ(o.toVerilog, c.mode == 3);
        EXPECT_EQ(o.netlistPath, c.netlist);
        EXPECT_EQ(o.signalsPath, c.signals);
        EXPECT_EQ(o.outPath, c.out);
    }
}

// Whatever follows the help option is not looked at, so neither "--bogus" nor the stray "x" turns
// into an error. Valid options before it do not prevent the help either.
TEST(CommandLine, HelpStopsTheParse) {
    // The first list names its type so that the compiler can deduce the element type for the two
    // bare lists after it.
    for (const auto& args :
         {std::vector<const char*>{"-h"}, {"--help", "--bogus"}, {"--dpi", "2", "--help", "x"}}) {
        const CommandLineOptions o = parse(args);
        EXPECT_TRUE(o.ok);
        EXPECT_TRUE(o.help);
        EXPECT_EQ(o.message, usageText());
    }
}

TEST(CommandLine, UsageText) {
    const std::string usage = usageText();
    int lines = 0;
    // The comparison yields 0 or 1, so the sum is the number of newlines.
    for (char c : usage) lines += c == '\n';
    EXPECT_EQ(lines, 50);
    // 35 is the length of the expected heading; change both together.
    EXPECT_EQ(usage.substr(0, 35), "Quorrel\n\nUsage: quorrel [options]\n\n");
    // The newlines at both ends of the searched text make this match a complete line, with its
    // indentation.
    EXPECT_NE(usage.find("\n                      per inch. Range 0.25 to 8.\n"), std::string::npos);
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_NE(usage.find("\nThe scale applies to THIS RUN only; config.json keeps its own value.\n"),
              std::string::npos);
}

} // namespace
