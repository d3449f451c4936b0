// Random use of the component and wire tools, the edit operations and the image placement with undo
// and redo: the document stays consistent and every history position gives back its saved text.
#include "quorrel_test/random_tool_run.h"

#include "editor/app_settings.h"
#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"

#include "core/image.h"

#include <gtest/gtest.h>

namespace {

AppSettings unlimitedUndo() {
    AppSettings settings;
    settings.undo_history_limit = 0;
    settings.undo_memory_limit_mb = 0;
    return settings;
}

class RandomToolRunTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomToolRunTest, ComponentAndWireToolsWithUndoAndRedo) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    editor::Editor& ed = driver.ed();
    // Three layers, the second locked: starts on it are refused, wires on it are not picked.
    ed.addTraceLayer("", 0xff0080ffu);
    ed.addTraceLayer("locked", 0xff808080u);
    ed.addTraceLayer("metal", 0xffffff00u);
    ed.trace_layers[1].locked = true;

    quorrel_test::RandomToolRun run(driver, GetParam());
    run.addComponentToolActions();
    run.addWireToolActions();
    run.addHistoryActions();
    EXPECT_TRUE(run.run(250));
}

TEST_P(RandomToolRunTest, DrawingAndSimulatingWithUndoAndRedo) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    lua::registerCoreBindings(driver.ed().lua.state());
    lua::registerEditorBindings(driver.ed().lua.state());
    quorrel_test::RandomToolRun run(driver, GetParam());
    run.addComponentToolActions();
    run.addWireToolActions();
    run.addHistoryActions();
    run.addSimulationActions();
    EXPECT_TRUE(run.run(250));
    EXPECT_TRUE(driver.log.errors.empty()) << driver.log.errors.front();
}

TEST_P(RandomToolRunTest, EditOperationsWithTheToolsAndUndoAndRedo) {
    quorrel_test::EditorDriver driver(unlimitedUndo());
    editor::Editor& ed = driver.ed();
    ed.addTraceLayer("", 0xff0080ffu);
    ed.addTraceLayer("locked", 0xff808080u);
    ed.trace_layers[1].locked = true;
    ed.addImageLayer("die.png", core::Image({96, 64}, 0xff404040u), {8, 8}, 1.0f);

    quorrel_test::RandomToolRun run(driver, GetParam());
    run.addComponentToolActions();
    run.addWireToolActions();
    run.addHistoryActions();
    run.addEditOpsActions();
    run.addImagePlacementActions();
    EXPECT_TRUE(run.run(250));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomToolRunTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace
