// The fixture of the tool tests: an editor under synthetic input with its camera at the origin and
// zoom 1, so view points are drawing points, and the current tool looked up by its class.
#pragma once

#include "quorrel_test/consistency.h"
#include "quorrel_test/editor_driver.h"

#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tool_test {

namespace keys = input::keys;

inline constexpr int kLeft = 0;
inline constexpr int kRight = 1;

class ToolTest : public ::testing::Test {
protected:
    editor::Editor& ed() { return driver.ed(); }
    editor::Context& ctx() { return *ed().current; }
    // The current tool as T, null when it is of another class.
    template <class T>
    T* tool() {
        return dynamic_cast<T*>(ed().currentTool.get());
    }
    // Taps the key (W, C, B) and runs the frame that makes the tool.
    void choose(int key) {
        driver.tap(key);
        driver.frame();
    }
    // The modifier is let go at the start of the next frame, so it is held in this one.
    void tapWith(int modifier, int key) {
        driver.hold(modifier);
        driver.tap(key);
        driver.frame();
        driver.release(modifier);
    }
    void undo() { tapWith(keys::Control, 'Z'); }
    std::uint32_t entries() { return static_cast<std::uint32_t>(ed().history.entries.size()); }
    std::string lastEntryName() { return ed().history.entryName(entries() - 1); }
    std::string lastEvent() { return driver.log.events.empty() ? "" : driver.log.events.back(); }

    quorrel_test::EditorDriver driver;
};

} // namespace tool_test
