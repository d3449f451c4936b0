// main() of every GL test binary: one context for all its cases.
#include "gl_test/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Mesa's driver leaks at glfwTerminate, and LeakSanitizer cannot suppress it by module; these binaries
// run without leak detection, the rest of the tests keep it.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    // ctest sets these; a binary started by hand gets the same GL 3.3 cap.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new gltest::Environment);
    return RUN_ALL_TESTS();
}
