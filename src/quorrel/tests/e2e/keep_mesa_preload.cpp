// Preloaded into the program run by the end-to-end test: keeps Mesa's driver loaded, so the leak check
// at exit sees the driver's allocations as reachable.
#include "keep_mesa.h"

__attribute__((constructor)) static void keepMesaAtStart() {
    e2e::keepMesaLoaded();
}
