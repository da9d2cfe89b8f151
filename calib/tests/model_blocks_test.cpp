// The block steps of the whole-image tables against the model functions they stand for: every lane
// of a block holds the function's bits, over points that reach every branch of the functions
// (the axis, both zeros, numbers below the normal range, overflow, infinities and NaN) and models
// whose polynomials take every path.

#include "calib/model_blocks.h"
#include "calib/tests/sample_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zb::calib;
using zb::types::Point2d;
using zb::types::Point3d;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kValues[] = {0.0,  -0.0, 0x1p-460, -0x1p-440, 1e-300, 1e-8, 0.3,   -0.7, 1.0,
                          -2.5, 40.0, -1e3,     1e200,     -1e300, kInf, -kInf, kNaN};

// The same bits, or NaN for NaN: which NaN an operation on two NaNs gives depends on the order of
// its operands, which the compiler is free to choose.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

GenericRadialSymmetricProjection radial(std::vector<double> k)
{
    GenericRadialSymmetricProjection m;
    m.setNumParamsK(k.size());
    for (std::size_t i = 0; i < k.size(); ++i) {
        m.setK(i, k[i]);
    }
    return m;
}

// Every sample model, and radial polynomials that take each of the polynomial's paths.
std::vector<std::pair<std::string, ProjectionModel>> models()
{
    std::vector<std::pair<std::string, ProjectionModel>> out;
    for (const ProjectionModel& m : samples::sampleModels()) {
        out.emplace_back(m.typeStr(), m);
    }
    const std::pair<const char*, std::vector<double>> polynomials[] = {
        {"default", {1, 0, 0, 0, 0}},
        {"no coefficients", {}},
        {"all zero", {0, 0, 0}},
        {"two roots", {1, 0, -0.5}},
        {"seven coefficients", {1.02, -0.06, 0.004, -3e-4, 2e-5, -1e-6, 3e-8}},
        {"overflowing", {1, 1e300, 1e300}},
        {"NaN coefficient", {1, kNaN, 0.002}},
        {"infinite coefficient", {1, -0.05, kInf}},
        {"300 coefficients", std::vector<double>(300, 1e-3)},
    };
    for (const auto& p : polynomials) {
        ProjectionModel m;
        m.variant() = radial(p.second);
        out.emplace_back(std::string("radial, ") + p.first, m);
    }
    return out;
}

TEST(ModelBlocks, ProjectionGivesTheModelsBitsInEveryLane)
{
    std::vector<Point3d<double>> points;
    for (double x : kValues) {
        for (double y : kValues) {
            for (double z : kValues) {
                points.push_back({x, y, z});
            }
        }
    }
    for (const auto& [name, model] : models()) {
        SCOPED_TRACE(name);
        const detail::BlockProjection project(model);
        int differing = 0;
        for (std::size_t first = 0; first < points.size(); first += detail::kBlockLanes) {
            detail::Block3 in;
            for (std::size_t k = 0; k < detail::kBlockLanes; ++k) {
                const Point3d<double>& p = points[(first + k) % points.size()];
                in.x[k] = p.x;
                in.y[k] = p.y;
                in.z[k] = p.z;
            }
            detail::Block2 out;
            project(in, out, detail::kBlockLanes);
            for (std::size_t k = 0; k < detail::kBlockLanes; ++k) {
                const Point2d<double> expected = projectWith(model, Point3d<double>{in.x[k], in.y[k], in.z[k]});
                if ((!sameBits(out.x[k], expected.x) || !sameBits(out.y[k], expected.y)) && differing++ < 3) {
                    ADD_FAILURE() << "(" << in.x[k] << ", " << in.y[k] << ", " << in.z[k] << "): " << out.x[k] << ", "
                                  << out.y[k] << " instead of " << expected.x << ", " << expected.y;
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(ModelBlocks, ReprojectionGivesTheModelsBitsInEveryLane)
{
    std::vector<Point2d<double>> points;
    for (double x : kValues) {
        for (double y : kValues) {
            points.push_back({x, y});
        }
    }
    for (const auto& [name, model] : models()) {
        if (name.rfind("radial, 300", 0) == 0) {
            continue;  // the root finder on 599 roots a point, for nothing that the others miss
        }
        SCOPED_TRACE(name);
        const detail::BlockReprojection reproject(model);
        int differing = 0;
        for (std::size_t first = 0; first < points.size(); first += detail::kBlockLanes) {
            detail::Block2 in;
            for (std::size_t k = 0; k < detail::kBlockLanes; ++k) {
                const Point2d<double>& p = points[(first + k) % points.size()];
                in.x[k] = p.x;
                in.y[k] = p.y;
            }
            detail::Block3 out;
            reproject(in, out, detail::kBlockLanes);
            for (std::size_t k = 0; k < detail::kBlockLanes; ++k) {
                const Point3d<double> expected = reprojectWith(model, Point2d<double>{in.x[k], in.y[k]});
                if ((!sameBits(out.x[k], expected.x) || !sameBits(out.y[k], expected.y) ||
                     !sameBits(out.z[k], expected.z)) &&
                    differing++ < 3) {
                    ADD_FAILURE() << "(" << in.x[k] << ", " << in.y[k] << "): " << out.x[k] << ", " << out.y[k] << ", "
                                  << out.z[k] << " instead of " << expected.x << ", " << expected.y << ", "
                                  << expected.z;
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
