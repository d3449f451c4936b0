// The real skin with fixed font metrics, a recording style-box cache and a scripted style-sheet parser,
// for tests of the skin and of widgets that paint through it; and the gallery scene.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wyui/combo_box.h"
#include "wyui/dialog.h"
#include "wyui/group_box.h"
#include "wyui/item_view.h"
#include "wyui/menu.h"
#include "wyui/menu_bar.h"
#include "wyui/scroll_area.h"
#include "wyui/scroll_bar.h"
#include "wyui/skin.h"
#include "wyui/slider.h"
#include "wyui/style_box_cache.h"
#include "wyui/tool_bar.h"
#include "wyui/ui_root.h"
#include "wyui/widget.h"
#include "wyui/window.h"
#include "wyui_test/fake_skin.h"

namespace wy::test {

// The real skin whose font is replaced by fixed metrics: 10 px per code point (a space 5 px), line height
// 14 unless a test sets another, capital band 10 px. drawText, drawIcon and drawRole are recorded (in
// FakeSkin's record) and then run as the skin runs them.
class TestSkin : public ui::Skin {
public:
    static constexpr int kCodePointWidth = 10;
    static constexpr int kSpaceWidth = 5;

    int lineHeightPx = 14;
    int capitalTopPx = 2;
    int capitalBottomPx = 12;
    mutable std::vector<SkinDrawCall> draws;

    int textWidth(const std::string& text) const override;
    int lineHeight() const override { return lineHeightPx; }
    int capitalTop() const override { return capitalTopPx; }
    int capitalBottom() const override { return capitalBottomPx; }
    void drawText(IRenderer& renderer, Pos anchor, const std::string& text, int hAlign, int vAlign,
                  Color color) const override;
    void drawRole(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                  const std::string& objectKey) const override;
    void drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) const override;

    std::vector<std::string> drawOps() const;
};

struct BoxCacheCall {
    std::string op; // "drawBoxShadow", "drawBox", "drawInnerShadow", "setScale", "clear", "releaseTextures"
    ui::StateStyle style;
    float x = 0, y = 0, width = 0, height = 0;
    float scale = 0; // the cache's scale after the call
    int cache = 0;   // which cache of the log made the call: 1 for the first made, and so on
};

// A style-box cache that records every operation in a log shared by all caches of one skin (the skin
// deletes its cache when it makes a new one) and then runs the real one.
class RecordingStyleBoxCache : public ui::StyleBoxCache {
public:
    RecordingStyleBoxCache(std::shared_ptr<std::vector<BoxCacheCall>> log, int id);

    void setScale(float scale) override;
    void drawBoxShadow(IRenderer& renderer, const ui::StateStyle& style, float x, float y, float w,
                       float h) override;
    void drawBox(IRenderer& renderer, const ui::StateStyle& style, float x, float y, float w,
                 float h) override;
    void drawInnerShadow(IRenderer& renderer, const ui::StateStyle& style, float x, float y, float w,
                         float h) override;
    void clear() override;
    void releaseTextures() override;

    std::shared_ptr<std::vector<BoxCacheCall>> log;
    int id = 0;

private:
    void record(const std::string& op, const ui::StateStyle* style = nullptr, float x = 0, float y = 0,
                float w = 0, float h = 0);
};

struct BoxCacheLog {
    std::shared_ptr<std::vector<BoxCacheCall>> calls = std::make_shared<std::vector<BoxCacheCall>>();
    std::shared_ptr<int> made = std::make_shared<int>(0); // caches made so far

    std::vector<std::string> ops() const;
};

// Makes the skin's cache factory produce recording caches writing to the returned log.
BoxCacheLog installRecordingCache(ui::Skin& skin);

// Stands in for the style-sheet parser: records each call (which form, the string), applies a scripted
// change to the map, hands back scripted messages and a scripted result.
class FakeStyleSheetParser {
public:
    struct Call {
        std::string form; // "text" or "file"
        std::string argument;
        bool errorList = false; // whether an error list was given
    };

    std::vector<Call> calls;
    std::function<void(ui::StyleMap&)> change;
    std::vector<std::string> messages;
    bool result = true;

    // Puts both forms of this parser into the skin; the parser must outlive the skin's use of them.
    void install(ui::Skin& skin);

private:
    bool parse(const char* form, ui::StyleMap& map, const std::string& argument,
               std::vector<std::string>* errors);
};

// Every skin painter in every state, one row per painter and one cell per state, over a backdrop of its
// own colour.
class PainterPanel : public ui::Widget {
public:
    static constexpr int kCellWidth = 40;
    static constexpr int kCellHeight = 24;
    static constexpr int kGap = 4;
    static constexpr int kColumns = 6;
    static constexpr Color kBackdrop{0x30, 0x30, 0x30, 0xff};

    using Painter = std::function<void(IRenderer&, const ui::Skin&, Pos, Size, int column)>;
    struct Row {
        std::string name;
        Painter paint;
    };

    PainterPanel();

    std::vector<Row> rows;

    void paint(IRenderer& renderer) override;
    void resize(const Size& offered) override;
    Size sizeHint() override;

    // The cell of a row (by painter name) and column in root coordinates; empty for an unknown name.
    Rect cell(const std::string& row, int column) const;
};

struct GalleryParts {
    // Normal, hover, pressed, keyboard focus, disabled, and one with an icon.
    std::vector<std::shared_ptr<ui::Widget>> buttons;
    // Unchecked, checked, hover, checked and pressed, keyboard focus, disabled, icon mode.
    std::vector<std::shared_ptr<ui::Widget>> checkBoxes;
    std::shared_ptr<PainterPanel> painters;
    // The menu bar on top: File = [Open with icon and shortcut, Save disabled, separator, Recent = [a.txt,
    // b.txt], Quit], Edit = [Undo].
    std::shared_ptr<ui::MenuBar> menuBar;
    std::shared_ptr<ui::Menu> fileMenu;
    std::shared_ptr<ui::Menu> recentMenu;
    std::shared_ptr<ui::GroupBox> groupBox;
    // Made by showGalleryOverlays.
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::Dialog> dialog;
    // Line edits (editing, with a selection, with a placeholder, disabled), spin boxes (editing, with a
    // selection, disabled) and text edits (editing, with a selection, disabled).
    std::vector<std::shared_ptr<ui::Widget>> textFields;
    // Vertical scroll bars and horizontal sliders: normal, hover, one to drag once laid out, focus,
    // disabled. Combo boxes: normal, hover, keyboard focus, disabled, one to open once laid out. A scroll
    // area over a column of labels taller than itself.
    std::vector<std::shared_ptr<ui::ScrollBar>> scrollBars;
    std::vector<std::shared_ptr<ui::Slider>> sliders;
    std::vector<std::shared_ptr<ui::ComboBox>> comboBoxes;
    std::shared_ptr<ui::ScrollArea> scrollArea;
    // A list of 20 rows with an icon column: row 1 current, row 2 hovered, row 3 disabled, so the
    // vertical bar shows. A tool bar below the menu bar: an icon button, a text button, an icon and text
    // button, a separator, a stretch and a last button at the right end.
    std::shared_ptr<ui::ListWidget> list;
    std::shared_ptr<ui::ToolBar> toolBar;
};

// One root holding every widget built so far in its main looks: labels (plain, disabled, with an object
// name and a style class, fixed width), box layouts both ways with stretch and spacing, a form and a grid,
// push buttons and check boxes in every look, a group box, the text fields and the painter panel beside
// them. `parts`, when given, receives the buttons, check boxes, menus, group box, text fields and panel.
std::shared_ptr<ui::Widget> makeGallery(GalleryParts* parts = nullptr);

// Shows a window at (420, 520) and, above it, an active dialog at (600, 700), then opens the File menu
// with Open highlighted and the Recent submenu open with its first item highlighted. Call after the
// gallery's first layout pass: a layout pass that moves what a popup was opened from closes it.
void showGalleryOverlays(ui::UiRoot& ui, GalleryParts& parts);

} // namespace wy::test
