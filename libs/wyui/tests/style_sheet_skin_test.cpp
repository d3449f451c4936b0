// Styled mode, style sheets and the built-in icons on the skin; the icon library and atlas it uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "test_support/temp_dir.h"
#include "wyui/icon_atlas.h"
#include "wyui/icon_library.h"
#include "wyui/label.h"
#include "wyui/skin.h"
#include "wyui/style_sheet.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::rgba;
using S = ui::StyleState;

// Binary mode writes the text byte for byte, with no newline translation. The stream is a
// temporary, so the file is flushed and closed before the function returns.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Compares these four colours one by one; a colour added to SkinColors goes unnoticed until it is
// added here.
bool sameColors(const ui::SkinColors& a, const ui::SkinColors& b) {
    return a.text == b.text && a.background == b.background && a.panel == b.panel &&
           a.selection == b.selection;
}

TEST(StyledSkin, LoadingEntersStyledModeWithACacheTheDarkColoursAndTheBuiltInIcons) {
    TestSkin skin;
    // Installed before the load, because the load is what creates the cache that is to be
    // recorded.
    BoxCacheLog cache = installRecordingCache(skin);
    skin.styles["PushButton"][S::Normal].paddingLeft = 99;
    // Empty paths mean that no font is wanted, which counts as success; a path that cannot be read
    // does not.
    EXPECT_TRUE(skin.loadStyledSkin("", ""));
    EXPECT_TRUE(skin.styled);
    EXPECT_EQ(skin.colors.text, rgba(0xeff0f1ff));
    EXPECT_EQ(skin.colors.background, rgba(0x1b1e20ff));
    EXPECT_EQ(skin.colors.panel, rgba(0x232629ff));
    EXPECT_EQ(skin.colors.selection, rgba(0x00e67655));
    EXPECT_TRUE(skin.icons.contains("__checkmark"));
    EXPECT_TRUE(skin.icons.contains("__radiodot"));
    EXPECT_THAT(skin.icons.messages(), IsEmpty());
    EXPECT_EQ(skin.bitmapFont.lineHeight(), 0); // no font loaded
    ASSERT_NE(skin.styleBoxCache, nullptr);
    EXPECT_EQ(skin.styleBoxCache->scale(), 1.0f);
    EXPECT_THAT(cache.ops(), IsEmpty());                                      // scale 1: no setScale
    EXPECT_EQ(skin.styles.find("PushButton")->at(S::Normal).paddingLeft, 99); // the map is kept

    // A second load at another scale: a new cache at the skin's scale; the old one's textures released.
    skin.uiScale = 1.5f;
    EXPECT_TRUE(skin.loadStyledSkin("", ""));
    EXPECT_EQ(skin.styleBoxCache->scale(), 1.5f);
    // The log still covers both loads, so the first one added nothing. The new cache is scaled
    // before the old one, number 1, releases its textures.
    ASSERT_EQ(cache.calls->size(), 2u);
    EXPECT_EQ((*cache.calls)[0].op, "setScale");
    EXPECT_EQ((*cache.calls)[0].cache, 2);
    EXPECT_EQ((*cache.calls)[1].op, "releaseTextures");
    EXPECT_EQ((*cache.calls)[1].cache, 1);
}

TEST(StyledSkin, AFontThatFailsToLoadReturnsFalseButTheSkinIsStyled) {
    test_support::TempDir dir;
    ui::Skin skin;
    // file() only forms a path in the folder, so neither file exists. False tells of the font
    // alone: styled mode, the cache and the icons are in place, and a caller must not take it to
    // mean that the skin is unchanged.
    EXPECT_FALSE(skin.loadStyledSkin(dir.file("missing.font"), dir.file("missing.png")));
    EXPECT_TRUE(skin.styled);
    EXPECT_NE(skin.styleBoxCache, nullptr);
    EXPECT_TRUE(skin.icons.contains("__checkmark"));
}

TEST(StyledSkin, SheetsAreRefusedInSpriteModeAndNothingChanges) {
    TestSkin skin;
    FakeStyleSheetParser parser;
    parser.install(skin);
    // Indexing creates the key, so a parser that ran would show up in the number of styles
    // compared at the end.
    parser.change = [](ui::StyleMap& map) { map["Extra"]; };
    const ui::SkinColors before = skin.colors;
    const std::size_t keys = skin.styles.styles.size();

    // A refusal adds its message after those already in the list, unlike a parse, which replaces
    // them. All three entry points are tried, and the text form reports itself as applyStyleSheet.
    std::vector<std::string> errors = {"earlier"};
    EXPECT_FALSE(skin.applyStyleSheet("icon x { }", &errors));
    EXPECT_FALSE(skin.setStyleSheet("icon y { }", &errors));
    EXPECT_FALSE(skin.applyStyleSheetText("icon z { }", &errors));
    EXPECT_THAT(errors, ElementsAre("earlier", "applyStyleSheet ignored: skin is not in styled mode",
                                    "setStyleSheet ignored: skin is not in styled mode",
                                    "applyStyleSheet ignored: skin is not in styled mode"));
    // The error list is optional, so a refusal must cope with null.
    EXPECT_FALSE(skin.applyStyleSheet("icon x { }", nullptr));
    EXPECT_FALSE(skin.setStyleSheet("icon y { }", nullptr));
    EXPECT_THAT(parser.calls, IsEmpty());
    EXPECT_FALSE(skin.styled);
    EXPECT_TRUE(sameColors(skin.colors, before));
    EXPECT_EQ(skin.styles.styles.size(), keys);
    // The refused sheets hold icon blocks, which shows that the mode is checked before the icon
    // library reads them as well as before the parser runs.
    EXPECT_FALSE(skin.icons.contains("x"));
    EXPECT_FALSE(skin.icons.contains("y"));
}

TEST(StyledSkin, AReadableFileGoesToTheFileFormsAndAnythingElseToTheTextForms) {
    test_support::TempDir dir;
    const std::string path = dir.file("panel.qss");
    writeFile(path, "icon fromfile { layer: fill currentColor; }");
    TestSkin skin;
    skin.loadStyledSkin("", "");
    FakeStyleSheetParser parser;
    parser.install(skin);

    struct Case {
        std::string sheet;
        const char* form;
    };
    // Only a string that names a readable regular file goes to the file form. The rest goes to the
    // text form unchanged, even when it looks like a path.
    const Case cases[] = {
        {path, "file"},
        {"icon fromtext { layer: fill currentColor; }", "text"},
        {dir.file("absent.qss"), "text"},
        {dir.path().string(), "text"}, // a folder is not a sheet file
        {"", "text"},
        {path + std::string(1, '\0') + "tail", "text"}, // a path cut at a NUL byte is not this string
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        // Emptied for each case, so that exactly one call, in one form, belongs to this sheet.
        parser.calls.clear();
        EXPECT_TRUE(skin.applyStyleSheet(c.sheet, nullptr));
        ASSERT_EQ(parser.calls.size(), 1u);
        EXPECT_EQ(parser.calls[0].form, std::string(c.form));
        EXPECT_EQ(parser.calls[0].argument, c.sheet);
        // The null list was passed on to the parser, not replaced by a list of the skin's own.
        EXPECT_FALSE(parser.calls[0].errorList);
    }
    // The icon library read the same file or text.
    EXPECT_TRUE(skin.icons.contains("fromfile"));
    EXPECT_TRUE(skin.icons.contains("fromtext"));
    // Paths and empty strings handed over as text must not make the icon library complain.
    EXPECT_THAT(skin.icons.messages(), IsEmpty());

    parser.calls.clear();
    // The same path went to the file form above. applyStyleSheetText skips the file check, so a
    // caller holding text never has a file opened by accident.
    EXPECT_TRUE(skin.applyStyleSheetText(path, nullptr));
    ASSERT_EQ(parser.calls.size(), 1u);
    EXPECT_EQ(parser.calls[0].form, "text");
}

TEST(StyledSkin, OnlyThePaletteColoursTheSheetSetReachTheSkin) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    FakeStyleSheetParser parser;
    parser.install(skin);
    // Stands in for a parsed Palette rule: each colour in the palette has a flag, and only flagged
    // colours are copied to the skin.
    parser.change = [](ui::StyleMap& map) {
        map.palette.text = rgba(0x10203040);
        map.palette.textSet = true;
        map.palette.window = rgba(0x55555555); // not flagged: stays out of the skin
    };
    skin.applyStyleSheet("Palette { color: #10203040; }", nullptr);
    EXPECT_EQ(skin.colors.text, rgba(0x10203040));
    EXPECT_EQ(skin.colors.background, rgba(0x1b1e20ff));
    EXPECT_EQ(skin.colors.panel, rgba(0x232629ff));
    EXPECT_EQ(skin.colors.selection, rgba(0x00e67655));

    // Four colours followed by their four flags, in the order window, text, panel, selection. The
    // second flag is false, so 0x02020202 must not reach the skin.
    skin.styles.palette = {
        rgba(0x01010101), rgba(0x02020202), rgba(0x03030303), rgba(0x04040404), true, false, true, true};
    skin.applyPaletteColors();
    EXPECT_EQ(skin.colors.background, rgba(0x01010101));
    // A colour without its flag keeps what the skin has now, here the value from the sheet before;
    // it does not go back to the dark default.
    EXPECT_EQ(skin.colors.text, rgba(0x10203040));
    EXPECT_EQ(skin.colors.panel, rgba(0x03030303));
    EXPECT_EQ(skin.colors.selection, rgba(0x04040404));
}

TEST(StyledSkin, SetStyleSheetStartsOverFromTheBuiltInStylesButKeepsIcons) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    FakeStyleSheetParser parser;
    parser.install(skin);
    // Leaves one trace of each kind: a new key, a changed built-in style and a flagged palette
    // colour. All of them have to go when the sheet is replaced.
    parser.change = [](ui::StyleMap& map) {
        map["Extra"][S::Normal].background = rgba(0x123456ff);
        map["Label"][S::Normal].textColor = rgba(0x123456ff);
        map.palette.panel = rgba(0x77777777);
        map.palette.panelSet = true;
    };
    skin.applyStyleSheet("icon earlier { layer: fill currentColor; }", nullptr);
    ASSERT_TRUE(skin.hasStyle("Extra"));
    EXPECT_EQ(skin.colors.panel, rgba(0x77777777));
    // Set directly, not by a sheet, so it shows that the colours are restored as a whole and not
    // just those the palette had flagged.
    skin.colors.text = rgba(0x99999999);

    // The next parse now changes nothing, so whatever is left afterwards comes from the reset
    // itself.
    parser.change = nullptr;
    parser.calls.clear();
    EXPECT_TRUE(skin.setStyleSheet("", nullptr));
    EXPECT_FALSE(skin.hasStyle("Extra"));
    EXPECT_EQ(skin.textColor("Label", 0, ""), rgba(0xeff0f1ff));
    // If the old flag survived, applying the palette would put the earlier panel colour back over
    // the dark one.
    EXPECT_FALSE(skin.styles.palette.panelSet);
    EXPECT_TRUE(sameColors(skin.colors, ui::kDarkSkinColors));
    EXPECT_TRUE(skin.icons.contains("earlier"));
    // The built-in styles are restored without going through the installed parser; its one call is
    // for the sheet itself.
    EXPECT_THAT(parser.calls, testing::SizeIs(1));
}

TEST(StyledSkin, EveryApplyDropsTheIconAtlasAndEmptiesTheCacheEvenAfterErrors) {
    TestSkin skin;
    BoxCacheLog cache = installRecordingCache(skin);
    skin.loadStyledSkin("", "");
    FakeStyleSheetParser parser;
    parser.install(skin);
    // The fake fails, yet still changes the map, as a sheet with some good and some bad rules
    // would.
    parser.result = false;
    parser.messages = {"line 1: unknown property 'colour'", "line 3: expected '}'"};
    parser.change = [](ui::StyleMap& map) { map["Label"][S::Normal].textColor = rgba(0x0a0b0cff); };
    RecordingRenderer renderer;

    for (bool viaSet : {false, true}) {
        SCOPED_TRACE(viaSet);
        // Drawing an icon makes the skin build an atlas and a texture on this renderer. The second
        // round needs it again, since the first one dropped the atlas.
        skin.drawIcon(renderer, ui::kRadioDotIcon, {0, 0, 12, 12}, rgba(0xffffffff));
        const TextureHandle handle = renderer.only("createTexture").back().texture;
        ASSERT_NE(handle, 0u);
        // Removes the calls made by loading and by the earlier round, so that the list below
        // belongs to this sheet alone.
        cache.calls->clear();
        std::vector<std::string> errors = {"stale"};
        const bool ok = viaSet ? skin.setStyleSheet("Label { colour: red; ", &errors)
                               : skin.applyStyleSheet("Label { colour: red; ", &errors);
        EXPECT_FALSE(ok);
        // The parser's messages take the place of "stale"; they are not added after it.
        EXPECT_EQ(errors, parser.messages);
        EXPECT_EQ(skin.iconAtlas, nullptr);
        // Dropping the atlas must also destroy its texture and take it off the client list, or the
        // renderer would be left with a pointer to a deleted client.
        EXPECT_EQ(renderer.only("destroyTexture").back().texture, handle);
        EXPECT_THAT(renderer.resourceClients(), IsEmpty());
        // The box cache is emptied and kept: one clear, no release and no new cache, so its scale
        // needs no setting again.
        EXPECT_THAT(cache.ops(), ElementsAre("clear"));
        // The rules that parsed apply all the same.
        EXPECT_EQ(skin.textColor("Label", 0, ""), rgba(0x0a0b0cff));
    }
}

TEST(StyleSheetParser, BlankSheetsParseAndUnreadableFilesAreReported) {
    test_support::TempDir dir;
    ui::StyleMap map;
    std::vector<std::string> errors = {"stale"};
    // Success clears the list too, so an empty list after a call means that this parse found
    // nothing wrong.
    EXPECT_TRUE(ui::parseStyleSheet(map, " \n\t", &errors));
    EXPECT_THAT(errors, IsEmpty());
    const std::string missing = dir.file("missing.qss");
    EXPECT_FALSE(ui::loadStyleSheetFile(map, missing, &errors));
    EXPECT_THAT(errors, ElementsAre("cannot open stylesheet file: " + missing));
    EXPECT_FALSE(ui::loadStyleSheetFile(map, missing, nullptr));
}

TEST(IconLibrary, LearnsTheNamesOfItsIconBlocks) {
    test_support::TempDir dir;
    IconLibrary library;
    library.loadText("icon a { layer: fill currentColor; shape: circle 1 2 3; }\n"
                     "icon b-2 {\n  layer: stroke 1 #ff0000;\n  group { path: M 0 0 L 1 1; }\n}\n"
                     "PushButton { icon: notdefined; }",
                     {24, 24});
    EXPECT_TRUE(library.contains("a"));
    EXPECT_TRUE(library.contains("b-2"));
    EXPECT_FALSE(library.contains("notdefined"));
    EXPECT_FALSE(library.contains("icon"));
    const std::string missing = dir.file("icons.shapes");
    // Messages add up over loads: the failed file comes after the text's error, with 0 for a line
    // since nothing was read.
    EXPECT_FALSE(library.loadFile(missing, {24, 24}));
    // Blocks do not nest: the group's brace ends b-2.
    EXPECT_THAT(library.messages(), ElementsAre("shape:2: icon 'b-2': unknown key 'group { path'",
                                                "shape:0: cannot open '" + missing + "'"));
}

TEST(IconAtlas, HoldsItsPageOnOneRendererAndReleasesIt) {
    IconLibrary library;
    library.loadText("icon dot { layer: fill; shape: circle 12 12 6; }", {24, 24});
    RecordingRenderer first;
    RecordingRenderer second;
    {
        IconAtlas atlas(library);
        atlas.drawIcon(first, "dot", {0, 0, 8, 8}, rgba(0xffffffff));
        // The same icon at the same size is already on the page; only the position differs, so
        // this draw uploads nothing.
        atlas.drawIcon(first, "dot", {9, 0, 8, 8}, rgba(0xffffffff));
        // A size of 16 needs pixels of its own. They are added to the existing page, hence an
        // update and not a second texture.
        atlas.drawIcon(first, "dot", {0, 0, 16, 16}, rgba(0xffffffff));
        EXPECT_THAT(first.ops(), ElementsAre("createTexture", "drawTexture", "drawTexture", "updateTexture",
                                             "drawTexture"));
        EXPECT_THAT(first.resourceClients(), ElementsAre(&atlas));
        // Drawing on another renderer moves the page there.
        atlas.drawIcon(second, "dot", {0, 0, 8, 8}, rgba(0xffffffff));
        // The page is destroyed on the old renderer, which also loses its client; a texture handle
        // means nothing to another renderer.
        EXPECT_EQ(first.only("destroyTexture").size(), 1u);
        EXPECT_THAT(first.resourceClients(), IsEmpty());
        EXPECT_THAT(second.resourceClients(), ElementsAre(&atlas));
        EXPECT_THAT(second.ops(), ElementsAre("createTexture", "drawTexture"));
    }
    EXPECT_EQ(second.only("destroyTexture").size(), 1u);
    EXPECT_THAT(second.resourceClients(), IsEmpty());
}

TEST(Gallery, PaintsHeadlessWithTheStyledSkin) {
    // Declared first: the skin's icon and knob textures live on it until the skin goes.
    RecordingRenderer renderer;
    // Declared before the gallery, which keeps a plain pointer to it, so the widgets are destroyed
    // first.
    TestSkin skin;
    skin.loadStyledSkin("", "");
    std::shared_ptr<ui::Widget> gallery = makeGallery();
    gallery->setSkin(&skin);
    gallery->resize({1000, 1000});
    gallery->render(renderer, {0, 0, 1000, 1000});
    std::vector<std::string> texts;
    for (const SkinDrawCall& call : skin.draws)
        if (call.op == "drawText") texts.push_back(call.text);
    // Other texts may be drawn as well. This check also ensures that the colour loop below finds
    // "Disabled" and "Plain", since it passes quietly for a text that was never drawn.
    EXPECT_THAT(texts, testing::IsSupersetOf({"Plain", "Disabled", "Named", "Classed", "Fixed width", "Name",
                                              "value", "spanning both"}));
    for (const SkinDrawCall& call : skin.draws) {
        if (call.text == "Disabled") {
            EXPECT_EQ(call.color, rgba(0x444b52ff));
        }
        if (call.text == "Plain") {
            EXPECT_EQ(call.color, rgba(0xeff0f1ff));
        }
    }
    // Two checks, because each misses something: a clip left pushed shows up here, while a pop too
    // many leaves the stack just as empty and shows up only in the count below.
    EXPECT_TRUE(renderer.clips.empty());
    EXPECT_EQ(renderer.popsWithoutPush, 0);
}

} // namespace
} // namespace wy::test
