/*
 * Assembles modal forms and puts them on the toolkit root. Rows and buttons gather in two separate
 * layouts; open() wraps both in one content box, lets showModalDialog lay out and place the
 * window, and only then moves the focus. Buttons and Enter both end in done(), so listeners see
 * one kind of result whichever way the user took. fitWishedAreaToRoot is a later step, for a
 * dialog that is already shown and asks for more room than the root has.
 */
#include "form_dialog.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"
#include "wyui/scroll_area.h"
#include "wyui/spin_box.h"
#include "wyui/text_edit.h"
#include "wyui/ui_root.h"

#include <algorithm>
#include <utility>

namespace editor {

namespace {

// Focus given by the program, as the keyboard gives it.
constexpr int kKeyboardFocus = 3;

} // namespace

void showModalDialog(const std::shared_ptr<wy::ui::Dialog>& self, uikit::WyuiRuntime& runtime) {
    wy::ui::UiRoot* root = &runtime.uiRoot();
    // The slot holds only the root's plain pointer. Capturing self here would make the dialog own
    // itself through its own signal.
    self->closed.connect([root] { root->setFocus(nullptr); });
    self->modal = true;
    root->addWindow(self, true);
    // The layout has to run before the placing, which reads self->size. A 400 x 300 dialog in a
    // 1280 x 720 framebuffer lands at x = 880 / 2 = 440, y = 420 / 3 = 140.
    root->updateLayout();
    const int x = std::max(0, (runtime.framebufferWidth() - self->size.width) / 2);
    const int y = std::max(0, (runtime.framebufferHeight() - self->size.height) / 3);
    // moveBy takes an offset, so the current position is subtracted.
    self->moveBy({x - self->pos.x, y - self->pos.y});
}

FormDialog::FormDialog(const std::string& title_, uikit::WyuiRuntime& runtime_)
    : wy::ui::Dialog(title_), runtime(runtime_), form(std::make_shared<wy::ui::FormLayout>()),
      buttons(std::make_shared<wy::ui::HBoxLayout>()) {}

FormDialog::~FormDialog() = default;

void FormDialog::addRow(const std::string& label, std::shared_ptr<wy::ui::Widget> field) {
    // Copied before the move below empties the parameter.
    if (!initialFocus) initialFocus = field;
    form->addRow(label, std::move(field));
}

void FormDialog::addAcceptButton(const std::string& label) {
    auto button = std::make_shared<wy::ui::PushButton>(label);
    // A plain `this` is enough: the button sits in the dialog's own layout, and a shared pointer
    // here would form a cycle.
    button->clicked.connect([this] { done(1); });
    buttons->addWidget(button, 0);
}

void FormDialog::addCancelButton() {
    auto button = std::make_shared<wy::ui::PushButton>(core::I18n::instance().lookup("common.cancel"));
    button->clicked.connect([this] { done(0); });
    buttons->addWidget(button, 0);
}

void FormDialog::open() {
    // Taken first: a dialog no shared pointer owns fails before anything changes.
    const auto self = std::static_pointer_cast<wy::ui::Dialog>(shared_from_this());

    auto content = std::make_shared<wy::ui::VBoxLayout>();
    content->panel = true;
    content->setContentsMargins(10, 10, 10, 10);
    content->setSpacing(10);
    // The outer box brings the panel and the 10 pixel border; the inner layouts add none of their
    // own.
    form->panel = false;
    form->setContentsMargins(0, 0, 0, 0);
    // The rows scroll when the window is too small for them; the buttons below stay in view.
    auto body = std::make_shared<wy::ui::ScrollArea>();
    body->setFitContent(true);
    body->setWidget(form);
    content->addWidget(body, 1);
    buttons->panel = false;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    content->addWidget(buttons, 0);
    setContent(content);

    showModalDialog(self, runtime);

    if (!initialFocus) return;
    wy::ui::UiRoot& root = runtime.uiRoot();
    // Clearing first makes the next call a real change of focus, whatever held it before.
    root.setFocus(nullptr);
    root.setFocus(initialFocus, kKeyboardFocus, false);
    wy::ui::Widget* field = initialFocus.get();
    if (dynamic_cast<wy::ui::LineEdit*>(field) != nullptr ||
        dynamic_cast<wy::ui::TextEdit*>(field) != nullptr || dynamic_cast<wy::ui::SpinBox*>(field) != nullptr)
        field->activate();
    // Selected whole, so that typing replaces the old value.
    if (auto* edit = dynamic_cast<wy::ui::LineEdit*>(field)) edit->selectAll();
}

bool FormDialog::activate() {
    done(1);
    return true;
}

void fitWishedAreaToRoot(FormDialog& dialog, wy::ui::ScrollArea& area, wy::Size floor) {
    uikit::WyuiRuntime& runtime = dialog.runtime;
    const int rootWidth = runtime.framebufferWidth();
    const int rootHeight = runtime.framebufferHeight();
    // What the dialog would take unlimited: a window is cut to the root, so its size cannot tell.
    const wy::Size wanted = dialog.sizeHint();
    // Each axis is treated alone. With a root 800 wide and a wish of 950, overWidth is 150: an
    // area minimum of 500 drops to 350, or stops at 400 if that is the floor.
    const int overWidth = wanted.width - rootWidth;
    const int overHeight = wanted.height - rootHeight;
    if (overWidth <= 0 && overHeight <= 0) return;
    if (overWidth > 0) area.minimumSize.width = std::max(floor.width, area.minimumSize.width - overWidth);
    if (overHeight > 0)
        area.minimumSize.height = std::max(floor.height, area.minimumSize.height - overHeight);
    // The new minimum counts only after a fresh layout, and the placing below needs the size that
    // results from it.
    area.invalidateLayout();
    runtime.uiRoot().updateLayout();
    const int x = std::max(0, (rootWidth - dialog.size.width) / 2);
    const int y = std::max(0, (rootHeight - dialog.size.height) / 3);
    dialog.moveBy({x - dialog.pos.x, y - dialog.pos.y});
}

} // namespace editor
