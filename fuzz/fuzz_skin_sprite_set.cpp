// Fuzz target: a sprite skin folder built from one input. The input is a 4-byte little-endian length n,
// n bytes of PNG strip (stored under every strip name and as the font's page) and the rest as the
// bitmap font's descriptor. The skin loads, packs and paints the sprite push button in its four states,
// the panel, the line edit and the check-box frames 0–5 into a recording renderer: whatever the
// strip's size, nothing may read outside the page or divide by a zero frame size.
#include "fuzz_support.h"

#include "wyui/skin.h"
#include "wyui_test/recording_renderer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr std::uint32_t kMaxSide = 1024;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// A small stream may inflate to a huge picture: such inputs only slow the run down.
bool claimsLargeImage(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 12 <= size; ++i)
        if (std::memcmp(data + i, "IHDR", 4) == 0 &&
            (be32(data + i + 4) > kMaxSide || be32(data + i + 8) > kMaxSide))
            return true;
    return false;
}

// The skin folder, made once per process: every strip name is a link to one strip file.
class SkinFolder {
public:
    SkinFolder() {
        char pattern[] = "/tmp/quorrel-fuzz-skin-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) fuzz::fail("mkdtemp failed");
        root_ = pattern;
        namespace fs = std::filesystem;
        const fs::path sprites = root_ / "skin_default" / "Sprites";
        for (const char* dir : {"PushButton", "Layout", "LineEdit", "CheckBox"})
            fs::create_directories(sprites / dir);
        fs::create_directories(root_ / "Fonts");
        write(strip(), "");
        for (const char* name :
             {"PushButton/a0_4.png", "PushButton/a1_8.png", "PushButton/a2_24.png",
              "PushButton/button_9p_4.png", "Layout/a1_2.png", "Layout/a2_6.png", "LineEdit/h1_2.png",
              "LineEdit/h2_2.png", "LineEdit/h3_2.png", "LineEdit/h4.png", "CheckBox/checkbox_12.png"})
            fs::create_symlink(strip(), sprites / name);
        fs::create_symlink(strip(), root_ / "Fonts" / "standard.png");
    }
    ~SkinFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path strip() const { return root_ / "strip.png"; }
    std::filesystem::path descriptor() const { return root_ / "Fonts" / "standard.font"; }
    std::string path() const { return root_.string() + "/"; }

    static void write(const std::filesystem::path& file, std::string_view bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) fuzz::fail("cannot write the skin folder");
    }

private:
    std::filesystem::path root_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t stripSize =
        std::min<std::size_t>(size - 4, std::size_t(data[0]) | std::size_t(data[1]) << 8 |
                                            std::size_t(data[2]) << 16 | std::size_t(data[3]) << 24);
    const std::uint8_t* stripBytes = data + 4;
    if (claimsLargeImage(stripBytes, stripSize)) return 0;

    static SkinFolder folder;
    SkinFolder::write(folder.strip(), fuzz::text(stripBytes, stripSize));
    SkinFolder::write(folder.descriptor(), fuzz::text(stripBytes + stripSize, size - 4 - stripSize));

    wy::test::RecordingRenderer renderer;
    wy::ui::Skin skin;
    skin.loadSpriteSkin(folder.path());
    skin.packSprites();
    for (int state = 0; state < 4; ++state) skin.drawPushButton(renderer, {3, 4}, {61, 23}, state, "");
    skin.drawPanel(renderer, {0, 0}, {97, 41});
    for (int state = 0; state < 4; ++state) skin.drawLineEdit(renderer, {2, 2}, {80, 20}, state);
    for (int frame = 0; frame < 6; ++frame)
        skin.drawCheckBoxIndicator(renderer, {5, 5}, frame, frame == 5, frame == 4);
    return 0;
}
