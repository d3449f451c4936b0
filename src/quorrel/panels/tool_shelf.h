// The column of tool buttons floating over the canvas's top-left corner in edit mode: box selection,
// move, rotate, wire and component, the current edit sub-tool's button shown pressed. A thin grip on
// its right edge drags the buttons wider; wide buttons show their caption, very wide ones their key
// letter. The shelf is the dock host's canvas overlay, hidden while simulating; nothing of it is saved.
#pragma once

#include "wyui/box_layout.h"
#include "wyui/tool_bar.h"
#include "wyui/widget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uikit {
class WyuiRuntime;
}

namespace editor {

class DockHost;
class Editor;

namespace shelf {

// A tool button with a caption (shown as its text at wide sizes), a key letter and a pressed look.
class ShelfButton : public wy::ui::ToolButton {
public:
    // Icon size 20, no text, expanding horizontally.
    ShelfButton(const std::string& icon, const std::string& shortcut);
    ~ShelfButton() override;

    std::string caption;  // the catalog text of the button's key
    std::string shortcut; // the key letter, or empty
    bool active = false;  // drawn pressed
    bool showShortcut = false;

    // Icon and caption from the left edge (the icon centred without a caption), the letter right-aligned.
    void paint(wy::IRenderer& renderer) override;
    // The tool button's hint, wider by the letter and a gap when the letter shows.
    wy::Size sizeHint() override;
};

// The drag handle at the shelf's right edge: a thin bar; a drag reports the cursor's x.
class ShelfGrip : public wy::ui::Widget {
public:
    ShelfGrip();
    ~ShelfGrip() override;

    std::function<void(int x)> onDrag;
    std::function<int()> naturalHeight;
    bool dragging = false;
    bool hovered = false;
    bool shown = true;

    void paint(wy::IRenderer& renderer) override;
    bool isPanel() override { return true; } // the canvas gets no pointer events over the grip
    void resize(const wy::Size& offered) override;
    // (0, 0) while hidden; else 5 style units by the column's natural height.
    wy::Size sizeHint() override;
    int cursorAt(const wy::Pos&) override { return 3; } // east-west resize
    void mousePress(const wy::ui::MouseEvent& event) override;
    void mouseRelease(const wy::ui::MouseEvent& event) override;
    void mouseMove(const wy::ui::MouseEvent& event) override;
    void enter(const wy::Pos& p) override;
    void leave(const wy::Pos& p) override;
};

} // namespace shelf

class ToolShelf {
public:
    static constexpr int kMinButtonSize = 32;
    static constexpr int kMaxButtonSize = 320;
    static constexpr int kLabelSize = 96;     // captions from this button size on
    static constexpr int kShortcutSize = 144; // key letters from this button size on

    // Builds the shelf and installs it as the dock host's canvas overlay. All three must outlive it.
    ToolShelf(uikit::WyuiRuntime& runtime, Editor& editor, DockHost& dockHost);
    ~ToolShelf();
    ToolShelf(const ToolShelf&) = delete;
    ToolShelf& operator=(const ToolShelf&) = delete;

    // Once per frame: shown in edit mode only, the current sub-tool's button active. Cheap when nothing
    // changed.
    void update();
    // Re-reads the captions after a language change.
    void retranslate();
    // Clamped to 32..320 (style units); relays out when it changed.
    void setButtonSize(int size);
    int buttonSize() const { return buttonSize_; }
    bool showsLabels() const { return buttonSize_ >= kLabelSize; }
    bool showsShortcuts() const { return buttonSize_ >= kShortcutSize; }

    // ---- access
    const std::shared_ptr<wy::ui::HBoxLayout>& shelfWidget() const { return shelf_; }
    const std::shared_ptr<shelf::ShelfGrip>& grip() const { return grip_; }
    const std::vector<std::shared_ptr<shelf::ShelfButton>>& buttons() const { return buttons_; }

private:
    void relayout();
    void click(int id);
    void gripDrag(int x);
    int columnHeight() const;
    float scale() const;
    int pixels(int units) const;

    uikit::WyuiRuntime& runtime_;
    Editor& editor_;
    DockHost& dockHost_;
    std::shared_ptr<wy::ui::VBoxLayout> buttonColumn_;
    std::shared_ptr<wy::ui::HBoxLayout> shelf_;
    std::shared_ptr<wy::ui::VBoxLayout> gripColumn_;
    std::shared_ptr<shelf::ShelfGrip> grip_;
    std::vector<std::shared_ptr<shelf::ShelfButton>> buttons_;
    std::vector<int> ids_;
    std::vector<std::string> captionKeys_;
    int buttonSize_ = 40;
    int shownSubTool_ = 0;
    bool highlightValid_ = false;
    bool enabled_ = true;
};

} // namespace editor
