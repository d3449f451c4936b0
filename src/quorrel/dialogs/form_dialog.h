// The modal form every small editor dialog is built from: labelled rows above a row of buttons, shown
// on the toolkit root centred across and at a third of the free height, the first field focused.
//
// A builder makes it with std::make_shared, adds rows and buttons, connects to accepted, rejected or
// finished, and calls open(); the root's overlay list keeps it alive while it is shown. Enter that
// reaches the dialog accepts (result 1), Escape cancels (result 0).
#pragma once

#include <memory>
#include <string>

#include "wyui/box_layout.h"
#include "wyui/dialog.h"
#include "wyui/form_layout.h"

namespace uikit {
class WyuiRuntime;
}

namespace wy::ui {
class ScrollArea;
}

namespace editor {

class FormDialog : public wy::ui::Dialog {
public:
    FormDialog(const std::string& title, uikit::WyuiRuntime& runtime);
    ~FormDialog() override;

    // A label and its field on one row; the first field added gets the focus on open.
    void addRow(const std::string& label, std::shared_ptr<wy::ui::Widget> field);
    // A button closing with result 1; buttons stand in the order they were added.
    void addAcceptButton(const std::string& label);
    // A button closing with result 0, labelled with the catalog text of "common.cancel".
    void addCancelButton();

    // Builds the content and shows the dialog modally. Throws std::bad_weak_ptr, changing nothing, when
    // no shared pointer owns the dialog.
    void open();

    // Enter: done(1).
    bool activate() override;

    // Members in this order.
    uikit::WyuiRuntime& runtime;
    std::shared_ptr<wy::ui::FormLayout> form;
    std::shared_ptr<wy::ui::HBoxLayout> buttons;
    std::shared_ptr<wy::ui::Widget> initialFocus; // the first row's field; null until a row is added
};

// What the editor's modal dialogs share once their content is set: the closed signal clears the root's
// focus, the dialog becomes a modal overlay of the runtime's root, is laid out and placed at
// x = (width − w) / 2, y = (height − h) / 3 of the framebuffer (truncated, never below 0). `self` is
// the dialog's own shared pointer.
void showModalDialog(const std::shared_ptr<wy::ui::Dialog>& self, uikit::WyuiRuntime& runtime);

// For a shown dialog whose scrolled `area` has a minimum that is only a wish: where the dialog would need
// more than the root, the area gives up the difference, down to `floor` (pixels), and the dialog is laid
// out and placed again as showModalDialog places it; the area then scrolls, the rest stays in view.
void fitWishedAreaToRoot(FormDialog& dialog, wy::ui::ScrollArea& area, wy::Size floor);

} // namespace editor
