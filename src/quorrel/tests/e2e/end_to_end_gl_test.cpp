// The editor end to end, as a user drives it: real X events from xdotool on a fresh home folder. The
// script plays first in-process through runInteractive, whose frame hook reads the positions from the
// widgets, sends the events and records them; then the real binary replays the recorded commands,
// each step waiting for its outcome on screen or on disk.
#include "back_buffer.h"
#include "keep_mesa.h"

#include "chat_box.h"
#include "chrome_row.h"
#include "dock_host.h"
#include "editor.h"
#include "file_commands.h"
#include "interactive.h"
#include "main_menu_bar.h"
#include "message_dialog.h"
#include "settings_file.h"
#include "sim_panel.h"
#include "status_row.h"
#include "tools.h"
#include "wave_grid.h"
#include "wyui/combo_box.h"
#include "wyui/menu.h"
#include "wyui/menu_bar.h"
#include "wyui/menu_popup.h"

#include "core/files.h"
#include "core/i18n.h"
#include "core/image.h"
#include "editor/document.h"
#include "platform/window.h"
#include "uikit/wyui_runtime.h"
#include "wyui/file_dialog.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"

#include "gl_test/harness.h"
#include "quorrel_test/editor_driver.h"
#include "test_support/file_size_limit.h"

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs one user script against the editor twice. In InProcess, stages wait for a condition in the
// live widgets, send xdotool commands and record them; Binary starts the program and replay()
// plays the recorded file, so InProcess has to run first. Both use the same work folder, since the
// example's path is typed into the script. Pixels come from the back buffer in one run and from an
// xwd dump in the other. The remaining tests cover quitting, odd settings, failures, focus modes,
// dropped images and a language change.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using e2e::readBackBuffer;
using e2e::regionHolds;

const std::string kSourceDir = QUORREL_SOURCE_DIR;
const std::string kWorkDir = QUORREL_E2E_DIR; // shared by both runs
// A copy the runs may save over; freshExample() puts the shipped drawing back before each run of
// the script.
const std::string kExample = kWorkDir + "/work/inverter.json";
// The UI scale a first start stores on the test display, whose monitor has a content scale of 1.
constexpr float kFirstStartScale = 1.0f;
// Written at the end of InProcess and read by replay(), which fails when it is not there.
const std::string kScript = kWorkDir + "/commands.txt";

// The panel background of the theme (hex 23 26 29) under the menu row.
constexpr std::uint32_t kMenuRowColour = gltest::rgba(35, 38, 41);
// The wave view's input waves.
constexpr std::uint32_t kInputWaveColour = gltest::rgba(255, 176, 64);

// Wraps the text in single quotes. A quote inside closes the string, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command and returns its standard output; the exit status goes to `status`.
std::string capture(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    // Without a pipe the result is empty and the status is left as the caller set it.
    if (pipe == nullptr) return output;
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int rc = ::pclose(pipe);
    // A shell ended by a signal has no exit status and gives -1.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

// Turns a title into an anchored pattern for xdotool, whose --name takes a regular expression.
// "*inverter.json - Quorrel" becomes "^\*inverter\.json - Quorrel$". Without the anchors, the
// title of the saved drawing would also match the starred title of the modified one.
std::string regexQuote(const std::string& text) {
    std::string out = "^";
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out + "$";
}

// ---- pictures -----------------------------------------------------------------------------------------

std::string shotPath(const std::string& run, int step) {
    // Step 3 of the InProcess run gives EndToEndGl.InProcess.3.png, so the pictures of the two
    // runs lie side by side.
    return gltest::screensDir() + "/EndToEndGl." + run + "." + std::to_string(step) + ".png";
}

// The screen as xwd writes it (ZPixmap, 24 or 32 bits a pixel, its masks and byte order), cut to the
// rectangle.
core::Image readXwd(const std::string& path, int left, int top, int width, int height, std::string& error) {
    const std::string data = core::readFile(path);
    // Reads the header's word number i, most significant byte first, which is how xwd writes its
    // header whatever the byte order of the pixels.
    const auto card = [&](std::size_t i) -> std::uint32_t {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + i * 4;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    };
    // The fixed part of an xwd header is 25 words of 4 bytes. On failure the comma expression sets
    // the error text and returns an empty image; callers have to look at the error.
    if (data.size() < 100) return error = "short xwd header", core::Image();
    const std::uint32_t headerSize = card(0), format = card(2), imageWidth = card(4), imageHeight = card(5),
                        byteOrder = card(7), bitsPerPixel = card(11), bytesPerLine = card(12),
                        redMask = card(14), greenMask = card(15), blueMask = card(16), colours = card(19);
    // Format 2 is ZPixmap, where the bits of a pixel lie together; the loop below relies on that
    // and on 3 or 4 whole bytes a pixel.
    if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return error = "unexpected xwd format " + std::to_string(format) + "/" + std::to_string(bitsPerPixel),
               core::Image();
    // The pixels follow the header and the colour table, whose entries take 12 bytes each. The
    // header size is read from the file because it includes the window name.
    const std::size_t start = headerSize + std::size_t{colours} * 12;
    // Proves that every row the header announces is in the data, so the pixel loop needs to check
    // just the picture's width and height.
    if (data.size() < start + std::size_t{bytesPerLine} * imageHeight)
        return error = "short xwd", core::Image();
    // Cuts one colour out of a pixel and scales it to 0 to 255. With mask 0x00ff0000 the pixel
    // 0x00232629 is shifted by 16, which gives 0x23 = 35; with a 5-bit mask 31 becomes 255.
    const auto channel = [](std::uint32_t value, std::uint32_t mask) -> int {
        // A mask without bits would keep the shift loop below from ending.
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        const std::uint32_t bits = mask >> shift;
        return static_cast<int>(((value >> shift) & bits) * 255 / bits);
    };
    core::Image image(core::SizeT<int>{width, height});
    const int bytes = static_cast<int>(bitsPerPixel / 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The unsigned cast turns a position left of or above the screen into a huge number,
            // so the one comparison below skips pixels off the screen on any side.
            const std::uint32_t sx = static_cast<std::uint32_t>(left + x),
                                sy = static_cast<std::uint32_t>(top + y);
            if (sx >= imageWidth || sy >= imageHeight) continue;
            const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + start +
                            std::size_t{sy} * bytesPerLine +
                            std::size_t{sx} * static_cast<std::size_t>(bytes);
            // Puts the bytes together by the dump's byte order. For order 0 the lowest byte comes
            // first: 29 26 23 00 (hex) becomes 0x00232629. Otherwise the index runs backwards.
            std::uint32_t value = 0;
            for (int b = 0; b < bytes; ++b)
                value |= std::uint32_t(p[byteOrder == 0 ? b : bytes - 1 - b]) << (8 * b);
            image.setPixel(
                x, y,
                gltest::rgba(channel(value, redMask), channel(value, greenMask), channel(value, blueMask)));
        }
    return image;
}

// ---- the script --------------------------------------------------------------------------------------
// One line each: "do ARGS" (xdotool ARGS, {W} the window), "pause MS", "title TEXT" (wait for the
// window title), "shot STEP [X Y W H]" (a picture; the rectangle must show an input wave), "end".
class Recorder {
public:
    // Records the command with {W} still in it, then runs it with the real window id. The id
    // differs from run to run, so the script must keep the placeholder.
    void run(const std::string& args) {
        lines.push_back("do " + args);
        std::string command = args;
        for (std::size_t at = command.find("{W}"); at != std::string::npos; at = command.find("{W}"))
            command.replace(at, 3, window);
        int status = 0;
        // Standard error is joined in, so a failing xdotool shows its own message in the test
        // report.
        const std::string output = capture("xdotool " + command + " 2>&1", &status);
        // A failed command is reported but does not stop the script; the next stage whose
        // condition does not come true will.
        if (status != 0) ADD_FAILURE() << "xdotool " << command << ": " << output;
    }
    // Adds a line without doing anything now. Pauses and title waits are for the replay; the
    // in-process run waits through its stages instead.
    void note(const std::string& line) { lines.push_back(line); }
    void save() const {
        std::ofstream out(kScript);
        for (const std::string& line : lines) out << line << "\n";
    }
    std::vector<std::string> lines;
    // Has to be set before the first command with {W}: by the first stage in-process, by the first
    // title line in a replay.
    std::string window;
};

std::string point(int x, int y) {
    return std::to_string(x) + " " + std::to_string(y);
}
// The middle of a widget in window coordinates: at (10, 30) with size 28 × 20 it is "24 40". The
// widget must have been laid out, which is why many stages wait for a size above zero.
std::string centreOf(const wy::ui::Widget& w) {
    return point(w.pos.x + w.size.width / 2, w.pos.y + w.size.height / 2);
}

// Looks for the widget among the root's items by address. A pointer to a dialog or popup alone
// does not tell whether it is on screen; a null pointer counts as not shown.
bool overlayShown(InteractiveApp& app, const wy::ui::Widget* widget) {
    if (widget == nullptr) return false;
    for (const auto& item : app.runtime->uiRoot().items)
        if (item.widget.get() == widget) return true;
    return false;
}

// A stage waits until `ready` holds (at least a few frames after the last one acted), then acts.
struct Stage {
    // Asked once a frame until it holds, so it should only look and change nothing.
    std::function<bool(InteractiveApp&)> ready;
    // Runs once, inside the frame hook. An ASSERT in it leaves this function alone; the script
    // still goes on to the next stage.
    std::function<void(InteractiveApp&)> act;
};

// Steps through the stages from the frame hook, at most one in a frame. It has to outlive the run,
// because the hook and the stages hold references to it and its recorder.
class InProcessScript {
public:
    std::vector<Stage> stages;
    Recorder recorder;
    std::size_t next = 0;
    long frame = 0;
    // The first frame in which the next stage may be asked again.
    long readyFrom = 0;
    // Counted from the construction of the script, so the start of the program is part of the time
    // limit.
    Clock::time_point started = Clock::now();
    bool timedOut = false;

    void hook(InteractiveApp& app) {
        ++frame;
        // A condition that never holds would keep the program's loop running for ever. After 150
        // seconds the hook reports the stage once and closes the window, with the quit already
        // confirmed so that the question about unsaved changes cannot hold it open.
        if (!timedOut && Clock::now() - started > std::chrono::seconds(150)) {
            timedOut = true;
            ADD_FAILURE() << "the script stopped at stage " << next << " of " << stages.size();
            app.quitConfirmed = true;
            app.window->requestClose();
        }
        if (timedOut || next >= stages.size() || frame < readyFrom) return;
        if (!stages[next].ready(app)) return;
        // The index moves on before the action runs, so a stage that throws is not run a second
        // time.
        stages[next++].act(app);
        // Leaves the program a few frames to take in the events: after acting in frame 10, the
        // next stage is asked from frame 13 on.
        readyFrom = frame + 3;
    }
};

bool discardAsked(InteractiveApp& app) {
    // Shown is not enough: the buttons must have a size too, since the next action clicks in the
    // middle of one.
    const auto& question = app.fileCommands->confirmation;
    return question && overlayShown(app, question.get()) && question->cancelButton &&
           question->cancelButton->size.width > 0;
}

// Two points of the canvas, at `height` of its height, whose drawing points lie away from every vertex
// of the drawing, in window coordinates.
std::pair<wy::Pos, wy::Pos> emptyGround(InteractiveApp& app, float height) {
    const wy::Rect canvas = app.dockHost->canvasRect();
    const editor::Editor& ed = *app.editor;
    // Tells whether a window point is clear of the drawing. A vertex is in the way when it lies
    // within 40 pixels both across and down.
    const auto farFromDrawing = [&](int x, int y) {
        for (const auto& v : ed.current->vertices) {
            // Vertices without a valid index are skipped and do not block a place.
            if (v._index == InvalidIndex) continue;
            // From drawing to window coordinates: add the view's offset, then multiply by the
            // zoom. A vertex at 100 with an offset of 20 and zoom 2 lands at 240.
            const float sx = (v.pos.x + ed.pos.x) * ed.zoom, sy = (v.pos.y + ed.pos.y) * ed.zoom;
            if (std::abs(sx - static_cast<float>(x)) < 40.0f && std::abs(sy - static_cast<float>(y)) < 40.0f)
                return false;
        }
        return true;
    };
    const int y = canvas.y + static_cast<int>(static_cast<float>(canvas.height) * height);
    // Tries three starting places across the canvas. On a canvas 900 wide the first goes from 495
    // to 645; the middle is tested too, because the drag passes through it.
    for (float left : {0.55f, 0.35f, 0.75f}) {
        const int x1 = canvas.x + static_cast<int>(static_cast<float>(canvas.width) * left);
        const int x2 = x1 + canvas.width / 6;
        if (farFromDrawing(x1, y) && farFromDrawing(x2, y) && farFromDrawing((x1 + x2) / 2, y))
            return {{x1, y}, {x2, y}};
    }
    // The empty result makes the wire start and end at (0, 0); the failure reported here is the
    // one to read first.
    ADD_FAILURE() << "no empty ground on the canvas";
    return {};
}

void addWire(InProcessScript& script, float height) {
    // Shared because the first stage fills in the points and the later ones use them, all after
    // addWire() has returned. The points cannot be worked out here, as the canvas has no position
    // yet.
    auto points = std::make_shared<std::pair<wy::Pos, wy::Pos>>();
    Recorder& rec = script.recorder;
    // Waits for the wire tool, which the caller selects beforehand with the W key.
    script.stages.push_back({[](InteractiveApp& app) {
                                 return app.editor->currentTool &&
                                        app.editor->currentTool->kind() == editor::ToolKind::Wire;
                             },
                             [&rec, points, height](InteractiveApp& app) {
                                 *points = emptyGround(app, height);
                                 rec.run("mousemove --window {W} " + point(points->first.x, points->first.y));
                                 rec.note("pause 300");
                                 // Press, two moves and release are stages of their own, so that
                                 // the program sees each of them in a different frame and takes
                                 // them as a drag.
                                 rec.run("mousedown 1");
                                 rec.note("pause 500");
                             }});
    script.stages.push_back({[](InteractiveApp&) { return true; },
                             [&rec, points](InteractiveApp&) {
                                 // Halfway along the wire, so the drag has a position between its
                                 // two ends.
                                 const int midX = (points->first.x + points->second.x) / 2;
                                 rec.run("mousemove --window {W} " + point(midX, points->first.y));
                                 rec.note("pause 300");
                             }});
    script.stages.push_back({[](InteractiveApp&) { return true; },
                             [&rec, points](InteractiveApp&) {
                                 rec.run("mousemove --window {W} " +
                                         point(points->second.x, points->second.y));
                                 rec.note("pause 300");
                             }});
    script.stages.push_back({[](InteractiveApp&) { return true; },
                             [&rec](InteractiveApp&) {
                                 rec.run("mouseup 1");
                                 // The star marks unsaved changes. The replay waits for it here as
                                 // proof that the wire arrived.
                                 rec.note("title *inverter.json - Quorrel");
                             }});
}

// A key pressed while Control is held: the program polls the held keys once a frame, so Control goes
// down and up in frames of its own.
void addControlKey(InProcessScript& script, const std::string& key) {
    Recorder& rec = script.recorder;
    // One stage for each of the three events. Recorded pauses of 400 ms keep them as far apart in
    // the replay, where no frames can be counted.
    for (const std::string& args : {std::string("keydown ctrl"), "key " + key, std::string("keyup ctrl")})
        script.stages.push_back({[](InteractiveApp&) { return true; },
                                 [&rec, args](InteractiveApp&) {
                                     // The lambda holds its own copy of the arguments, since it
                                     // runs long after the loop has ended.
                                     rec.run(args);
                                     rec.note("pause 400");
                                 }});
}

// The File menu's entry with the catalog text of `key`: the title clicked, then the entry in the open
// menu.
void addFileMenuEntry(InProcessScript& script, const std::string& key) {
    Recorder& rec = script.recorder;
    script.stages.push_back({[](InteractiveApp&) { return true; },
                             [&rec](InteractiveApp& app) {
                                 // The position is read when the stage runs, from the laid-out
                                 // menu bar, and goes into the script as plain numbers. The replay
                                 // thus relies on the window having the same size and layout.
                                 const wy::ui::MenuBar& bar = *app.menuBar->leftBar;
                                 ASSERT_FALSE(bar.titleRects.empty());
                                 const wy::Rect& title = bar.titleRects[0]; // File
                                 rec.run("mousemove --window {W} " +
                                         point(title.x + title.width / 2, title.y + title.height / 2));
                                 rec.run("click 1");
                                 rec.note("pause 1000");
                             }});
    // The popup is held weakly by the menu, so it can be gone; it must be on screen and have a
    // height before an entry's position means anything.
    script.stages.push_back({[](InteractiveApp& app) {
                                 const auto popup = app.menuBar->leftBar->menus.at(0)->shownPopup.lock();
                                 return popup && overlayShown(app, popup.get()) && popup->size.height > 0;
                             },
                             [&rec, key](InteractiveApp& app) {
                                 const auto popup = app.menuBar->leftBar->menus.at(0)->shownPopup.lock();
                                 // Looks the entry up by its text in the catalog and not by a
                                 // fixed number, so entries can be moved in the menu without
                                 // changing the script.
                                 const std::string text = core::I18n::instance().lookup(key);
                                 int index = -1;
                                 for (int i = 0; i < popup->itemCount(); ++i)
                                     if (popup->item(i)->text == text) index = i;
                                 ASSERT_GE(index, 0) << "no entry " << text;
                                 const int y =
                                     static_cast<int>(popup->itemTop(index)) + popup->itemHeight / 2;
                                 const int x = popup->pos.x + popup->size.width / 2;
                                 // Asks the popup itself which entry lies under the point, so a
                                 // wrong position fails here and does not click a neighbour.
                                 ASSERT_EQ(popup->itemAt({x, y}), index);
                                 rec.run("mousemove --window {W} " + point(x, y));
                                 rec.note("pause 300");
                                 rec.run("click 1");
                                 rec.note("pause 1500");
                             }});
}

// File -> Open up to the picker.
void addOpenPicker(InProcessScript& script) {
    // Ends with the click on the entry; the caller's next stage has to wait until the picker is
    // laid out.
    addFileMenuEntry(script, "file.open");
}

// The mode selector's mode: the selector clicked, then the mode's row of its list.
void addModeChoice(InProcessScript& script, int mode) {
    // Mode 0 is editing and mode 1 simulating. The caller waits for the change itself in its next
    // stage.
    Recorder& rec = script.recorder;
    script.stages.push_back({[](InteractiveApp&) { return true; },
                             [&rec](InteractiveApp& app) {
                                 rec.run("mousemove --window {W} " + centreOf(*app.menuBar->modeSelector));
                                 rec.run("click 1");
                                 rec.note("pause 1000");
                             }});
    script.stages.push_back({[](InteractiveApp& app) {
                                 const auto list = app.menuBar->modeSelector->popup();
                                 return list && list->size.height > 0;
                             },
                             [&rec, mode](InteractiveApp& app) {
                                 const auto list = app.menuBar->modeSelector->popup();
                                 const int x = list->pos.x + list->size.width / 2;
                                 // The rows start 2 pixels below the list's top. For a list at 40
                                 // with rows of 24, mode 1 gives 40 + 2 + 24 + 12 = 78, the middle
                                 // of the second row. The check below asks the list whether that
                                 // holds.
                                 const int y =
                                     list->pos.y + 2 + mode * list->itemHeight + list->itemHeight / 2;
                                 ASSERT_EQ(list->rowAt({x, y}), mode);
                                 rec.run("mousemove --window {W} " + point(x, y));
                                 rec.note("pause 300");
                                 rec.run("click 1");
                                 rec.note("pause 1500");
                             }});
}

// File -> Quit, up to the question.
void addQuit(InProcessScript& script) {
    // The question about unsaved changes is left to the caller, who waits with discardAsked() and
    // chooses the answer.
    addFileMenuEntry(script, "file.quit");
}

// ---- the fixture --------------------------------------------------------------------------------------

class EndToEndGl : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(kWorkDir + "/work");
        fs::create_directories(gltest::screensDir());
        // The same working folder that startProgram() gives the real program, so both runs find
        // their files alike.
        ASSERT_EQ(::chdir(kSourceDir.c_str()), 0);
        // Remembered so that a file which was there before the test is not blamed on the program.
        iniBefore = fs::exists(kImGuiIni);
    }
    // The program runs in the source folder, as from its installation: it must leave no file there.
    void TearDown() override {
        if (!iniBefore) {
            EXPECT_FALSE(fs::exists(kImGuiIni)) << "Dear ImGui's window memory was written";
        }
    }
    // A fresh home folder for the run, set as HOME.
    static std::string freshHome(const std::string& name) {
        // Makes an empty folder and returns its path. It becomes HOME through setenv for a run in
        // this process and through the child's environment in startProgram().
        const std::string home = kWorkDir + "/" + name;
        fs::remove_all(home);
        fs::create_directories(home);
        return home;
    }
    static void freshExample() {
        // Removed first because copy_file fails on a target that exists; an earlier run may have
        // saved its wire there.
        fs::remove(kExample);
        fs::copy_file(kSourceDir + "/examples/inverter.json", kExample);
    }
    // A first start takes its UI scale from the monitor: 1 on the test display (96 dpi, no Xft.dpi);
    // the default window fits its 1280 × 1024 screen.
    static std::string defaultSettingsText() {
        // The expected text comes from the program's own writer, so a new setting changes both
        // sides and needs no edit here.
        AppSettings firstStart;
        firstStart.ui_scale = kFirstStartScale;
        return settingsText(firstStart);
    }

    const std::string kImGuiIni = kSourceDir + "/imgui.ini";
    bool iniBefore = false;
};

// The config.json of a finished run: the layouts' version, the saved scale kept, the example first
// among the recent files, its folder remembered, the language.
void checkFinalSettings(const std::string& home) {
    const std::string text = core::readFile(home + "/.morl_tracing/config.json");
    EXPECT_NE(text.find("\"dock_layout_version\":1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"ui_scale\":1,"), std::string::npos) << text;
    const std::size_t recent = text.find("\"recent_files\":[");
    ASSERT_NE(recent, std::string::npos) << text;
    // The searched text is 16 characters long, so this starts right behind the bracket and skips
    // line breaks and blanks before the first entry.
    const std::size_t first = text.find_first_not_of(" \n", recent + 16);
    // The length includes both quotes, so a longer path that merely begins with the example's does
    // not pass.
    EXPECT_EQ(text.compare(first, kExample.size() + 2, "\"" + kExample + "\""), 0) << text;
    EXPECT_NE(text.find("\"dir_circuit\":\"" + kWorkDir + "/work\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"language\":\"en\""), std::string::npos) << text;
}

// The saved example opens in a fresh document with one segment more than the shipped one.
void checkSavedDrawing() {
    // Loads a file into an editor of its own and counts its segments, independently of the editor
    // under test.
    const auto segments = [](const std::string& path) {
        quorrel_test::EditorDriver driver;
        driver.ed().load(path);
        return driver.ed().current->countSegments();
    };
    // Two wires are drawn but just one is saved: the second is discarded on quitting.
    EXPECT_EQ(segments(kExample), segments(kSourceDir + "/examples/inverter.json") + 1);
}

// Plays the whole script in this process, where it can look into the widgets, and writes down what
// it did. The stages are put together first and run inside runInteractive() through the frame
// hook.
TEST_F(EndToEndGl, InProcess) {
    e2e::keepMesaLoaded();
    const std::string home = freshHome("home-inprocess");
    // Must be set before the editor starts, as settings and the language go below this home
    // folder.
    ASSERT_EQ(::setenv("HOME", home.c_str(), 1), 0);
    freshExample();

    InProcessScript script;
    Recorder& rec = script.recorder;
    const auto title = [](const std::string& text) {
        return [text](InteractiveApp& app) { return app.lastTitle == text; };
    };
    const auto shot = [&rec](int step, InteractiveApp& app) {
        // Works only from within a frame hook, while the back buffer still holds the frame just
        // drawn.
        const core::Image image =
            readBackBuffer(app.window->framebufferWidth(), app.window->framebufferHeight());
        EXPECT_TRUE(image.savePng(shotPath("InProcess", step)));
        // A point in the corner must show the menu row; a black or empty picture fails here.
        EXPECT_TRUE(gltest::pixelNear(image, 1, 1, kMenuRowColour, 2)) << "step " << step;
        rec.note("shot " + std::to_string(step));
        return image;
    };
    const auto consoleHas = [](InteractiveApp& app, const std::string& text) {
        for (const auto& line : app.transcript->lines())
            if (line.text == text) return true;
        return false;
    };

    // 1. The start.
    script.stages.push_back(
        {title("untitled - Quorrel"), [&](InteractiveApp& app) {
             // Checked in the first stage, before any action could change a setting: the first
             // start must already have written its defaults.
             EXPECT_EQ(core::readFile(home + "/.morl_tracing/config.json"), defaultSettingsText());
             // Finds this window by its full title and keeps the id for {W}. The loop below takes
             // off the line break, which would otherwise split the commands.
             rec.window = capture("xdotool search --sync --name " +
                                  shellQuote(regexQuote("untitled - Quorrel")) + " | head -1");
             while (!rec.window.empty() && rec.window.back() == '\n') rec.window.pop_back();
             ASSERT_FALSE(rec.window.empty());
             rec.note("title untitled - Quorrel");
             shot(1, app);
             // Key events go to the window with the focus, so this comes before the first key.
             rec.run("windowfocus {W}");
             rec.run("mousemove --window {W} 600 400");
         }});
    // 2. Open the copy through the picker's path field.
    addOpenPicker(script);
    script.stages.push_back({[](InteractiveApp& app) {
                                 const auto& picker = app.fileCommands->picker;
                                 return picker && overlayShown(app, picker.get()) && picker->pathEdit &&
                                        picker->pathEdit->size.width > 0;
                             },
                             [&](InteractiveApp& app) {
                                 rec.run("mousemove --window {W} " +
                                         centreOf(*app.fileCommands->picker->pathEdit));
                                 rec.run("click 1");
                                 // Selects what the path field already holds, so the typed path
                                 // replaces it.
                                 rec.run("key ctrl+a");
                                 rec.run("type --delay 20 " + shellQuote(kExample));
                                 rec.run("key Return");
                                 rec.note("title inverter.json - Quorrel");
                             }});
    script.stages.push_back({title("inverter.json - Quorrel"), [&](InteractiveApp& app) {
                                 EXPECT_TRUE(consoleHas(app, "opened " + kExample));
                                 shot(2, app);
                                 // Selects the wire tool, which the first stage of addWire() waits
                                 // for.
                                 rec.run("key w");
                                 rec.note("pause 800");
                             }});
    // 3. A wire over empty ground.
    addWire(script, 0.80f);
    script.stages.push_back({title("*inverter.json - Quorrel"), [&](InteractiveApp& app) { shot(3, app); }});
    // 4. Simulate: the truth table of the analyzer, then Run.
    addModeChoice(script, 1);
    // Waits for the mode as well as for the analyzer panel and its button: after the mode changes,
    // the button has no place to click until it is laid out.
    script.stages.push_back(
        {[](InteractiveApp& app) {
             const auto& button = app.simPanel->truthTableButton;
             return app.editor->simulationMode == 1 &&
                    app.dockHost->isPanelShown(app.simPanel->analyzerDock.get()) && button->size.width > 0;
         },
         [&](InteractiveApp& app) {
             rec.run("mousemove --window {W} " + centreOf(*app.simPanel->truthTableButton));
             rec.run("click 1");
             rec.note("pause 1000");
         }});
    // An inverter has one input, so its truth table takes two steps. The table must be filled
    // before Run is clicked.
    script.stages.push_back({[](InteractiveApp& app) { return app.simPanel->table.steps == 2; },
                             [&](InteractiveApp& app) {
                                 rec.run("mousemove --window {W} " + centreOf(*app.simPanel->runButton));
                                 rec.run("click 1");
                                 rec.note("pause 1500");
                             }});
    script.stages.push_back({[](InteractiveApp& app) {
                                 return !app.simPanel->statusLabels.empty() &&
                                        app.simPanel->statusLabels[0]->text == core::tr("sim.ran_steps", "2");
                             },
                             [&](InteractiveApp& app) {
                                 const morl::SignalTable& table = app.simPanel->table;
                                 // The output is the opposite of the input: 1 in the first step, 0
                                 // in the second.
                                 EXPECT_EQ(table.output(0, 0), 1);
                                 EXPECT_EQ(table.output(1, 0), 0);
                                 const wy::ui::Widget& waves = *app.simPanel->waveGrid;
                                 const core::Image image = shot(4, app);
                                 EXPECT_TRUE(regionHolds(image, waves.pos.x, waves.pos.y, waves.size.width,
                                                         waves.size.height, kInputWaveColour, 2));
                                 // Adds the wave view's rectangle to the line shot() has just
                                 // recorded, giving "shot 4 X Y W H". Nothing may be recorded in
                                 // between, or the numbers would land on another line.
                                 rec.lines.back() += " " + std::to_string(waves.pos.x) + " " +
                                                     std::to_string(waves.pos.y) + " " +
                                                     std::to_string(waves.size.width) + " " +
                                                     std::to_string(waves.size.height);
                             }});
    addControlKey(script, "s");
    // Recorded after Control is up again: the replay then waits for the title to lose its star,
    // which tells that the file was saved.
    script.stages.push_back({[](InteractiveApp&) { return true; },
                             [&](InteractiveApp&) { rec.note("title inverter.json - Quorrel"); }});
    // 5. Saved.
    script.stages.push_back({title("inverter.json - Quorrel"), [&](InteractiveApp& app) {
                                 shot(5, app);
                                 checkSavedDrawing();
                             }});
    // 6. Back to editing, another wire, then quit: cancelled once, accepted after Ctrl+Q.
    addModeChoice(script, 0);
    script.stages.push_back({[](InteractiveApp& app) { return app.editor->simulationMode == 0; },
                             [&](InteractiveApp&) {
                                 rec.run("key w");
                                 rec.note("pause 800");
                             }});
    // Lower on the canvas than the first wire at 0.80; emptyGround() counts the vertices of that
    // wire as drawing to keep clear of.
    addWire(script, 0.90f);
    std::string savedText;
    // Reads the file while the second wire is drawn but not saved. Both the cancelled and the
    // accepted quit must leave the file with this text.
    script.stages.push_back(
        {title("*inverter.json - Quorrel"), [&](InteractiveApp&) { savedText = core::readFile(kExample); }});
    addQuit(script);
    script.stages.push_back({discardAsked, [&](InteractiveApp& app) {
                                 rec.run("mousemove --window {W} " +
                                         centreOf(*app.fileCommands->confirmation->cancelButton));
                                 rec.run("click 1");
                                 rec.note("pause 1000");
                             }});
    // After cancelling, the title, the modified state and the file must be as before the question.
    script.stages.push_back({[](InteractiveApp& app) { return !discardAsked(app); },
                             [&](InteractiveApp& app) {
                                 EXPECT_EQ(app.lastTitle, "*inverter.json - Quorrel");
                                 EXPECT_TRUE(app.editor->isModified());
                                 EXPECT_EQ(core::readFile(kExample), savedText);
                                 shot(6, app);
                             }});
    addControlKey(script, "q");
    // Accepting closes the program, so this is the last stage; in the replay the program's exit is
    // waited for after the script has ended.
    script.stages.push_back({discardAsked, [&](InteractiveApp& app) {
                                 rec.run("mousemove --window {W} " +
                                         centreOf(*app.fileCommands->confirmation->acceptButton));
                                 rec.run("click 1");
                             }});
    InteractiveHooks hooks;
    std::ostringstream out;
    std::ostringstream err;
    hooks.out = &out;
    hooks.err = &err;
    hooks.frameHooks.push_back([&](InteractiveApp& app) { script.hook(app); });

    CommandLineOptions options;
    // The counterpart of the --dpi 1 given to the real program, so both runs print the same lines
    // and leave the same settings.
    options.scaleGiven = true;
    options.scale = 1.0f;
    EXPECT_EQ(runInteractive(options, "quorrel", hooks), 0);
    EXPECT_EQ(out.str(), home + "/.morl_tracing/\nUI scale: 1 (this run only; config.json keeps 1)\n");
    EXPECT_EQ(err.str(), "");
    // Catches a run that ended early, for example by a window closed before the last stage.
    EXPECT_EQ(script.next, script.stages.size());
    rec.note("end");
    rec.save();
    checkFinalSettings(home);
    EXPECT_EQ(core::readFile(kExample), savedText) << "quitting without saving keeps the file";
}

// ---- the program replays the script ----------------------------------------------------------------

struct Child {
    // Stays -1 when the program could not be started, which the tests check before they go on.
    pid_t pid = -1;
    std::string out, err; // the files of its standard output and error
};

Child startProgram(const std::string& home, const std::vector<std::string>& args) {
    Child child;
    child.out = home + "/stdout";
    child.err = home + "/stderr";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Entries that are set anew below are left out, because with two entries of one name it
        // would not be certain which one counts.
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0 ||
            entry.rfind("LD_PRELOAD=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    // Options already in force are kept and the new one is added behind a colon: a=1 becomes
    // a=1:verify_asan_link_order=0.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back("HOME=" + home);
    // The preloaded library comes before the sanitizer's runtime.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
    env.push_back(std::string("LD_PRELOAD=") + QUORREL_KEEP_MESA);
    // The pointers refer into the strings of env, so they are taken only after the last string has
    // been added; a growing vector could move them.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{"quorrel"};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files and not to pipes: nobody has to read while the program runs, and it
    // cannot block on a full pipe.
    posix_spawn_file_actions_addopen(&actions, 1, child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Sets the folder for the child alone; the test keeps its own working folder.
    posix_spawn_file_actions_addchdir_np(&actions, kSourceDir.c_str());
    if (posix_spawn(&child.pid, QUORREL_EXE, &actions, nullptr, argv.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The exit status, or -1 when the program was still running after the timeout (it is killed then).
int waitForExit(Child& child, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
        // An end by a signal is reported as a shell does, 128 plus its number: signal 11 gives
        // 139. It can therefore not be taken for a normal exit with 0.
        if (done == child.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // After the kill the child is waited for without a time limit, so that it does not stay
        // behind as a zombie.
        if (Clock::now() > deadline) {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The window with that exact title, waited for; empty after the timeout.
std::string waitForTitle(const std::string& title) {
    // With --sync xdotool waits until a window matches, and timeout ends it after 60 seconds. An
    // empty result then tells the caller that the title never came.
    std::string id = capture("timeout 60 xdotool search --sync --name " + shellQuote(regexQuote(title)) +
                             " 2>/dev/null | head -1");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

// Ctrl+Q with Control held over a few frames.
void pressControlQ(const std::string& window) {
    // The focus comes first, then the mouse over the canvas, then the three key events; 400 ms
    // between them lets the program poll Control as held when Q arrives.
    for (const std::string& args :
         {"windowfocus " + window, "mousemove --window " + window + " 600 400", std::string("keydown ctrl"),
          std::string("key q"), std::string("keyup ctrl")}) {
        capture("xdotool " + args);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
}

// Plays the recorded script against the running program; failures are reported as they come.
void replay(const std::string& home) {
    std::ifstream in(kScript);
    ASSERT_TRUE(in) << "no recorded script at " << kScript << ": the in-process run records it";
    // Used for its run() and its window id; the lines it collects are not saved, so the script
    // file stays as it is.
    Recorder rec;
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first blank alone: "do key ctrl+a" becomes the verb do and the rest "key
        // ctrl+a", which keeps its own blanks.
        const std::size_t blank = line.find(' ');
        const std::string verb = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (verb == "do") {
            rec.run(rest);
        } else if (verb == "pause") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
        } else if (verb == "title") {
            const std::string id = waitForTitle(rest);
            ASSERT_FALSE(id.empty()) << "the title never became " << rest;
            // The first title line names the window for the {W} of the commands after it. Later
            // titles belong to the same window, so the id is kept.
            if (rec.window.empty()) rec.window = id;
        } else if (verb == "shot") {
            std::istringstream fields(rest);
            int step = 0;
            fields >> step;
            // A frame or two for the outcome to be drawn.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            const std::string dump = home + "/screen.xwd";
            int status = 0;
            capture("xwd -root -silent -out " + shellQuote(dump), &status);
            ASSERT_EQ(status, 0) << "xwd failed";
            // Prints lines such as WIDTH=1280, which the loop below picks apart by their
            // beginnings. The dump shows the whole screen, so the window's place is needed to cut
            // it out.
            std::istringstream geometry(
                capture("xdotool getwindowgeometry --shell " + rec.window + " 2>/dev/null"));
            int x = 0, y = 0, width = 0, height = 0;
            for (std::string g; std::getline(geometry, g);) {
                if (g.rfind("X=", 0) == 0) x = std::stoi(g.substr(2));
                if (g.rfind("Y=", 0) == 0) y = std::stoi(g.substr(2));
                if (g.rfind("WIDTH=", 0) == 0) width = std::stoi(g.substr(6));
                if (g.rfind("HEIGHT=", 0) == 0) height = std::stoi(g.substr(7));
            }
            // A width of 0 means that no geometry came back, for instance because the window was
            // gone.
            ASSERT_GT(width, 0);
            std::string error;
            const core::Image image = readXwd(dump, x, y, width, height, error);
            ASSERT_TRUE(error.empty()) << error;
            EXPECT_TRUE(image.savePng(shotPath("Binary", step)));
            EXPECT_TRUE(gltest::pixelNear(image, 1, 1, kMenuRowColour, 2)) << "step " << step;
            int wx = 0, wy = 0, ww = 0, wh = 0;
            // Four more numbers stand on step 4's line alone; for the other steps the reading
            // fails and the wave check is left out. They count from the window's corner, as the
            // cut picture does.
            if (fields >> wx >> wy >> ww >> wh) {
                EXPECT_TRUE(regionHolds(image, wx, wy, ww, wh, kInputWaveColour, 2)) << "step " << step;
            }
        } else if (verb == "end") {
            break;
        } else {
            // Goes on after an unknown line, so that a script from a changed recorder shows each
            // line it cannot play.
            ADD_FAILURE() << "unknown script line " << line;
        }
    }
}

// Starts the built program on its own fresh home folder and example, replays the recorded script,
// and asks for the same output, settings and drawing as InProcess.
TEST_F(EndToEndGl, Binary) {
    const std::string home = freshHome("home-binary");
    freshExample();
    Child child = startProgram(home, {"--dpi", "1"});
    ASSERT_GT(child.pid, 0);
    replay(home);
    const int status = waitForExit(child, 60);
    EXPECT_EQ(status, 0);
    const std::string err = core::readFile(child.err);
    // A sanitizer report in the error output fails the test even when the exit status is 0.
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(core::readFile(child.out),
              home + "/.morl_tracing/\nUI scale: 1 (this run only; config.json keeps 1)\n");
    checkFinalSettings(home);
    checkSavedDrawing();

    // Started again and closed at once: config.json is not touched.
    const std::string config = home + "/.morl_tracing/config.json";
    const std::string before = core::readFile(config);
    struct stat was {};
    ASSERT_EQ(::stat(config.c_str(), &was), 0);
    // Lets the clock move on, so that a file written again would get another time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Child again = startProgram(home, {"--dpi", "1"});
    const std::string id = waitForTitle("untitled - Quorrel");
    ASSERT_FALSE(id.empty());
    // The drawing is untouched, so no question comes up and Ctrl+Q ends the program directly.
    pressControlQ(id);
    EXPECT_EQ(waitForExit(again, 60), 0);
    struct stat is {};
    ASSERT_EQ(::stat(config.c_str(), &is), 0);
    EXPECT_EQ(core::readFile(config), before);
    // The text alone would not show a rewrite with equal content; the unchanged time of writing
    // does, down to the nanoseconds.
    EXPECT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
}

// Ctrl+Q typed in one go, both keys down and up again before a frame runs, quits every time: the
// press carries its modifiers, so the frame that reads it needs no Control still held.
TEST_F(EndToEndGl, AQuickControlQQuits) {
    const std::string home = freshHome("home-quick-quit");
    // Three starts in a row, since a chord lost between two frames would not have to fail the
    // first time.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Child child = startProgram(home, {"--dpi", "1"});
        ASSERT_GT(child.pid, 0);
        const std::string id = waitForTitle("untitled - Quorrel");
        ASSERT_FALSE(id.empty()) << "the editor opens";
        capture("xdotool windowfocus --sync " + id);
        capture("xdotool mousemove --window " + id + " 600 400");
        // A few frames, so that the window has the focus when the chord comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // All four key events come without a pause, unlike in pressControlQ(), which holds Control
        // over several frames.
        capture("xdotool key --delay 0 ctrl+q");
        EXPECT_EQ(waitForExit(child, 30), 0);
    }
}

TEST_F(EndToEndGl, BinaryWithMalformedSettings) {
    const std::string home = freshHome("home-malformed");
    fs::create_directories(home + "/.morl_tracing");
    const std::string config = home + "/.morl_tracing/config.json";
    // Not valid JSON: a double comma, and a name without a value.
    const std::string broken = "{\"ui_scale\": 2,, \"win_wid\": }\n";
    { std::ofstream(config) << broken; }
    Child child = startProgram(home, {"--dpi", "1"});
    const std::string id = waitForTitle("untitled - Quorrel");
    ASSERT_FALSE(id.empty()) << "the editor opens";
    pressControlQ(id);
    EXPECT_EQ(waitForExit(child, 60), 0);
    const std::string err = core::readFile(child.err);
    EXPECT_EQ(err.rfind("editor: ", 0), 0u) << err;
    // Exactly one line break: the broken file is reported in one line, not once for each setting.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The broken file is left as it was, so that the user can repair it and loses nothing.
    EXPECT_EQ(core::readFile(config), broken);
}

// A frame that throws is reported once and the run goes on; a settings write that fails at exit is
// reported and the status stays 0.
TEST_F(EndToEndGl, FrameAndSaveFailures) {
    e2e::keepMesaLoaded();
    const std::string home = freshHome("home-failures");
    ASSERT_EQ(::setenv("HOME", home.c_str(), 1), 0);
    InteractiveHooks hooks;
    std::ostringstream out, err;
    hooks.out = &out;
    hooks.err = &err;
    int frame = 0;
    bool consoleShowed = false;
    std::unique_ptr<test_support::FileSizeLimit> limit;
    hooks.frameHooks.push_back([&](InteractiveApp& app) {
        ++frame;
        // Thrown twice with the same text; the error output further down must hold it once.
        if (frame == 3 || frame == 5) throw std::runtime_error("the hook failed");
        if (frame == 8) {
            for (const auto& line : app.transcript->lines())
                if (line.text == "internal error: the hook failed") consoleShowed = true;
            // From here on files cannot grow beyond a few bytes, so the settings written at exit
            // cannot be completed. It is set this late so that the first start can still write its
            // config.json.
            limit = std::make_unique<test_support::FileSizeLimit>(16);
            app.window->requestClose();
        }
    });
    CommandLineOptions options;
    EXPECT_EQ(runInteractive(options, "quorrel", hooks), 0);
    // Lifted before anything else writes a file.
    limit.reset();
    EXPECT_TRUE(consoleShowed);
    // The frames after the two failures must have run, or the window would never have been asked
    // to close.
    EXPECT_GE(frame, 8);
    const std::string prefix = "internal error: the hook failed\ncould not save settings to " + home +
                               "/.morl_tracing/config.json: ";
    // Compares the beginning alone, because the reason after the path comes from the system. The
    // single first line also shows that the repeated error was not reported again.
    EXPECT_EQ(err.str().substr(0, prefix.size()), prefix) << err.str();
    EXPECT_EQ(out.str(), home + "/.morl_tracing/\nUI scale: 1 (from config.json)\n");
}

// The function keys and the callbacks between the objects: F12 enters simulation and the canvas-only
// focus mode, which hides the rows; F12 again shows them; F10 in edit mode simulates and shows the
// panels only; dropped files become reference images in their order.
TEST_F(EndToEndGl, FocusModesAndDroppedFiles) {
    e2e::keepMesaLoaded();
    const std::string home = freshHome("home-wiring");
    ASSERT_EQ(::setenv("HOME", home.c_str(), 1), 0);
    std::vector<std::string> images;
    // Not in alphabetical order, so a sorting by name would show up in the layers.
    for (const char* name : {"c.png", "a.png", "b.png"}) {
        images.push_back(home + "/" + name);
        ASSERT_TRUE(core::Image(core::SizeT<int>{8, 4}, 0xff00ff00u).savePng(images.back()));
    }

    InProcessScript script;
    Recorder& rec = script.recorder;
    const auto key = [&rec](const std::string& name) {
        // Makes the action for a stage that presses one key.
        return [&rec, name](InteractiveApp&) { rec.run("key " + name); };
    };
    const auto statusShown = [](InteractiveApp& app) { return app.statusRow->row()->shown; };
    script.stages.push_back({[](InteractiveApp& app) { return !app.lastTitle.empty(); },
                             [&](InteractiveApp&) {
                                 rec.window =
                                     capture("xdotool search --sync --name " +
                                             shellQuote(regexQuote("untitled - Quorrel")) + " | head -1");
                                 while (!rec.window.empty() && rec.window.back() == '\n')
                                     rec.window.pop_back();
                                 rec.run("windowfocus {W}");
                                 rec.run("mousemove --window {W} 400 300");
                             }});
    // Shift+A opens the Add menu at the cursor in edit mode.
    script.stages.push_back(
        {[](InteractiveApp&) { return true; }, [&rec](InteractiveApp&) { rec.run("keydown shift"); }});
    // Shift is held by stages before and after this one, so it is down in the frame that handles
    // the key.
    script.stages.push_back({[](InteractiveApp&) { return true; }, key("a")});
    script.stages.push_back(
        {[](InteractiveApp&) { return true; }, [&rec](InteractiveApp&) { rec.run("keyup shift"); }});
    script.stages.push_back({[](InteractiveApp& app) { return !app.menuBar->addMenu->shownPopup.expired(); },
                             [&](InteractiveApp& app) {
                                 const auto popup = app.menuBar->addMenu->shownPopup.lock();
                                 // The menu opens where the mouse was put, at 400, give or take 2
                                 // pixels.
                                 EXPECT_NEAR(popup->pos.x, 400, 2);
                                 rec.run("key Escape");
                             }});
    script.stages.push_back(
        {[](InteractiveApp& app) { return app.menuBar->addMenu->shownPopup.expired(); }, key("F12")});
    // Applied mode 2 shows the canvas only, 1 the panels only, and 0 is the normal view. The stage
    // waits for the mode as the dock host has applied it, not for the key.
    script.stages.push_back({[](InteractiveApp& app) { return app.dockHost->appliedFocusMode() == 2; },
                             [&](InteractiveApp& app) {
                                 EXPECT_EQ(app.editor->simulationMode, 1);
                                 EXPECT_FALSE(statusShown(app));
                                 EXPECT_FALSE(app.menuBar->isVisible());
                                 rec.run("key F12");
                             }});
    script.stages.push_back({[](InteractiveApp& app) { return app.dockHost->appliedFocusMode() == 0; },
                             [&](InteractiveApp& app) {
                                 EXPECT_TRUE(statusShown(app));
                                 EXPECT_TRUE(app.menuBar->isVisible());
                                 // Leaving the focus mode keeps simulation on, so editing is set
                                 // by hand; F10 is to be tried from edit mode.
                                 app.editor->setSimulationMode(0);
                             }});
    script.stages.push_back(
        {[](InteractiveApp& app) { return app.editor->simulationMode == 0; }, key("F10")});
    script.stages.push_back({[](InteractiveApp& app) { return app.dockHost->appliedFocusMode() == 1; },
                             [&](InteractiveApp& app) {
                                 EXPECT_EQ(app.editor->simulationMode, 1);
                                 EXPECT_TRUE(statusShown(app)) << "panels only keeps the rows";
                                 rec.run("key F10");
                             }});
    script.stages.push_back({[](InteractiveApp& app) { return app.dockHost->appliedFocusMode() == 0; },
                             [&](InteractiveApp& app) {
                                 addDroppedImages(app, images);
                                 // An ASSERT because the loop below reads the layers by index:
                                 // with three images, image 0 is expected at layer 2 and image 2
                                 // at layer 0.
                                 ASSERT_EQ(app.editor->imageLayers.size(), 3u);
                                 // Each new layer enters at the front: the last dropped is first.
                                 for (std::size_t i = 0; i < images.size(); ++i)
                                     EXPECT_EQ(fs::path(app.editor->imageLayers[2 - i].fname).filename(),
                                               fs::path(images[i]).filename());
                                 // A language change re-reads the texts of the panels and menus at once.
                                 const std::string lang = home + "/lang/";
                                 fs::create_directories(lang);
                                 fs::copy_file(kSourceDir + "/assets/lang/en.csv", lang + "en.csv");
                                 // The stream is a temporary that is closed at the end of the
                                 // statement, so loadFolder() finds the whole text. Only the seven
                                 // texts checked or shown here are translated.
                                 std::ofstream(lang + "de.csv")
                                     << "key,text\nmenu.file,Datei\nsim.run,Starten\nhistory.clear,Leeren\n"
                                        "panel.layers,Ebenen\npanel.nets,Netze\npanel.console,Konsole\n";
                                 core::I18n& i18n = core::I18n::instance();
                                 ASSERT_TRUE(i18n.loadFolder(lang));
                                 ASSERT_TRUE(i18n.setLanguage("de"));
                                 // Checked in the same call, with no frame in between: setting the
                                 // language must itself have updated the widgets.
                                 EXPECT_EQ(app.menuBar->leftBar->menus.at(0)->title, "Datei");
                                 EXPECT_EQ(app.simPanel->runButton->text, "Starten");
                                 EXPECT_EQ(app.dockHost->findPanel("layers")->title, "Ebenen");
                                 EXPECT_EQ(app.dockHost->findPanel("nets")->title, "Netze");
                                 EXPECT_EQ(app.dockHost->findPanel("console")->title, "Konsole");
                                 // Reference images are unsaved changes: the question is accepted here.
                                 app.quitConfirmed = true;
                                 app.window->requestClose();
                             }});
    InteractiveHooks hooks;
    std::ostringstream out, err;
    hooks.out = &out;
    hooks.err = &err;
    hooks.frameHooks.push_back([&](InteractiveApp& app) { script.hook(app); });
    EXPECT_EQ(runInteractive(CommandLineOptions{}, "quorrel", hooks), 0);
    EXPECT_EQ(script.next, script.stages.size());
    EXPECT_EQ(err.str(), "");
    const std::string config = core::readFile(home + "/.morl_tracing/config.json");
    // The language set during the run has to reach config.json when the program closes.
    EXPECT_NE(config.find("\"language\":\"de\""), std::string::npos) << "the language in effect is kept";
}

// Stored sizes and scales that are not positive, and a font size the interface font cannot take, run
// with their defaults, each interface value told in one line; the file keeps the scale.
TEST_F(EndToEndGl, NonPositiveStoredValuesRunWithDefaults) {
    e2e::keepMesaLoaded();
    const std::string home = freshHome("home-nonpositive");
    ASSERT_EQ(::setenv("HOME", home.c_str(), 1), 0);
    fs::create_directories(home + "/.morl_tracing");
    const std::string config = home + "/.morl_tracing/config.json";
    // Each value is out of range in its own way: zero and negative sizes and scales, and a font
    // size far too large. The stream is closed at the end of the statement, before the editor
    // reads the file.
    std::ofstream(config)
        << "{\"view_scale\": 0, \"ui_scale\": -1, \"win_wid\": 0, \"win_hei\": -5, \"ui_font_size\": 1e12}\n";
    InteractiveHooks hooks;
    std::ostringstream out, err;
    hooks.out = &out;
    hooks.err = &err;
    hooks.frameHooks.push_back([](InteractiveApp& app) {
        EXPECT_EQ(app.window->width(), 1280);
        EXPECT_EQ(app.window->height(), 738);
        EXPECT_FLOAT_EQ(app.logicalSize.x, 1280.0f);
        // The default for a bad stored scale is 2, unlike a first start, which takes the monitor's
        // scale of 1.
        EXPECT_EQ(app.menuBar->uiScaleInEffect, 2.0f);
        EXPECT_FALSE(app.menuBar->uiScaleFromCommandLine);
        EXPECT_TRUE(app.runtime->freetypeLoaded()) << "the interface font at the default size";
        // Closing in this very frame keeps the run short; the checks above need nothing but the
        // started program.
        app.window->requestClose();
    });
    EXPECT_EQ(runInteractive(CommandLineOptions{}, "quorrel", hooks), 0);
    EXPECT_EQ(out.str(), home + "/.morl_tracing/\nUI scale: 2 (from config.json)\n");
    // Two lines for the two interface values. The view scale and the window size fall back without
    // a message, and an exact comparison proves that nothing else was written.
    EXPECT_EQ(err.str(), "editor: " + config +
                             ": ui_scale is not a scale from 0.25 to 8; this run uses the default 2\n" +
                             "editor: " + config +
                             ": ui_font_size is not a size from 8 to 32; this run uses the default 13\n");
    const std::string text = core::readFile(config);
    // The defaults hold for this run alone: saving puts the stored -1 back and not the 2 that was
    // in effect.
    EXPECT_NE(text.find("\"ui_scale\":-1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"view_scale\":0,"), std::string::npos) << text;
}

} // namespace
