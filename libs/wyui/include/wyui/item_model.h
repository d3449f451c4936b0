// The data behind the item views: an abstract, tree-shaped model that hands out items as integer ids and
// announces its changes through six signals, and the flat list model the toolkit's lists are filled with.
//
// Ids: -1 means no item and, as a parent argument, the top level. An id stays valid while its item
// lives; the views follow their current item by id across changes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "wyui/signal.h"

namespace wy::ui {

class AbstractItemModel {
public:
    // Everything changed; every earlier id is void.
    Signal<> modelReset;
    // (parent, first, last), rows inclusive.
    Signal<int, int, int> rowsInserted;
    // Emitted before the rows go, while their ids are still valid; always followed by rowsRemoved.
    Signal<int, int, int> rowsAboutToBeRemoved;
    Signal<int, int, int> rowsRemoved;
    // The views re-lay out and repaint without reading the arguments.
    Signal<int, int, int> dataChanged;
    // Order or shape changed.
    Signal<> layoutChanged;

    AbstractItemModel() = default;
    virtual ~AbstractItemModel();
    // A copy would share the signals' cores with the original.
    AbstractItemModel(const AbstractItemModel&) = delete;
    AbstractItemModel& operator=(const AbstractItemModel&) = delete;

    virtual bool contains(int id) const = 0;
    // Child rows of `parent` (-1: the top level).
    virtual int rowCount(int parent) const = 0;
    // -1 when the row is out of range.
    virtual int idAt(int parent, int row) const = 0;
    // -1 for a top-level item.
    virtual int parentOf(int id) const = 0;
    // The row under its parent; -1 for an absent id.
    virtual int rowOf(int id) const = 0;
    // rowCount(id) > 0.
    virtual bool hasChildren(int id) const;
    // 1.
    virtual int columnCount(int parent) const;
    // Empty; no view reads it.
    virtual std::string headerText(int column) const;
    virtual std::string text(int id, int column) const = 0;
    // A name in the skin's icon library; empty.
    virtual std::string iconName(int id, int column) const;
    // Bit 0 (kItemEnabled): the item is enabled. 3.
    virtual int flags(int id) const;
    // 0; no view reads it.
    virtual int userValue(int id) const;
    // Nothing; no view calls it.
    virtual void refresh();

    static constexpr int kItemEnabled = 1;
    // Enabled plus the second bit the views never test.
    static constexpr int kDefaultFlags = 3;
};

// A flat list replaced as a whole. Invariants: ids and items have the same length; rowById maps the id
// of every row back to that row and holds no other id.
class ListModel : public AbstractItemModel {
public:
    struct Item {
        std::string text; // UTF-8
        std::string iconName;
        bool enabled = true;
    };

    std::vector<Item> items;
    std::vector<int> ids;
    std::unordered_map<int, int> rowById;
    // The id of the next item. Ids are never reused across setItems; after the largest int the count
    // starts again at 0 (every older id is void by then) and never hands out -1.
    int nextId = 0;

    ListModel() = default;
    ~ListModel() override;

    bool contains(int id) const override;
    int rowCount(int parent) const override;
    int idAt(int parent, int row) const override;
    int parentOf(int id) const override;
    int rowOf(int id) const override;
    std::string text(int id, int column) const override;
    std::string iconName(int id, int column) const override;
    // 3 for an existing enabled item, else 0.
    int flags(int id) const override;

    // Replaces the content, gives every row a new id and emits modelReset once (no row signals).
    void setItems(std::vector<Item> newItems);

private:
    // The item of an id; null when absent.
    const Item* find(int id) const;
};

} // namespace wy::ui
