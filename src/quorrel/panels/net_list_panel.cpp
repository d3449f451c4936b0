// The net list panel, its rows and its hover-reporting list.
#include "net_list_panel.h"

#include "dock_host.h"
#include "editor.h"
#include "tools.h"

#include "editor/context.h"
#include "editor/net.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/box_layout.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <algorithm>
#include <utility>

namespace editor {

namespace {

// Start value and multiplier of the 64-bit FNV-1a hash. mix applies them to whole 64-bit values,
// not to single bytes.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int kMinimumWidth = 260; // style units
constexpr int kHeaderSpacing = 6;
constexpr int kContentSpacing = 4;
constexpr int kDockSideRight = 1;
// A segment's ends enter the signature as a × 31 + b.
constexpr std::uint64_t kEndFactor = 31;

constexpr const char* kSeparator = "  -  ";

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// The test for both rails must come first, or a net on both would be marked as VCC alone. A null
// result means no rail, and writeLabel then leaves the mark out.
const char* railMark(const NetListRow& row) {
    if (row.vcc && row.gnd) return row.resistive ? "VCC+GND (R)" : "SHORT (VCC+GND)";
    if (row.vcc) return row.resistive ? "VCC (R)" : "VCC";
    if (row.gnd) return row.resistive ? "GND (R)" : "GND";
    return nullptr;
}

// Xor first, then multiply modulo 2^64. The multiplier is odd, so a step maps different inputs to
// different outputs, and the result depends on the order in which values are mixed.
std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    return (h ^ value) * kFnvPrime;
}

} // namespace

// ---- rows ------------------------------------------------------------------------------------------

void NetListRow::writeLabel(std::string& out) const {
    out.clear();
    if (name.empty())
        out = core::tr("nets.unnamed", std::to_string(vertex));
    else
        out = name;
    out += kSeparator;
    out += std::to_string(wires);
    out += 'w';
    if (components != 0) {
        out += ' ';
        out += std::to_string(components);
        out += 'c';
    }
    if (const char* mark = railMark(*this)) {
        out += kSeparator;
        out += mark;
    }
}

// The table keeps each net as half-open index ranges into arrays shared by all nets, so counts are
// differences of range ends and nothing is walked twice.
NetListRows buildNetListRows(const Context& context, const NetTable& table) {
    NetListRows result;
    result.rows.reserve(table.rows.size());
    for (const NetRow& tableRow : table.rows) {
        if (tableRow.firstSegment == tableRow.endSegment) continue;
        NetListRow row;
        // The range may be empty even for a net with wires. Then nothing is read from the vertex
        // array and the row gets InvalidIndex.
        row.vertex =
            tableRow.firstVertex < tableRow.endVertex ? table.vertices[tableRow.firstVertex] : InvalidIndex;
        row.name = tableRow.name;
        row.wires = tableRow.endSegment - tableRow.firstSegment;
        row.components = tableRow.endComponent - tableRow.firstComponent;
        const auto first = table.components.begin() + tableRow.firstComponent;
        const RailFlags rails = context.railFlags(first, first + row.components);
        row.vcc = rails.vcc;
        row.gnd = rails.gnd;
        row.resistive = rails.pull;
        // Both counters read the row, so they must run before std::move empties it. The shorted
        // test matches the rows that railMark labels "SHORT".
        if (!row.name.empty()) ++result.named;
        if (row.vcc && row.gnd && !row.resistive) ++result.shorted;
        result.rows.push_back(std::move(row));
    }
    // A table row is either skipped or pushed, so the difference is the number skipped: 5 table
    // rows and 3 pushed give 2.
    result.unwired = table.rows.size() - result.rows.size();
    // std::sort does not keep the order of equal elements. The comparison therefore falls back to
    // the vertex, so that rows with distinct vertices come out in the same order on every refresh.
    std::sort(result.rows.begin(), result.rows.end(), netListRowLess);
    return result;
}

// Must stay a strict ordering for std::sort: equal rows give false both ways. By bytes "B" (66)
// sorts before "a" (97), and among unnamed nets one with 12 wires comes before one with 3.
bool netListRowLess(const NetListRow& a, const NetListRow& b) {
    if (a.name.empty() != b.name.empty()) return !a.name.empty();
    if (!a.name.empty()) {
        // std::string compares as unsigned bytes.
        const int order = a.name.compare(b.name);
        if (order != 0) return order < 0;
        return a.vertex < b.vertex;
    }
    if (a.wires != b.wires) return a.wires > b.wires;
    return a.vertex < b.vertex;
}

// ---- HoverList -------------------------------------------------------------------------------------

HoverList::HoverList() = default;

HoverList::~HoverList() = default;

// Two rows are tracked apart. Over a disabled row 4 the highlight becomes -1 while hovered still
// emits 4, so the net of a disabled row can be pointed at too.
void HoverList::mouseMove(const wy::ui::MouseEvent& event) {
    syncPending();
    const int row = rowAt(event.pos);
    const int highlight = row >= 0 && isRowEnabled(row) ? row : -1;
    if (highlight != hoverRow) {
        hoverRow = highlight;
        update();
    }
    if (row != lastHovered) {
        // Stored before the emit, so that a handler leading back here with the same row does not
        // emit it again.
        lastHovered = row;
        // A handler may release the list.
        const auto alive = keepAlive();
        hovered.emit(row);
    }
}

// The two fields are tested separately because they can differ: over a disabled row hoverRow is
// already -1, yet listeners must still hear that the pointer has gone. A second leave in a row
// emits nothing.
void HoverList::leave(const wy::Pos& /*p*/) {
    if (hoverRow != -1) {
        hoverRow = -1;
        update();
    }
    if (lastHovered != -1) {
        lastHovered = -1;
        const auto alive = keepAlive();
        hovered.emit(-1);
    }
}

// ---- NetListPanel ----------------------------------------------------------------------------------

NetListPanel::NetListPanel(uikit::WyuiRuntime& runtime, Editor& editor, DockHost& dockHost)
    : runtime(runtime), editor(editor), dockHost(dockHost) {
    summary = std::make_shared<wy::ui::Label>(text("nets.none"));
    summary->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    // Cut with "..." rather than widen the dock column as the drawing grows.
    summary->elide = true;

    list = std::make_shared<HoverList>();
    list->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    list->verticalPolicy = wy::ui::SizePolicy::Expanding;
    // The sign is tested before the cast, since -1 would turn into a huge index. A row outside
    // rows clears the highlight instead of reading past the vector.
    connections_.push_back(list->hovered.connect([this](int row) {
        this->editor.highlightedNet = row >= 0 && static_cast<std::size_t>(row) < rows.size()
                                          ? rows[static_cast<std::size_t>(row)].vertex
                                          : InvalidIndex;
    }));
    connections_.push_back(list->currentRowChanged.connect([this](int row) { selectNet(row); }));
    connections_.push_back(list->rowActivated.connect([this](int row) { centreOnNet(row); }));

    refreshButton = std::make_shared<wy::ui::PushButton>(text("nets.refresh"));
    connections_.push_back(refreshButton->clicked.connect([this] { refresh(); }));
    refreshButton->horizontalPolicy = wy::ui::SizePolicy::Maximum;

    auto header = std::make_shared<wy::ui::HBoxLayout>();
    header->panel = false;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(kHeaderSpacing);
    header->addWidget(summary, 1);
    header->addWidget(refreshButton, 0);
    header->verticalPolicy = wy::ui::SizePolicy::Fixed;
    header->horizontalPolicy = wy::ui::SizePolicy::Expanding;

    auto content = std::make_shared<wy::ui::VBoxLayout>();
    content->panel = false;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(kContentSpacing);
    content->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    content->addWidget(header, 0);
    content->addWidget(list, 1);

    dock = dockHost.addPanel(text("panel.nets"), "nets", content);
    // Style units become pixels, rounded to nearest: at scale 1.33, 260 gives 345.8 and so 346. A
    // scale of 0 or less leaves 260 as it is.
    const float s = runtime.skin().uiScale;
    const int width =
        s > 0.0f ? static_cast<int>(static_cast<float>(kMinimumWidth) * s + 0.5f) : kMinimumWidth;
    dock->minimumSize = {width, 0};
    dock->invalidateLayout();
}

// The editor outlives the panel, so the highlight has to be taken back here. The handlers capture
// this and must be cut before the members go.
NetListPanel::~NetListPanel() {
    editor.highlightedNet = InvalidIndex;
    for (const wy::Connection& connection : connections_) connection.disconnect();
}

// Vertex positions are left out on purpose, so moving things does not rebuild the list. Names and
// segment ends are mixed in storage order, and the counts last.
std::uint64_t NetListPanel::contextSignature() const {
    const Context& context = *editor.current;
    std::uint64_t h = kFnvOffset;
    std::uint64_t nv = 0;
    for (const Vertex& v : context.vertices) {
        if (v.invalid()) continue;
        // Counted before the name test, so that adding or removing an unnamed vertex also changes
        // the result.
        ++nv;
        if (v.name.empty()) continue;
        // The index goes in ahead of the name, so moving the name "A" from vertex 3 to vertex 5
        // changes the hash.
        h = mix(h, v._index);
        // The cast keeps a UTF-8 byte within 0 to 255. Where char is signed, a plain conversion
        // would extend the sign over all 64 bits.
        for (const char c : v.name) h = mix(h, static_cast<unsigned char>(c));
    }
    std::uint64_t ns = 0;
    for (const Segment& s : context.segments) {
        if (s.invalid()) continue;
        ++ns;
        // Widened to 64 bits before the multiplication, so a large index cannot wrap. Ends 2 and 5
        // give 67, ends 5 and 2 give 157.
        h = mix(h, std::uint64_t{s.a} * kEndFactor + s.b);
    }
    std::uint64_t nc = 0;
    for (const Component& c : context.components)
        if (c.valid()) ++nc;
    return mix(mix(mix(h, nv), ns), nc);
}

void NetListPanel::refresh() {
    const Context& context = *editor.current;
    NetListRows built = buildNetListRows(context, context.netTable(NetMerge::MergeRails));
    // Only the rows are moved out. The counters in built stay readable below, but the row count
    // must from here on come from rows.
    rows = std::move(built.rows);

    // Item i is made from rows[i]. The hover, select and centre handlers turn a list row into a
    // net by this index alone, so both must keep the same length and order.
    std::vector<wy::ui::ListModel::Item> items(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].writeLabel(items[i].text);
    list->listModel->setItems(std::move(items));

    std::string line = core::tr("nets.summary", {std::to_string(rows.size()), std::to_string(built.named)});
    // The unwired and shorted parts appear only when their count is not zero, and a single unwired
    // net has its own wording.
    if (built.unwired != 0) {
        line += ", ";
        line += core::tr(built.unwired == 1 ? "nets.unwired_one" : "nets.unwired_many",
                         std::to_string(built.unwired));
    }
    if (built.shorted != 0) {
        line += ", ";
        line += core::tr("nets.shorted", std::to_string(built.shorted));
    }
    summary->setText(line);
    list->update();
    summary->update();

    // Taken from the same context the rows were built from, so update compares later states with
    // what is shown.
    signature = contextSignature();
    seenContextIndex = context.index;
    seenContextSerial_ = context.serial;
}

// The checks run from cheap to costly: panel shown, context, revision, edit state, and only then
// the hash over the whole context.
void NetListPanel::update() {
    if (!dockHost.isPanelShown(dock.get())) {
        editor.highlightedNet = InvalidIndex;
        return;
    }
    const Context& context = *editor.current;
    // A loaded document brings a new root with the same index: the serial tells them apart.
    if (context.index != seenContextIndex || context.serial != seenContextSerial_) {
        refresh();
        return;
    }
    if (context.revision == seenRevision) return;
    // A move raises the revision every frame and changes nothing listed: look again after it.
    if (editor.editOps.state != 0) return;
    // Recorded only once no edit is in progress. Stored earlier, the last revision of a move would
    // count as seen, and its result would never be compared.
    seenRevision = context.revision;
    if (contextSignature() != signature) refresh();
}

void NetListPanel::toggle() {
    if (dockHost.isPanelShown(dock.get())) {
        hide();
        return;
    }
    // update does not refresh a hidden panel, so the rows may be out of date when it is shown and
    // are rebuilt at once.
    dockHost.showPanel(dock.get(), kDockSideRight);
    refresh();
}

void NetListPanel::hide() {
    if (!dockHost.isPanelShown(dock.get())) return;
    // Focus is dropped before hiding, so that no widget of the hidden panel goes on holding it.
    // When the panel is already hidden, the return above leaves the focus alone.
    runtime.uiRoot().setFocus(nullptr);
    dockHost.hidePanel(dock.get());
}

void NetListPanel::retranslate() {
    dock->setTitle(text("panel.nets"));
    refreshButton->setText(text("nets.refresh"));
    // The summary and the labels of unnamed nets hold text already translated, so they have to be
    // built again.
    refresh();
}

void NetListPanel::selectNet(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return;
    // Must be created before the selection changes, so that the change falls within its lifetime,
    // which ends with this function.
    RecordedEdit edit(editor, "select net", 0);
    Context& context = *editor.current;
    // The wires reached from the row's vertex alone, also on a merged rail.
    const Net net = context.net(rows[static_cast<std::size_t>(row)].vertex, NetMerge::Separate);
    context.selectVerticesOnly(net.vertices);
}

// The view goes to the mean of the net's valid vertices: (0,0), (4,0) and (8,6) give (4,2). The
// row is then selected as by selectNet.
void NetListPanel::centreOnNet(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return;
    const Context& context = *editor.current;
    const Net net = context.net(rows[static_cast<std::size_t>(row)].vertex, NetMerge::Separate);
    core::Vec2 sum;
    std::uint32_t n = 0;
    for (const std::uint32_t v : net.vertices) {
        if (v >= context.vertices.size() || context.vertices[v].invalid()) continue;
        sum = sum + context.vertices[v].pos;
        ++n;
    }
    // Without a valid vertex there is no mean to divide out, and both view and selection stay as
    // they are.
    if (n == 0) return;
    const float count = static_cast<float>(n);
    const core::Vec2 centroid(sum.x / count, sum.y / count);
    editor.pos = editor.centeredOn(centroid, editor.viewportRect()).pos;
    selectNet(row);
}

} // namespace editor
