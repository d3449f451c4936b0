// The netlist reader: statements, line handling, every error message, and hostile input.
#include "morl/netlist/reader.h"

#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/stat.h>

using namespace morl::netlist;

namespace {

// The what() text of the ParseError that reading `text` raises, or "" when it reads.
std::string errorOf(const std::string& text) {
    // An empty result stands for a successful read, so a case that expects an error fails on a
    // plain mismatch when the reader accepts its text. An exception of another type is not caught
    // here and fails the calling test.
    try {
        readText(text);
    } catch (const ParseError& e) {
        return e.what();
    }
    return std::string();
}

// Two definitions for the instance cases: cell (ports a, b) and one (port p).
const std::string cells = ".circuit t\n.def cell\n.inputs a\n.outputs b\n.end\n.def one\n.io p\n.end\n";

} // namespace

TEST(NetlistReader, EveryErrorMessage) {
    struct Case {
        std::string text;
        // An error tied to a line reads "line N: ", the message, a newline, four spaces and the
        // source line. Errors about the input as a whole, such as an absent .circuit or a
        // definition still open at the end, are the bare message. Leading blanks of the source
        // line are kept, so a line indented by two shows six spaces.
        std::string what;
    } cases[] = {
        {"", "no .circuit directive found in source"},
        {"# only a comment\n\n", "no .circuit directive found in source"},
        {".inputs a\n", "line 1: .circuit directive must appear before other content\n    .inputs a"},
        {"// c\nnmos q1 g a b\n",
         "line 2: .circuit directive must appear before other content\n    nmos q1 g a b"},
        {"foo bar\n",
         "line 1: unknown keyword 'foo' (a subcircuit must be defined before it is used)\n    foo bar"},
        {".circuit\n", "line 1: .circuit requires a name\n    .circuit"},
        {".circuit a\n.circuit b\n", "line 2: duplicate .circuit directive\n    .circuit b"},
        {".circuit a\n.circuit\n", "line 2: .circuit requires a name\n    .circuit"},
        {".circuit t\n.def\n", "line 2: .def requires a name\n    .def"},
        {".def a\n", "line 1: .circuit directive must appear before other content\n    .def a"},
        {".circuit t\n.def a\n.def b\n",
         "line 3: definitions cannot be nested; 'a' is still open\n    .def b"},
        {".circuit t\n.def PMOS\n",
         "line 2: a definition cannot be named after a transistor kind: 'PMOS'\n    .def PMOS"},
        {".circuit t\n.def a\n.end\n.def a\n", "line 4: duplicate definition 'a'\n    .def a"},
        {".circuit t\n.end\n", "line 2: .end without a .def\n    .end"},
        {".circuit t\nnmos q1 g a\n",
         "line 2: transistor line needs at least 5 fields, got 4\n    nmos q1 g a"},
        {".circuit t\nPPASS\n", "line 2: transistor line needs at least 5 fields, got 1\n    PPASS"},
        {".circuit t\n.node\n", "line 2: .node requires at least a node name\n    .node"},
        {".circuit t\n\n.node w1 pulup\n", "line 3: unknown .node flag 'pulup'\n    .node w1 pulup"},
        {".circuit t\n.at\n", "line 2: .at requires a device name\n    .at"},
        {".circuit t\n.pin\n", "line 2: .pin requires a port node\n    .pin"},
        {".circuit t\n.at q1 10\n", "line 2: .at requires an x and a y\n    .at q1 10"},
        {".circuit t\n.pin a\n", "line 2: .pin requires an x and a y\n    .pin a"},
        {".circuit t\n.pin a x 2\n", "line 2: .pin needs a number for x and y, got 'x' '2'\n    .pin a x 2"},
        {".circuit t\n.at q1 1 inf\n",
         "line 2: .at needs a number for x and y, got '1' 'inf'\n    .at q1 1 inf"},
        {".circuit t\n.at q1 1 2 r45\n",
         "line 2: unknown rotation 'r45' (expected r0, r90, r180 or r270)\n    .at q1 1 2 r45"},
        {".circuit t\n.wire\n", "line 2: .wire requires a net name\n    .wire"},
        {".circuit t\n.wire w1 q1.2\n", "line 2: .wire needs at least two points, got 1\n    .wire w1 q1.2"},
        {".circuit t\n.wire w1 metal\n",
         "line 2: .wire needs at least two points, got 0\n    .wire w1 metal"},
        {".circuit t\n.via w1\n", "line 2: .via requires a net name and a point\n    .via w1"},
        {".circuit t\n.wire w1 0 0 10\n",
         "line 2: a coordinate point needs both an x and a y; '10' has no y\n    .wire w1 0 0 10"},
        {".circuit t\n.via w1 3\n",
         "line 2: a coordinate point needs both an x and a y; '3' has no y\n    .via w1 3"},
        {".circuit t\n.wire w1 0 0 10 q1.2\n",
         "line 2: expected a y after '10', got 'q1.2'\n    .wire w1 0 0 10 q1.2"},
        {".circuit t\n.wire w1 0 0 q1\n",
         "line 2: malformed point 'q1' (expected `x y` or `device.pin`)\n    .wire w1 0 0 q1"},
        {".circuit t\n.via w1 q1.x\n",
         "line 2: malformed point 'q1.x' (expected `x y` or `device.pin`)\n    .via w1 q1.x"},
        {cells + "cell\n", "line 9: instance of 'cell' requires a name\n    cell"},
        {cells + "cell x a=w1 w2\n",
         "line 9: mixed named and positional bindings in one instance\n    cell x a=w1 w2"},
        {cells + "cell x a=\n", "line 9: malformed binding 'a='\n    cell x a="},
        {cells + "cell x =w1\n", "line 9: malformed binding '=w1'\n    cell x =w1"},
        {cells + "cell x c=w1\n", "line 9: 'cell' has no port 'c'\n    cell x c=w1"},
        {cells + "cell x A=w1 b=w2\n", "line 9: 'cell' has no port 'A'\n    cell x A=w1 b=w2"},
        {cells + "cell x a=w1 a=w2\n", "line 9: port 'a' is bound twice\n    cell x a=w1 a=w2"},
        {cells + "cell x a=w1\n", "line 9: port 'b' of 'cell' is not bound\n    cell x a=w1"},
        {cells + "cell x w1\n", "line 9: 'cell' has 2 ports, 1 given\n    cell x w1"},
        {cells + "cell x\n", "line 9: 'cell' has 2 ports, 0 given\n    cell x"},
        {cells + "cell x w1 w2 w3\n", "line 9: 'cell' has 2 ports, 3 given\n    cell x w1 w2 w3"},
        {cells + "cell x w1 w2 spare more\n",
         "line 9: 'cell' has 2 ports, 4 given\n    cell x w1 w2 spare more"},
        {cells + "one x w1 w2\n", "line 9: 'one' has 1 port, 2 given\n    one x w1 w2"},
        {cells + "Cell x w1 w2\n",
         "line 9: unknown keyword 'Cell' (a subcircuit must be defined before it is used)\n    Cell x w1 w2"},
        {".circuit t\n.def a\n", "definition 'a' is missing its .end"},
        // The context is the whole line as written, comment included, trailing blanks removed.
        {".circuit t\n  .node w1 pulup # note  \t\n",
         "line 2: unknown .node flag 'pulup'\n      .node w1 pulup # note"},
    };
    for (const Case& c : cases) {
        // Names the failing input in the report, since the rows share one assertion.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf(c.text), c.what);
    }
}

// Checks the separate members from which what() is put together, for callers that want the line
// number or the message without parsing the text.
TEST(NetlistReader, ErrorFields) {
    try {
        readText(".circuit t\n\n.node w1 pulup   \n");
        // FAIL returns from the test function, so the second half runs only if this read raised an
        // error.
        FAIL() << "no error";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.message, "unknown .node flag 'pulup'");
        EXPECT_EQ(e.line, 3);
        EXPECT_EQ(e.context, ".node w1 pulup");
    }
    try {
        readText(".circuit t\n.def a\n");
        FAIL() << "no error";
    } catch (const ParseError& e) {
        // The open definition is noticed only when the input ends, so there is no line to blame:
        // line is 0 and context is empty.
        EXPECT_EQ(e.line, 0);
        EXPECT_EQ(e.context, "");
    }
}

// Directives, transistor kinds, flags and rotations are given here in mixed case and must be
// accepted. Names, in contrast, keep their case: elsewhere in these tests port 'A' does not match
// port 'a'.
TEST(NetlistReader, Statements) {
    Netlist n = readText(".CIRCUIT top\n"
                         ".inputs a b\n"
                         ".Outputs y\n"
                         ".io z\n"
                         ".inputs c\n"
                         ".node w1 pulldown\n"
                         ".node w1 pullup\n"
                         ".node w2\n"
                         ".node w3 PULLUP pulldown\n"
                         "NMOS q1 g a b\n"
                         "nmos q2 g a b IGNORE\n"
                         "ppass q3 g a b spare\n"
                         "npass q4 g a b spare ignore\n"
                         ".at q1 10 20\n"
                         ".at q2 -1.5 0x10 R90\n"
                         ".pin a 1e3 +.5 r270 extra\n"
                         ".wire w1 metal 0 0 q1.2\n"
                         ".wire w1 q1.2 1.5 2\n"
                         ".wire w1 a.b.3 q1.007 4 5\n"
                         ".via w1 q1.0 ignored\n"
                         ".via w2 3 4 ignored\n");
    EXPECT_EQ(n.circuitName, "top");
    const Definition& d = n.top;
    // A repeated .inputs adds to the list instead of replacing it, so c follows a and b.
    EXPECT_EQ(d.inputs, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(d.outputs, (std::vector<std::string>{"y"}));
    EXPECT_EQ(d.io, (std::vector<std::string>{"z"}));
    // The pair is pull-up, then pull-down. A later .node for the same name replaces the earlier
    // flags rather than adding to them: w1 is first pulldown, then pullup, and ends as {true,
    // false}. A .node without flags still makes an entry, with both false.
    EXPECT_EQ(d.pulls, (std::map<std::string, Pull>{
                           {"w1", {true, false}}, {"w2", {false, false}}, {"w3", {true, true}}}));
    // The ignore flag counts only directly after the last operand. q2 has it there and is marked;
    // on q4 the word spare stands in that place, so the ignore behind it has no effect and no
    // error is raised.
    EXPECT_EQ(d.transistors, (std::vector<Transistor>{{"q1", TransistorKind::nmos, "g", "a", "b", false},
                                                      {"q2", TransistorKind::nmos, "g", "a", "b", true},
                                                      {"q3", TransistorKind::ppass, "g", "a", "b", false},
                                                      {"q4", TransistorKind::npass, "g", "a", "b", false}}));
    // Coordinates may be signed, fractional or hexadecimal, so 0x10 gives 16. The rotation is
    // stored in quarter turns: r90 becomes 1, and a line without one gets 0.
    EXPECT_EQ(d.layout.placements, (std::vector<Placement>{{"q1", 10, 20, 0}, {"q2", -1.5f, 16, 1}}));
    // 1e3 and +.5 read as 1000 and 0.5, r270 is three quarter turns, and the field after the
    // rotation is dropped.
    EXPECT_EQ(d.layout.pins, (std::vector<PinPlacement>{{"a", 1000, 0.5f, 3}}));
    // Three .wire lines for the same net stay three separate wires. The check is fatal because the
    // lines below index into the list.
    ASSERT_EQ(d.layout.wires.size(), 3u);
    // The field after the net name is kept as the wire's second member when it is neither a number
    // nor a device.pin reference, as metal is here. Otherwise it is already the first point and
    // that member stays empty, as in the next two wires.
    EXPECT_EQ(d.layout.wires[0], (Wire{"w1", "metal", {WirePoint(0, 0), WirePoint("q1", 2)}}));
    // A field that reads as a number is x, never a pin reference.
    EXPECT_EQ(d.layout.wires[1], (Wire{"w1", "", {WirePoint("q1", 2), WirePoint(1.5f, 2)}}));
    // A pin reference splits at its last dot, so a.b.3 is pin 3 of device a.b. The pin is read as
    // a decimal number, which turns 007 into 7. References and coordinate pairs may be mixed in
    // one wire.
    EXPECT_EQ(d.layout.wires[2],
              (Wire{"w1", "", {WirePoint("a.b", 3), WirePoint("q1", 7), WirePoint(4, 5)}}));
    // A via takes a single point and drops what follows it. Pin number 0 is accepted.
    EXPECT_EQ(d.layout.vias, (std::vector<Via>{{"w1", WirePoint("q1", 0)}, {"w2", WirePoint(3, 4)}}));
    EXPECT_TRUE(n.definitions.empty());
}

// Covers both ways of binding an instance, where ignore is recognised among the bindings, and
// which body receives a statement before, inside and after a .def block.
TEST(NetlistReader, DefinitionsAndInstances) {
    Netlist n = readText(cells + "nmos top1 g a b\n"
                                 "cell x1 w1 w2 ignore\n"
                                 "cell x2 b=w2 a=w1\n"
                                 "cell x3 ignore a=w1\n"
                                 "cell x4 a=w1 IGNORE b=w2\n"
                                 "one x5 ignore\n"
                                 "one x6 w ignore whatever follows\n"
                                 ".def rec\n"
                                 ".inputs i\n"
                                 "nmos inner g a b\n"
                                 "rec self k\n"
                                 ".outputs o\n"
                                 ".end\n"
                                 "nmos top2 g a b\n");
    ASSERT_EQ(n.definitions.size(), 3u);
    EXPECT_EQ(n.definitions[0].name, "cell");
    EXPECT_EQ(n.definitions[0].body.inputs, (std::vector<std::string>{"a"}));
    EXPECT_EQ(n.definitions[1].body.io, (std::vector<std::string>{"p"}));
    // Nets are stored in the order of the definition's ports, whatever the order of the bindings:
    // x2 gives b first, yet holds {w1, w2}. In positional form ignore is a flag only once every
    // port has a net, so for x5 it is the net itself, while for x6 it is the flag and the rest of
    // the line is dropped. In named form it may stand between bindings, as in x4.
    EXPECT_EQ(n.top.instances, (std::vector<Instance>{
                                   {"x1", "cell", {"w1", "w2"}, true},
                                   {"x2", "cell", {"w1", "w2"}, false},
                                   // Positional: field 2 holds no '='.
                                   {"x3", "cell", {"ignore", "a=w1"}, false},
                                   {"x4", "cell", {"w1", "w2"}, true},
                                   {"x5", "one", {"ignore"}, false},
                                   {"x6", "one", {"w"}, true},
                               }));
    // Inside a block statements go to the definition; an instance of the open definition binds the
    // ports declared so far.
    const Definition& rec = n.definitions[2].body;
    ASSERT_EQ(rec.transistors.size(), 1u);
    EXPECT_EQ(rec.transistors[0].name, "inner");
    // When self is read, rec has only the port i, so a single net is enough. The .outputs line
    // after it adds o to the definition without making the earlier instance an error.
    EXPECT_EQ(rec.instances, (std::vector<Instance>{{"self", "rec", {"k"}, false}}));
    EXPECT_EQ(rec.outputs, (std::vector<std::string>{"o"}));
    // After .end, statements go to the top level again, so top2 joins top1 there and inner does
    // not appear.
    ASSERT_EQ(n.top.transistors.size(), 2u);
    EXPECT_EQ(n.top.transistors[1].name, "top2");
}

TEST(NetlistReader, LinesAndComments) {
    struct Case {
        std::string text;
        std::string what; // of a failing last line, to see its number
    } cases[] = {
        {".circuit t\r\nfoo\r\n", "line 2: unknown keyword 'foo'"},
        {".circuit t\rfoo\r", "line 2: unknown keyword 'foo'"},
        {".circuit t\n\rfoo\n", "line 3: unknown keyword 'foo'"},
        {".circuit t\r\n\r\n\nfoo", "line 4: unknown keyword 'foo'"},
        {"# comment\n// another\n.circuit t\nfoo", "line 4: unknown keyword 'foo'"},
        {".circuit t\nfoo#bar\n", "line 2: unknown keyword 'foo'"},
        {".circuit t\nfoo//bar\n", "line 2: unknown keyword 'foo'"},
        {".circuit t\nfoo/bar\n", "line 2: unknown keyword 'foo/bar'"},
        {".circuit t\n\v\f foo\t\n", "line 2: unknown keyword 'foo'"},
        {".circuit t\nf\xC3\xA9\x01o\n", "line 2: unknown keyword 'f\xC3\xA9\x01o'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the start is compared, because the rest of the message and the source line are
        // covered by the full table above. If the text reads without an error, the empty string
        // fails the comparison.
        EXPECT_EQ(errorOf(c.text).substr(0, c.what.size()), c.what);
    }
    // Comments hide the rest of the line; a single '/' is part of a name.
    Netlist n = readText(".circuit a/b # the circuit\n.inputs x//y z\n.outputs #q\n");
    EXPECT_EQ(n.circuitName, "a/b");
    EXPECT_EQ(n.top.inputs, (std::vector<std::string>{"x"}));
    EXPECT_TRUE(n.top.outputs.empty());
    // A byte-order mark before the first line is skipped; anywhere else it is part of a name.
    n = readText("\xEF\xBB\xBF.circuit marked\n");
    EXPECT_EQ(n.circuitName, "marked");
    // The expected prefix is 29 bytes long: 25 up to and including the quote, three for the mark,
    // and one for the dot.
    EXPECT_EQ(errorOf(".circuit t\n\xEF\xBB\xBF.inputs a\n").substr(0, 29),
              "line 2: unknown keyword '\xEF\xBB\xBF.");
    // A NUL byte belongs to a field like any other byte.
    n = readText(std::string(".circuit a\0b\n", 13));
    EXPECT_EQ(n.circuitName, std::string("a\0b", 3));
}

TEST(NetlistReader, StreamsAndFiles) {
    std::istringstream in("skipped\n.circuit s\n");
    std::string skipped;
    std::getline(in, skipped);
    // Reading starts at the stream's current position. Had the first line not been consumed, it
    // would be refused as an unknown keyword.
    EXPECT_EQ(readStream(in).circuitName, "s");

    test_support::TempDir dir;
    const std::string path = dir.file("n.netlist");
    {
        // Binary mode writes the \r\n pairs unchanged, and the enclosing block closes the file so
        // that its content is on disk before it is read back.
        std::ofstream out(path, std::ios::binary);
        out << ".circuit f\r\n.inputs a\r\n";
    }
    Netlist n = readFile(path);
    EXPECT_EQ(n.circuitName, "f");
    EXPECT_EQ(n.top.inputs, (std::vector<std::string>{"a"}));

    const std::string missing = dir.file("missing.netlist");
    try {
        readFile(missing);
        FAIL() << "no error";
    } catch (const ParseError& e) {
        // The text in parentheses is the system's wording for a file that does not exist.
        EXPECT_EQ(std::string(e.what()),
                  "cannot open netlist file '" + missing + "' (No such file or directory)");
        EXPECT_EQ(e.line, 0);
    }
    // A folder, a device or a pipe cannot be read as a netlist either, and is refused at once.
    EXPECT_THROW(readFile(dir.path().string()), ParseError);
    const std::string pipe = dir.file("pipe.netlist");
    // The pipe has no writer, and a plain blocking open for reading would wait for one
    // indefinitely. /dev/zero, used with it below, never reaches an end. A reader that opened or
    // read these before checking the file type would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), pipe}) {
        try {
            readFile(path);
            // Unlike FAIL, this does not leave the function, so the second path is still tried
            // after a failure on the first.
            ADD_FAILURE() << "no error for " << path;
        } catch (const ParseError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot open netlist file '" + path + "' (not a regular file)");
        }
    }
}

// Big inputs are read or refused, never crash, and take time in proportion to their size.
TEST(NetlistReader, LargeInput) {
    const std::size_t fieldCount = 1'000'000;
    std::string line = ".inputs";
    // Each field adds two characters, so three per field leaves ample room for the directive and
    // avoids regrowing the string.
    line.reserve(3 * fieldCount);
    for (std::size_t i = 0; i < fieldCount; ++i) line += " a";
    Netlist n = readText(".circuit t\n" + line + "\n");
    EXPECT_EQ(n.top.inputs.size(), fieldCount);

    // Fields after a transistor's operands are skipped; a positional instance counts what it was given.
    std::string many(2 * fieldCount, ' ');
    // Turns every second blank into an x, giving " x x x" and so on: a million one-letter fields,
    // each with its separator in front, ready to append to a statement.
    for (std::size_t i = 0; i < fieldCount; ++i) many[2 * i + 1] = 'x';
    n = readText(".circuit t\nnmos q g a b" + many + "\n");
    EXPECT_EQ(n.top.transistors.size(), 1u);
    const std::string countError = "line 9: 'cell' has 2 ports, 1000000 given\n";
    // Compares the prefix only, since the message goes on to quote the two-megabyte source line.
    EXPECT_EQ(errorOf(cells + "cell x" + many + "\n").substr(0, countError.size()), countError);

    const std::string name(1 << 20, 'n');
    n = readText(".circuit " + name + "\n");
    EXPECT_EQ(n.circuitName, name);
    std::string what = errorOf(".circuit t\n" + name + " x\n");
    // The name must appear in full twice, once inside the quotes and once in the quoted line, so
    // neither place may shorten it. Comparing sizes keeps a failure from printing megabytes.
    EXPECT_EQ(what.size(),
              std::string("line 2: unknown keyword '' (a subcircuit must be defined before it is used)\n    "
                          " x")
                      .size() +
                  2 * name.size());

    // Megabytes of random bytes.
    std::mt19937 rng(7);
    std::string garbage(2 << 20, '\0');
    // Fills the buffer four bytes at a time; the bound keeps the last copy inside the string.
    for (std::size_t i = 0; i + 4 <= garbage.size(); i += 4) {
        std::uint32_t r = rng();
        std::memcpy(&garbage[i], &r, 4);
    }
    EXPECT_THROW(readText(garbage), ParseError);
    // With a valid first line in place, the random bytes are no longer refused merely for coming
    // before .circuit.
    EXPECT_THROW(readText(".circuit t\n" + garbage), ParseError);
}

// Random damage to a valid netlist gives a netlist or a ParseError, nothing else.
TEST(NetlistReader, DamagedInput) {
    const std::string valid = cells + ".node w pullup\n"
                                      "nmos q1 g a b\n"
                                      "cell x1 a=w1 b=w2\n"
                                      "one x2 w3 ignore\n"
                                      ".at q1 10 20 r90\n"
                                      ".pin a 0 0\n"
                                      ".wire w1 metal 0 0 q1.2 5 5\n"
                                      ".via w1 q1.1\n";
    // If the undamaged text were refused, the rounds below would say little about damage, so this
    // stops the test first.
    ASSERT_NO_THROW(readText(valid));
    // Made of separators, comment and binding characters, digits, and letters from the keywords,
    // so that many edits leave text close to valid and reach the deeper checks instead of failing
    // on the keyword.
    const std::string alphabet = " \t\r\n#/=.-+0123456789eExXq.ignorepullupr90nmos";
    std::mt19937 rng(99);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        // One to four edits per round, each applied to the result of the one before.
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the length, which is valid for inserting at the end. Erasing
            // and overwriting check for it, so such an edit changes nothing.
            std::size_t pos = rng() % (text.size() + 1);
            char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
            case 0:
                text.insert(pos, 1, c);
                break;
            case 1:
                if (pos < text.size()) text.erase(pos, 1);
                break;
            default:
                if (pos < text.size()) text[pos] = c;
            }
        }
        try {
            readText(text);
            ++accepted;
        } catch (const ParseError&) {
            ++refused;
        }
    }
    // Both outcomes must occur. If all rounds ended the same way, the edits would be too weak or
    // too destructive to exercise the reader.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}
