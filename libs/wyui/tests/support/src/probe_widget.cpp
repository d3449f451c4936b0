/*
 * Widgets that write the calls they receive into a shared log and answer with values a test has
 * preset. Overrides go through `record`, which appends to the log and then runs the `onCall` hook;
 * after that they return the preset answer, pass the call on to Widget, or stop there.
 * ProbeContainer adds children to this and passes rendering, skin, hit tests, moves and the focus
 * chain down to them. Because several probes can share one log, it shows the order of calls across
 * a whole tree.
 */
#include "wyui_test/probe_widget.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "wyui/renderer.h"
#include "wyui_test/fake_skin.h"

namespace wy::test {

namespace {

// An empty `out` marks the first value, which works because std::to_string returns at least one
// digit. Flags passed in widen to 1 or 0.
std::string join(std::initializer_list<long long> values) {
    std::string out;
    for (long long v : values) {
        if (!out.empty()) out += ',';
        out += std::to_string(v);
    }
    return out;
}

std::string posArgs(const Pos& p) {
    return join({p.x, p.y});
}

std::string rectArgs(const Rect& r) {
    return join({r.x, r.y, r.width, r.height});
}

std::string mouseArgs(const ui::MouseEvent& e) {
    return join({e.pos.x, e.pos.y, e.button});
}

// Stream formatting drops trailing zeros, so 0.5 is logged as "0.5" and 1.0 as "1", where
// std::to_string would give "0.500000" and "1.000000". It keeps six significant digits.
std::string floatArg(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

} // namespace

// A call without arguments has no brackets: "a.paint", but "a.resize(10,20)".
std::string ProbeCall::line() const {
    return widget + "." + op + (args.empty() ? "" : "(" + args + ")");
}

// Without ops it returns the whole log; otherwise it keeps the calls whose op is listed, in the
// order they were made and not in the order of `ops`.
std::vector<std::string> ProbeLog::lines(std::initializer_list<std::string> ops) const {
    std::vector<std::string> out;
    for (const ProbeCall& c : calls)
        if (ops.size() == 0 || std::find(ops.begin(), ops.end(), c.op) != ops.end()) out.push_back(c.line());
    return out;
}

std::vector<std::string> ProbeLog::opsOf(const std::string& widget) const {
    std::vector<std::string> out;
    for (const ProbeCall& c : calls)
        if (c.widget == widget) out.push_back(c.op);
    return out;
}

// Lets the log name widgets that are not probes: those become "?" and a null pointer becomes
// "null".
std::string probeName(const ui::Widget* widget) {
    if (widget == nullptr) return "null";
    const auto* probe = dynamic_cast<const ProbeWidget*>(widget);
    return probe == nullptr ? "?" : probe->name;
}

// A null log is replaced by a private one, so `record` can use `log` unchecked. The colour is
// built from the member `name`, since `name_` has been moved from by then; this needs `name` to be
// declared before `color`, as members are initialised in declaration order.
ProbeWidget::ProbeWidget(std::string name_, std::shared_ptr<ProbeLog> log_)
    : name(std::move(name_)), log(log_ ? std::move(log_) : std::make_shared<ProbeLog>()),
      color(FakeSkin::fillFor("probe:" + name)) {}

// The hook runs after the entry is in the log, so it can inspect the call that triggered it.
// Methods that record first read their answer afterwards, so a hook may still change, say,
// `acceptsFocusAnswer` for the very call being made.
void ProbeWidget::record(const std::string& op, const std::string& args) {
    log->calls.push_back({name, op, args});
    if (onCall) onCall(op);
}

void ProbeWidget::draw(const ui::PaintContext& context) {
    record("draw", rectArgs(context.clip));
    Widget::draw(context);
}

void ProbeWidget::paint(IRenderer& renderer) {
    record("paint");
    renderer.fillRect(packColor(color), static_cast<float>(pos.x), static_cast<float>(pos.y),
                      static_cast<float>(size.width), static_cast<float>(size.height));
}

void ProbeWidget::render(IRenderer& renderer, const Rect& clip) {
    record("render", rectArgs(clip));
    Widget::render(renderer, clip);
}

void ProbeWidget::paintOutsets(int& left, int& top, int& right, int& bottom) {
    record("paintOutsets");
    left = outsetLeft;
    top = outsetTop;
    right = outsetRight;
    bottom = outsetBottom;
}

bool ProbeWidget::isPanel() {
    record("isPanel");
    return panelAnswer;
}

void ProbeWidget::resize(const Size& offered) {
    record("resize", join({offered.width, offered.height}));
    Widget::resize(offered);
}

// A set `hint` replaces the base class's computation; without one the real Widget answer is
// returned. minimumSizeHint follows the same rule with `minimumHint`.
Size ProbeWidget::sizeHint() {
    record("sizeHint");
    return hint ? *hint : Widget::sizeHint();
}

Size ProbeWidget::minimumSizeHint() {
    record("minimumSizeHint");
    return minimumHint ? *minimumHint : Widget::minimumSizeHint();
}

void ProbeWidget::setSkin(ui::Skin* newSkin) {
    record("setSkin");
    Widget::setSkin(newSkin);
}

std::shared_ptr<ui::Widget> ProbeWidget::childAt(const Pos& p) {
    record("childAt", posArgs(p));
    return Widget::childAt(p);
}

bool ProbeWidget::contains(const Pos& p) {
    record("contains", posArgs(p));
    return Widget::contains(p);
}

void ProbeWidget::setActive(bool active) {
    record("setActive", active ? "1" : "0");
}

int ProbeWidget::cursorAt(const Pos& p) {
    record("cursorAt", posArgs(p));
    return cursor;
}

void ProbeWidget::moveBy(const Pos& delta) {
    record("moveBy", posArgs(delta));
    Widget::moveBy(delta);
}

void ProbeWidget::collectFocusChain(std::vector<ui::Widget*>& chain) {
    record("collectFocusChain");
    Widget::collectFocusChain(chain);
}

void ProbeWidget::mousePress(const ui::MouseEvent& event) {
    record("mousePress", mouseArgs(event));
}
void ProbeWidget::mouseRelease(const ui::MouseEvent& event) {
    record("mouseRelease", mouseArgs(event));
}
void ProbeWidget::mouseMove(const ui::MouseEvent& event) {
    record("mouseMove", mouseArgs(event));
}
void ProbeWidget::enter(const Pos& p) {
    record("enter", posArgs(p));
}
void ProbeWidget::leave(const Pos& p) {
    record("leave", posArgs(p));
}

bool ProbeWidget::wheel(const ui::MouseEvent& event) {
    record("wheel", posArgs(event.pos) + "," + floatArg(event.wheelDelta));
    return wheelAnswer;
}

// The arguments are key, ctrl, shift and alt: a key of value 65 with ctrl held is logged as
// "65,1,0,0".
void ProbeWidget::keyPress(const ui::KeyEvent& event) {
    record("keyPress", join({static_cast<int>(event.key), event.ctrl, event.shift, event.alt}));
}

void ProbeWidget::keyRelease(const ui::KeyEvent& event) {
    record("keyRelease", join({static_cast<int>(event.key), event.ctrl, event.shift, event.alt}));
}

void ProbeWidget::textInput(const ui::TextInputEvent& event) {
    record("textInput", join({event.codepoint}));
}

// The base class runs first, unlike in the other overrides, so the logged `focusState` is the one
// in force after the change.
void ProbeWidget::focusIn() {
    Widget::focusIn();
    record("focusIn", join({focusState}));
}

void ProbeWidget::focusOut() {
    Widget::focusOut();
    record("focusOut");
}

void ProbeWidget::focusChangedWithin(ui::Widget* newFocus) {
    record("focusChangedWithin", probeName(newFocus));
}

bool ProbeWidget::canNavigate(int direction) {
    record("canNavigate", join({direction}));
    // Directions 1 to 4 index the answers directly, so slot 0 goes unused. The range test comes
    // first: 0, 5 or a negative value gives false without touching the array.
    return direction >= 1 && direction <= 4 && canNavigateAnswer[static_cast<std::size_t>(direction)];
}

bool ProbeWidget::navigate(const ui::NavigationEvent& event) {
    record("navigate", join({event.direction, event.action}));
    return navigateAnswer;
}

bool ProbeWidget::activate() {
    record("activate");
    return activateAnswer;
}

bool ProbeWidget::cancel() {
    record("cancel");
    return cancelAnswer;
}

ui::Widget* ProbeWidget::focusAfterActivate() {
    record("focusAfterActivate");
    return focusAfterActivateAnswer;
}

ui::Widget* ProbeWidget::focusAfterCancel() {
    record("focusAfterCancel");
    return focusAfterCancelAnswer;
}

bool ProbeWidget::step(int delta) {
    record("step", join({delta}));
    return stepAnswer;
}

void ProbeWidget::ensureVisible(const Rect& rect) {
    record("ensureVisible", rectArgs(rect));
}

bool ProbeWidget::canTakeFocus() {
    record("canTakeFocus");
    return canTakeFocusAnswer;
}

bool ProbeWidget::childrenCanTakeFocus() {
    record("childrenCanTakeFocus");
    return childrenCanTakeFocusAnswer;
}

bool ProbeWidget::capturesNavigation() {
    record("capturesNavigation");
    return capturesNavigationAnswer;
}

bool ProbeWidget::acceptsFocus() {
    record("acceptsFocus");
    return acceptsFocusAnswer;
}

void ProbeWidget::tick(float seconds) {
    record("tick", floatArg(seconds));
}

ProbeContainer::ProbeContainer(std::string name_, std::shared_ptr<ProbeLog> log_)
    : ProbeWidget(std::move(name_), std::move(log_)) {}

// Children are shared and may outlive the container, so those still held are released here,
// matching the adoptChild in addChild.
ProbeContainer::~ProbeContainer() {
    for (const auto& child : children) releaseChild(*child);
}

// The child must not be null, as it is dereferenced at once. A child added after the container got
// its skin receives that skin here; a later change reaches it through setSkin. The pointer is
// moved into the list last because the steps before still use it.
void ProbeContainer::addChild(std::shared_ptr<ui::Widget> child) {
    adoptChild(*child);
    if (skin != nullptr) child->setSkin(skin);
    children.push_back(std::move(child));
    invalidateLayout();
}

std::shared_ptr<ui::Widget> ProbeContainer::removeChild(ui::Widget* child) {
    auto it =
        std::find_if(children.begin(), children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children.end()) return nullptr;
    // Moving the pointer out before the erase keeps the child alive for releaseChild and for the
    // caller. A widget that is not a child returns null above and leaves the layout valid.
    std::shared_ptr<ui::Widget> out = std::move(*it);
    children.erase(it);
    releaseChild(*out);
    invalidateLayout();
    return out;
}

void ProbeContainer::render(IRenderer& renderer, const Rect& clip) {
    record("render", rectArgs(clip));
    // Intersects the container with the clip, in 64 bits so that position plus size cannot
    // overflow. At x 10 and width 100 with a clip from 50 and width 200, left is 50 and right is
    // min(110, 250) = 110, which leaves 60 visible.
    const std::int64_t left = std::max(pos.x, clip.x);
    const std::int64_t top = std::max(pos.y, clip.y);
    const std::int64_t right =
        std::min(std::int64_t{pos.x} + size.width, std::int64_t{clip.x} + std::int64_t{clip.width});
    const std::int64_t bottom =
        std::min(std::int64_t{pos.y} + size.height, std::int64_t{clip.y} + std::int64_t{clip.height});
    // An empty intersection also skips the children, even those that reach outside the container.
    if (right - left <= 0 || bottom - top <= 0) return;
    const Rect visible{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                       static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
    renderer.pushClip(visible.x, visible.y, visible.width, visible.height);
    draw(ui::PaintContext{&renderer, visible});
    renderer.popClip();
    // Children see the incoming clip, not the container's visible part.
    const auto kids = children; // a child may change the container while it renders
    for (const auto& child : kids) child->render(renderer, clip);
}

void ProbeContainer::setSkin(ui::Skin* newSkin) {
    ProbeWidget::setSkin(newSkin);
    for (const auto& child : children) child->setSkin(newSkin);
}

// Children are searched from last to first because later ones are rendered on top. One that
// contains the point but returns null from its own childAt does not end the search.
// Widget::contains is called by its qualified name so that the container's own test adds no
// "contains" entry. Returning shared_from_this needs the container to be owned by a shared_ptr.
std::shared_ptr<ui::Widget> ProbeContainer::childAt(const Pos& p) {
    record("childAt", posArgs(p));
    if (!Widget::contains(p)) return nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->contains(p)) continue;
        if (auto hit = (*it)->childAt(p)) return hit;
    }
    return shared_from_this();
}

// Children move by the same delta because their positions share the container's coordinate system;
// childAt likewise hands them the point unchanged.
void ProbeContainer::moveBy(const Pos& delta) {
    ProbeWidget::moveBy(delta);
    for (const auto& child : children) child->moveBy(delta);
}

// Adds what the children contribute, in list order, and not the container itself.
void ProbeContainer::collectFocusChain(std::vector<ui::Widget*>& chain) {
    record("collectFocusChain");
    for (const auto& child : children) child->collectFocusChain(chain);
}

} // namespace wy::test
