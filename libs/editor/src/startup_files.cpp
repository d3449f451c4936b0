// What the document reads from its installation folder at construction: the program configuration,
// the icon library and the choice of the simulation script.
#include "editor/document.h"

#include "core/files.h"

#include <fstream>
#include <utility>

namespace editor {

void Document::applyProgramConfig(const core::Json& config) {
    disable_recording = config.get("disable_recording").asBool(false);
}

void Document::loadIconLibrary() {
    const core::Json index = core::Json::parseFile(baseFolder + "/" + "assets/icon_library/library.json");
    const core::Json& library = index.get("library");
    if (library.type != core::Json::Type::Array) return;
    for (const core::Json& entry : library) {
        const std::uint32_t id = entry.get("id").asUInt(InvalidIndex);
        const std::string fname = entry.get("fname").asString("");
        // Without a usable id the entry has no place in the table.
        if (id == InvalidIndex) continue;
        if (id > maxIconId) {
            core::StderrLine() << "icon library: id " << id << " of '" << fname << "' is above " << maxIconId
                               << "; skipped";
            continue;
        }
        if (id >= icons.size()) icons.resize(std::size_t{id} + 1);
        Thumbnail& icon = icons[id];
        // The entry keeps its old picture when the file cannot be read.
        core::Image image;
        if (image.load(baseFolder + "/" + "assets/icon_library/" + fname)) icon.image = std::move(image);
        ++icon.generation;
    }
}

std::set<std::string> Document::listSimulationScripts() const {
    const std::vector<std::string> files =
        core::listFiles(baseFolder + "scripts/simulation", {"*.lua"}, false);
    return {files.begin(), files.end()};
}

void Document::chooseSimulationScript() {
    std::string line;
    {
        std::ifstream in(baseFolder + "scripts/current_sim_script.txt", std::ios::binary);
        if (in) std::getline(in, line);
    }
    if (!line.empty() && core::fileExists(baseFolder + "scripts/simulation/" + line)) {
        simScript = line;
        return;
    }
    const std::set<std::string> scripts = listSimulationScripts();
    if (!scripts.empty()) simScript = *scripts.begin();
}

} // namespace editor
