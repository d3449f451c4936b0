// The dock panel "history": the document's undo steps as a list, the current one marked; choosing a
// row moves the document to that step. Two buttons drop the redo part or clear the whole history, and
// a status line says where the document stands.
#pragma once

#include "wyui/dock_widget.h"
#include "wyui/item_view.h"
#include "wyui/label.h"
#include "wyui/push_button.h"
#include "wyui/signal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uikit {
class WyuiRuntime;
}

namespace editor {

class DockHost;
class Editor;

class HistoryPanel {
public:
    // One list row: a run of joined entries is one row, named after its last entry.
    struct Row {
        std::uint32_t position = 0; // the history position the row stands for; 0 before the first entry
        std::string text;
    };

    // Builds the widgets, registers the dock "history" (hidden) and refreshes. The three references must
    // outlive the panel.
    HistoryPanel(uikit::WyuiRuntime& runtime, Editor& editor, DockHost& dockHost);
    // The dock stays registered with the host.
    ~HistoryPanel();
    HistoryPanel(const HistoryPanel&) = delete;
    HistoryPanel& operator=(const HistoryPanel&) = delete;

    // Once per frame: refreshes a shown panel whose history signature changed.
    void update();
    // Rows, items, current row, status text and button states from the history.
    void refresh();
    void retranslate();
    void toggle();
    void show();
    void hide();
    bool isShown() const;

    // The handler of the list's currentRowChanged: goToRow unless the panel is refilling the list.
    void onRowChanged(int row);
    // Moves the document to the row's step; rows out of range and the current position are ignored.
    void goToRow(int row);
    // The two button actions. Each first drops a move in flight; while the history still holds an
    // open record afterwards they do nothing.
    void clearHistory();
    void dropRedo();
    // FNV-1a over the entry count, the position and every entry's name and joined flag.
    std::uint64_t computeSignature() const;

    // "history.label." and the name with every byte but an ASCII letter or digit as "_".
    static std::string labelKey(const std::string& name);
    // The catalog text of labelKey, or the name itself when the catalog has none.
    static std::string recordLabel(const std::string& name);

    // ---- fields, in this order
    uikit::WyuiRuntime& runtime;
    Editor& editor;
    DockHost& dockHost;
    std::shared_ptr<wy::ui::DockWidget> dock;
    std::shared_ptr<wy::ui::ListWidget> list;
    std::shared_ptr<wy::ui::Label> status;
    std::shared_ptr<wy::ui::PushButton> clearButton;
    std::shared_ptr<wy::ui::PushButton> dropRedoButton;
    std::vector<Row> rows; // in list order
    std::uint64_t signature = 0;
    bool refreshing = false; // only inside refresh: the list's own signals then move nothing

private:
    // Drops a move in flight; false when a record stays open, so that no history action may run.
    bool settleEditInFlight();
    void logEvent(const std::string& text);

    // The dock and its content outlive the panel in the host: the handlers must not.
    std::vector<wy::Connection> connections_;
};

} // namespace editor
