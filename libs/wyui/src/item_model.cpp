/*
 * Supplies neutral defaults for the optional parts of an item model and implements a flat list
 * model on top. ListModel keeps items and ids in row order, with rowById as the reverse lookup,
 * and setItems rebuilds the three together. Parent -1 stands for the root, and -1 also answers a
 * lookup that finds no id or row.
 */
#include "wyui/item_model.h"

#include <limits>
#include <utility>

namespace wy::ui {

// ---- AbstractItemModel --------------------------------------------------------------------------------

AbstractItemModel::~AbstractItemModel() = default;

bool AbstractItemModel::hasChildren(int id) const {
    return rowCount(id) > 0;
}

int AbstractItemModel::columnCount(int) const {
    return 1;
}

std::string AbstractItemModel::headerText(int) const {
    return {};
}

std::string AbstractItemModel::iconName(int, int) const {
    return {};
}

int AbstractItemModel::flags(int) const {
    return kDefaultFlags;
}

int AbstractItemModel::userValue(int) const {
    return 0;
}

void AbstractItemModel::refresh() {}

// ---- ListModel ----------------------------------------------------------------------------------------

ListModel::~ListModel() = default;

const ListModel::Item* ListModel::find(int id) const {
    const auto it = rowById.find(id);
    if (it == rowById.end()) return nullptr;
    return &items[static_cast<std::size_t>(it->second)];
}

bool ListModel::contains(int id) const {
    return rowById.count(id) != 0;
}

int ListModel::rowCount(int parent) const {
    // Items have no children, so a parent other than the root has 0 rows.
    return parent == -1 ? static_cast<int>(items.size()) : 0;
}

int ListModel::idAt(int parent, int row) const {
    if (parent != -1 || row < 0 || static_cast<std::size_t>(row) >= ids.size()) return -1;
    return ids[static_cast<std::size_t>(row)];
}

int ListModel::parentOf(int) const {
    return -1;
}

int ListModel::rowOf(int id) const {
    const auto it = rowById.find(id);
    return it == rowById.end() ? -1 : it->second;
}

std::string ListModel::text(int id, int) const {
    const Item* item = find(id);
    return item == nullptr ? std::string() : item->text;
}

std::string ListModel::iconName(int id, int) const {
    const Item* item = find(id);
    return item == nullptr ? std::string() : item->iconName;
}

int ListModel::flags(int id) const {
    const Item* item = find(id);
    // An unknown id gets no flags at all, the same as a disabled item.
    return item != nullptr && item->enabled ? kDefaultFlags : 0;
}

void ListModel::setItems(std::vector<Item> newItems) {
    items = std::move(newItems);
    ids.clear();
    rowById.clear();
    ids.reserve(items.size());
    rowById.reserve(items.size());
    for (std::size_t r = 0; r < items.size(); ++r) {
        // A panel that rebuilds its list every frame reaches the end of int within hours.
        if (nextId < 0) nextId = 0;
        // Numbering carries on from the previous list: after ids 0 to 2, a new list of two gets 3
        // and 4. Until the numbers wrap, an id kept from before therefore matches no new item.
        // Wrapping to 0 keeps -1 free.
        const int id = nextId;
        nextId = id == std::numeric_limits<int>::max() ? 0 : id + 1;
        ids.push_back(id);
        rowById.emplace(id, static_cast<int>(r));
    }
    // Emitted last, as a handler may query the model and needs all three tables filled.
    modelReset.emit();
}

} // namespace wy::ui
