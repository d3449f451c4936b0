// Drawings for the Verilog export's tests: a document whose log lines are kept, a builder of small
// drawings, and a runner for the outside Verilog tools.
#pragma once

#include "editor/document.h"

#include "document_fixture.h"
#include "netlist_drawing.h"

#include "core/files.h"
#include "core/log.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace verilog_test {

using editor::ComponentType;
using editor::Context;

class RecordingLog : public core::Log {
public:
    void info(const std::string& text, bool) override { lines.push_back(text); }
    void error(const std::string& text) override { lines.push_back("error: " + text); }
    void event(const std::string& text) override { lines.push_back("event: " + text); }
    std::vector<std::string> lines;
};

class RecordingClipboard : public Clipboard {
public:
    void setText(const std::string& t) override { text = t; }
    std::string getText() override { return text; }
    std::string text;
};

// A document on a throw-away installation folder, logging into `log`, with helpers that place
// components and wire pins in its current context.
class Drawing {
public:
    Drawing() { doc->log = &log; }

    Context& ctx() { return *doc->current; }

    std::uint32_t add(ComponentType type, core::Vec2 pos = {}, std::uint8_t transfo = 0) {
        return ctx().addComponent(type, pos, transfo, false);
    }
    std::uint32_t add(Context& c, ComponentType type, core::Vec2 pos = {}, std::uint8_t transfo = 0) {
        return c.addComponent(type, pos, transfo, false);
    }
    std::uint32_t pin(std::uint32_t component, std::size_t i) { return pin(ctx(), component, i); }
    static std::uint32_t pin(Context& c, std::uint32_t component, std::size_t i) {
        return c.components.at(component).connected.at(i);
    }
    // Wires the vertices one after the other: a, b, c gives a-b and b-c.
    void chain(std::initializer_list<std::uint32_t> vertices) { chain(ctx(), vertices); }
    static void chain(Context& c, std::initializer_list<std::uint32_t> vertices) {
        const std::uint32_t* previous = nullptr;
        for (const std::uint32_t& v : vertices) {
            if (previous) c.connectVertices(*previous, v);
            previous = &v;
        }
    }
    // A new wire vertex joined to every vertex given: a hub for one net.
    std::uint32_t hub(std::initializer_list<std::uint32_t> vertices) { return hub(ctx(), vertices); }
    static std::uint32_t hub(Context& c, std::initializer_list<std::uint32_t> vertices) {
        const std::uint32_t h = c.addVertex();
        for (const std::uint32_t v : vertices) c.connectVertices(v, h);
        return h;
    }

    // An inverter in `c`: components 0 Vcc, 1 Gnd, 2 Pmos (pin 1 on the supply, pin 2 on the output net),
    // 3 Nmos (pin 1 on ground, pin 2 on the output net), 4 Input on both gates, 5 Output on the output
    // net, when `c` starts empty. Returns the Output's pin vertex.
    std::uint32_t inverter(Context& c, core::Vec2 at = {}) {
        const std::uint32_t vcc = add(c, ComponentType::Vcc, at);
        const std::uint32_t gnd = add(c, ComponentType::Gnd, at + core::Vec2(0, 256));
        const std::uint32_t p = add(c, ComponentType::Pmos, at + core::Vec2(64, 64));
        const std::uint32_t n = add(c, ComponentType::Nmos, at + core::Vec2(64, 192));
        const std::uint32_t in = add(c, ComponentType::Input, at + core::Vec2(-64, 128));
        const std::uint32_t out = add(c, ComponentType::Output, at + core::Vec2(192, 128));
        chain(c, {pin(c, vcc, 0), pin(c, p, 1)});
        chain(c, {pin(c, gnd, 0), pin(c, n, 1)});
        chain(c, {pin(c, p, 2), pin(c, n, 2), pin(c, out, 0)});
        chain(c, {pin(c, p, 0), pin(c, n, 0), pin(c, in, 0)});
        return pin(c, out, 0);
    }
    std::uint32_t inverter() { return inverter(ctx()); }

    // A new group placement in the current context with a fresh definition and contents.
    struct Group {
        std::uint32_t component;
        std::uint32_t definition;
        Context* contents;
    };
    Group newGroup(const std::string& name, core::Vec2 pos = {}) {
        const std::uint32_t k = ctx().addComponent(ComponentType::Group, pos, 0, true);
        const editor::Component& c = ctx().components[k];
        doc->group_defs.at(c.group_index).name = name;
        return {k, c.group_index, doc->contexts.at(c.context_index).get()};
    }
    // Lays the definition's pins out from its contents and gives the placement its pin vertices.
    void rebuildPins(Context& in, std::uint32_t placement) {
        ASSERT_TRUE(doc->rebuildGroupIo(in, placement));
    }

    // The drawing saves to a text that another document loads without a repair and saves to the same
    // text again.
    void expectSavesAsItLoads() {
        const std::string saved = doc->documentText("");
        if (!reopened_) {
            reopened_ = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{},
                                                           &reopenedLog_);
        }
        reopenedLog_.lines.clear();
        ASSERT_NO_THROW(reopened_->fromJson(core::Json::parse(saved), ""));
        EXPECT_EQ(reopened_->documentText(""), saved);
        EXPECT_EQ(reopenedLog_.lines, std::vector<std::string>{}) << "nothing to repair";
    }

    docfix::Base base;
    RecordingLog log;
    std::unique_ptr<editor::Document> doc = base.open();

private:
    RecordingLog reopenedLog_;
    std::unique_ptr<editor::Document> reopened_; // made by the first expectSavesAsItLoads
};

// A drawing with a clipboard of its own, for the copy tests.
class ClipboardDrawing : public Drawing {
public:
    ClipboardDrawing() { doc->clipboard = &clip; }

    // Replaces the drawing with the text's and forgets what the log said while loading it.
    void open(const std::string& text) {
        doc->fromJson(core::Json::parse(text), "");
        log.lines.clear();
    }

    RecordingClipboard clip;
};

// --- The outside tools -----------------------------------------------------------------------------

// The full path of an executable found on PATH, or empty.
inline std::string findTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

struct ToolRun {
    int status = -1; // exit status; 128 + signal when killed; -1 when it could not start
    std::string out;
    std::string err;
};

// Runs the program with the arguments, its standard output and error collected in `folder`.
inline ToolRun runTool(const std::vector<std::string>& args, const std::filesystem::path& folder) {
    const std::string outFile = (folder / "tool.out").string();
    const std::string errFile = (folder / "tool.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ToolRun r;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = core::readFile(outFile);
    r.err = core::readFile(errFile);
    return r;
}

} // namespace verilog_test
