// Seams of the file functions that tests use to provoke failures the file system rarely shows.
#pragma once

#include "core/files.h"

#include <functional>
#include <string>

namespace core::detail {

// writeFile with the final rename replaced, so a test can make it fail.
using RenameFn = std::function<int(const char* from, const char* to)>;
void writeFileWith(const std::string& path, const TextProducer& produce, const RenameFn& renameFn);
inline void writeFileWith(const std::string& path, const std::string& text, const RenameFn& renameFn) {
    writeFileWith(
        path, [&](const TextSink& put) { put(text); }, renameFn);
}

} // namespace core::detail
