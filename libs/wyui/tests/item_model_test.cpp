// The list model: its answers for present and absent ids and rows, ids that are never reused across
// setItems (also past the end of int), and the single modelReset of a replacement.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "wyui/item_model.h"

namespace wy::ui {
namespace {

using testing::ElementsAre;

// The items have no icon and are enabled, so tests that use them depend on names and count alone.
std::vector<ListModel::Item> itemsNamed(std::initializer_list<const char*> names) {
    std::vector<ListModel::Item> out;
    for (const char* n : names) out.push_back({n, "", true});
    return out;
}

TEST(ListModelTest, AnEmptyModelHasNoRows) {
    ListModel m;
    EXPECT_EQ(m.rowCount(-1), 0);
    EXPECT_EQ(m.idAt(-1, 0), -1);
    EXPECT_FALSE(m.hasChildren(-1));
    EXPECT_FALSE(m.contains(0));
    EXPECT_EQ(m.columnCount(-1), 1);
}

// Three items take ids 0 to 2, so the next two take 3 and 4. An id kept from before the
// replacement is then reported as absent instead of naming a different item.
TEST(ListModelTest, IdsCountOnAcrossReplacements) {
    ListModel m;
    m.setItems(itemsNamed({"a", "b", "c"}));
    EXPECT_THAT(m.ids, ElementsAre(0, 1, 2));
    EXPECT_EQ(m.rowOf(2), 2);
    m.setItems(itemsNamed({"d", "e"}));
    EXPECT_THAT(m.ids, ElementsAre(3, 4));
    EXPECT_FALSE(m.contains(0));
    EXPECT_TRUE(m.contains(4));
    EXPECT_EQ(m.rowOf(4), 1);
    EXPECT_EQ(m.text(3, 0), "d");
    // The lookup table holds just the current items; entries of the replaced ones must not pile
    // up.
    EXPECT_EQ(m.rowById.size(), 2u);
}

TEST(ListModelTest, AnswersForRowsAndIdsOutOfRange) {
    ListModel m;
    m.setItems({{"folder", "folder", true}, {"off", "file", false}});
    const int n = m.rowCount(-1);
    ASSERT_EQ(n, 2);
    struct Case {
        int parent, row;
    };
    // Parent 5 does not exist, while parent 0 is a real item that has no children because the list
    // is flat. INT_MAX guards the upper bound check against arithmetic on the row.
    for (const Case c : {Case{-1, -1}, Case{-1, n}, Case{5, 0}, Case{0, 0}, Case{-1, INT_MAX}}) {
        SCOPED_TRACE(std::to_string(c.parent) + "," + std::to_string(c.row));
        EXPECT_EQ(m.idAt(c.parent, c.row), -1);
    }
    EXPECT_EQ(m.rowCount(5), 0);
    EXPECT_EQ(m.rowCount(0), 0);
    EXPECT_FALSE(m.hasChildren(0));
    EXPECT_EQ(m.parentOf(1), -1);
    // An absent id.
    EXPECT_EQ(m.rowOf(99), -1);
    EXPECT_EQ(m.text(99, 0), "");
    EXPECT_EQ(m.iconName(99, 0), "");
    EXPECT_EQ(m.flags(99), 0);
    // Present ids; the column is ignored.
    EXPECT_EQ(m.iconName(0, 3), "folder");
    EXPECT_EQ(m.text(1, 7), "off");
    EXPECT_EQ(m.flags(0), 3);
    EXPECT_EQ(m.flags(1), 0);
    // Defaults of the abstract model.
    EXPECT_EQ(m.headerText(0), "");
    EXPECT_EQ(m.userValue(0), 0);
}

TEST(ListModelTest, EverySetItemsEmitsOneResetAndNoRowSignals) {
    ListModel m;
    std::vector<std::string> log;
    // The slot asks for the row count during the emission, so the log also proves that the new
    // rows are in place before listeners hear of the reset. Replacing nothing with nothing still
    // emits.
    m.modelReset.connect([&] { log.push_back("reset " + std::to_string(m.rowCount(-1))); });
    m.rowsInserted.connect([&](int, int, int) { log.push_back("inserted"); });
    m.rowsRemoved.connect([&](int, int, int) { log.push_back("removed"); });
    m.setItems({});
    m.setItems(itemsNamed({"a"}));
    m.setItems({});
    EXPECT_THAT(log, ElementsAre("reset 0", "reset 1", "reset 0"));
}

TEST(ListModelTest, IdsContinueAtZeroAfterTheLargestInt) {
    ListModel m;
    // The three ids are INT_MAX - 1, INT_MAX and then 0, since going one past INT_MAX would
    // overflow a signed int.
    m.nextId = INT_MAX - 1;
    m.setItems(itemsNamed({"a", "b", "c"}));
    EXPECT_THAT(m.ids, ElementsAre(INT_MAX - 1, INT_MAX, 0));
    EXPECT_EQ(m.nextId, 1);
    EXPECT_EQ(m.rowOf(INT_MAX), 1);
    EXPECT_EQ(m.rowOf(0), 2);
    // A count that went negative never yields the "no item" id.
    m.nextId = -1;
    // Numbering restarts at 0 here, because -1 is what idAt returns when there is no item.
    m.setItems(itemsNamed({"d"}));
    EXPECT_THAT(m.ids, ElementsAre(0));
}

TEST(ListModelTest, ASlotMayDisconnectItselfDuringTheReset) {
    auto m = std::make_shared<ListModel>();
    int calls = 0;
    Connection self;
    // The connection is captured by reference and assigned before the first emission, so the slot
    // can end itself while the signal is still calling its slots. The second slot must run both
    // times regardless.
    self = m->modelReset.connect([&] {
        ++calls;
        self.disconnect();
    });
    int others = 0;
    m->modelReset.connect([&] { ++others; });
    m->setItems(itemsNamed({"a"}));
    m->setItems(itemsNamed({"b"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(others, 2);
}

} // namespace
} // namespace wy::ui
