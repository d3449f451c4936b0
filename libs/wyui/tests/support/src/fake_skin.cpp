/*
 * Answers a widget's questions about metrics and colours from maps and default values that a test
 * can set, and paints plain rectangles where a skin would draw. The drawing calls first append a
 * record to `draws` and then fill on the renderer, so a test can compare what was asked for with
 * what was painted. Box colours come from a hash of the role name, so they need no set-up. The
 * const methods still append to `draws` and `textColorQueries`, and nothing here empties those
 * lists.
 */
#include "wyui_test/fake_skin.h"

#include "wyui/renderer.h"

namespace wy::test {

namespace {

// Bytes are taken as unsigned char because a signed char above 127 would be sign-extended and
// change the upper bits in the xor. The unsigned product wraps at 32 bits, which the hash relies
// on.
std::uint32_t hashOf(const std::string& s) {
    std::uint32_t h = 2166136261u; // FNV-1a: stable across runs, so colours are stable
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

} // namespace

bool FakeSkin::hasStyle(const std::string& role) const {
    return roles.count(role) != 0;
}

int FakeSkin::borderWidth(const std::string& role) const {
    auto it = roles.find(role);
    return it == roles.end() ? defaultStyle.borderWidth : it->second.borderWidth;
}

void FakeSkin::padding(const std::string& role, int, int& left, int& top, int& right, int& bottom,
                       const std::string& objectKey) const {
    auto it = roles.find(objectKey);
    // An entry for the object key wins over the role's, and the four values come from one entry
    // without merging. The empty test keeps widgets without a key from matching an entry stored
    // under "".
    if (objectKey.empty() || it == roles.end()) it = roles.find(role);
    const RoleStyle& s = it == roles.end() ? defaultStyle : it->second;
    left = s.paddingLeft;
    top = s.paddingTop;
    right = s.paddingRight;
    bottom = s.paddingBottom;
}

Color FakeSkin::textColor(const std::string& role, int widgetState, const std::string& objectKey) const {
    // Logged before the lookup, so fallback colours leave a query too. The object key is recorded
    // but does not influence the colour.
    textColorQueries.push_back({role, widgetState, objectKey});
    auto it = textColors.find({role, widgetState});
    return it == textColors.end() ? colorFor(role, widgetState) : it->second;
}

// Counts bytes, not characters: with a charWidth of 7, "abc" is 21 wide, and a two-byte UTF-8
// letter counts as 14.
int FakeSkin::textWidth(const std::string& text) const {
    return static_cast<int>(text.size()) * charWidth;
}

int FakeSkin::lineHeight() const {
    return lineHeightPx;
}

void FakeSkin::drawText(IRenderer& renderer, Pos anchor, const std::string& text, int hAlign, int vAlign,
                        Color color) const {
    // The record keeps the raw anchor with width 0, while the fill below uses the aligned box. A
    // text 21 wide at anchor x 100 with hAlign 1 is recorded at 100 and filled from 90.
    draws.push_back({"drawText", "", hAlign, {anchor.x, anchor.y, 0, lineHeightPx}, color, text, vAlign});
    const int w = textWidth(text);
    const int x = hAlign == 1 ? anchor.x - w / 2 : hAlign == 2 ? anchor.x - w : anchor.x;
    const int y = vAlign == 1   ? anchor.y - lineHeightPx / 2
                  : vAlign == 2 ? anchor.y - lineHeightPx
                                : anchor.y;
    renderer.fillRect(packColor(color), static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                      static_cast<float>(lineHeightPx));
}

// The state reaches the record but not the colour, so a test of states has to look at `draws`.
void FakeSkin::fillBox(IRenderer& renderer, const std::string& op, const std::string& role, int state,
                       Pos pos, Size size, const std::string& key) const {
    const Color fill = fillFor(role);
    draws.push_back({op, role, state, {pos.x, pos.y, size.width, size.height}, fill, key, 0});
    renderer.fillRect(packColor(fill), static_cast<float>(pos.x), static_cast<float>(pos.y),
                      static_cast<float>(size.width), static_cast<float>(size.height));
}

void FakeSkin::drawPanel(IRenderer& renderer, Pos pos, Size size) const {
    fillBox(renderer, "drawPanel", "Panel", 0, pos, size, "");
}

void FakeSkin::drawRole(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                        const std::string& objectKey) const {
    fillBox(renderer, "drawRole", role, styleState, pos, size, objectKey);
}

void FakeSkin::drawTab(IRenderer& renderer, Pos pos, Size size, int state) const {
    fillBox(renderer, "drawTab", "Tab", state, pos, size, "");
}

void FakeSkin::drawTabPane(IRenderer& renderer, Pos pos, Size size, bool focused) const {
    fillBox(renderer, "drawTabPane", "TabPane", focused ? 1 : 0, pos, size, "");
}

void FakeSkin::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) const {
    draws.push_back({"drawIcon", name, 0, rect, color, "", 0});
    // Like the real skin, an icon the library does not hold paints nothing.
    if (!icons.contains(name)) return;
    renderer.fillRect(packColor(color), static_cast<float>(rect.x), static_cast<float>(rect.y),
                      static_cast<float>(rect.width), static_cast<float>(rect.height));
}

// The low three bytes of the hash become the first three components: role "a" hashes to 0xE40C292C
// and gives 44, 41, 12, 255.
Color FakeSkin::fillFor(const std::string& role) {
    const std::uint32_t h = hashOf(role);
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(h >> 16), 255};
}

// The third component carries the state instead of hash bits: state 3 gives 150. States 0 to 5 fit
// in a byte; 6 gives 300, which wraps to 44.
Color FakeSkin::colorFor(const std::string& role, int widgetState) {
    const std::uint32_t h = hashOf(role);
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(widgetState * 50), 255};
}

std::vector<std::string> FakeSkin::drawOps() const {
    std::vector<std::string> out;
    for (const SkinDrawCall& d : draws) out.push_back(d.op);
    return out;
}

} // namespace wy::test
