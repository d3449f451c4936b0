// What the window tests share: a GLFW library with one window per case, the replaceable GLFW calls put
// back after each case, and the back buffer read into an image.
#pragma once

#include "platform/window.h"
#include "window_internal.h"

#include "core/image.h"

#include <gtest/gtest.h>

#include <memory>

namespace platform::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = std::make_unique<GlfwLibrary>();
        window = std::make_unique<Window>(windowWidth, windowHeight, "gl test");
    }
    void TearDown() override {
        detail::glfwCalls() = detail::defaultGlfwCalls();
        window.reset();
        library.reset();
    }

    int windowWidth = 640;
    int windowHeight = 480;
    std::unique_ptr<GlfwLibrary> library;
    std::unique_ptr<Window> window;
};

// The window's back buffer, top row first.
core::Image readBackBuffer(const Window& window);

} // namespace platform::test
