// The modal form, the message box and the confirmation on a window-less toolkit runtime with the
// shipped skin font, driven through the editor's input router as a user would.
#include "quorrel_test/editor_driver.h"

#include "dialog_widgets.h"
#include "form_dialog.h"
#include "message_dialog.h"

#include "core/i18n.h"
#include "platform/key_codes.h"
#include "uikit/wyui_runtime.h"
#include "wyui/combo_box.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"
#include "wyui/scroll_area.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"
#include "wyui_test/recording_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace keys = input::keys;
using editor::FormDialog;
using editor::MessageDialog;
using quorrel_test::EditorDriver;

// The mouse button number that click() hands to the driver.
constexpr int kLeft = 0;
const std::string kFonts = std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/";

// The editor's driver with a real toolkit runtime on its router, the shipped bitmap skin font and a
// 1280 × 720 framebuffer.
class Dialogs : public ::testing::Test {
protected:
    Dialogs() {
        EXPECT_TRUE(skin.loadStyledSkin(kFonts + "standard.font", kFonts + "standard.png"));
        // Matches the runtime's size, so the editor and the toolkit use the same coordinates.
        driver.viewport = {1280.0f, 720.0f};
        runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, renderer, skin, 1280, 720);
        // The editor gets a plain pointer; the fixture remains the owner and has to clear it
        // again.
        driver.ed().uiRuntime = runtime.get();
    }
    // The driver is declared first and so outlives the runtime. Without this line its editor would
    // hold a dangling pointer while the remaining members are destroyed.
    ~Dialogs() override { driver.ed().uiRuntime = nullptr; }

    wy::ui::UiRoot& root() { return runtime->uiRoot(); }
    // The root keeps its focus weakly, so this is null both when nothing is focused and when the
    // focused widget is gone.
    std::shared_ptr<wy::ui::Widget> focus() { return root().focus.lock(); }
    // A click through the router at the middle of a widget (the view scale is 1).
    void click(const wy::ui::Widget& w) {
        // The position is read at the time of the click, so the dialog has to be open and laid
        // out; before that the widget has no meaningful place.
        driver.click(kLeft, {static_cast<float>(w.pos.x + w.size.width / 2),
                             static_cast<float>(w.pos.y + w.size.height / 2)});
        // A frame follows each click and key here, so the tests look at the state after the input
        // has been handled.
        driver.frame();
    }
    void tap(int key) {
        driver.tap(key);
        driver.frame();
    }
    // Records the dialog's signals in order, and whether it was still shown when each ran.
    void record(wy::ui::Dialog& dialog) {
        // The handlers capture the fixture, which outlives the dialogs of the test body.
        dialog.accepted.connect([this] { events.push_back(shownTag("accepted")); });
        dialog.rejected.connect([this] { events.push_back(shownTag("rejected")); });
        dialog.finished.connect(
            [this](int r) { events.push_back(shownTag("finished " + std::to_string(r))); });
    }
    // The tests expect the plain texts, so a dialog that left the root before its handlers ran
    // would add " (gone)" and fail the comparison.
    std::string shownTag(const std::string& what) { return what + (root().items.empty() ? " (gone)" : ""); }

    // Returns the form unopened, so a test can connect to its signals first. The combo box is its
    // first row and therefore its initial focus.
    std::shared_ptr<FormDialog> formWithCombo() {
        auto dialog = std::make_shared<FormDialog>("Choose", *runtime);
        auto combo = std::make_shared<wy::ui::ComboBox>();
        combo->addItem("one");
        combo->addItem("two");
        dialog->addRow("Item", combo);
        dialog->addAcceptButton("Use");
        dialog->addCancelButton();
        return dialog;
    }

    // Members are destroyed from the bottom up: the runtime goes before the skin, renderer and
    // router it refers to.
    EditorDriver driver;
    wy::test::RecordingRenderer renderer; // before the skin, which hands its textures back to it
    wy::ui::Skin skin;
    std::unique_ptr<uikit::WyuiRuntime> runtime;
    std::vector<std::string> events;
};

// --- wrapText ----------------------------------------------------------------------------------------

TEST(WrapText, Cases) {
    // Longer than each width it is tried with, so it can never fit on a line.
    const std::string longWord(100, 'w');
    struct Case {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    };
    // Leading blanks are an indent repeated on every line made from the same source line, inner
    // runs of blanks shrink to one, and a closing newline yields an empty last line. For "  item
    // one two" at 8, "  item" takes 6 and " one" would make 10, so "one" moves to a new line with
    // the indent. A word that is too long is kept whole on its own line.
    const std::vector<Case> cases = {
        {"", 72, {""}},
        {"one\n\ntwo\n", 72, {"one", "", "two", ""}},
        {"  item one two", 8, {"  item", "  one", "  two"}},
        {"a   b", 72, {"a b"}},
        {"   ", 72, {""}},
        {"ab cd", 5, {"ab cd"}}, // exactly the width still fits
        {"ab cde", 5, {"ab", "cde"}},
        {"see " + longWord + " here", 72, {"see", longWord, "here"}},
        {"  " + longWord + " x", 8, {"  " + longWord, "  x"}},
        {"x\n  y z", 3, {"x", "  y", "  z"}}, // each source line has its own indent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" at " + std::to_string(c.width));
        EXPECT_EQ(editor::wrapText(c.text, c.width), c.lines);
    }
    // 60 + 1 + 11 is exactly 72 and stays on one line; one more letter makes 73 and wraps.
    EXPECT_EQ(editor::wrapText(std::string(60, 'a') + " " + std::string(11, 'b')).size(), 1u)
        << "72 by default";
    EXPECT_EQ(editor::wrapText(std::string(60, 'a') + " " + std::string(12, 'b')).size(), 2u);
}

// --- SubmitLineEdit ----------------------------------------------------------------------------------

TEST(SubmitLineEdit, EnterRunsTheHandlerAndGoesNoFurther) {
    // Runs without a handler as well, because an empty onSubmit must not be called, and Enter
    // still has to be swallowed.
    for (const bool withHandler : {true, false}) {
        SCOPED_TRACE(withHandler ? "with a handler" : "without one");
        auto field = std::make_shared<editor::SubmitLineEdit>();
        field->setText("abc");
        // There is no root here to give the field its focus, so the state of a running edit is set
        // by hand.
        field->hasFocus = true;
        field->editing = true;
        field->commitPending = true;
        int submits = 0;
        int finished = 0;
        if (withHandler) field->onSubmit = [&] { ++submits; };
        // The base class's signal is watched to show that Enter never reaches the line edit's own
        // handling.
        field->editingFinished.connect([&](const std::string&) { ++finished; });
        field->keyPress({wy::ui::Key::Enter, false, false, false});
        EXPECT_EQ(submits, withHandler ? 1 : 0);
        EXPECT_EQ(finished, 0) << "the line edit's own Enter would end the edit";
        EXPECT_TRUE(field->editing);
        EXPECT_TRUE(field->hasFocus);
        // Other keys still edit.
        field->setCursorPosition(3, false);
        field->keyPress({wy::ui::Key::Backspace, false, false, false});
        // With the cursor at position 3, behind the "c", Backspace takes that letter.
        EXPECT_EQ(field->text, "ab");
    }
}

// --- FormDialog ----------------------------------------------------------------------------------------

TEST_F(Dialogs, FormPlacementIsCentredAcrossAtAThirdOfTheFreeHeight) {
    // The place is x = (1280 - width) / 2 and y = (720 - height) / 3 after the size has been cut.
    // For 400 by 150 this gives 880 / 2 = 440 and 570 / 3 = 190; a width of 1300 is cut to 1280
    // first, so x is 0 and not negative.
    struct Case {
        wy::Size size;
        wy::Pos expected;
        wy::Size shown; // cut to the 1280 × 720 root
    };
    const std::vector<Case> cases = {
        {{400, 150}, {440, 190}, {400, 150}},
        {{401, 151}, {439, 189}, {401, 151}}, // 879 / 2 and 569 / 3 truncate
        {{1300, 150}, {0, 190}, {1280, 150}},
        {{400, 800}, {440, 0}, {400, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + " x " + std::to_string(c.size.height));
        auto dialog = std::make_shared<FormDialog>("Sized", *runtime);
        // A size set by the user takes the place of one worked out from the content, so the
        // expected positions don't depend on the font.
        dialog->userSized = true;
        dialog->userSize = c.size;
        dialog->addAcceptButton("OK");
        dialog->open();
        ASSERT_EQ(root().items.size(), 1u);
        EXPECT_TRUE(root().items[0].modal);
        EXPECT_EQ(dialog->size, c.shown);
        EXPECT_EQ(dialog->pos, c.expected);
        // The content was laid out where the dialog now stands.
        ASSERT_TRUE(dialog->content);
        // Widget positions are absolute, so content laid out before the dialog was moved would
        // still stand near the origin and fail here.
        EXPECT_GT(dialog->content->pos.x, dialog->pos.x);
        EXPECT_GT(dialog->content->pos.y, dialog->pos.y);
        // Each case needs an empty root, as the next one expects exactly one item in it.
        dialog->done(0);
        EXPECT_TRUE(root().items.empty());
    }
}

// Pins the widget tree that open() builds: a panel with a scroll area around the form on top and
// the button row below.
TEST_F(Dialogs, FormContentIsAPanelOverTheFormAndTheButtonRow) {
    auto dialog = std::make_shared<FormDialog>("Rename", *runtime);
    auto field = std::make_shared<wy::ui::LineEdit>();
    dialog->addRow("Name", field);
    dialog->addRow("Other", std::make_shared<wy::ui::LineEdit>());
    dialog->addAcceptButton("Rename");
    dialog->addCancelButton();
    // Already set by addRow, before the dialog opens, and not replaced by the second row.
    EXPECT_EQ(dialog->initialFocus, field) << "the first row's field";
    dialog->open();

    auto content = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(dialog->content);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->isPanel());
    EXPECT_EQ(content->margins.left, 10);
    EXPECT_EQ(content->margins.top, 10);
    EXPECT_EQ(content->margins.right, 10);
    EXPECT_EQ(content->margins.bottom, 10);
    EXPECT_EQ(content->spacing, 10);
    ASSERT_EQ(content->children.size(), 2u);
    // The rows scroll in a fitting area when the window is too small for them; the buttons do not.
    auto body = std::dynamic_pointer_cast<wy::ui::ScrollArea>(content->children[0]);
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->fitContent());
    EXPECT_EQ(body->widget(), dialog->form);
    EXPECT_EQ(content->children[1], dialog->buttons);

    // The inner layouts have neither a panel nor margins, so the outer panel's 10 are the only
    // border around the rows and buttons.
    EXPECT_FALSE(dialog->form->isPanel());
    EXPECT_EQ(dialog->form->margins.left, 0);
    EXPECT_EQ(dialog->form->margins.top, 0);
    EXPECT_EQ(dialog->form->margins.right, 0);
    EXPECT_EQ(dialog->form->margins.bottom, 0);
    ASSERT_EQ(dialog->form->rows.size(), 2u);

    EXPECT_FALSE(dialog->buttons->isPanel());
    EXPECT_EQ(dialog->buttons->spacing, 8);
    EXPECT_EQ(dialog->buttons->margins.left, 0);
    EXPECT_EQ(dialog->buttons->margins.top, 0);
    ASSERT_EQ(dialog->buttons->children.size(), 2u);
    auto accept = std::dynamic_pointer_cast<wy::ui::PushButton>(dialog->buttons->children[0]);
    auto cancel = std::dynamic_pointer_cast<wy::ui::PushButton>(dialog->buttons->children[1]);
    ASSERT_TRUE(accept && cancel);
    EXPECT_EQ(accept->text, "Rename");
    // Compared with the catalog's answer instead of a fixed word, so the test holds whichever
    // language is current.
    EXPECT_EQ(cancel->text, core::I18n::instance().lookup("common.cancel"));
    EXPECT_LT(accept->pos.x + accept->size.width, cancel->pos.x) << "accept left of cancel";
    EXPECT_GT(accept->pos.y, field->pos.y) << "the buttons below the form";
    // The skin reached the content.
    EXPECT_EQ(field->skin, &skin);
    EXPECT_EQ(accept->skin, &skin);
}

TEST_F(Dialogs, ALineEditInTheFirstRowIsEditingWithItsTextSelected) {
    auto dialog = std::make_shared<FormDialog>("Rename", *runtime);
    auto field = std::make_shared<wy::ui::LineEdit>();
    field->setText("abc");
    dialog->addRow("Name", field);
    dialog->addAcceptButton("Rename");
    dialog->addCancelButton();
    dialog->open();

    EXPECT_EQ(focus(), field);
    // 3 is the focus state that comes with the keyboard indication, in contrast to the 0 of a form
    // without rows.
    EXPECT_EQ(field->focusState, 3);
    EXPECT_TRUE(field->editing);
    EXPECT_EQ(field->selection(), (std::pair<int, int>{0, 3}));
    // The whole text is selected, so the typed letter replaces "abc" instead of being added to it.
    EXPECT_TRUE(runtime->inputLayer().onChar('x'));
    EXPECT_EQ(field->text, "x");
}

TEST_F(Dialogs, AComboBoxInTheFirstRowIsFocusedNotActivated) {
    auto dialog = formWithCombo();
    // Taken from initialFocus, which also shows that addRow chose the combo box.
    auto combo = std::dynamic_pointer_cast<wy::ui::ComboBox>(dialog->initialFocus);
    dialog->open();
    EXPECT_EQ(focus(), combo);
    EXPECT_EQ(combo->focusState, 3);
    // Activating a combo box would open its list as another item of the root, so the item count
    // below checks the same thing from outside.
    EXPECT_FALSE(combo->popupOpen());
    EXPECT_EQ(root().items.size(), 1u) << "no list opened";
}

// Each key runs with the combo box focused, so Enter has to reach the dialog's accept step instead
// of opening the list.
TEST_F(Dialogs, EnterAndEscapeCloseTheFormWithTheirResults) {
    struct Case {
        int key;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {keys::Enter, {"accepted", "finished 1"}},
        {keys::KeypadEnter, {"accepted", "finished 1"}},
        {keys::Escape, {"rejected", "finished 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        events.clear();
        auto dialog = formWithCombo();
        // Connected before opening, so no signal can be missed.
        record(*dialog);
        dialog->open();
        ASSERT_TRUE(focus());
        tap(c.key);
        EXPECT_EQ(events, c.events) << "the handlers run while the dialog is still shown";
        EXPECT_TRUE(root().items.empty());
        EXPECT_FALSE(focus()) << "no widget keeps the focus";
        // The expected result follows from the last event of the case: 1 after "finished 1",
        // otherwise 0.
        EXPECT_EQ(dialog->result, c.events.back() == "finished 1" ? 1 : 0);
    }
}

TEST_F(Dialogs, EveryAcceptButtonClosesWithResultOne) {
    // The indices follow the order in which the buttons were added: 0 and 1 accept, 2 cancels.
    for (const int which : {0, 1, 2}) {
        SCOPED_TRACE(which);
        events.clear();
        auto dialog = std::make_shared<FormDialog>("Two", *runtime);
        dialog->addAcceptButton("First");
        dialog->addAcceptButton("Second");
        dialog->addCancelButton();
        record(*dialog);
        dialog->open();
        ASSERT_EQ(dialog->buttons->children.size(), 3u);
        click(*dialog->buttons->children[static_cast<std::size_t>(which)]);
        const int expected = which < 2 ? 1 : 0;
        // Guards the call of back() below, which must not be made on an empty vector.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "finished " + std::to_string(expected));
        EXPECT_TRUE(root().items.empty());
        EXPECT_FALSE(focus());
    }
}

TEST_F(Dialogs, AFormWithoutRowsLeavesTheFocusAsTheRootSetsIt) {
    auto dialog = std::make_shared<FormDialog>("Empty", *runtime);
    dialog->addAcceptButton("OK");
    dialog->open();
    // The root focuses the window's first control without the keyboard indication; open adds nothing.
    const auto f = focus();
    ASSERT_TRUE(f);
    EXPECT_EQ(f, dialog->buttons->children[0]);
    EXPECT_EQ(f->focusState, 0);
}

// open() needs shared ownership of the dialog so that the root can keep it. Both dialogs here live
// on the stack, so it throws, and it does so before building the content, leaving neither a
// half-made panel nor a modal item behind.
TEST_F(Dialogs, OpeningADialogNoSharedPointerOwnsThrowsAndShowsNothing) {
    {
        FormDialog dialog("Loose", *runtime);
        dialog.addRow("Name", std::make_shared<wy::ui::LineEdit>());
        dialog.addAcceptButton("OK");
        EXPECT_THROW(dialog.open(), std::bad_weak_ptr);
        EXPECT_FALSE(dialog.content);
    }
    {
        // The message box follows the same rule through its own class, so it is checked
        // separately.
        MessageDialog dialog("Loose", *runtime);
        dialog.message = "text";
        EXPECT_THROW(dialog.open(), std::bad_weak_ptr);
        EXPECT_FALSE(dialog.content);
    }
    EXPECT_TRUE(root().items.empty());
    EXPECT_FALSE(focus());
}

// --- MessageDialog -----------------------------------------------------------------------------------

TEST_F(Dialogs, MessageLabelsKeepBlankLinesAndTheButtonIsCentred) {
    struct Case {
        std::string message;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"", {" "}},
        {"one\n\ntwo\n", {"one", " ", "two", " "}},
        {"Short", {"Short"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto dialog = editor::showMessage("Note", c.message, *runtime, "Fine");
        auto content = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(dialog->content);
        ASSERT_TRUE(content);
        EXPECT_TRUE(content->isPanel());
        EXPECT_EQ(content->margins.left, 14);
        EXPECT_EQ(content->margins.top, 14);
        EXPECT_EQ(content->margins.right, 14);
        EXPECT_EQ(content->margins.bottom, 14);
        EXPECT_EQ(content->spacing, 4);
        // The lines scroll in a fitting area above the buttons.
        ASSERT_EQ(content->children.size(), 2u);
        auto body = std::dynamic_pointer_cast<wy::ui::ScrollArea>(content->children[0]);
        ASSERT_TRUE(body);
        EXPECT_TRUE(body->fitContent());
        auto lines = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(body->widget());
        ASSERT_TRUE(lines);
        EXPECT_EQ(lines->spacing, 4);
        // An assertion, because the loop indexes the children by the expected labels.
        ASSERT_EQ(lines->children.size(), c.labels.size());
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            auto label = std::dynamic_pointer_cast<wy::ui::Label>(lines->children[i]);
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text, c.labels[i]);
        }
        auto row = std::dynamic_pointer_cast<wy::ui::HBoxLayout>(content->children.back());
        // The row of buttons adds 10 above itself, on top of the spacing of 4, to set it apart
        // from the text.
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->isPanel());
        EXPECT_EQ(row->margins.left, 0);
        EXPECT_EQ(row->margins.top, 10);
        EXPECT_EQ(row->margins.right, 0);
        EXPECT_EQ(row->margins.bottom, 0);
        // showMessage names no cancel button, so none is created.
        EXPECT_FALSE(dialog->cancelButton);
        ASSERT_TRUE(dialog->acceptButton);
        EXPECT_EQ(dialog->acceptButton->text, "Fine");
        const wy::ui::PushButton& button = *dialog->acceptButton;
        // The free space on both sides of the button is compared. An odd amount can't be halved
        // evenly, hence the tolerance of one pixel.
        const int leftGap = button.pos.x - row->pos.x;
        const int rightGap = row->pos.x + row->size.width - (button.pos.x + button.size.width);
        EXPECT_GT(leftGap, 0);
        EXPECT_LE(std::abs(leftGap - rightGap), 1);
        EXPECT_EQ(focus(), dialog->acceptButton);
        EXPECT_EQ(dialog->acceptButton->focusState, 3);
        dialog->done(1);
    }
}

TEST_F(Dialogs, TheMessageDialogDefaultsToOKWithoutCancel) {
    // Never opened, so it can live on the stack. The buttons are created only on opening and are
    // still null here, and focusedWidget has to cope with that.
    MessageDialog dialog("Note", *runtime);
    EXPECT_EQ(dialog.acceptLabel, "OK");
    EXPECT_TRUE(dialog.cancelLabel.empty());
    EXPECT_TRUE(dialog.message.empty());
    EXPECT_FALSE(dialog.acceptButton);
    EXPECT_FALSE(dialog.cancelButton);
    EXPECT_EQ(dialog.focusedWidget(), nullptr);
}

TEST_F(Dialogs, ALongMessageWrapsIntoLabelsAndIsPlacedAsTheForm) {
    // The word exceeds the default width of 72, so the text splits into "before", the word itself
    // and "after", which makes three labels.
    const std::string word(100, 'w');
    auto dialog = editor::showMessage("Note", "before " + word + " after", *runtime, "OK");
    auto content = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(dialog->content);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->children.size(), 2u);
    auto body = std::dynamic_pointer_cast<wy::ui::ScrollArea>(content->children[0]);
    ASSERT_TRUE(body);
    auto lines = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(body->widget());
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->children.size(), 3u);
    EXPECT_EQ(std::dynamic_pointer_cast<wy::ui::Label>(lines->children[1])->text, word);
    // The same rule as for the form, half the free width and a third of the free height, with 0 as
    // the lower limit for a box that fills the root.
    EXPECT_EQ(dialog->pos.x, std::max(0, (1280 - dialog->size.width) / 2));
    EXPECT_EQ(dialog->pos.y, std::max(0, (720 - dialog->size.height) / 3));
}

// The callbacks showConfirm calls for each way of answering.
class Confirm : public Dialogs {
protected:
    // The callbacks only count, so a test can tell a single call from a repeated one and see that
    // the other callback stayed silent.
    std::shared_ptr<MessageDialog> ask() {
        return editor::showConfirm(
            "Discard?", "Unsaved changes will be lost.", *runtime, "Discard", "Keep", [this] { ++accepts; },
            [this] { ++cancels; });
    }
    int accepts = 0;
    int cancels = 0;
};

TEST_F(Confirm, EachAnswerCallsTheMatchingCallbackOnce) {
    // The ways a user can answer, by key and by mouse; the switch below turns each into input.
    enum Action { Enter, TabThenEnter, Escape, ClickAccept, ClickCancel };
    struct Case {
        const char* name;
        Action action;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"Enter at once", Enter, false},
        {"Enter on the accept button", TabThenEnter, true},
        {"Escape", Escape, false},
        {"a click on accept", ClickAccept, true},
        {"a click on cancel", ClickCancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        accepts = 0;
        cancels = 0;
        // The returned pointer is dropped at once, so lock() succeeds only because the root holds
        // the box.
        std::weak_ptr<MessageDialog> weak = ask();
        std::shared_ptr<MessageDialog> dialog = weak.lock();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->cancelButton);
        EXPECT_EQ(dialog->cancelButton->text, "Keep");
        EXPECT_EQ(focus(), dialog->cancelButton) << "Enter at once declines";
        EXPECT_LT(dialog->acceptButton->pos.x, dialog->cancelButton->pos.x);
        switch (c.action) {
        case Enter:
            tap(keys::Enter);
            break;
        case TabThenEnter:
            // The focus starts on the cancel button, and Tab takes it round to the accept button,
            // from where Enter agrees.
            tap(keys::Tab);
            ASSERT_EQ(focus(), dialog->acceptButton);
            EXPECT_EQ(dialog->focusedWidget(), dialog->acceptButton.get());
            tap(keys::Enter);
            break;
        case Escape:
            tap(keys::Escape);
            break;
        case ClickAccept:
            click(*dialog->acceptButton);
            break;
        case ClickCancel:
            click(*dialog->cancelButton);
            break;
        }
        // Exact counts, so the matching callback ran once and the other not at all.
        EXPECT_EQ(accepts, c.accepted ? 1 : 0);
        EXPECT_EQ(cancels, c.accepted ? 0 : 1);
        EXPECT_EQ(dialog->result, c.accepted ? 1 : 0);
        EXPECT_TRUE(root().items.empty());
        EXPECT_FALSE(focus());
        // The test's own pointer has to go first; if the weak one then still locked, the root or a
        // callback would be holding on to the closed box.
        dialog.reset();
        EXPECT_TRUE(weak.expired()) << "closed, nothing keeps the dialog";
    }
}

TEST_F(Confirm, EnterWithNothingFocusedDeclines) {
    auto dialog = ask();
    // Takes the focus off the cancel button, so Enter is decided by the dialog itself. Declining
    // is the harmless answer when nobody has chosen.
    root().setFocus(nullptr);
    EXPECT_EQ(dialog->focusedWidget(), nullptr);
    tap(keys::Enter);
    EXPECT_EQ(accepts, 0);
    EXPECT_EQ(cancels, 1);
}

TEST_F(Dialogs, AConfirmationWithoutACancelCallbackOnlyCloses) {
    int accepts = 0;
    // The cancel callback is null and must simply be left out when Escape declines; the result is
    // still set to 0.
    auto dialog = editor::showConfirm(
        "Q", "Go on?", *runtime, "Yes", "No", [&] { ++accepts; }, nullptr);
    tap(keys::Escape);
    EXPECT_EQ(accepts, 0);
    EXPECT_EQ(dialog->result, 0);
    EXPECT_TRUE(root().items.empty());
}

TEST_F(Dialogs, AMessageWhosePointerWasDroppedShowsAndClosesWithResultOne) {
    for (const bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "click" : "Enter");
        // Converting to a weak pointer drops the returned one at the end of this statement, as a
        // caller who ignores the result would.
        std::weak_ptr<MessageDialog> weak = editor::showMessage("Done", "All checks passed.", *runtime, "OK");
        ASSERT_FALSE(weak.expired()) << "the root keeps the box";
        ASSERT_EQ(root().items.size(), 1u);
        std::vector<int> results;
        // The locked pointer lives only for this statement, so connecting doesn't prolong the
        // box's life.
        weak.lock()->finished.connect([&](int r) { results.push_back(r); });
        // In the click case the temporary pointer lasts until the call returns, so the button
        // exists throughout the click and nothing is held afterwards.
        if (byClick)
            click(*weak.lock()->acceptButton);
        else
            tap(keys::Enter);
        EXPECT_EQ(results, std::vector<int>{1});
        EXPECT_TRUE(root().items.empty());
        EXPECT_TRUE(weak.expired());
    }
}

// --- Catalog -----------------------------------------------------------------------------------------

TEST(DialogTexts, EveryKeyHasAnEnglishText) {
    // The shipped file is read into a table of its own, so the process-wide catalog and its
    // language neither matter nor change.
    std::map<std::string, std::string> table;
    std::string error;
    ASSERT_TRUE(core::readCatalogCsv(std::string(QUORREL_SOURCE_DIR) + "/assets/lang/en.csv", table, &error))
        << error;
    for (const char* key :
         {"find.by_id_title", "find.id", "find.by_name_title", "find.name", "find.nth", "find.select",
          "find.find", "script.select_title", "script.script", "common.save_short", "common.cancel"}) {
        SCOPED_TRACE(key);
        // Has to come before the lookup below, since operator[] on a missing key would insert an
        // empty text and blur the two failures.
        ASSERT_TRUE(table.count(key));
        EXPECT_FALSE(table[key].empty());
    }
}

} // namespace
