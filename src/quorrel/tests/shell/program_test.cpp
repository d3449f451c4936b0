// The quorrel binary itself: exact standard output, standard error and exit status.
#include "../../../../libs/morl/tests/test_netlists.h"

#include "core/files.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

// Runs the built program as a child process and compares its two output streams and its exit
// status with exact texts. Every test goes through runQuorrel, which sends the streams to files,
// waits for the child and reads them back into a Result; netlists and signal files are written to
// a temporary folder first. The statuses keep their meaning across the tests: 0 for success, 1 for
// an error, 2 for expected values that did not match and 3 for a circuit that cannot be tabulated.
// Runs that would open the editor take their environment from DisplaylessEnv, so that they end on
// their own.
extern char** environ;

namespace {

// The status stays -1 when the program could not be started. Otherwise it is the exit code, or 128
// plus the signal number when a signal ended the child, as a shell reports it.
struct Result {
    std::string out, err;
    int status = -1;
};

// Built on the source folder's path, so the examples are found from whatever folder a run is
// started in.
const std::string examples = QUORREL_SOURCE_DIR "/examples/";

// Runs the program (`exe`, the built one by default) with argv[0] "quorrel" in the folder `cwd` (the
// test's own when empty), standard output going to `stdoutPath` (a temporary file when empty), and
// collects what it wrote.
Result runQuorrel(const std::vector<std::string>& args, const std::string& stdoutPath = "",
                  const std::string& cwd = "", const std::string& exe = QUORREL_EXE,
                  char* const* env = environ) {
    // Holds the output files of this one run and has to live until they are read back below.
    test_support::TempDir dir;
    const std::string outFile = stdoutPath.empty() ? dir.file("stdout") : stdoutPath;
    const std::string errFile = dir.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they are added, so both files are opened before
    // the change of folder and a relative stdoutPath counts from the test's own folder.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> argv;
    // argv takes pointers to writable characters, so the name and the arguments are copied into
    // strings that outlive the spawn. The copies are complete before the first pointer is taken,
    // because a growing vector could move the strings.
    std::string name = "quorrel";
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Result r;
    // posix_spawn does not search PATH, so exe has to be a path. It is looked up after the change
    // of folder, which means it should be absolute when cwd is given.
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), env) != 0) return r;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A crash becomes a number no test expects: a child ended by SIGSEGV, signal 11, gives 139.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Only the temporary file is read back. A caller's own path may be a device such as /dev/full,
    // and out then stays empty.
    if (stdoutPath.empty()) r.out = core::readFile(outFile);
    r.err = core::readFile(errFile);
    return r;
}

// Asking for help wins over an unknown option that follows it, and the text goes to standard
// output rather than standard error.
TEST(Program, HelpPrintsTheUsage) {
    const Result r = runQuorrel({"-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, core::readFile(QUORREL_TEST_DATA "/usage.txt"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(runQuorrel({"--help", "--bogus"}).out, r.out);
}

// Covers mistakes found before any file is opened: the names a, b and s do not exist, yet no
// message complains about them. Only an unknown option and a missing --signals print the usage
// text after the message; the other errors stay on one line.
TEST(Program, CommandLineErrors) {
    const std::string usage = core::readFile(QUORREL_TEST_DATA "/usage.txt");
    // The part that follows the rejected value in the range message.
    const std::string range =
        ". It is a scale factor, where 1 is unscaled and 2 is double size -- not a dots-per-inch figure.\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--dpi", "0.2"}, "quorrel: --dpi must be between 0.25 and 8, not 0.2" + range},
        {{"--dpi"}, "quorrel: --dpi needs a value, e.g. --dpi 1.5\n"},
        {{"--dpi="}, "quorrel: '' is not a number (--dpi takes a scale like 1, 1.5 or 2)\n"},
        {{"--ui-scale", "2x"}, "quorrel: '2x' is not a number (--ui-scale takes a scale like 1, 1.5 or 2)\n"},
        {{"--dpi", "nan"}, "quorrel: 'nan' is not a number (--dpi takes a scale like 1, 1.5 or 2)\n"},
        {{"--simulate"}, "quorrel: --simulate needs a file, e.g. --simulate circuit.netlist\n"},
        {{"--out="}, "quorrel: --out was given an empty filename\n"},
        {{"--frobnicate=3"}, "quorrel: unknown option '--frobnicate=3'\n\n" + usage + "\n"},
        {{"--simulate", "a.netlist"},
         "quorrel: --simulate needs --signals too: a circuit with no stimulus has nothing to run.\n\n" +
             usage + "\n"},
        {{"--simulate", "a", "--gen-signals", "b", "--signals", "s"},
         "quorrel: --simulate, --gen-signals and --to-verilog are three different things to do with a "
         "netlist, and "
         "only one can be done per run\n"},
        {{"--signals", "s"}, "quorrel: --signals only means something with --simulate\n"},
        {{"--out", "r.txt"},
         "quorrel: --out only means something with --simulate, --gen-signals or --to-verilog\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Result r = runQuorrel(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// The environment without a display and with `home` as the home folder: the editor then stops at its
// window, so these runs end on their own.
struct DisplaylessEnv {
    // Removes the display variables and the old HOME, then appends the new HOME, so the name
    // occurs only once in the child's environment.
    explicit DisplaylessEnv(const std::string& home) {
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // rfind with position 0 tests for a prefix, so a variable that merely contains one of
            // these names further on is kept.
            if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                entry.rfind("HOME=", 0) == 0)
                continue;
            entries.push_back(entry);
        }
        entries.push_back("HOME=" + home);
        // The pointers are taken only after the last push_back, since growth would move the
        // strings and leave the pointers dangling. For the same reason the object must not be
        // copied: the copy would point into the original's entries.
        for (std::string& entry : entries) pointers.push_back(entry.data());
        // The child finds the end of its environment by this null pointer.
        pointers.push_back(nullptr);
    }
    // Owns the text that pointers refers to, so the object has to outlive every run that uses it.
    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

// The option's value may follow as its own argument or after an equals sign. Both runs share one
// home folder, and the first is also checked against fixed text, so two runs that fail alike do
// not pass.
TEST(Program, ScaleFormsAreEquivalent) {
    test_support::TempDir home;
    DisplaylessEnv env(home.path().string());
    const Result spaced = runQuorrel({"--dpi", "2"}, "", "", QUORREL_EXE, env.pointers.data());
    const Result joined = runQuorrel({"--dpi=2"}, "", "", QUORREL_EXE, env.pointers.data());
    EXPECT_EQ(spaced.out,
              home.path().string() + "/.morl_tracing/\nUI scale: 2 (this run only; config.json keeps 2)\n");
    // Compared with each other rather than with a fixed number, as this test is about the two
    // spellings and not about how the editor ends.
    EXPECT_EQ(spaced.status, joined.status);
    EXPECT_EQ(spaced.out, joined.out);
    EXPECT_EQ(spaced.err, joined.err);
}

// An inverter gives 0 for input 1, so the third line's expectation is wrong on purpose. The report
// prints the simulated value there, not the expected one, and status 2 sets a wrong circuit apart
// from a failed run.
TEST(Program, SimulateReportsMismatchesWithStatus2) {
    test_support::TempDir dir;
    const std::string signals = dir.file("wrong.txt");
    // The line starting with a semicolon is a comment and does not count as a step, which is why
    // the report says 3.
    core::writeFile(signals, "; inverter check\n0 - 1\n1 - 0\n1 - 1\n");
    const Result r = runQuorrel({"--simulate", examples + "inverter.netlist", "--signals", signals});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "; morl headless simulation\n"
                     ";   inputs  (1): a\n"
                     ";   outputs (1): y\n"
                     ";   steps:  3\n"
                     ";   checked 3 expected values, 1 mismatch\n"
                     "\n"
                     "0 - 1\n"
                     "1 - 0\n"
                     "1 - 0\n");
    EXPECT_EQ(r.err, "quorrel: 1 of 3 expected values did not match\n");
}

// Each example ships with a signal file of the same name, and the two have to agree.
TEST(Program, SimulateTheExamples) {
    for (const char* name : {"inverter", "nand", "full_adder", "sr_latch"}) {
        SCOPED_TRACE(name);
        const Result r =
            runQuorrel({"--simulate", examples + name + ".netlist", "--signals", examples + name + ".txt"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        // The leading space matters: without it, a count such as 10 mismatches would match as
        // well.
        EXPECT_NE(r.out.find(" 0 mismatches\n"), std::string::npos) << r.out;
    }
}

// Covers a failed read, a failed write and a successful write to a file.
TEST(Program, SimulateFileErrors) {
    test_support::TempDir dir;
    const std::string missing = dir.file("missing.netlist");
    // Both files are missing, and the message names the netlist, so it is the one read first.
    Result r = runQuorrel({"--simulate", missing, "--signals", dir.file("also-missing.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quorrel: cannot open file for reading: " + missing + " (No such file or directory)\n");

    // The parent folders do not exist, and the program is expected to report that rather than
    // create them.
    const std::string out = dir.file("no/such/folder/report.txt");
    r = runQuorrel(
        {"--simulate", examples + "inverter.netlist", "--signals", examples + "inverter.txt", "--out", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorrel: cannot open file for writing: " + out + " (No such file or directory)\n");

    const std::string report = dir.file("report.txt");
    r = runQuorrel({"--simulate", examples + "inverter.netlist", "--signals", examples + "inverter.txt",
                    "--out", report});
    EXPECT_EQ(r.status, 0);
    // With --out the report goes to the file alone. The 27 characters compared below are its whole
    // first line, newline included.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(core::readFile(report).substr(0, 27), "; morl headless simulation\n");
}

TEST(Program, BadNetlistFailsWithDetails) {
    test_support::TempDir dir;
    const std::string netlist = dir.file("bad.netlist");
    core::writeFile(netlist, ".circuit t\n\n.node w1 pulup\n");
    const Result r = runQuorrel({"--simulate", netlist, "--signals", examples + "inverter.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quorrel: the netlist could not be read: line 3: unknown .node flag 'pulup'\n"
                     "    .node w1 pulup\n");
}

// /dev/full can be opened but refuses every write for lack of space. The run has to notice that
// its report was lost instead of ending with status 0.
TEST(Program, UnwritableStandardOutputIsAnError) {
    const Result r = runQuorrel(
        {"--simulate", examples + "inverter.netlist", "--signals", examples + "inverter.txt"}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorrel: error while writing file: standard output (No space left on device)\n");
}

// Goes from a refusal over a generated table to using that table as a signal file, and ends with a
// netlist that cannot be read.
TEST(Program, GenSignals) {
    test_support::TempDir dir;
    const std::string latchOut = dir.file("latch.txt");
    // A latch keeps its value while both inputs are 0, so its output depends on what came before.
    // The refusal has status 3 and creates no output file.
    Result r = runQuorrel({"--gen-signals", examples + "sr_latch.netlist", "--out", latchOut});
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(core::fileExists(latchOut));
    EXPECT_EQ(r.err.rfind("quorrel: the circuit is not combinational", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" -- the outputs depend on more than the inputs\n"), std::string::npos) << r.err;
    // The value after the equals sign is left open; the test is about the input and output names.
    EXPECT_NE(r.err.find("\n  input s=0 r=0 gives output q = "), std::string::npos)
        << "named as the netlist does";

    const std::string table = dir.file("inverter.txt");
    r = runQuorrel({"--gen-signals", examples + "inverter.netlist", "--out", table});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(core::readFile(table), "; morl generated truth table\n"
                                     ";   inputs  (1): a\n"
                                     ";   outputs (1): y\n"
                                     ";   rows:   2\n"
                                     ";   verified combinational over 4 input transitions\n"
                                     "\n"
                                     "0 - 1\n"
                                     "1 - 0\n");
    // The generated table can be fed straight back: its header lines are comments to the signal
    // reader and its rows are steps with expectations.
    r = runQuorrel({"--simulate", examples + "inverter.netlist", "--signals", table});
    EXPECT_EQ(r.status, 0) << r.err;

    const std::string adder = dir.file("adder.txt");
    EXPECT_EQ(runQuorrel({"--gen-signals", examples + "full_adder.netlist", "--out", adder}).status, 0);
    // Status 0 is enough here, since one wrong row would give 2.
    EXPECT_EQ(runQuorrel({"--simulate", examples + "full_adder.netlist", "--signals", adder}).status, 0);

    const std::string garbage = dir.file("garbage.netlist");
    core::writeFile(garbage, "\x01\x02 not a netlist");
    // An unreadable netlist is an ordinary error with status 1; status 3 is kept for circuits that
    // were read but cannot be tabulated.
    EXPECT_EQ(runQuorrel({"--gen-signals", garbage}).status, 1);
}

TEST(Program, HierarchicalNetlistIsAnErrorInBothModes) {
    // An AND gate made of two instances of a NAND cell: its top level has no transistors of its own,
    // so a run of it would be a wrong answer reported as success.
    test_support::TempDir dir;
    // Two transistors in series pull y low only when a and b are both 1, and the pullup holds it
    // high otherwise.
    const std::string cell = ".def nand\n.inputs a b\n.outputs y\n.node y pullup\n"
                             "nmos t1 a y n1\nnmos t2 b n1 gnd\n.end\n";
    const std::string hierarchical = dir.file("and2.netlist");
    // The first instance gives n as NAND of a and b. The second gets n on both inputs and so
    // inverts it, which makes y the AND.
    core::writeFile(hierarchical,
                    ".circuit and2\n" + cell + ".inputs a b\n.outputs y\nnand u1 a b n\nnand u2 n n y\n");
    const std::string flat = dir.file("and2_flat.netlist");
    core::writeFile(flat, ".circuit and2\n.inputs a b\n.outputs y\n.node n pullup\n.node y pullup\n"
                          "nmos t1 a n m\nnmos t2 b m gnd\nnmos t3 n y m2\nnmos t4 n m2 gnd\n");
    const std::string signals = dir.file("and2.txt");
    core::writeFile(signals, "00 - 0\n10 - 0\n01 - 0\n11 - 1\n");

    // Begins with the closing quote of the cell name, since each message below breaks off right
    // after it.
    const std::string tail =
        "' cannot be simulated: only the transistors of 'and2' are built; write the netlist flat\n";
    // The warnings follow from the same cause: with no transistor at the top level, nothing there
    // touches a, b or y.
    const std::string expected = "quorrel: the netlist could not be built\n"
                                 "  error: instance 'u1' of 'nand" +
                                 tail + "  error: instance 'u2' of 'nand" + tail +
                                 "  warning: input 'a' is not connected to any transistor\n"
                                 "  warning: input 'b' is not connected to any transistor\n"
                                 "  warning: output 'y' is not driven by any transistor\n";
    // Both modes must refuse with the same text, so neither can quietly run the empty top level.
    const std::vector<std::vector<std::string>> runs = {{"--simulate", hierarchical, "--signals", signals},
                                                        {"--gen-signals", hierarchical}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args.front());
        const Result r = runQuorrel(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected);
    }

    // The same AND written flat passes with the same signal file, which shows that the hierarchy
    // was the only obstacle.
    Result r = runQuorrel({"--simulate", flat, "--signals", signals});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("checked 4 expected values, 0 mismatches\n"), std::string::npos) << r.out;
    r = runQuorrel({"--gen-signals", flat});
    EXPECT_EQ(r.status, 0) << r.err;
    // The first input changes fastest, so 10 comes before 01. The leading newline ties the match
    // to the start of a row.
    EXPECT_NE(r.out.find("\n00 - 0\n10 - 0\n01 - 0\n11 - 1\n"), std::string::npos) << r.out;
}

// Two circuits that --gen-signals declines for reasons other than state, each with its own
// message.
TEST(Program, GenSignalsRefusalsNameTheirReason) {
    // Too many inputs and no inputs keep the state status 3 that scripts rely on, but the first line
    // gives the real reason: an 11-input NOR holds no state.
    test_support::TempDir dir;
    // Eleven transistors side by side between y and gnd: any input at 1 pulls y low.
    std::string nor = ".circuit nor11\n.inputs";
    for (int i = 0; i < 11; ++i) nor += " i" + std::to_string(i);
    nor += "\n.outputs y\n.node y pullup\n";
    for (int i = 0; i < 11; ++i) nor += "nmos t" + std::to_string(i) + " i" + std::to_string(i) + " y gnd\n";
    const std::string wide = dir.file("nor11.netlist");
    core::writeFile(wide, nor);
    const std::string none = dir.file("tied.netlist");
    // The only gate is tied to vcc, so y is constant and there is no input to vary.
    core::writeFile(none, ".circuit tied\n.outputs y\n.node y pullup\nnmos t1 vcc y gnd\n");

    const struct {
        std::string netlist;
        std::string err;
    } cases[] = {
        {wide, "quorrel: the circuit has 11 inputs, and the state check drives every ordered pair of input "
               "combinations -- over 10 inputs that is too many to finish in a reasonable time\n"},
        {none, "quorrel: the circuit has no inputs, so there is nothing to tabulate\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.netlist);
        const std::string out = dir.file("table.txt");
        const Result r = runQuorrel({"--gen-signals", c.netlist, "--out", out});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(core::fileExists(out));
    }
}

// A chain deeper than any fixed pass limit is right in both modes.
TEST(Program, DeepChainsInBothModes) {
    // The netlist and signal files are overwritten in each round, so every run sees the current
    // chain only.
    test_support::TempDir dir;
    for (const std::uint32_t stages : {99u, 100u, 150u, 1000u}) {
        SCOPED_TRACE(std::to_string(stages) + " stages");
        const std::string netlist = dir.file("chain.netlist");
        core::writeFile(netlist, morl_test::inverterChainNetlist(stages));
        // Each stage inverts once, so an even count hands the input through and an odd one inverts
        // it: 100 stages give 0 for 0, 99 give 1.
        const std::string even = stages % 2 == 0 ? "0 - 0\n1 - 1\n" : "0 - 1\n1 - 0\n";
        const std::string signals = dir.file("chain.txt");
        // The rows are repeated so that each input value is also reached from the other one, with
        // the whole chain already holding settled values.
        core::writeFile(signals, even + even);
        Result r = runQuorrel({"--simulate", netlist, "--signals", signals});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        r = runQuorrel({"--gen-signals", netlist});
        EXPECT_EQ(r.status, 0) << r.err;
        // The rows must follow the header's blank line directly, so an extra row in front would
        // fail the test.
        EXPECT_NE(r.out.find(";   verified combinational over 4 input transitions\n\n" + even),
                  std::string::npos)
            << r.out;
    }
}

// A charge that one combination leaves for the next, and a circuit that never settles, are both
// refused with status 3 and their own reasons.
TEST(Program, GenSignalsRefusesChargeAndOscillation) {
    test_support::TempDir dir;
    const std::string charge = dir.file("st.netlist");
    // With i0=1 and i1=0, t7 is off and t13 joins m1 to m3, which nothing drives, so m1 keeps its
    // power-on 0. Coming from i0=0 and i1=1, t7 was on and charged m3 to 1; once t13 opens the
    // way, m1 reads that 1. The same input thus has two answers.
    core::writeFile(charge, ".circuit st\n.inputs i0 i1\n.outputs m1\npmos t7 i0 i1 m3\npmos t13 i1 m1 m3\n");
    const std::string ring = dir.file("ring.netlist");
    core::writeFile(ring, morl_test::gatedRingNetlist);
    const struct {
        std::string netlist;
        std::string err;
    } cases[] = {
        {charge,
         "quorrel: the circuit is not combinational, so its outputs are not a function of its inputs and "
         "no truth table describes it\n"
         "  input i0=1 i1=0 gives output m1 = 0 from power-on, but 1 when it arrives from i0=0 i1=1 -- the "
         "outputs depend on more than the inputs\n"},
        {ring, "quorrel: the circuit oscillates, so some of its outputs never settle and no truth table "
               "describes it\n"
               "  input en=1 does not settle from power-on -- the circuit oscillates\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.netlist);
        const std::string out = dir.file("table.txt");
        const Result r = runQuorrel({"--gen-signals", c.netlist, "--out", out});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(core::fileExists(out));
    }
}

// A step that does not settle is named on standard error; the expectations after it still hold.
TEST(Program, SimulateNamesTheStepsThatDoNotSettle) {
    test_support::TempDir dir;
    const std::string ring = dir.file("ring.netlist");
    core::writeFile(ring, morl_test::gatedRingNetlist);
    const std::string signals = dir.file("ring.txt");
    // The middle step sets en to 1 and carries no expectation, so nothing can mismatch and the
    // status stays 0. The message still names the step, counting from 1.
    core::writeFile(signals, "0 - 1\n1\n0 - 1\n");
    const Result r = runQuorrel({"--simulate", ring, "--signals", signals});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(
        r.err,
        "quorrel: step 2 did not settle: the circuit oscillates; its outputs are those of the last pass\n");
}

// Expected values on a step that did not settle are counted as mismatches: exit status 2, with the
// step named on standard error.
TEST(Program, SimulateCountsExpectationsOnUnsettledStepsAsMismatches) {
    test_support::TempDir dir;
    const std::string ring = dir.file("ring.netlist");
    core::writeFile(ring, morl_test::gatedRingNetlist);
    const std::string signals = dir.file("ring.txt");
    // Differs from the test above only in the expectation on step 2. No value counts as right on
    // an unsettled step, whichever one the last pass left there, so this one is a mismatch.
    core::writeFile(signals, "0 - 1\n1 - 1\n0 - 1\n");
    const Result r = runQuorrel({"--simulate", ring, "--signals", signals});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(
        r.err,
        "quorrel: step 2 did not settle: the circuit oscillates; its outputs are those of the last pass\n"
        "quorrel: step 2 did not settle, so its 1 expected value is counted as a mismatch\n"
        "quorrel: 1 of 3 expected values did not match\n");
    EXPECT_NE(r.out.find(";   checked 3 expected values, 1 mismatch\n"), std::string::npos) << r.out;
}

// Pass logic between driven inputs settles: the pass AND is tabulated, not refused as oscillating.
TEST(Program, GenSignalsTabulatesAPassAnd) {
    test_support::TempDir dir;
    const std::string netlist = dir.file("and_pass.netlist");
    core::writeFile(netlist, morl_test::passAndNetlist);
    const Result r = runQuorrel({"--gen-signals", netlist});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n\n00 - 0\n10 - 0\n01 - 0\n11 - 1\n"), std::string::npos) << r.out;
}

// Starts the editor with an empty home folder, so the scale in the output comes from the defaults
// just written there.
TEST(Program, WithoutADisplayTheEditorStopsWithAReason) {
    test_support::TempDir home;
    DisplaylessEnv env(home.path().string());
    const Result r = runQuorrel({}, "", "", QUORREL_EXE, env.pointers.data());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, home.path().string() + "/.morl_tracing/\nUI scale: 2 (from config.json)\n");
    const std::string last = "quorrel: cannot initialize GLFW\n";
    // Only the end of standard error is compared, as other lines may come before the program's
    // own. The size check keeps the subtraction below from wrapping around on a shorter text.
    ASSERT_GE(r.err.size(), last.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << r.err;
    EXPECT_TRUE(std::filesystem::exists(home.path().string() + "/.morl_tracing/config.json"))
        << "the defaults are written before the window opens";
}

// ---- --to-verilog ---------------------------------------------------------------------------------------

const std::string repository = QUORREL_SOURCE_DIR "/";

// The module goes to standard output and the notes to standard error, so redirecting the output
// gives a clean Verilog file. Run from the source folder, where the assets are found under ./ at
// once.
TEST(Program, ToVerilogWritesTheModuleAndTheNotesApart) {
    const Result r = runQuorrel({"--to-verilog", "examples/inverter.netlist"}, "", repository);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "quorrel: No VCC component\n");
    EXPECT_EQ(r.out, "module main(y, a);\n"
                     "  output y;\n"
                     "  input a;\n"
                     "  supply0 gnd;\n"
                     "  pullup plu_3(y);\n"
                     "  nmos t1(y, gnd, a);\n"
                     "endmodule\n");
}

// The module must be the same byte for byte whether it goes to standard output or to a file, and
// the notes must not change either.
TEST(Program, ToVerilogWritesToOutAlone) {
    test_support::TempDir dir;
    for (const char* name : {"inverter", "nand", "full_adder", "sr_latch"}) {
        SCOPED_TRACE(name);
        const std::string netlist = examples + name + ".netlist";
        const Result toStdout = runQuorrel({"--to-verilog", netlist}, "", repository);
        ASSERT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_NE(toStdout.out.find("module main("), std::string::npos);
        const std::string file = dir.file(std::string(name) + ".v");
        const Result toFile = runQuorrel({"--to-verilog", netlist, "--out", file}, "", repository);
        EXPECT_EQ(toFile.status, 0);
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(toFile.err, toStdout.err);
        EXPECT_EQ(core::readFile(file), toStdout.out);
    }
}

// The working folder is empty, so the search under ./ fails and the folder of the program itself
// has to supply the assets.
TEST(Program, ToVerilogFindsTheAssetsBesideTheProgram) {
    // An installation: the program beside assets/ and config/, started from a folder without them.
    test_support::TempDir install;
    test_support::TempDir elsewhere;
    const std::string exe = install.file("quorrel");
    std::filesystem::copy_file(QUORREL_EXE, exe);
    std::filesystem::copy(repository + "assets", install.file("assets"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(repository + "config", install.file("config"),
                          std::filesystem::copy_options::recursive);
    // The netlist is given by its full path, because a relative one would be looked up in the
    // empty folder.
    const Result found =
        runQuorrel({"--to-verilog", examples + "nand.netlist"}, "", elsewhere.path().string(), exe);
    EXPECT_EQ(found.status, 0) << found.err;
    // Exactly the usual note: the failed first folder leaves no trace when the second one works.
    EXPECT_EQ(found.err, "quorrel: No VCC component\n");
    EXPECT_NE(found.out.find("module main("), std::string::npos);

    // No assets anywhere: every folder tried is listed after the last error.
    std::filesystem::remove_all(install.file("assets"));
    const Result lost =
        runQuorrel({"--to-verilog", examples + "nand.netlist"}, "", elsewhere.path().string(), exe);
    EXPECT_EQ(lost.status, 1);
    EXPECT_EQ(lost.out, "");
    const std::string own = install.path().string() + "/";
    // The text between this beginning and the tail below is the underlying reason for the failure,
    // which is not compared.
    const std::string error = "quorrel: could not open the editor's asset library under '" + own + "': ";
    // An ASSERT stops here with the whole text, before the tail is cut out by its length.
    ASSERT_EQ(lost.err.rfind(error, 0), 0u) << lost.err;
    const std::string tail = "quorrel: looked for the component library under:\n    ./\n    " + own +
                             "\nquorrel: run from the installation directory, where assets/ sits\n";
    ASSERT_GE(lost.err.size(), tail.size());
    EXPECT_EQ(lost.err.substr(lost.err.size() - tail.size()), tail) << lost.err;
}

TEST(Program, ToVerilogDrawsABridgeUnstructured) {
    test_support::TempDir dir;
    const std::string bridge = dir.file("bridge.netlist");
    // The transistor t3 joins the middles of the two paths from y to gnd, so the five cannot be
    // reduced to parts in series or in parallel. Current may cross it either way: from m1 to m2
    // with a, c and e on, from m2 to m1 with b, c and d on. That is why it is written as a two-way
    // switch.
    core::writeFile(bridge,
                    ".circuit br\n.inputs a b c d e\n.outputs y\n"
                    "nmos t1 a y m1\nnmos t2 b y m2\nnmos t3 c m1 m2\nnmos t4 d m1 gnd\nnmos t5 e m2 gnd\n");
    const Result r = runQuorrel({"--to-verilog", bridge}, "", repository);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "quorrel: the network on 'y' has no series-parallel form (5 transistors) and is drawn "
                     "unstructured\nquorrel: No VCC component\n");
    // Both ways: the order of the two terminals means nothing.
    EXPECT_NE(r.out.find("  tranif1 t3(m2, m1, c);\n"), std::string::npos) << r.out;
}

// The first netlist can be read as a file but not parsed, since the transistor lacks its two
// terminals; the second does not exist. Neither may leave part of a module on standard output.
TEST(Program, ToVerilogRefusals) {
    test_support::TempDir dir;
    const std::string broken = dir.file("broken.netlist");
    core::writeFile(broken, ".circuit c\n.inputs a\nnmos t1 a\n");
    struct Case {
        std::string netlist;
        std::string err; // exactly, or its first line when `prefix`
        bool prefix;
    } cases[] = {
        {broken, "quorrel: the netlist could not be read: line 3: ", true},
        {dir.file("missing.netlist"),
         "quorrel: cannot open file for reading: " + dir.file("missing.netlist") +
             " (No such file or directory)\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.netlist);
        const Result r = runQuorrel({"--to-verilog", c.netlist}, "", repository);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // For the parse error only the file-independent beginning with its line number is fixed;
        // the wording after it is free to change.
        if (c.prefix) {
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        } else {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

// Every headless mode names the file and the system's reason for a failed read or write; a device or a
// pipe given as an input is refused at once ("not a regular file") instead of being read without end or
// waited on.
TEST(Program, HeadlessFileErrorsNameTheFileAndTheReason) {
    test_support::TempDir dir;
    const std::string pipe = dir.file("pipe.netlist");
    // Nothing ever opens this pipe for writing, so a plain open for reading would block. ASSERT,
    // because without the pipe the runs below would report a missing file instead.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string netlist = examples + "inverter.netlist";
    const std::string signals = examples + "inverter.txt";
    // Expected for devices and pipes alike, whichever option names the input.
    const auto refusedRead = [](const std::string& path) {
        return "quorrel: cannot open file for reading: " + path + " (not a regular file)\n";
    };
    // An output may be a device, unlike an input: /dev/full opens without complaint and the error
    // comes from the write itself.
    const std::string full = "quorrel: error while writing file: /dev/full (No space left on device)\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--simulate", "/dev/zero", "--signals", signals}, refusedRead("/dev/zero")},
        {{"--simulate", netlist, "--signals", pipe}, refusedRead(pipe)},
        {{"--simulate", pipe, "--signals", signals}, refusedRead(pipe)},
        {{"--gen-signals", "/dev/zero"}, refusedRead("/dev/zero")},
        {{"--gen-signals", pipe}, refusedRead(pipe)},
        {{"--to-verilog", pipe}, refusedRead(pipe)},
        {{"--simulate", netlist, "--signals", signals, "--out", "/dev/full"}, full},
        {{"--gen-signals", netlist, "--out", "/dev/full"}, full},
        {{"--to-verilog", "examples/inverter.netlist", "--out", "/dev/full"}, full},
    };
    for (const Case& c : cases) {
        // The option alone does not tell the cases apart, so the trace names the first file as
        // well.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto start = std::chrono::steady_clock::now();
        const Result r = runQuorrel(c.args, "", repository);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
}

// Past the file-size limit the write fails with the system's reason (the process ignores the signal that
// would end it) and leaves nothing in the folder. The limit is 0, as in `ulimit -f 0`; standard error goes
// through a pipe to a `cat` started before the limit, which can still write the message into its file.
TEST(Program, WritesPastTheFileSizeLimitFailWithTheReason) {
    test_support::TempDir dir;
    const std::string folder = dir.file("out");
    // A folder of its own for the output, so that the check at the end sees any partly written or
    // temporary file left beside it.
    std::filesystem::create_directory(folder);
    const std::string out = folder + "/x.v";
    // Descriptor 3 keeps the original standard error for cat. The subshell lets exec replace only
    // itself, with -a setting the name the messages begin with, while the outer shell stays to
    // collect the status. Pointing descriptor 2 back at 3 closes the last writing end of the pipe,
    // so cat sees the end of its input; waiting for it ensures the message is in the file before
    // the shell exits.
    const std::string script = "exec 3>&2 2> >(cat >&3); c=$!; ulimit -f 0; (exec -a quorrel \"$0\" \"$@\"); "
                               "s=$?; exec 2>&3; wait $c; exit $s";
    const Result r =
        runQuorrel({"-c", script, QUORREL_EXE, "--to-verilog", "examples/full_adder.netlist", "--out", out},
                   "", repository, "/bin/bash");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "quorrel: error while writing file: " + out + " (File too large)\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

} // namespace
