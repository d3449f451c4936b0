// The panel test kit itself: the runtime the kit hands the editor and the sample document that later
// panel tests read.
#include "quorrel_test/panel_kit.h"

#include "editor/net.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;
using editor::NetMerge;

TEST(PanelKit, TheEditorSeesTheWindowLessRuntime) {
    quorrel_test::PanelKit kit;
    // Addresses are compared, here and for the skin: the editor and the runtime must use the kit's
    // own objects, or a test that sets kit.skin.uiScale would change a skin nobody reads.
    EXPECT_EQ(kit.ed().uiRuntime, &kit.ui());
    EXPECT_TRUE(kit.skin.styled);
    EXPECT_EQ(kit.ui().framebufferWidth(), quorrel_test::PanelKit::kWidth);
    EXPECT_EQ(&kit.ui().skin(), &kit.skin);
}

TEST(PanelKit, TheTracedSample) {
    quorrel_test::PanelKit kit;
    editor::Editor& ed = kit.ed();
    const quorrel_test::TracedSample s = quorrel_test::makeTracedSample(ed);
    const editor::Context& root = *ed.current;

    ASSERT_EQ(ed.trace_layers.size(), 2u);
    EXPECT_EQ(ed.trace_layers[s.metal].name, "metal");
    EXPECT_EQ(ed.trace_layers[s.poly].name, "poly");
    ASSERT_EQ(ed.imageLayers.size(), 1u);
    EXPECT_EQ(ed.imageLayers[0].pos, core::Vec2(-40, -30));
    EXPECT_EQ(ed.imageLayers[0].alpha, 0.5f);
    EXPECT_EQ(ed.imageLayers[0].image.width, 64);
    // The sample leaves its image as a real file in the driver's base directory. The path is
    // joined without a separator, so base() has to end in one.
    EXPECT_TRUE(std::filesystem::exists(kit.driver.base() + "die_top.png"));

    EXPECT_EQ(root.components[s.nmos].type, ComponentType::Nmos);
    EXPECT_EQ(root.components[s.pullup].type, ComponentType::VccR);
    // Separate keeps nets apart that are not wired together, so these lookups describe just the
    // wires around the given vertex.
    EXPECT_EQ(root.net(s.netA, NetMerge::Separate).name, "a");
    EXPECT_EQ(root.net(s.netY, NetMerge::Separate).name, "y");
    EXPECT_EQ(root.net(s.netY, NetMerge::Separate).components.size(), 3u) << "nmos, output, pull-up";
    const editor::Net loose = root.net(s.looseWire, NetMerge::Separate);
    EXPECT_EQ(loose.segments.size(), 2u);
    EXPECT_TRUE(loose.name.empty());

    EXPECT_EQ(ed.group_defs.at(s.bufDefinition).name, "buf");
    EXPECT_EQ(root.components[s.buf].group_index, s.bufDefinition);
    EXPECT_EQ(root.components[s.buf].connected.size(), 2u);
    // Both placements, buf and bufOverImage, share one definition and one contents context.
    EXPECT_EQ(ed.countPlacements(s.bufContext), 2u);
    EXPECT_EQ(ed.componentAt({-8, -6}), s.bufOverImage) << "placed over the image";

    // Other tests count on this exact sequence, for example on "place buf again" being the last
    // step after two undos.
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < ed.history.entries.size(); ++i) names.push_back(ed.history.entryName(i));
    EXPECT_EQ(names,
              (std::vector<std::string>{"add trace layers", "draw inverter", "wire inverter", "place buf",
                                        "place buf again", "select", "select none", "select"}));
    // Entry 7 is tied to entry 6, but 6 is not tied to 5, so one undo takes back 7 and 6 and stops
    // there.
    EXPECT_TRUE(ed.history.isJoined(7)) << "select none and select undo as one";
    EXPECT_FALSE(ed.history.isJoined(6));
    // The output remains selected at the end, which the net list tests use to see a selection
    // being replaced.
    EXPECT_TRUE(root.components[s.output].selected);
    EXPECT_FALSE(root.components[s.nmos].selected);
}

} // namespace
