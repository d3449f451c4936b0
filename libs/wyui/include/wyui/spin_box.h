// An integer field with up and down buttons. Typed digits live in an edit buffer that becomes the value
// only when committed (Enter, focus loss or any step); every change of the value is announced.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

class SpinBox : public Widget {
public:
    SpinBox();
    ~SpinBox() override;

    Signal<int> valueChanged;
    // Every Enter, and focus loss during an edit; after the commit.
    Signal<> editingFinished;
    std::int32_t minimum = 0;
    std::int32_t maximum = 99;
    std::int32_t value = 0;
    std::int32_t singleStep = 1;
    // Steps past one end continue at the other.
    bool wrapping = false;
    std::string prefix;
    std::string suffix;
    // Digits and an optional leading sign; mirrors the value outside an edit.
    std::string editText = "0";
    std::int32_t cursorPosition = 0;
    std::int32_t selectionAnchor = -1;
    std::int32_t dragAnchor = 0;
    bool dragging = false;
    double lastClickTime = -10.0;
    std::int32_t lastClickX = -10000;
    // editText holds text not yet committed.
    bool editing = false;
    // Keyboard activation: navigation up and down step the value.
    bool activated = false;
    bool focused = false;
    // 0 none, 1 up, 2 down.
    std::int32_t pressedButton = 0;
    std::int32_t hoveredButton = 0;

    // Process-wide clipboard, installed by the runtime; a spin box has none of its own.
    static std::function<std::string()>& defaultClipboardGetter();
    static std::function<void(const std::string&)>& defaultClipboardSetter();

    // Clamped to the range; emits valueChanged when the value moved. Leaves a running edit's buffer alone.
    void setValue(int v);
    // The order of the bounds does not matter.
    void setRange(int a, int b);
    void setMinimum(int m);
    void setMaximum(int m);
    // Commits a running edit first.
    void stepBy(int n);
    void selectAll();
    std::pair<int, int> selection() const;
    std::string selectedText() const;
    void setCursorPosition(int pos, bool extend);
    void removeSelectedText();

    void syncEditText();
    void beginEdit();
    void ensureEditing();
    // Parses the buffer (saturating at 1000000000) into the value; a malformed buffer changes nothing.
    void commitEdit();
    std::string displayText() const;
    int buttonWidth() const;
    Rect fieldRect() const;
    Rect upButtonRect() const;
    Rect downButtonRect() const;
    // Width of the prefix and the first n bytes of the buffer.
    int textWidthUpTo(int n) const;
    int positionAt(int localX) const;

    void paint(IRenderer& renderer) override;
    void resize(const Size& offered) override;
    // Widest bound's text plus inset and buttons; 0 × 0 without a skin.
    Size sizeHint() override;
    void mousePress(const MouseEvent& event) override;
    void mouseRelease(const MouseEvent& event) override;
    void mouseMove(const MouseEvent& event) override;
    void enter(const Pos& p) override;
    void leave(const Pos& p) override;
    bool wheel(const MouseEvent& event) override;
    void keyPress(const KeyEvent& event) override;
    void textInput(const TextInputEvent& event) override;
    void focusIn() override;
    void focusOut() override;
    bool canNavigate(int direction) override;
    bool navigate(const NavigationEvent& event) override;
    bool activate() override;
    bool cancel() override;
    virtual bool wantsTextInput();
    bool acceptsFocus() override;

private:
    bool hasSelection() const;
    void selectWholeBuffer();
    void moveCaret(int t, bool shift);
    // n steps of singleStep, committing a running edit first.
    void stepValue(int n);
    void paste();
};

} // namespace wy::ui
