// A single-line UTF-8 text field: caret and selection as byte offsets, horizontal scrolling that keeps the
// caret visible, a placeholder, a byte limit, keyboard and mouse editing and a replaceable clipboard.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

class LineEdit : public Widget {
public:
    LineEdit();
    ~LineEdit() override;

    // The whole new text, on every change.
    Signal<const std::string&> textChanged;
    // The whole text when editing ends (Enter, focus loss while commitPending, activation off, cancel).
    Signal<const std::string&> editingFinished;
    std::string text;
    // Drawn at half alpha while the text is empty and the field is not editing.
    std::string placeholderText;
    // Bytes; a new value is not applied to the current text.
    std::uint32_t maxLength = 1024;
    std::int32_t cursorPosition = 0;
    // -1: no selection. The selection is the byte range between anchor and caret.
    std::int32_t selectionAnchor = -1;
    // Where the last plain left press put the caret; a drag selects from here.
    std::int32_t dragAnchor = 0;
    // Pixels the text is shifted left; never negative.
    std::int32_t scrollOffset = 0;
    // Style units on each side.
    std::int32_t textMargin = 6;
    bool commitPending = false;
    bool editing = false;
    bool dragging = false;
    bool hovered = false;
    double lastClickTime = -10.0;
    std::int32_t lastClickX = -10000;
    // This field's own clipboard; the defaults serve when empty.
    std::function<std::string()> clipboardGetter;
    std::function<void(const std::string&)> clipboardSetter;

    // Process-wide clipboard, installed by the runtime.
    static std::function<std::string()>& defaultClipboardGetter();
    static std::function<void(const std::string&)>& defaultClipboardSetter();

    // Cut to maxLength bytes at a code-point boundary; always emits textChanged.
    void setText(const std::string& s);
    void selectAll();
    // {start, length}, or {-1, 0} when empty.
    std::pair<int, int> selection() const;
    std::string selectedText() const;
    void setCursorPosition(int pos, bool extend);
    // Emits nothing: callers do.
    void removeSelectedText();
    void emitTextChanged();

    int textMarginPixels() const;
    // Width of the first n bytes in the skin's font; 0 without a skin.
    int textWidth(int n) const;
    void ensureCursorVisible();
    int previousWordBoundary(int c) const;
    int nextWordBoundary(int c) const;
    void wordRangeAt(int p, int& start, int& end) const;
    // The caret position nearest a local x (relative to the widget's left edge).
    int positionAt(int localX) const;
    // 4 disabled, 3 editing, 1 hovered, else 0.
    int widgetState() const;

    void paint(IRenderer& renderer) override;
    void resize(const Size& offered) override;
    // 120 × the skin's line-edit height (21 without a skin).
    Size sizeHint() override;
    void mousePress(const MouseEvent& event) override;
    void mouseRelease(const MouseEvent& event) override;
    void mouseMove(const MouseEvent& event) override;
    void enter(const Pos& p) override;
    void leave(const Pos& p) override;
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
    // Moves the caret to t (clamped); Shift keeps or sets the anchor.
    void moveTo(int t, bool shift);
    void eraseRange(int start, int end);
    void paste();
    const std::function<std::string()>* reader() const;
    const std::function<void(const std::string&)>* writer() const;
};

} // namespace wy::ui
