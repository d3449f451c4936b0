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

// The check a load and a paste apply to what they read (editor::checkDrawing), run on a copy of the
// document's levels: success when it neither refuses nor repairs anything, so the live drawing is
// one the program would open as it is. Needs consistent(document) first (indices inside their
// tables).
::testing::AssertionResult loadsAsIs(const editor::Document& document);

// Every definition lists, as its pins, exactly the ports (the live Input, Output and IO components
// that are not mirrored) of each level its placements show, each once and with its direction, and
// each placement has one pin per entry: a copy, a paste or a grouping of it then keeps every pin.
::testing::AssertionResult groupPinsMatchPorts(const editor::Document& document);

} // namespace quorrel_test
