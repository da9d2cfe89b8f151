/*
 * Finds where a joint lies in space from the distances around its pixel. lookupDistance gives a
 * robust first distance, pixelToPoint turns it into a point, medianPosition sums up the person,
 * and refineJointPosition then picks the measured point nearest to that centre. The steps share no
 * state; the caller has to run them in this order and keep all points in camera coordinates.
 */
#include "pose/pose_lifting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "calib/projection_model.h"
#include "framework/print_line.h"

namespace zb::pose {

namespace {

// Pixel arithmetic in 64 bits: a joint at the edge of the int range must not overflow when its
// neighbourhood is formed.
using Index = std::int64_t;

}  // namespace

uint16 lookupDistance(const types::Matrix<uint16, 1>& image, const types::Point2d<int>& pixel)
{
    // The view is taken for its checks (strided or misplaced images are refused); the values are
    // read through the matrix's checked access, so a header whose rows overrun its buffer throws
    // instead of reading past it.
    (void)types::toCvMat(image);

    const Index x = pixel.x;
    const Index y = pixel.y;
    const Index cols = static_cast<Index>(image.cols());
    const Index rows = static_cast<Index>(image.rows());
    // Half-open ranges clipped to the image. With 640 columns, x = 0 gives columns 0 to 1 and x =
    // 639 gives 638 to 639; x = -1 still reaches column 0, while x = 700 gives the empty range 699
    // to 640.
    const Index c0 = std::max<Index>(x - 1, 0);
    const Index c1 = std::min<Index>(x + 2, cols);
    const Index r0 = std::max<Index>(y - 1, 0);
    const Index r1 = std::min<Index>(y + 2, rows);
    if (c0 >= c1 || r0 >= r1)
        return 0;

    uint16 values[9];
    int count = 0;
    for (Index r = r0; r < r1; ++r) {
        for (Index c = c0; c < c1; ++c) {
            const uint16 d = image(static_cast<std::size_t>(r), static_cast<std::size_t>(c));
            // Zeros are dropped before the median, so a single measured neighbour is enough for a
            // result.
            if (d != 0)
                values[count++] = d;
        }
    }
    if (count == 0) {
        printLine(std::cout, "Error finding 3D position of point { " + std::to_string(pixel.x) + ", " +
                                 std::to_string(pixel.y) + " }");
        return 0;
    }
    // At most nine values: an insertion sort, in place.
    for (int i = 1; i < count; ++i) {
        const uint16 v = values[i];
        int j = i;
        for (; j > 0 && values[j - 1] > v; --j)
            values[j] = values[j - 1];
        values[j] = v;
    }
    if (count % 2 == 1)
        return values[count / 2];
    // Added in 32 bits, since two large distances exceed 16. The middle values 1000 and 1001 give
    // 2001 / 2 = 1000.
    const std::uint32_t sum = static_cast<std::uint32_t>(values[count / 2 - 1]) + values[count / 2];
    return static_cast<uint16>(sum / 2);
}

types::Point3d<float> pixelToPoint(float u, float v, const calib::Intrinsic& intrinsic, float d)
{
    const float fx = static_cast<float>(intrinsic.fx());
    const float fy = static_cast<float>(intrinsic.fy());
    const float cx = static_cast<float>(intrinsic.cx());
    const float cy = static_cast<float>(intrinsic.cy());
    const float skew = static_cast<float>(intrinsic.skew());
    // yn comes first because the skew term of xn needs it. With fx = 500, cx = 320, cy = 240 and
    // no skew, pixel (570, 240) gives yn = 0 and xn = 0.5.
    const float yn = (v - cy) / fy;
    const float xn = (u - skew * yn - cx) / fx;
    const types::Point3d<float> ray = calib::reprojectWith(intrinsic.projectionModel(), types::Point2d<float>{xn, yn});
    return {ray.x * d, ray.y * d, ray.z * d};
}

// Takes its own copy of the values, because it removes and sorts them.
float median(std::vector<float> values)
{
    if (values.empty())
        throw std::logic_error("value vector is empty");
    // NaN has no place in an ordering: sorting it would be undefined and its middle meaningless.
    values.erase(std::remove_if(values.begin(), values.end(), [](float v) { return std::isnan(v); }), values.end());
    // Reached when the input held nothing but NaN, which is an answer here and not an error.
    if (values.empty())
        return std::numeric_limits<float>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n % 2 == 1)
        return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) * 0.5f;
}

types::Point3d<float> medianPosition(const types::Pose& pose)
{
    std::vector<float> xs;
    std::vector<float> ys;
    std::vector<float> zs;
    for (const auto& [kind, joint] : pose.joints) {
        (void)kind;
        if (!joint.position)
            continue;
        xs.push_back(joint.position->x);
        ys.push_back(joint.position->y);
        zs.push_back(joint.position->z);
    }
    // The three lists grow together, so one check covers them all and median never gets an empty
    // list from here.
    if (xs.empty()) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan};
    }
    // Each axis is taken by itself, so the result need not be the place of any joint. Depths of
    // 1000, 1200 and 5000 give 1200: one stray joint hardly moves it.
    return {median(std::move(xs)), median(std::move(ys)), median(std::move(zs))};
}

void refineJointPosition(types::Pose::Joint& joint, const types::Matrix<uint16, 1>& image,
                         const calib::Intrinsic& intrinsic, const types::Point3d<float>& m)
{
    const Index x = joint.pixel->x;
    const Index y = joint.pixel->y;
    const Index rows = static_cast<Index>(image.rows());
    const Index cols = static_cast<Index>(image.cols());

    float best = FLT_MAX;
    types::Point3d<float> candidate{0.0f, 0.0f, 0.0f};
    // For y = 10 this covers rows 8 to 11; the columns follow the same pattern. Rows and columns
    // outside the image are skipped one by one.
    for (Index r = y - 2; r <= y + 1; ++r) {
        if (r < 0 || r >= rows)
            continue;
        for (Index c = x - 2; c <= x + 1; ++c) {
            if (c < 0 || c >= cols)
                continue;
            const uint16 d = image(static_cast<std::size_t>(r), static_cast<std::size_t>(c));
            if (d == 0)
                continue;
            const types::Point3d<float> q =
                pixelToPoint(static_cast<float>(c), static_cast<float>(r), intrinsic, static_cast<float>(d));
            const float dx = q.x - m.x;
            const float dy = q.y - m.y;
            const float dz = q.z - m.z;
            const float e = std::sqrt(dx * dx + dy * dy + dz * dz);
            // False for a NaN distance, so a NaN point never wins. On a tie the first point found
            // stays.
            if (e < best) {
                best = e;
                candidate = q;
            }
        }
    }
    // Also covers the case of no usable point, or a NaN in m: best is then still FLT_MAX and the
    // zero candidate is never stored. Exactly 1000 is kept.
    if (best > 1000.0) {
        joint.position.reset();
    } else {
        joint.position = candidate;
    }
}

}  // namespace zb::pose
