// The document's reference images: adding at the front, removing and moving with the visibility
// bits, the digit keys and the texture generations.
#include "editor/document.h"

#include "document_fixture.h"

#include <gtest/gtest.h>

namespace {

using editor::Document;

// One flat colour, since the tests look at an image's size and not at its pixels. A zero side is
// passed on purpose to get an image that must be refused.
core::Image picture(int width = 2, int height = 2) {
    return core::Image({width, height}, 0xff00ff00u);
}

// The base has to be declared before the document: the document is opened from it, and members are
// destroyed in reverse order, so the document goes first. A layer at list index i is shown by bit
// i + 1 of layerMask; bit 0 is not an image layer.
struct ImageLayers : testing::Test {
    docfix::Base base;
    std::unique_ptr<Document> doc = base.open();

    // Adds layers named "0", "1", ... in that order (so the last one is at the front).
    void add(int count) {
        for (int i = 0; i < count; ++i) {
            // The name is the number of layers already present, so a second call goes on counting
            // where the first stopped.
            const auto name = std::to_string(doc->imageLayers.size());
            ASSERT_EQ(doc->addImageLayer(name, picture(), {1, 2}, 1), 0u);
        }
    }
    std::string names() const {
        std::string out;
        for (const auto& l : doc->imageLayers) out += l.fname;
        return out;
    }
    // The image layer bits 1 to 15 as '1' and '0', front layer first.
    std::string shown() const {
        std::string out;
        for (std::uint32_t b = 1; b <= 15; ++b) out += (doc->layerMask >> b) & 1 ? '1' : '0';
        return out;
    }
};

TEST_F(ImageLayers, AddEntersAtTheFrontShown) {
    ASSERT_EQ(doc->addImageLayer("a", picture(3, 1), {4, 5}, 0), 0u);
    const editor::ImageLayer& a = doc->imageLayers[0];
    EXPECT_EQ(a.fname, "a");
    EXPECT_EQ(a.alpha, 0.5f);
    EXPECT_EQ(a.scale, 1.0f) << "a scale not above 0";
    EXPECT_EQ(a.pos, core::Vec2(4, 5));
    EXPECT_EQ(a.image.width, 3);
    EXPECT_EQ(doc->layerMask, 0b11u);

    // Hiding "a" leaves mask 0b01. Adding "b" moves a's cleared bit from 1 to 2 and sets bit 1 for
    // "b", giving 0b011, while bit 0 keeps its value.
    doc->layerMask &= ~std::uint64_t{0b10}; // a hidden
    ASSERT_EQ(doc->addImageLayer("b", picture(), {0, 0}, 2), 0u);
    EXPECT_EQ(names(), "ba");
    EXPECT_EQ(doc->imageLayers[0].scale, 2.0f);
    EXPECT_EQ(shown().substr(0, 3), "100") << "new shown, the old one hidden one bit higher";
    EXPECT_EQ(doc->layerMask & 1, 1u);
    // The first add gave "a" generation 1. The second renumbers both layers from the front, so "b"
    // gets 2 and "a" gets 3.
    EXPECT_EQ(doc->imageLayers[0].generation, 2u);
    EXPECT_EQ(doc->imageLayers[1].generation, 3u) << "every layer gets a new generation, in list order";
}

TEST_F(ImageLayers, AddRefusesASixteenthLayerAndEmptyImages) {
    EXPECT_EQ(doc->addImageLayer("empty", core::Image(), {}, 1), InvalidIndex);
    EXPECT_EQ(doc->addImageLayer("flat", picture(0, 4), {}, 1), InvalidIndex);
    add(15);
    EXPECT_EQ(shown(), std::string(15, '1'));
    EXPECT_EQ(doc->addImageLayer("16", picture(), {}, 1), InvalidIndex);
    EXPECT_EQ(doc->imageLayers.size(), 15u);
    // Bits 0 to 15 are set, one for the drawing's bit 0 and fifteen for the image layers; the
    // refused sixteenth must not touch the mask.
    EXPECT_EQ(doc->layerMask, 0xffffu) << "no bit above 15";
}

TEST_F(ImageLayers, AddFromFiles) {
    ASSERT_TRUE(picture(5, 4).savePng(base.dir.file("p.png")));
    base.write("bad.png", "not a picture");
    EXPECT_EQ(doc->addImageLayer(base.dir.file("missing.png")), InvalidIndex);
    EXPECT_EQ(doc->addImageLayer(base.dir.file("bad.png"), {1, 1}, 1), InvalidIndex);
    EXPECT_TRUE(doc->imageLayers.empty());

    ASSERT_EQ(doc->addImageLayer(base.dir.file("p.png")), 0u);
    EXPECT_EQ(doc->imageLayers[0].pos, core::Vec2(0, 0));
    EXPECT_EQ(doc->imageLayers[0].scale, 1.0f);
    EXPECT_EQ(doc->imageLayers[0].image.width, 5);
    doc->imageLayers[0].pos = {7, 8};
    doc->imageLayers[0].scale = 3;
    // Without a position and scale the new layer takes those of the current front layer, here (7,
    // 8) and 3. With no layer present the first call fell back to (0, 0) and 1. Values passed
    // explicitly, as below, win over both.
    ASSERT_EQ(doc->addImageLayer(base.dir.file("p.png")), 0u);
    EXPECT_EQ(doc->imageLayers[0].pos, core::Vec2(7, 8)) << "placed over the front layer";
    EXPECT_EQ(doc->imageLayers[0].scale, 3.0f);
    ASSERT_EQ(doc->addImageLayer(base.dir.file("p.png"), {-1, -2}, 0.5f), 0u);
    EXPECT_EQ(doc->imageLayers[0].pos, core::Vec2(-1, -2));
    EXPECT_EQ(doc->imageLayers[0].fname, base.dir.file("p.png"));
}

TEST_F(ImageLayers, RemoveClosesTheGap) {
    add(4); // front to back: 3 2 1 0
    // "3" hidden, "2" and "1" shown, "0" hidden, and bit 15 set as a sixteenth layer would have it.
    doc->layerMask = 1 | 0b100 | 0b1000 | (std::uint64_t{1} << 15);
    EXPECT_FALSE(doc->removeImageLayer(4));
    const std::uint32_t before = doc->imageGeneration;
    ASSERT_TRUE(doc->removeImageLayer(1));
    EXPECT_EQ(names(), "310");
    // Removing index 1 takes out bit 2. Bits above it move down by one, so 3 becomes 2 and 15
    // becomes 14, while bit 1 stays clear for the hidden "3".
    EXPECT_EQ(shown(), "01" + std::string(11, '0') + "10") << "bit 15 moves down and is cleared";
    EXPECT_EQ(doc->layerMask & 1, 1u);
    // Four adds use up 1 + 2 + 3 + 4 = 10 generations, the last one numbering the layers 7 to 10
    // from the front. So the front layer keeps 7, and the two behind the gap get 11 and 12.
    EXPECT_EQ(doc->imageLayers[0].generation, before - 3) << "layers before the gap keep theirs";
    EXPECT_EQ(doc->imageLayers[1].generation, before + 1);
    EXPECT_EQ(doc->imageLayers[2].generation, before + 2);
}

TEST_F(ImageLayers, MoveCarriesTheVisibility) {
    add(4);                                         // 3 2 1 0
    doc->layerMask = 1 | 0b0010 | 0b1000 | 0b10000; // positions 0, 2, 3 shown; position 1 hidden
    EXPECT_FALSE(doc->moveImageLayer(2, 2));
    EXPECT_FALSE(doc->moveImageLayer(0, 4));
    const std::uint32_t before = doc->imageGeneration;
    ASSERT_TRUE(doc->moveImageLayer(1, 3));
    EXPECT_EQ(names(), "3102");
    // Bits 1 to 4 read 1011 before the move. Taking out the 0 of "2" and putting it back at the
    // fourth place gives 1110. Only positions 1 to 3 changed, so the front layer keeps its
    // generation.
    EXPECT_EQ(shown().substr(0, 4), "1110") << "the hidden layer stays hidden at its new place";
    EXPECT_EQ(doc->imageLayers[0].generation, before - 3);
    EXPECT_EQ(doc->imageLayers[1].generation, before + 1);
    EXPECT_EQ(doc->imageLayers[3].generation, before + 3);
    ASSERT_TRUE(doc->moveImageLayer(3, 0));
    EXPECT_EQ(names(), "2310");
    EXPECT_EQ(shown().substr(0, 4), "0111");
}

TEST_F(ImageLayers, DigitsAndBits) {
    EXPECT_EQ(doc->layerBitForDigit(0), 0u);
    EXPECT_EQ(doc->layerBitForDigit(1), InvalidIndex) << "no image layer";
    add(3);
    struct Case {
        std::uint32_t digit, bit;
    };
    // Digits count from the back of the list, so with three layers the bit is 4 minus the digit
    // and digit 1 means the layer added first. Digit 0 stands for bit 0.
    const Case cases[] = {{0, 0}, {1, 3}, {2, 2}, {3, 1}, {4, InvalidIndex}, {10, InvalidIndex}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digit);
        EXPECT_EQ(doc->layerBitForDigit(c.digit), c.bit);
        if (c.bit != InvalidIndex) {
            EXPECT_EQ(doc->digitForLayerBit(c.bit), c.digit);
        }
    }
    EXPECT_EQ(doc->digitForLayerBit(4), InvalidIndex);

    add(12); // 15 layers: digits reach only the nine back-most
    // With 15 layers the bit is 16 minus the digit: 1 gives 15 and 9 gives 7. Bit 6 would need a
    // digit 10, so it has none.
    EXPECT_EQ(doc->layerBitForDigit(1), 15u);
    EXPECT_EQ(doc->layerBitForDigit(9), 7u);
    EXPECT_EQ(doc->digitForLayerBit(7), 9u);
    EXPECT_EQ(doc->digitForLayerBit(6), InvalidIndex);
    EXPECT_EQ(doc->digitForLayerBit(1), InvalidIndex);
}

TEST_F(ImageLayers, Touch) {
    add(3);
    const std::uint32_t g = doc->imageGeneration;
    doc->touchImageLayers(1, 5);
    EXPECT_EQ(doc->imageLayers[0].generation, g - 2);
    EXPECT_EQ(doc->imageLayers[1].generation, g + 1);
    EXPECT_EQ(doc->imageLayers[2].generation, g + 2);
    // Neither range covers a layer: the first starts behind the last of the three, the second is
    // empty. The counter therefore stays at g + 2, the value left by the first call, whose range
    // was cut off at the end of the list.
    doc->touchImageLayers(3, 1);
    doc->touchImageLayers(0, 0);
    EXPECT_EQ(doc->imageGeneration, g + 2);
}

} // namespace
