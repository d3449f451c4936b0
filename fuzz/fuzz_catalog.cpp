// Fuzz target: the string catalog reader, through a file in memory. Every content must be read; the
// CSV form of what was read (as the catalog writer writes it) must read back to the same table.
#include "fuzz_support.h"

#include "core/files.h"
#include "core/i18n.h"

#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    std::map<std::string, std::string> table;
    std::string error;
    fuzz::check(core::readCatalogCsv(file.hold(fuzz::text(data, size)), table, &error),
                "a readable catalog file was refused");
    for (const auto& entry : table) {
        const std::string& key = entry.first;
        fuzz::check(!key.empty() && key[0] != '#', "an empty or comment key was kept");
        fuzz::check(key == core::trim(key), "a key kept its surrounding blanks");
    }

    std::string text = "key,text\n";
    for (const auto& [key, value] : table) text += core::csvField(key) + ',' + core::csvField(value) + '\n';
    std::map<std::string, std::string> back;
    fuzz::check(core::readCatalogCsv(file.hold(text), back, &error), "the written catalog was refused");
    fuzz::check(back == table, "the written catalog reads back different");
    return 0;
}
