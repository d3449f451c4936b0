// The component type library: mesh and component files, the orientation transform, the table's
// errors, and the library the program ships (its pin offsets, and its symbols against a golden picture).
#include "editor/component_table.h"

#include "core/files.h"
#include "core/image.h"
#include "core/json.h"

#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using core::Vec2;
using editor::ComponentShape;
using editor::ComponentTable;
using editor::ComponentType;
using editor::ShapeMesh;

// Writes small .obj and .json files to temporary folders, loads them through ShapeMesh::loadFile
// or ComponentTable::load, and compares the parsed values or the exact exception text. Library
// lays down a complete valid folder; a test overwrites or removes files in it first and calls
// load() afterwards, since the table reflects what is on disk at that moment. The ShippedLibrary
// tests instead share one constant table that shipped() loads from the repository on first use.
// One of them checks its pins and symbol extents as numbers, the other rasterises the symbols and
// compares the pixels with a stored PNG.
const std::string repoRoot = QUORREL_REPO_ROOT;

// The message of the exception of type E that `f` throws; a test failure when it throws nothing.
template <typename E>
std::string thrownText(const std::function<void()>& f) {
    // Catches E and types derived from it; an exception of another type passes through to the test
    // framework, so a case also fails when the error has the wrong type.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    // ADD_FAILURE records the failure without leaving the function, so the caller still gets an
    // empty string to compare and a loop over cases goes on to the next one.
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// Goes through a real file because loadFile takes a path. The caller owns the folder, and the mesh
// is returned by value, so it does not depend on the file afterwards.
ShapeMesh meshFrom(const test_support::TempDir& dir, const std::string& text) {
    core::writeFile(dir.file("m.obj"), text);
    ShapeMesh mesh;
    mesh.loadFile(dir.file("m.obj"));
    return mesh;
}

TEST(ShapeMesh, ReadsPointsLinesAndTriangles) {
    const test_support::TempDir dir;
    const ShapeMesh m = meshFrom(dir, "# a comment\n"
                                      "o name\n"
                                      "v 1 5 2\n"
                                      "  v 3 4\r\n"
                                      "\tv -0.5 9 +1.25 7\n"
                                      "v 1e1 0 -2\n"
                                      "\n"
                                      "l 1 2\n"
                                      "l 4 3 2 1\n"
                                      "f 3 1 2\n"
                                      "f 1 2 3 4\n"
                                      "g group\n");
    // With three or more numbers the first and third become x and y, so "v 1 5 2" gives (1, 2) and
    // a fourth number is ignored; with just two, both are used. Leading blanks, a carriage return,
    // a plus sign and an exponent are all accepted.
    EXPECT_EQ(m.points, (std::vector<Vec2>{{1, 2}, {3, 4}, {-0.5f, 1.25f}, {10, -2}}));
    using Line = std::pair<std::uint16_t, std::uint16_t>;
    // File numbers start at 1 and stored indices at 0. Only the first two numbers of a record
    // count: "l 4 3 2 1" gives the single line {3, 2}, not a chain of three.
    EXPECT_EQ(m.lines, (std::vector<Line>{{0, 1}, {3, 2}}));
    using Triangle = std::array<std::uint16_t, 3>;
    // Corner order is kept as written, and "f 1 2 3 4" yields just {0, 1, 2}: a fourth corner does
    // not add a second triangle.
    EXPECT_EQ(m.triangles, (std::vector<Triangle>{{2, 0, 1}, {0, 1, 2}}));

    ShapeMesh appended = m; // a second file appends
    core::writeFile(dir.file("more.obj"), "v 7 0 8\n");
    appended.loadFile(dir.file("more.obj"));
    // Four points from the first file plus one from the second. The second file holds no lines or
    // triangles, which is accepted.
    EXPECT_EQ(appended.points.size(), 5u);
    EXPECT_EQ(appended.points.back(), Vec2(7, 8));
}

TEST(ShapeMesh, BadFilesFailWithTheirPathAndLine) {
    const test_support::TempDir dir;
    const std::string m = dir.file("m.obj");
    struct Case {
        const char* text;
        std::string message;
    };
    // Point references are checked against the whole file: in the case with "l 1 2" ahead of the
    // only "v", the message blames point 2 and already counts the later point, so a record may
    // precede its points. Indices are stored in 16 bits, which 70000 exceeds, and 1e99 is beyond
    // the range of a float coordinate.
    const Case cases[] = {
        {"# only\n# comments\n\n", "Shape is empty (" + m + ")"},
        {"v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nl 1 9\n",
         m + ": line 5: point 9 does not exist (the mesh has 4 points)"},
        {"l 1 2\nv 0 0 0\n", m + ": line 1: point 2 does not exist (the mesh has 1 points)"},
        {"v 0 0 0\nl 0 1\n", m + ": line 2: point numbers start at 1"},
        {"v 0 0 0\nf 1 1\n", m + ": line 2: a 'f' record needs 3 numbers"},
        {"v 0 0 0\nl 1 x\n", m + ": line 2: 'x' is not a point number"},
        {"v 0 0 0\nl 1 -1\n", m + ": line 2: '-1' is not a point number"},
        {"v 0 0 0\nl 1 70000\n", m + ": line 2: point number 70000 is too large"},
        {"v 1 a 2\n", m + ": line 1: 'a' is not a finite number"},
        {"v 1\n", m + ": line 1: a 'v' record needs 2 numbers"},
        {"v nan 0 1\n", m + ": line 1: 'nan' is not a finite number"},
        {"v 1 0 1e99\n", m + ": line 1: '1e99' is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        core::writeFile(m, c.text);
        // A new mesh for each case, because loadFile appends: points carried over from another
        // case could change the counts in the messages or make a missing point exist.
        ShapeMesh mesh;
        EXPECT_EQ(thrownText<std::runtime_error>([&] { mesh.loadFile(m); }), c.message);
    }
    ShapeMesh mesh;
    EXPECT_EQ(thrownText<std::runtime_error>([&] { mesh.loadFile(dir.file("missing.obj")); }),
              dir.file("missing.obj") + " not exists");
    const std::string folder = dir.path().string() + "/";
    // A path that names a directory is reported like a missing file. The "missing level key" case
    // in LoadFailures ends in this same message.
    EXPECT_EQ(thrownText<std::runtime_error>([&] { mesh.loadFile(folder); }), folder + " not exists");
}

// Orientations 0 to 3 are quarter turns and 4 to 7 are the mirror followed by t - 4 quarter turns.
// Comparisons are exact on purpose: a result off by a rounding error would put pins off the whole
// positions that the scaled check demands.
TEST(ComponentTable, OrientationTransformIsExact) {
    const Vec2 expected[8] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (std::uint8_t t = 0; t < 8; ++t) {
        SCOPED_TRACE(static_cast<int>(t));
        EXPECT_EQ(editor::orientPoint({1, 0}, t), expected[t]);
        // A pin three units out lands on a whole drawing position at scale 32.
        const Vec2 p = editor::orientPoint({3, -1}, t) * 32.0f;
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, std::round(p.y));
        // (3, -1) scales to 96 and 32. Turning and mirroring only swap the coordinates or change
        // their signs, so the absolute values add up to 128 in each orientation.
        EXPECT_EQ(std::abs(p.x) + std::abs(p.y), 128.0f);
    }
    EXPECT_EQ(editor::orientPoint({2, 5}, 1), Vec2(-5, 2)) << "a quarter turn maps (0, 1) to (-1, 0)";
    EXPECT_EQ(editor::orientPoint({2, 5}, 4), Vec2(-2, 5)) << "the mirror negates x";
    EXPECT_EQ(editor::orientPoint({2, 5}, 5), Vec2(-5, -2)) << "mirror first, then turn";
}

TEST(ComponentTable, PointsBoxHoldsTheOrigin) {
    // The points alone would span (2, 1) to (5, 3); the origin pulls the minimum down to (0, 0).
    EXPECT_EQ(editor::pointsBox({{2, 3}, {5, 1}}), std::make_pair(Vec2(0, 0), Vec2(5, 3)));
    // Here the origin matters on the other side: the largest x among the points is -1, and the box
    // still reaches 0.
    EXPECT_EQ(editor::pointsBox({{-2, -3}, {-1, 4}}), std::make_pair(Vec2(-2, -3), Vec2(0, 4)));
    // With no points, the origin alone leaves a box of zero size.
    EXPECT_EQ(editor::pointsBox({}), std::make_pair(Vec2(0, 0), Vec2(0, 0)));
}

// A library folder whose nine kinds are each a one-line symbol with one pin, for the failure cases.
struct Library {
    test_support::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order. The trailing slash is needed because file names are appended directly.
    std::string folder = dir.path().string() + "/";

    Library() {
        core::writeFile(folder + "line.obj", "v 0 0 0\nv 2 0 1\nl 1 2\n");
        for (const char* kind : {"input", "output", "nmos", "pmos", "gnd", "vcc", "gnd_r", "vcc_r", "io"}) {
            writeKind(kind,
                      R"({"shapes":[{"high_lod":"line.obj","medium_lod":"line.obj","low_lod":"line.obj"}],
                               "inputs":[[1,0]]})");
        }
    }
    // Replaces the file the constructor wrote for that kind, so a test changes one kind and leaves
    // the other eight valid.
    void writeKind(const std::string& kind, const std::string& json) const {
        core::writeFile(folder + kind + ".json", json);
    }
    ComponentTable load() const {
        ComponentTable table;
        table.load(folder);
        return table;
    }
};

TEST(ComponentTable, ComponentFilesGiveShapesPinsAndBoxes) {
    const Library lib;
    core::writeFile(lib.folder + "gate.obj", "v 2 0 1\nv 3 0 4\nl 1 2\n");
    lib.writeKind("nmos", R"({"shapes":[{"high_lod":"gate.obj","medium_lod":"line.obj","low_lod":"line.obj"},
                                         {"high_lod":"line.obj","medium_lod":"line.obj","low_lod":"line.obj"}],
                               "inputs":[[-1,0],[3]], "outputs":[[1,1]], "other":true})");
    const ComponentTable table = lib.load();
    // Nine kinds come from files; Wire and Group have none but still take an entry each, which
    // makes eleven.
    ASSERT_EQ(table.entries.size(), 11u);
    const ComponentShape& s0 = table.shape(ComponentType::Nmos, 0);
    ASSERT_EQ(s0.shapes.size(), 2u);
    // The first index is the shape, the second the detail level: 0 is high_lod, read from
    // gate.obj, and 1 is medium_lod, read from line.obj.
    EXPECT_EQ(s0.shapes[0][0].points, (std::vector<Vec2>{{2, 1}, {3, 4}}));
    EXPECT_EQ(s0.shapes[0][1].points, (std::vector<Vec2>{{0, 0}, {2, 1}}));
    EXPECT_EQ(s0.inputs, (std::vector<Vec2>{{-1, 0}, {3, 0}})) << "[3] reads as (3, 0)";
    ASSERT_EQ(s0.pins.size(), 3u);
    // pins lists the inputs first, as kind 0, then the outputs, as kind 1, each in file order. The
    // unknown key "other" is ignored.
    const std::uint32_t kinds[3] = {0, 0, 1};
    const Vec2 positions[3] = {{-1, 0}, {3, 0}, {1, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s0.pins[i].kind, kinds[i]) << i;
        EXPECT_EQ(s0.pins[i].pos, positions[i]) << i;
    }
    // The pin at (-1, 0) lies outside this box: the box comes from the symbol's points and the
    // origin, not from the pins.
    EXPECT_EQ(s0.boxMin, Vec2(0, 0)) << "the box starts at the origin";
    EXPECT_EQ(s0.boxMax, Vec2(3, 4));

    // Orientation 1: every point and pin turned, the box from its own first shape.
    const ComponentShape& s1 = table.shape(ComponentType::Nmos, 1);
    // A quarter turn takes (x, y) to (-y, x), so (2, 1) becomes (-1, 2) and (3, 4) becomes (-4,
    // 3).
    EXPECT_EQ(s1.shapes[0][0].points, (std::vector<Vec2>{{-1, 2}, {-4, 3}}));
    EXPECT_EQ(s1.pins[2].pos, Vec2(-1, 1));
    EXPECT_EQ(s1.pins[2].kind, 1u);
    EXPECT_EQ(s1.outputs, (std::vector<Vec2>{{-1, 1}}));
    EXPECT_EQ(s1.boxMin, Vec2(-4, 0));
    EXPECT_EQ(s1.boxMax, Vec2(0, 3));
    const ComponentShape& s6 = table.shape(ComponentType::Nmos, 6); // mirrored, half turn
    // The mirror takes (-1, 0) to (1, 0) and the half turn takes it back, so this pin ends where
    // it began; the mesh point below shows the combined effect, a negated y.
    EXPECT_EQ(s6.pins[0].pos, Vec2(-1, 0));
    EXPECT_EQ(s6.shapes[0][0].points[1], Vec2(3, -4));

    for (const ComponentType kind : {ComponentType::Wire, ComponentType::Group}) {
        for (std::uint8_t t = 0; t < 8; ++t) {
            EXPECT_TRUE(table.shape(kind, t).shapes.empty());
            EXPECT_TRUE(table.shape(kind, t).pins.empty());
        }
    }
    // Kinds run from 0 to 10 and orientations from 0 to 7, so each call is one past the end and
    // must throw.
    EXPECT_THROW(table.shape(static_cast<ComponentType>(11), 0), std::out_of_range);
    EXPECT_THROW(table.shape(ComponentType::Gnd, 8), std::out_of_range);
}

TEST(ComponentTable, LoadFailures) {
    struct Case {
        const char* what;
        std::function<void(const Library&)> breakIt;
        // A function rather than a fixed string, because the expected text contains the temporary
        // folder of the case's own Library.
        std::function<std::string(const Library&)> message;
    };
    const Case runtimeCases[] = {
        {"missing component file", [](const Library& l) { std::filesystem::remove(l.folder + "io.json"); },
         [](const Library& l) { return "ComponentTable: File not exists: " + l.folder + "io.json"; }},
        {"missing mesh", [](const Library& l) { std::filesystem::remove(l.folder + "line.obj"); },
         [](const Library& l) { return l.folder + "line.obj not exists"; }},
        {"missing level key",
         [](const Library& l) {
             // medium_lod is left out. The error then names the bare folder instead of the key or
             // the json file.
             l.writeKind("vcc", R"({"shapes":[{"high_lod":"line.obj","low_lod":"line.obj"}]})");
         },
         [](const Library& l) { return l.folder + " not exists"; }},
        {"mesh with only comments",
         [](const Library& l) { core::writeFile(l.folder + "line.obj", "# nothing\n"); },
         [](const Library& l) { return "Shape is empty (" + l.folder + "line.obj)"; }},
        {"line past the points",
         [](const Library& l) { core::writeFile(l.folder + "line.obj", "v 0 0 0\nl 1 2\n"); },
         [](const Library& l) {
             return l.folder + "line.obj: line 2: point 2 does not exist (the mesh has 1 points)";
         }},
    };
    for (const Case& c : runtimeCases) {
        SCOPED_TRACE(c.what);
        const Library lib;
        c.breakIt(lib);
        EXPECT_EQ(thrownText<std::runtime_error>([&] { lib.load(); }), c.message(lib));
    }
    {
        const Library lib;
        lib.writeKind("gnd", R"({"inputs":[[1,0]]})");
        // Kept out of the table above because std::out_of_range derives from std::logic_error, so
        // a handler for std::runtime_error would not catch it.
        EXPECT_EQ(thrownText<std::out_of_range>([&] { lib.load(); }),
                  "ComponentTable: no shape in " + lib.folder + "gnd.json");
    }
    {
        const Library lib;
        lib.writeKind("pmos", "{\"shapes\": [");
        const std::string text = thrownText<core::json::error>([&] { lib.load(); });
        // rfind with position 0 can match only at the start, so this tests a prefix: the file's
        // path must lead, while the parser's own wording after it stays free to change.
        EXPECT_EQ(text.rfind(lib.folder + "pmos.json: ", 0), 0u) << text;
    }
}

// ---- The shipped library ---------------------------------------------------------------------------

const ComponentTable& shipped() {
    // Initialised on the first call and reused by both tests. If load throws, the static stays
    // uninitialised and the next call tries again.
    static const ComponentTable table = [] {
        ComponentTable t;
        // The folder is joined without a separator, so QUORREL_REPO_ROOT has to end in a slash.
        t.load(repoRoot + "assets/vector/");
        return t;
    }();
    return table;
}

TEST(ShippedLibrary, PinsWhereOtherPartsExpectThem) {
    const ComponentTable& table = shipped();
    struct Case {
        ComponentType kind;
        std::vector<Vec2> pins;
    };
    const Case cases[] = {
        {ComponentType::Nmos, {{-1, 0}, {1, 1}, {1, -1}}},
        {ComponentType::Pmos, {{-1, 0}, {1, 1}, {1, -1}}},
        {ComponentType::Gnd, {{1, 0}}},
        {ComponentType::Vcc, {{1, 0}}},
        {ComponentType::GndR, {{1, 0}}},
        {ComponentType::VccR, {{1, 0}}},
        {ComponentType::Input, {{1, 0}}},
        {ComponentType::Output, {{1, 0}}},
        {ComponentType::IO, {{1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(editor::componentTypeName(c.kind));
        const ComponentShape& s = table.shape(c.kind, 0);
        std::vector<Vec2> pins;
        for (const auto& p : s.pins) pins.push_back(p.pos);
        // Order counts as well as position, since pins are addressed by index: the circuit fixture
        // joins pin 0 of the transistors as gates and puts pmos pin 2 and nmos pin 1 on the rails.
        EXPECT_EQ(pins, c.pins);
        const bool transistor = c.kind == ComponentType::Nmos || c.kind == ComponentType::Pmos;
        // Transistors: the plain symbol, one per source mark, and mark 3 drawn as the plain one.
        ASSERT_EQ(s.shapes.size(), transistor ? 4u : 1u);
        if (transistor) {
            for (int level = 0; level < 3; ++level) {
                EXPECT_EQ(s.shapes[3][level].points, s.shapes[0][level].points);
                EXPECT_EQ(s.shapes[3][level].lines, s.shapes[0][level].lines);
                EXPECT_NE(s.shapes[1][level].points, s.shapes[0][level].points);
                EXPECT_NE(s.shapes[2][level].points, s.shapes[1][level].points);
            }
        }
        // The symbol stays within the component's two-unit square, and its box holds every pin.
        for (const auto& part : s.shapes) {
            for (const auto& mesh : part) {
                EXPECT_FALSE(mesh.lines.empty());
                for (const Vec2& p : mesh.points) {
                    // Checking orientation 0 is enough, as turns and the mirror only swap or
                    // negate coordinates and cannot push a point past 1.
                    EXPECT_LE(std::abs(p.x), 1.0f);
                    EXPECT_LE(std::abs(p.y), 1.0f);
                }
            }
        }
        // Boxes are computed per orientation from the symbol's points and the origin, so this
        // holds only if the drawn symbol extends as far as its pins.
        for (std::uint8_t t = 0; t < 8; ++t) {
            const ComponentShape& o = table.shape(c.kind, t);
            for (const auto& p : o.pins) {
                EXPECT_GE(p.pos.x, o.boxMin.x);
                EXPECT_GE(p.pos.y, o.boxMin.y);
                EXPECT_LE(p.pos.x, o.boxMax.x);
                EXPECT_LE(p.pos.y, o.boxMax.y);
            }
        }
    }
}

// Every symbol's high-detail lines in every orientation, with its pins as red dots: one row per kind and
// shape, one column per orientation. Set QUORREL_UPDATE_GOLDEN=1 to rewrite the golden picture.
TEST(ShippedLibrary, SymbolsMatchTheGoldenPicture) {
    // At 16 pixels per unit a symbol reaches 16 pixels either side of the centre at 20, so it
    // covers 4 to 36 and does not touch its neighbours.
    constexpr int cell = 40;       // pixels per symbol
    constexpr float scale = 16.0f; // pixels per component unit
    constexpr std::uint32_t white = 0xffffffffu, red = 0xff0000ffu;
    const ComponentTable& table = shipped();
    int rows = 0;
    // Counted beforehand because the picture's size is fixed at creation. Wire and Group have no
    // shapes and add no rows; seven kinds with one shape and two transistors with four give 15
    // rows, a picture of 320 by 600.
    for (const auto& entry : table.entries) rows += static_cast<int>(entry[0].shapes.size());
    core::Image picture(core::SizeT<int>{cell * 8, cell * rows});
    int row = 0;
    for (const auto& entry : table.entries) {
        // row advances with each shape and is not reset between kinds, so the rows follow table
        // order; reordering kinds or shapes changes the picture.
        for (std::size_t shape = 0; shape < entry[0].shapes.size(); ++shape, ++row) {
            for (int t = 0; t < 8; ++t) {
                const Vec2 centre{cell * t + cell / 2.0f, cell * row + cell / 2.0f};
                const auto pixel = [&](Vec2 p) {
                    return core::SizeT<int>{static_cast<int>(std::lround(centre.x + p.x * scale)),
                                            static_cast<int>(std::lround(centre.y + p.y * scale))};
                };
                const editor::ShapeMesh& mesh = entry[t].shapes[shape][0];
                for (const auto& [a, b] : mesh.lines)
                    picture.drawLine(pixel(mesh.points[a]), pixel(mesh.points[b]), white);
                // Pins are drawn after the lines so that the red dot stays visible where a line
                // ends on a pin.
                for (const auto& pin : entry[t].pins) {
                    const auto p = pixel(pin.pos);
                    picture.setPixel(p.wid, p.hei, red);
                }
            }
        }
    }
    const std::string golden = std::string(QUORREL_TEST_DATA) + "/component_symbols.png";
    // Only the variable's presence is tested, so a value of 0 also rewrites the file. The test
    // then carries on and compares against what it has just saved.
    if (std::getenv("QUORREL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(picture.savePng(golden));
    }
    core::Image expected;
    ASSERT_TRUE(expected.load(golden)) << golden;
    // The sizes must stop the test when they differ: the loop below indexes both pixel arrays by
    // the drawn picture's length.
    ASSERT_EQ(expected.width, picture.width);
    ASSERT_EQ(expected.height, picture.height);
    int differing = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        differing += picture.pixels[i] != expected.pixels[i];
    if (differing) {
        // Saved to the system's temporary directory rather than a TempDir, so the picture can be
        // compared with the golden one after the test has ended.
        const std::string actual =
            (std::filesystem::temp_directory_path() / "component_symbols.png").string();
        picture.savePng(actual);
        ADD_FAILURE() << differing << " pixels differ from " << golden << "; this run drew " << actual;
    }
}

} // namespace
