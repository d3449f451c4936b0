// The edit-mode tool's small dialogs: the names of a group definition, a component and a net, the
// colour of group placements, and copies of a placement at the positions of a placement file.
#include "edit_mode_tool.h"

#include "dialog_widgets.h"
#include "editor.h"
#include "form_dialog.h"

#include "core/i18n.h"
#include "core/json.h"
#include "core/log.h"
#include "core/numbers.h"
#include "editor/net.h"
#include "editor/workspace.h"
#include "wyui/box_layout.h"
#include "wyui/combo_box.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace editor {

namespace {

constexpr int kSwatchSpacing = 6;
constexpr std::uint32_t kSwatchCount = 9;
constexpr int kLinkedItem = 1; // the copy-kind choice that makes linked placements

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

bool liveVertex(const Context& ctx, std::uint32_t v) {
    return v < ctx.vertices.size() && ctx.vertices[v].valid();
}

bool liveComponent(const Context& ctx, std::uint32_t c) {
    return c < ctx.components.size() && ctx.components[c].valid();
}

// The live definition of a live Group placement at `c` of the current context, else null.
GroupDef* definitionAt(Editor& ed, std::uint32_t c) {
    if (ed.current == nullptr || !liveComponent(*ed.current, c)) return nullptr;
    const Component& placement = ed.current->components[c];
    if (placement.type != ComponentType::Group || placement.group_index >= ed.group_defs.size())
        return nullptr;
    GroupDef& def = ed.group_defs[placement.group_index];
    return def.index == InvalidIndex ? nullptr : &def;
}

// A name field whose Enter accepts its dialog. The field lives inside the dialog: a plain pointer
// cannot outlive it, a shared one would keep both alive for ever.
std::shared_ptr<SubmitLineEdit> submitField(FormDialog& dialog, const std::string& initial) {
    auto field = std::make_shared<SubmitLineEdit>();
    field->setText(initial);
    FormDialog* owner = &dialog;
    field->onSubmit = [owner] { owner->done(1); };
    return field;
}

// The count text of a catalog pair: the "one" key for exactly one, the "many" key otherwise (0 too).
std::string counted(std::size_t count, const char* one, const char* many) {
    return core::tr(count == 1 ? one : many, std::to_string(count));
}

// Instantiate reports go to standard error, as the placement file's users read them, and to the
// console as error lines.
void report(Editor& ed, const std::string& line) {
    std::cerr << line << '\n';
    std::cerr.flush();
    if (ed.log != nullptr) ed.log->error(line);
}

// The scale text read as std::stof reads it (leading blanks skipped, trailing text ignored), in the
// "C" locale whatever the process runs under. False for no number, one out of the float range, and a
// NaN or an infinity, which would put coordinates into the document that no save can write.
bool readScale(const std::string& text, float& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = ::strtof_l(begin, &end, core::cLocale());
    if (end == begin || errno == ERANGE || !std::isfinite(value)) return false;
    out = value;
    return true;
}

struct FilePosition {
    int x = 0;
    int y = 0;
};

// The positions the placement file lists for `groupName`, or for every entry when it is empty.
std::vector<FilePosition> collectPositions(const core::Json& root, const std::string& groupName) {
    std::vector<FilePosition> positions;
    if (root.type != core::Json::Type::Array && root.type != core::Json::Type::Object) return positions;
    for (const core::Json& entry : root) {
        if (!groupName.empty() && entry.get("name").asString("") != groupName) continue;
        for (const core::Json& p : entry.get("pos"))
            positions.push_back({p.at(0).asInt(0), p.at(1).asInt(0)});
    }
    return positions;
}

void instantiate(Editor& ed, std::uint32_t target, const std::string& fileName, const std::string& groupName,
                 bool linked, float scale) {
    core::Json root;
    try {
        root = core::Json::parseFile(fileName);
    } catch (const std::exception& e) {
        report(ed, "Instantiate: cannot read '" + fileName + "': " + e.what());
        return;
    }
    const std::vector<FilePosition> positions = collectPositions(root, groupName);
    if (ed.current == nullptr) return;
    // Committed in every case; the history drops it when nothing was placed.
    RecordedEdit edit(ed, "instantiate group", 1);
    Context& ctx = *ed.current;
    for (const FilePosition& p : positions) {
        const core::Vec2 at(static_cast<float>(p.x) * scale, static_cast<float>(p.y) * scale);
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) {
            report(ed, "Instantiate: position out of range, skipped");
            continue;
        }
        std::uint32_t copy = InvalidIndex;
        try {
            copy = linked ? ctx.duplicateLinked(target, ctx) : ctx.duplicateIndependent(target, ctx);
        } catch (const std::exception&) {
            // A target past the components, or contents that place themselves: no copy is possible.
            copy = InvalidIndex;
        }
        if (copy == InvalidIndex) {
            report(ed, "Instantiate: cannot place a linked duplicate of this component");
            break;
        }
        ctx.moveComponent(copy, at);
    }
}

} // namespace

void ToolEditMode::askSetGroupName() {
    Editor& ed = *editor;
    if (ed.uiRuntime == nullptr) return;
    const GroupDef* def = definitionAt(ed, hoverGroup);
    if (def == nullptr) return;
    const std::uint32_t target = hoverGroup;

    auto dialog = std::make_shared<FormDialog>(text("popup.set_group_name"), *ed.uiRuntime);
    auto name = submitField(*dialog, def->name);
    dialog->addRow(text("group.name"), name);
    dialog->addAcceptButton(text("common.save_short"));
    dialog->addCancelButton();
    dialog->accepted.connect([&ed, target, name] {
        if (ed.current == nullptr) return;
        RecordedEdit edit(ed, "rename group", 1);
        const std::string t = name->text;
        bool changed = false;
        const auto rename = [&t, &changed](GroupDef* def) {
            if (def == nullptr || def->name == t) return;
            def->name = t;
            changed = true;
        };
        rename(definitionAt(ed, target));
        // Linked placements share a definition: it is renamed once for all of them.
        Context& ctx = *ed.current;
        for (std::uint32_t c = 0; c < ctx.components.size(); ++c)
            if (ctx.components[c].selected) rename(definitionAt(ed, c));
        // Definitions belong to no context: the unsaved-changes test counts them here, and the level's
        // revision has the canvas redraw the names.
        if (!changed) return;
        ++ed.unrevisedChanges;
        ctx.bumpRevision();
    });
    dialog->open();
}

void ToolEditMode::askRename() {
    Editor& ed = *editor;
    if (ed.uiRuntime == nullptr || ed.current == nullptr || !liveComponent(*ed.current, hoverComponent))
        return;
    const std::uint32_t target = hoverComponent;

    auto dialog = std::make_shared<FormDialog>(text("popup.set_component_name"), *ed.uiRuntime);
    auto name = submitField(*dialog, ed.current->components[target].name);
    dialog->addRow(text("group.name"), name);
    dialog->addAcceptButton(text("common.save_short"));
    dialog->addCancelButton();
    dialog->accepted.connect([&ed, target, name] {
        if (ed.current == nullptr || !liveComponent(*ed.current, target)) return;
        Component& c = ed.current->components[target];
        if (c.name == name->text) return;
        RecordedEdit edit(ed, "rename component");
        c.name = name->text;
        ed.current->bumpRevision();
    });
    dialog->open();
}

void ToolEditMode::askSetNetName(std::uint32_t vertex) {
    Editor& ed = *editor;
    if (ed.uiRuntime == nullptr || ed.current == nullptr || !liveVertex(*ed.current, vertex)) return;
    const Net net = ed.current->net(vertex, NetMerge::Separate);

    auto dialog = std::make_shared<FormDialog>(text("popup.name_net"), *ed.uiRuntime);
    auto name = submitField(*dialog, net.name);
    auto size = std::make_shared<wy::ui::Label>(
        counted(net.segments.size(), "popup.segment_one", "popup.segment_many") + ", " +
        counted(net.components.size(), "popup.component_one", "popup.component_many"));
    dialog->addRow(text("group.name"), name);
    dialog->addRow(text("popup.net"), size);
    dialog->addAcceptButton(text("common.save_short"));
    dialog->addCancelButton();
    dialog->accepted.connect([&ed, vertex, name] {
        if (ed.current == nullptr || !liveVertex(*ed.current, vertex)) return;
        RecordedEdit edit(ed, "rename net");
        ed.current->setNetName(vertex, name->text);
    });
    dialog->open();
}

void ToolEditMode::askSetGroupColor(bool allSelected) {
    Editor& ed = *editor;
    if (ed.uiRuntime == nullptr || ed.current == nullptr) return;
    const std::uint32_t target = hoverGroup;

    auto dialog = std::make_shared<FormDialog>(text("popup.set_group_color"), *ed.uiRuntime);
    FormDialog* owner = dialog.get();
    auto swatches = std::make_shared<wy::ui::HBoxLayout>();
    swatches->setContentsMargins(0, 0, 0, 0);
    swatches->setSpacing(kSwatchSpacing);
    for (std::uint32_t i = 0; i < kSwatchCount; ++i) {
        auto swatch = std::make_shared<SwatchButton>();
        swatch->color = layerPalette[i];
        swatch->clicked.connect([&ed, owner, allSelected, target, i] {
            {
                RecordedEdit edit(ed, "set group colour");
                Context& ctx = *ed.current;
                const auto colour = static_cast<std::uint8_t>(i);
                bool changed = false;
                const auto paint = [colour, &changed](Component& c) {
                    if (c.invalid() || c.type != ComponentType::Group || c.color_index == colour) return;
                    c.color_index = colour;
                    changed = true;
                };
                if (allSelected) {
                    for (Component& c : ctx.components)
                        if (c.selected) paint(c);
                } else if (target < ctx.components.size()) {
                    paint(ctx.components[target]);
                }
                if (changed) ctx.bumpRevision();
                // The record closes after the dialog: a handler of its closing still sees it open.
                owner->done(1);
            }
        });
        swatches->addWidget(swatch, 0);
    }
    dialog->addRow(text("group.color"), swatches);
    dialog->addCancelButton();
    dialog->open();
}

void ToolEditMode::askInstantiateGroup(const std::string& fileName, const std::string& groupName) {
    Editor& ed = *editor;
    if (ed.uiRuntime == nullptr || ed.current == nullptr || !liveComponent(*ed.current, hoverComponent))
        return;
    const std::uint32_t target = hoverComponent;

    auto dialog = std::make_shared<FormDialog>(text("popup.instantiate_group"), *ed.uiRuntime);
    auto file = submitField(*dialog, fileName);
    auto group = std::make_shared<wy::ui::LineEdit>();
    group->setText(groupName);
    auto scale = std::make_shared<wy::ui::LineEdit>();
    scale->setText("1");
    auto kind = std::make_shared<wy::ui::ComboBox>();
    kind->addItem(text("popup.independent_copies"));
    kind->addItem(text("popup.linked_placements"));
    kind->setCurrentIndex(0);
    dialog->addRow(text("popup.filename"), file);
    dialog->addRow(text("group.name"), group);
    dialog->addRow(text("popup.scale"), scale);
    dialog->addRow(text("popup.copies"), kind);
    dialog->addAcceptButton(text("common.load_short"));
    dialog->addCancelButton();
    dialog->accepted.connect([&ed, target, file, group, scale, kind] {
        float factor = 1.0f;
        if (!readScale(scale->text, factor)) {
            report(ed, "Instantiate: bad scale '" + scale->text + "', using 1");
            factor = 1.0f;
        }
        instantiate(ed, target, file->text, group->text, kind->currentIndex() == kLinkedItem, factor);
    });
    dialog->open();
}

void ToolEditMode::instantiateGroupFromFile(ToolEditMode& tool, std::uint32_t target,
                                            const std::string& fileName, const std::string& groupName,
                                            bool linked, float scale) {
    instantiate(*tool.editor, target, fileName, groupName, linked, scale);
}

} // namespace editor
