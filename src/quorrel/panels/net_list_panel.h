// The dock panel "nets": the nets of the current context that carry at least one wire, with their
// names, wire and component counts and rail marks, under a summary line. Pointing at a row pins that
// net as the editor's highlighted net; making a row current selects its wires as one "select net"
// step; activating a row also centres the view on it.
//
// Contents
//   NetListRow, NetListRows, buildNetListRows, netListRowLess   the rows, apart from any widget
//   HoverList                                                   a list that reports the row under the pointer
//   NetListPanel                                                the dock panel
#pragma once

#include "wyui/dock_widget.h"
#include "wyui/item_view.h"
#include "wyui/label.h"
#include "wyui/push_button.h"
#include "wyui/signal.h"

#include "core/invalid_index.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uikit {
class WyuiRuntime;
}

namespace editor {

class Context;
class DockHost;
class Editor;
struct NetTable;

// One listed net.
struct NetListRow {
    std::uint32_t vertex = InvalidIndex; // the table's first vertex of the net; names an unnamed net
    std::string name;                    // empty for an unnamed net
    std::uint32_t wires = 0;
    std::uint32_t components = 0;
    bool vcc = false;       // a Vcc or VccR belongs to the net
    bool gnd = false;       // a Gnd or GndR belongs to the net
    bool resistive = false; // a GndR or VccR belongs to the net

    // Replaces out with "name  -  12w 3c  -  GND (R)" (no "c" part without components, no mark
    // without a rail); an unnamed net shows the "nets.unnamed" text with its vertex.
    void writeLabel(std::string& out) const;
};

struct NetListRows {
    std::vector<NetListRow> rows; // in list order
    std::uint64_t named = 0;      // rows with a name
    std::uint64_t shorted = 0;    // rows with vcc and gnd but no pull resistor
    std::uint64_t unwired = 0;    // table rows left out because they have no wire
};

// The table's nets that have a wire, sorted by netListRowLess.
NetListRows buildNetListRows(const Context& context, const NetTable& table);
// Named nets first by byte order, then by vertex; unnamed ones by falling wire count, then by vertex.
bool netListRowLess(const NetListRow& a, const NetListRow& b);

// A list widget that emits the row under the pointer (-1 for none) each time it changes; the hover
// highlight still needs an enabled row.
class HoverList : public wy::ui::ListWidget {
public:
    HoverList();
    ~HoverList() override;

    void mouseMove(const wy::ui::MouseEvent& event) override;
    void leave(const wy::Pos& p) override;

    wy::Signal<int> hovered;
    int lastHovered = -1; // the row last emitted
};

class NetListPanel {
public:
    // Builds the widgets and registers the dock "nets" (hidden). The list stays empty until the first
    // refresh. The three references must outlive the panel.
    NetListPanel(uikit::WyuiRuntime& runtime, Editor& editor, DockHost& dockHost);
    // Clears the editor's highlighted net; the dock stays registered with the host.
    ~NetListPanel();
    NetListPanel(const NetListPanel&) = delete;
    NetListPanel& operator=(const NetListPanel&) = delete;

    // Once per frame: while hidden only clears the highlighted net; while shown refreshes on a new
    // context at once, and on a new revision when the signature moved, never while a move is in flight.
    void update();
    // Rebuilds rows, items and summary from the current context (rails merged).
    void refresh();
    void toggle();
    void hide();
    void retranslate();
    // The handlers of the list's currentRowChanged and activated; rows out of range are ignored.
    void selectNet(int row);
    void centreOnNet(int row);
    // A hash of what the rows depend on besides positions: names, live vertices, segment ends, counts.
    std::uint64_t contextSignature() const;

    // ---- fields, in this order
    uikit::WyuiRuntime& runtime;
    Editor& editor;
    DockHost& dockHost;
    std::shared_ptr<wy::ui::DockWidget> dock;
    std::shared_ptr<wy::ui::PushButton> refreshButton;
    std::shared_ptr<HoverList> list;
    std::shared_ptr<wy::ui::Label> summary;
    std::vector<NetListRow> rows; // row i of the list shows rows[i]
    std::uint64_t signature = 0;
    std::uint64_t seenRevision = 0;
    std::uint32_t seenContextIndex = InvalidIndex;

private:
    // The dock and its content outlive the panel in the host: the handlers must not.
    std::vector<wy::Connection> connections_;
    std::uint64_t seenContextSerial_ = 0;
};

} // namespace editor
