// The edit-mode tool's right-click menu, built afresh for what lies under the cursor (a placed group,
// another component, a vertex or nothing), and the actions only the menu reaches: the grab of the
// selection, copy and paste at the cursor, the linked duplicate, the transistor source and the
// refactoring records.
#include "edit_mode_tool.h"

#include "editor.h"
#include "editor_ui.h"
#include "group_editor.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/menu.h"
#include "wyui/ui_root.h"

#include <exception>
#include <string>
#include <utility>

namespace editor {

namespace {

constexpr std::uint32_t kLabelledLayers = 9; // layers 1 to 9 show their digit key
// The placement file the instantiate dialog offers first, in the base folder.
constexpr const char* kPlacementFile = "cells.json";
// Linked copies land this many group units to the right of the placement they copy.
constexpr float kLinkedOffsetUnits = 3.0f;

// Serves the fixed labels. Labels with a value filled in, such as a net name or a layer number, go
// through core::tr instead.
const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// Asked while the menu is built: it decides whether the three source entries appear for a
// component.
bool isTransistor(ComponentType type) {
    return type == ComponentType::Nmos || type == ComponentType::Pmos;
}

// The refactoring entries: catalog key, record name, the context's operation.
struct RefactorEntry {
    const char* key;
    // Handed to RecordedEdit as it stands, not looked up in the catalog like the key.
    const char* record;
    // A plain function pointer, so the lambdas in the table must capture nothing. This is also
    // what lets the table be constexpr.
    void (*operation)(Context&);
};
// The rows appear in the submenu in this order. A new row is enough for a new entry:
// openContextMenu loops over the table and wraps each operation in a record under the row's name.
constexpr RefactorEntry kRefactorEntries[] = {
    {"ctx.split_gnd_lines", "refactor gnd lines", [](Context& c) { c.refactorGndLines(); }},
    {"ctx.split_vcc_lines", "refactor vcc lines", [](Context& c) { c.refactorVccLines(); }},
    {"ctx.invert_transistor_logic", "invert transistor logic",
     [](Context& c) { c.invertSelectedTransistors(); }},
    {"ctx.invert_vcc_gnd", "invert power lines", [](Context& c) { c.invertSelectedPowerLines(); }},
    {"ctx.connect_nodes_to_wires_slow", "connect nodes to wires",
     [](Context& c) { c.joinSelectedVerticesToSegments(); }},
    {"ctx.merge_duplicates_vertices", "merge duplicate vertices",
     [](Context& c) { c.mergeDuplicateVertices(); }},
    {"ctx.merge_duplicates_segments", "merge duplicate segments",
     [](Context& c) { c.mergeDuplicateSegments(); }},
    {"ctx.merge_duplicates_components", "merge duplicate components",
     [](Context& c) { c.mergeDuplicateComponents(); }},
};

} // namespace

// Turns a tool method call into a callback the toolkit can hold for longer than the tool lives.
// The callback keeps a weak reference to lifetime_ beside the raw tool pointer, so it does not
// prolong the tool's life and can tell when the pointer has gone stale. A std::exception thrown by
// the action ends here as a log line, or silently when there is no log; other exception types pass
// through.
std::function<void()> ToolEditMode::menuAction(std::function<void(ToolEditMode&)> action) {
    return [life = std::weak_ptr<int>(lifetime_), tool = this, action = std::move(action)] {
        // Has to come before any use of tool, the catch handler's included: once the token has
        // expired, the pointer must not be followed.
        if (life.expired()) return;
        try {
            action(*tool);
        } catch (const std::exception& e) {
            // The entry runs from the toolkit's event handling, outside the tool's frame.
            if (tool->editor->log != nullptr)
                tool->editor->log->error(std::string("context menu: ") + e.what());
        }
    };
}

// Builds one of three menus. A hovered group wins over a hovered component, and with neither the
// vertex or selection menu is shown. Without a UI runtime or a current drawing nothing opens and
// contextMenu keeps its value.
void ToolEditMode::openContextMenu() {
    Editor& ed = *editor;
    if (ed.uiRuntime == nullptr || ed.current == nullptr) return;
    const Context& ctx = *ed.current;
    // The hover state is copied here and the entries capture the copies. An entry chosen later
    // therefore acts on what lay under the cursor when the menu opened, not on what is hovered at
    // the click.
    const std::uint32_t vertex = hoverVertex;
    const std::uint32_t component = hoverComponent;
    const std::uint32_t group = hoverGroup;
    // Shared because the menu has to outlive this call: contextMenu takes a second reference
    // below, and the local one goes away on return.
    auto root = std::make_shared<wy::ui::Menu>("");
    wy::ui::Menu& menu = *root;
    // Components are re-checked by index when chosen: the drawing may have changed since.
    const auto componentCount = [](ToolEditMode& tool) { return tool.editor->current->components.size(); };

    // A non-empty path means a group has been entered, so the way out heads the menu whichever of
    // the three variants follows.
    if (!ed.contextPath.empty()) {
        menu.addAction(text("ctx.move_out"), menuAction([](ToolEditMode& t) { t.leaveGroup(); }),
                       "Backspace");
        menu.addSeparator();
    }

    if (group != InvalidIndex) {
        const std::uint32_t g = group;
        // If the drawing has shrunk to 5 components by the time the entry is chosen, a captured
        // index 7 fails the test and the click does nothing.
        menu.addAction(text("ctx.move_in"), menuAction([g, componentCount](ToolEditMode& t) {
                           if (g < componentCount(t)) t.enterGroup(g);
                       }));
        // Needs no index test here, as duplicateLinked makes its own before touching the
        // component.
        menu.addAction(text("ctx.duplicate_linked"),
                       menuAction([g](ToolEditMode& t) { t.duplicateLinked(g); }));
        addLayerMenu(menu, g);
        // These two entries are not given g: they work on the selection, which need not include
        // the group under the cursor.
        const std::shared_ptr<wy::ui::Menu> selected = menu.addMenu(text("ctx.selected"));
        selected->addAction(text("ctx.set_group_name"),
                            menuAction([](ToolEditMode& t) { t.askSetGroupName(); }));
        selected->addAction(text("ctx.set_color"),
                            menuAction([](ToolEditMode& t) { t.askSetGroupColor(true); }));
        const std::shared_ptr<wy::ui::Menu> select = menu.addMenu(text("ctx.select"));
        select->addAction(text("ctx.select_duplicates"), menuAction([g, componentCount](ToolEditMode& t) {
                              if (g < componentCount(t)) t.selectIdenticalGroups(g);
                          }));
        select->addAction(text("ctx.select_same_names"), menuAction([g, componentCount](ToolEditMode& t) {
                              if (g < componentCount(t)) t.selectSameNamedGroups(g);
                          }));
        // Unlike its two neighbours this takes no group to compare with, so there is no index to
        // check.
        select->addAction(text("ctx.select_empty_names"),
                          menuAction([](ToolEditMode& t) { t.selectUnnamedGroups(); }));
        // The name the definition has now: the dialog starts from it even when it changes meanwhile.
        std::string cellName;
        // The order of the tests matters: each index is checked against its list before the
        // element is read, and group_index is used only once the type is known to be Group. If one
        // test fails, cellName stays empty and the dialog is opened with an empty name.
        if (g < ctx.components.size() && ctx.components[g].valid() &&
            ctx.components[g].type == ComponentType::Group &&
            ctx.components[g].group_index < ed.group_defs.size() &&
            ed.group_defs[ctx.components[g].group_index].index != InvalidIndex)
            cellName = ed.group_defs[ctx.components[g].group_index].name;
        const std::shared_ptr<wy::ui::Menu> instantiate = menu.addMenu(text("ctx.instantiate"));
        instantiate->addAction(text("ctx.instantiate_from_file"), menuAction([cellName](ToolEditMode& t) {
                                   t.askInstantiateGroup(kPlacementFile, cellName);
                               }));
        menu.addSeparator();
        menu.addAction(text("ctx.edit"),
                       menuAction([g](ToolEditMode& t) { showGroupEditorDialog(*t.editor, g); }));
    } else if (component != InvalidIndex) {
        const std::uint32_t k = component;
        menu.addAction(text("ctx.rename"), menuAction([](ToolEditMode& t) { t.askRename(); }));
        menu.addAction(text("ctx.select_ccc"), menuAction([k](ToolEditMode& t) { t.selectConnected(k); }));
        addLayerMenu(menu, k);
        // The bounds test must stand before the type is read, since k comes from the hover state
        // and not from the list itself.
        if (k < ctx.components.size() && isTransistor(ctx.components[k].type)) {
            menu.addSeparator();
            // The number is what ends up in source_pin: 0 for the reset, 1 and 2 for the two
            // source entries below.
            menu.addAction(text("ctx.reset_source"),
                           menuAction([k](ToolEditMode& t) { t.setTransistorSource(k, 0); }));
            menu.addAction(text("ctx.set_source_l"),
                           menuAction([k](ToolEditMode& t) { t.setTransistorSource(k, 1); }));
            menu.addAction(text("ctx.set_source_r"),
                           menuAction([k](ToolEditMode& t) { t.setTransistorSource(k, 2); }));
        }
    } else {
        const std::uint32_t v = vertex;
        // With no live vertex under the cursor just the net entry and its separator are left out;
        // the rest of this menu is the same.
        if (v < ctx.vertices.size() && ctx.vertices[v].valid()) {
            // Read now merely to word the label: a net without a name gets the naming text, a
            // named one the renaming text with its name in it. The action is given the vertex, not
            // this name.
            const std::string net = ctx.netName(v);
            menu.addAction(net.empty() ? text("ctx.name_net") : core::tr("ctx.rename_net", net),
                           menuAction([v](ToolEditMode& t) { t.askSetNetName(v); }));
            menu.addSeparator();
        }
        const std::shared_ptr<wy::ui::Menu> select = menu.addMenu(text("ctx.select"));
        select->addAction(text("ctx.all"), menuAction([](ToolEditMode& t) { t.selectAll(); }), "A");
        select->addAction(text("ctx.none"), menuAction([](ToolEditMode& t) { t.selectNone(); }), "Alt A");
        select->addAction(text("ctx.invert"), menuAction([](ToolEditMode& t) { t.invertSelection(); }),
                          "Ctrl I");
        // Uses the vertex captured at opening, and passes it on even if it is InvalidIndex because
        // none was hovered.
        select->addAction(
            text("ctx.select_linked"),
            menuAction([v](ToolEditMode& t) { t.editor->editOps.selectLinked(v, InvalidIndex); }), "L");
        select->addAction(text("ctx.select_linked_wire"),
                          menuAction([](ToolEditMode& t) { t.editor->editOps.selectLinkedWire(); }),
                          "Ctrl L");

        const std::shared_ptr<wy::ui::Menu> transform = menu.addMenu(text("ctx.transform"));
        transform->addAction(text("ctx.move"), menuAction([](ToolEditMode& t) { t.beginMoveSelection(); }),
                             "G");
        transform->addAction(text("ctx.rotate_ccw"), menuAction([](ToolEditMode& t) { t.rotateCcw(); }),
                             "Shift Left");
        transform->addAction(text("ctx.rotate_cw"), menuAction([](ToolEditMode& t) { t.rotateCw(); }),
                             "Shift Right");
        transform->addAction(text("ctx.flip_horizontal"),
                             menuAction([](ToolEditMode& t) { t.flipHorizontal(); }));
        transform->addAction(text("ctx.flip_vertical"),
                             menuAction([](ToolEditMode& t) { t.flipVertical(); }));

        // InvalidIndex makes the submenu act on the whole selection rather than on one component.
        addLayerMenu(menu, InvalidIndex);

        const std::shared_ptr<wy::ui::Menu> refactor = menu.addMenu(text("ctx.refactor"));
        for (const RefactorEntry& entry : kRefactorEntries) {
            // The row is captured by copy, which costs three pointers. The record is opened before
            // the operation runs and closes when the lambda returns, so the operation lies wholly
            // inside it. The context is looked up at the click, not at opening.
            refactor->addAction(text(entry.key), menuAction([entry](ToolEditMode& t) {
                                    RecordedEdit edit(*t.editor, entry.record);
                                    entry.operation(*t.editor->current);
                                }));
        }

        menu.addSeparator();
        menu.addAction(text("ctx.copy"), menuAction([](ToolEditMode& t) { t.copyAtCursor(); }), "Ctrl C");
        menu.addAction(text("ctx.paste"), menuAction([](ToolEditMode& t) { t.pasteAtCursor(); }), "Ctrl V");
        menu.addAction(text("ctx.group_selection"), menuAction([](ToolEditMode& t) { t.groupSelection(); }),
                       "N");
        menu.addSeparator();
        menu.addAction(text("ctx.duplicate"),
                       menuAction([](ToolEditMode& t) { t.editor->editOps.duplicate(); }), "Shift D");
        menu.addAction(text("ctx.delete"), menuAction([](ToolEditMode& t) { t.deleteSelection(); }),
                       "Delete");
        menu.addAction(text("ctx.dissolve"), menuAction([](ToolEditMode& t) { t.dissolveVertices(); }));
        menu.addAction(text("ctx.merge_vertices"), menuAction([](ToolEditMode& t) { t.mergeVertices(); }));
    }

    // Kept before the popup opens, so that the tool sees it open from the next frame on.
    contextMenu = root;
    uikit::WyuiRuntime& ui = *ed.uiRuntime;
    // The toolkit works in window coordinates: the view-unit cursor times the view scale.
    const float scale = ed.settings.view_scale > 0.0f ? ed.settings.view_scale : 1.0f;
    // A cursor at x 120 with a view scale of 1.5 gives window x 180. A scale of zero or less was
    // replaced by 1 above, as it would otherwise throw the menu to the origin or to negative
    // coordinates.
    const wy::Pos at{windowCoordinate(ed.cursor_pos_screen.x * scale),
                     windowCoordinate(ed.cursor_pos_screen.y * scale)};
    root->popup(at, &ui.uiRoot(), nullptr, &ui.skin(), 0);
}

// Adds a submenu with one entry per trace layer. The target selects both the title and the action:
// a component index sets that component's layer, InvalidIndex moves the selection.
void ToolEditMode::addLayerMenu(wy::ui::Menu& menu, std::uint32_t target) {
    Editor& ed = *editor;
    const std::shared_ptr<wy::ui::Menu> layers =
        menu.addMenu(text(target == InvalidIndex ? "ctx.set_layer_selection" : "ctx.set_layer"));
    for (std::uint32_t i = 0; i < ed.trace_layers.size(); ++i) {
        // Labels count from 1 while the action gets the index from 0. An unnamed third layer has i
        // = 2 and is labelled with number 3, followed by "(3)"; the tenth has position 10 and gets
        // no digit.
        const std::uint32_t position = i + 1;
        // A copy, because the fallback text and the digit are written into it and must not reach
        // the layer's own name.
        std::string label = ed.trace_layers[i].name;
        if (label.empty()) label = core::tr("status.layer_n", std::to_string(position));
        if (position <= kLabelledLayers) label += "  (" + std::to_string(position) + ")";
        layers->addAction(label, menuAction([target, i](ToolEditMode& t) {
                              if (target == InvalidIndex)
                                  t.moveSelectionToLayer(i);
                              else
                                  t.setComponentLayer(target, i);
                          }));
    }
}

// The first 0 is the free move, as for the gizmo's centre square, where 1 and 2 stand for the x
// and y arrows. The second is 0 where the gizmo passes kHeldByPress: no button is being held after
// a menu choice, so the move must not wait for a release to end it.
void ToolEditMode::beginMoveSelection() {
    editor->editOps.beginMove(0, 0);
}

// The cursor is read when the entry runs, so the reference point is where the pointer is at that
// moment, snapped to the grid, and not where the menu was opened.
void ToolEditMode::copyAtCursor() {
    Editor& ed = *editor;
    ed.copyToClipboard(ed.snapToGrid(ed.cursor_pos));
}

void ToolEditMode::pasteAtCursor() {
    Editor& ed = *editor;
    // Clears the old selection first; otherwise it would be grabbed along with the pasted parts by
    // the move below.
    selectNone();
    {
        // The inner block ends the paste record before the move starts, so the two do not overlap.
        RecordedEdit edit(ed, "paste", 1);
        ed.pasteFromClipboard(ed.snapToGrid(ed.cursor_pos));
    }
    // Whatever is selected now follows the cursor, also after a paste that added nothing.
    beginMoveSelection();
}

// Places a further copy of group g that shares its definition, shifted to the right. An index that
// no longer exists returns before a record is opened; a component that cannot be duplicated this
// way is reported in the log.
void ToolEditMode::duplicateLinked(std::uint32_t g) {
    Editor& ed = *editor;
    Context& ctx = *ed.current;
    if (g >= ctx.components.size()) return;
    // Taken by value before the drawing changes; the placement count in the closing message needs
    // it.
    const std::uint32_t cell = ctx.components[g].context_index;
    // Declared outside the block because the outcome is judged after the record has closed.
    std::uint32_t placed = InvalidIndex;
    {
        // Recorded, unlike a bare placement: undoing an earlier step would otherwise resize the
        // components under it and drop the copy without a trace.
        RecordedEdit edit(ed, "linked duplicate");
        // InvalidIndex means no copy was made, so it is tested before placed is used as an index.
        // With a unit of 10, a copy at x 50 moves to 80 and keeps its y.
        placed = ctx.duplicateLinked(g, ctx);
        if (placed != InvalidIndex)
            ctx.moveComponent(placed,
                              ctx.components[placed].pos + core::Vec2(kLinkedOffsetUnits * ed.unit, 0));
    }
    if (placed == InvalidIndex) {
        if (ed.log != nullptr) ed.log->error("Linked duplicate: not a group");
        return;
    }
    if (ed.log != nullptr)
        ed.log->event("Linked duplicate: " + std::to_string(ed.countPlacements(cell)) +
                      " placements now share this cell");
}

// Stores the side as given; the menu passes 0, 1 or 2. The index is checked again because
// components may have gone since the menu opened, and a stale one leaves neither a change nor a
// record.
void ToolEditMode::setTransistorSource(std::uint32_t k, std::uint8_t side) {
    Editor& ed = *editor;
    Context& ctx = *ed.current;
    if (k >= ctx.components.size()) return;
    // Recorded also when the marking was already so: the history drops a record that changed nothing.
    RecordedEdit edit(ed, "set transistor source");
    ctx.components[k].source_pin = side;
    // The field is written directly, not through a Context method, so the revision has to be
    // raised here by hand for the change to show in it.
    ctx.bumpRevision();
}

} // namespace editor
