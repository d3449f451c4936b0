/*
 * Lets tests see what a skin is asked to draw while the real drawing still runs, and builds
 * widgets to draw with it. The skin and box cache overrides write an entry to a log and also
 * forward to their ui base class, so a recording renderer sees the resulting output too. Box
 * caches made through one install write to one shared log, and the parser fake answers the skin's
 * two parse hooks from preset results. A panel calls skin painters directly in a grid of cells,
 * and makeGallery places it among widgets put into chosen states. showGalleryOverlays comes
 * afterwards, because it opens menus through the parts that makeGallery handed out.
 */
#include "wyui_test/test_skin.h"

#include <utility>

#include "wyui/box_layout.h"
#include "wyui/check_box.h"
#include "wyui/font.h"
#include "wyui/form_layout.h"
#include "wyui/grid_layout.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"
#include "wyui/menu_popup.h"
#include "wyui/push_button.h"
#include "wyui/spin_box.h"
#include "wyui/text_edit.h"

namespace wy::test {

// ---- TestSkin
// ----------------------------------------------------------------------------------------------

int TestSkin::textWidth(const std::string& text) const {
    // The loop has no increment of its own, since nextCodePoint moves pos past what it reads.
    // Width therefore counts code points and not bytes: "a b" gives twice kCodePointWidth plus one
    // kSpaceWidth, and an empty string gives 0.
    int width = 0;
    for (std::size_t pos = 0; pos < text.size();)
        width += nextCodePoint(text, pos) == ' ' ? kSpaceWidth : kCodePointWidth;
    return width;
}

void TestSkin::drawText(IRenderer& renderer, Pos anchor, const std::string& text, int hAlign, int vAlign,
                        Color color) const {
    // The entry reuses the fields of a role draw: hAlign goes where drawRole puts styleState, and
    // vAlign goes last. The rect is the raw anchor with width 0 and the line height, not the
    // aligned text box, so a test must work out the alignment itself.
    draws.push_back({"drawText", "", hAlign, {anchor.x, anchor.y, 0, lineHeightPx}, color, text, vAlign});
    ui::Skin::drawText(renderer, anchor, text, hAlign, vAlign, color);
}

void TestSkin::drawRole(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                        const std::string& objectKey) const {
    // The objectKey takes the slot that drawText uses for its text, and the colour stays at its
    // default because a role draw is given none. The entry goes in before the base call, so any
    // draw that call records in turn comes after it.
    draws.push_back(
        {"drawRole", role, styleState, {pos.x, pos.y, size.width, size.height}, {}, objectKey, 0});
    ui::Skin::drawRole(renderer, role, styleState, pos, size, objectKey);
}

void TestSkin::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) const {
    // Logged before the lookup in the base class, so an icon name the skin doesn't know still
    // leaves an entry here.
    draws.push_back({"drawIcon", name, 0, rect, color, "", 0});
    ui::Skin::drawIcon(renderer, name, rect, color);
}

// Returns only the operation names, in the order the calls arrived. This gives tests a short list
// to match before they look at single entries in draws.
std::vector<std::string> TestSkin::drawOps() const {
    std::vector<std::string> out;
    for (const SkinDrawCall& c : draws) out.push_back(c.op);
    return out;
}

// ---- RecordingStyleBoxCache
// --------------------------------------------------------------------------------

RecordingStyleBoxCache::RecordingStyleBoxCache(std::shared_ptr<std::vector<BoxCacheCall>> log_, int id_)
    : log(std::move(log_)), id(id_) {}

// Builds one entry for the shared log. The scale is read at the moment of the call and the id
// names the cache that made it, so entries stay meaningful after the scale changes or when several
// caches write to the same vector.
void RecordingStyleBoxCache::record(const std::string& op, const ui::StateStyle* style, float x, float y,
                                    float w, float h) {
    BoxCacheCall call;
    call.op = op;
    // The style is copied because the entry outlives the caller's reference. Operations without a
    // style leave the field as BoxCacheCall initialises it.
    if (style != nullptr) call.style = *style;
    call.x = x;
    call.y = y;
    call.width = w;
    call.height = h;
    call.scale = scale();
    call.cache = id;
    log->push_back(std::move(call));
}

void RecordingStyleBoxCache::setScale(float s) {
    // The base class goes first here, unlike in the other overrides, because record reads scale().
    // In the opposite order the entry would carry the old scale instead of s.
    ui::StyleBoxCache::setScale(s);
    record("setScale");
}

void RecordingStyleBoxCache::drawBoxShadow(IRenderer& renderer, const ui::StateStyle& style, float x, float y,
                                           float w, float h) {
    // Logged ahead of the base call, so the request is on record whatever the base class then does
    // with the renderer. The three draw overrides share this order.
    record("drawBoxShadow", &style, x, y, w, h);
    ui::StyleBoxCache::drawBoxShadow(renderer, style, x, y, w, h);
}

void RecordingStyleBoxCache::drawBox(IRenderer& renderer, const ui::StateStyle& style, float x, float y,
                                     float w, float h) {
    record("drawBox", &style, x, y, w, h);
    ui::StyleBoxCache::drawBox(renderer, style, x, y, w, h);
}

void RecordingStyleBoxCache::drawInnerShadow(IRenderer& renderer, const ui::StateStyle& style, float x,
                                             float y, float w, float h) {
    record("drawInnerShadow", &style, x, y, w, h);
    ui::StyleBoxCache::drawInnerShadow(renderer, style, x, y, w, h);
}

void RecordingStyleBoxCache::clear() {
    // No style or geometry is passed, so the entry says only which cache was cleared, when, and at
    // what scale.
    record("clear");
    ui::StyleBoxCache::clear();
}

void RecordingStyleBoxCache::releaseTextures() {
    record("releaseTextures");
    ui::StyleBoxCache::releaseTextures();
}

// The vector is shared by the caches of one install, so their operations appear interleaved in
// call order. Use the cache field of the entries to tell them apart.
std::vector<std::string> BoxCacheLog::ops() const {
    std::vector<std::string> out;
    for (const BoxCacheCall& c : *calls) out.push_back(c.op);
    return out;
}

// Replaces the skin's cache factory, so only caches made after this call are recorded. The lambda
// holds a copy of log, but calls and made are pointers, so the factory and the returned log see
// the same entries and the same count.
BoxCacheLog installRecordingCache(ui::Skin& skin) {
    BoxCacheLog log;
    skin.makeStyleBoxCache = [log] {
        // The counter is raised before its value is used as the id, so two caches from this
        // factory get different ids. With a counter at 0 the first cache gets 1 and the second
        // gets 2.
        return std::make_unique<RecordingStyleBoxCache>(log.calls, ++*log.made);
    };
    return log;
}

// ---- FakeStyleSheetParser
// ----------------------------------------------------------------------------------

bool FakeStyleSheetParser::parse(const char* form, ui::StyleMap& map, const std::string& argument,
                                 std::vector<std::string>* errors) {
    // Records which hook was used ("text" or "file"), the argument, and whether the caller asked
    // for errors. This happens before change runs, so a callback that inspects calls already finds
    // the current one.
    calls.push_back({form, argument, errors != nullptr});
    // The callback is optional and runs whatever result is, so a test can also play a parse that
    // edits the map and then reports failure.
    if (change) change(map);
    // Assignment replaces what the caller's vector held, so an empty messages list clears it.
    if (errors != nullptr) *errors = messages;
    return result;
}

// Both hooks capture this, so the parser must stay alive and at the same address for as long as
// the skin may parse. They lead to one parse method, which keeps text and file calls in a single
// ordered list.
void FakeStyleSheetParser::install(ui::Skin& skin) {
    skin.parseSheetText = [this](ui::StyleMap& map, const std::string& text,
                                 std::vector<std::string>* errors) {
        return parse("text", map, text, errors);
    };
    skin.parseSheetFile = [this](ui::StyleMap& map, const std::string& path,
                                 std::vector<std::string>* errors) {
        return parse("file", map, path, errors);
    };
}

// ---- painter panel
// -----------------------------------------------------------------------------------------

PainterPanel::PainterPanel() {
    // Cells have a fixed size and sit at fixed offsets, so extra room would add only backdrop.
    horizontalPolicy = ui::SizePolicy::Fixed;
    verticalPolicy = ui::SizePolicy::Fixed;
    using R = IRenderer;
    using K = const ui::Skin;
    // Passed as the last string argument where a painter takes one. The lambdas capture it by
    // value because they are stored in rows and run long after this constructor has returned.
    const std::string none;
    // The position in this list sets a row's height in the panel, and names must be unique because
    // cell finds a row by name. The last argument is the column: most rows pass it on as the style
    // state, while others split it into flags. For drawScrollBarButtons column 3 becomes 1, true,
    // 3, and a column of 5 would become 1, false, 0.
    rows = {
        {"drawPushButton", [none](R& r, K& k, Pos p, Size s, int c) { k.drawPushButton(r, p, s, c, none); }},
        {"drawToolButton", [none](R& r, K& k, Pos p, Size s, int c) { k.drawToolButton(r, p, s, c, none); }},
        {"drawMenuBarItem", [](R& r, K& k, Pos p, Size s, int c) { k.drawMenuBarItem(r, p, s, c); }},
        {"drawMenuItem", [](R& r, K& k, Pos p, Size s, int c) { k.drawMenuItem(r, p, s, c); }},
        {"drawWindowButton", [](R& r, K& k, Pos p, Size s, int c) { k.drawWindowButton(r, p, s, c); }},
        {"drawTab", [](R& r, K& k, Pos p, Size s, int c) { k.drawTab(r, p, s, c); }},
        {"drawLineEdit", [](R& r, K& k, Pos p, Size s, int c) { k.drawLineEdit(r, p, s, c); }},
        {"drawTextEdit", [](R& r, K& k, Pos p, Size s, int c) { k.drawTextEdit(r, p, s, c); }},
        {"drawScrollBarGroove", [](R& r, K& k, Pos p, Size s, int c) { k.drawScrollBarGroove(r, p, s, c); }},
        {"drawScrollBarThumb", [](R& r, K& k, Pos p, Size s, int c) { k.drawScrollBarThumb(r, p, s, c); }},
        {"drawSliderGroove",
         [none](R& r, K& k, Pos p, Size s, int c) { k.drawSliderGroove(r, p, s, c, none); }},
        {"drawSliderFill", [none](R& r, K& k, Pos p, Size s, int c) { k.drawSliderFill(r, p, s, c, none); }},
        {"drawSliderHandle",
         [none](R& r, K& k, Pos p, Size s, int c) { k.drawSliderHandle(r, p, s, c, none); }},
        {"drawScrollBarButtons",
         [](R& r, K& k, Pos p, Size s, int c) { k.drawScrollBarButtons(r, p, s, c % 2, c < 5, c % 5); }},
        {"drawSpinBoxButtons",
         [](R& r, K& k, Pos p, Size s, int c) { k.drawSpinBoxButtons(r, p, s, c % 2 == 0, c); }},
        {"drawCheckBoxIndicator",
         [](R& r, K& k, Pos p, Size, int c) { k.drawCheckBoxIndicator(r, p, c, false, false); }},
        {"drawCheckBoxIndicator disabled or focused",
         [](R& r, K& k, Pos p, Size, int c) { k.drawCheckBoxIndicator(r, p, c, c % 2 == 0, c % 2 == 1); }},
        {"drawRadioIndicator", [](R& r, K& k, Pos p, Size, int c) { k.drawRadioIndicator(r, p, c); }},
        // Columns: off, on, and in the enabled-flag forms disabled, enabled.
        {"drawLineEditFrame", [](R& r, K& k, Pos p, Size s, int c) { k.drawLineEditFrame(r, p, s, c % 2); }},
        {"drawSpinBox", [](R& r, K& k, Pos p, Size s, int c) { k.drawSpinBox(r, p, s, c % 2); }},
        {"drawWindow",
         [none](R& r, K& k, Pos p, Size s, int c) { k.drawWindow(r, p, s, "Window", none, c % 2 == 1); }},
        {"drawWindowTitle", [](R& r, K& k, Pos p, Size s, int c) { k.drawWindowTitle(r, p, s, c % 2 == 1); }},
        {"drawTabPane", [](R& r, K& k, Pos p, Size s, int c) { k.drawTabPane(r, p, s, c % 2 == 1); }},
        {"enabled forms",
         [none](R& r, K& k, Pos p, Size s, int c) {
             const bool enabled = c % 2 == 1;
             // The full width and a third of the height, by integer division. A height of 20 gives
             // strips of 6 at offsets 0, 6 and 12, and the last 2 pixels stay unpainted.
             const Size half{s.width, s.height / 3};
             k.drawScrollBarGroove(r, p, half, enabled);
             k.drawSliderGroove(r, {p.x, p.y + half.height}, half, enabled, none);
             k.drawSliderFill(r, {p.x, p.y + 2 * half.height}, half, enabled, none);
         }},
        // One look each: the columns show them side by side.
        {"plain boxes",
         [none](R& r, K& k, Pos p, Size s, int c) {
             // The column picks the painter here and not a state. The default branch takes column
             // 5 and up, so no cell of this row stays without a call.
             switch (c) {
             case 0:
                 k.drawPanel(r, p, s);
                 break;
             case 1:
                 k.drawMenu(r, p, s);
                 break;
             case 2:
                 k.drawMenuBar(r, p, s);
                 break;
             case 3:
                 k.drawToolBar(r, p, s, none);
                 break;
             case 4:
                 k.drawDialogButtonBox(r, p, s);
                 break;
             default:
                 k.fillTabPaneBackground(r, p, s);
                 break;
             }
         }},
        {"lines",
         [](R& r, K& k, Pos p, Size s, int c) {
             switch (c) {
             case 0:
                 k.drawGroupBox(r, p, s, 6, 12, {});
                 break;
             case 1:
                 k.drawToolBarSeparator(r, p, s, true);
                 break;
             case 2:
                 k.drawToolBarSeparator(r, p, s, false);
                 break;
             case 3:
                 k.drawMenuSeparator(r, p, s);
                 break;
             case 4:
                 k.drawArrow(r, p, s, true, true, k.colors.text);
                 break;
             default:
                 ui::drawFrame(r, &k, p, s);
                 break;
             }
         }},
    };
}

// Counts one gap before each cell and one more after the last, so two rows need 2 * (kCellHeight +
// kGap) + kGap. The height follows rows.size(), so a new row needs no change here.
Size PainterPanel::sizeHint() {
    return {kColumns * (kCellWidth + kGap) + kGap,
            static_cast<std::int32_t>(rows.size()) * (kCellHeight + kGap) + kGap};
}

void PainterPanel::resize(const Size& offered) {
    // Set before the base call so that Widget::resize already finds the size that fits the current
    // rows.
    preferredSize = sizeHint();
    Widget::resize(offered);
}

// Returns a cell in the same coordinates as pos, so the result goes stale once the panel moves.
// Column 2 starts at pos.x + kGap + 2 * (kCellWidth + kGap). An unknown row name gives an empty
// Rect, while the column isn't range-checked.
Rect PainterPanel::cell(const std::string& row, int column) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name != row) continue;
        return {pos.x + kGap + column * (kCellWidth + kGap),
                pos.y + kGap + static_cast<std::int32_t>(i) * (kCellHeight + kGap), kCellWidth, kCellHeight};
    }
    return {};
}

void PainterPanel::paint(IRenderer& renderer) {
    renderer.fillRect(packColor(kBackdrop), static_cast<float>(pos.x), static_cast<float>(pos.y),
                      static_cast<float>(size.width), static_cast<float>(size.height));
    // The row painters take the skin by reference, so a panel without one stops after its
    // backdrop.
    if (skin == nullptr) return;
    for (const Row& row : rows) {
        for (int column = 0; column < kColumns; ++column) {
            // Painting uses the same lookup as the tests, so the rect a test asks for is the one
            // that was painted. Two rows with one name would both land in the first one's cells.
            const Rect c = cell(row.name, column);
            row.paint(renderer, *skin, {c.x, c.y}, {c.width, c.height}, column);
        }
    }
}

// ---- gallery
// -----------------------------------------------------------------------------------------------

namespace {

// Keyboard focus as the root gives it by the Tab chain.
void giveKeyboardFocus(ui::Widget& w) {
    // The fields are written directly and focusIn isn't called, so this works before the widget
    // belongs to any root.
    w.hasFocus = true;
    w.focusState = 2;
}

} // namespace

// Builds the widget tree from the top row down and collects the widgets of interest in made. Most
// looks are set through fields or event handlers on the widgets, so no pointer or key input has to
// pass through a root.
std::shared_ptr<ui::Widget> makeGallery(GalleryParts* parts) {
    auto root = std::make_shared<ui::VBoxLayout>();
    GalleryParts made;

    made.menuBar = std::make_shared<ui::MenuBar>();
    made.fileMenu = made.menuBar->addMenu("File");
    made.fileMenu->addAction("Open", {}, "Ctrl+O");
    // items.back() is the action just added, so each of these tweaks must stay directly below its
    // addAction.
    made.fileMenu->items.back().icon = ui::kCheckmarkIcon;
    made.fileMenu->addAction("Save", {}, "Ctrl+S");
    made.fileMenu->items.back().enabled = false;
    made.fileMenu->addSeparator();
    // Counting the separator, this is entry 3 of the File menu, after Open, Save and the
    // separator. showGalleryOverlays opens it by that index, so an entry added above it means
    // changing the number there.
    made.recentMenu = made.fileMenu->addMenu("Recent");
    made.recentMenu->addAction("a.txt");
    made.recentMenu->addAction("b.txt");
    made.fileMenu->addAction("Quit", {}, "Ctrl+Q");
    made.menuBar->addMenu("Edit")->addAction("Undo", {}, "Ctrl+Z");
    root->addWidget(made.menuBar);

    made.toolBar = std::make_shared<ui::ToolBar>();
    // The first three buttons cover an icon alone, text alone, and both together.
    made.toolBar->addButton(ui::kCheckmarkIcon, "", {});
    made.toolBar->addButton("", "Tool", {});
    made.toolBar->addButton(ui::kRadioDotIcon, "Both", {});
    made.toolBar->addSeparator();
    made.toolBar->addStretch(1);
    made.toolBar->addButton("", "End", {});
    root->addWidget(made.toolBar);

    auto labels = std::make_shared<ui::HBoxLayout>();
    labels->addWidget(std::make_shared<ui::Label>("Plain"));
    auto disabled = std::make_shared<ui::Label>("Disabled");
    // The labels differ in one property each (disabled flag, object name, style class), so a
    // difference in how they are drawn can be traced to that property.
    disabled->disabled = true;
    labels->addWidget(disabled);
    auto named = std::make_shared<ui::Label>("Named");
    named->objectName = "title";
    labels->addWidget(named);
    auto classed = std::make_shared<ui::Label>("Classed");
    classed->styleClass = "hint";
    labels->addWidget(classed);
    labels->addStretch(1);
    labels->addSpacing(6);
    auto fixed = std::make_shared<ui::Label>("Fixed width");
    fixed->fixedWidth = 120;
    labels->addWidget(fixed);
    root->addWidget(labels);

    auto form = std::make_shared<ui::FormLayout>();
    form->addRow("Name", std::make_shared<ui::Label>("value"));
    // The × takes more than one byte in UTF-8. TestSkin::textWidth counts seven code points here,
    // two of them spaces; counting bytes would give a larger width.
    form->addRow("Size", std::make_shared<ui::Label>("24 × 24"));
    root->addWidget(form);

    auto grid = std::make_shared<ui::GridLayout>();
    grid->addWidget(std::make_shared<ui::Label>("a"), 0, 0);
    grid->addWidget(std::make_shared<ui::Label>("b"), 0, 1);
    grid->addWidget(std::make_shared<ui::Label>("spanning both"), 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    root->addWidget(grid, 1);

    auto controls = std::make_shared<ui::HBoxLayout>();
    auto column = std::make_shared<ui::VBoxLayout>();
    auto buttonRow = std::make_shared<ui::HBoxLayout>();
    // Adds the button to the row and to made.buttons, then returns it so that a look can be set in
    // the same statement. Tests that index the vector rely on the call order: Normal is 0 and Icon
    // is 5.
    const auto button = [&](const std::string& text) {
        auto b = std::make_shared<ui::PushButton>(text);
        buttonRow->addWidget(b);
        made.buttons.push_back(b);
        return b;
    };
    button("Normal");
    // The state is written directly: 1 for the hovered look and 2 for the pressed one, as with the
    // check boxes below.
    button("Hover")->state = 1;
    button("Pressed")->state = 2;
    giveKeyboardFocus(*button("Focus"));
    button("Disabled button")->disabled = true;
    button("Icon")->iconName = ui::kCheckmarkIcon;
    column->addWidget(buttonRow);

    auto checkRow = std::make_shared<ui::HBoxLayout>();
    const auto check = [&](const std::string& text) {
        auto c = std::make_shared<ui::CheckBox>(text);
        checkRow->addWidget(c);
        made.checkBoxes.push_back(c);
        return c;
    };
    check("Off");
    check("On")->checked = true;
    check("Hover")->state = 1;
    auto pressed = check("Pressed");
    pressed->checked = true;
    pressed->state = 2;
    giveKeyboardFocus(*check("Focus"));
    check("Disabled box")->disabled = true;
    auto icons = check("");
    icons->uncheckedIcon = ui::kRadioDotIcon;
    icons->checkedIcon = ui::kCheckmarkIcon;
    icons->checked = true;
    column->addWidget(checkRow);
    made.groupBox = std::make_shared<ui::GroupBox>("Group");
    made.groupBox->setContent(std::make_shared<ui::Label>("Inside the group"));
    column->addWidget(made.groupBox);
    // Scroll bars, sliders and combo boxes in their looks, and a scroll area (see GalleryParts).
    auto scrollRow = std::make_shared<ui::HBoxLayout>();
    // The index stands for the look, and the lines after the loop change bars 1, 3 and 4. Bars 0
    // and 2 keep the state they have here.
    for (int i = 0; i < 5; ++i) {
        auto bar = std::make_shared<ui::ScrollBar>(ui::Orientation::Vertical);
        bar->setRange(0, 100);
        bar->setValue(30);
        scrollRow->addWidget(bar);
        made.scrollBars.push_back(bar);
    }
    made.scrollBars[1]->enter({});
    // Goes through the widget's own handler and leaves focusState alone, unlike giveKeyboardFocus.
    made.scrollBars[3]->focusIn();
    made.scrollBars[4]->disabled = true;
    auto sliderColumn = std::make_shared<ui::VBoxLayout>();
    for (int i = 0; i < 5; ++i) {
        auto slider = std::make_shared<ui::Slider>(ui::Orientation::Horizontal);
        slider->setValue(30);
        sliderColumn->addWidget(slider);
        made.sliders.push_back(slider);
    }
    made.sliders[0]->tickPosition = ui::Slider::TickPosition::BothSides;
    made.sliders[1]->enter({});
    made.sliders[3]->focusIn();
    made.sliders[4]->disabled = true;
    scrollRow->addWidget(sliderColumn);
    auto comboColumn = std::make_shared<ui::VBoxLayout>();
    for (int i = 0; i < 5; ++i) {
        auto combo = std::make_shared<ui::ComboBox>();
        combo->addItems({"alpha", "beta", "gamma"});
        comboColumn->addWidget(combo);
        made.comboBoxes.push_back(combo);
    }
    made.comboBoxes[1]->enter({});
    // The combo boxes don't follow the order of the bars and sliders: keyboard focus is at 2 and
    // disabled at 3, while 0 and 4 stay plain.
    giveKeyboardFocus(*made.comboBoxes[2]);
    made.comboBoxes[3]->disabled = true;
    scrollRow->addWidget(comboColumn);
    made.scrollArea = std::make_shared<ui::ScrollArea>();
    auto lines = std::make_shared<ui::VBoxLayout>();
    for (int i = 0; i < 12; ++i) lines->addWidget(std::make_shared<ui::Label>("Line " + std::to_string(i)));
    made.scrollArea->setWidget(lines);
    // The cap makes the content taller than its view. With a line height of 16, twelve lines need
    // 192 pixels against the 100 allowed.
    made.scrollArea->maximumSize.height = 100;
    scrollRow->addWidget(made.scrollArea);
    made.list = std::make_shared<ui::ListWidget>();
    std::vector<ui::ListModel::Item> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(
            {"Row " + std::to_string(i), i % 2 == 0 ? ui::kCheckmarkIcon : ui::kRadioDotIcon, i != 3});
    made.list->listModel->setItems(std::move(rows));
    // The items must be set first, or there is no row 1 to select. With row 2 hovered and row 3
    // given false in its last field, the four visible rows 0 to 3 each look different.
    made.list->setCurrentRow(1, false);
    made.list->hoverRow = 2;
    made.list->visibleRows = 4;
    made.list->preferredWidth = 120;
    scrollRow->addWidget(made.list);
    scrollRow->addStretch(1);
    column->addWidget(scrollRow);

    auto textRow = std::make_shared<ui::HBoxLayout>();
    // Takes the base type so that line edits and spin boxes can share one list. The text edits are
    // appended later, so indices 0 to 6 are the fields of this row and 7 to 9 the text edits.
    const auto field = [&](std::shared_ptr<ui::Widget> w) {
        textRow->addWidget(w);
        made.textFields.push_back(w);
    };
    auto editingLine = std::make_shared<ui::LineEdit>();
    editingLine->text = "editing";
    editingLine->cursorPosition = 4;
    editingLine->editing = true;
    field(editingLine);
    auto selectedLine = std::make_shared<ui::LineEdit>();
    selectedLine->text = "selected";
    selectedLine->editing = true;
    // Anchor 0 and cursor 3 select the first three characters, "sel", and leave the rest
    // unselected.
    selectedLine->selectionAnchor = 0;
    selectedLine->cursorPosition = 3;
    field(selectedLine);
    auto placeholderLine = std::make_shared<ui::LineEdit>();
    placeholderLine->placeholderText = "placeholder";
    field(placeholderLine);
    auto disabledLine = std::make_shared<ui::LineEdit>();
    disabledLine->text = "disabled";
    disabledLine->disabled = true;
    field(disabledLine);
    auto editingSpin = std::make_shared<ui::SpinBox>();
    editingSpin->setValue(42);
    editingSpin->focused = true;
    // The value and the focus flag are in place before editing starts, so the edit begins from 42.
    editingSpin->beginEdit();
    field(editingSpin);
    auto selectedSpin = std::make_shared<ui::SpinBox>();
    selectedSpin->setValue(57);
    selectedSpin->focused = true;
    selectedSpin->selectAll();
    field(selectedSpin);
    auto disabledSpin = std::make_shared<ui::SpinBox>();
    disabledSpin->disabled = true;
    field(disabledSpin);

    auto textEditRow = std::make_shared<ui::HBoxLayout>();
    const auto textEdit = [&](const std::string& text) {
        auto t = std::make_shared<ui::TextEdit>(text);
        textEditRow->addWidget(t);
        made.textFields.push_back(t);
        return t;
    };
    auto editingText = textEdit("editing\nsecond line");
    editingText->editing = true;
    editingText->focused = true;
    auto selectedText = textEdit("selected text");
    selectedText->editing = true;
    selectedText->focused = true;
    // The selection is made by a key press and not by setting an anchor as in selectedLine, so
    // editing and focused have to be set first.
    selectedText->keyPress({ui::Key::KeyA, true, false, false});
    textEdit("disabled")->disabled = true;
    column->addStretch(1);
    controls->addWidget(column, 1);

    made.painters = std::make_shared<PainterPanel>();
    controls->addWidget(made.painters);
    root->addWidget(controls);
    // Filled earlier but added here, because the order of these addWidget calls sets the order
    // from top to bottom.
    root->addWidget(textRow);
    root->addWidget(textEditRow);

    root->addStretch(1);
    // Pass null when only the tree is wanted. The copy shares the widgets with the tree, so a
    // change made through parts shows up in the gallery.
    if (parts != nullptr) *parts = made;
    return root;
}

// Adds a window, a dialog and two open menu levels on top of the gallery. parts must come from
// makeGallery, since menuBar, fileMenu and recentMenu are used without a null check; window and
// dialog are filled in here.
void showGalleryOverlays(ui::UiRoot& ui, GalleryParts& parts) {
    parts.window = std::make_shared<ui::Window>("Window");
    parts.window->setContent(std::make_shared<ui::Label>("A tool window"));
    parts.window->pos = {420, 520};
    // A plain pointer, so ui has to outlive the window's use of it. The same holds for the dialog
    // below.
    parts.window->overlayHost = &ui;
    ui.addWindow(parts.window, false);

    parts.dialog = std::make_shared<ui::Dialog>("Dialog");
    auto buttons = std::make_shared<ui::HBoxLayout>();
    auto ok = std::make_shared<ui::PushButton>("OK");
    buttons->addWidget(ok);
    buttons->addWidget(std::make_shared<ui::PushButton>("Cancel"));
    parts.dialog->setContent(buttons);
    // Also a plain pointer. The local ok goes away at the end of this function, so the button
    // lives on through the layout given to the dialog.
    parts.dialog->defaultButton = ok.get();
    parts.dialog->pos = {600, 700};
    parts.dialog->overlayHost = &ui;
    ui.addWindow(parts.dialog, false);

    parts.menuBar->openMenu(0);
    // shownPopup is a weak reference, so the lock both checks that the File menu really opened and
    // keeps the popup alive for the calls below.
    const std::shared_ptr<ui::MenuPopup> file = parts.fileMenu->shownPopup.lock();
    if (!file) return;
    file->moveHighlight(+1);
    // Entry 3 is Recent. Its own popup can be looked up only after this call, which is why the
    // second lock comes last.
    file->openSubmenu(3);
    if (const std::shared_ptr<ui::MenuPopup> recent = parts.recentMenu->shownPopup.lock())
        recent->moveHighlight(+1);
}

} // namespace wy::test
