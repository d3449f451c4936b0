// The input router: key folding and ranges, edges and held state around consuming layers, button
// ownership, the wheel sum and query-time capture, and the layer list.
#include "platform/input_router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace input {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Logs every handler call as "name.op(args)" and answers as the test sets.
class ScriptedLayer : public Layer {
public:
    // Without a shared log the layer writes to its own; with one, several layers write to the same
    // vector, which shows the order in which they were called. `log` may point into the object
    // itself, so a copy would go on writing to the original's ownLog.
    explicit ScriptedLayer(std::string layerName, std::vector<std::string>* sharedLog = nullptr)
        : name(std::move(layerName)), log(sharedLog != nullptr ? sharedLog : &ownLog) {}

    std::string name;
    std::vector<std::string> ownLog;
    std::vector<std::string>* log;
    // The answers are plain fields so that a case can change them between two events. The consume
    // flags are what the handlers return for an event; the three below them answer the router's
    // capture questions and do not change what a handler returns.
    bool consumeKeys = false;
    bool consumeChars = false;
    bool consumePresses = false;
    bool consumeReleases = false;
    bool consumeScroll = false;
    bool consumeCursor = false;
    bool keyboard = false;
    bool mouse = false;
    bool all = false;

    bool onKey(int key, bool down, int mods) override {
        add("onKey(" + std::to_string(key) + "," + (down ? "1" : "0") + "," + std::to_string(mods) + ")");
        return consumeKeys;
    }
    bool onChar(unsigned codepoint) override {
        add("onChar(" + std::to_string(codepoint) + ")");
        return consumeChars;
    }
    bool onMouseButton(int button, bool down) override {
        add("onMouseButton(" + std::to_string(button) + "," + (down ? "1" : "0") + ")");
        // Presses and releases have separate answers, because the cases on button ownership
        // consume one and let the other through.
        return down ? consumePresses : consumeReleases;
    }
    bool onScroll(double dx, double dy) override {
        // The casts cut off fractions, so a scroll of 1.5 is logged as 1. Cases that compare the
        // log use whole numbers.
        add("onScroll(" + std::to_string(static_cast<int>(dx)) + "," + std::to_string(static_cast<int>(dy)) +
            ")");
        return consumeScroll;
    }
    bool onCursor(double x, double y) override {
        add("onCursor(" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) +
            ")");
        return consumeCursor;
    }
    bool capturesKeyboard() override { return keyboard; }
    bool capturesMouse() override { return mouse; }
    bool capturesAll() override { return all; }

private:
    void add(const std::string& call) { log->push_back(name + "." + call); }
};

// Every query of every key and button: true when any of them reports something.
bool anyState(Router& r) {
    // Last is itself a valid code, so the loop includes it; buttonCount is a count, so the button
    // loop below stops before it.
    for (int k = 0; k <= keys::Last; ++k)
        if (r.keyPressed(k) || r.keyDown(k)) return true;
    for (int b = 0; b < Router::buttonCount; ++b)
        if (r.mousePressed(b) || r.mouseDown(b) || r.mouseReleased(b)) return true;
    // The wheel has no pressed or held state, so a sum other than zero counts as something
    // reported.
    return r.wheel() != 0.0;
}

// Runs each entry on a new router with one layer "L" whose flags all start false, so nothing
// carries over between entries. The entry's function sends events, switches the layer's flags on
// the way and checks the queries as it goes; the entry's name appears in the failure message.
TEST(Router, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void(Router&, ScriptedLayer&)> run;
    };
    const std::vector<Case> cases = {
        {"lower and upper case letters read one entry; out of range reads false",
         [](Router& r, ScriptedLayer&) {
             r.handleKey('w', true, 0);
             EXPECT_TRUE(r.keyPressed('W'));
             EXPECT_TRUE(r.keyPressed('w'));
             EXPECT_TRUE(r.keyDown('W'));
             // The press came as 'w' and the release comes as 'W'. Both fold into one entry, so
             // the key does not stay held when its case changes in between.
             r.handleKey('W', false, 0);
             EXPECT_FALSE(r.keyDown('w'));
             EXPECT_FALSE(r.keyPressed(303));
             EXPECT_FALSE(r.keyPressed(-1));
             EXPECT_FALSE(r.keyDown(303));
             EXPECT_FALSE(r.keyDown(-1));
         }},
        {"a consumed press sets no edge but counts as held once nothing captures",
         [](Router& r, ScriptedLayer& l) {
             // Two separate rules are at work: consuming the event stops the press edge when the
             // event arrives, and capturing the keyboard hides the held state when it is queried.
             l.consumeKeys = true;
             l.keyboard = true;
             r.handleKey('E', true, 0);
             EXPECT_FALSE(r.keyPressed('E'));
             EXPECT_FALSE(r.keyDown('E'));
             l.keyboard = false;
             // The router recorded the key as held although the layer consumed the press, so
             // keyDown shows it as soon as the capture ends. The edge was not recorded, so
             // keyPressed stays false.
             EXPECT_TRUE(r.keyDown('E'));
             EXPECT_FALSE(r.keyPressed('E'));
         }},
        {"press and release in one frame: pressed, not down",
         [](Router& r, ScriptedLayer&) {
             r.handleKey(keys::Space, true, 0);
             r.handleKey(keys::Space, false, 0);
             // The edge outlives the release and lasts until beginFrame, so a tap shorter than a
             // frame is still noticed by code that polls once per frame.
             EXPECT_TRUE(r.keyPressed(keys::Space));
             EXPECT_FALSE(r.keyDown(keys::Space));
             r.beginFrame();
             EXPECT_FALSE(r.keyPressed(keys::Space));
         }},
        {"press consumed, release not: no release edge and never down",
         [](Router& r, ScriptedLayer& l) {
             // Buttons differ from keys here: a consumed press leaves the button unowned, so it
             // does not read as down even with no capture active, and the release that gets
             // through finds nothing to end.
             l.consumePresses = true;
             r.handleMouseButton(0, true);
             EXPECT_FALSE(r.mousePressed(0));
             EXPECT_FALSE(r.mouseDown(0));
             l.consumePresses = false;
             r.handleMouseButton(0, false);
             EXPECT_FALSE(r.mouseReleased(0));
             EXPECT_FALSE(r.mouseDown(0));
         }},
        {"press owned, release consumed: the release edge is still set",
         [](Router& r, ScriptedLayer& l) {
             r.handleMouseButton(1, true);
             EXPECT_TRUE(r.mousePressed(1));
             EXPECT_TRUE(r.mouseDown(1));
             // Ownership was settled by the press. The release therefore ends the hold and sets
             // its edge even though a layer consumes it, and code that saw the press also sees its
             // end.
             l.consumeReleases = true;
             r.handleMouseButton(1, false);
             EXPECT_TRUE(r.mouseReleased(1));
             EXPECT_FALSE(r.mouseDown(1));
             // The next press is consumed: the ownership of the old one is gone.
             r.beginFrame();
             l.consumePresses = true;
             r.handleMouseButton(1, true);
             // With the release no longer consumed, the missing edge can come only from the press
             // not being owned. The beginFrame above has cleared the edge of the first release,
             // which would otherwise still read true here.
             l.consumeReleases = false;
             r.handleMouseButton(1, false);
             EXPECT_FALSE(r.mouseReleased(1));
         }},
        {"wheel turned, then a layer captures the mouse before the query",
         [](Router& r, ScriptedLayer& l) {
             r.handleScroll(0.0, 2.0);
             EXPECT_EQ(r.wheel(), 2.0);
             // Capture is checked when wheel() is called and hides the sum without clearing it, so
             // the 2.0 is back once the capture ends.
             l.mouse = true;
             EXPECT_EQ(r.wheel(), 0.0);
             l.mouse = false;
             EXPECT_EQ(r.wheel(), 2.0);
         }},
        {"wheel sums add up; beginFrame zeroes them; a consumed scroll and dx add nothing",
         [](Router& r, ScriptedLayer& l) {
             // 1.5 - 0.25 gives 1.25. These values are exact in binary, so comparing doubles with
             // EXPECT_EQ works. The 5.0 is the horizontal part and does not enter the sum.
             r.handleScroll(5.0, 1.5);
             r.handleScroll(0.0, -0.25);
             EXPECT_EQ(r.wheel(), 1.25);
             l.consumeScroll = true;
             r.handleScroll(0.0, 7.0);
             EXPECT_EQ(r.wheel(), 1.25);
             r.beginFrame();
             EXPECT_EQ(r.wheel(), 0.0);
         }},
        {"beginFrame keeps held state, ownership and the cursor",
         [](Router& r, ScriptedLayer&) {
             r.handleKey('Q', true, 0);
             r.handleMouseButton(2, true);
             r.handleCursor(12.5, -3.0);
             r.beginFrame();
             EXPECT_FALSE(r.keyPressed('Q'));
             EXPECT_FALSE(r.mousePressed(2));
             EXPECT_TRUE(r.keyDown('Q'));
             EXPECT_TRUE(r.mouseDown(2));
             double x = 0, y = 0;
             r.cursorPos(x, y);
             EXPECT_EQ(x, 12.5);
             EXPECT_EQ(y, -3.0);
             // The release edge depends on ownership taken in the previous frame, so it shows that
             // beginFrame cleared the press edge alone and kept the owner.
             r.handleMouseButton(2, false);
             EXPECT_TRUE(r.mouseReleased(2));
         }},
        {"releaseAll forgets held keys and buttons without edges",
         [](Router& r, ScriptedLayer&) {
             r.handleKey('Q', true, 0);
             r.handleMouseButton(0, true);
             // Ends the frame of the presses first, so that their edges are gone before releaseAll
             // and the checks below find just what it leaves behind.
             r.beginFrame();
             r.releaseAll();
             EXPECT_FALSE(r.keyDown('Q'));
             EXPECT_FALSE(r.mouseDown(0));
             EXPECT_FALSE(r.keyPressed('Q'));
             EXPECT_FALSE(r.mouseReleased(0));
             // The release that follows belongs to nobody.
             r.handleMouseButton(0, false);
             EXPECT_FALSE(r.mouseReleased(0));
         }},
        {"the cursor is stored even when a layer consumes its event",
         [](Router& r, ScriptedLayer& l) {
             // Both ways for a layer to stop an event are switched on, and the position has to
             // come through all the same.
             l.consumeCursor = true;
             l.all = true;
             r.handleCursor(4.0, 9.0);
             double x = 0, y = 0;
             r.cursorPos(x, y);
             EXPECT_EQ(x, 4.0);
             EXPECT_EQ(y, 9.0);
         }},
        {"a capturesAll layer hides every event and the query-time state",
         [](Router& r, ScriptedLayer& l) {
             // The key and the wheel are recorded while nothing captures, so the false and 0.0
             // below come from the capture at query time, not from lost events.
             r.handleKey('K', true, 0); // held before the layer captures
             r.handleScroll(0.0, 3.0);
             l.all = true;
             EXPECT_FALSE(r.keyDown('K'));
             EXPECT_EQ(r.wheel(), 0.0);
             EXPECT_TRUE(r.anyLayerCapturesKeyboard());
             EXPECT_TRUE(r.anyLayerCapturesMouse());
             // Clears the 3.0 from above; otherwise the last wheel check could not tell whether
             // the scroll sent during the capture was added.
             r.beginFrame();
             r.handleKey('J', true, 0);
             r.handleMouseButton(0, true);
             r.handleScroll(0.0, 1.0);
             // The capture has to end before the checks, since it would hide the state by itself.
             // What still reads as empty afterwards was not recorded at all.
             l.all = false;
             EXPECT_FALSE(r.keyPressed('J'));
             EXPECT_FALSE(r.mousePressed(0));
             EXPECT_FALSE(r.mouseDown(0));
             EXPECT_EQ(r.wheel(), 0.0);
         }},
        {"out-of-range keys and buttons, negative ones included, change nothing and reach no layer",
         [](Router& r, ScriptedLayer& l) {
             l.ownLog.clear();
             // The last value is the smallest int. It is written as a subtraction because
             // 2147483648 does not fit an int, and the list needs one type for all its elements.
             for (int key : {-1, -32, -1000000, 303, 1 << 30, -2147483647 - 1}) {
                 r.handleKey(key, true, 0);
             }
             for (int button : {-1, 3, -2147483647}) r.handleMouseButton(button, true);
             EXPECT_FALSE(anyState(r));
             EXPECT_THAT(l.ownLog, IsEmpty());
             // The layer list next to the arrays is intact.
             EXPECT_THAT(r.layerList(), ElementsAre(&l));
             // Queries have to reject bad indices just as the handlers do, on both sides of the
             // range.
             EXPECT_FALSE(r.mousePressed(-1));
             EXPECT_FALSE(r.mouseDown(3));
             EXPECT_FALSE(r.mouseReleased(-1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        ScriptedLayer layer("L");
        router.addLayer(&layer);
        c.run(router, layer);
    }
}

TEST(Router, KeysReachLayersUnfoldedWithTheirModsAndEveryCodeHasState) {
    Router r;
    ScriptedLayer l("L");
    r.addLayer(&l);
    // The layer receives 119, the code of 'w', although the router's own state files the key under
    // 'W', which is 87. Folding therefore must not change what is passed to layers.
    r.handleKey('w', true, 3);
    // A release with no press before it is still offered to the layers.
    r.handleKey(keys::F11, false, 8);
    EXPECT_THAT(l.ownLog, ElementsAre("L.onKey(119,1,3)", "L.onKey(266,0,8)"));
    // The ends of the range and one in the middle.
    for (int key : {0, 150, keys::Last}) {
        SCOPED_TRACE(key);
        r.handleKey(key, true, 0);
        EXPECT_TRUE(r.keyPressed(key));
        EXPECT_TRUE(r.keyDown(key));
    }
}

// A chord typed faster than a frame: by the time the frame runs the modifier is up again, so the press
// itself must carry it.
TEST(Router, APressKeepsTheModifiersOfItsEventUntilTheNextFrame) {
    struct Step {
        int key;
        bool down;
        int mods;
    };
    struct Case {
        const char* name;
        std::vector<Step> events;
        // The key to ask for can differ from the one pressed, which lets an entry check folding,
        // an untouched key or a code out of range.
        int query;
        int wantMods;
    };
    // The expected modifiers come from the `mods` of the press event, not from which modifier keys
    // are held at the time of the query. For 'Z' the two presses are combined with OR, and the
    // release between them, which carries 0, does not wipe the Shift already noted.
    const std::vector<Case> cases = {
        {"Ctrl+Q, all four events in one frame",
         {{keys::Control, true, 0},
          {'Q', true, keys::ModControl},
          {'Q', false, keys::ModControl},
          {keys::Control, false, keys::ModControl}},
         'Q',
         keys::ModControl},
        {"lower-case letter reads the folded entry", {{'o', true, keys::ModControl}}, 'O', keys::ModControl},
        {"Alt+A", {{'A', true, keys::ModAlt}, {'A', false, keys::ModAlt}}, 'a', keys::ModAlt},
        {"Q after Ctrl was let go",
         {{keys::Control, true, 0}, {keys::Control, false, keys::ModControl}, {'Q', true, 0}},
         'Q',
         0},
        {"two presses in one frame: both sets of modifiers",
         {{'Z', true, keys::ModShift}, {'Z', false, 0}, {'Z', true, keys::ModControl}},
         'Z',
         keys::ModShift | keys::ModControl},
        {"bits above Super are not kept", {{'S', true, 0x30 | keys::ModSuper}}, 'S', keys::ModSuper},
        {"a key that did not go down", {{'S', true, keys::ModControl}}, 'T', 0},
        {"out of range", {{'S', true, keys::ModControl}}, 303, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Router r;
        for (const Step& e : c.events) r.handleKey(e.key, e.down, e.mods);
        // Queried after the whole event list has run, releases included, so the modifiers have to
        // survive the key going up and last until beginFrame.
        EXPECT_EQ(r.pressMods(c.query), c.wantMods);
        r.beginFrame();
        EXPECT_EQ(r.pressMods(c.query), 0);
    }

    // A consumed press leaves no modifiers behind.
    Router r;
    ScriptedLayer l("L");
    l.consumeKeys = true;
    r.addLayer(&l);
    r.handleKey('O', true, keys::ModControl);
    EXPECT_EQ(r.pressMods('O'), 0);
}

TEST(Router, LayersAreOfferedFromTheFrontUntilOneConsumesOrCapturesAll) {
    std::vector<std::string> log;
    ScriptedLayer first("first", &log);
    ScriptedLayer second("second", &log);
    ScriptedLayer third("third", &log);
    Router r;
    // addLayer puts a layer at the front, so adding third, second, first yields the order first,
    // second, third.
    r.addLayer(&third);
    r.addLayer(&second);
    r.addLayer(&first);
    r.addLayer(&second); // already in: ignored
    r.addLayer(nullptr);
    EXPECT_THAT(r.layerList(), ElementsAre(&first, &second, &third));

    r.handleChar(65);
    EXPECT_THAT(log, ElementsAre("first.onChar(65)", "second.onChar(65)", "third.onChar(65)"));

    log.clear();
    // Consuming has two effects: third, behind the consumer, is not called, and the scroll does
    // not reach the router's own sum.
    second.consumeScroll = true;
    r.handleScroll(1.0, 2.0);
    EXPECT_THAT(log, ElementsAre("first.onScroll(1,2)", "second.onScroll(1,2)"));
    EXPECT_EQ(r.wheel(), 0.0);

    // capturesAll stops the walk although the handler answered false.
    log.clear();
    // second still answers false to the button because consumePresses is not set, so the capture
    // alone keeps third from being called.
    second.all = true;
    r.handleMouseButton(0, true);
    EXPECT_THAT(log, ElementsAre("first.onMouseButton(0,1)", "second.onMouseButton(0,1)"));
    EXPECT_FALSE(r.mousePressed(0));
    // Cursor events are offered the same way, and the position is kept.
    log.clear();
    // second.all is still set, so the walk ends at second again.
    r.handleCursor(3.0, 4.0);
    EXPECT_THAT(log, ElementsAre("first.onCursor(3,4)", "second.onCursor(3,4)"));

    ScriptedLayer stranger("stranger", &log);
    // Removing a layer that is not in the list, or null, leaves the list as it was.
    r.removeLayer(&stranger);
    r.removeLayer(nullptr);
    EXPECT_THAT(r.layerList(), ElementsAre(&first, &second, &third));
    r.removeLayer(&second);
    EXPECT_THAT(r.layerList(), ElementsAre(&first, &third));
    log.clear();
    // second still has its capture flag set, but once removed it no longer counts: the key goes
    // from first straight to third and then into the router's state.
    r.handleKey('A', true, 0);
    EXPECT_THAT(log, ElementsAre("first.onKey(65,1,0)", "third.onKey(65,1,0)"));
    EXPECT_TRUE(r.keyPressed('A'));
}

TEST(Router, CaptureQueriesAskEveryLayer) {
    Router r;
    ScriptedLayer front("front");
    ScriptedLayer back("back");
    r.addLayer(&back);
    r.addLayer(&front);
    EXPECT_FALSE(r.anyLayerCapturesKeyboard());
    EXPECT_FALSE(r.anyLayerCapturesMouse());
    // The flag is set on the rear layer while the front one captures nothing, so a query that
    // asked just the front layer would fail. Keyboard and mouse are switched separately to show
    // that neither answers for the other.
    back.keyboard = true;
    EXPECT_TRUE(r.anyLayerCapturesKeyboard());
    EXPECT_FALSE(r.anyLayerCapturesMouse());
    back.keyboard = false;
    back.mouse = true;
    EXPECT_FALSE(r.anyLayerCapturesKeyboard());
    EXPECT_TRUE(r.anyLayerCapturesMouse());
}

TEST(Router, AHandlerThatRemovesALayerDuringTheWalkIsSafe) {
    Router r;
    ScriptedLayer back("back");
    // Removes itself and the layer behind it from inside its own handler, so the list shrinks
    // while the router is walking it. A walk that relied on positions in the live list would lose
    // its place. Both layers are locals of the test and outlive the call; only their list entries
    // go.
    struct Remover : Layer {
        Router* router = nullptr;
        Layer* victim = nullptr;
        bool onKey(int, bool, int) override {
            router->removeLayer(this);
            router->removeLayer(victim);
            return false;
        }
    } remover;
    remover.router = &r;
    remover.victim = &back;
    r.addLayer(&back);
    r.addLayer(&remover);
    r.handleKey('A', true, 0);
    // Whether `back` still received the key is not checked; the test fixes the empty list and the
    // outcome of the event.
    EXPECT_TRUE(r.layerList().empty());
    // The handler answered false, so the press still counts for the router although no layer is
    // left.
    EXPECT_TRUE(r.keyPressed('A'));
}

} // namespace
} // namespace input
