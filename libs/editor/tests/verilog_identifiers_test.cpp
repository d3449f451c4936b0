// Legal Verilog identifiers from free text, the acceptance test of names used unchanged, and the
// reserved words.
#include "editor/verilog.h"

#include <gtest/gtest.h>

#include <string>

namespace editor {
namespace {

TEST(VerilogIdentifier, MadeLegal) {
    struct Case {
        std::string text;
        std::string identifier;
    };
    const Case cases[] = {
        {"", "net"},
        {"---", "net"},
        {"a-b", "a_b"},
        {"a - b", "a_b"},
        {"a_-b", "a_b"}, // an illegal byte right after a typed underscore adds nothing
        {"-a", "a"},     // leading illegal bytes vanish
        {"a-", "a"},     // trailing produced underscores go
        {"1st", "_1st"}, // a digit may not lead
        {"$x", "_$x"},   // nor a dollar
        {"_", "_"},      // a lone underscore stays
        {"__", "_"},     // trimmed while longer than one character
        {"a__", "a"},
        {"a__b", "a__b"}, // typed underscores are copied one for one
        {"a$b9", "a$b9"},
        {"module", "module_"},
        {"Module", "Module"}, // the reserved words are case-sensitive
        {"endgenerate", "endgenerate_"},
        {"logic", "logic_"},
        {"a\xc3\xa9 b", "a_b"},     // the bytes of a UTF-8 letter and the blank become one underscore
        {"\xc3\xa9t\xc3\xa9", "t"}, // bytes of 128 and above are never letters
        {"9", "_9"},
        {"-9-", "_9"},
        {"wire-", "wire_"}, // trimmed to a reserved word, which then gets its underscore
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(verilogIdentifier(c.text), c.identifier);
        EXPECT_TRUE(isVerilogIdentifier(verilogIdentifier(c.text))) << "every result is accepted unchanged";
    }
}

TEST(VerilogIdentifier, AcceptedUnchanged) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"a_", true}, // a legal name keeps its trailing underscore
        {"wire", false},      {"9a", false},   {"a$b", true},    {"$a", false},  {"", false},
        {"_", true},          {"_9", true},    {"a b", false},   {"a-b", false}, {"Wire", true},
        {"a\xc3\xa9", false}, {"bool", false}, {"uwire", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(isVerilogIdentifier(c.text), c.accepted);
    }
}

TEST(VerilogIdentifier, ReservedWords) {
    // A sample of the Verilog-1995 words, the later ones the export also reserves because a Verilog-2005
    // compiler refuses them as net names, and the four Debian's iverilog reserves by default.
    for (const char* word : {"always",
                             "and",
                             "assign",
                             "nmos",
                             "pmos",
                             "pullup",
                             "pulldown",
                             "supply0",
                             "supply1",
                             "wire",
                             "xor",
                             "generate",
                             "genvar",
                             "localparam",
                             "signed",
                             "unsigned",
                             "automatic",
                             "cell",
                             "config",
                             "design",
                             "endconfig",
                             "endgenerate",
                             "incdir",
                             "include",
                             "instance",
                             "liblist",
                             "library",
                             "noshowcancelled",
                             "pulsestyle_ondetect",
                             "pulsestyle_onevent",
                             "showcancelled",
                             "use",
                             "uwire",
                             "bool",
                             "logic",
                             "wone",
                             "wreal"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(isVerilogKeyword(word));
    }
    for (const char* word : {"", "Wire", "WIRE", "wire_", "nmos1", "main", "gnd", "vcc", "systemverilog",
                             "bit", "int", "byte"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(isVerilogKeyword(word));
    }
}

} // namespace
} // namespace editor
