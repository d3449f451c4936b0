// The skin's per-paint queries: style lookup by object key and role, colours and scaled paddings, as
// every widget asks them on every frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "wyui/skin.h"

namespace {

// One frame's worth of questions: mostly bare roles, some keys with an object name (present or not).
struct Question {
    std::string role;
    std::string key;
    int state;
};

std::vector<Question> frame() {
    std::vector<Question> out;
    const char* roles[] = {"PushButton",   "LineEdit",   "Label",   "MenuItem",
                           "ListViewItem", "ToolButton", "TextEdit"};
    for (int i = 0; i < 200; ++i) {
        const std::string role = roles[i % 7];
        std::string key;
        if (i % 5 == 0) key = role + "#name" + std::to_string(i % 3);
        out.push_back({role, key, i % 5});
    }
    return out;
}

void BM_SkinQueriesPerFrame(benchmark::State& state) {
    wy::ui::Skin skin;
    skin.loadStyledSkin("", "");
    skin.uiScale = 1.5f;
    skin.styles["PushButton#name0"][0].textColor = {1, 2, 3, 255};
    const std::vector<Question> questions = frame();
    for (auto _ : state) {
        int sum = 0;
        for (const Question& q : questions) {
            const wy::Color c = skin.textColor(q.role, q.state, q.key);
            int l = 0, t = 0, r = 0, b = 0;
            skin.padding(q.role, q.state, l, t, r, b, q.key);
            sum += c.r + l + t + r + b;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(questions.size()));
}
BENCHMARK(BM_SkinQueriesPerFrame);

void BM_DefaultStylesBuild(benchmark::State& state) {
    for (auto _ : state) {
        wy::ui::StyleMap map;
        map.reset();
        benchmark::DoNotOptimize(map.styles.size());
    }
}
BENCHMARK(BM_DefaultStylesBuild);

} // namespace
