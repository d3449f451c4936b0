// Random tool runs with consistency and history checks after every frame.
#include "quorrel_test/random_tool_run.h"

#include "quorrel_test/consistency.h"

#include "core/log.h"
#include "editor/app_settings.h"
#include "morl/mos.h"
#include "platform/key_codes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace quorrel_test {

namespace keys = input::keys;

namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr float kGrid = 16.0f;
constexpr int kCells = 10; // the run works in a square of this many grid steps

} // namespace

RandomToolRun::RandomToolRun(EditorDriver& driver_, std::uint32_t seed)
    : driver(driver_), rng(seed), seed_(seed) {}

void RandomToolRun::add(std::string name, int weight, Action action) {
    actions_.push_back({std::move(name), weight, std::move(action)});
    totalWeight_ += weight;
}

int RandomToolRun::uniform(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

core::Vec2 RandomToolRun::point() {
    core::Vec2 p(static_cast<float>(uniform(0, kCells)) * kGrid,
                 static_cast<float>(uniform(0, kCells)) * kGrid);
    // Off the grid now and then: wires and pins are picked within a radius, splits land between steps.
    if (uniform(0, 3) == 0)
        p = p + core::Vec2(static_cast<float>(uniform(-9, 9)), static_cast<float>(uniform(-9, 9)));
    return p;
}

std::string RandomToolRun::text() const {
    std::string t = driver.ed().documentText("");
    // Image placements are saved but never recorded: the history cannot give them back.
    const std::size_t images = t.rfind("\"image_layers\"");
    if (images != std::string::npos) t.resize(images);
    return t;
}

void RandomToolRun::checkHistoryText(bool historyStep) {
    const editor::History& history = driver.ed().history;
    // A truncation forgets the redo part, also when the record it opened for turned out empty.
    texts_.resize(std::min(texts_.size(), history.entries.size() + 1));
    // A move in flight holds its record open and changes the drawing every frame; its end is checked.
    if (driver.ed().editOps.state != 0) {
        // Except in the frame a duplicate or a paste hands over to its grab: nothing has moved yet, so
        // the drawing is the closed entry's, at the position below the open one.
        if (!moveSeen_ && history.open && history.position > lastPosition_ + 1)
            recordEntry(history.position - 1, text());
        moveSeen_ = true;
        return;
    }
    moveSeen_ = false;
    if (history.open) {
        failure_ = "a history record was left open";
        return;
    }
    const std::size_t position = history.position;
    const std::string now = text();
    if (!historyStep && position != lastPosition_) {
        recordEntry(position, now);
    } else if (position >= texts_.size() || texts_[position].empty()) {
        texts_.resize(std::max(texts_.size(), position + 1));
        texts_[position] = now;
    } else if (texts_[position] != now) {
        failure_ = historyStep ? "the history step to position " + std::to_string(position) +
                                     " did not give back its saved text"
                               : "the document changed without a history entry";
    }
    lastPosition_ = position;
}

void RandomToolRun::recordEntry(std::size_t position, const std::string& now) {
    // Positions above a new entry are not reached any more.
    texts_.resize(position + 1);
    // Positions passed over within one action (a click's joined pair) were not seen: what an undone
    // branch left there is stale, and the first visit records them.
    for (std::size_t p = std::min(lastPosition_ + 1, position); p < position; ++p) texts_[p].clear();
    texts_[position] = now;
    lastPosition_ = position;
}

void RandomToolRun::checkLoadsBack() {
    editor::Editor& ed = driver.ed();
    if (!failure_.empty() || ed.editOps.state != 0 || ed.history.open) return;
    if (!mirror_) {
        mirror_ = std::make_unique<editor::Document>(nullptr, nullptr, driver.base(), AppSettings{},
                                                     &core::NullLog::shared());
    }
    const std::string path = driver.base() + "random-run-save.json";
    // Image names relative to the file's folder, as a save there writes them.
    const std::string saved = ed.documentText(driver.base());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << saved;
    out.close();
    // A full disk cuts the file short: that is the machine's failure, not one of the loader.
    if (!out) {
        failure_ = "the saved text could not be written to " + path;
        return;
    }
    try {
        mirror_->load(path);
    } catch (const std::exception& e) {
        failure_ = std::string("the saved text does not load: ") + e.what();
        return;
    }
    const std::string again = mirror_->documentText(driver.base());
    if (again == saved) return;
    const auto diff = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end());
    const auto at = static_cast<std::size_t>(diff.first - saved.begin());
    const std::size_t from = at < 60 ? 0 : at - 60;
    failure_ = "the loaded text saves differently at byte " + std::to_string(at) + ": saved ..." +
               saved.substr(from, 120) + "... again ..." + again.substr(from, 120) + "...";
}

void RandomToolRun::checkSimulatedDrawing() {
    const editor::Editor& ed = driver.ed();
    if (!simulating_ || ed.simulationMode == 0 || !ed.simulator ||
        ed.contextPath != ed.circuitIndex.buildPath)
        return;
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    std::size_t transistors = 0;
    for (const editor::Component& c : ed.current->components) {
        if (c.invalid()) continue;
        inputs += c.type == editor::ComponentType::Input ? 1u : 0u;
        outputs += c.type == editor::ComponentType::Output ? 1u : 0u;
        transistors +=
            c.type == editor::ComponentType::Nmos || c.type == editor::ComponentType::Pmos ? 1u : 0u;
    }
    const std::string built = std::to_string(ed.simulator->inputsCount()) + " inputs, " +
                              std::to_string(ed.simulator->outputsCount()) + " outputs, " +
                              std::to_string(ed.circuit.transistors.size()) + " transistors";
    const std::string shown = std::to_string(inputs) + " inputs, " + std::to_string(outputs) + " outputs, " +
                              std::to_string(transistors) + " transistors";
    if (built != shown) failure_ = "the circuit simulated has " + built + ", the drawing shown " + shown;
}

void RandomToolRun::checkLogErrors() {
    const editor::Editor& ed = driver.ed();
    const std::vector<std::string>& errors = driver.log.errors;
    for (; errorsSeen_ < errors.size() && failure_.empty(); ++errorsSeen_) {
        // The table is asked for in simulation (not Lua simulation) of at most 4 inputs; the circuit
        // it was refused for is the one simulated, without a table.
        const bool tableRefused =
            errors[errorsSeen_] == "truth table not computed: ThruthTable is limited to 32 outputs" &&
            ed.simulationMode == 1 && ed.simulator && ed.truthTable.empty() &&
            ed.circuit.inputs.size() <= 4 && ed.circuit.outputs.size() > morl::mos::TruthTable::MaxOutputs;
        // Ctrl+V before anything was copied: the empty clipboard holds no export, and nothing is pasted.
        const bool emptyPasteRefused =
            errors[errorsSeen_] == "cannot paste: Document::import: not an export: \"indexes_contexts\" and "
                                   "\"contexts\" lists are missing" &&
            ed.clipboard != nullptr && ed.clipboard->getText().empty();
        if (!tableRefused && !emptyPasteRefused) failure_ = "the log has an error: " + errors[errorsSeen_];
    }
}

void RandomToolRun::frame(bool historyStep) {
    if (!failure_.empty()) return;
    driver.frame();
    const ::testing::AssertionResult ok = consistent(driver.ed());
    if (!ok) {
        failure_ = ok.message();
        return;
    }
    // The live drawing is one a load takes as it is, and every group shows the ports of its contents.
    for (const ::testing::AssertionResult& also :
         {loadsAsIs(driver.ed()), groupPinsMatchPorts(driver.ed())}) {
        if (!also) {
            failure_ = also.message();
            return;
        }
    }
    checkLogErrors();
    checkSimulatedDrawing();
    if (!failure_.empty()) return;
    checkHistoryText(historyStep);
}

::testing::AssertionResult RandomToolRun::run(int steps) {
    if (totalWeight_ <= 0) return ::testing::AssertionFailure() << "seed " << seed_ << ": no actions";
    const bool trace = std::getenv("QUORREL_RANDOM_TRACE") != nullptr;
    where_ = "before the first step";
    frame();
    for (int step = 0; step < steps && failure_.empty(); ++step) {
        int draw = uniform(0, totalWeight_ - 1);
        const Entry* chosen = &actions_.front();
        for (const Entry& e : actions_) {
            if (draw < e.weight) {
                chosen = &e;
                break;
            }
            draw -= e.weight;
        }
        where_ = "step " + std::to_string(step) + " (" + chosen->name + ")";
        // QUORREL_RANDOM_TRACE lists the steps on standard error, for reducing a failing seed.
        if (trace) std::cerr << where_ << " position " << driver.ed().history.position << '\n';
        chosen->action(*this);
        checkLoadsBack();
    }
    // A move left running ends first: the history does not step under an open record.
    if (failure_.empty() && driver.ed().editOps.state != 0) {
        where_ = "ending the move in flight";
        driver.tap(keys::Escape);
        frame();
    }
    // Back to the start and forward to the end, position by position.
    editor::History& history = driver.ed().history;
    const auto compare = [&](const char* direction) {
        if (!failure_.empty()) return;
        const ::testing::AssertionResult ok = consistent(driver.ed());
        if (!ok) {
            failure_ = ok.message();
        } else if (history.position < texts_.size() && texts_[history.position].empty()) {
            // Passed over while a move held the history open (a duplicate, then its grab): seen now.
            texts_[history.position] = text();
        } else if (history.position >= texts_.size() || texts_[history.position] != text()) {
            failure_ = std::string(direction) + " to position " + std::to_string(history.position) +
                       " does not give back its saved text";
        }
    };
    if (failure_.empty()) where_ = "undoing to the start";
    while (failure_.empty() && history.position > 0) {
        const std::uint32_t before = history.position;
        history.undo();
        if (history.position == before) failure_ = "undo made no progress";
        compare("undo");
    }
    if (failure_.empty()) where_ = "redoing to the end";
    while (failure_.empty() && history.position < history.entries.size()) {
        const std::uint32_t before = history.position;
        history.redo();
        if (history.position == before) failure_ = "redo made no progress";
        compare("redo");
    }
    checkLogErrors();
    if (!failure_.empty())
        return ::testing::AssertionFailure() << "seed " << seed_ << ", " << where_ << ": " << failure_;
    return ::testing::AssertionSuccess();
}

void RandomToolRun::addHistoryActions() {
    add("undo", 2, [](RandomToolRun& r) {
        r.driver.hold(keys::Control);
        r.driver.tap('Z');
        r.frame(true);
        r.driver.release(keys::Control);
    });
    add("redo", 1, [](RandomToolRun& r) {
        r.driver.hold(keys::Control);
        r.driver.hold(keys::Shift);
        r.driver.tap('Z');
        r.frame(true);
        r.driver.release(keys::Shift);
        r.driver.release(keys::Control);
    });
}

void RandomToolRun::addComponentToolActions() {
    add("C", 2, [](RandomToolRun& r) {
        r.driver.tap('C');
        r.frame();
    });
    add("click", 6, [](RandomToolRun& r) {
        r.driver.click(kLeft, r.point());
        r.frame();
    });
    add("wheel", 2, [](RandomToolRun& r) {
        const bool shift = r.uniform(0, 1) == 1;
        if (shift) r.driver.hold(keys::Shift);
        r.driver.wheel(r.uniform(0, 1) == 1 ? 1.0 : -1.0, r.point());
        r.frame();
        if (shift) r.driver.release(keys::Shift);
    });
    add("right click", 1, [](RandomToolRun& r) {
        r.driver.click(kRight, r.point());
        r.frame();
    });
}

void RandomToolRun::addWireToolActions() {
    add("W", 3, [](RandomToolRun& r) {
        r.driver.tap('W');
        r.frame();
    });
    add("drag", 5, [](RandomToolRun& r) {
        const core::Vec2 from = r.point();
        r.driver.holdButton(kLeft, from);
        r.frame();
        const int moves = r.uniform(0, 2);
        for (int i = 0; i < moves; ++i) {
            r.driver.moveTo(r.point());
            r.frame();
        }
        r.driver.releaseButton(kLeft, r.point());
        r.frame();
    });
    add("shift move", 1, [](RandomToolRun& r) {
        r.driver.hold(keys::Shift);
        r.driver.moveTo(r.point());
        r.frame();
        r.driver.release(keys::Shift);
    });
    add("key over", 4, [](RandomToolRun& r) {
        static constexpr int kKeys[] = {keys::Delete, 'F', 'V', '1', '2', '3', '4'};
        r.driver.moveTo(r.point());
        r.frame();
        r.driver.tap(kKeys[r.uniform(0, static_cast<int>(std::size(kKeys)) - 1)]);
        r.frame();
    });
}

void RandomToolRun::addSimulationActions() {
    const std::filesystem::path script = std::filesystem::path(driver.base()) / "scripts/simulation/idle.lua";
    std::filesystem::create_directories(script.parent_path());
    std::ofstream(script) << "return { callback_update = function(editor, n) end }\n";
    driver.ed().simScript = "idle.lua";
    simulating_ = true;
    add("F1", 2, [](RandomToolRun& r) {
        r.driver.tap(keys::F1);
        r.frame();
    });
    add("Shift+F1", 1, [](RandomToolRun& r) {
        r.driver.hold(keys::Shift);
        r.driver.tap(keys::F1);
        r.frame();
        r.driver.release(keys::Shift);
    });
    add("step", 3, [](RandomToolRun& r) {
        std::vector<int> held;
        for (int d = 1; d <= 4; ++d)
            if (r.uniform(0, 1) == 1) held.push_back(keys::Digit0 + d);
        for (int k : held) r.driver.hold(k);
        r.driver.tap(keys::Space);
        // The state line of a step is not the test's output.
        ::testing::internal::CaptureStdout();
        r.frame();
        ::testing::internal::GetCapturedStdout();
        for (int k : held) r.driver.release(k);
    });
}

} // namespace quorrel_test

namespace quorrel_test {

namespace {

// The key held around one tapped key, then let go.
void tapWith(RandomToolRun& r, int modifier, int key) {
    if (modifier != 0) r.driver.hold(modifier);
    r.driver.tap(key);
    r.frame();
    if (modifier != 0) r.driver.release(modifier);
}

} // namespace

void RandomToolRun::addEditOpsActions() {
    add("A", 3, [](RandomToolRun& r) {
        static constexpr int kModifiers[] = {0, 0, keys::Alt, keys::Shift};
        tapWith(r, kModifiers[r.uniform(0, 3)], 'A');
    });
    add("invert", 1, [](RandomToolRun& r) { tapWith(r, keys::Control, 'I'); });
    add("L", 2, [](RandomToolRun& r) {
        r.driver.moveTo(r.point());
        r.frame();
        tapWith(r, r.uniform(0, 1) == 1 ? keys::Control : 0, 'L');
    });
    add("turn", 2, [](RandomToolRun& r) {
        r.driver.moveTo(r.point());
        r.frame();
        tapWith(r, keys::Shift, r.uniform(0, 1) == 1 ? keys::Left : keys::Right);
    });
    // G or Shift+D, a few cursor moves with X and Y, then a commit, a cancel, or nothing: the later
    // actions (undo and redo among them) then meet the move in flight.
    add("grab", 4, [](RandomToolRun& r) {
        r.driver.moveTo(r.point());
        r.frame();
        if (r.uniform(0, 2) == 0)
            tapWith(r, keys::Shift, 'D');
        else
            tapWith(r, 0, 'G');
        const int moves = r.uniform(0, 3);
        for (int i = 0; i < moves; ++i) {
            if (r.uniform(0, 3) == 0) r.driver.tap(r.uniform(0, 1) == 1 ? 'X' : 'Y');
            r.driver.moveTo(r.point());
            r.frame();
        }
        switch (r.uniform(0, 4)) {
        case 0:
        case 1:
            r.driver.click(kLeft, r.point());
            r.frame();
            break;
        case 2:
            r.driver.click(kRight, r.point());
            r.frame();
            break;
        case 3:
            r.driver.tap(keys::Escape);
            r.frame();
            break;
        default:
            break;
        }
    });
    // What the move handles start: a drag that ends with the release.
    add("drag move", 2, [](RandomToolRun& r) {
        r.driver.holdButton(kLeft, r.point());
        r.frame();
        r.driver.ed().editOps.beginMove(r.uniform(0, 2), 1);
        r.driver.moveTo(r.point());
        r.frame();
        r.driver.releaseButton(kLeft, r.point());
        r.frame();
    });
}

void RandomToolRun::addImagePlacementActions() {
    add("place image", 2, [](RandomToolRun& r) {
        if (!r.driver.ed().imageLayers.empty()) r.driver.ed().imageTransform.select(0);
        r.frame();
    });
    add("placement key", 3, [](RandomToolRun& r) {
        static constexpr int kKeys[] = {'G',        'S',         keys::Enter, keys::Escape, keys::Tab,
                                        keys::Left, keys::Right, keys::Up,    keys::Down};
        r.driver.moveTo(r.point());
        r.frame();
        const int modifier = r.uniform(0, 2) == 0 ? keys::Shift : 0;
        tapWith(r, modifier, kKeys[r.uniform(0, static_cast<int>(std::size(kKeys)) - 1)]);
        r.driver.moveTo(r.point());
        r.frame();
    });
    add("placement drag", 2, [](RandomToolRun& r) {
        const int modifier = r.uniform(0, 2) == 0 ? keys::Control : 0;
        if (modifier != 0) r.driver.hold(modifier);
        r.driver.holdButton(kLeft, r.point());
        r.frame();
        r.driver.moveTo(r.point());
        r.frame();
        r.driver.releaseButton(r.uniform(0, 3) == 0 ? kRight : kLeft, r.point());
        r.frame();
        if (modifier != 0) r.driver.release(modifier);
    });
    // What the placement dialog starts: a value drag ended by a click, a right click or Escape.
    add("value drag", 2, [](RandomToolRun& r) {
        if (r.driver.ed().imageLayers.empty()) return;
        r.driver.ed().imageTransform.beginAxis(0, r.uniform(1, 3));
        r.driver.moveTo(r.point() * static_cast<float>(r.uniform(1, 40)));
        r.frame();
        switch (r.uniform(0, 2)) {
        case 0:
            r.driver.click(kLeft, r.point());
            break;
        case 1:
            r.driver.click(kRight, r.point());
            break;
        default:
            r.driver.tap(keys::Escape);
            break;
        }
        r.frame();
    });
}

} // namespace quorrel_test
