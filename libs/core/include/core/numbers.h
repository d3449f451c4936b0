// Locale-independent number helpers shared by every reader of number text.
#pragma once

#include <locale.h>

namespace core {

// The "C" locale, created once, for the *_l functions of the C library: numbers then read the same
// whatever LC_NUMERIC the process runs under. Throws std::bad_alloc when it cannot be created.
locale_t cLocale();

// The rounding to float that a hardware conversion gives, without the undefined behaviour of
// converting a double beyond the float range: such values become the largest float or infinity.
float roundToFloat(double value);

} // namespace core
