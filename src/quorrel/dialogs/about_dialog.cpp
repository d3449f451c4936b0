// The about dialog and its credits.
#include "about_dialog.h"

#include "dialog_widgets.h"
#include "form_dialog.h"

#include "core/i18n.h"
#include "uikit/wyui_runtime.h"
#include "wyui/box_layout.h"
#include "wyui/group_box.h"
#include "wyui/scroll_area.h"
#include "wyui/skin.h"

// Only for their version macros: the credits name what the program was compiled against.
#include <ft2build.h>
#include FT_FREETYPE_H
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <lua.hpp>

#include <string>

namespace editor {

namespace {

// Applied at every opening; the rules stay in the skin.
constexpr const char* kAboutStyleSheet = "\n"
                                         "Label#about_name    { color: #ffffff; }\n"
                                         "Label#about_meta    { color: #9aa0a6; }\n"
                                         "Label#about_credit  { color: #eff0f1; }\n"
                                         "Label#about_note    { color: #9aa0a6; }\n"
                                         "Label#about_legal   { color: #9aa0a6; }\n";

constexpr const char* kProductName = "Quorrel";
constexpr const char* kVersionLine = "QRL - version 0.3";
constexpr const char* kTagLine = "Silicon chip tracing and circuit editor";
constexpr const char* kProductLegal = "Copyright \u00a9 2026 The Quorrel developers";
constexpr const char* kFreetypeCredit = "This software is based in part on the work of the FreeType Team.";
// The FreeType licence's own wording, with the year of the release the program is built with (2.12).
constexpr const char* kFreetypeNotice =
    "Portions of this software are copyright \u00a9 2022 The FreeType Project (www.freetype.org). "
    "All rights reserved.";

// Style units.
constexpr int kMainSpacing = 2;
constexpr int kCreditsMargin = 4;
constexpr int kCreditsSpacing = 2;
constexpr int kFrameMargin = 8;
constexpr int kCreditsMinimumWidth = 470;
constexpr int kCreditsMinimumHeight = 200;
// Pixels.
constexpr int kBeforeLegal = 10;
constexpr int kAfterLegal = 12;
constexpr int kBetweenCredits = 6;
constexpr int kBeforeFreetypeLines = 8;

#define QUORREL_STRINGIFY_(x) #x
#define QUORREL_STRINGIFY(x) QUORREL_STRINGIFY_(x)

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

} // namespace

const std::vector<AboutCredit>& aboutCredits() {
    // The rights notices follow the Debian packages' copyright files. stb has no version macro: its
    // versions are those in the headers of the packaged stb (libstb-dev).
    static const std::vector<AboutCredit> credits = {
        {"FreeType " QUORREL_STRINGIFY(FREETYPE_MAJOR) "." QUORREL_STRINGIFY(
             FREETYPE_MINOR) "." QUORREL_STRINGIFY(FREETYPE_PATCH) " - FreeType Licence (FTL) or GPL v2",
         "Glyph rasterisation. Copyright \u00a9 1996-2022 David Turner, Robert Wilhelm and Werner Lemberg."},
        {"GLFW " QUORREL_STRINGIFY(GLFW_VERSION_MAJOR) "." QUORREL_STRINGIFY(
             GLFW_VERSION_MINOR) "." QUORREL_STRINGIFY(GLFW_VERSION_REVISION) " - zlib/libpng licence",
         "Window, input and GL context. Copyright \u00a9 2002-2012 Marcus Geelnard, 2006-2019 Camilla "
         "L\u00f6wy."},
        {"glad - CC0 1.0 or Apache 2.0", "OpenGL loader, generated from the Khronos registry."},
        {"stb_image 2.27 / stb_image_write 1.16 - MIT or public domain",
         "Image loading and PNG export. Copyright \u00a9 2014-2022 Sean Barrett."},
        {"DejaVu Sans - Bitstream Vera Fonts licence",
         "The interface typeface. Copyright \u00a9 2003 Bitstream, Inc.; DejaVu changes are in the public "
         "domain."},
        {LUA_RELEASE " - MIT", "Embedded scripting. Copyright \u00a9 1994-2012 Lua.org, PUC-Rio."},
        {"Dear ImGui " IMGUI_VERSION " - MIT",
         "Lua scripting panels only. Copyright \u00a9 2014-2021 Omar Cornut."},
    };
    return credits;
}

std::shared_ptr<wy::ui::Label> makeAboutLabel(const std::string& text_, const char* objectName) {
    return makeAboutLabel(text_, objectName, false);
}

std::shared_ptr<wy::ui::Label> makeAboutLabel(const std::string& text_, const char* objectName,
                                              bool centred) {
    auto label = std::make_shared<wy::ui::Label>(text_);
    label->objectName = objectName;
    label->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    if (centred) label->alignment = 1;
    label->invalidateLayout();
    return label;
}

std::shared_ptr<FormDialog> showAboutDialog(uikit::WyuiRuntime& runtime) {
    wy::ui::Skin& skin = runtime.skin();
    skin.applyStyleSheet(kAboutStyleSheet, nullptr);
    auto dialog = std::make_shared<FormDialog>(core::tr("help.about", kProductName), runtime);

    auto main = std::make_shared<wy::ui::VBoxLayout>();
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(kMainSpacing);
    main->addWidget(makeAboutLabel(kProductName, "about_name", true), 0);
    main->addWidget(makeAboutLabel(kVersionLine, "about_meta", true), 0);
    main->addWidget(makeAboutLabel(kTagLine, "about_meta", true), 0);
    main->addSpacing(kBeforeLegal);
    main->addWidget(makeAboutLabel(kProductLegal, "about_meta", true), 0);
    main->addSpacing(kAfterLegal);

    auto credits = std::make_shared<wy::ui::VBoxLayout>();
    credits->setContentsMargins(kCreditsMargin, kCreditsMargin, kCreditsMargin, kCreditsMargin);
    credits->setSpacing(kCreditsSpacing);
    for (const AboutCredit& credit : aboutCredits()) {
        credits->addWidget(makeAboutLabel(credit.library, "about_credit"), 0);
        credits->addWidget(makeAboutLabel(credit.role, "about_note"), 0);
        credits->addSpacing(kBetweenCredits);
    }
    credits->addStretch(1);

    auto scroll = std::make_shared<wy::ui::ScrollArea>();
    scroll->setWidget(credits);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(wy::ui::ScrollBarPolicy::AlwaysOff);
    scroll->setVerticalScrollBarPolicy(wy::ui::ScrollBarPolicy::AlwaysOn);
    scroll->verticalScrollBar()->setArrowsVisible(false);
    scroll->minimumSize = {stylePixels(kCreditsMinimumWidth, skin.uiScale),
                           stylePixels(kCreditsMinimumHeight, skin.uiScale)};

    auto frame = std::make_shared<wy::ui::GroupBox>(text("about.third_party"));
    frame->setContent(scroll);
    frame->setMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    // As wide as the dialog: the area's minimum is narrower than the rights notices, and its content
    // cannot scroll across.
    frame->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    main->addWidget(frame, 0);

    main->addSpacing(kBeforeFreetypeLines);
    main->addWidget(makeAboutLabel(kFreetypeCredit, "about_legal"), 0);
    main->addWidget(makeAboutLabel(kFreetypeNotice, "about_legal"), 0);

    dialog->form->addRow(main);
    dialog->addAcceptButton(text("common.close"));
    dialog->open();
    return dialog;
}

} // namespace editor
