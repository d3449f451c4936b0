// Notifications that stay correct while the called functions connect, disconnect, emit again or destroy
// the signal's owner in the middle of an emission.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace wy {

namespace detail {

// Lets a connection disconnect itself without knowing the signal's argument types.
class SignalCore {
public:
    virtual ~SignalCore() = default;
    virtual void disconnect(std::uint64_t id) = 0;
};

} // namespace detail

// What connect returns. It does not keep the signal alive.
struct Connection {
    std::weak_ptr<detail::SignalCore> core;
    std::uint64_t id = 0;

    // Nothing when the signal is gone.
    void disconnect() const {
        if (auto locked = core.lock()) locked->disconnect(id);
    }
};

template <typename... Args>
class Signal {
public:
    struct Slot {
        std::uint64_t id = 0;
        // Empty means disconnected: the record waits for compaction.
        std::function<void(Args...)> function;
        std::weak_ptr<void> tracker;
        bool tracked = false;
    };

    class Core : public detail::SignalCore {
    public:
        std::vector<Slot> slots;
        std::uint64_t nextId = 1; // ids are never reused; 0 is never an id
        std::int32_t emitDepth = 0;
        bool dirty = false;

        void disconnect(std::uint64_t id) override {
            auto it = std::find_if(slots.begin(), slots.end(), [id](const Slot& s) { return s.id == id; });
            if (it != slots.end()) {
                it->function = nullptr;
                dirty = true;
                // Running emissions hold indices into slots; they compact when the outermost ends.
                if (emitDepth != 0) return;
            } else if (emitDepth != 0 || !dirty) {
                return;
            }
            compact();
        }

        void compact() {
            std::erase_if(slots, [](const Slot& s) { return !s.function; });
            dirty = false;
        }
    };

    // Copies of a signal share its core.
    std::shared_ptr<Core> core = std::make_shared<Core>();

    Connection connect(std::function<void(Args...)> function) {
        return append(std::move(function), {}, false);
    }

    // A record tied to the owner's lifetime: once the owner is gone it is dropped instead of called.
    Connection connect(std::function<void(Args...)> function, std::weak_ptr<void> owner) {
        return append(std::move(function), std::move(owner), true);
    }

    // Each callable receives the arguments as lvalues, so by-value parameters get their own copy.
    void emit(Args... args) const {
        // A callable may destroy the signal's owner: the core stays until this emission ends.
        const std::shared_ptr<Core> held = core;
        struct Depth {
            Core& c;
            explicit Depth(Core& core_) : c(core_) { ++c.emitDepth; }
            ~Depth() {
                if (--c.emitDepth == 0 && c.dirty) c.compact();
            }
            Depth(const Depth&) = delete;
            Depth& operator=(const Depth&) = delete;
        } depth(*held);
        // Records appended during this emission are called from the next one on.
        const std::size_t n = held->slots.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Re-read at every step: a callable may append records and move the storage.
            Slot& slot = held->slots[i];
            if (!slot.function) continue;
            std::shared_ptr<void> owner;
            if (slot.tracked) {
                owner = slot.tracker.lock();
                if (!owner) {
                    slot.function = nullptr;
                    held->dirty = true;
                    continue;
                }
            }
            // A copy, so a callable that disconnects its own record keeps running.
            std::function<void(Args...)> call = slot.function;
            call(args...);
        }
    }

private:
    Connection append(std::function<void(Args...)> function, std::weak_ptr<void> owner, bool tracked) {
        const std::uint64_t id = core->nextId++;
        core->slots.push_back(Slot{id, std::move(function), std::move(owner), tracked});
        return Connection{core, id};
    }
};

} // namespace wy
