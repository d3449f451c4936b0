// Reading the document file, and clearing. A load builds the whole document aside (contexts,
// definitions, trace and image layers), checks it, and only then swaps it in: a bad file never costs
// the open drawing. The file's text is read without its JSON tree: element lists are parsed a few
// hundred items at a time, everything else as usual, with results identical to reading the tree.
#include "editor/document.h"
#include "editor/drawing_check.h"
#include "editor/serialize_elements.h"

#include "json_outline.h"

#include "core/blank.h"
#include "core/contract.h"
#include "core/files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace editor {

load_aborted::~load_aborted() = default;

namespace {

using json_outline::Span;

const char* const kFailurePrefix = "Failed to load json: ";

[[noreturn]] void refuse(const std::string& problem) {
    throw load_aborted(kFailurePrefix + problem);
}

// The read document, waiting to replace the open one's contents.
struct Loaded {
    std::vector<std::unique_ptr<Context>> contexts;
    std::vector<GroupDef> group_defs;
    std::vector<TraceLayer> trace_layers;
    std::vector<ImageLayer> imageLayers;
    std::uint64_t layerMask = 1;
    std::vector<std::string> problems; // what the load left out, for the log
    std::vector<std::string> repairs;  // reported once the drawing is in
};

// The picture of an image layer within the pixels left of the document's budget, only from a regular
// file: a name that is a pipe or a device must neither block the load nor feed it without end. Anything
// else gives an empty image, as a missing file does; the reason of a picture that exists but is left
// out goes to `problem`.
void loadImageFile(const std::string& name, core::Image& image, std::int64_t pixelsLeft,
                   std::string& problem) {
    struct stat st;
    if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::string error;
    if (!image.load(name, &error, pixelsLeft)) problem = "reference image left empty: " + error;
}

// A stored image name: absolute names (also with a drive letter) as they are, others below the
// document's folder.
std::string resolveImageName(const std::string& name, const std::string& folder) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return name;
    if (name.size() > 2 && name[1] == ':') return name;
    return folder + name;
}

// The index of a list item ("context" of a contexts item, "index" of a definition, "id" of a trace
// layer): InvalidIndex when the item has none, a refusal naming the file's number when no index can
// hold it.
std::uint32_t itemIndex(const core::Json& value, const char* list, std::uint64_t item, const char* key) {
    try {
        return indexFromJson(value, key, InvalidIndex);
    } catch (const core::json::error& e) {
        refuse(std::string(list) + " item " + std::to_string(item) + ": " + e.what());
    }
}

bool finiteGeometry(const GroupDef& def) {
    bool finite =
        std::isfinite(def.x1) && std::isfinite(def.y1) && std::isfinite(def.x2) && std::isfinite(def.y2);
    for (const IoEntry& pin : def.io) {
        finite = finite && std::isfinite(pin.pos) && std::isfinite(pin.x1) && std::isfinite(pin.y1) &&
                 std::isfinite(pin.x2) && std::isfinite(pin.y2);
    }
    return finite;
}

// The items of a file that take slots: they bound its indices.
struct ItemCounts {
    std::uint64_t contexts = 0;
    std::uint64_t elements = 0; // of all contexts
    std::uint64_t groupDefs = 0;
    std::uint64_t traceLayers = 0;
    std::vector<std::uint32_t> contextNumbers; // of the contexts items, where an index holds it
};

// The number of a contexts item as counting sees it: InvalidIndex where no index holds it (reading it
// refuses the file then).
std::uint32_t countedNumber(const core::Json& value) {
    try {
        return indexFromJson(value, "context", InvalidIndex);
    } catch (const core::json::error&) {
        return InvalidIndex;
    }
}

// Reads the parts of a document in the order a load takes them and refuses what the drawing could
// not live with. Both readers (the parsed value and the text) drive it, so they agree.
//
// Each index is bounded like an element id, by the item count of its own list; besides, all slots of
// the document together (contexts, the elements of every context, definitions, trace layers) stay
// within that bound for all items of the file. Bounded one by one, a file of a few bytes could ask for
// millions of slots in every table and in every context at once. Numbers far apart (past
// denseIdBound of their list) are renumbered densely in their order, elements, levels and definitions
// alike, and such a list takes only its items: a save then costs what the drawing holds.
class Reader {
public:
    // Room beside the budget for the trace layers a load makes from the wire colours (one per colour
    // index), which the saved file then lists: what loaded once must load again.
    static constexpr std::int64_t kMadeTraceLayers = 256;
    // Trace layer ids past the item count of their list. Unlike element and definition slots, every
    // trace layer is written, at its position, so a saved file names ids below its item count; a file
    // edited by hand may skip some (they become default layers). Without this bound a file of a few
    // bytes would make a million layers, each written again by the next save.
    static constexpr std::int64_t kTraceLayerIdsPastTheList = 4096;

    Reader(Document& document, ItemCounts counts)
        : document_(document),
          contextLimit_(std::min<std::int64_t>(elementIdLimit(counts.contexts), Document::maxContexts)),
          slotBudget_(
              elementIdLimit(counts.contexts + counts.elements + counts.groupDefs + counts.traceLayers) +
              kMadeTraceLayers) {
        denseLevels(std::move(counts.contextNumbers), counts.contexts);
    }

    void context(const core::Json& number, const core::Json& parentNumber, const ElementItems& vertices,
                 const ElementItems& segments, const ElementItems& components) {
        const std::uint64_t item = contextItem_++;
        const std::uint32_t c = itemIndex(number, "contexts", item, "context");
        const std::uint32_t parent = parentFromJson(parentNumber);
        if (c == InvalidIndex) refuse("contexts item " + std::to_string(item) + " has no usable \"context\"");
        std::uint32_t slot = c;
        if (ids_.contexts.made()) {
            if (c >= contextLimit_) refuse("context index " + std::to_string(c) + " is out of range");
            slot = denseSlot(loaded.contexts, ids_.contexts, c); // counted: one of the levels
        } else {
            take("context index", c, contextLimit_, loaded.contexts.size());
            if (c >= loaded.contexts.size()) loaded.contexts.resize(std::size_t{c} + 1);
        }
        // Named by the file's number while read, for the messages.
        auto context = std::make_unique<Context>(document_, c, parent);
        DenseIds dense;
        try {
            slots_ +=
                contextFromLists(*context, vertices, segments, components, slotBudget_ - slots_, &dense);
        } catch (const core::json::error& e) {
            refuse(e.what());
        }
        context->index = slot;
        loaded.contexts[slot] = std::move(context); // a later item with the same index wins
        if (dense.any()) {
            ids_.elements[slot] = std::move(dense);
        } else {
            ids_.elements.erase(slot);
        }
    }

    // After the contexts: the definitions, the trace layers, the checks of the whole drawing, the
    // missing trace layers, the image layers.
    void finish(const ElementItems& groupDefs, const ElementItems& traceLayers,
                const ElementItems* imageLayers, const std::string& path) {
        if (loaded.contexts.empty() || !loaded.contexts[0]) refuse("no root context");
        readGroupDefs(groupDefs);
        readTraceLayers(traceLayers);
        renumberLevelsAndDefs();
        denseGroupPins();
        for (const auto& context : loaded.contexts)
            if (context) check(*context);
        DrawingCheck repairs;
        reportDense(repairs.repairs);
        repairDocument(loaded.contexts, loaded.group_defs, repairs, &ids_);
        DrawingCheck drawing =
            checkDrawing(loaded.contexts, loaded.group_defs, document_.componentTable, true, &ids_);
        if (!drawing.problem.empty()) refuse(drawing.problem);
        // The free slots that stood for numbers the file does not hold are named by nothing kept now
        // (the check refuses a kept name of one): the tables hold what the drawing does.
        if (ids_.contexts.made()) loaded.contexts.resize(ids_.contexts.live);
        if (ids_.groupDefs.made()) loaded.group_defs.resize(ids_.groupDefs.live);
        loaded.repairs = std::move(repairs.repairs);
        loaded.repairs.insert(loaded.repairs.end(), drawing.repairs.begin(), drawing.repairs.end());
        ensureTraceLayers(loaded.contexts, loaded.trace_layers);
        if (imageLayers) readImageLayers(*imageLayers, core::directoryPart(path));
    }

    Loaded loaded;

private:
    // Takes the slots up to index i of a table of `size` slots, or refuses "<what> i is out of range",
    // saying so when i fits its own bound but not the slots the file's other numbers left.
    void take(const std::string& what, std::uint32_t i, std::int64_t limit, std::size_t size) {
        const std::string refusal = what + " " + std::to_string(i) + " is out of range";
        if (i >= limit) refuse(refusal);
        if (i < size) return;
        const std::int64_t more = std::int64_t{i} + 1 - static_cast<std::int64_t>(size);
        if (more > slotBudget_ - slots_) refuse(refusal + ": " + sharedSlotsOutOfRange());
        slots_ += more;
    }

    // Levels whose numbers lie far apart take slots 0, 1, 2 ... in the order of their numbers, the root
    // first (a file without one is refused as ever). The numbers refused later are left out.
    void denseLevels(std::vector<std::uint32_t> numbers, std::uint64_t items) {
        const std::int64_t far = denseIdBound(items);
        std::erase_if(numbers, [&](std::uint32_t n) { return n >= contextLimit_; });
        if (std::none_of(numbers.begin(), numbers.end(), [&](std::uint32_t n) { return n >= far; })) return;
        numbers.push_back(0);
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        ids_.contexts.fileIds = std::move(numbers);
        ids_.contexts.live = ids_.contexts.fileIds.size();
        loaded.contexts.resize(ids_.contexts.live);
        slots_ += static_cast<std::int64_t>(ids_.contexts.live);
    }

    void readGroupDefs(const ElementItems& list) {
        const std::int64_t limit =
            std::min<std::int64_t>(elementIdLimit(list.size()), Document::maxGroupDefs);
        // Read whole first: whether the numbers lie far apart is known at the end.
        std::vector<GroupDef> read;
        std::uint64_t item = 0;
        list.forEach([&](const core::Json& json) {
            const std::uint32_t i = itemIndex(json.get("index"), "group_defs", item, "index");
            if (i == InvalidIndex)
                refuse("group_defs item " + std::to_string(item) + " has no usable \"index\"");
            if (i >= limit) refuse("group definition index " + std::to_string(i) + " is out of range");
            GroupDef def;
            try {
                groupDefFromJson(def, json);
            } catch (const core::json::error& e) {
                refuse("group definition " + std::to_string(i) + ": " + e.what());
            }
            if (!finiteGeometry(def))
                refuse("group definition " + std::to_string(i) + " has a coordinate that is not finite");
            // Its own slot, also where the file's number reads otherwise as a signed index (past 2^31).
            def.index = i;
            read.push_back(std::move(def));
            ++item;
        });
        const std::int64_t far = denseIdBound(list.size());
        if (std::none_of(read.begin(), read.end(), [&](const GroupDef& d) { return d.index >= far; })) {
            for (GroupDef& def : read) {
                const std::uint32_t i = def.index;
                take("group definition index", i, limit, loaded.group_defs.size());
                if (i >= loaded.group_defs.size()) loaded.group_defs.resize(std::size_t{i} + 1);
                loaded.group_defs[i] = std::move(def); // a later item with the same index wins
            }
            return;
        }
        std::vector<std::uint32_t>& numbers = ids_.groupDefs.fileIds;
        for (const GroupDef& def : read) numbers.push_back(def.index);
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        ids_.groupDefs.live = numbers.size();
        const auto slots = static_cast<std::int64_t>(numbers.size());
        if (slots > slotBudget_ - slots_) {
            refuse("group definition index " + std::to_string(numbers.back()) +
                   " is out of range: " + sharedSlotsOutOfRange());
        }
        slots_ += slots;
        loaded.group_defs.resize(numbers.size());
        for (GroupDef& def : read) {
            const std::uint32_t slot = denseSlot(loaded.group_defs, ids_.groupDefs, def.index);
            def.index = slot;
            loaded.group_defs[slot] = std::move(def);
        }
    }

    // Where levels or definitions were renumbered, every number naming one follows: the parents, and
    // the levels and definitions the placements show. A number the file does not hold names a free
    // slot added at the end, as one past the table would.
    void renumberLevelsAndDefs() {
        const bool levels = ids_.contexts.made();
        const bool defs = ids_.groupDefs.made();
        if (!levels && !defs) return;
        const std::size_t count = loaded.contexts.size(); // free slots added below hold nothing
        for (std::size_t c = 0; c < count; ++c) {
            Context* context = loaded.contexts[c].get();
            if (!context) continue;
            if (levels && context->parent != InvalidIndex)
                context->parent = denseSlot(loaded.contexts, ids_.contexts, context->parent);
            for (Component& k : context->components) {
                if (k.invalid() || k.type != ComponentType::Group) continue;
                if (levels) k.context_index = denseSlot(loaded.contexts, ids_.contexts, k.context_index);
                if (defs) k.group_index = denseSlot(loaded.group_defs, ids_.groupDefs, k.group_index);
            }
        }
    }

    // The pins of a definition whose level was made dense name its components by their new slots.
    // A definition shown by several levels follows the first dense one.
    void denseGroupPins() {
        if (ids_.elements.empty()) return;
        // Found first: a free slot added for a pin grows the components of a level, which may be the
        // very list being walked.
        std::vector<std::uint32_t> levelOf(loaded.group_defs.size(), InvalidIndex);
        for (const auto& context : loaded.contexts) {
            if (!context) continue;
            for (const Component& k : context->components) {
                if (k.invalid() || k.type != ComponentType::Group || k.group_index >= levelOf.size() ||
                    levelOf[k.group_index] != InvalidIndex)
                    continue;
                const auto level = ids_.elements.find(k.context_index);
                if (level != ids_.elements.end() && level->second.components.made() &&
                    k.context_index < loaded.contexts.size() && loaded.contexts[k.context_index])
                    levelOf[k.group_index] = k.context_index;
            }
        }
        for (std::uint32_t g = 0; g < levelOf.size(); ++g) {
            if (levelOf[g] == InvalidIndex) continue;
            Context& level = *loaded.contexts[levelOf[g]];
            for (IoEntry& pin : loaded.group_defs[g].io)
                pin.component = denseComponent(level, ids_.elements.at(levelOf[g]), pin.component);
        }
    }

    // One line per table renumbered, before the repairs (which name what they repair by the file's
    // numbers).
    void reportDense(std::vector<std::string>& lines) const {
        const auto numbers = [&](const DenseTable& table, const char* kind) {
            if (!table.made()) return;
            lines.push_back("repaired: the file's " + std::to_string(table.live) + " " + kind +
                            " had numbers far apart, up to " + std::to_string(table.fileIds[table.live - 1]) +
                            "; they take the numbers 0 to " + std::to_string(table.live - 1) +
                            " now, in the order of theirs");
        };
        numbers(ids_.contexts, "contexts");
        numbers(ids_.groupDefs, "group definitions");
        for (const auto& [c, ids] : ids_.elements) {
            const auto line = [&, c = c](const DenseTable& table, const char* kind) {
                if (!table.made()) return;
                lines.push_back("repaired: context " + ids_.context(c) + ": its " +
                                std::to_string(table.live) + " " + kind + " had ids far apart, up to " +
                                std::to_string(table.fileIds[table.live - 1]) + "; they take slots 0 to " +
                                std::to_string(table.live - 1) + " now, in the order of their ids");
            };
            line(ids.vertices, "vertices");
            line(ids.segments, "segments");
            line(ids.components, "components");
        }
    }

    void readTraceLayers(const ElementItems& list) {
        const std::int64_t limit = std::min<std::int64_t>(
            static_cast<std::int64_t>(list.size()) + kTraceLayerIdsPastTheList, Document::maxTraceLayers);
        std::uint64_t item = 0;
        list.forEach([&](const core::Json& json) {
            const std::uint32_t i = itemIndex(json.get("id"), "trace_layers", item, "id");
            if (i == InvalidIndex)
                refuse("trace_layers item " + std::to_string(item) + " has no usable \"id\"");
            take("trace layer id", i, limit, loaded.trace_layers.size());
            // Layers put in to reach the id are default ones, each with its position as id, as every
            // layer in the list has. The list grows as vectors do: reserving just the room for each next
            // id would copy the whole list once per layer.
            while (loaded.trace_layers.size() <= i) {
                TraceLayer layer;
                layer.id = static_cast<std::uint32_t>(loaded.trace_layers.size());
                loaded.trace_layers.push_back(std::move(layer));
            }
            traceLayerFromJson(loaded.trace_layers[i], json);
            loaded.trace_layers[i].id = i;
            ++item;
        });
    }

    // Every index of a context points inside its table (or is InvalidIndex where that means none).
    void check(const Context& context) {
        const std::size_t contextCount = loaded.contexts.size();
        const std::string name = ids_.context(context.index);
        const std::string prefix = "context " + name + ": ";
        // Other levels' parents are checkDrawing's: it can repair them.
        if (context.index == 0 && context.parent != InvalidIndex && context.parent >= contextCount) {
            refuse(prefix + "its parent context " + ids_.context(context.parent) + " does not exist");
        }
        const DenseIds* fileIds = ids_.of(context.index);
        const std::string problem = checkContextIndices(context, fileIds, name);
        if (!problem.empty()) refuse(problem);
        for (const Component& c : context.components) {
            if (c.invalid() || c.type != ComponentType::Group) continue;
            const std::string who =
                prefix + "component " + elementName(fileIds ? &fileIds->components : nullptr, c._index);
            if (c.context_index != InvalidIndex && c.context_index >= contextCount) {
                refuse(who + " names context " + ids_.context(c.context_index) + ", which does not exist");
            }
            if (c.group_index != InvalidIndex && c.group_index >= loaded.group_defs.size()) {
                refuse(who + " names group definition " + ids_.groupDef(c.group_index) +
                       ", which does not exist");
            }
        }
    }

    void readImageLayers(const ElementItems& list, const std::string& folder) {
        std::int64_t pixels = 0; // of the pictures loaded so far
        std::uint64_t item = 0;
        list.forEach([&](const core::Json& json) {
            // Checked first: a layer past the last is not even loaded.
            if (loaded.imageLayers.size() >= Document::maxImageLayers) return;
            ++item;
            ImageLayer layer;
            layer.fname = resolveImageName(json.get("fname").asString(""), folder);
            layer.alpha = json.get("alpha").asFloat(1.0f);
            layer.scale = json.get("scale").asFloat(1.0f);
            layer.pos = {json.get("x").asFloat(0.0f), json.get("y").asFloat(0.0f)};
            if (!std::isfinite(layer.alpha) || !std::isfinite(layer.scale) || !std::isfinite(layer.pos.x) ||
                !std::isfinite(layer.pos.y)) {
                refuse("image_layers item " + std::to_string(item - 1) + " has a number that is not finite");
            }
            std::string problem;
            loadImageFile(layer.fname, layer.image, Document::imagePixelBudget - pixels, problem);
            if (!problem.empty()) loaded.problems.push_back(std::move(problem));
            pixels += std::int64_t{layer.image.width} * layer.image.height;
            loaded.imageLayers.push_back(std::move(layer));
            const std::uint64_t bit = std::uint64_t{1} << loaded.imageLayers.size();
            loaded.layerMask =
                json.get("visible").asBool(true) ? loaded.layerMask | bit : loaded.layerMask & ~bit;
        });
    }

    Document& document_;
    FileIds ids_; // the file's numbers, where the load renumbered
    std::uint64_t contextItem_ = 0;
    std::int64_t contextLimit_;
    std::int64_t slotBudget_;
    std::int64_t slots_ = 0; // taken so far, also by contexts a later item replaced
};

Loaded readValue(Document& document, const core::Json& value, const std::string& path) {
    const core::Json& contexts = value.get("contexts");
    const core::Json& groupDefs = value.get("group_defs");
    const core::Json& traceLayers = value.get("trace_layers");
    ItemCounts counts{contexts.size(), 0, groupDefs.size(), traceLayers.size(), {}};
    for (const core::Json& item : contexts) {
        counts.elements +=
            item.get("vertices").size() + item.get("segments").size() + item.get("components").size();
        counts.contextNumbers.push_back(countedNumber(item.get("context")));
    }
    Reader reader(document, std::move(counts));
    for (const core::Json& item : contexts) {
        reader.context(item.get("context"), item.get("parent"), JsonItems(item.get("vertices")),
                       JsonItems(item.get("segments")), JsonItems(item.get("components")));
    }
    const JsonItems imageLayers(value.get("image_layers"));
    reader.finish(JsonItems(groupDefs), JsonItems(traceLayers),
                  value.contains("image_layers") ? &imageLayers : nullptr, path);
    return std::move(reader.loaded);
}

// An element list of a context item in the text: an array is taken item by item from the text, any
// other value is parsed whole (an object's member values are items too).
class TextList final : public ElementItems {
public:
    TextList(const json_outline::Walker& walker, const json_outline::Root& root, const Span* span)
        : walker_(walker), root_(root) {
        if (!span) return;
        if (walker.first(*span) == '[') {
            array_ = *span;
            inText_ = true;
            cut_ = root.cutArray(*span);
            count_ = cut_ ? cut_->items : walker.count(*span);
        } else {
            parsed_ = walker.parse(*span);
            count_ = parsed_.size();
        }
    }
    std::uint64_t size() const override { return count_; }
    void forEach(const std::function<void(const core::Json&)>& visit) const override {
        if (cut_) {
            walker_.forEachItem(root_, *cut_, visit);
        } else if (inText_) {
            walker_.forEachItem(array_, visit);
        } else {
            for (const core::Json& item : parsed_) visit(item);
        }
    }

private:
    const json_outline::Walker& walker_;
    const json_outline::Root& root_;
    Span array_;
    bool inText_ = false;
    const json_outline::CutArray* cut_ = nullptr;
    std::uint64_t count_ = 0;
    core::Json parsed_;
};

// A context item in the text: its two numbers parsed, its element lists located. An item that is not
// an object has none of them, as a lookup in it finds nothing.
struct TextContext {
    TextContext(const json_outline::Walker& walker, const json_outline::Root& root, Span item) {
        std::vector<json_outline::Member> members;
        if (walker.first(item) == '{') members = walker.members(item);
        const auto find = [&](std::string_view key) -> const Span* {
            for (const json_outline::Member& m : members)
                if (m.key == key) return &m.value;
            return nullptr;
        };
        if (const Span* s = find("context")) number = walker.parse(*s);
        if (const Span* s = find("parent")) parent = walker.parse(*s);
        vertices = std::make_unique<TextList>(walker, root, find("vertices"));
        segments = std::make_unique<TextList>(walker, root, find("segments"));
        components = std::make_unique<TextList>(walker, root, find("components"));
    }

    core::Json number;
    core::Json parent;
    std::unique_ptr<TextList> vertices;
    std::unique_ptr<TextList> segments;
    std::unique_ptr<TextList> components;
};

// The text passed checkText and has the root key "contexts".
Loaded readText(Document& document, std::string_view text, const json_outline::Root& root,
                const std::string& path) {
    const json_outline::Walker walker(text);
    const Span contexts = *root.find("contexts");
    // Any other "contexts" than an array is unusual enough to be read as a tree.
    if (walker.first(contexts) != '[') return readValue(document, core::Json::parse(text), path);

    // The root's other lists are taken item by item as well: a long list of anything costs its text,
    // not a tree.
    const TextList groupDefs(walker, root, root.find("group_defs"));
    const TextList traceLayers(walker, root, root.find("trace_layers"));
    const TextList imageLayers(walker, root, root.find("image_layers"));

    // Two walks over the items, each taking one apart at a time: the first counts the elements that
    // bound the ids, the second reads. Kept side by side, the taken-apart items of a long list of
    // anything would cost hundreds of bytes each before the first was looked at.
    ItemCounts counts{0, 0, groupDefs.size(), traceLayers.size(), {}};
    walker.eachItem(contexts, [&](Span item) {
        const TextContext c(walker, root, item);
        counts.elements += c.vertices->size() + c.segments->size() + c.components->size();
        counts.contextNumbers.push_back(countedNumber(c.number));
        ++counts.contexts;
    });
    Reader reader(document, std::move(counts));
    walker.eachItem(contexts, [&](Span item) {
        const TextContext c(walker, root, item);
        reader.context(c.number, c.parent, *c.vertices, *c.segments, *c.components);
    });
    reader.finish(groupDefs, traceLayers, root.find("image_layers") ? &imageLayers : nullptr, path);
    return std::move(reader.loaded);
}

// Swaps the read contents in: the tool and the history go first (they refer to the old drawing), and
// the old drawing dies last, once nothing points into it.
void install(Document& document, Loaded& loaded, const std::string& path) {
    document.resetTool();
    document.history.clear();
    std::vector<std::unique_ptr<Context>> old = std::exchange(document.contexts, std::move(loaded.contexts));
    document.group_defs.swap(loaded.group_defs);
    document.trace_layers.swap(loaded.trace_layers);
    document.currentLayer = 0;
    document.imageLayers.swap(loaded.imageLayers);
    for (ImageLayer& layer : document.imageLayers) layer.generation = ++document.imageGeneration;
    document.layerMask = loaded.layerMask;
    document.setCurrentContext(0, {});
    const Context* context = document.current;
    CORE_POSTCONDITION(context);
    document.documentPath = path;
}

// Runs a read and installs its result; any failure becomes load_aborted with the document untouched
// (before the swap nothing of it has changed).
template <typename Read>
void readAndInstall(Document& document, const std::string& path, Read read) {
    std::vector<std::string> problems;
    try {
        Loaded loaded = read();
        install(document, loaded, path);
        problems = std::move(loaded.problems);
        if (document.log)
            for (const std::string& repair : loaded.repairs) document.log->info(repair);
    } catch (const load_aborted&) {
        throw;
    } catch (const std::exception& e) {
        throw load_aborted(e.what());
    } catch (...) {
        throw load_aborted("unknown error");
    }
    if (document.log)
        for (const std::string& problem : problems) document.log->error(problem);
}

} // namespace

void Document::load(const std::string& path) {
    // The errors of core::Json::parseFile, word for word.
    std::optional<core::FileText> file;
    try {
        file.emplace(path);
    } catch (const std::runtime_error& e) {
        throw core::json::error("cannot read JSON file: " + core::describeError(e));
    }
    const std::string_view text = core::withoutByteOrderMark(file->view());
    json_outline::Root root;
    try {
        root = json_outline::checkText(text, "contexts");
    } catch (const core::json::error& e) {
        throw core::json::error(path + ": " + e.what());
    }
    if (!root.find("contexts")) throw std::runtime_error("Failed to load json: key contexts not exists");
    readAndInstall(*this, path, [&] {
        Loaded loaded = readText(*this, text, root, path);
        file.reset(); // not needed beside both drawings
        return loaded;
    });
}

void Document::load() {
    load(baseFolder + "save.json");
}

void Document::fromJson(const core::Json& value, const std::string& path) {
    readAndInstall(*this, path, [&] { return readValue(*this, value, path); });
}

void Document::clear() {
    Loaded empty;
    empty.contexts.push_back(std::make_unique<Context>(*this, 0, InvalidIndex));
    install(*this, empty, "");
}

} // namespace editor
