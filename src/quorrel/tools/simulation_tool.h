// The two tools of the simulation modes: keyboard steps of the built circuit with the circuit drawn in
// its simulated state, and the same drawing driven by a Lua script instead of the keys.
//
// Contents
//   ToolSimulation   Space steps the circuit from the held digit and letter keys; a left press enters a
//                    placed group; the overlay colours wires, components and vertices by node state
//   ToolLuaSim       runs the document's simulation script: its chunk once, callback_create once,
//                    callback_update every frame, with the signal recorder on while it lives
#pragma once

#include "tools.h"

#include "editor/elements.h"

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace editor {

class Context;

class ToolSimulation : public ToolBase {
public:
    // Overlay colours, packed RGBA (red in the lowest byte).
    static constexpr std::uint32_t highColour = 0xff0080ffu;       // (255, 128, 0, 255)
    static constexpr std::uint32_t lowColour = 0xff505050u;        // (80, 80, 80, 255)
    static constexpr std::uint32_t highVertexColour = 0xff40e0ffu; // (255, 224, 64, 255)
    // Inputs 0 to 31 are driven by a step; every higher input is released.
    static constexpr std::uint64_t drivenMask = 0xffffffffu;
    // The letter at position k drives input firstLetterInput + k, after the nine digit inputs.
    static constexpr const char* letterRow = "AZERTYUIOPQSDFGHJKLMWXCVBN";
    static constexpr std::uint32_t firstLetterInput = 9;

    explicit ToolSimulation(Editor& editor) : ToolBase(editor) {}
    ToolKind kind() const override { return ToolKind::Simulation; }
    // Space: one step from the held keys; then a left press on a placed group enters it.
    void update() override;
    // Wires, components and vertices of the current context in their simulated state.
    void drawOverlay() override;

    // Bit i is set while the key of input i is held: digits (or keypad digits) 1 to 9 for inputs 0 to
    // 8, then the letters of letterRow.
    std::uint64_t heldInputWord() const;
    // Drives inputs 0 to 31 from the word through the plain proxy (never recorded), releases the rest,
    // settles and writes the state line to standard output. Nothing without a simulator.
    void step(std::uint64_t word);

    // Node 1 (the supply) always; a node of the simulated circuit with its value set; nothing else.
    bool nodeHigh(std::uint32_t node) const;
    // The colour the overlay gives the component of the context.
    bool componentHigh(const Context& context, const Component& component) const;

    // What the overlay drew, in order; for tests. Called for each wire, component and vertex.
    struct OverlayMark {
        enum class Kind { Wire, Component, Vertex } kind;
        std::uint32_t index;
        std::uint32_t colour;
    };
    std::function<void(const OverlayMark&)> onOverlayMark;

private:
    bool vertexHigh(const Context& context, std::uint32_t vertex) const;

    // The overlay's component colours by index and which components it draws; kept between frames
    // for their capacity.
    std::vector<std::uint32_t> componentColours_;
    std::vector<bool> componentDrawn_;
    // The same for the wires: a colour per segment index, 0 (transparent) where it is not drawn.
    std::vector<std::uint32_t> wireColours_;
};

// The Lua simulation. The constructor starts recording and runs the script; nothing it meets leaves the
// constructor: a script that cannot be loaded or fails is reported like a callback error, so the tool
// finishes in its first frame and its destructor stops the recording.
class ToolLuaSim : public ToolSimulation {
public:
    // Where the scripts are, below the document's base folder.
    static constexpr const char* scriptFolder = "scripts/simulation/";

    // A registry reference to the script object, with the state that holds it.
    struct ScriptRef {
        lua_State* state = nullptr; // null: no script object
        int ref = LUA_NOREF;
    };

    explicit ToolLuaSim(Editor& editor);
    // Stops recording, then releases the script object.
    ~ToolLuaSim() override;
    ToolKind kind() const override { return ToolKind::LuaSim; }
    bool isFinished() const override { return failed; }
    // callback_update(editor, 1), looked up anew each frame; nothing once failed.
    void update() override;
    // The text and a newline on standard error, an error line in the log, and the tool finishes.
    void reportError(const std::string& error);

    ScriptRef script;
    bool failed = false;

private:
    void start();
    // The script object's field `name`, when callable, called with the editor (and 1 with withStep)
    // under the deadline; the error text when it raised.
    std::optional<std::string> callCallback(const char* name, bool withStep);
    // protectedCall of the function below its nargs arguments under the editor's deadline and an
    // ImGui script scope; standard output is flushed afterwards.
    std::optional<std::string> runProtected(lua_State* L, int nargs, int nresults);
};

} // namespace editor
