// main() of the window tests: no shared context; each case opens GLFW and its own window.
#include <gtest/gtest.h>

#include <cstdlib>

// Mesa's driver leaks at glfwTerminate and LeakSanitizer cannot suppress it by module, as in the other GL
// test binaries.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    // ctest sets these; a binary started by hand gets the same GL 3.3 cap.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
