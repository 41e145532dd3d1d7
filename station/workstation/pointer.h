#pragma once

// The pointer's place in the normalised coordinates of a synthesised absolute movement, where
// 0..65535 spans the full width and the full height of the primary screen. Plain C++: the
// Windows backend and the X11 backend share it.

#include <cmath>
#include <cstdint>

namespace station {

inline constexpr long double NormalisedSpan = 65535.0L;

struct NormalisedPoint {
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    bool operator==(const NormalisedPoint&) const = default;
};

// One axis: the quotient first, then the product, in extended precision, brought to the nearest
// integer with halves to the even neighbour (the default rounding mode of the floating point unit).
inline std::int64_t NormaliseAxis(std::uint16_t pixel, int screenSpan) {
    if (screenSpan <= 0) return 0;
    const long double scale = NormalisedSpan / static_cast<long double>(screenSpan);
    return static_cast<std::int64_t>(std::nearbyintl(scale * static_cast<long double>(pixel)));
}

inline NormalisedPoint NormalisePointer(std::uint16_t x, std::uint16_t y, int screenWidth,
                                        int screenHeight) {
    return {NormaliseAxis(x, screenWidth), NormaliseAxis(y, screenHeight)};
}

// Back from a normalised coordinate to the screen pixel it stands for, kept on the screen. For
// every pixel inside a screen narrower than 65535 pixels this undoes NormaliseAxis exactly.
inline int PixelFromNormalised(std::int64_t normalised, int screenSpan) {
    if (screenSpan <= 0) return 0;
    const long double pixel = std::nearbyintl(static_cast<long double>(normalised) *
                                              static_cast<long double>(screenSpan) / NormalisedSpan);
    if (pixel < 0.0L) return 0;
    if (pixel > static_cast<long double>(screenSpan - 1)) return screenSpan - 1;
    return static_cast<int>(pixel);
}

}  // namespace station
