// The Editor's small dialogs: find a component of the current context by index or by name, and choose
// the Lua simulation script. Each shows a modal form and returns at once; its accept handler holds the
// controls it reads, so the Editor keeps nothing of a dialog.
#include "dialog_widgets.h"
#include "editor.h"
#include "form_dialog.h"

#include "core/files.h"
#include "core/i18n.h"
#include "wyui/check_box.h"
#include "wyui/combo_box.h"
#include "wyui/spin_box.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace editor {

namespace {

constexpr int kMaxFindIndex = 1073741824;
constexpr int kMaxOccurrence = 1048576;
constexpr const char* kScriptChoiceFile = "scripts/current_sim_script.txt";

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

std::shared_ptr<wy::ui::SpinBox> makeSpinBox(int maximum) {
    auto box = std::make_shared<wy::ui::SpinBox>();
    box->setRange(0, maximum);
    box->setValue(0);
    return box;
}

} // namespace

bool Editor::centreOnComponent(std::uint32_t index, bool select) {
    Context& context = *current;
    if (index >= context.components.size()) return false;
    Component& component = context.components[index];
    if (component.invalid()) return false;
    if (select) context.selectComponent(component, true);
    // Immediate: a running animation would carry the view away again.
    cameraAnimating = false;
    pos = core::Vec2(viewport.x / (2.0f * zoom), viewport.y / (2.0f * zoom)) - component.pos;
    return true;
}

bool Editor::findComponentByName(const std::string& name, int occurrence, bool select) {
    if (name.empty() || occurrence < 0) return false;
    const std::vector<Component>& components = current->components;
    int matches = 0;
    for (std::uint32_t i = 0; i < components.size(); ++i) {
        const Component& c = components[i];
        if (c.invalid()) continue;
        const std::string* own = &c.name;
        if (c.type == ComponentType::Group) {
            // A placement without a live definition has no name to match.
            if (c.group_index >= group_defs.size() || group_defs[c.group_index].index == InvalidIndex)
                continue;
            own = &group_defs[c.group_index].name;
        }
        if (*own != name) continue;
        if (matches == occurrence) return centreOnComponent(i, select);
        ++matches;
    }
    return false;
}

void Editor::askFindComponentByID() {
    if (uiRuntime == nullptr) return;
    auto dialog = std::make_shared<FormDialog>(text("find.by_id_title"), *uiRuntime);
    auto index = makeSpinBox(kMaxFindIndex);
    auto select = std::make_shared<wy::ui::CheckBox>(text("find.select"));
    dialog->addRow(text("find.id"), index);
    dialog->form->addRow(select);
    dialog->addAcceptButton(text("find.find"));
    dialog->addCancelButton();
    dialog->accepted.connect([this, index, select] {
        if (index->value < 0) return;
        centreOnComponent(static_cast<std::uint32_t>(index->value), select->checked);
    });
    dialog->open();
}

void Editor::askFindComponentByName(const std::string& name) {
    if (uiRuntime == nullptr) return;
    auto dialog = std::make_shared<FormDialog>(text("find.by_name_title"), *uiRuntime);
    auto field = std::make_shared<SubmitLineEdit>();
    field->setText(name);
    // The field lives inside the dialog, so a plain pointer cannot outlive it (a shared one would
    // keep both alive for ever).
    FormDialog* owner = dialog.get();
    field->onSubmit = [owner] { owner->done(1); };
    auto occurrence = makeSpinBox(kMaxOccurrence);
    auto select = std::make_shared<wy::ui::CheckBox>(text("find.select"));
    dialog->addRow(text("find.name"), field);
    dialog->addRow(text("find.nth"), occurrence);
    dialog->form->addRow(select);
    dialog->addAcceptButton(text("find.find"));
    dialog->addCancelButton();
    dialog->accepted.connect([this, field, occurrence, select] {
        findComponentByName(field->text, occurrence->value, select->checked);
    });
    dialog->open();
}

void Editor::askScriptFile(std::function<void()> accepted) {
    // The dialog needs the toolkit; without it nothing is asked and nothing runs.
    if (uiRuntime == nullptr) return;
    auto dialog = std::make_shared<FormDialog>(text("script.select_title"), *uiRuntime);
    auto list = std::make_shared<wy::ui::ComboBox>();
    int currentIndex = 0;
    for (const std::string& script : listSimulationScripts()) {
        if (script == simScript) currentIndex = list->count();
        list->addItem(script);
    }
    list->setCurrentIndex(currentIndex);
    dialog->addRow(text("script.script"), list);
    dialog->addAcceptButton(text("common.save_short"));
    dialog->addCancelButton();
    dialog->accepted.connect([this, list, continuation = std::move(accepted)] {
        const std::string choice = list->currentText();
        if (choice.empty()) return;
        simScript = choice;
        try {
            core::writeFile(baseFolder + kScriptChoiceFile, choice);
        } catch (const std::runtime_error&) {
            // A choice file that cannot be written is skipped: the choice holds for this session.
        }
        if (continuation) continuation();
    });
    dialog->open();
}

} // namespace editor
