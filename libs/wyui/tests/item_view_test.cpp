// The list view: size hints, the bars and the viewport they leave, scrolling by wheel, page keys and
// scrollToRow, the key table over disabled rows, clicks and double clicks, the selection modes, the
// current item across resets and removals, painting per row state, and slots that reach back into the
// view or its window while it emits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "wyui/box_layout.h"
#include "wyui/item_view.h"
#include "wyui/line_edit.h"
#include "wyui/skin.h"
#include "wyui/style.h"
#include "wyui/ui_root.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::Key;
using ui::ListModel;
using ui::ListWidget;
using S = ui::StyleState;

// A flat model whose rows can be removed with the signal pair, or silently.
class RemovableModel : public ui::AbstractItemModel {
public:
    // Ids start at 100 so that a test cannot mistake a row for an id: row 3 holds id 103.
    explicit RemovableModel(int n) {
        for (int i = 0; i < n; ++i) ids.push_back(100 + i);
    }
    bool contains(int id) const override { return rowOf(id) >= 0; }
    int rowCount(int parent) const override { return parent == -1 ? static_cast<int>(ids.size()) : 0; }
    int idAt(int parent, int row) const override {
        return parent == -1 && row >= 0 && row < static_cast<int>(ids.size())
                   ? ids[static_cast<std::size_t>(row)]
                   : -1;
    }
    int parentOf(int) const override { return -1; }
    // A linear search that returns -1 for an absent id; contains and text rely on that answer.
    int rowOf(int id) const override {
        for (std::size_t r = 0; r < ids.size(); ++r)
            if (ids[r] == id) return static_cast<int>(r);
        return -1;
    }
    std::string text(int id, int) const override { return contains(id) ? "item " + std::to_string(id) : ""; }

    // Both ends are inclusive and must be valid rows, as nothing is checked. The first signal goes
    // out while the ids are still present, so a listener can look up what is about to vanish; the
    // second follows once the rows have moved up.
    void removeRows(int first, int last) {
        rowsAboutToBeRemoved.emit(-1, first, last);
        ids.erase(ids.begin() + first, ids.begin() + last + 1);
        rowsRemoved.emit(-1, first, last);
    }

    // Public so that a test can drop rows without any signal.
    std::vector<int> ids;
};

// A list widget at (0, 0) without a skin (rows 24, frame 1, bars 12), 200 × 202: a viewport 200 high.
class ListViewTest : public testing::Test {
protected:
    // The four slots write to one log, which lets the tests check the order between row and id
    // signals as well as their number. They are connected first, so they run before slots a test
    // adds later.
    void SetUp() override {
        list = std::make_shared<ListWidget>();
        list->host = &sink;
        list->currentRowChanged.connect([this](int r) { log.push_back("row " + std::to_string(r)); });
        list->currentIdChanged.connect([this](int id) { log.push_back("id " + std::to_string(id)); });
        list->rowActivated.connect([this](int r) { log.push_back("activated " + std::to_string(r)); });
        list->idActivated.connect([this](int id) { log.push_back("idActivated " + std::to_string(id)); });
    }

    // n rows "r0" .. and the rows of `off` disabled, then laid out.
    void fill(int n, std::set<int> off = {}, Size sz = {200, 202}) {
        // Can be called repeatedly on the same view. Each call replaces the items, which drops the
        // current row and gives the rows new ids.
        std::vector<ListModel::Item> items;
        for (int i = 0; i < n; ++i) items.push_back({"r" + std::to_string(i), "", off.count(i) == 0});
        list->listModel->setItems(std::move(items));
        list->resize(sz);
        // Cleared last, because replacing the items may have announced the loss of an earlier
        // current row.
        log.clear();
    }

    void key(Key k) { list->keyPress({k, false, false, false}); }
    // Aims 10 pixels into the row, past the frame of 1 and corrected for scrolling. Row 3
    // unscrolled gives y = 1 + 72 + 10 = 83. The time is passed in, so double clicks need no real
    // waiting.
    void press(int row, double time, int button = 0) {
        ui::MouseEvent e;
        e.pos = {20, 1 + row * 24 + 10 - list->scrollY};
        e.button = button;
        e.time = time;
        list->mousePress(e);
    }
    // Returns whether the view consumed the event. A negative delta scrolls down.
    bool wheel(float dy) {
        ui::MouseEvent e;
        e.pos = {20, 20};
        e.wheelDelta = dy;
        return list->wheel(e);
    }
    // Ids must be asked from the model, as they keep counting across fills and soon differ from
    // the rows.
    int idOf(int row) const { return list->listModel->idAt(-1, row); }

    std::shared_ptr<ListWidget> list;
    RecordingRepaintSink sink;
    std::vector<std::string> log;
};

TEST_F(ListViewTest, SizeHintsFollowRowsFrameAndScale) {
    // Eight rows and two frame lines make 8 * 24 + 2 = 194, and the minimum of two rows makes 50.
    EXPECT_EQ(list->sizeHint(), (Size{200, 194}));
    EXPECT_EQ(list->minimumSizeHint(), (Size{200, 50}));
    list->visibleRows = 0;
    list->minimumVisibleRows = 0;
    // Zero rows still count as one: 24 + 2 = 26.
    EXPECT_EQ(list->sizeHint(), (Size{200, 26}));
    EXPECT_EQ(list->minimumSizeHint(), (Size{200, 26}));
    list->visibleRows = 3;
    list->minimumVisibleRows = 5;
    // The minimum never exceeds the preferred rows: 5 is cut to 3, giving 3 * 24 + 2 = 74.
    EXPECT_EQ(list->minimumSizeHint(), (Size{200, 74}));

    TestSkin skin;
    skin.uiScale = 1.5f;
    auto scaled = std::make_shared<ListWidget>();
    scaled->setSkin(&skin);
    // rows lroundf(36), frame lroundf(1.5) = 2; the preferred width is not scaled.
    EXPECT_EQ(scaled->sizeHint(), (Size{200, 8 * 36 + 4}));
    // The row height is set unscaled: 20 becomes 30 at scale 1.5.
    scaled->setRowHeight(20);
    EXPECT_EQ(scaled->sizeHint(), (Size{200, 8 * 30 + 4}));
}

// Five rows take 120 of the 200 pixels, so there is no range to scroll and scrollToRow leaves the
// offset at 0.
TEST_F(ListViewTest, FewRowsNeedNoBar) {
    fill(5);
    EXPECT_FALSE(list->vScrollVisible);
    EXPECT_FALSE(list->hScrollVisible);
    EXPECT_EQ(list->viewportRect(), (Rect{1, 1, 198, 200}));
    list->scrollToRow(4);
    EXPECT_EQ(list->scrollY, 0);
    // Without a bar the wheel goes on to the enclosing widgets.
    EXPECT_FALSE(wheel(-1.0f));
    EXPECT_EQ(list->scrollY, 0);
}

TEST_F(ListViewTest, ManyRowsShowTheVerticalBar) {
    fill(100);
    ASSERT_TRUE(list->vScrollVisible);
    EXPECT_FALSE(list->hScrollVisible);
    const ui::ScrollBar& bar = *list->vScrollBar;
    EXPECT_EQ(bar.minimum(), 0);
    // The range ends where the last row touches the bottom: 100 * 24 - 200 = 2200.
    EXPECT_EQ(bar.maximum(), 2200);
    EXPECT_EQ(bar.pageStep(), 200);
    EXPECT_EQ(bar.singleStep(), 24);
    EXPECT_EQ(bar.pos, (Pos{200 - 1 - 12, 1}));
    EXPECT_EQ(bar.size, (Size{12, 200}));
    // The bar takes its 12 pixels from the width inside the frame, 198 - 12 = 186.
    EXPECT_EQ(list->viewportRect(), (Rect{1, 1, 186, 200}));
    // The hit test asks the shown bar first.
    EXPECT_EQ(list->childAt({195, 100}).get(), list->vScrollBar.get());
    EXPECT_EQ(list->childAt({100, 100}).get(), list.get());
    EXPECT_EQ(list->childAt({201, 100}), nullptr);
}

TEST_F(ListViewTest, PoliciesForceOrHideTheBars) {
    // Policy 1 hides the bar even though 100 rows overflow, and policy 2 shows it even though 2
    // rows fit. Both are set before fill, whose resize lays out the bars.
    list->vScrollPolicy = 1;
    fill(100);
    EXPECT_FALSE(list->vScrollVisible);
    EXPECT_EQ(list->scrollY, 0);
    list->vScrollPolicy = 2;
    list->hScrollPolicy = 2;
    fill(2);
    EXPECT_TRUE(list->vScrollVisible);
    EXPECT_TRUE(list->hScrollVisible);
    // With both bars shown each one gives up the corner, so the lengths are 200 - 12 = 188 and 198
    // - 12 = 186.
    EXPECT_EQ(list->vScrollBar->size, (Size{12, 188}));
    EXPECT_EQ(list->hScrollBar->pos, (Pos{1, 202 - 1 - 12}));
    EXPECT_EQ(list->hScrollBar->size, (Size{186, 12}));
    EXPECT_EQ(list->viewportRect(), (Rect{1, 1, 186, 188}));
    // A disabled view shows no bar.
    list->disabled = true;
    // Assigning the disabled field does not update the bars by itself, hence the explicit call.
    list->updateScrollBars();
    EXPECT_FALSE(list->vScrollVisible);
    EXPECT_FALSE(list->hScrollVisible);
}

TEST_F(ListViewTest, WheelScrollsThreeRowsANotch) {
    fill(100);
    // One notch is 3 * 24 = 72 pixels.
    EXPECT_TRUE(wheel(-1.0f));
    EXPECT_EQ(list->scrollY, 72);
    EXPECT_EQ(list->vScrollBar->value(), 72);
    EXPECT_TRUE(wheel(0.5f)); // trunc(72 × 0.5)
    EXPECT_EQ(list->scrollY, 36);
    EXPECT_TRUE(wheel(1.0f));
    EXPECT_EQ(list->scrollY, 0);
    // At the top nothing moves, so the wheel is not consumed.
    EXPECT_FALSE(wheel(1.0f));
    // A delta far beyond the range is clamped to the end and still counts as consumed, because the
    // offset changed.
    EXPECT_TRUE(wheel(-1000.0f));
    EXPECT_EQ(list->scrollY, 2200);
}

// A page is the number of whole rows in the viewport, 200 / 24 = 8. Without a current row the
// first PageDown just enters the list at row 0; the second goes from 0 to 8.
TEST_F(ListViewTest, PageKeysMoveAViewportOfRowsAndScroll) {
    fill(100);
    key(Key::PageDown);
    EXPECT_EQ(list->currentRow, 0);
    key(Key::PageDown);
    EXPECT_EQ(list->currentRow, 8);
    // Row 8 ends at 216: scrolled just far enough to show it whole.
    EXPECT_EQ(list->scrollY, 9 * 24 - 200);
    EXPECT_EQ(list->vScrollBar->value(), list->scrollY);
    key(Key::PageUp);
    EXPECT_EQ(list->currentRow, 0);
    EXPECT_EQ(list->scrollY, 0);
    key(Key::End);
    EXPECT_EQ(list->currentRow, 99);
    EXPECT_EQ(list->scrollY, 2200);
    key(Key::Home);
    EXPECT_EQ(list->currentRow, 0);
    EXPECT_EQ(list->scrollY, 0);
}

TEST_F(ListViewTest, ArrowKeysSkipDisabledRows) {
    struct Case {
        const char* name;
        int rows;
        std::set<int> off;
        int current; // -1: none
        Key key;
        int expected;
    };
    // Down and Up look for the next enabled row and stay put when there is none. Home and End go
    // straight to the outer rows, even disabled ones. With no current row, Down searches from the
    // top and Up from the bottom.
    const Case cases[] = {
        {"down without current", 6, {}, -1, Key::Down, 0},
        {"down without current, first disabled", 6, {0, 1}, -1, Key::Down, 2},
        {"up without current", 6, {5}, -1, Key::Up, 4},
        {"down over two disabled", 6, {2, 3}, 1, Key::Down, 4},
        {"down with the rest disabled", 6, {2, 3, 4, 5}, 1, Key::Down, 1},
        {"up over disabled", 6, {1, 2}, 3, Key::Up, 0},
        {"up with all above disabled", 6, {0, 1, 2}, 3, Key::Up, 3},
        {"down on the last row", 6, {}, 5, Key::Down, 5},
        {"home onto a disabled row", 6, {0}, 3, Key::Home, 0},
        {"end onto a disabled row", 6, {5}, 3, Key::End, 5},
        {"enter keeps the row", 6, {}, 2, Key::Enter, 2},
        {"other keys", 6, {}, 2, Key::Left, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilling also drops the current row left by the previous case, so each case starts from
        // none.
        fill(c.rows, c.off);
        if (c.current >= 0) list->setCurrentRow(c.current, false);
        log.clear();
        key(c.key);
        EXPECT_EQ(list->currentRow, c.expected);
        EXPECT_EQ(list->currentId, c.expected < 0 ? -1 : idOf(c.expected));
        // Enter is exempt because it activates the row and so writes to the log without moving.
        if (c.expected == c.current && c.key != Key::Enter) {
            EXPECT_THAT(log, IsEmpty());
        }
    }
}

TEST_F(ListViewTest, CurrentRowSignalsCarryTheNewState) {
    fill(4);
    std::vector<std::string> seen;
    // Reads the view from inside the row signal, the first of the two, to show that row and id are
    // both updated before either signal is sent.
    list->currentRowChanged.connect([&](int) {
        seen.push_back(std::to_string(list->currentRow) + "/" + std::to_string(list->currentId));
    });
    key(Key::Down);
    EXPECT_THAT(log, ElementsAre("row 0", "id " + std::to_string(idOf(0))));
    EXPECT_THAT(seen, ElementsAre("0/" + std::to_string(idOf(0))));
    // The same row again: nothing.
    log.clear();
    list->setCurrentRow(0, false);
    EXPECT_THAT(log, IsEmpty());
    // A row past the end is stored with id -1.
    list->setCurrentRow(10, false);
    EXPECT_EQ(list->currentRow, 10);
    EXPECT_EQ(list->currentId, -1);
    EXPECT_THAT(log, ElementsAre("row 10", "id -1"));
}

TEST_F(ListViewTest, DoubleClickActivatesOnce) {
    fill(6, {2});
    const std::string id3 = std::to_string(idOf(3));
    press(3, 10.0);
    EXPECT_THAT(log, ElementsAre("row 3", "id " + id3));
    log.clear();
    // A gap of 0.39 still makes a double click, while the 0.5 used further down is too long.
    press(3, 10.39);
    EXPECT_THAT(log, ElementsAre("activated 3", "idActivated " + id3));
    log.clear();
    // A third press starts a new count, and the fourth completes it.
    press(3, 10.5);
    EXPECT_THAT(log, IsEmpty());
    press(3, 10.6);
    EXPECT_THAT(log, ElementsAre("activated 3", "idActivated " + id3));
    log.clear();
    // Too slow, another row in between, another button: no activation.
    press(4, 20.0);
    press(4, 20.5);
    press(5, 20.6);
    // Row 4 was pressed just 0.2 earlier, but the press on row 5 in between has broken the pair.
    press(4, 20.7);
    press(4, 20.8, 1);
    // The second press on row 4 leaves no entry, because the row was already current and the gap
    // was too long to activate it.
    EXPECT_THAT(log, ElementsAre("row 4", "id " + std::to_string(idOf(4)), "row 5",
                                 "id " + std::to_string(idOf(5)), "row 4", "id " + std::to_string(idOf(4))));
}

TEST_F(ListViewTest, APressOnADisabledRowIsIgnoredAndNotCounted) {
    fill(6, {2});
    press(3, 1.0);
    log.clear();
    press(2, 1.1);
    EXPECT_EQ(list->currentRow, 3);
    EXPECT_THAT(log, IsEmpty());
    // The press on the disabled row did not replace the remembered one, so this pairs with the
    // press at 1.0.
    press(3, 1.2);
    EXPECT_THAT(log, ElementsAre("activated 3", "idActivated " + std::to_string(idOf(3))));
    log.clear();
    press(2, 2.0);
    press(2, 2.1);
    EXPECT_THAT(log, IsEmpty());
    // Below the last row and on the frame: nothing either.
    ui::MouseEvent below;
    // Six rows end at y = 1 + 6 * 24 = 145, so 190 is empty space; x = 0 in the second press lies
    // on the frame.
    below.pos = {20, 190};
    list->mousePress(below);
    below.pos = {0, 5};
    list->mousePress(below);
    EXPECT_THAT(log, IsEmpty());
}

// Mode 0 stops clicks and keys from changing the current row, but presses are still counted
// towards a double click. setCurrentRow works regardless of the mode, which is how Enter gets a
// row to activate.
TEST_F(ListViewTest, SelectionModeZeroStillActivates) {
    fill(6);
    list->selectionMode = 0;
    press(1, 1.0);
    EXPECT_EQ(list->currentRow, -1);
    for (Key k : {Key::Down, Key::Up, Key::PageDown, Key::Home, Key::End}) key(k);
    EXPECT_EQ(list->currentRow, -1);
    EXPECT_THAT(log, IsEmpty());
    press(1, 1.2);
    EXPECT_THAT(log, ElementsAre("activated 1", "idActivated " + std::to_string(idOf(1))));
    log.clear();
    list->setCurrentRow(4, false);
    log.clear();
    key(Key::Enter);
    EXPECT_THAT(log, ElementsAre("activated 4", "idActivated " + std::to_string(idOf(4))));
    log.clear();
    EXPECT_TRUE(list->activate());
    EXPECT_THAT(log, ElementsAre("activated 4", "idActivated " + std::to_string(idOf(4))));
}

TEST_F(ListViewTest, ACurrentRowPastTheEndActivatesNothing) {
    fill(5);
    // Row 7 of 5 is stored as given, so the range check has to happen on activation. The direct
    // calls with -1 and 5 test the values just outside either end.
    list->setCurrentRow(7, false);
    log.clear();
    key(Key::Enter);
    list->activate();
    list->activateRow(-1);
    list->activateRow(5);
    EXPECT_THAT(log, IsEmpty());
    // Without a model nothing activates either.
    list->setModel(nullptr);
    // Asks for a size hint to make the view synchronise without a model before a row is set again.
    list->sizeHint();
    list->setCurrentRow(0, false);
    log.clear();
    key(Key::Enter);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(ListViewTest, NavigationMovesUpAndDown) {
    fill(4);
    // Direction 1 moves up and 2 moves down. The view declines 3 and 4, which navigate reports by
    // returning false.
    EXPECT_TRUE(list->canNavigate(1));
    EXPECT_TRUE(list->canNavigate(2));
    EXPECT_FALSE(list->canNavigate(3));
    EXPECT_FALSE(list->canNavigate(4));
    // The first step only enters the list at row 0; the second reaches row 1.
    EXPECT_TRUE(list->navigate({2, 0}));
    EXPECT_TRUE(list->navigate({2, 0}));
    EXPECT_EQ(list->currentRow, 1);
    EXPECT_TRUE(list->navigate({1, 0}));
    EXPECT_EQ(list->currentRow, 0);
    EXPECT_FALSE(list->navigate({4, 0}));
    EXPECT_TRUE(list->acceptsFocus());
    list->disabled = true;
    EXPECT_FALSE(list->acceptsFocus());
}

TEST_F(ListViewTest, ReplacingTheItemsDropsTheCurrentRowOnce) {
    fill(5);
    list->setCurrentRow(2, false);
    log.clear();
    // The signals arrive during setItems itself. The log is compared again after the layout and
    // render to show that neither repeats them.
    list->listModel->setItems({{"a", "", true}, {"b", "", true}, {"c", "", true}});
    EXPECT_THAT(log, ElementsAre("row -1", "id -1"));
    EXPECT_EQ(list->currentRow, -1);
    // The next synchronisation has nothing to announce.
    list->resize({200, 202});
    RecordingRenderer renderer;
    list->render(renderer, {0, 0, 500, 500});
    EXPECT_THAT(log, ElementsAre("row -1", "id -1"));
    // Without a current row a reset says nothing.
    list->listModel->setItems({});
    EXPECT_THAT(log, ElementsAre("row -1", "id -1"));
}

TEST_F(ListViewTest, RemovingTheCurrentRowMakesItsSuccessorCurrent) {
    struct Case {
        const char* name;
        int current, first, last;
        int expectedRow;
        int expectedId;
    };
    // Ids are 100 to 109. Removing row 7 moves its successor 108 into row 7. Removing 8 and 9
    // leaves no successor, so the new last row, 107, is taken. When an earlier row goes, item 107
    // stays current and its row drops from 7 to 6.
    const Case cases[] = {
        {"middle row", 7, 7, 7, 7, 108},
        {"the last two", 9, 8, 9, 7, 107},
        {"a row before the current one", 7, 2, 2, 6, 107},
        {"rows after the current one", 3, 5, 9, 3, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model per case, since removeRows changes the ids for good.
        auto model = std::make_shared<RemovableModel>(10);
        list->setModel(model);
        list->resize({200, 202});
        list->setCurrentRow(c.current, false);
        log.clear();
        model->removeRows(c.first, c.last);
        // Rows that do not hold the current item leave it to the next synchronisation.
        list->sizeHint();
        EXPECT_EQ(list->currentRow, c.expectedRow);
        EXPECT_EQ(list->currentId, c.expectedId);
        // If the current item itself is removed, its id is first announced as gone and then the
        // successor's row and id follow.
        if (c.current >= c.first && c.current <= c.last) {
            EXPECT_THAT(log, ElementsAre("id -1", "row " + std::to_string(c.expectedRow),
                                         "id " + std::to_string(c.expectedId)));
        }
    }
    // All rows gone.
    auto model = std::make_shared<RemovableModel>(3);
    list->setModel(model);
    list->setCurrentRow(1, false);
    model->removeRows(0, 2);
    // No synchronisation is requested here: with no row left, the removal alone must clear both
    // values.
    EXPECT_EQ(list->currentRow, -1);
    EXPECT_EQ(list->currentId, -1);
}

// A view that keeps the row after the removed one current by id.
class PickingView : public ListWidget {
public:
    // Returning true makes newId the current item in place of the view's own choice. Adding 1
    // works because the model's ids are consecutive, so the item after the removed one must exist.
    bool currentAfterRemoval(int currentItemId, int, int& newId) override {
        newId = currentItemId + 1;
        return true;
    }
};

TEST(ListViewRemoval, ASubclassMayPickTheNewCurrentItem) {
    auto view = std::make_shared<PickingView>();
    auto model = std::make_shared<RemovableModel>(5);
    view->setModel(model);
    view->resize({200, 202});
    view->setCurrentRow(2, false);
    std::vector<std::string> log;
    view->currentIdChanged.connect([&](int id) { log.push_back("id " + std::to_string(id)); });
    view->currentRowChanged.connect([&](int r) { log.push_back("row " + std::to_string(r)); });
    model->removeRows(2, 2);
    // The chosen id is announced directly, without a -1 in between. No row signal comes either:
    // 103 has moved up into row 2, the row that was already current.
    EXPECT_THAT(log, ElementsAre("id 103"));
    EXPECT_EQ(view->currentId, 103);
    view->sizeHint(); // the row follows at the next synchronisation
    EXPECT_EQ(view->currentRow, 2);
}

TEST_F(ListViewTest, ACurrentItemGoneSilentlyIsDroppedAtTheNextSynchronisation) {
    auto model = std::make_shared<RemovableModel>(4);
    list->setModel(model);
    list->resize({200, 202});
    list->setCurrentRow(3, false);
    log.clear();
    // The model loses its last row without the removal signals. layoutChanged just marks the rows
    // dirty, and the loss is noticed when childAt needs an up-to-date layout.
    model->ids.pop_back();
    model->layoutChanged.emit();
    EXPECT_THAT(log, IsEmpty());
    EXPECT_TRUE(list->rowsDirty);
    list->childAt({5, 5});
    // The row is announced as lost, and the id becomes -1 without a signal of its own.
    EXPECT_THAT(log, ElementsAre("row -1"));
    EXPECT_EQ(list->currentId, -1);
}

TEST_F(ListViewTest, HoverFollowsEnabledRowsOnly) {
    fill(4, {2});
    ui::MouseEvent e;
    // The row is (y - 1) / 24: y 30 gives row 1, 60 gives the disabled row 2, 80 gives row 3, and
    // 150 gives 6, which is past the last row.
    for (const auto& [y, expected] :
         std::vector<std::pair<int, int>>{{30, 1}, {60, -1}, {80, 3}, {150, -1}, {10, 0}}) {
        SCOPED_TRACE(y);
        e.pos = {20, y};
        list->mouseMove(e);
        EXPECT_EQ(list->hoverRow, expected);
    }
    sink.requests.clear();
    list->leave({});
    EXPECT_EQ(list->hoverRow, -1);
    // Leaving asks for one repaint to clear the highlight. A second leave has no hovered row to
    // clear and must not ask again.
    EXPECT_EQ(sink.requests.size(), 1u);
    list->leave({});
    EXPECT_EQ(sink.requests.size(), 1u);
}

TEST_F(ListViewTest, ModelConnectionsEndWithTheViewOrTheModelSwap) {
    auto shared = std::make_shared<ListModel>();
    list->setModel(shared);
    // The view holds one connection to the reset signal, and swapping the model has to end it, or
    // the old model would go on calling the view.
    EXPECT_EQ(shared->modelReset.core->slots.size(), 1u);
    list->setModel(list->listModel);
    EXPECT_TRUE(shared->modelReset.core->slots.empty());
    shared->setItems({{"x", "", true}});
    EXPECT_THAT(log, IsEmpty());

    list->setModel(shared);
    list.reset();
    EXPECT_TRUE(shared->modelReset.core->slots.empty());
    EXPECT_TRUE(shared->rowsRemoved.core->slots.empty());
    // Emits once more after the view is destroyed; a connection left behind would call into freed
    // memory.
    shared->setItems({});
}

TEST_F(ListViewTest, ASlotMayReleaseTheViewWhileItEmits) {
    fill(4);
    std::weak_ptr<ListWidget> weak = list;
    // The slot drops the fixture's owning pointer in the middle of the emission. The view has to
    // stay alive until keyPress has sent both signals, and the expired weak pointer shows that it
    // does not stay longer.
    list->rowActivated.connect([this](int) { list.reset(); });
    list->setCurrentRow(1, false);
    // The raw pointer and the id are taken beforehand, because list is null once the slot has run.
    ListWidget* raw = list.get();
    const std::string id1 = std::to_string(idOf(1));
    log.clear();
    raw->keyPress({Key::Enter, false, false, false});
    EXPECT_TRUE(weak.expired());
    EXPECT_THAT(log, ElementsAre("activated 1", "idActivated " + id1));
}

TEST_F(ListViewTest, TheBarsStayInsideTheViewAndMoveWithIt) {
    // A view two rows high: the bar's own hint (thumb and both arrows) is taller than its strip.
    fill(100, {}, {200, 30});
    ASSERT_TRUE(list->vScrollVisible);
    // The strip is the height inside the frame, 30 - 2 = 28, and the bar is cut to it.
    EXPECT_EQ(list->vScrollBar->size, (Size{12, 28}));
    EXPECT_EQ(list->vScrollBar->pos, (Pos{187, 1}));
    list->moveBy({10, 20});
    // The bar's position shares the view's coordinate space, so moveBy has to shift it as well:
    // 187 + 10 and 1 + 20.
    EXPECT_EQ(list->vScrollBar->pos, (Pos{197, 21}));
    EXPECT_EQ(list->childAt({200, 30}).get(), list->vScrollBar.get());
}

TEST_F(ListViewTest, ABarHandedOutOutlivesTheView) {
    fill(100);
    std::shared_ptr<ui::ScrollBar> bar = list->vScrollBar;
    list.reset();
    // The destroyed view must clear the bar's parent pointer, since someone else may still own the
    // bar and change its value.
    EXPECT_EQ(bar->parent, nullptr);
    bar->setValue(50);
    EXPECT_EQ(bar->value(), 50);
}

// Painting at scale 1 through the styled test skin: the frame, then per row its background (only for
// disabled, current and hovered rows) and its content shifted by scrollX.
TEST_F(ListViewTest, PaintsEachRowInItsState) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    list->setSkin(&skin);
    list->pos = {10, 10};
    fill(5, {3});
    list->setCurrentRow(1, false);
    // Hover and horizontal offset are written directly, so that one render covers these states
    // without mouse events.
    list->hoverRow = 2;
    list->scrollX = 7;
    skin.draws.clear();
    RecordingRenderer renderer;
    list->render(renderer, {0, 0, 500, 500});

    std::vector<std::string> roles;
    for (const SkinDrawCall& c : skin.draws)
        if (c.op == "drawRole") roles.push_back(c.role + " " + std::to_string(c.state));
    // After the frame come rows 1 to 3: current is state 3, hovered is 1 and disabled is 6. Rows 0
    // and 4 are in the normal state and get no background.
    EXPECT_THAT(roles, ElementsAre("ListView 0", "ListViewItem 3", "ListViewItem 1", "ListViewItem 6"));
    std::vector<SkinDrawCall> rows;
    for (const SkinDrawCall& c : skin.draws)
        if (c.op == "drawRole" && c.role == "ListViewItem") rows.push_back(c);
    EXPECT_EQ(rows[0].rect, (Rect{11, 11 + 24, 198, 24}));
    EXPECT_EQ(rows[2].rect, (Rect{11, 11 + 72, 198, 24}));
    std::vector<SkinDrawCall> texts;
    for (const SkinDrawCall& c : skin.draws)
        if (c.op == "drawText") texts.push_back(c);
    ASSERT_EQ(texts.size(), 5u);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(texts[static_cast<std::size_t>(r)].text, "r" + std::to_string(r));
        // The text moves left by scrollX, 11 - 7 + 8 = 12, while the row backgrounds stay at x =
        // 11.
        EXPECT_EQ(texts[static_cast<std::size_t>(r)].rect.x, 11 - 7 + 8);
        EXPECT_EQ(texts[static_cast<std::size_t>(r)].rect.y, 11 + r * 24 + 12);
    }
    EXPECT_EQ(texts[1].color, skin.styleStateTextColor("ListViewItem", S::Checked, ""));
    EXPECT_EQ(texts[3].color, skin.styleStateTextColor("ListViewItem", S::Disabled, ""));
    // Rows are clipped to the viewport inside the view's clip.
    EXPECT_THAT(renderer.clips, IsEmpty());
    std::vector<Rect> pushed;
    for (const RendererCall& c : renderer.calls)
        if (c.op == "pushClip") pushed.push_back(c.clip);
    ASSERT_GE(pushed.size(), 2u);
    // The outer clip is the whole view. The one pushed after it leaves out the frame of 1 on each
    // side, so row content cannot paint over it.
    EXPECT_EQ(pushed[0], (Rect{10, 10, 200, 202}));
    EXPECT_EQ(pushed[1], (Rect{11, 11, 198, 200}));

    // Keyboard focus draws the frame in the Focus state; a disabled view in Disabled.
    skin.draws.clear();
    list->hasFocus = true;
    list->focusState = 2;
    list->render(renderer, {0, 0, 500, 500});
    // The frame is drawn before the rows, which makes the first record the one to check.
    EXPECT_EQ(skin.draws.at(0).state, S::Focus);
    skin.draws.clear();
    list->disabled = true;
    list->render(renderer, {0, 0, 500, 500});
    // The focus fields are still set, so this also shows that Disabled takes precedence over
    // Focus.
    EXPECT_EQ(skin.draws.at(0).state, S::Disabled);
    // Outside the clip nothing is drawn.
    skin.draws.clear();
    list->render(renderer, {300, 300, 10, 10});
    EXPECT_THAT(skin.draws, IsEmpty());
}

TEST_F(ListViewTest, OnlyTheVisibleRowsArePainted) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    list->setSkin(&skin);
    fill(100);
    ui::MouseEvent e;
    e.wheelDelta = -1.0f;
    list->wheel(e); // scrollY 72: rows 3 .. 11
    skin.draws.clear();
    RecordingRenderer renderer;
    list->render(renderer, {0, 0, 500, 500});
    std::vector<std::string> texts;
    for (const SkinDrawCall& c : skin.draws)
        if (c.op == "drawText") texts.push_back(c.text);
    // The visible span runs from 72 to 272. Row 3 starts at exactly 72, and row 11 covers 264 to
    // 288, so it is painted although its lower part is cut off.
    EXPECT_THAT(texts, ElementsAre("r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11"));
}

// The file dialog sets a line edit's text from currentRowChanged, which may fire while the root lays
// out or renders the view.
TEST(ListViewInWindow, ASlotMayChangeAnotherWidgetDuringLayoutAndRender) {
    ui::UiRoot ui;
    TestSkin skin;
    skin.loadStyledSkin("", "");
    ui.skin = &skin;
    auto column = std::make_shared<ui::VBoxLayout>();
    auto list = std::make_shared<ListWidget>();
    auto model = std::make_shared<RemovableModel>(6);
    list->setModel(model);
    auto edit = std::make_shared<ui::LineEdit>();
    column->addWidget(list);
    column->addWidget(edit);
    ui.setRoot(column);
    ui.setSize(300, 400);
    // Laid out before the slot is connected, so the call count starts with the changes made below.
    ui.updateLayout();
    int calls = 0;
    // The slot goes from row to id to text, and handles -1 itself because there is no item to look
    // up after a loss.
    list->currentRowChanged.connect([&](int row) {
        ++calls;
        edit->setText(row < 0 ? std::string("none") : model->text(model->idAt(-1, row), 0));
    });
    list->setCurrentRow(4, false);
    EXPECT_EQ(edit->text, "item 104");

    // Gone without signals but layoutChanged: the root's next layout pass finds out.
    model->ids.erase(model->ids.begin() + 4);
    model->layoutChanged.emit();
    RecordingRenderer renderer;
    ui.render(renderer);
    EXPECT_EQ(edit->text, "none");
    // One call came from setCurrentRow and one from the dropped row.
    EXPECT_EQ(calls, 2);
    // And once more with the render itself the first to look.
    list->setCurrentRow(1, false);
    model->ids.erase(model->ids.begin() + 1);
    // Sets the flag by hand instead of emitting layoutChanged, so no signal announces the change
    // before render.
    list->rowsDirty = true;
    ui.render(renderer);
    EXPECT_EQ(edit->text, "none");
    EXPECT_EQ(calls, 4);
    // A further render finds the rows in order and must not announce the loss again.
    ui.render(renderer);
    EXPECT_EQ(calls, 4);
}

} // namespace
} // namespace wy::test
