// The text fields on the test skin's fixed metrics and on the runtime's skin with the interface font
// through FreeType: a drag move across a full 1024-byte line edit, and a character typed at the end of a
// 10 KB and a 100 KB text edit followed by its paint. Target: 16 ms.
#include "wyui/font.h"
#include "wyui/line_edit.h"
#include "wyui/text_edit.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr const char* kInterfaceFont = QUORREL_REPO_ROOT "assets/ui_skin/Fonts/DejaVuSans.ttf";
constexpr int kInterfacePixels = 16;

// The styled skin as the runtime makes it, its text measured and drawn by FreeType.
struct FreetypeSkin {
    wy::ui::Skin skin;
    wy::FreetypeFont font;

    FreetypeSkin() {
        skin.loadStyledSkin("", "");
        skin.pixelSize = kInterfacePixels;
        if (font.load(kInterfaceFont, kInterfacePixels, skin.uiScale)) skin.freetypeFont = &font;
    }
    ~FreetypeSkin() { skin.freetypeFont = nullptr; }
};

// Words of varied length with a line break now and then, as recorded signals look.
std::string sampleText(std::size_t bytes) {
    static const char* const words[] = {"clock ", "a0 ", "data_bus ", "1 ", "reset ", "phi2\n", "0x3f "};
    std::string out;
    for (std::size_t i = 0; out.size() < bytes; ++i) out += words[i % std::size(words)];
    out.resize(bytes);
    return out;
}

// Drags the cursor back and forth across a full 1024-byte line edit.
void dragAcrossFullField(benchmark::State& state, wy::ui::Skin& skin) {
    auto edit = std::make_shared<wy::ui::LineEdit>();
    edit->skin = &skin;
    edit->size = {400, 26};
    edit->setText(std::string(1024, 'm'));
    wy::ui::MouseEvent press;
    press.pos = {10, 10};
    edit->mousePress(press);
    int x = 0;
    for (auto _ : state) {
        wy::ui::MouseEvent move;
        move.pos = {x, 10};
        x = (x + 37) % 400;
        edit->mouseMove(move);
        benchmark::DoNotOptimize(edit->cursorPosition);
    }
}

// Types one character at the end of a text edit of state.range(0) bytes and paints it; afterEach runs
// after every paint (the test skin empties its record of draws there).
template <typename AfterEach>
void typeAtEndAndPaint(benchmark::State& state, wy::ui::Skin& skin, AfterEach afterEach) {
    auto edit = std::make_shared<wy::ui::TextEdit>(sampleText(static_cast<std::size_t>(state.range(0))));
    edit->skin = &skin;
    edit->size = {600, 400};
    edit->updateLayout();
    edit->focusState = 1;
    edit->focusIn();
    wy::ui::KeyEvent end;
    end.key = wy::ui::Key::End;
    end.ctrl = true;
    edit->keyPress(end);
    wy::test::RecordingRenderer renderer;
    for (auto _ : state) {
        edit->textInput({'x'});
        edit->paint(renderer);
        renderer.calls.clear();
        afterEach();
    }
}

void BM_LineEditDragAcrossFullField(benchmark::State& state) {
    wy::test::TestSkin skin;
    skin.loadStyledSkin("", "");
    dragAcrossFullField(state, skin);
}
BENCHMARK(BM_LineEditDragAcrossFullField)->Unit(benchmark::kMillisecond);

void BM_TextEditTypeAtEndAndPaint(benchmark::State& state) {
    wy::test::TestSkin skin;
    skin.loadStyledSkin("", "");
    typeAtEndAndPaint(state, skin, [&skin] { skin.draws.clear(); });
}
BENCHMARK(BM_TextEditTypeAtEndAndPaint)->Arg(10 * 1024)->Arg(100 * 1024)->Unit(benchmark::kMillisecond);

void BM_LineEditDragAcrossFullFieldFreetype(benchmark::State& state) {
    FreetypeSkin ft;
    if (ft.skin.freetypeFont == nullptr) {
        state.SkipWithError("the interface font did not load");
        return;
    }
    dragAcrossFullField(state, ft.skin);
}
BENCHMARK(BM_LineEditDragAcrossFullFieldFreetype)->Unit(benchmark::kMillisecond);

void BM_TextEditTypeAtEndAndPaintFreetype(benchmark::State& state) {
    FreetypeSkin ft;
    if (ft.skin.freetypeFont == nullptr) {
        state.SkipWithError("the interface font did not load");
        return;
    }
    typeAtEndAndPaint(state, ft.skin, [] {});
}
BENCHMARK(BM_TextEditTypeAtEndAndPaintFreetype)
    ->Arg(10 * 1024)
    ->Arg(100 * 1024)
    ->Unit(benchmark::kMillisecond);

} // namespace
