// The separable resampler and its filter kernels.
//
// The result is the one of the plain two-pass method: a horizontal pass over every source row into a
// float buffer of dw × sh pixels, then a vertical pass over that buffer, each output sample the
// weighted sum of its taps in ascending source order divided by the weight sum. Two things make it
// fast and small without changing a single sum: the taps and weights of each output column and row
// are computed once (they are the same for every row and column), and the float buffer is never held
// whole. Either a sliding window of horizontally filtered rows is kept (small when the height grows),
// or every filtered row is added at once into the output rows that use it (small when it shrinks).
// Both add each output sample's taps in the same order as the plain method.
#include "core/image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace core {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kSincEpsilon = 1e-6f;
constexpr float kBoxSupport = 0.5f;
constexpr float kTriangleSupport = 1.0f;

struct Rgba {
    float c[4] = {0, 0, 0, 0};
};

struct Tap {
    std::int32_t index; // source position, clamped into the source
    float weight;
};

// The taps of every output position along one axis.
struct Axis {
    std::vector<std::size_t> begin; // taps of position o: taps[begin[o]] ... taps[begin[o + 1] - 1]
    std::vector<Tap> taps;
    std::vector<float> weightSum;
    std::vector<std::int32_t> lo, hi; // clamped first and last tap positions; lo > hi without taps
    std::vector<bool> valid;          // false where the sample is zero (no range or a zero weight sum)

    std::size_t size() const { return weightSum.size(); }
};

float supportOf(ResampleFilter filter, float radius) {
    switch (filter) {
    case ResampleFilter::Box:
        return kBoxSupport;
    case ResampleFilter::Lanczos:
        return radius;
    default:
        return kTriangleSupport;
    }
}

Axis makeAxis(int sourceSize, int destinationSize, ResampleFilter filter, float radius) {
    const float f = static_cast<float>(destinationSize) / static_cast<float>(sourceSize);
    const float k = f < 1.0f ? 1.0f / f : 1.0f;
    const float support = supportOf(filter, radius) * k;
    const auto clampIndex = [sourceSize](std::int64_t i) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(i, 0, sourceSize - 1));
    };

    Axis axis;
    const auto n = static_cast<std::size_t>(destinationSize);
    axis.begin.reserve(n + 1);
    axis.weightSum.reserve(n);
    axis.lo.reserve(n);
    axis.hi.reserve(n);
    axis.valid.reserve(n);
    for (int o = 0; o < destinationSize; ++o) {
        axis.begin.push_back(axis.taps.size());
        const float centre = (static_cast<float>(o) + 0.5f) / f - 0.5f;
        // Bounded by the checked radius and the image limits, so the conversions cannot overflow.
        const auto first = static_cast<std::int64_t>(std::ceil(centre - support));
        const auto last = static_cast<std::int64_t>(std::floor(centre + support));
        float sum = 0.0f;
        for (std::int64_t i = first; i <= last; ++i) {
            const float w = resampleKernel(filter, (static_cast<float>(i) - centre) / k, radius);
            if (w == 0.0f) continue;
            sum += w;
            axis.taps.push_back({clampIndex(i), w});
        }
        axis.weightSum.push_back(sum);
        axis.lo.push_back(last < first ? 1 : clampIndex(first));
        axis.hi.push_back(last < first ? 0 : clampIndex(last));
        axis.valid.push_back(last >= first && sum != 0.0f);
    }
    axis.begin.push_back(axis.taps.size());
    return axis;
}

// One source row as floats, premultiplied unless it already is.
void readRow(const Image& source, int row, bool premultiplied, std::vector<Rgba>& out) {
    const std::uint32_t* p = source.pixels.data() + static_cast<std::size_t>(row) * source.width;
    for (int x = 0; x < source.width; ++x) {
        const std::uint32_t v = p[x];
        const std::uint32_t a = v >> 24;
        Rgba& o = out[static_cast<std::size_t>(x)];
        for (int c = 0; c < 3; ++c) {
            std::uint32_t ch = (v >> (8 * c)) & 0xffu;
            if (!premultiplied) ch = (ch * a + 127) / 255;
            o.c[c] = static_cast<float>(ch);
        }
        o.c[3] = static_cast<float>(a);
    }
}

// The horizontal pass over one source row.
void filterRow(const std::vector<Rgba>& source, const Axis& axis, std::vector<Rgba>& out) {
    for (std::size_t x = 0; x < axis.size(); ++x) {
        Rgba sum;
        if (axis.valid[x]) {
            for (std::size_t t = axis.begin[x]; t < axis.begin[x + 1]; ++t) {
                const Tap tap = axis.taps[t];
                const Rgba& s = source[static_cast<std::size_t>(tap.index)];
                for (int c = 0; c < 4; ++c) sum.c[c] += tap.weight * s.c[c];
            }
            for (int c = 0; c < 4; ++c) sum.c[c] /= axis.weightSum[x];
        }
        out[x] = sum;
    }
}

void accumulate(std::vector<Rgba>& sum, const std::vector<Rgba>& row, float weight) {
    for (std::size_t x = 0; x < sum.size(); ++x)
        for (int c = 0; c < 4; ++c) sum[x].c[c] += weight * row[x].c[c];
}

std::uint32_t toByte(float v) {
    // Written so that a NaN also ends at 0.
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<std::uint32_t>(v);
}

// Writes output row y from its finished vertical sums.
void finishRow(Image& result, const Axis& vertical, int y, const std::vector<Rgba>& sum) {
    std::uint32_t* out = result.pixels.data() + static_cast<std::size_t>(y) * result.width;
    const float weightSum = vertical.weightSum[static_cast<std::size_t>(y)];
    for (std::size_t x = 0; x < sum.size(); ++x) {
        std::uint32_t p = 0;
        for (int c = 0; c < 4; ++c) p |= toByte(sum[x].c[c] / weightSum + 0.5f) << (8 * c);
        out[x] = p;
    }
}

// The largest number of source rows one output row spans.
std::size_t rowWindow(const Axis& vertical) {
    std::size_t most = 0;
    for (std::size_t y = 0; y < vertical.size(); ++y)
        if (vertical.valid[y])
            most = std::max(most, static_cast<std::size_t>(vertical.hi[y] - vertical.lo[y] + 1));
    return most;
}

// The largest number of output rows one source row contributes to. The valid rows' lo and hi never
// decrease with y, so the rows that use source row r are one contiguous run.
std::size_t outputWindow(const Axis& vertical, std::vector<std::size_t>& rows) {
    rows.clear();
    for (std::size_t y = 0; y < vertical.size(); ++y)
        if (vertical.valid[y]) rows.push_back(y);
    std::size_t most = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    if (rows.empty()) return 0;
    for (std::int32_t r = vertical.lo[rows.front()]; r <= vertical.hi[rows.back()]; ++r) {
        while (begin < rows.size() && vertical.hi[rows[begin]] < r) ++begin;
        while (end < rows.size() && vertical.lo[rows[end]] <= r) ++end;
        most = std::max(most, end - begin);
    }
    return most;
}

// Keeps a sliding window of filtered source rows; each output row sums the rows it needs.
void resampleByRowWindow(const Image& source, bool premultiplied, const Axis& horizontal,
                         const Axis& vertical, std::size_t window, Image& result) {
    const std::size_t dw = horizontal.size();
    std::vector<Rgba> sourceRow(static_cast<std::size_t>(source.width));
    std::vector<std::vector<Rgba>> rows(window, std::vector<Rgba>(dw));
    std::vector<Rgba> sum(dw);
    std::int64_t next = 0; // the first source row not yet filtered
    for (std::size_t y = 0; y < vertical.size(); ++y) {
        if (!vertical.valid[y]) continue;
        next = std::max<std::int64_t>(next, vertical.lo[y]);
        for (; next <= vertical.hi[y]; ++next) {
            readRow(source, static_cast<int>(next), premultiplied, sourceRow);
            filterRow(sourceRow, horizontal, rows[static_cast<std::size_t>(next) % window]);
        }
        std::fill(sum.begin(), sum.end(), Rgba{});
        for (std::size_t t = vertical.begin[y]; t < vertical.begin[y + 1]; ++t) {
            const Tap tap = vertical.taps[t];
            accumulate(sum, rows[static_cast<std::size_t>(tap.index) % window], tap.weight);
        }
        finishRow(result, vertical, static_cast<int>(y), sum);
    }
}

// Filters each source row once and adds it into every output row that uses it, in tap order.
void resampleByOutputWindow(const Image& source, bool premultiplied, const Axis& horizontal,
                            const Axis& vertical, const std::vector<std::size_t>& rows, std::size_t window,
                            Image& result) {
    const std::size_t dw = horizontal.size();
    std::vector<Rgba> sourceRow(static_cast<std::size_t>(source.width));
    std::vector<Rgba> filtered(dw);
    std::vector<std::vector<Rgba>> sums(window, std::vector<Rgba>(dw));
    std::vector<std::size_t> cursor(vertical.begin.begin(), vertical.begin.end() - 1);
    std::size_t begin = 0; // rows[begin ... end - 1] are the output rows using source row r
    std::size_t end = 0;
    for (std::int32_t r = vertical.lo[rows.front()]; r <= vertical.hi[rows.back()]; ++r) {
        while (end < rows.size() && vertical.lo[rows[end]] <= r) {
            std::fill(sums[end % window].begin(), sums[end % window].end(), Rgba{});
            ++end;
        }
        if (begin == end) continue;
        readRow(source, r, premultiplied, sourceRow);
        filterRow(sourceRow, horizontal, filtered);
        for (std::size_t j = begin; j < end; ++j) {
            const std::size_t y = rows[j];
            std::vector<Rgba>& sum = sums[j % window];
            for (; cursor[y] < vertical.begin[y + 1] && vertical.taps[cursor[y]].index == r; ++cursor[y])
                accumulate(sum, filtered, vertical.taps[cursor[y]].weight);
        }
        while (begin < end && vertical.hi[rows[begin]] == r) {
            finishRow(result, vertical, static_cast<int>(rows[begin]), sums[begin % window]);
            ++begin;
        }
    }
}

} // namespace

float resampleKernel(ResampleFilter filter, float x, float radius) {
    x = std::fabs(x);
    switch (filter) {
    case ResampleFilter::Box:
        return x <= 0.5f ? 1.0f : 0.0f;
    case ResampleFilter::Triangle:
        return x < 1.0f ? 1.0f - x : 0.0f;
    case ResampleFilter::Lanczos: {
        if (x >= radius) return 0.0f;
        const auto sinc = [](float t) { return t < kSincEpsilon ? 1.0f : std::sin(kPi * t) / (kPi * t); };
        const float scaled = x / radius;
        return sinc(x) * (std::fabs(scaled) < kSincEpsilon ? 1.0f : sinc(scaled));
    }
    }
    return 0.0f;
}

Image Image::resampled(SizeT<int> size, ResampleFilter filter, bool premultiplied, float radius) const {
    if (width == 0 || height == 0 || !consistent()) return Image(size);
    if (size.wid == 0 || size.hei == 0) return Image(size);
    if (filter == ResampleFilter::Lanczos && !(std::fabs(radius) <= kMaxLanczosRadius))
        throw std::invalid_argument("resampled: Lanczos radius " + std::to_string(radius) + " out of range");

    Image result(size); // opaque black, which rows without taps keep
    const Axis horizontal = makeAxis(width, size.wid, filter, radius);
    const Axis vertical = makeAxis(height, size.hei, filter, radius);

    std::vector<std::size_t> rows;
    const std::size_t byOutput = outputWindow(vertical, rows);
    const std::size_t byRows = rowWindow(vertical);
    if (byRows <= byOutput) {
        if (byRows > 0) resampleByRowWindow(*this, premultiplied, horizontal, vertical, byRows, result);
    } else {
        resampleByOutputWindow(*this, premultiplied, horizontal, vertical, rows, byOutput, result);
    }
    if (!premultiplied) result.unpremultiply();
    return result;
}

} // namespace core
