// Keeps Mesa's GL driver loaded until the process ends. GLFW unloads it at termination while its
// allocations are still alive, and LeakSanitizer then reports them from "<unknown module>"; loaded for
// good they stay reachable, and a leak of the program's own is still reported.
#pragma once

#include <dlfcn.h>

namespace e2e {

inline void keepMesaLoaded() {
    static const char* const libraries[] = {
        "libGLX_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/dri/swrast_dri.so",
    };
    // A handle opened with RTLD_NODELETE is never unloaded; the handles themselves are not needed.
    for (const char* library : libraries) (void)dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

} // namespace e2e
