// Legal Verilog identifiers made from free text, and the words no identifier may equal.
#include "editor/verilog.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace editor {

namespace {

// Sorted bytewise for the binary search. The Verilog-2005 keywords, plus bool, logic, wone and wreal,
// which Debian's iverilog 11 reserves even with -g2005: each of them as a net name breaks the file.
constexpr std::array<std::string_view, 128> reservedWords = {
    "always",
    "and",
    "assign",
    "automatic",
    "begin",
    "bool",
    "buf",
    "bufif0",
    "bufif1",
    "case",
    "casex",
    "casez",
    "cell",
    "cmos",
    "config",
    "deassign",
    "default",
    "defparam",
    "design",
    "disable",
    "edge",
    "else",
    "end",
    "endcase",
    "endconfig",
    "endfunction",
    "endgenerate",
    "endmodule",
    "endprimitive",
    "endspecify",
    "endtable",
    "endtask",
    "event",
    "for",
    "force",
    "forever",
    "fork",
    "function",
    "generate",
    "genvar",
    "highz0",
    "highz1",
    "if",
    "ifnone",
    "incdir",
    "include",
    "initial",
    "inout",
    "input",
    "instance",
    "integer",
    "join",
    "large",
    "liblist",
    "library",
    "localparam",
    "logic",
    "macromodule",
    "medium",
    "module",
    "nand",
    "negedge",
    "nmos",
    "nor",
    "noshowcancelled",
    "not",
    "notif0",
    "notif1",
    "or",
    "output",
    "parameter",
    "pmos",
    "posedge",
    "primitive",
    "pull0",
    "pull1",
    "pulldown",
    "pullup",
    "pulsestyle_ondetect",
    "pulsestyle_onevent",
    "rcmos",
    "real",
    "realtime",
    "reg",
    "release",
    "repeat",
    "rnmos",
    "rpmos",
    "rtran",
    "rtranif0",
    "rtranif1",
    "scalared",
    "showcancelled",
    "signed",
    "small",
    "specify",
    "specparam",
    "strong0",
    "strong1",
    "supply0",
    "supply1",
    "table",
    "task",
    "time",
    "tran",
    "tranif0",
    "tranif1",
    "tri",
    "tri0",
    "tri1",
    "triand",
    "trior",
    "trireg",
    "unsigned",
    "use",
    "uwire",
    "vectored",
    "wait",
    "wand",
    "weak0",
    "weak1",
    "while",
    "wire",
    "wone",
    "wor",
    "wreal",
    "xnor",
    "xor",
};
static_assert(std::is_sorted(reservedWords.begin(), reservedWords.end()));

// ASCII ranges on purpose: the result must not depend on the process locale, and bytes of 128 and
// above (UTF-8 sequences) are never letters.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isIdentifierByte(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '$';
}

} // namespace

bool isVerilogKeyword(const std::string& text) {
    return std::binary_search(reservedWords.begin(), reservedWords.end(), std::string_view(text));
}

std::string verilogIdentifier(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 1);
    for (const char c : text) {
        if (isIdentifierByte(c)) {
            out += c;
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    while (out.size() > 1 && out.back() == '_') out.pop_back();
    if (out.empty()) {
        out = "net";
    } else if (!isLetter(out.front()) && out.front() != '_') {
        out.insert(out.begin(), '_');
    }
    if (isVerilogKeyword(out)) out += '_';
    return out;
}

bool isVerilogIdentifier(const std::string& text) {
    if (text.empty() || (!isLetter(text.front()) && text.front() != '_')) return false;
    if (!std::all_of(text.begin(), text.end(), isIdentifierByte)) return false;
    return !isVerilogKeyword(text);
}

} // namespace editor
