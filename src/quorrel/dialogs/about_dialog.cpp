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
#include "wyui/ui_root.h"

// Only for their version macros: the credits name what the program was compiled against.
#include <ft2build.h>
#include FT_FREETYPE_H
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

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
constexpr int kCreditsFloorHeight = 60;
// Pixels.
constexpr int kBeforeLegal = 10;
constexpr int kAfterLegal = 12;
constexpr int kBetweenCredits = 6;
constexpr int kBeforeFreetypeLines = 8;

// The credits and the notices wrap at the width of the credits area at its minimum (less its margins
// and bar), so no line widens the dialog beyond it.
constexpr int kWrapWidth = kCreditsMinimumWidth - 2 * kCreditsMargin - 24;
constexpr int kLegalWrapWidth = kCreditsMinimumWidth + 2 * kFrameMargin;

#define QUORREL_STRINGIFY_(x) #x
#define QUORREL_STRINGIFY(x) QUORREL_STRINGIFY_(x)

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

// A label whose text breaks at spaces into lines no wider than its wrap width (style units); a word
// wider than that keeps a line of its own. `text` keeps the whole text.
class WrappingLabel : public wy::ui::Label {
public:
    WrappingLabel(const std::string& text_, int wrapUnits) : wy::ui::Label(text_), wrapUnits_(wrapUnits) {}

    wy::Size sizeHint() override {
        if (skin == nullptr) return {};
        rewrap();
        int width = 0;
        for (const std::string& line : lines_) width = std::max(width, skin->textWidth(line));
        return {width, skin->lineHeight() * static_cast<int>(std::max<std::size_t>(lines_.size(), 1))};
    }

    // Narrower than the text when the room is short: the dialog, not a line, decides the width.
    wy::Size minimumSizeHint() override { return {0, sizeHint().height}; }

    void paint(wy::IRenderer& renderer) override {
        if (skin == nullptr) return;
        rewrap();
        const wy::Color color = skin->textColor("Label", disabled ? 4 : 0, styleKey("Label"));
        const int lineHeight = skin->lineHeight();
        wy::Pos anchor = pos;
        if (alignment == 1) anchor.x += size.width / 2;
        if (alignment == 2) anchor.x += size.width;
        anchor.y += lineHeight / 2;
        for (const std::string& line : lines_) {
            skin->drawText(renderer, anchor, line, alignment, 1, color);
            anchor.y += lineHeight;
        }
    }

    const std::vector<std::string>& lines() {
        rewrap();
        return lines_;
    }

private:
    void rewrap() {
        if (skin == nullptr) return;
        const int width = stylePixels(wrapUnits_, skin->uiScale);
        if (width == wrappedAt_ && text == wrappedText_ && skin == wrappedSkin_) return;
        wrappedAt_ = width;
        wrappedText_ = text;
        wrappedSkin_ = skin;
        lines_.clear();
        std::string line;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(start, end - start);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && skin->textWidth(longer) > width) {
                lines_.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            start = end + 1;
        }
        lines_.push_back(line);
    }

    int wrapUnits_;
    int wrappedAt_ = -1;
    std::string wrappedText_;
    const wy::ui::Skin* wrappedSkin_ = nullptr;
    std::vector<std::string> lines_;
};

std::shared_ptr<wy::ui::Label> makeWrappingLabel(const std::string& text_, const char* objectName,
                                                 int wrapUnits) {
    auto label = std::make_shared<WrappingLabel>(text_, wrapUnits);
    label->objectName = objectName;
    label->horizontalPolicy = wy::ui::SizePolicy::Expanding;
    label->invalidateLayout();
    return label;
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
        credits->addWidget(makeWrappingLabel(credit.library, "about_credit", kWrapWidth), 0);
        credits->addWidget(makeWrappingLabel(credit.role, "about_note", kWrapWidth), 0);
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
    main->addWidget(makeWrappingLabel(kFreetypeCredit, "about_legal", kLegalWrapWidth), 0);
    main->addWidget(makeWrappingLabel(kFreetypeNotice, "about_legal", kLegalWrapWidth), 0);

    dialog->form->addRow(main);
    dialog->addAcceptButton(text("common.close"));
    dialog->open();
    // The credits' wished height gives way to a short window, down to a few lines.
    fitWishedAreaToRoot(
        *dialog, *scroll,
        {scroll->minimumSize.width, stylePixels(kCreditsFloorHeight, dialog->runtime.skin().uiScale)});
    return dialog;
}

} // namespace editor
