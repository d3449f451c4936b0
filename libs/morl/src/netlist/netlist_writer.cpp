// The ".netlist" writer: column-aligned statements, built whole in memory before anything is handed out.
#include "morl/netlist/writer.h"

#include "core/files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace morl::netlist {

namespace {

// ---- columns ---------------------------------------------------------------------------------------

void spaces(std::string& out, std::size_t n) {
    out.append(n, ' ');
}

// Keywords shorter than 8 bytes fill 9 columns; longer ones get one space.
void keywordColumn(std::string& out, std::string_view keyword) {
    constexpr std::size_t width = 9;
    out += keyword;
    spaces(out, keyword.size() < width - 1 ? width - keyword.size() : 1);
}

// The text and at least one space, up to width + 1 bytes in all.
void textColumn(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    spaces(out, text.size() < width ? width + 1 - text.size() : 1);
}

void rightAligned(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) spaces(out, width - text.size());
    out += text;
}

void padded(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    if (text.size() < width) spaces(out, width - text.size());
}

// Ends the current line: trailing spaces go, one line feed comes.
void endLine(std::string& out) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
}

// ---- numbers and points
// ----------------------------------------------------------------------------------------

// A coordinate is written only when its text reads back as the same number. The reader accepts
// "+inf", "-nan" and the like, but "inf" (the text of plus infinity) reads as no number, and a NaN
// equals nothing, so such a netlist would not read back.
void requireReadableCoordinate(float value, const std::string& text) {
    float back;
    if (parseNumber(text, back) && back == value) return;
    throw WriteError("cannot write coordinate '" + text + "': it would not read back as the same number");
}

// The texts of a group of points (the points of all wires, or of all vias) and the widths they share.
struct PointTexts {
    std::vector<std::string> numbers; // x then y of each coordinate point, in order
    std::size_t xw = 0;               // widest x or y
    std::size_t pw = 0;               // widest point

    void add(const WirePoint& p) {
        if (p.isPinRef()) {
            pw = std::max(pw, p.device.size() + 1 + std::to_string(p.pin).size());
            return;
        }
        numbers.push_back(formatNumber(p.x));
        numbers.push_back(formatNumber(p.y));
        xw = std::max({xw, numbers[numbers.size() - 2].size(), numbers.back().size()});
    }
    void finish() {
        if (xw != 0) pw = std::max(pw, 2 * xw + 1);
    }
};

// Writes one point padded to the shared width; `next` walks PointTexts::numbers in step with add().
void writePoint(std::string& out, const WirePoint& p, const PointTexts& texts, std::size_t& next) {
    std::string text;
    if (p.isPinRef()) {
        requireValidName(p.device, "pin reference device");
        text = pinRefText(p.device, p.pin);
        if (looksLikeNumber(text))
            throw WriteError("cannot write pin reference '" + text + "': it would read back as a coordinate");
    } else {
        requireReadableCoordinate(p.x, texts.numbers[next]);
        requireReadableCoordinate(p.y, texts.numbers[next + 1]);
        rightAligned(text, texts.numbers[next], texts.xw);
        text += ' ';
        rightAligned(text, texts.numbers[next + 1], texts.xw);
        next += 2;
    }
    padded(out, text, texts.pw);
}

// A line whose first field starts with '.' is a directive to the reader, and a definition's name starts
// the lines of its instances: ".def .at" would make every instance read back as a placement. Every such
// name is refused, not only today's directives.
void requireNoDirective(const std::string& definition) {
    if (!definition.empty() && definition.front() == '.')
        throw WriteError("cannot write definition '" + definition +
                         "': a name starting with '.' reads back as a directive");
}

// ---- sections of a body ----------------------------------------------------------------------------

void writePorts(std::string& out, const std::string& indent, std::string_view keyword,
                const std::vector<std::string>& names, std::string_view description) {
    if (names.empty()) return;
    out += indent;
    keywordColumn(out, keyword);
    for (const std::string& name : names) {
        requireValidName(name, description);
        out += name;
        out += ' ';
    }
    endLine(out);
}

void writePulls(std::string& out, const std::string& indent, const Definition& body) {
    std::size_t kw = 0;
    for (const auto& [net, pull] : body.pulls) kw = std::max(kw, net.size());
    for (const auto& [net, pull] : body.pulls) {
        requireValidName(net, "node");
        out += indent;
        keywordColumn(out, ".node");
        textColumn(out, net, kw);
        if (pull.pullup) out += "pullup ";
        if (pull.pulldown) out += "pulldown ";
        endLine(out);
    }
}

// The reader binds an instance's nets to the ports its definition has when the line is read, and the
// writer puts every port list of a definition before its devices. An instance of the definition it
// stands in, read before some of that definition's ports, would therefore not read back; nor would any
// other instance whose net count is not its definition's port count.
void requireBindableNets(const Instance& instance, const Netlist& netlist) {
    const NamedDefinition* definition = netlist.findDefinition(instance.definition);
    if (definition == nullptr) return; // references are the reader's to judge
    const Definition& d = definition->body;
    const std::size_t ports = d.inputs.size() + d.outputs.size() + d.io.size();
    if (instance.nets.size() == ports) return;
    throw WriteError("cannot write instance '" + instance.name + "': '" + definition->name + "' has " +
                     std::to_string(ports) + (ports == 1 ? " port, " : " ports, ") +
                     std::to_string(instance.nets.size()) + " given");
}

void writeDevices(std::string& out, const std::string& indent, const Definition& body,
                  const Netlist& netlist) {
    if (body.transistors.empty() && body.instances.empty()) return;
    endLine(out);
    std::size_t kw = 0, nw = 0, gw = 0, c1w = 0, c2w = 0;
    for (const Transistor& t : body.transistors) {
        kw = std::max(kw, transistorKindName(t.kind).size());
        nw = std::max(nw, t.name.size());
        gw = std::max(gw, t.gate.size());
        c1w = std::max(c1w, t.c1.size());
        c2w = std::max(c2w, t.c2.size());
    }
    for (const Instance& i : body.instances) {
        kw = std::max(kw, i.definition.size());
        nw = std::max(nw, i.name.size());
    }
    for (const Transistor& t : body.transistors) {
        requireValidName(t.name, "transistor name");
        requireValidName(t.gate, "gate node");
        requireValidName(t.c1, "channel node");
        requireValidName(t.c2, "channel node");
        out += indent;
        textColumn(out, transistorKindName(t.kind), kw);
        textColumn(out, t.name, nw);
        textColumn(out, t.gate, gw);
        textColumn(out, t.c1, c1w);
        textColumn(out, t.c2, c2w);
        if (t.ignore) out += "ignore";
        endLine(out);
    }
    for (const Instance& i : body.instances) {
        requireValidName(i.name, "instance name");
        requireValidName(i.definition, "definition name");
        requireNoDirective(i.definition);
        requireBindableNets(i, netlist);
        out += indent;
        textColumn(out, i.definition, kw);
        textColumn(out, i.name, nw);
        for (const std::string& net : i.nets) requireValidName(net, "bound net");
        // The reader takes a line whose first net holds '=' for named bindings: then it is one.
        if (!i.nets.empty() && i.nets.front().find('=') != std::string::npos) {
            const NamedDefinition* definition = netlist.findDefinition(i.definition);
            if (definition == nullptr || !bindsByName(i, definition->body))
                throw WriteError("cannot write bound net '" + i.nets.front() +
                                 "': as the first net of instance '" + i.name +
                                 "' it would read back as a named binding");
            const std::vector<std::string> ports = definition->body.ports();
            std::set<std::string_view> bound;
            for (std::size_t k = 0; k < ports.size(); ++k) {
                if (!bound.insert(ports[k]).second) continue;
                out += ports[k];
                out += '=';
                out += i.nets[k];
                out += ' ';
            }
        } else {
            for (const std::string& net : i.nets) {
                out += net;
                out += ' ';
            }
        }
        if (i.ignore) out += "ignore";
        endLine(out);
    }
}

template <typename Entry>
void writePlacement(std::string& out, const std::string& indent, std::string_view keyword,
                    const std::string& name, std::string_view description, const Entry& e,
                    const std::string& x, const std::string& y, std::size_t nw, std::size_t xw) {
    requireValidName(name, description);
    requireReadableCoordinate(e.x, x);
    requireReadableCoordinate(e.y, y);
    out += indent;
    keywordColumn(out, keyword);
    textColumn(out, name, nw);
    rightAligned(out, x, xw);
    out += ' ';
    rightAligned(out, y, xw);
    if (e.rotation != 0) {
        out += "  ";
        out += rotationName(e.rotation);
    }
    endLine(out);
}

void writePlacements(std::string& out, const std::string& indent, const Layout& layout) {
    if (layout.placements.empty() && layout.pins.empty()) return;
    endLine(out);
    std::vector<std::string> numbers; // x and y of every placement, then of every pin placement
    numbers.reserve(2 * (layout.placements.size() + layout.pins.size()));
    std::size_t nw = 0;
    for (const Placement& p : layout.placements) {
        nw = std::max(nw, p.device.size());
        numbers.push_back(formatNumber(p.x));
        numbers.push_back(formatNumber(p.y));
    }
    for (const PinPlacement& p : layout.pins) {
        nw = std::max(nw, p.node.size());
        numbers.push_back(formatNumber(p.x));
        numbers.push_back(formatNumber(p.y));
    }
    std::size_t xw = 0;
    for (const std::string& n : numbers) xw = std::max(xw, n.size());
    std::size_t next = 0;
    for (const Placement& p : layout.placements) {
        writePlacement(out, indent, ".at", p.device, "placed device", p, numbers[next], numbers[next + 1], nw,
                       xw);
        next += 2;
    }
    for (const PinPlacement& p : layout.pins) {
        writePlacement(out, indent, ".pin", p.node, "placed port node", p, numbers[next], numbers[next + 1],
                       nw, xw);
        next += 2;
    }
}

void writeWires(std::string& out, const std::string& indent, const Layout& layout) {
    if (layout.wires.empty() && layout.vias.empty()) return;
    endLine(out);
    std::size_t nw = 0, lw = 0;
    PointTexts texts;
    for (const Wire& w : layout.wires) {
        nw = std::max(nw, w.net.size());
        lw = std::max(lw, w.layer.size());
        for (const WirePoint& p : w.points) texts.add(p);
    }
    texts.finish();
    std::size_t next = 0;
    for (const Wire& w : layout.wires) {
        requireValidName(w.net, "wired net");
        out += indent;
        keywordColumn(out, ".wire");
        textColumn(out, w.net, nw);
        if (lw != 0) {
            if (!w.layer.empty()) {
                requireValidName(w.layer, "wire layer");
                // The reader takes a field that reads as a point for the first point, not a layer.
                if (looksLikeNumber(w.layer) || w.layer.find('.') != std::string::npos)
                    throw WriteError("cannot write layer name '" + w.layer +
                                     "': it would read back as a point");
            }
            textColumn(out, w.layer, lw);
        }
        for (std::size_t i = 0; i < w.points.size(); ++i) {
            if (i != 0) out += "  ";
            writePoint(out, w.points[i], texts, next);
        }
        endLine(out);
    }
}

void writeVias(std::string& out, const std::string& indent, const Layout& layout) {
    if (layout.vias.empty()) return;
    endLine(out);
    std::size_t nw = 0;
    PointTexts texts;
    for (const Via& v : layout.vias) {
        nw = std::max(nw, v.net.size());
        texts.add(v.point);
    }
    texts.finish();
    std::size_t next = 0;
    for (const Via& v : layout.vias) {
        requireValidName(v.net, "via net");
        out += indent;
        keywordColumn(out, ".via");
        textColumn(out, v.net, nw);
        writePoint(out, v.point, texts, next);
        endLine(out);
    }
}

void writeBody(std::string& out, const std::string& indent, const Definition& body, const Netlist& netlist) {
    writePorts(out, indent, ".inputs", body.inputs, "input node");
    writePorts(out, indent, ".outputs", body.outputs, "output node");
    writePorts(out, indent, ".io", body.io, "io node");
    writePulls(out, indent, body);
    writeDevices(out, indent, body, netlist);
    writePlacements(out, indent, body.layout);
    writeWires(out, indent, body.layout);
    writeVias(out, indent, body.layout);
}

} // namespace

bool bindsByName(const Instance& instance, const Definition& definition) {
    const std::vector<std::string> ports = definition.ports();
    if (ports.size() != instance.nets.size()) return false;
    std::map<std::string_view, std::string_view> bound;
    for (std::size_t k = 0; k < ports.size(); ++k) {
        if (ports[k].find('=') != std::string::npos) return false;
        const auto [at, added] = bound.emplace(ports[k], instance.nets[k]);
        if (!added && at->second != instance.nets[k]) return false;
    }
    return true;
}

bool isValidName(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == '#')
            return false;
        if (c == '/' && i + 1 < name.size() && name[i + 1] == '/') return false;
    }
    return true;
}

void requireValidName(std::string_view name, std::string_view description) {
    if (isValidName(name)) return;
    std::string text = "cannot write ";
    text += description;
    text += " '";
    text += name;
    text += "': ";
    text +=
        name.empty() ? "a name may not be empty" : "a name may not contain whitespace or a comment marker";
    throw WriteError(text);
}

std::string writeText(const Netlist& netlist) {
    std::string out;
    requireValidName(netlist.circuitName, "circuit name");
    keywordColumn(out, ".circuit");
    out += netlist.circuitName;
    endLine(out);
    const std::string indent(4, ' ');
    for (const NamedDefinition& def : netlist.definitions) {
        requireValidName(def.name, "definition name");
        requireNoDirective(def.name);
        endLine(out);
        out += ".def ";
        out += def.name;
        endLine(out);
        writeBody(out, indent, def.body, netlist);
        out += ".end";
        endLine(out);
    }
    if (!netlist.definitions.empty()) endLine(out);
    writeBody(out, std::string(), netlist.top, netlist);
    return out;
}

void writeStream(std::ostream& out, const Netlist& netlist) {
    out << writeText(netlist);
}

void writeFile(const Netlist& netlist, const std::string& path) {
    const std::string text = writeText(netlist);
    // core::writeFile only opens a temporary beside the target and renames it over the target, so a
    // failure at any step leaves the old file as it was.
    try {
        core::writeFile(path, text);
    } catch (const std::runtime_error& e) {
        static constexpr std::string_view openFailure = "cannot open file for writing";
        if (std::string_view(e.what()).substr(0, openFailure.size()) == openFailure)
            throw WriteError("cannot open netlist file '" + path + "' for writing");
        throw WriteError("failed to write netlist file '" + path + "'");
    }
}

} // namespace morl::netlist
