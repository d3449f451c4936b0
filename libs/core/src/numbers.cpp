// Locale-independent number helpers.
#include "core/numbers.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace core {

locale_t cLocale() {
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr)) throw std::bad_alloc();
        return l;
    }();
    return locale;
}

float roundToFloat(double value) {
    // Halfway between FLT_MAX and 2^128: from here on round-to-nearest-even gives infinity, since
    // FLT_MAX has an odd significand.
    constexpr double kOverflowFrom = 340282356779733661637539395458142568448.0; // 2^128 - 2^103
    const double magnitude = std::fabs(value);
    if (magnitude > static_cast<double>(FLT_MAX)) {
        const float limit = magnitude >= kOverflowFrom ? INFINITY : FLT_MAX;
        return std::signbit(value) ? -limit : limit;
    }
    return static_cast<float>(value); // NaN converts without trouble
}

} // namespace core
