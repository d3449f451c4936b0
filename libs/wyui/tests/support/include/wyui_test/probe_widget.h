// Widgets for tests: every virtual call is recorded, in a log several probes may share, and the
// answers of the queries are set by the test.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/widget.h"

namespace wy::test {

struct ProbeCall {
    std::string widget; // the probe's name
    std::string op;     // the virtual operation
    std::string args;   // its arguments, comma-separated; empty without arguments

    // "name.op(args)", or "name.op" without arguments.
    std::string line() const;
};

class ProbeLog {
public:
    std::vector<ProbeCall> calls;

    // The calls as lines, optionally only those of the named operations.
    std::vector<std::string> lines(std::initializer_list<std::string> ops = {}) const;
    // The operations one probe received, in order.
    std::vector<std::string> opsOf(const std::string& widget) const;
    void clear() { calls.clear(); }
};

class ProbeWidget : public ui::Widget {
public:
    explicit ProbeWidget(std::string name = "probe", std::shared_ptr<ProbeLog> log = nullptr);

    std::string name;
    std::shared_ptr<ProbeLog> log;
    // The colour paint fills the rectangle with; made from the name.
    Color color;

    // Answers of the queries.
    bool acceptsFocusAnswer = false;
    bool canTakeFocusAnswer = true;
    bool childrenCanTakeFocusAnswer = true;
    bool capturesNavigationAnswer = false;
    std::array<bool, 5> canNavigateAnswer{}; // indexed by direction 1 to 4
    bool navigateAnswer = false;
    bool activateAnswer = false;
    bool cancelAnswer = false;
    bool wheelAnswer = false;
    bool stepAnswer = false;
    bool panelAnswer = false;
    int cursor = 0;
    ui::Widget* focusAfterActivateAnswer = nullptr;
    ui::Widget* focusAfterCancelAnswer = nullptr;
    int outsetLeft = 0, outsetTop = 0, outsetRight = 0, outsetBottom = 0;
    // When set, the answers of sizeHint and minimumSizeHint; otherwise the base answers (preferredSize).
    std::optional<Size> hint;
    std::optional<Size> minimumHint;
    // Called after each recorded call with the operation's name, so a test can act in the middle of a
    // dispatch (change the tree, clear the focus, ...).
    std::function<void(const std::string& op)> onCall;

    void draw(const ui::PaintContext& context) override;
    void paint(IRenderer& renderer) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    void paintOutsets(int& left, int& top, int& right, int& bottom) override;
    bool isPanel() override;
    void resize(const Size& offered) override;
    Size sizeHint() override;
    Size minimumSizeHint() override;
    void setSkin(ui::Skin* newSkin) override;
    std::shared_ptr<ui::Widget> childAt(const Pos& p) override;
    bool contains(const Pos& p) override;
    void setActive(bool active) override;
    int cursorAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<ui::Widget*>& chain) override;
    void mousePress(const ui::MouseEvent& event) override;
    void mouseRelease(const ui::MouseEvent& event) override;
    void mouseMove(const ui::MouseEvent& event) override;
    void enter(const Pos& p) override;
    void leave(const Pos& p) override;
    bool wheel(const ui::MouseEvent& event) override;
    void keyPress(const ui::KeyEvent& event) override;
    void keyRelease(const ui::KeyEvent& event) override;
    void textInput(const ui::TextInputEvent& event) override;
    void focusIn() override;
    void focusOut() override;
    void focusChangedWithin(ui::Widget* newFocus) override;
    bool canNavigate(int direction) override;
    bool navigate(const ui::NavigationEvent& event) override;
    bool activate() override;
    bool cancel() override;
    ui::Widget* focusAfterActivate() override;
    ui::Widget* focusAfterCancel() override;
    bool step(int delta) override;
    void ensureVisible(const Rect& rect) override;
    bool canTakeFocus() override;
    bool childrenCanTakeFocus() override;
    bool capturesNavigation() override;
    bool acceptsFocus() override;
    void tick(float seconds) override;

protected:
    void record(const std::string& op, const std::string& args = {});
};

// A container that holds its children as a box layout does, without a layout pass: children keep the
// positions and sizes the test gives them.
class ProbeContainer : public ProbeWidget {
public:
    explicit ProbeContainer(std::string name = "container", std::shared_ptr<ProbeLog> log = nullptr);
    ~ProbeContainer() override;

    std::vector<std::shared_ptr<ui::Widget>> children;

    // Adopts the child (and gives it the container's skin when there is one).
    void addChild(std::shared_ptr<ui::Widget> child);
    // Releases the child; the shared pointer the container held is returned.
    std::shared_ptr<ui::Widget> removeChild(ui::Widget* child);

    void render(IRenderer& renderer, const Rect& clip) override;
    void setSkin(ui::Skin* newSkin) override;
    std::shared_ptr<ui::Widget> childAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<ui::Widget*>& chain) override;
};

// The name of a probe, "null" for none and "?" for a widget that is not a probe.
std::string probeName(const ui::Widget* widget);

} // namespace wy::test
