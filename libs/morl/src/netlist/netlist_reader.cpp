// The ".netlist" reader: one pass over the text, one statement a line, stopping at the first problem.
#include "morl/netlist/reader.h"

#include "text_internal.h"

#include "core/blank.h"
#include "core/files.h"

#include <array>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace morl::netlist {

namespace {

// Turns netlist text into a Netlist, or throws a ParseError that carries the line number and the
// line itself. Parser::read cuts the text into lines, drops comments and hands the first field to
// dispatch, which picks a statement method; that method takes its remaining fields from the same
// FieldCursor. Statements write to whatever body() returns, the open definition between .def and
// .end and the top level otherwise. Names must be defined before use, because instance lines are
// resolved as they are met.
std::string buildWhat(const std::string& message, std::int32_t line, const std::string& context) {
    std::string text;
    if (line != 0) text = "line " + std::to_string(line) + ": ";
    text += message;
    if (!context.empty()) {
        text += "\n    ";
        text += context;
    }
    return text;
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    out += text;
    out += '\'';
    return out;
}

// The fields of one line, taken one at a time: a line of millions of fields is walked, never copied
// into a list of its own.
class FieldCursor {
public:
    // The cursor holds only a view, so the text must outlive it and every field taken from it.
    explicit FieldCursor(std::string_view code) : rest_(code) {}

    // The next field, or false when the line has no more.
    bool next(std::string_view& field) {
        std::size_t i = 0;
        while (i < rest_.size() && core::isBlank(rest_[i], core::Blanks::Line)) ++i;
        if (i == rest_.size()) {
            // Once the line is used up the rest stays empty, so further calls keep returning
            // false. The caller's field is not changed in that case.
            rest_ = {};
            return false;
        }
        std::size_t start = i;
        while (i < rest_.size() && !core::isBlank(rest_[i], core::Blanks::Line)) ++i;
        field = rest_.substr(start, i - start);
        // The blank after the field stays in the rest and is skipped by the next call.
        rest_.remove_prefix(i);
        return true;
    }

    // How many fields remain; consumes them.
    std::size_t countRest() {
        std::size_t n = 0;
        std::string_view f;
        while (next(f)) ++n;
        return n;
    }

private:
    std::string_view rest_;
};

enum class Keyword { circuit, def, end, inputs, outputs, io, node, at, pin, wire, via, none };

// Keywords match in any letter case: ".WIRE" is lowered to ".wire" before the comparison.
Keyword keywordOf(std::string_view field) {
    static constexpr std::array<std::pair<std::string_view, Keyword>, 11> keywords = {{
        {".circuit", Keyword::circuit},
        {".def", Keyword::def},
        {".end", Keyword::end},
        {".inputs", Keyword::inputs},
        {".outputs", Keyword::outputs},
        {".io", Keyword::io},
        {".node", Keyword::node},
        {".at", Keyword::at},
        {".pin", Keyword::pin},
        {".wire", Keyword::wire},
        {".via", Keyword::via},
    }};
    // The length of ".circuit" and ".outputs". It also sizes the buffer below, so a longer keyword
    // added to the table needs a larger value here or it would never match.
    constexpr std::size_t longest = 8;
    // Longer fields are turned away before the copy, which keeps the loop below inside buf.
    if (field.size() > longest || field.empty() || field[0] != '.') return Keyword::none;
    char buf[longest];
    for (std::size_t i = 0; i < field.size(); ++i) buf[i] = detail::lowerAscii(field[i]);
    std::string_view lower(buf, field.size());
    for (const auto& [name, keyword] : keywords)
        if (lower == name) return keyword;
    return Keyword::none;
}

bool isIgnore(std::string_view field) {
    return equalsIgnoreCase(field, "ignore");
}

// The working state of one read.
class Parser {
public:
    // Good for one text only: the result is moved out at the end, and the line count and the other
    // state are not reset.
    Netlist read(std::string_view text);

private:
    // The value of current while no definition is open.
    static constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

    Netlist netlist;
    bool circuitSeen = false;
    std::uint64_t current = none; // position of the open ".def" in netlist.definitions
    std::int32_t line = 0;

    std::string_view rawLine_; // the line being dispatched, for the error context
    // Definition name to position, so that an instance line finds its definition without a scan.
    std::map<std::string, std::size_t, std::less<>> definitionIndex_;

    // Never returns, so callers can use it as a plain statement and go on as if the condition
    // held.
    [[noreturn]] void fail(std::string message) const;
    // Looked up again for each use. A reference kept across a .def would be unsafe to use, since
    // adding a definition can move the whole vector.
    Definition& body() { return current == none ? netlist.top : netlist.definitions[current].body; }
    void requireCircuit() const;

    void dispatch(std::string_view first, FieldCursor& fields);
    void circuitStatement(FieldCursor& fields);
    void defStatement(FieldCursor& fields);
    void endStatement();
    void nameList(FieldCursor& fields, std::vector<std::string>& list);
    void nodeStatement(FieldCursor& fields);
    void placementStatement(FieldCursor& fields, bool isPin);
    void wireStatement(FieldCursor& fields);
    void viaStatement(FieldCursor& fields);
    void transistorLine(TransistorKind kind, FieldCursor& fields);
    void instanceLine(std::size_t definition, FieldCursor& fields);
    // Reads the point that starts with `first`; a coordinate takes its y from `fields`.
    WirePoint readPoint(std::string_view first, FieldCursor& fields) const;
};

void Parser::fail(std::string message) const {
    // Only trailing blanks are cut. The indentation and any comment stay, so the context shows the
    // line as it was written.
    std::size_t end = rawLine_.size();
    while (end > 0 && core::isBlank(rawLine_[end - 1], core::Blanks::Line)) --end;
    throw ParseError(std::move(message), line, std::string(rawLine_.substr(0, end)));
}

void Parser::requireCircuit() const {
    if (!circuitSeen) fail(".circuit directive must appear before other content");
}

Netlist Parser::read(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* start = p;
        while (p < end && *p != '\n' && *p != '\r') ++p;
        std::string_view raw(start, static_cast<std::size_t>(p - start));
        // "\r\n" counts as one line end, and a lone "\r" or "\n" as one each, so line numbers
        // agree for all three styles.
        if (p < end) p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        // Saturates instead of overflowing on a text of more than two thousand million lines.
        if (line < std::numeric_limits<std::int32_t>::max()) ++line;

        // The comment starts at the first '#' or the first "//".
        std::size_t codeEnd = 0;
        // A single '/' is kept as part of a field. Names cannot contain '#' or "//", since the
        // rest of the line is cut there.
        while (codeEnd < raw.size() && raw[codeEnd] != '#' &&
               !(raw[codeEnd] == '/' && codeEnd + 1 < raw.size() && raw[codeEnd + 1] == '/'))
            ++codeEnd;
        FieldCursor fields(raw.substr(0, codeEnd));
        std::string_view first;
        // Blank and comment-only lines are skipped after they have been counted, so later errors
        // still give the right line number.
        if (!fields.next(first)) continue;
        rawLine_ = raw;
        dispatch(first, fields);
    }
    // The checks at the end of the text throw directly: fail would attach the number and text of a
    // line that is not at fault.
    if (!circuitSeen) throw ParseError("no .circuit directive found in source", 0, std::string());
    if (current != none)
        throw ParseError("definition '" + netlist.definitions[current].name + "' is missing its .end", 0,
                         std::string());
    // netlist is a member, which a plain return would copy, so the move is spelled out.
    return std::move(netlist);
}

void Parser::dispatch(std::string_view first, FieldCursor& fields) {
    // The order decides what a word means: directives first, then transistor kinds, then
    // definition names. The first two ignore letter case; definition names must match exactly.
    switch (keywordOf(first)) {
    case Keyword::circuit:
        return circuitStatement(fields);
    case Keyword::def:
        return defStatement(fields);
    case Keyword::end:
        return endStatement();
    case Keyword::inputs:
        requireCircuit();
        return nameList(fields, body().inputs);
    case Keyword::outputs:
        requireCircuit();
        return nameList(fields, body().outputs);
    case Keyword::io:
        requireCircuit();
        return nameList(fields, body().io);
    case Keyword::node:
        return nodeStatement(fields);
    case Keyword::at:
        return placementStatement(fields, false);
    case Keyword::pin:
        return placementStatement(fields, true);
    case Keyword::wire:
        return wireStatement(fields);
    case Keyword::via:
        return viaStatement(fields);
    case Keyword::none:
        break;
    }
    TransistorKind kind;
    if (parseTransistorKind(first, kind)) return transistorLine(kind, fields);
    // A definition enters this index at its .def line, so one that is still open can already be
    // found here.
    auto it = definitionIndex_.find(first);
    if (it != definitionIndex_.end()) return instanceLine(it->second, fields);
    fail("unknown keyword " + quoted(first) + " (a subcircuit must be defined before it is used)");
}

void Parser::circuitStatement(FieldCursor& fields) {
    // Fields after the name are not read.
    std::string_view name;
    if (!fields.next(name)) fail(".circuit requires a name");
    // One .circuit is allowed in a text, even if the second repeats the same name.
    if (circuitSeen) fail("duplicate .circuit directive");
    netlist.circuitName.assign(name);
    circuitSeen = true;
}

void Parser::defStatement(FieldCursor& fields) {
    requireCircuit();
    std::string_view name;
    if (!fields.next(name)) fail(".def requires a name");
    if (current != none)
        fail("definitions cannot be nested; '" + netlist.definitions[current].name + "' is still open");
    TransistorKind kind;
    // dispatch tries transistor kinds before definitions, so an instance line for a definition
    // named "nmos" would be read as a transistor.
    if (parseTransistorKind(name, kind))
        fail("a definition cannot be named after a transistor kind: " + quoted(name));
    // The comparison is exact, so "nand" and "NAND" can be two definitions.
    if (definitionIndex_.find(name) != definitionIndex_.end()) fail("duplicate definition " + quoted(name));
    netlist.definitions.push_back(NamedDefinition{std::string(name), Definition{}});
    // From here until .end, body() returns the new definition, and so the statements that follow
    // fill it.
    current = netlist.definitions.size() - 1;
    definitionIndex_.emplace(std::string(name), current);
}

void Parser::endStatement() {
    requireCircuit();
    if (current == none) fail(".end without a .def");
    // Later statements go to the top level again. The definition stays in the index, ready for
    // instance lines.
    current = none;
}

// Names are appended, so several .inputs lines add up to one list in the order written. A line
// without names adds nothing, and a repeated name is kept twice.
void Parser::nameList(FieldCursor& fields, std::vector<std::string>& list) {
    std::string_view name;
    while (fields.next(name)) list.emplace_back(name);
}

void Parser::nodeStatement(FieldCursor& fields) {
    requireCircuit();
    std::string_view net;
    if (!fields.next(net)) fail(".node requires at least a node name");
    Pull pull;
    std::string_view flag;
    // Flags are optional and can be combined; a line with the net name alone records a default
    // Pull.
    while (fields.next(flag)) {
        if (equalsIgnoreCase(flag, "pullup"))
            pull.pullup = true;
        else if (equalsIgnoreCase(flag, "pulldown"))
            pull.pulldown = true;
        else
            fail("unknown .node flag " + quoted(flag));
    }
    // A later .node line for the same net replaces the earlier one instead of adding to it:
    // "pullup" on one line and "pulldown" on the next leave only the pulldown.
    body().pulls.insert_or_assign(std::string(net), pull);
}

// Reads both .at and .pin, which differ only in their wording and in the list they add to. The
// name is not looked up, so a placement may come before its device.
void Parser::placementStatement(FieldCursor& fields, bool isPin) {
    requireCircuit();
    const std::string keyword = isPin ? ".pin" : ".at";
    std::string_view name;
    if (!fields.next(name)) fail(isPin ? ".pin requires a port node" : ".at requires a device name");
    std::string_view xText, yText;
    if (!fields.next(xText) || !fields.next(yText)) fail(keyword + " requires an x and a y");
    float x, y;
    if (!parseNumber(xText, x) || !parseNumber(yText, y))
        fail(keyword + " needs a number for x and y, got " + quoted(xText) + " " + quoted(yText));
    // Zero is "r0" and stands when the line gives no rotation.
    Rotation rotation = 0;
    std::string_view rotationText;
    // The parse is tried only if a field is there, so a missing rotation passes and an unknown one
    // fails.
    if (fields.next(rotationText) && !parseRotation(rotationText, rotation))
        fail("unknown rotation " + quoted(rotationText) + " (expected r0, r90, r180 or r270)");
    if (isPin)
        body().layout.pins.push_back(PinPlacement{std::string(name), x, y, rotation});
    else
        body().layout.placements.push_back(Placement{std::string(name), x, y, rotation});
}

// Takes one field for a pin reference and two for a coordinate. The second comes from the caller's
// cursor, so the caller's next field is the start of the next point.
WirePoint Parser::readPoint(std::string_view first, FieldCursor& fields) const {
    float x;
    // The number test must come first. "1.5" would also split into device "1" and pin 5, but is
    // meant to be read as a coordinate.
    if (parseNumber(first, x)) {
        std::string_view yText;
        if (!fields.next(yText))
            fail("a coordinate point needs both an x and a y; " + quoted(first) + " has no y");
        float y;
        if (!parseNumber(yText, y)) fail("expected a y after " + quoted(first) + ", got " + quoted(yText));
        return WirePoint(x, y);
    }
    std::string_view device;
    std::uint32_t pin;
    if (detail::splitPinRef(first, device, pin)) return WirePoint(std::string(device), pin);
    fail("malformed point " + quoted(first) + " (expected `x y` or `device.pin`)");
}

void Parser::wireStatement(FieldCursor& fields) {
    requireCircuit();
    std::string_view net;
    if (!fields.next(net)) fail(".wire requires a net name");
    Wire wire;
    wire.net.assign(net);
    std::string_view field;
    bool more = fields.next(field);
    if (more) {
        std::string_view device;
        std::uint32_t pin;
        // The layer is optional and has no marker, so the form of the field decides. In ".wire out
        // m1 0 0 4 0" the field "m1" is neither a number nor a pin reference and becomes the
        // layer; in ".wire out t1.2 4 0" the points start at once.
        if (!looksLikeNumber(field) && !detail::splitPinRef(field, device, pin)) {
            wire.layer.assign(field);
            // Moves on to the first point; if the line ends after the layer, the loop below does
            // not run.
            more = fields.next(field);
        }
    }
    // readPoint may take a second field, so "0 0 4 0" passes through this loop twice, not four
    // times.
    for (; more; more = fields.next(field)) wire.points.push_back(readPoint(field, fields));
    // Counts points, not fields: ".wire out 0 0" has two fields after the net but one point, and
    // fails.
    if (wire.points.size() < 2)
        fail(".wire needs at least two points, got " + std::to_string(wire.points.size()));
    body().layout.wires.push_back(std::move(wire));
}

void Parser::viaStatement(FieldCursor& fields) {
    requireCircuit();
    std::string_view net, first;
    if (!fields.next(net) || !fields.next(first)) fail(".via requires a net name and a point");
    // A via has exactly one point, with no layer, and fields after the point are not read.
    WirePoint point = readPoint(first, fields);
    body().layout.vias.push_back(Via{std::string(net), std::move(point)});
}

void Parser::transistorLine(TransistorKind kind, FieldCursor& fields) {
    requireCircuit();
    constexpr std::size_t operands = 4;
    std::array<std::string_view, operands> f;
    // The count in the message includes the keyword: "nmos t1 g" stops at i = 2 and reports 3
    // fields.
    for (std::size_t i = 0; i < operands; ++i)
        if (!fields.next(f[i])) fail("transistor line needs at least 5 fields, got " + std::to_string(i + 1));
    std::string_view mark;
    // Only the field right after the four operands can mark the transistor as ignored. Any other
    // word there is passed over without an error.
    bool ignore = fields.next(mark) && isIgnore(mark);
    body().transistors.push_back(
        Transistor{std::string(f[0]), kind, std::string(f[1]), std::string(f[2]), std::string(f[3]), ignore});
}

// Binds an instance by name or by position. Either way nets ends up with one entry per port, in
// the order inputs, outputs, io, so later code need not know which style was used.
void Parser::instanceLine(std::size_t definition, FieldCursor& fields) {
    requireCircuit();
    // The ports as they stand now; the instance may belong to the still open definition itself, whose
    // port lists are not touched while this line is read.
    const NamedDefinition& def = netlist.definitions[definition];
    const std::string defName = quoted(def.name);
    std::string_view name;
    if (!fields.next(name)) fail("instance of " + defName + " requires a name");
    Instance instance;
    instance.name.assign(name);
    instance.definition = def.name;

    const Definition& d = def.body;
    const std::size_t n = d.inputs.size() + d.outputs.size() + d.io.size();
    // Treats the three port lists as one: with 2 inputs and 1 output, index 2 is the first output.
    // The index must be below n, since the last list is read without a check.
    auto portAt = [&d](std::size_t i) -> const std::string& {
        if (i < d.inputs.size()) return d.inputs[i];
        i -= d.inputs.size();
        if (i < d.outputs.size()) return d.outputs[i];
        return d.io[i - d.outputs.size()];
    };

    std::string_view field;
    // An '=' in this field selects named bindings for the whole line; otherwise the fields are
    // taken by position.
    bool pending = fields.next(field); // field 2 decides the binding style
    if (pending && field.find('=') != std::string_view::npos) {
        // Named bindings.
        std::unordered_map<std::string_view, bool> isPort; // value unused: a set over the port names
        // The keys are views of the definition's own port names, and those of bound are views of
        // the line, so neither map copies a name.
        isPort.reserve(n);
        for (std::size_t i = 0; i < n; ++i) isPort.emplace(portAt(i), true);
        std::unordered_map<std::string_view, std::string_view> bound;
        do {
            std::size_t eq = field.find('=');
            if (eq == std::string_view::npos) {
                if (isIgnore(field)) {
                    instance.ignore = true;
                    // In a do-while loop, continue goes to the condition, which fetches the next
                    // field. "ignore" can therefore stand between bindings, though not before the
                    // first.
                    continue;
                }
                fail("mixed named and positional bindings in one instance");
            }
            // Only the first '=' splits the field, so "a=b=c" binds port a to net "b=c".
            std::string_view port = field.substr(0, eq);
            std::string_view net = field.substr(eq + 1);
            if (port.empty() || net.empty()) fail("malformed binding " + quoted(field));
            if (isPort.find(port) == isPort.end()) fail(defName + " has no port " + quoted(port));
            // emplace leaves an existing entry alone and returns false, which is how a second
            // binding of the same port is noticed.
            if (!bound.emplace(port, net).second) fail("port " + quoted(port) + " is bound twice");
        } while (fields.next(field));
        instance.nets.reserve(n);
        // Walks the ports instead of the bindings, which puts the nets in port order and finds any
        // port left out. With ports a and b, "b=n2 a=n1" is stored as n1, n2.
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& port = portAt(i);
            auto it = bound.find(port);
            if (it == bound.end()) fail("port " + quoted(port) + " of " + defName + " is not bound");
            instance.nets.emplace_back(it->second);
        }
    } else {
        // Positional bindings: exactly n nets, then optionally "ignore" and anything after it.
        std::size_t given = 0;
        // Stops after n nets, so "ignore" is a net name when it stands in one of the first n
        // places and a mark only after them.
        while (pending && given < n) {
            instance.nets.emplace_back(field);
            ++given;
            pending = fields.next(field);
        }
        if (pending) { // field n + 2
            if (isIgnore(field))
                instance.ignore = true;
            else
                given = n + 1 + fields.countRest();
        }
        // Catches too few nets as well as too many. A line ending in "ignore" keeps given equal to
        // n and passes.
        if (given != n)
            fail(defName + " has " + std::to_string(n) + (n == 1 ? " port, " : " ports, ") +
                 std::to_string(given) + " given");
    }
    body().instances.push_back(std::move(instance));
}

} // namespace

// The base class is initialized first, so buildWhat still sees the full arguments before they are
// moved into the members.
ParseError::ParseError(std::string message_, std::int32_t line_, std::string context_)
    : std::runtime_error(buildWhat(message_, line_, context_)), message(std::move(message_)), line(line_),
      context(std::move(context_)) {}

Netlist readText(std::string_view text) {
    // A leading byte order mark would otherwise become part of the first field and spoil its
    // keyword. Each call makes its own Parser, so nothing carries over between texts.
    return Parser().read(core::withoutByteOrderMark(text));
}

Netlist readStream(std::istream& in) {
    std::ostringstream buffer;
    // Copies everything from the stream's current position. A stream with nothing left gives an
    // empty text, which fails for want of a .circuit.
    buffer << in.rdbuf();
    return readText(buffer.str());
}

Netlist readFile(const std::string& path) {
    std::string text;
    try {
        text = core::readFile(path);
    } catch (const std::runtime_error& e) {
        throw ParseError("cannot open netlist file " + quoted(path) + core::reasonInParentheses(e), 0,
                         std::string());
    }
    // Parsing stays outside the try: ParseError is itself a runtime_error and would be caught
    // there and reported as a file that cannot be opened.
    return readText(text);
}

} // namespace morl::netlist
