#pragma once
#include <cstdint>

namespace zb::imgproc {

// The colour map a node applies; the values are OpenCV's colour-map codes.
enum ColorMapType : std::int32_t {
    Autumn = 0,
    Bone = 1,
    Jet = 2,
    Winter = 3,
    Rainbow = 4,
    Ocean = 5,
    Summer = 6,
    Spring = 7,
    Cool = 8,
    Hsv = 9,
    Pink = 10,
    Hot = 11,
    Parula = 12,
};

}  // namespace zb::imgproc
