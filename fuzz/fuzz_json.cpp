// Fuzz target: the JSON reader on any bytes; on what it accepts, the writer's compact and indented
// texts must read back and write the same compact text again.
#include "fuzz_support.h"

#include "core/json.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    core::Json value;
    try {
        value = core::Json::parse(fuzz::text(data, size));
    } catch (const core::json::error& e) {
        fuzz::check(std::string_view(e.what()).find(" at line ") != std::string_view::npos,
                    "a JSON error without its line and column");
        return 0;
    }
    // Anything else thrown escapes to libFuzzer, which reports it as a crash.
    const std::string compact = value.dump(0);
    fuzz::check(core::Json::parse(compact).dump(0) == compact,
                "compact JSON text does not read back the same");
    fuzz::check(core::Json::parse(value.dump(2)).dump(0) == compact,
                "indented JSON text does not read back the same");
    return 0;
}
