// The component type library: reading component and mesh files, the orientation transform, and the
// table of every kind in its eight orientations.
#include "editor/component_table.h"

#include "core/files.h"
#include "core/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace editor {

namespace {

// File name of each kind, by ComponentType value; empty for the kinds without a symbol.
constexpr std::array<const char*, componentTypeCount> kindFiles = {
    "", "input", "output", "nmos", "pmos", "gnd", "vcc", "gnd_r", "vcc_r", "", "io"};

// Point numbers are stored in 16 bits.
constexpr std::size_t maxPointNumber = std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1;

// A carriage return counts as blank because mesh files are opened in binary mode, so lines ending
// in CRLF split into the same fields as lines ending in LF.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The blank-separated fields of a line after its first non-blank character.
std::vector<std::string_view> fieldsAfterTag(std::string_view line, std::size_t tag) {
    // The fields are views into the caller's line and stay valid only while that string is
    // unchanged. Just the one tag character is skipped, so "v1 2" gives "1" and "2".
    std::vector<std::string_view> fields;
    std::size_t i = tag + 1;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // Blanks at the end of the line leave i equal to start, which must not add an empty field.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Raised for a malformed record by helpers that know neither the path nor the line.
// ShapeMesh::loadFile catches this type alone and rethrows it with both added.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// from_chars takes no leading plus, so one is removed first. It stops at the first character it
// can't use, so "1.5x" is refused by the check on end, and it accepts "inf" and "nan", which
// isfinite refuses.
float parseCoordinate(std::string_view field) {
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
        throw RecordError("'" + std::string(field) + "' is not a finite number");
    }
    return value;
}

// Accepts 1 to 65536, so that the number less one fits the 16-bit index. A form such as "3/1" is
// refused because parsing stops at the slash.
std::size_t parsePointNumber(std::string_view field) {
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || end != field.data() + field.size()) {
        throw RecordError("'" + std::string(field) + "' is not a point number");
    }
    if (value == 0) throw RecordError("point numbers start at 1");
    if (value > maxPointNumber) throw RecordError("point number " + std::string(field) + " is too large");
    return value;
}

// Must run before the fields are indexed. Only a shortage is an error: further fields pass and are
// ignored, so "f 1 2 3 4" yields the single triangle 1, 2, 3.
void requireFields(const std::vector<std::string_view>& fields, std::size_t count, const char* record) {
    if (fields.size() < count) {
        throw RecordError(std::string("a '") + record + "' record needs " + std::to_string(count) +
                          " numbers");
    }
}

} // namespace

// Records are appended to what the mesh already holds, so the caller passes a new mesh. A throw
// leaves the records read so far in it.
void ShapeMesh::loadFile(const std::string& path) {
    // On Linux a folder opens for reading; it is no mesh either.
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) throw std::runtime_error(path + " not exists");

    // Point numbers are checked once the whole file is read, so records may precede their points.
    struct Reference {
        std::size_t line;
        std::size_t number;
    };
    std::vector<Reference> references;

    std::string text;
    std::size_t lineNumber = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        std::size_t tag = 0;
        while (tag < text.size() && isBlank(text[tag])) ++tag;
        if (tag == text.size()) continue;
        const char kind = text[tag];
        // The first non-blank character alone decides the record; lines starting with anything
        // else, such as "#" or "o", are skipped.
        if (kind != 'v' && kind != 'l' && kind != 'f') continue;
        try {
            const std::vector<std::string_view> fields = fieldsAfterTag(text, tag);
            if (kind == 'v') {
                requireFields(fields, 2, "v");
                const float x = parseCoordinate(fields[0]);
                const float second = parseCoordinate(fields[1]);
                // With three coordinates the first and third are kept, so "v 1 2 3" becomes (1,
                // 3). The second is parsed all the same and must be a finite number.
                points.push_back(fields.size() >= 3 ? core::Vec2{x, parseCoordinate(fields[2])}
                                                    : core::Vec2{x, second});
            } else if (kind == 'l') {
                requireFields(fields, 2, "l");
                const std::size_t a = parsePointNumber(fields[0]), b = parsePointNumber(fields[1]);
                references.push_back({lineNumber, a});
                references.push_back({lineNumber, b});
                // The file counts points from 1 and the mesh from 0. The casts lose nothing, as
                // parsePointNumber lets through at most 65536, which is stored as 65535.
                lines.emplace_back(static_cast<std::uint16_t>(a - 1), static_cast<std::uint16_t>(b - 1));
            } else {
                requireFields(fields, 3, "f");
                const std::size_t a = parsePointNumber(fields[0]), b = parsePointNumber(fields[1]),
                                  c = parsePointNumber(fields[2]);
                for (const std::size_t n : {a, b, c}) references.push_back({lineNumber, n});
                triangles.push_back({static_cast<std::uint16_t>(a - 1), static_cast<std::uint16_t>(b - 1),
                                     static_cast<std::uint16_t>(c - 1)});
            }
        } catch (const RecordError& e) {
            throw std::runtime_error(path + ": line " + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    // The loop ends the same way at the end of the file and on a failed read; without this test a
    // truncated mesh would be accepted.
    if (in.bad()) throw std::runtime_error(path + ": read error");

    // The renderer indexes the points with these numbers: none may lie past them.
    const std::size_t available = points.size();
    for (const Reference& r : references) {
        if (r.number > available) {
            throw std::runtime_error(path + ": line " + std::to_string(r.line) + ": point " +
                                     std::to_string(r.number) + " does not exist (the mesh has " +
                                     std::to_string(available) + " points)");
        }
    }
    if (points.empty() && lines.empty() && triangles.empty()) {
        throw std::runtime_error("Shape is empty (" + path + ")");
    }
}

// Replaces the shapes, inputs and outputs, but leaves the box and the pins alone;
// ComponentTable::load derives those afterwards. Mesh names are taken relative to the folder of
// the description file.
void ComponentShape::loadFile(const std::string& path) {
    shapes.clear();
    inputs.clear();
    outputs.clear();
    const core::Json doc = core::Json::parseFile(path);
    const std::string folder = core::directoryPart(path);
    static constexpr const char* levelKeys[3] = {"high_lod", "medium_lod", "low_lod"};
    for (const core::Json& part : doc.get("shapes")) {
        LodShape lod;
        for (std::size_t level = 0; level < lod.size(); ++level) {
            lod[level].loadFile(folder + part.get(levelKeys[level]).asString(""));
        }
        // Added only once all three levels have loaded, so shapes never holds a partly read part.
        shapes.push_back(std::move(lod));
    }
    for (const core::Json& p : doc.get("inputs"))
        inputs.push_back({p.at(0).asFloat(0.0f), p.at(1).asFloat(0.0f)});
    for (const core::Json& p : doc.get("outputs"))
        outputs.push_back({p.at(0).asFloat(0.0f), p.at(1).asFloat(0.0f)});
}

// Bit 4 mirrors x, then the low two bits give the quarter turns. The order matters: for transfo 5,
// (2, 1) is mirrored to (-2, 1) and turned to (-1, -2), while turning first would give (1, 2).
core::Vec2 orientPoint(core::Vec2 p, std::uint8_t transfo) {
    if (transfo & 4) p.x = -p.x;
    switch (transfo & 3) {
    case 1:
        return {-p.y, p.x};
    case 2:
        return {-p.x, -p.y};
    case 3:
        return {p.y, -p.x};
    default:
        return p;
    }
}

// Lines and triangles refer to points by index, so moving the points is enough. Neither the box
// nor the pins are carried over; the caller has to set them.
ComponentShape ComponentShape::transformed(std::uint8_t transfo) const {
    ComponentShape result;
    result.shapes = shapes;
    for (LodShape& lod : result.shapes) {
        for (ShapeMesh& mesh : lod) {
            for (core::Vec2& p : mesh.points) p = orientPoint(p, transfo);
        }
    }
    for (const core::Vec2& p : inputs) result.inputs.push_back(orientPoint(p, transfo));
    for (const core::Vec2& p : outputs) result.outputs.push_back(orientPoint(p, transfo));
    return result;
}

std::pair<core::Vec2, core::Vec2> pointsBox(const std::vector<core::Vec2>& points) {
    // Both corners start from the default Vec2 and not from the first point, so that value takes
    // part in the box and is the whole result for an empty list.
    core::Vec2 min, max;
    for (const core::Vec2& p : points) {
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
    }
    return {min, max};
}

namespace {

// The box comes from the first level of the first shape only; other parts and levels don't widen
// it.
void setBox(ComponentShape& shape, const std::string& path) {
    if (shape.shapes.empty()) throw std::out_of_range("ComponentTable: no shape in " + path);
    std::tie(shape.boxMin, shape.boxMax) = pointsBox(shape.shapes[0][0].points);
}

} // namespace

// Reads each kind once into orientation 0 and derives the others from it. The name is appended to
// dir directly, so dir must end with a separator.
void ComponentTable::load(const std::string& dir) {
    entries.resize(componentTypeCount);
    for (std::size_t kind = 0; kind < componentTypeCount; ++kind) {
        const std::string name = kindFiles[kind];
        if (name.empty()) continue;
        const std::string path = dir + name + ".json";
        if (!core::fileExists(path)) throw std::runtime_error("ComponentTable: File not exists: " + path);

        std::array<ComponentShape, orientationCount>& entry = entries[kind];
        ComponentShape& base = entry[0];
        base.loadFile(path);
        base.pins.clear();
        // Inputs come before outputs in the pin list, marked 0 and 1. With two inputs and one
        // output, pins 0 and 1 are inputs and pin 2 is the output.
        for (const core::Vec2& p : base.inputs) base.pins.push_back({p, 0});
        for (const core::Vec2& p : base.outputs) base.pins.push_back({p, 1});
        setBox(base, path);
        for (std::uint8_t t = 1; t < orientationCount; ++t) {
            entry[t] = base.transformed(t);
            // Measured again from the turned points, since turned corners are no longer the
            // minimum and maximum: a quarter turn takes (0, 0) and (2, 1) to (0, 0) and (-1, 2).
            setBox(entry[t], path);
            // Each orientation starts from the unturned pins, because turning those of the
            // previous one would add up the transforms. The pin order stays the same in all
            // orientations.
            entry[t].pins = base.pins;
            for (ComponentPin& pin : entry[t].pins) pin.pos = orientPoint(pin.pos, t);
        }
    }
}

// Throws for every type until load has run. A kind without a file passes the check and gives an
// empty shape. The reference points into the table, and a later load overwrites what it refers to.
const ComponentShape& ComponentTable::shape(ComponentType type, std::uint8_t transfo) const {
    const auto kind = static_cast<std::uint32_t>(type);
    if (kind >= entries.size() || transfo >= orientationCount) {
        throw std::out_of_range("ComponentTable: no shape for type " + std::to_string(kind) + ", transfo " +
                                std::to_string(transfo));
    }
    return entries[kind][transfo];
}

} // namespace editor
