// What every edit of a tool must leave intact in a document, checked as a whole.
#pragma once

#include "editor/document.h"

#include <gtest/gtest.h>

namespace quorrel_test {

// Success when every live context passes checkContextIndices, references hold both ways (a wire
// reference names a live segment ending at that vertex, each live segment end holds its reference
// once per end, a pin reference names a live component of that type listing the vertex, every pin of
// a live component references it), every slot's own index is its position, Group placements name live
// definitions and contexts, and no position is NaN or infinite. Otherwise the first problem found.
::testing::AssertionResult consistent(const editor::Document& document);

// EXPECT_TRUE(consistent(document)).
void expectConsistent(const editor::Document& document);

} // namespace quorrel_test
