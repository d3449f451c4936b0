// The status row.
#include "status_row.h"

#include "editor.h"

#include "core/i18n.h"
#include "editor/elements.h"
#include "uikit/wyui_runtime.h"
#include "wyui/skin.h"

#include <array>
#include <stdexcept>

namespace editor {

namespace {

// The row's fixed fields: left, middle and right widths in style units, the window's remainder below
// which they shrink, and their least width.
constexpr int kLeftWidth = 420;
// The three widths also set the proportions in which layoutWidths shrinks the fields.
constexpr int kMiddleWidth = 200;
constexpr int kRightWidth = 320;
constexpr int kFieldsWidth = kLeftWidth + kMiddleWidth + kRightWidth; // 940
constexpr int kRowChrome = 36;                                        // margins and spacing
constexpr int kMinFieldWidth = 48;
// Layers with a number key: 1 to 9.
constexpr std::uint32_t kLastKeyedLayer = 8;

// hoverText indexes this table with the numeric value of the component type, so the order of the
// words must follow that enumeration.
constexpr std::array<const char*, 11> kTypeWords{"wire", "input",    "output", "nmos",  "pmos", "gnd",
                                                 "vcc",  "pulldown", "pullup", "group", "io"};

const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

} // namespace

// Tries ever shorter tails from the front and takes the first that fits with the dots, which is
// the longest. The width is scaled to the skin first: 200 at scale 1.5 allows 300.
std::string elideFront(const wy::ui::Skin& skin, const std::string& text, int width) {
    const float scale = skin.uiScale > 0.0f ? skin.uiScale : 1.0f;
    const int limit = static_cast<int>(static_cast<float>(width) * scale);
    // This is also the case of a StatusRow without a runtime: its widths stay 0 and its texts are
    // passed on uncut.
    if (limit <= 0) return text;
    if (skin.textWidth(text) <= limit) return text;
    const int ellipsis = skin.textWidth("...");
    // A step skips a whole UTF-8 character: for the two bytes C3 A9, i moves past both, because A9
    // masked with C0 gives 80.
    for (std::size_t i = 0; i < text.size();) {
        const std::string tail = text.substr(i);
        if (skin.textWidth(tail) + ellipsis <= limit) return "..." + tail;
        // To the next code point: a tail never starts with a continuation byte.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) ++i;
    }
    // Not even the last character fits beside the dots. They are returned without measuring them
    // against the limit.
    return "...";
}

StatusRow::StatusRow(uikit::WyuiRuntime* runtime, Editor* editor) : editor_(editor), runtime_(runtime) {
    row_ = std::make_shared<ChromeRow>();
    left_ = std::make_shared<wy::ui::Label>();
    middle_ = std::make_shared<wy::ui::Label>();
    right_ = std::make_shared<wy::ui::Label>();
    left_->alignment = 0;
    middle_->alignment = 0;
    right_->alignment = 2;
    left_->invalidateLayout();
    middle_->invalidateLayout();
    right_->invalidateLayout();
    row_->panel = true;
    row_->setContentsMargins(6, 2, 6, 2);
    row_->setSpacing(8);
    row_->verticalPolicy = wy::ui::SizePolicy::Fixed;
    row_->addWidget(left_, 0);
    row_->addWidget(middle_, 0);
    row_->addStretch(1);
    row_->addWidget(right_, 0);
    if (runtime_ != nullptr) runtime_->rootWidget().addWidget(row_, 0);
    // Widths come before the texts, because update cuts each text to the width of its field.
    layoutWidths();
    update();
}

StatusRow::~StatusRow() = default;

void StatusRow::setVisible(bool visible) {
    // A call that changes nothing returns here, so it does not cost a relayout and full repaint.
    if (!row_ || row_->shown == visible) return;
    row_->shown = visible;
    row_->invalidateLayout();
    if (runtime_ == nullptr) return;
    runtime_->uiRoot().layoutPending = true;
    runtime_->uiRoot().fullRepaint = true;
}

// Framebuffer pixels are divided by the scale to get style units. For 1280 pixels at scale 2, w is
// 640 and a is 604, which gives the fields 269, 128 and 207.
void StatusRow::layoutWidths() {
    if (runtime_ == nullptr) return;
    const float scale = runtime_->skin().uiScale;
    const float s = scale > 0.0f ? scale : 1.0f;
    const int w = static_cast<int>(static_cast<float>(runtime_->framebufferWidth()) / s);
    const int a = w - kRowChrome;
    int l = kLeftWidth, m = kMiddleWidth, r = kRightWidth;
    // A framebuffer width of 0 makes a -36. The proportional split would then yield negative
    // widths, so the minimum is used directly.
    if (a <= 0) {
        l = m = r = kMinFieldWidth;
    } else if (a < kFieldsWidth) {
        l = a * kLeftWidth / kFieldsWidth;
        m = a * kMiddleWidth / kFieldsWidth;
        // The right field takes the remainder, so what integer division drops is not lost and the
        // three add up to a. The minimum may then raise them above it: for a = 100, the shares 44,
        // 21 and 35 all become 48.
        r = a - l - m;
        l = std::max(l, kMinFieldWidth);
        m = std::max(m, kMinFieldWidth);
        r = std::max(r, kMinFieldWidth);
    }
    // Stored widths start at 0 and computed ones are at least 48, so the first call reaches all
    // three labels. Later calls invalidate only a label whose width has changed.
    const auto apply = [](wy::ui::Label& label, int& stored, int value) {
        if (stored == value) return;
        stored = value;
        label.fixedWidth = value;
        label.invalidateLayout();
    };
    apply(*left_, leftWidth_, l);
    apply(*middle_, middleWidth_, m);
    apply(*right_, rightWidth_, r);
}

// The names "cpu" and "alu" give "/ cpu / alu", and an empty path gives "/" alone. The sharing
// note stands at the end, where cutting from the front reaches it last.
std::string StatusRow::contextPathText() const {
    std::string out = "/";
    if (editor_ == nullptr) return out;
    bool first = true;
    for (const std::string& name : editor_->contextPathNames()) {
        if (!first) out += " /";
        first = false;
        out += ' ';
        out += name.empty() ? text("status.unnamed") : name;
    }
    const std::uint32_t n = editor_->countPlacements(editor_->current->index);
    if (n > 1) out += "   [shared: " + std::to_string(n) + " placements]";
    return out;
}

std::string StatusRow::layerText() const {
    if (editor_ == nullptr) return {};
    const std::uint32_t e = editor_->currentLayer;
    // The current layer index may lie past the end of the list, also when the list is empty, so it
    // is tested before the element is read.
    if (e >= editor_->trace_layers.size()) return text("status.layer_none");
    const TraceLayer& layer = editor_->trace_layers[e];
    std::string out = text("status.layer") + ": ";
    out += layer.name.empty() ? core::tr("status.layer_n", std::to_string(e + 1)) : layer.name;
    // Indexes count from 0 and the shown numbers from 1: index 8 adds " (9)", index 9 adds
    // nothing.
    if (e <= kLastKeyedLayer) out += " (" + std::to_string(e + 1) + ")";
    if (!layer.visible) out += "  [hidden]";
    if (layer.locked) out += "  [locked]";
    return out;
}

// The first case that applies wins: a modal dialog blanks the field, a valid net comes next, and
// only without one is the component under the cursor looked up.
std::string StatusRow::hoverText() const {
    if (editor_ == nullptr || editor_->modalDialogOpen()) return {};
    if (editor_->netValid) {
        std::string out = text("status.net") + " ";
        out += editor_->netName.empty() ? text("status.unnamed") : editor_->netName;
        // Appended piece by piece: a literal + string temporary makes GCC 12 warn falsely (-Wrestrict).
        out += "  ";
        out += std::to_string(editor_->netSegmentCount);
        out += 'w';
        if (editor_->netComponentCount != 0) {
            out += ' ';
            out += std::to_string(editor_->netComponentCount);
            out += 'c';
        }
        return out;
    }
    const Context& context = *editor_->current;
    std::uint32_t i = InvalidIndex;
    try {
        i = editor_->componentAt(editor_->cursor_pos);
    } catch (const std::out_of_range&) {
        // A component of an unknown type or orientation (a damaged file): nothing to describe.
        return {};
    }
    // The index is checked against the size before the element is read, so the order of these
    // tests matters.
    if (i == InvalidIndex || i >= context.components.size() || context.components[i].invalid()) return {};
    const Component& c = context.components[i];
    const auto type = static_cast<std::size_t>(c.type);
    // A type past the table names nothing: the field stays empty rather than guess.
    if (type >= kTypeWords.size()) return {};
    // An nmos named "M1" at index 7 on the layer "metal" reads "nmos M1 #7  [metal]". Without a
    // name, the number follows the type word directly.
    std::string out = std::string(kTypeWords[type]) + " ";
    // A group shows the name of its definition, not the component's own. With an index outside the
    // definitions, the name is left out.
    if (c.type == ComponentType::Group) {
        if (c.group_index != InvalidIndex && c.group_index < editor_->group_defs.size()) {
            const std::string& name = editor_->group_defs[c.group_index].name;
            if (!name.empty()) out += name + " ";
        }
    } else if (!c.name.empty()) {
        out += c.name + " ";
    }
    out += '#';
    out += std::to_string(i);
    const TraceLayer& layer = editor_->traceLayer(c.layer);
    out += "  [";
    out += layer.name.empty() ? core::tr("status.layer_n", std::to_string(c.layer + 1)) : layer.name;
    out += "]";
    return out;
}

// The value compared is the text already cut, so a new field width reaches the label when it
// changes the cut, even if the full text is the same.
void StatusRow::setField(wy::ui::Label& label, std::string& remembered, const std::string& value) {
    if (value == remembered) return;
    remembered = value;
    label.setText(value);
}

void StatusRow::update() {
    // The skin is dereferenced below to measure the texts, so nothing can be set until the label
    // has one.
    if (editor_ == nullptr || left_->skin == nullptr) return;
    // The remembered width starts at -1, so the first call that gets this far computes the widths.
    if (runtime_ != nullptr && runtime_->framebufferWidth() != seenFramebufferWidth_) {
        seenFramebufferWidth_ = runtime_->framebufferWidth();
        layoutWidths();
    }
    const wy::ui::Skin& skin = *left_->skin;
    const std::string hint = editor_->imageTransform.statusText();
    if (!hint.empty()) {
        // The hint may use the left and middle widths together, 420 + 200 = 620 at full size. The
        // other two fields are emptied so that no old text stays beside it.
        setField(*left_, leftText_, elideFront(skin, hint, leftWidth_ + middleWidth_));
        setField(*middle_, middleText_, {});
        setField(*right_, rightText_, {});
        return;
    }
    setField(*left_, leftText_, elideFront(skin, contextPathText(), leftWidth_));
    setField(*middle_, middleText_, elideFront(skin, layerText(), middleWidth_));
    const double now = editor_->clock ? editor_->clock() : secondsSinceStart();
    const std::string& message = editor_->statusMessage.visibleText(now);
    // hoverText runs only when there is no message, so the component lookup is skipped while a
    // message is showing.
    setField(*right_, rightText_, elideFront(skin, message.empty() ? hoverText() : message, rightWidth_));
}

} // namespace editor
