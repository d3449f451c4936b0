// The dock layout string: the writer and the two-phase reader of the text form of a dock area's
// arrangement. The text comes from the user's editable settings, so the reader checks everything and
// touches the area only once the whole text has been read.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "layout_util.h"
#include "wyui/dock_area.h"
#include "wyui/dock_float_window.h"

namespace wy::ui {

namespace {

// saveState writes this first and read() wants it byte for byte, so a text with any other prefix,
// or one cut short inside it, is refused at offset 0.
constexpr std::string_view layoutPrefix = "wyui.dock/1;";
// Reading, layout, painting and deleting a tree recurse over its splits; a real arrangement stays far
// below this depth.
constexpr int maxSplitDepth = 256;

// Shared by both directions: appendName escapes exactly the bytes at which readName stops. A
// delimiter added to the format has to be added here too, or names containing it no longer read
// back unchanged.
bool isSpecial(char c) {
    switch (c) {
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '|':
        return true;
    default:
        return false;
    }
}

// The backslash is itself special, so it comes out doubled; the name "a,b" becomes "a\,b".
void appendName(std::string& out, const std::string& name) {
    for (const char c : name) {
        if (isSpecial(c)) out += '\\';
        out += c;
    }
}

template <typename T>
void appendNumber(std::string& out, T value) {
    // For integers only: a 64-bit value needs at most 20 characters, so the conversion cannot run
    // out of room.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// "%.5f" of a float, whatever the process locale.
void appendRatio(std::string& out, float value) {
    // Fixed notation spells out every digit: the largest float takes 39 before the point, so sign,
    // point and five decimals bring it to 46 characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 5);
    out.append(buffer, result.ptr);
}

// Keeps NaN, infinite and negative weights out of the sum in writeNode, where a single one would
// spoil the ratios of all the siblings.
float writtenWeight(float w) {
    return std::isfinite(w) && w > 0.0f ? w : 0.0f;
}

// Appends the node and, depth-first, everything below it. A split over a pane and the central node
// reads like "H(0.25000:T[a,b;1],0.75000:C)". Dock and child pointers are dereferenced unchecked,
// so none may be null.
void writeNode(std::string& out, const DockNode& node) {
    if (node.kind == DockNode::Central) {
        out += 'C';
        return;
    }
    if (node.kind == DockNode::Tabs) {
        out += "T[";
        for (std::size_t i = 0; i < node.docks.size(); ++i) {
            if (i != 0) out += ',';
            appendName(out, node.docks[i]->objectName);
        }
        out += ';';
        appendNumber(out, node.current);
        out += ']';
        return;
    }
    out += node.orientation == 0 ? 'H' : 'V';
    out += '(';
    // Weights are written as shares of their sum: 3 and 1 become 0.75000 and 0.25000. With no
    // usable weight the child count is the divisor, which avoids 0/0; each child is then written
    // as 0.00000, and readNode turns that into equal weights.
    float sum = 0.0f;
    for (const float w : node.weights) sum += writtenWeight(w);
    if (node.weights.empty() || !(sum > 0.0f))
        sum = static_cast<float>(std::max<std::size_t>(node.children.size(), 1));
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i != 0) out += ',';
        // The weights list may be shorter than the children; a child without an entry counts as 0.
        const float w = i < node.weights.size() ? writtenWeight(node.weights[i]) : 0.0f;
        appendRatio(out, w / sum);
        out += ':';
        writeNode(out, *node.children[i]);
    }
    out += ')';
}

// The dock is borrowed from the registry, not owned, and is never null in an entry that read()
// stores.
struct FloatEntry {
    DockWidget* dock = nullptr;
    Pos position;
    Size size;
};

// Phase 1: reads the whole text into a detached tree and a floating list, or stops at the first fault
// with its offset and what was expected there.
class LayoutReader {
public:
    // Only a reference to the text and raw dock pointers are kept, so the string and the
    // registered docks must outlive the reader.
    LayoutReader(const std::string& text, const std::vector<std::shared_ptr<DockWidget>>& registry)
        : text_(text) {
        for (const auto& dock : registry) byName_.emplace(dock->objectName, dock.get()); // the first wins
    }

    // Use root and floating only after read() has returned true: a fault in the floating list
    // leaves a finished root behind.
    std::unique_ptr<DockNode> root;
    std::vector<FloatEntry> floating;
    std::string error;

    // Reads the prefix, one node, then an optional "|F[...]" list. Names that match no registered
    // dock are skipped rather than treated as faults, but the text around them must still be well
    // formed.
    bool read() {
        if (text_.compare(0, layoutPrefix.size(), layoutPrefix) != 0)
            return fail(0, "expected \"wyui.dock/1;\"");
        at_ = layoutPrefix.size();
        root = readNode(0);
        if (!root) return false;
        if (at_ >= text_.size() || text_[at_] != '|') return true; // anything else after the root is ignored
        ++at_;
        // The offset may equal the text's length here, when the text ends in '|'. compare()
        // accepts that and reports a mismatch; only a larger offset would throw.
        if (text_.compare(at_, 2, "F[") != 0) return fail(at_, "expected 'F['");
        at_ += 2;
        for (;;) {
            if (at_ >= text_.size()) return fail(at_, "expected a floating entry or ']'");
            // Tested before each entry, so the empty list "F[]" is accepted, as is a comma just
            // before the bracket.
            if (text_[at_] == ']') return true; // anything after the list is ignored
            const std::string name = readName();
            if (!expect('@')) return false;
            std::int32_t g[4] = {};
            for (int i = 0; i < 4; ++i) {
                if (i != 0 && !expect(',')) return false;
                if (!readInt(g[i])) return false;
            }
            DockWidget* dock = lookUp(name);
            // The tree is read first, so a dock already put in a pane is not floated as well, and
            // of two entries for the same dock the first counts.
            if (dock != nullptr && placed_.insert(dock).second) {
                // The toolkit's "no bound": no sum of a position and a size can overflow.
                const auto limit = [](std::int32_t v) {
                    return std::clamp(v, -unboundedSize, unboundedSize);
                };
                floating.push_back({dock, {limit(g[0]), limit(g[1])}, {limit(g[2]), limit(g[3])}});
            }
            if (at_ >= text_.size()) return fail(at_, "expected ',' or ']'");
            const char c = text_[at_];
            if (c == ']') return true;
            if (c != ',') return fail(at_, "expected ',' or ']'");
            ++at_;
        }
    }

private:
    const std::string& text_;
    // Byte offset of the next unread character. It never passes the end of the text, because each
    // step forward follows a bounds check.
    std::size_t at_ = 0;
    std::unordered_map<std::string, DockWidget*> byName_;
    std::unordered_set<DockWidget*> placed_; // the docks placed so far, shared by panes and floating list

    // Returns false so that callers can fail in one statement. Offsets count from 0 and include
    // the prefix: "wyui.dock/1;X" gives "offset 12: expected 'C', 'T', 'H' or 'V'".
    bool fail(std::size_t offset, std::string_view what) {
        if (error.empty()) {
            error = "offset ";
            appendNumber(error, offset);
            error += ": ";
            error += what;
        }
        return false;
    }

    // Moves on only when the character matches; otherwise the position stays on the offending
    // byte, or at the end of the text, and that is the offset reported.
    bool expect(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return fail(at_, std::string("expected '") + c + "'");
    }

    DockWidget* lookUp(const std::string& name) const {
        const auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second;
    }

    // Up to the first unescaped delimiter; a backslash takes the next byte literally, and a backslash
    // that ends the text stays unread.
    std::string readName() {
        // From "a\,b,c" this takes "a,b" and stops at the second comma. It never fails by itself
        // and may return an empty name; the caller judges the character it stopped at.
        std::string name;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\\') {
                if (at_ + 1 >= text_.size()) break;
                name += text_[at_ + 1];
                at_ += 2;
                continue;
            }
            if (isSpecial(c)) break;
            name += c;
            ++at_;
        }
        return name;
    }

    // An optional sign and decimal digits; a bare sign reads as 0. Values beyond 32 bits saturate.
    bool readInt(std::int32_t& value) {
        if (at_ >= text_.size()) return fail(at_, "expected an integer");
        const std::size_t start = at_;
        bool negative = false;
        if (text_[at_] == '+' || text_[at_] == '-') negative = text_[at_++] == '-';
        std::int64_t magnitude = 0;
        // The cap is 2147483648, one above the largest int32, so that the smallest one can still
        // be reached. Capping after each digit also keeps the 64-bit product from overflowing:
        // "-99999999999" sticks at the cap and yields -2147483648, while without the sign the
        // final clamp gives 2147483647.
        constexpr std::int64_t cap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            magnitude = std::min(magnitude * 10 + (text_[at_] - '0'), cap);
            ++at_;
        }
        if (at_ == start) return fail(at_, "expected an integer");
        const std::int64_t signedValue = negative ? -magnitude : magnitude;
        value = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            signedValue, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        return true;
    }

    // The longest run of number characters, valued as its longest prefix that reads as a decimal
    // number; it must narrow to a finite float.
    bool readRatio(float& value) {
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e')) break;
            ++at_;
        }
        if (at_ == start) return fail(at_, "expected a number");
        const std::string token = text_.substr(start, at_ - start);
        // The locale is passed explicitly so that the process's decimal separator has no say.
        // Whatever follows the valid prefix is dropped: "0.5.3" reads as 0.5, and a lone "-" as 0.
        const double parsed = ::strtod_l(token.c_str(), nullptr, core::cLocale());
        value = core::roundToFloat(parsed);
        // Checked after narrowing, since 1e39 is finite as a double but not as a float. The fault
        // is reported at the number's start because at_ is already past it.
        if (!std::isfinite(value)) return fail(start, "a ratio beyond the float range");
        return true;
    }

    // One branch per node letter, recursing for the children of a split. Null means that error is
    // set; the partly built nodes are owned by the callers' unique_ptrs and go away as they
    // return.
    std::unique_ptr<DockNode> readNode(int depth) {
        if (at_ >= text_.size()) {
            fail(at_, "expected a node");
            return nullptr;
        }
        const char c = text_[at_];
        if (c == 'C') {
            ++at_;
            auto node = std::make_unique<DockNode>();
            node->kind = DockNode::Central;
            return node;
        }
        if (c == 'T') {
            ++at_;
            if (!expect('[')) return nullptr;
            auto pane = DockArea::makeTabPane(nullptr);
            // An empty pane, written as "T[;-1]", has no names, so the name loop must not run for
            // it.
            if (at_ < text_.size() && text_[at_] == ';') {
                ++at_;
            } else {
                for (;;) {
                    const std::string name = readName();
                    DockWidget* dock = lookUp(name);
                    // placed_ covers the whole text, so a dock named twice stays where it was
                    // first met and cannot end up in two panes.
                    if (dock != nullptr && placed_.insert(dock).second) pane->docks.push_back(dock);
                    if (at_ >= text_.size()) {
                        fail(at_, "expected ',' or ';'");
                        return nullptr;
                    }
                    const char next = text_[at_++];
                    if (next == ';') break;
                    if (next != ',') {
                        fail(at_ - 1, "expected ',' or ';'");
                        return nullptr;
                    }
                }
            }
            std::int32_t current = 0;
            if (!readInt(current) || !expect(']')) return nullptr;
            // Skipped names can leave fewer docks than the index assumes: "T[a,b,c;2]" with b
            // unknown holds two, and 2 becomes 1. The empty case is handled apart because clamp
            // needs its lower bound not to exceed the upper.
            const auto count = static_cast<std::int32_t>(pane->docks.size());
            pane->current = count == 0 ? -1 : std::clamp(current, 0, count - 1);
            return pane;
        }
        if (c == 'H' || c == 'V') {
            // The root is at depth 0, so 256 nested splits pass and the next one fails at its
            // letter. Panes and central nodes are not counted, as they do not recurse.
            if (depth >= maxSplitDepth) {
                fail(at_, "splits nested deeper than 256 levels");
                return nullptr;
            }
            ++at_;
            if (!expect('(')) return nullptr;
            auto split = DockArea::makeSplit(c == 'H' ? 0 : 1);
            for (;;) {
                float ratio = 0.0f;
                if (!readRatio(ratio) || !expect(':')) return nullptr;
                std::unique_ptr<DockNode> child = readNode(depth + 1);
                if (!child) return nullptr;
                child->parent = split.get();
                split->children.push_back(std::move(child));
                // A zero or negative ratio becomes a small positive weight. This also covers
                // shares so small that five decimals wrote them as 0.00000. The ratios need not
                // add up to 1.
                split->weights.push_back(ratio > 0.0f ? ratio : 0.01f);
                if (at_ >= text_.size()) {
                    fail(at_, "expected ',' or ')'");
                    return nullptr;
                }
                const char next = text_[at_++];
                // Reached only after a child was read, so a split is never empty; "H()" already
                // fails at its missing ratio.
                if (next == ')') return split;
                if (next != ',') {
                    fail(at_ - 1, "expected ',' or ')'");
                    return nullptr;
                }
            }
        }
        fail(at_, "expected 'C', 'T', 'H' or 'V'");
        return nullptr;
    }
};

// Sets every parent below the node and finds the first central node depth-first in child order.
DockNode* linkTree(DockNode& node) {
    DockNode* central = node.kind == DockNode::Central ? &node : nullptr;
    for (const auto& child : node.children) {
        child->parent = &node;
        DockNode* found = linkTree(*child);
        // No early exit once a central node is found: the remaining children still need their
        // parents set. The result is null if the tree has none.
        if (central == nullptr) central = found;
    }
    return central;
}

} // namespace

std::string DockArea::saveState() const {
    std::string out(layoutPrefix);
    writeNode(out, *root);
    if (!floatWindows.empty()) {
        out += "|F[";
        bool first = true;
        for (const auto& window : floatWindows) {
            // Windows without a dock are left out, which is why the commas follow a flag and not
            // the index. If all are left out the list is "|F[]", which the reader accepts.
            if (window->dock == nullptr) continue;
            if (!first) out += ',';
            first = false;
            appendName(out, window->dock->objectName);
            out += '@';
            appendNumber(out, window->pos.x);
            out += ',';
            appendNumber(out, window->pos.y);
            out += ',';
            appendNumber(out, window->size.width);
            out += ',';
            appendNumber(out, window->size.height);
        }
        out += ']';
    }
    return out;
}

// On a fault this returns false with the reason in restoreError, leaving the arrangement as it was
// and emitting nothing. On success restoreError is empty.
bool DockArea::restoreState(const std::string& text) {
    LayoutReader reader(text, registry);
    if (!reader.read()) {
        restoreError = reader.error;
        return false;
    }
    restoreError.clear();

    // Phase 2: the text is sound; apply it.
    const std::vector<std::shared_ptr<DockFloatWindow>> windows = floatWindows;
    // Walks a copy of the list, so changes to floatWindows during a close cannot upset the loop,
    // and the shared pointers keep each window alive until the function returns.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // Taken before the close, so that the steps below do not depend on what closing leaves in
        // the window.
        DockWidget* dock = (*it)->dock;
        closeFloatWindow(it->get(), true);
        if (dock == nullptr) continue;
        if (dock->floating) {
            dock->floating = false;
            // Emitted before the new tree is installed, so handlers run while the restore is still
            // under way.
            dock->floatingChanged.emit(false);
        }
        dock->parent = this;
        if (dock->skin == nullptr) dock->skin = skin;
    }
    // Must precede the next line: run afterwards, the reset would act on the newly read tree.
    resetLayout();
    root = std::move(reader.root);
    root->parent = nullptr;
    // The previous central node belonged to the tree just replaced, so it has to be looked up
    // again in the new one.
    centralNode = linkTree(*root);
    // Floated only once the new tree and its central node are in place, in the order of the text.
    for (const FloatEntry& entry : reader.floating) floatDock(entry.dock, entry.position, entry.size);
    invalidateLayout();
    update();
    // Comes last, so listeners find the panes and floating windows already applied.
    layoutChanged.emit();
    return true;
}

} // namespace wy::ui
