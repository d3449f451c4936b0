// The pieces of the headless runners that the program tests cannot reach through the command line.
#include "headless.h"

#include "core/files.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Calls the headless runner's functions in-process and checks their return values and what they
// print. runGuarded gets callables that throw or return, and runToVerilog gets a conversion
// supplied by the test, so results that are hard to provoke with real files can be produced
// directly. The ToVerilog fixture holds the options and the temporary files; its run() notes in
// roots every folder the runner asks for, which shows whether a failure was retried elsewhere.
// Capturing has to start before the call under test and is fetched once after it.
TEST(HeadlessRunner, EscapingExceptionsBecomeStatusOne) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(runGuarded("quorrel", []() -> int { throw std::runtime_error("disk on fire"); }), 1);
    EXPECT_EQ(runGuarded("./q", []() -> int { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(runGuarded("q", []() -> int { throw 42; }), 1);
    EXPECT_EQ(runGuarded("q", [] { return 3; }), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quorrel: disk on fire\n./q: std::bad_alloc\nq: unexpected error\n");
}

// runToVerilog goes through these folders in this order, so assets in the working folder win over
// those beside the program.
TEST(HeadlessRunner, AssetRootsAreTheWorkingFolderThenTheProgramsOwn) {
    const std::vector<std::string> roots = assetRootCandidates();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], "./");
    EXPECT_EQ(roots[1], core::executableDirectory() + "/");
}

// --to-verilog with a conversion of the test's: what the runner writes for each kind of result.
struct ToVerilog : ::testing::Test {
    // gtest builds a new fixture for each test, so the folder, the options and the recorded roots
    // start fresh every time.
    test_support::TempDir dir;
    CommandLineOptions options;
    std::vector<std::string> roots; // the folders the conversion was asked for

    // Fills the options by hand, without the command-line parser. The output file is not created
    // here, so a test can tell from its absence that the runner wrote nothing.
    void SetUp() override {
        options.toVerilog = true;
        options.netlistPath = dir.file("c.netlist");
        core::writeFile(options.netlistPath, ".circuit c\n");
        options.outPath = dir.file("c.v");
    }

    // Each call appends to roots, so a test that runs the conversion twice has to clear it in
    // between.
    int run(const std::function<editor::NetlistToVerilogResult(const std::string&)>& answer) {
        return runToVerilog(
            options, "q",
            [&](const std::string&, const std::string& root, const editor::VerilogExportUiOptions&) {
                roots.push_back(root);
                return answer(root);
            });
    }
};

// An incomplete module is still written, since it may be of use, but the status is 1 so that a
// script notices. The total in the message is the sum of both counts: 4 written and 1 skipped make
// 5.
TEST_F(ToVerilog, SkippedTransistorsWriteTheModuleButFail) {
    testing::internal::CaptureStderr();
    const int status = run([](const std::string&) {
        editor::NetlistToVerilogResult r;
        r.ok = true;
        r.verilog = "module main();\nendmodule\n";
        r.notes = {"first", "second"};
        r.transistorsWritten = 4;
        r.transistorsSkipped = 1;
        return r;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "q: first\nq: second\n"
        "q: 1 of 5 transistors could not be exported -- the module does not describe the whole circuit\n");
    EXPECT_EQ(core::readFile(options.outPath), "module main();\nendmodule\n");
    // A result with ok set ends the search, even with skipped transistors: the second folder is
    // never asked.
    EXPECT_EQ(roots, std::vector<std::string>{"./"});
}

// The conversion hands the runner nothing but a message and notes, so rewording the asset library
// error can stop the search from moving on to the next folder.
TEST_F(ToVerilog, OnlyAnAssetLibraryErrorTriesTheNextFolder) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run([](const std::string& root) {
                  return editor::failedConversion(
                      "could not open the editor's asset library under '" + root + "': gone", {"a note"});
              }),
              1);
    const std::vector<std::string> all = assetRootCandidates();
    EXPECT_EQ(roots, all);
    // Only the last folder's error is printed, followed by the list of folders and then the notes
    // of that last result.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "q: could not open the editor's asset library under '" + all.back() +
                  "': gone\nq: looked for the component library under:\n    ./\n    " + all.back() +
                  "\nq: run from the installation directory, where assets/ sits\n  a note\n");
    EXPECT_FALSE(core::fileExists(options.outPath));

    roots.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run([](const std::string&) {
                  return editor::failedConversion("the netlist could not be drawn", {"x", "y"});
              }),
              1);
    EXPECT_EQ(roots, std::vector<std::string>{"./"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "q: the netlist could not be drawn\n  x\n  y\n");
}

TEST_F(ToVerilog, AnExceptionInsideTheConversionIsOneLine) {
    // Thrown inside the drawing and inside the writer, through the conversion's seams.
    const std::string root = QUORREL_SOURCE_DIR "/";
    editor::detail::ConversionSeams drawing;
    drawing.drawn = [](editor::Document&) { throw std::out_of_range("vector::_M_range_check"); };
    editor::detail::ConversionSeams writing;
    writing.written = [](editor::VerilogExportResult&) { throw std::runtime_error("asset library on fire"); };
    const struct {
        const editor::detail::ConversionSeams* seams;
        std::string line;
    } cases[] = {
        {&drawing, "q: the netlist could not be drawn: vector::_M_range_check\n"},
        {&writing, "q: the Verilog writer failed: asset files on fire\n"},
    };
    // The fixture's netlist is a bare header; a real circuit takes its place so that the
    // conversion gets as far as the drawing.
    core::writeFile(options.netlistPath, core::readFile(root + "examples/inverter.netlist"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        roots.clear();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The folder the runner offers is ignored in favour of the source tree, so the assets are
        // found whatever folder the test runs in.
        const int status = run([&](const std::string&) {
            return editor::detail::netlistToVerilog(core::readFile(options.netlistPath), root,
                                                    editor::VerilogExportUiOptions{}, *c.seams);
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(roots.size(), 1u) << "the error is final at once";
    }
}

} // namespace
