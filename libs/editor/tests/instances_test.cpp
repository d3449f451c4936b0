// Group instance enumeration: the row tree, its messages and limits, and the path queries.
#include "editor/instances.h"
#include "editor/workspace.h"

#include "drawing_fixture.h"

#include <gtest/gtest.h>

namespace {

using drawing::addComponent;
using drawing::addPlacement;
using editor::ComponentType;
using editor::InstanceRow;
using editor::Instances;
using editor::Workspace;
using U = std::vector<std::uint32_t>;

// Starts from a workspace whose context 0 is the root of the drawing. Tests add contexts, connect
// them with Group placements and then compare the rows and messages of enumerateInstances.
struct InstancesTest : ::testing::Test {
    Workspace ws{QUORREL_REPO_ROOT};

    editor::Context& at(std::uint32_t c) { return *ws.contexts[c]; }
    // Contexts 1 to n, each placed once by the one before (0 places 1).
    void chain(std::uint32_t n) {
        for (std::uint32_t i = 1; i <= n; ++i) {
            // New contexts must get consecutive indexes, since the placements below use the loop
            // counter as the context number. This holds on a workspace that has just context 0.
            ASSERT_EQ(ws.addContext(i - 1), i);
            addPlacement(at(i - 1), i);
        }
    }
};

// A row's parent is a row number, not a context number, and its component is an index within the
// parent row's context. The root row has InvalidIndex for both.
void expectRow(const InstanceRow& row, InstanceRow want) {
    EXPECT_EQ(row.context, want.context);
    EXPECT_EQ(row.parent, want.parent);
    EXPECT_EQ(row.component, want.component);
    EXPECT_EQ(row.depth, want.depth);
}

TEST_F(InstancesTest, ARootWithoutGroupsIsOneRow) {
    addComponent(at(0), ComponentType::Nmos);
    const Instances inst = ws.enumerateInstances();
    ASSERT_EQ(inst.rows.size(), 1u);
    expectRow(inst.rows[0], {0, InvalidIndex, InvalidIndex, 0});
    EXPECT_TRUE(inst.messages.empty());
    // The empty path names the root row, and the root row's own path is empty.
    EXPECT_EQ(inst.find({}), 0u);
    EXPECT_TRUE(inst.path(0).empty());
}

TEST_F(InstancesTest, AnUnusableRootGivesNoRowsAndOneMessage) {
    const std::uint32_t freed = ws.addContext(0);
    // A further context behind the freed one, so the freed index lies inside the list and is
    // unusable for being null rather than for being out of range.
    ws.addContext(0);
    ws.contexts[freed].reset();
    for (const std::uint32_t root : {InvalidIndex, static_cast<std::uint32_t>(ws.contexts.size()), freed}) {
        SCOPED_TRACE(root);
        const Instances inst = ws.enumerateInstances(root);
        EXPECT_TRUE(inst.rows.empty());
        EXPECT_EQ(inst.messages, std::vector<std::string>{"enumerateInstances: invalid root context"});
        // The empty path finds nothing here because there is no root row. The queries have to cope
        // with an empty row list, so path and child are asked for row 0 as well.
        EXPECT_EQ(inst.find({}), InvalidIndex);
        EXPECT_TRUE(inst.path(0).empty());
        EXPECT_EQ(inst.child(0, 0), InvalidIndex);
    }
}

TEST_F(InstancesTest, RowsAreInPreOrderWithChildrenInComponentOrder) {
    const std::uint32_t a = ws.addContext(0);
    const std::uint32_t b = ws.addContext(0);
    // Root: A (component 0), a transistor, B (2), a freed Group placing A (3), A again (4).
    const std::uint32_t k0 = addPlacement(at(0), a);
    addComponent(at(0), ComponentType::Nmos);
    const std::uint32_t k2 = addPlacement(at(0), b);
    const std::uint32_t freed = addPlacement(at(0), a);
    const std::uint32_t k4 = addPlacement(at(0), a);
    ASSERT_TRUE(at(0).removeComponent(freed));
    // A free slot is skipped even when it still looks like a placement.
    at(0).components[freed].type = ComponentType::Group;
    at(0).components[freed].context_index = a;
    // A places B twice, the second time as its component 1.
    addPlacement(at(a), b);
    addPlacement(at(a), b);

    const Instances inst = ws.enumerateInstances();
    EXPECT_TRUE(inst.messages.empty());
    // Each placement brings a fresh copy of everything below it, so "a" appears at rows 1 and 5,
    // both with two rows for "b" directly after. The parent of those is 1 the first time and 5 the
    // second.
    const std::vector<InstanceRow> want = {
        {0, InvalidIndex, InvalidIndex, 0},
        {a, 0, k0, 1},
        {b, 1, 0, 2},
        {b, 1, 1, 2},
        {b, 0, k2, 1},
        {a, 0, k4, 1},
        {b, 5, 0, 2},
        {b, 5, 1, 2},
    };
    ASSERT_EQ(inst.rows.size(), want.size());
    for (std::size_t r = 0; r < want.size(); ++r) {
        SCOPED_TRACE(r);
        expectRow(inst.rows[r], want[r]);
    }
    EXPECT_EQ(inst.ofContext(a), (U{1, 5}));
    EXPECT_EQ(inst.ofContext(b), (U{2, 3, 4, 6, 7}));
    EXPECT_TRUE(inst.ofContext(99).empty());

    // Checks that path and find are inverse for the whole tree, including rows that show the same
    // context in different places.
    for (std::uint32_t r = 0; r < inst.rows.size(); ++r) EXPECT_EQ(inst.find(inst.path(r)), r) << r;
    // Built by going up the parents: row 7 is component 1 of row 5, and row 5 is component k4 of
    // the root, so from the root down the path is k4, 1.
    EXPECT_EQ(inst.path(7), (U{k4, 1}));
    EXPECT_EQ(inst.find({k4, 1}), 7u);
    EXPECT_EQ(inst.find({k4, 2}), InvalidIndex);
    EXPECT_EQ(inst.find({freed}), InvalidIndex);
    EXPECT_EQ(inst.find({k4, InvalidIndex}), InvalidIndex);
    EXPECT_EQ(inst.child(5, 0), 6u);
    // Component 1 of the root is the transistor: it exists but has no instance row, so the answer
    // is InvalidIndex, as for an index that is out of range.
    EXPECT_EQ(inst.child(0, 1), InvalidIndex);
    EXPECT_EQ(inst.child(InvalidIndex, 0), InvalidIndex);
    EXPECT_EQ(inst.child(0, InvalidIndex), InvalidIndex);
    EXPECT_TRUE(inst.path(InvalidIndex).empty());
    EXPECT_TRUE(inst.path(99).empty());

    // Below another root the rows start there.
    const Instances belowA = ws.enumerateInstances(a);
    ASSERT_EQ(belowA.rows.size(), 3u);
    // Seen from here "a" is the root, with depth 0 and no parent, although context 0 places it
    // too. Rows and depths are relative to the starting context.
    expectRow(belowA.rows[0], {a, InvalidIndex, InvalidIndex, 0});
    expectRow(belowA.rows[2], {b, 0, 1, 1});
}

TEST_F(InstancesTest, MissingContextsAreReportedAndSkipped) {
    const std::uint32_t freed = ws.addContext(0);
    ws.contexts[freed].reset();
    addPlacement(at(0), InvalidIndex);
    addPlacement(at(0), 7);
    addPlacement(at(0), freed);
    const Instances inst = ws.enumerateInstances();
    // Just the root row remains. Each faulty placement gives its own message and the walk goes on
    // with the next component; InvalidIndex is printed as the plain number 4294967295.
    EXPECT_EQ(inst.rows.size(), 1u);
    EXPECT_EQ(inst.messages,
              (std::vector<std::string>{
                  "enumerateInstances: group component 0 in context 0 refers to missing context 4294967295",
                  "enumerateInstances: group component 1 in context 0 refers to missing context 7",
                  "enumerateInstances: group component 2 in context 0 refers to missing context 1",
              }));
}

TEST_F(InstancesTest, AContextContainingItselfIsReportedOnce) {
    // 1 places itself; 2 places 3, which places 2 back.
    const std::uint32_t self = ws.addContext(0);
    const std::uint32_t a = ws.addContext(0);
    const std::uint32_t b = ws.addContext(a);
    // Takes component slot 0, so the placement of the context in itself gets another index and the
    // message must name that one.
    addComponent(at(self), ComponentType::Vcc);
    const std::uint32_t kSelf = addPlacement(at(self), self);
    addPlacement(at(a), b);
    const std::uint32_t kBack = addPlacement(at(b), a);

    const Instances one = ws.enumerateInstances(self);
    // The placement that would close the loop gets no row, which is what ends the walk.
    EXPECT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.messages, std::vector<std::string>{
                                "enumerateInstances: context 1 contains itself (through group component " +
                                std::to_string(kSelf) + " in context 1)"});

    // The loop is found one level further down: 2 places 3, and 3 places 2 again. The message
    // names 2 as the repeated context and 3 as the one holding the placement, and both contexts
    // keep their row.
    const Instances two = ws.enumerateInstances(a);
    ASSERT_EQ(two.rows.size(), 2u);
    expectRow(two.rows[1], {b, 0, 0, 1});
    EXPECT_EQ(two.messages, std::vector<std::string>{
                                "enumerateInstances: context 2 contains itself (through group component " +
                                std::to_string(kBack) + " in context 3)"});
}

TEST_F(InstancesTest, SiblingsPlacingOneContextAreNotSelfContainment) {
    // 1 and 2 both place 3: the path stack holds only the way down, so 3 appears twice.
    const std::uint32_t a = ws.addContext(0);
    const std::uint32_t b = ws.addContext(0);
    const std::uint32_t leaf = ws.addContext(0);
    addPlacement(at(0), a);
    addPlacement(at(0), b);
    addPlacement(at(a), leaf);
    addPlacement(at(b), leaf);
    addPlacement(at(b), a);
    const Instances inst = ws.enumerateInstances();
    EXPECT_TRUE(inst.messages.empty());
    // The rows in order are 0, 1, 3, 2, 3, 1, 3 by context, which puts context 3 at rows 2, 4 and
    // 6. Context 1 also appears twice, once directly and once below 2.
    EXPECT_EQ(inst.ofContext(leaf), (U{2, 4, 6}));
}

TEST_F(InstancesTest, NestingStopsAtTheDepthLimit) {
    chain(69); // 70 contexts
    const Instances inst = ws.enumerateInstances();
    // Depths 0 to 64 are allowed, which makes 65 rows. Context 64 still gets its row, but its
    // placement of 65 is not followed, and the message names the context where the walk stopped.
    ASSERT_EQ(inst.rows.size(), 65u);
    for (std::uint32_t r = 0; r < inst.rows.size(); ++r) {
        EXPECT_EQ(inst.rows[r].depth, r);
        EXPECT_EQ(inst.rows[r].context, r);
    }
    EXPECT_EQ(inst.messages,
              std::vector<std::string>{"enumerateInstances: depth limit 64 reached at context 64"});
    EXPECT_EQ(inst.find(inst.path(64)), 64u);
}

TEST_F(InstancesTest, RowsStopAtTheInstanceLimit) {
    // Each of 21 levels places the next twice: 2^22 - 1 instances from a few dozen components.
    for (std::uint32_t i = 1; i <= 21; ++i) {
        ws.addContext(i - 1);
        addPlacement(at(i - 1), i);
        addPlacement(at(i - 1), i);
    }
    const Instances inst = ws.enumerateInstances();
    // The doubling would give 1 + 2 + 4 and so on up to 2^21 rows, about four times the limit, so
    // the walk has to stop while it is still adding rows.
    EXPECT_EQ(inst.rows.size(), editor::instanceRowLimit);
    // Row 1048576, the first that does not fit, is the last row of the first subtree at depth 2
    // (2^20 - 1 rows from row 2): a leaf showing the deepest context.
    EXPECT_EQ(inst.messages,
              std::vector<std::string>{"enumerateInstances: instance limit 1048576 reached at context 21"});
    // Row 1048575 is the leaf just before the one that did not fit, and its parent places both, so
    // it shows context 21 as well. Finding it by its path shows that the tree cut off at the limit
    // can still be queried.
    const std::uint32_t last = editor::instanceRowLimit - 1;
    EXPECT_EQ(inst.rows[last].context, 21u);
    EXPECT_EQ(inst.find(inst.path(last)), last);
}

} // namespace
