// Numbers read and write the same whatever the process locale: under a locale with a decimal comma a
// netlist coordinate, a JSON number and a command-line scale keep their decimal point.
#include "command_line.h"
#include "core/files.h"
#include "core/json.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// tools/install-deps.sh generates it.
constexpr const char* commaLocale = "de_DE.UTF-8";

// Switches the C and the C++ global locale for its lifetime, as a program that honours the user's
// locale would at start-up.
class GlobalLocale {
public:
    explicit GlobalLocale(const char* name) : savedC_(std::setlocale(LC_ALL, nullptr)) {
        try {
            std::locale::global(std::locale(name)); // sets the C locale too
            switched_ = true;
        } catch (const std::runtime_error&) {}
    }
    ~GlobalLocale() {
        std::locale::global(savedCpp_);
        std::setlocale(LC_ALL, savedC_.c_str());
    }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;

    bool switched() const { return switched_; }

private:
    std::locale savedCpp_;
    std::string savedC_;
    bool switched_ = false;
};

CommandLineOptions parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv = {"quorrel"};
    argv.insert(argv.end(), args);
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Each test runs under the decimal-comma locale, after checking that the switch took: the C library
// and the C++ streams then write a comma.
class Locale : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.switched())
            << "the locale " << commaLocale << " is missing: tools/install-deps.sh generates it";
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        ASSERT_STREQ(printed, "1,5");
        std::ostringstream streamed;
        streamed << 1.5;
        ASSERT_EQ(streamed.str(), "1,5");
    }

private:
    GlobalLocale locale_{commaLocale};
};

TEST_F(Locale, NetlistCoordinates) {
    morl::netlist::Netlist netlist;
    ASSERT_NO_THROW(netlist = morl::netlist::readText(".circuit t\n.inputs a\n.outputs y\nnmos t1 a y gnd\n"
                                                      ".at t1 12.5 -0.25 r90\n"));
    ASSERT_EQ(netlist.top.layout.placements.size(), 1u);
    EXPECT_EQ(netlist.top.layout.placements[0].x, 12.5f);
    EXPECT_EQ(netlist.top.layout.placements[0].y, -0.25f);
    const std::string written = morl::netlist::writeText(netlist);
    EXPECT_NE(written.find(" 12.5 -0.25  r90\n"), std::string::npos) << written;
}

TEST_F(Locale, JsonNumbers) {
    // A number, a number held in a string, and one beyond the double range (read by the C library
    // rather than from_chars).
    const core::Json json = core::Json::parse(R"({"a": 1.5, "b": "2.5", "c": "1.5e999"})");
    EXPECT_EQ(json.get("a").asDouble(0), 1.5);
    EXPECT_EQ(json.get("b").asFloat(0), 2.5f);
    EXPECT_EQ(json.get("c").asDouble(0), INFINITY);
    EXPECT_EQ(json.dump(0), R"({"a":1.5,"b":"2.5","c":"1.5e999"})");
}

TEST_F(Locale, CommandLineScale) {
    const CommandLineOptions scaled = parse({"--dpi", "1.5"});
    EXPECT_TRUE(scaled.ok) << scaled.message;
    EXPECT_EQ(scaled.scale, 1.5f);
    // The numbers in the messages and in the usage text.
    EXPECT_EQ(parse({"--ui-scale=0.2"}).message.rfind("--ui-scale must be between 0.25 and 8, not 0.2.", 0),
              0u);
    EXPECT_EQ(usageText(), core::readFile(QUORREL_TEST_DATA "/usage.txt"));
}

} // namespace
