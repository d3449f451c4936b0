// The file dialog's relisting of a folder of 100,000 files: the model's directory read and sort, then
// the two-pattern filter and the list's new items. Target: under 1 s in Release.
#include "wyui/file_dialog.h"
#include "wyui/file_system_model.h"
#include "wyui/item_view.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kFiles = 100000;

// One folder of kFiles empty files, a tenth of them netlists and a tenth Verilog, removed at exit.
class BigFolder {
public:
    BigFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorrel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        for (int i = 0; i < kFiles; ++i) {
            const char* ext = i % 10 == 0 ? ".netlist" : i % 10 == 1 ? ".v" : ".txt";
            const std::string file = path + "/Cell_" + std::to_string(i * 7919 % kFiles) + ext;
            const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    ~BigFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

BigFolder& folder() {
    static BigFolder f;
    return f;
}

void BM_RefreshListing100k(benchmark::State& state) {
    auto dialog = std::make_shared<wy::ui::FileDialog>("Open");
    dialog->setFilters({"Circuits|*.netlist;*.v", "All files|*"});
    dialog->setDirectory(folder().path);
    dialog->build();
    dialog->goToInitialDirectory();
    for (auto _ : state) {
        dialog->refreshListing();
        benchmark::DoNotOptimize(dialog->visibleEntries.size());
    }
    state.counters["entries"] = static_cast<double>(dialog->entries.size());
    state.counters["shown"] = static_cast<double>(dialog->visibleEntries.size());
}
BENCHMARK(BM_RefreshListing100k)->Unit(benchmark::kMillisecond);

void BM_ModelList100k(benchmark::State& state) {
    const wy::ui::RealFileSystemModel model;
    for (auto _ : state) benchmark::DoNotOptimize(model.list(folder().path).size());
}
BENCHMARK(BM_ModelList100k)->Unit(benchmark::kMillisecond);

} // namespace
