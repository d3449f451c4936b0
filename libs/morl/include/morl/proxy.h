// The simulator interface every caller drives, its switch-level implementation, the recording
// decorator, the recorder it feeds, and the replay of a signals table.
//
// Index:
//   SimulatorProxy   abstract interface (scripts see it as the usertype "SimulatorProxy")
//   mos::Proxy       drives a mos::Simulation
//   SignalRecorder   appends one step per settle to a SignalTable
//   RecordingProxy   forwards to an inner proxy and records after every settling operation
//   runSignals       replays a table's inputs and stores the answered outputs
#pragma once

#include "morl/mos.h"
#include "morl/signals.h"

#include <cstdint>
#include <vector>

namespace morl {

// Inputs are driven through their nodes' pulls (mos::Node::drive) and take effect at the next
// settling operation (stabilize, simulate, simulateInputs); a released node takes the pulls the
// circuit gave it itself again. Positions and node numbers out of range throw
// std::out_of_range; InvalidIndex stands for "no node" where noted.
class SimulatorProxy {
public:
    virtual ~SimulatorProxy() = default;

    // Power-on state: every node low, every transistor conducting as for a low gate. Pulls and
    // queues stay; nothing settles.
    virtual void coldReset() = 0;
    // Recomputes every node until the circuit settles.
    virtual void stabilize() = 0;
    // Settles after input changes, starting from the input nodes.
    virtual void simulate() = 0;
    // Drives input i to bit (i mod 64) of `bits`, then settles.
    virtual void simulateInputs(std::uint64_t bits) = 0;
    // As above, but an input whose `mask` bit (i mod 64) is clear is released (undriven: its own
    // pulls, if any).
    virtual void simulateInputs(std::uint64_t bits, std::uint64_t mask) = 0;
    virtual std::uint32_t inputsCount() const = 0;
    virtual std::uint32_t outputsCount() const = 0;
    // A node's value; false for InvalidIndex.
    virtual bool read(std::uint32_t node) const = 0;
    // Drives a node high (true) or low; InvalidIndex is ignored. Neither queues nor settles.
    virtual void write(std::uint32_t node, bool value) = 0;
    // Releases a node's drive, back to its own pulls; InvalidIndex is ignored. Neither queues nor
    // settles.
    virtual void clear(std::uint32_t node) = 0;
    // `write` and `clear` of the node of input i (nothing for an input without a node).
    virtual void writeInput(std::uint32_t input, bool value) = 0;
    virtual void clearInput(std::uint32_t input) = 0;
    // Releases every input node; an input without a node throws std::out_of_range.
    virtual void clearInputs() = 0;
    // The value of the node of input or output i (false for one without a node).
    virtual bool readInput(std::uint32_t input) const = 0;
    virtual bool readOutput(std::uint32_t output) const = 0;
    // The last stabilize, simulate or simulateInputs became quiet; false when it was cut at the
    // pass limit because the circuit oscillates (its outputs are then those of the last pass).
    virtual bool settled() const { return true; }
    // When the last of those was cut: 0 when the circuit came back to a state it had been in (it
    // oscillates), else the passes it ran without becoming quiet or repeating itself.
    virtual std::uint64_t passesWithoutRepeat() const { return 0; }
};

namespace mos {

// Drives the circuit of a Simulation it borrows. The owner may replace the simulation in place
// (for a rebuilt circuit); the proxy then works on the new circuit.
class Proxy : public SimulatorProxy {
public:
    explicit Proxy(Simulation& sim) : simulation(&sim) {}

    void coldReset() override;
    void stabilize() override;
    // Queues only the input nodes (skipping inputs without a node), then settles.
    void simulate() override;
    void simulateInputs(std::uint64_t bits) override;
    void simulateInputs(std::uint64_t bits, std::uint64_t mask) override;
    std::uint32_t inputsCount() const override;
    std::uint32_t outputsCount() const override;
    bool read(std::uint32_t node) const override;
    void write(std::uint32_t node, bool value) override;
    void clear(std::uint32_t node) override;
    void writeInput(std::uint32_t input, bool value) override;
    void clearInput(std::uint32_t input) override;
    void clearInputs() override;
    bool readInput(std::uint32_t input) const override;
    bool readOutput(std::uint32_t output) const override;
    bool settled() const override;
    std::uint64_t passesWithoutRepeat() const override;

    Simulation* simulation; // not owned

private:
    void driveInputs(std::uint64_t bits, std::uint64_t mask);
};

} // namespace mos

// Records the settled inputs and outputs of a proxy, one step per call of `record`.
struct SignalRecorder {
    SignalTable table;          // the recording; its input and recorded output cells hold 0 or 1
    bool enabled = true;        // recording is allowed at all (the owner's switch)
    bool active = false;        // the recording has at least one signal (set by begin)
    std::uint32_t revision = 0; // +1 on every change of `table` (wraps), for views to poll
    // +1 on every begin and clear (wraps): a view that saw the same number last time knows the
    // recording only grew since.
    std::uint32_t clears = 0;

    // Starts an empty recording of that many inputs and outputs.
    void begin(std::uint32_t inputs, std::uint32_t outputs);
    // Drops every step; the counts stay.
    void clear();
    // When enabled and active, appends one step with the proxy's readInput and readOutput of every
    // input and output of the table (expected cells 2).
    void record(SimulatorProxy& proxy);
};

// Forwards every operation to `inner`; after stabilize, simulate and both simulateInputs it has
// `recorder` record the inner proxy. Decorators may be stacked. Owns neither.
class RecordingProxy : public SimulatorProxy {
public:
    RecordingProxy(SimulatorProxy& inner, SignalRecorder& recorder) : inner(&inner), recorder(&recorder) {}

    void coldReset() override;
    void stabilize() override;
    void simulate() override;
    void simulateInputs(std::uint64_t bits) override;
    void simulateInputs(std::uint64_t bits, std::uint64_t mask) override;
    std::uint32_t inputsCount() const override;
    std::uint32_t outputsCount() const override;
    bool read(std::uint32_t node) const override;
    void write(std::uint32_t node, bool value) override;
    void clear(std::uint32_t node) override;
    void writeInput(std::uint32_t input, bool value) override;
    void clearInput(std::uint32_t input) override;
    void clearInputs() override;
    bool readInput(std::uint32_t input) const override;
    bool readOutput(std::uint32_t output) const override;
    bool settled() const override;
    std::uint64_t passesWithoutRepeat() const override;

    SimulatorProxy* inner;
    SignalRecorder* recorder;
};

// Most inputs a replay can drive: one bit each of simulateInputs' 64-bit words.
inline constexpr std::uint32_t MaxReplayInputs = 64;

// Replays the table's input cells step by step through simulateInputs (a cell of 2 leaves the
// input undriven) and stores readOutput of every output in the recorded cells. Returns false and
// changes nothing when the counts differ from the proxy's or the table has more than 64 inputs.
// With `unsettledSteps`, the steps (from 0) whose settle the proxy reports cut are appended to it;
// with `passesWithoutRepeat` too, beside each its passesWithoutRepeat.
bool runSignals(SimulatorProxy& proxy, SignalTable& table,
                std::vector<std::uint32_t>* unsettledSteps = nullptr,
                std::vector<std::uint64_t>* passesWithoutRepeat = nullptr);

} // namespace morl
