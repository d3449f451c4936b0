// A multi-line UTF-8 editor that wraps at its width: caret, selection, undo and redo come from
// stb_textedit, configured for this widget's byte buffer; the widget lays out rows, scrolls vertically to
// the caret, erases whole code points and words itself, paints and announces changes.
//
// The library's state is kept out of this header (TextEditState) so that translation units which also
// include another copy of the library never see two configurations of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

struct TextEditState;

class TextEdit : public Widget {
public:
    explicit TextEdit(const std::string& initialText = std::string());
    ~TextEdit() override;

    // The whole text.
    Signal<const std::string&> textChanged;
    // ---- the editing buffer the library works on
    std::string text;
    Skin* layoutSkin = nullptr;
    // Pixels; 0 until the first layout update.
    std::int32_t wrapWidth = 0;
    std::int32_t lineHeight = 0;
    // ----
    std::unique_ptr<TextEditState> editState;
    // Style units, on every side.
    std::int32_t textMargin = 6;
    // Pixels the text is scrolled up; changed only by ensureCaretVisible.
    std::int32_t scrollY = 0;
    // Keys and typed text are handled only while set.
    bool focused = false;
    bool editing = false;
    bool readOnly = false;
    bool dragging = false;
    bool hovered = false;
    double lastClickTime = -10.0;
    std::int32_t lastClickX = -100000;
    std::int32_t lastClickY = -100000;
    std::function<std::string()> clipboardGetter;
    std::function<void(const std::string&)> clipboardSetter;

    static std::function<std::string()>& defaultClipboardGetter();
    static std::function<void(const std::string&)>& defaultClipboardSetter();

    // Resets the undo history and the selection, caret at the end; always emits textChanged.
    void setText(const std::string& s);
    // The same results as setText(text + more), laying out again only the last row and the new ones.
    void appendText(const std::string& more);
    void setReadOnly(bool value);
    // The library's caret and selection ends (byte offsets; start == end means no selection).
    int cursor() const;
    int selectionStart() const;
    int selectionEnd() const;

    struct Row {
        std::int32_t width = 0;
        std::int32_t bytes = 0;
    };
    struct CaretPlace {
        std::int32_t row = 0;
        std::int32_t x = 0;
        std::int32_t rows = 1;
    };
    void updateLayout();
    // One wrapped row from byte `start`: its width and its bytes (a final line feed included).
    Row layoutRow(int start) const;
    // Width of the character that starts at byte i; 0 for continuation bytes and outside the text.
    int charWidth(int i) const;
    int rowExtent(int start) const;
    CaretPlace caretPosition();
    void ensureCaretVisible();
    void wordRangeAt(int p, int& start, int& end) const;
    // The library's buffer edits: every change of `text` after construction goes through these or the
    // setters, so the row cache follows it.
    void eraseBytes(int at, int n);
    void insertBytes(int at, const char* bytes, int n);
    // 4 disabled, 3 editing, 1 hovered, else 0.
    int widgetState() const;

    void paint(IRenderer& renderer) override;
    void resize(const Size& offered) override;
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
    struct CachedRow {
        std::int32_t start = 0;
        std::int32_t bytes = 0;
        std::int32_t width = 0;
    };
    // What the cached rows were laid out with.
    struct LayoutKey {
        const Skin* skin = nullptr;
        std::int32_t wrapWidth = 0;
        float scale = 0.0f;
        int pixelSize = 0;
        const void* font = nullptr;
        bool styled = false;
        friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
    };

    int textMarginPixels() const;
    Row measureRow(int start) const;
    // Brings the row cache up to date with the text and returns it.
    const std::vector<CachedRow>& rows() const;
    // The cached row index holding byte p (the last row when p is at the end); -1 for an empty text.
    int rowIndexOf(int p) const;
    void textEditedAt(int at, bool append);
    void resetState();
    bool hasSelection() const;
    std::string selectedBytes() const;
    // Erases [start, end) outside the library, recording it in the library's undo history.
    void eraseOwn(int start, int end);
    void libraryKey(int key);
    // Clamps the library's positions to the text and puts the ends of an empty selection on the caret.
    void normalizeState();
    const std::function<std::string()>* reader() const;
    const std::function<void(const std::string&)>* writer() const;

    mutable std::vector<CachedRow> rows_;
    mutable LayoutKey rowsKey_;
    // Bytes before this offset are laid out correctly; text.size() + 1 when the cache is current.
    mutable std::size_t dirtyFrom_ = 0;
    mutable bool dirtyIsAppend_ = false;
};

} // namespace wy::ui
