// The single line of text at the bottom of the editor window: where the user is (the group path and
// how many placements share it), the current trace layer, and a status message or what the pointer is
// over. While a reference image is being placed, its hint takes the row. Texts too wide for their field
// are cut at the front, so that their end stays visible.
#pragma once

#include "chrome_row.h"

#include "wyui/label.h"

#include <memory>
#include <string>

namespace wy::ui {
class Skin;
}
namespace uikit {
class WyuiRuntime;
}

namespace editor {

class Editor;

// The text, cut at the front to "..." and a tail when wider than `width` style units at the skin's
// scale (1 when not positive); unchanged when it fits or the width is not positive. The tail starts at
// a code point, never inside one.
std::string elideFront(const wy::ui::Skin& skin, const std::string& text, int width);

class StatusRow {
public:
    // Builds the row and adds it to the runtime's root box (the application does this after the dock
    // area). Either pointer may be null: without a runtime nothing is added, without an editor update
    // does nothing. Both must outlive the row.
    StatusRow(uikit::WyuiRuntime* runtime, Editor* editor);
    ~StatusRow();
    StatusRow(const StatusRow&) = delete;
    StatusRow& operator=(const StatusRow&) = delete;

    // Once per frame: the widths when the framebuffer width changed, then the three texts; a label is
    // touched only when its text changes.
    void update();
    // Collapses or shows the row, asking for a whole relayout and repaint.
    void setVisible(bool visible);
    // The three field widths (style units) from the framebuffer width.
    void layoutWidths();
    std::string contextPathText() const;
    std::string layerText() const;
    std::string hoverText() const;

    // ---- access
    const std::shared_ptr<ChromeRow>& row() const { return row_; }
    const std::shared_ptr<wy::ui::Label>& left() const { return left_; }
    const std::shared_ptr<wy::ui::Label>& middle() const { return middle_; }
    const std::shared_ptr<wy::ui::Label>& right() const { return right_; }
    int leftWidth() const { return leftWidth_; }
    int middleWidth() const { return middleWidth_; }
    int rightWidth() const { return rightWidth_; }

private:
    // Sets the label when the text differs from the one last set.
    static void setField(wy::ui::Label& label, std::string& remembered, const std::string& text);

    std::shared_ptr<ChromeRow> row_;
    std::shared_ptr<wy::ui::Label> left_;
    std::shared_ptr<wy::ui::Label> middle_;
    std::shared_ptr<wy::ui::Label> right_;
    Editor* editor_;
    uikit::WyuiRuntime* runtime_;
    int seenFramebufferWidth_ = -1;
    int leftWidth_ = 0;
    int middleWidth_ = 0;
    int rightWidth_ = 0;
    std::string leftText_;
    std::string middleText_;
    std::string rightText_;
};

} // namespace editor
