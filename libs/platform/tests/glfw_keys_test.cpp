// GLFW keys to program key codes with a fake layout, the mouse-button and modifier helpers, and the
// key callback's steps over a router: repeats, untranslatable keys and left/right modifier folding.
#include "platform/glfw_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/input_router.h"
#include "platform/key_codes.h"

namespace platform {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The fake layout: names by (key, scancode); every other key has none.
std::map<std::pair<int, int>, std::string> fakeNames;

const char* fakeKeyName(int key, int scancode) {
    const auto it = fakeNames.find({key, scancode});
    return it == fakeNames.end() ? nullptr : it->second.c_str();
}

// Installs the fake layout for one test and restores the real one after it.
class FakeLayout : public testing::Test {
protected:
    void SetUp() override {
        fakeNames.clear();
        previous = setKeyNameFunction(&fakeKeyName);
    }
    void TearDown() override {
        setKeyNameFunction(previous);
        fakeNames.clear();
    }
    KeyNameFunction previous = nullptr;
};

using TranslateGlfwKey = FakeLayout;

TEST_F(TranslateGlfwKey, Table) {
    struct Case {
        int key;
        int scancode;
        const char* name; // the layout name, null for none
        int expected;
    };
    const Case cases[] = {
        // French AZERTY: the layout's letter wins over the key's position.
        {81, 24, "a", 65},
        {59, 47, "m", 77},
        {65, 38, "Q", 81},
        // Digit keys named by symbols keep their digits.
        {49, 10, "&", 49},
        {50, 11, "\xc3\xa9", 50},
        {48, 19, "0", 48},
        // Letters without a layout name, and an unnamed letter.
        {87, 25, nullptr, 87},
        // Keypad digits are named by digits and still give keypad codes.
        {320, 90, "0", 287},
        {329, 81, "9", 296},
        {329, 81, nullptr, 296},
        // Function keys.
        {290, 67, nullptr, 256},
        {301, 96, nullptr, 267},
        // GLFW orders Right, Left, Down, Up.
        {262, 114, nullptr, 279},
        {263, 113, nullptr, 278},
        {264, 116, nullptr, 281},
        {265, 111, nullptr, 280},
        // Printable keys besides letters and digits.
        {96, 49, "`", 286},
        {47, 61, "/", 47},
        {32, 65, nullptr, 32},
        {59, 47, ";", 0},
        {44, 59, ",", 0},
        // The named table.
        {256, 9, nullptr, 272},
        {257, 36, nullptr, 273},
        {258, 23, nullptr, 274},
        {259, 22, nullptr, 275},
        {260, 118, nullptr, 276},
        {261, 119, nullptr, 277},
        {266, 112, nullptr, 282},
        {267, 117, nullptr, 283},
        {268, 110, nullptr, 284},
        {269, 115, nullptr, 285},
        {330, 91, ".", 297},
        {331, 106, "/", 298},
        {332, 63, "*", 299},
        {333, 82, "-", 300},
        {334, 86, "+", 301},
        {335, 104, nullptr, 302},
        {340, 50, nullptr, 268},
        {344, 62, nullptr, 268},
        {341, 37, nullptr, 269},
        {345, 105, nullptr, 269},
        {342, 64, nullptr, 270},
        {346, 108, nullptr, 270},
        {343, 133, nullptr, 271},
        {347, 134, nullptr, 271},
        // Keys GLFW cannot identify: named by scancode.
        {-1, 200, "q", 81},
        {-1, 201, nullptr, 0},
        {-1, 202, "\xc3\xb1", 0},
        // Keys with no program code.
        {280, 66, nullptr, 0},  // Caps Lock
        {281, 78, nullptr, 0},  // Scroll Lock
        {282, 77, nullptr, 0},  // Num Lock
        {283, 107, nullptr, 0}, // Print Screen
        {284, 127, nullptr, 0}, // Pause
        {302, 191, nullptr, 0}, // F13
        {314, 203, nullptr, 0}, // F25
        {336, 125, "=", 0},     // keypad equal
        {348, 135, nullptr, 0}, // Menu
        {500, 1, nullptr, 0},
        {-7, 1, nullptr, 0},
        // Longer names are no letters.
        {65, 38, "ab", 65},
        {59, 47, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " named " + (c.name != nullptr ? c.name : "(none)"));
        fakeNames.clear();
        if (c.name != nullptr) fakeNames[{c.key, c.scancode}] = c.name;
        EXPECT_EQ(translateGlfwKey(c.key, c.scancode), c.expected);
    }
}

TEST(GlfwHelpers, MouseButtonsAndMods) {
    EXPECT_EQ(mouseButtonFromGlfw(0), 0);
    EXPECT_EQ(mouseButtonFromGlfw(1), 1);
    EXPECT_EQ(mouseButtonFromGlfw(2), 2);
    EXPECT_EQ(mouseButtonFromGlfw(3), -1);
    EXPECT_EQ(mouseButtonFromGlfw(7), -1);
    EXPECT_EQ(mouseButtonFromGlfw(-1), -1);
    EXPECT_EQ(modsFromGlfw(0x31), 1); // Caps Lock and Num Lock bits go
    EXPECT_EQ(modsFromGlfw(0xF), 0xF);
    EXPECT_EQ(modsFromGlfw(0x20), 0);
}

// Records the keys that reach the router's layers.
class KeyLog : public input::Layer {
public:
    std::vector<std::string> keys;
    bool onKey(int key, bool down, int mods) override {
        keys.push_back(std::to_string(key) + (down ? " down " : " up ") + std::to_string(mods));
        return false;
    }
};

constexpr int release = 0;
constexpr int press = 1;
constexpr int repeat = 2;

class RouteGlfwKey : public FakeLayout {
protected:
    void SetUp() override {
        FakeLayout::SetUp();
        router.addLayer(&log);
    }
    void TearDown() override {
        router.removeLayer(&log);
        FakeLayout::TearDown();
    }
    void key(int glfwKey, int action, int mods = 0) { routeGlfwKey(router, sides, glfwKey, 0, action, mods); }

    input::Router router;
    KeyLog log;
    ModifierSides sides{};
};

TEST_F(RouteGlfwKey, BothShiftKeysFoldIntoOneShiftThatLeavesWithTheLast) {
    key(340, press);
    key(344, press);
    key(340, release);
    EXPECT_TRUE(router.keyDown(input::keys::Shift));
    key(344, release);
    EXPECT_THAT(log.keys, ElementsAre("268 down 0", "268 up 0"));
    EXPECT_FALSE(router.keyDown(input::keys::Shift));
}

TEST_F(RouteGlfwKey, SidesOfDifferentModifiersDoNotInteract) {
    key(341, press); // left Control
    key(346, press); // right Alt
    key(341, release);
    key(345, press); // right Control
    key(345, release);
    key(346, release);
    EXPECT_THAT(log.keys,
                ElementsAre("269 down 0", "270 down 0", "269 up 0", "269 down 0", "269 up 0", "270 up 0"));
}

TEST_F(RouteGlfwKey, ARepeatReachesNothingSoAPressCountsOnce) {
    key(87, press);
    EXPECT_TRUE(router.keyPressed('W'));
    router.beginFrame();
    key(87, repeat);
    key(87, repeat);
    EXPECT_FALSE(router.keyPressed('W'));
    EXPECT_TRUE(router.keyDown('W'));
    key(87, release);
    EXPECT_THAT(log.keys, ElementsAre("87 down 0", "87 up 0"));
    // A repeat of a modifier does not touch its side flag either.
    key(340, repeat);
    EXPECT_EQ(sides, ModifierSides{});
}

TEST_F(RouteGlfwKey, ModsAreMaskedAndUntranslatableKeysDropped) {
    key(65, press, 0x31);
    key(280, press); // Caps Lock
    key(-1, press);  // unidentified and unnamed
    EXPECT_THAT(log.keys, ElementsAre("65 down 1"));
    fakeNames[{81, 0}] = "a";
    key(81, press, 2);
    EXPECT_THAT(log.keys, ElementsAre("65 down 1", "65 down 2"));
}

} // namespace
} // namespace platform
