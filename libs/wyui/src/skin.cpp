#include "wyui/skin.h"

namespace wy {

IconLibrary::~IconLibrary() = default;

bool IconLibrary::contains(const std::string&) const {
    return false;
}

} // namespace wy

namespace wy::ui {

Skin::Skin() = default;
Skin::~Skin() = default;

bool Skin::hasStyle(const std::string&) const {
    return false;
}

int Skin::borderWidth(const std::string&) const {
    return 0;
}

void Skin::padding(const std::string&, int, int& left, int& top, int& right, int& bottom,
                   const std::string&) const {
    left = top = right = bottom = 0;
}

Color Skin::textColor(const std::string&, int, const std::string&) const {
    return {};
}

int Skin::textWidth(const std::string&) const {
    return 0;
}

int Skin::lineHeight() const {
    return 0;
}

void Skin::drawText(IRenderer&, Pos, const std::string&, int, int, Color) const {}

void Skin::drawPanel(IRenderer&, Pos, Size) const {}

void Skin::drawRole(IRenderer&, const std::string&, int, Pos, Size, const std::string&) const {}

void Skin::drawTab(IRenderer&, Pos, Size, int) const {}

void Skin::drawTabPane(IRenderer&, Pos, Size, bool) const {}

void Skin::drawIcon(IRenderer&, const std::string&, const Rect&, Color) const {}

const IconLibrary& Skin::iconLibrary() const {
    return icons_;
}

} // namespace wy::ui
