// The wiring tracks of a netlist import: spans, their order, first-fit packing and the table recorded.
#include "netlist_importer.h"

#include "importer_fixture.h"

#include "editor/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace editor::detail {
namespace {

// The hookups are put into the importer by hand, so assignTracks is tested apart from the pass
// that collects them. A test sets pin_hookups and driven_nets, calls assignTracks once or more and
// reads the tracks table.
class TracksTest : public importfix::ImporterTest {
protected:
    // Instance and io stay 0, because the packing results checked here depend on the net name, its
    // driven state and x.
    static PinHookup hookup(std::string net, float x) {
        return PinHookup{0, 0, std::move(net), false, false, x};
    }
    static PinHookup railHookup(bool vcc) { return PinHookup{0, 0, "", true, vcc, 0.0f}; }
};

TEST_F(TracksTest, WorkedExampleSharesOneTrack) {
    auto im = importer();
    // "a" is undriven and reaches one pitch left, over [-96, 32]; "y" is driven and reaches one
    // pitch right, over [256, 384]. The gap of 224 is more than the pitch of 128, so one track
    // holds both.
    im->pin_hookups = {hookup("a", 32), hookup("y", 256)};
    im->driven_nets = {"y"};
    EXPECT_EQ(im->assignTracks(), 1u);
    ASSERT_EQ(im->tracks.size(), 2u);
    for (const auto& [net, x] : std::map<std::string, float>{{"a", 32.0f}, {"y", 256.0f}}) {
        SCOPED_TRACE(net);
        const Track& t = im->tracks.at(net);
        EXPECT_EQ(t.index, 0u);
        EXPECT_EQ(t.y, 0.0f);
        // The recorded ends are those of the hookups alone. The extension towards a marker counts
        // for the packing but is not stored.
        EXPECT_EQ(t.min_x, x);
        EXPECT_EQ(t.max_x, x);
        EXPECT_EQ(t.xs, std::vector<float>{x});
        // Vertices belong to the later drawing; after the assignment they must still read as not
        // made.
        EXPECT_EQ(t.first_vertex, InvalidIndex);
        EXPECT_EQ(t.last_vertex, InvalidIndex);
        EXPECT_TRUE(t.vertex_at.empty());
    }
}

TEST_F(TracksTest, NothingToWireGivesNoTracks) {
    struct Case {
        const char* name;
        std::vector<PinHookup> hookups;
    };
    const Case cases[] = {
        {"no hookups", {}},
        {"only rails", {railHookup(true), railHookup(false), railHookup(false)}},
        {"only empty names", {hookup("", 32), hookup("", 96)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto im = importer();
        // A leftover entry shows that the table is emptied even when there is nothing to put into
        // it.
        im->tracks["old"] = Track{};
        im->pin_hookups = c.hookups;
        EXPECT_EQ(im->assignTracks(), 0u);
        EXPECT_TRUE(im->tracks.empty());
    }
}

TEST_F(TracksTest, RailsAndEmptyNamesDoNotWidenASegment) {
    auto im = importer();
    PinHookup rail = railHookup(false);
    // Counted by mistake, this x would pull the left end of "a" down to -5000, and the unnamed
    // hookup at 9000 would add a second entry to the table.
    rail.x = -5000;
    im->pin_hookups = {hookup("a", 64), rail, hookup("", 9000), hookup("a", 128)};
    EXPECT_EQ(im->assignTracks(), 1u);
    ASSERT_EQ(im->tracks.size(), 1u);
    EXPECT_EQ(im->tracks.at("a").min_x, 64.0f);
    EXPECT_EQ(im->tracks.at("a").max_x, 128.0f);
}

// Net "a" (undriven, one hookup at 0) covers [-128, 0]; net "b" is placed so that the track count shows
// at which end its single hookup was extended and by how much.
TEST_F(TracksTest, ASingleHookupIsExtendedByThePitchTowardsItsMarker) {
    struct Case {
        const char* name;
        float bx;
        bool bDriven;
        std::uint32_t tracks;
    };
    const Case cases[] = {
        {"undriven, left end 128 right of a", 256, false, 1},  // [128, 256]
        {"undriven, left end 127 right of a", 255, false, 2},  // [127, 255]
        {"driven, starts 128 right of a", 128, true, 1},       // [128, 256], not [0, 128]
        {"driven, right end on a's left end", -256, true, 2},  // [-256, -128]
        {"driven, right end 128 left of a", -384, true, 1},    // [-384, -256]
        {"driven, right end 127 left of a", -383, true, 2},    // [-383, -255]
        {"undriven, right end 128 left of a", -256, false, 1}, // [-384, -256], not [-256, -128]
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto im = importer();
        im->pin_hookups = {hookup("a", 0), hookup("b", c.bx)};
        if (c.bDriven) im->driven_nets.insert("b");
        EXPECT_EQ(im->assignTracks(), c.tracks);
        // Both nets have width 0, so the order of appearance decides: "a" is packed first and
        // takes track 0.
        EXPECT_EQ(im->tracks.at("a").index, 0u);
        // With one track "b" shares index 0; with two it has opened index 1.
        EXPECT_EQ(im->tracks.at("b").index, c.tracks - 1);
    }
}

TEST_F(TracksTest, FacingEndsExactlyOnePitchApartShareATrack) {
    for (const float pitch : {128.0f, 40.0f}) {
        SCOPED_TRACE(pitch);
        // The horizontal pitch is both the length of the extension and the least gap between two
        // nets on a track, so both change together here.
        options.pitch = {pitch, 128};
        for (const float gap : {pitch, pitch - 1}) {
            SCOPED_TRACE(gap);
            auto im = importer();
            // "a" driven over [0, 300 + pitch]; "b" undriven over [end + gap, ...].
            const float bStart = 300 + pitch + gap;
            // Adding the pitch to b's first hookup cancels its extension to the left. With pitch
            // 40 and gap 40, "a" covers [0, 340] and "b" starts at 420 - 40 = 380, exactly one
            // pitch away; with gap 39 it starts at 379 and needs a second track.
            im->pin_hookups = {hookup("a", 0), hookup("a", 300), hookup("b", bStart + pitch),
                               hookup("b", bStart + pitch + 64)};
            im->driven_nets = {"a"};
            EXPECT_EQ(im->assignTracks(), gap == pitch ? 1u : 2u);
        }
    }
}

TEST_F(TracksTest, WidestFirstThenFirstAppearanceThenFirstFit) {
    auto im = importer();
    // All driven: each span reaches 128 right of its last hookup.
    im->pin_hookups = {hookup("n1", 0),    hookup("n2", 0),   hookup("n3", 100), hookup("n1", 300),
                       hookup("n4", 1000), hookup("n5", 700), hookup("n3", 400), hookup("n2", 500)};
    im->driven_nets = {"n1", "n2", "n3", "n4"};
    // n2 [0, 628] opens track 0; n1 [0, 428] and n3 [100, 528] (both width 300, n1 seen first) open
    // tracks 1 and 2; n4 [1000, 1128] fits track 0; n5 (undriven, [572, 700]) misses track 0 and fits
    // track 1, 144 right of n1.
    EXPECT_EQ(im->assignTracks(), 3u);
    // n4 and n5 both have width 0, so n4, seen earlier, is packed before n5.
    const std::map<std::string, std::uint32_t> want = {{"n1", 1}, {"n2", 0}, {"n3", 2}, {"n4", 0}, {"n5", 1}};
    ASSERT_EQ(im->tracks.size(), want.size());
    for (const auto& [net, index] : want) {
        SCOPED_TRACE(net);
        EXPECT_EQ(im->tracks.at(net).index, index);
    }
}

TEST_F(TracksTest, RepeatedXIsKeptOnceButCountsForTheEnds) {
    auto im = importer();
    // 0.0f and -0.0f compare equal, so they count as one position. The seven hookups leave three
    // distinct values, listed in ascending order whatever their order here.
    im->pin_hookups = {hookup("a", 64),  hookup("a", 64), hookup("a", 0.0f), hookup("a", -0.0f),
                       hookup("a", -32), hookup("a", 64), hookup("a", -32)};
    EXPECT_EQ(im->assignTracks(), 1u);
    const Track& t = im->tracks.at("a");
    EXPECT_EQ(t.min_x, -32.0f);
    EXPECT_EQ(t.max_x, 64.0f);
    EXPECT_EQ(t.xs, (std::vector<float>{-32, 0, 64}));
}

TEST_F(TracksTest, EachCallRebuildsTheTable) {
    auto im = importer();
    // Three undriven nets at x 0 cover the same [-128, 0], so none can share a track.
    im->pin_hookups = {hookup("a", 0), hookup("b", 0), hookup("c", 0)};
    EXPECT_EQ(im->assignTracks(), 3u);
    // Stands for a table whose drawing has begun; a vertex index kept into the next call would
    // point at the wrong wire.
    im->tracks.at("a").first_vertex = 7;
    im->tracks.at("a").vertex_at[0] = 7;
    // Now "c" covers [-128, 0] and "a" covers [384, 512], far enough apart for one track. "b" has
    // no hookup left and must vanish from the table.
    im->pin_hookups = {hookup("c", 0), hookup("a", 512)};
    EXPECT_EQ(im->assignTracks(), 1u);
    ASSERT_EQ(im->tracks.size(), 2u);
    EXPECT_FALSE(im->tracks.count("b"));
    EXPECT_EQ(im->tracks.at("a").xs, std::vector<float>{512});
    EXPECT_EQ(im->tracks.at("a").first_vertex, InvalidIndex);
    EXPECT_TRUE(im->tracks.at("a").vertex_at.empty());
}

// The packing as first fit over plain lists of intervals, every interval compared.
std::map<std::string, std::uint32_t> plainPacking(const std::vector<PinHookup>& hookups,
                                                  const std::set<std::string>& driven, float g,
                                                  std::uint32_t& trackCount) {
    // Keeps the order of first appearance, which the map of positions would lose and which breaks
    // ties between equal widths.
    std::vector<std::string> nets;
    std::map<std::string, std::vector<float>> xs;
    for (const PinHookup& h : hookups) {
        if (h.rail || h.net.empty()) continue;
        if (!xs.count(h.net)) nets.push_back(h.net);
        xs[h.net].push_back(h.x);
    }
    struct Span {
        std::string net;
        // The width used for sorting is the distance between the outer hookups; lo and hi already
        // contain the extension by g.
        float width, lo, hi;
        std::size_t order;
    };
    std::vector<Span> spans;
    for (std::size_t k = 0; k < nets.size(); ++k) {
        const std::vector<float>& v = xs[nets[k]];
        const float lo = *std::min_element(v.begin(), v.end());
        const float hi = *std::max_element(v.begin(), v.end());
        const bool isDriven = driven.count(nets[k]) != 0;
        // A driven net reaches g to the right, an undriven one g to the left. A negative g
        // shortens the span instead and can even put lo above hi.
        spans.push_back({nets[k], hi - lo, isDriven ? lo : lo - g, isDriven ? hi + g : hi, k});
    }
    // The order is different for each net, so no two spans compare equal and the unstable
    // std::sort still gives one definite result.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.width != b.width ? a.width > b.width : a.order < b.order;
    });
    std::vector<std::vector<std::pair<float, float>>> tracks;
    std::map<std::string, std::uint32_t> index;
    for (const Span& s : spans) {
        std::size_t t = 0;
        for (; t < tracks.size(); ++t) {
            bool fits = true;
            // The difference is the overlap, or minus the gap. For [0, 128] and [256, 384] it is
            // 128 - 256 = -128, which just fits with g 128; a left end at 255 gives -127 and does
            // not.
            for (const auto& [a, b] : tracks[t]) fits = fits && std::min(b, s.hi) - std::max(a, s.lo) <= -g;
            if (fits) break;
        }
        // No existing track had room, so t is one past the last and a new track is opened under
        // that index.
        if (t == tracks.size()) tracks.emplace_back();
        tracks[t].emplace_back(s.lo, s.hi);
        index[s.net] = static_cast<std::uint32_t>(t);
    }
    trackCount = static_cast<std::uint32_t>(tracks.size());
    return index;
}

TEST_F(TracksTest, PackingMatchesPlainFirstFitOnRandomNets) {
    // A fixed seed gives the same nets in each run, so the g and round in the trace are enough to
    // repeat a failure.
    std::mt19937 random(20261214);
    const float infinity = std::numeric_limits<float>::infinity();
    // A gap of zero lets spans touch, and a negative one lets them overlap by up to 64.
    for (const float g : {128.0f, 48.0f, 0.0f, -64.0f}) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(testing::Message() << "g " << g << ", round " << round);
            options.pitch = {g, 128};
            auto im = importer();
            const int netCount = 1 + static_cast<int>(random() % 60);
            const int hookupCount = netCount + static_cast<int>(random() % 120);
            for (int h = 0; h < hookupCount; ++h) {
                // The first netCount hookups name each net once, so no net is missing; the rest
                // fall on random nets and widen them.
                const std::string net = "n" + std::to_string(h < netCount ? h : random() % netCount);
                // Multiples of 16 make exact touching and exact pitch gaps common.
                const float x = static_cast<float>(static_cast<int>(random() % 400) - 200) * 16.0f;
                im->pin_hookups.push_back(hookup(net, x));
            }
            // n0 also has a finite hookup from the loop, so its width is infinite and not NaN, and
            // it sorts before the others.
            if (round == 39) im->pin_hookups.push_back(hookup("n0", infinity)); // an end that is not finite
            for (int k = 0; k < netCount; ++k)
                if (random() % 2) im->driven_nets.insert("n" + std::to_string(k));
            std::uint32_t wantCount = 0;
            const auto want = plainPacking(im->pin_hookups, im->driven_nets, g, wantCount);
            EXPECT_EQ(im->assignTracks(), wantCount);
            ASSERT_EQ(im->tracks.size(), want.size());
            for (const auto& [net, index] : want) EXPECT_EQ(im->tracks.at(net).index, index) << net;
        }
    }
}

} // namespace
} // namespace editor::detail
