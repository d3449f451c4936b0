#include "wyui_test/test_skin.h"

#include <utility>

#include "wyui/box_layout.h"
#include "wyui/font.h"
#include "wyui/form_layout.h"
#include "wyui/grid_layout.h"
#include "wyui/label.h"

namespace wy::test {

// ---- TestSkin
// ----------------------------------------------------------------------------------------------

int TestSkin::textWidth(const std::string& text) const {
    int width = 0;
    for (std::size_t pos = 0; pos < text.size();)
        width += nextCodePoint(text, pos) == ' ' ? kSpaceWidth : kCodePointWidth;
    return width;
}

void TestSkin::drawText(IRenderer& renderer, Pos anchor, const std::string& text, int hAlign, int vAlign,
                        Color color) const {
    draws.push_back({"drawText", "", hAlign, {anchor.x, anchor.y, 0, lineHeightPx}, color, text, vAlign});
    ui::Skin::drawText(renderer, anchor, text, hAlign, vAlign, color);
}

void TestSkin::drawRole(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                        const std::string& objectKey) const {
    draws.push_back(
        {"drawRole", role, styleState, {pos.x, pos.y, size.width, size.height}, {}, objectKey, 0});
    ui::Skin::drawRole(renderer, role, styleState, pos, size, objectKey);
}

void TestSkin::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) const {
    draws.push_back({"drawIcon", name, 0, rect, color, "", 0});
    ui::Skin::drawIcon(renderer, name, rect, color);
}

std::vector<std::string> TestSkin::drawOps() const {
    std::vector<std::string> out;
    for (const SkinDrawCall& c : draws) out.push_back(c.op);
    return out;
}

// ---- RecordingStyleBoxCache
// --------------------------------------------------------------------------------

RecordingStyleBoxCache::RecordingStyleBoxCache(std::shared_ptr<std::vector<BoxCacheCall>> log_, int id_)
    : log(std::move(log_)), id(id_) {}

void RecordingStyleBoxCache::record(const std::string& op, const ui::StateStyle* style, float x, float y,
                                    float w, float h) {
    BoxCacheCall call;
    call.op = op;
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
    ui::StyleBoxCache::setScale(s);
    record("setScale");
}

void RecordingStyleBoxCache::drawBoxShadow(IRenderer& renderer, const ui::StateStyle& style, float x, float y,
                                           float w, float h) {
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
    record("clear");
    ui::StyleBoxCache::clear();
}

void RecordingStyleBoxCache::releaseTextures() {
    record("releaseTextures");
    ui::StyleBoxCache::releaseTextures();
}

std::vector<std::string> BoxCacheLog::ops() const {
    std::vector<std::string> out;
    for (const BoxCacheCall& c : *calls) out.push_back(c.op);
    return out;
}

BoxCacheLog installRecordingCache(ui::Skin& skin) {
    BoxCacheLog log;
    skin.makeStyleBoxCache = [log] {
        return std::make_unique<RecordingStyleBoxCache>(log.calls, ++*log.made);
    };
    return log;
}

// ---- FakeStyleSheetParser
// ----------------------------------------------------------------------------------

bool FakeStyleSheetParser::parse(const char* form, ui::StyleMap& map, const std::string& argument,
                                 std::vector<std::string>* errors) {
    calls.push_back({form, argument, errors != nullptr});
    if (change) change(map);
    if (errors != nullptr) *errors = messages;
    return result;
}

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

// ---- gallery
// -----------------------------------------------------------------------------------------------

std::shared_ptr<ui::Widget> makeGallery() {
    auto root = std::make_shared<ui::VBoxLayout>();

    auto labels = std::make_shared<ui::HBoxLayout>();
    labels->addWidget(std::make_shared<ui::Label>("Plain"));
    auto disabled = std::make_shared<ui::Label>("Disabled");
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
    form->addRow("Size", std::make_shared<ui::Label>("24 × 24"));
    root->addWidget(form);

    auto grid = std::make_shared<ui::GridLayout>();
    grid->addWidget(std::make_shared<ui::Label>("a"), 0, 0);
    grid->addWidget(std::make_shared<ui::Label>("b"), 0, 1);
    grid->addWidget(std::make_shared<ui::Label>("spanning both"), 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    root->addWidget(grid, 1);

    root->addStretch(1);
    return root;
}

} // namespace wy::test
