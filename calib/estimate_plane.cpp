#include "calib/estimate_plane.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace zb {
namespace calib {

namespace {

using Point = zb::types::Point3d<double>;

constexpr int kSamples = 1000;
// Triples whose points coincide or lie on one line are drawn again without being counted; this
// bounds the draws for lists in which (nearly) every triple is such, which would otherwise never
// reach kSamples.
constexpr long kMaxDraws = 1000L * kSamples;
constexpr float kInlierDistance = 200.0f;

Point sub(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Point cross(const Point& a, const Point& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The best plane (nx, ny, nz, d) of n·p = d through the points, by RANSAC.
std::array<double, 4> fitPlaneRansac(const std::vector<Point>& points)
{
    const std::size_t n = points.size();
    if (n < 3) {
        throw std::invalid_argument("At least 3 points are necessary to compute a plane.");
    }
    const std::uint32_t count = static_cast<std::uint32_t>(n);

    // A fresh generator in its default state for every fit, so that a fit is repeatable.
    cv::RNG rng;
    bool haveBest = false;
    std::array<double, 4> best{};
    std::size_t bestInliers = 0;
    double bestTotal = 0.0;

    int counted = 0;
    long draws = 0;
    while (counted < kSamples && draws < kMaxDraws) {
        ++draws;
        const std::uint32_t i1 = rng.next() % count;
        const std::uint32_t i2 = rng.next() % count;
        const std::uint32_t i3 = rng.next() % count;
        if (i1 == i2 || i1 == i3 || i2 == i3) {
            continue;
        }
        const Point& p1 = points[i1];
        Point normal = cross(sub(points[i2], p1), sub(points[i3], p1));
        const double length = std::sqrt(dot(normal, normal));
        if (length == 0.0) {
            continue;
        }
        normal = {normal.x / length, normal.y / length, normal.z / length};
        const double d = dot(normal, p1);

        // Distances are judged in single precision. A point without a distance (NaN) is never
        // an inlier, and a sample through one has none, so it cannot become the best.
        const float nx = static_cast<float>(normal.x);
        const float ny = static_cast<float>(normal.y);
        const float nz = static_cast<float>(normal.z);
        const float normalLength = static_cast<float>(
            std::sqrt(static_cast<double>(nx) * nx + static_cast<double>(ny) * ny + static_cast<double>(nz) * nz));
        std::size_t inliers = 0;
        double total = 0.0;
        for (const Point& p : points) {
            const float signedDistance = static_cast<float>(dot(normal, p) - d);
            const float distance = std::fabs(signedDistance) / normalLength;
            if (distance <= kInlierDistance) {
                ++inliers;
                total += distance;
            }
        }
        if (inliers > bestInliers || (inliers == bestInliers && total < bestTotal)) {
            haveBest = true;
            best = {normal.x, normal.y, normal.z, d};
            bestInliers = inliers;
            bestTotal = total;
        }
        ++counted;
    }

    if (counted == 0) {
        throw std::invalid_argument("The plane points coincide or lie on one line: they do not define a plane.");
    }
    if (!haveBest) {
        throw std::invalid_argument("No plane fits the plane points: every sample meets a point without a distance.");
    }
    return best;
}

// Truncates toward zero into index; false for what is no index at all (negative beyond the
// truncation to 0, NaN, beyond the range of std::size_t).
bool toIndex(float value, std::size_t& index)
{
    if (!(value > -1.0f) || !(value < 18446744073709551616.0f)) {
        return false;
    }
    index = static_cast<std::size_t>(value);
    return true;
}

// The cloud point at a plane point, as a double point.
Point sampleAt(const EstimatePlane::PointCloud& cloud, const zb::types::Point2d<float>& fraction)
{
    std::size_t column = 0;
    std::size_t row = 0;
    if (!toIndex(fraction.x * static_cast<float>(cloud.cols()), column) ||
        !toIndex(fraction.y * static_cast<float>(cloud.rows()), row)) {
        throw std::out_of_range("Index exceeds Matrix dimensions.");
    }
    const zb::types::Point3d<float>& p = cloud(row, column);  // the element check guards the buffer
    return {p.x, p.y, p.z};
}

// [R t; 0 0 0 1] with R turning +Z onto the unit normal m and t = d·m.
EstimatePlane::PlaneTransform planeTransform(const std::array<double, 4>& plane)
{
    const double length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    const Point m{plane[0] / length, plane[1] / length, plane[2] / length};
    const double d = plane[3];

    cv::Matx33d r = cv::Matx33d::eye();
    // axis = (0, 0, 1) × m.
    const double ax = -m.y;
    const double ay = m.x;
    const double axisLength = std::sqrt(ax * ax + ay * ay);
    if (axisLength == 0.0) {
        // m along the optical axis: no axis to turn about. Facing away from the camera keeps R
        // the identity; facing it, half a turn about x turns +Z onto −Z.
        if (m.z < 0.0) {
            r = cv::Matx33d(1, 0, 0, 0, -1, 0, 0, 0, -1);
        }
    } else {
        // From both the axis length (sin) and m.z (cos): near the optical axis m.z rounds to ±1,
        // and its arc cosine alone would lose the tilt.
        const double angle = std::atan2(axisLength, m.z);
        const cv::Vec3d rotationVector(ax / axisLength * angle, ay / axisLength * angle, 0.0);
        cv::Mat rotation;
        cv::Rodrigues(rotationVector, rotation);
        r = cv::Matx33d(rotation);
    }

    EstimatePlane::PlaneTransform h;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            h(i, j) = r(i, j);
        }
        h(i, 3) = d * r(i, 2);
    }
    h(3, 3) = 1.0;
    return h;
}

}  // namespace

EstimatePlane::EstimatePlane(zb::NodeBase& node)
    : m_timestampFromPointcloud(false), m_node(&node), m_planeParamsOutput(nullptr), m_planeTransformOutput(nullptr)
{
}

// Neither field read here ever changes, so the other needs no lock.
EstimatePlane::EstimatePlane(const EstimatePlane& other)
    : m_timestampFromPointcloud(other.m_timestampFromPointcloud), m_node(other.m_node), m_planeParamsOutput(nullptr),
      m_planeTransformOutput(nullptr)
{
}

EstimatePlane::EstimatePlane(EstimatePlane&& other)
    : m_timestampFromPointcloud(other.m_timestampFromPointcloud), m_node(other.m_node),
      m_planeParamsOutput(other.m_planeParamsOutput), m_planeTransformOutput(other.m_planeTransformOutput)
{
    std::lock_guard<std::mutex> lock(other.m_mutex);
    m_pointcloud = std::move(other.m_pointcloud);
    m_planePoints = std::move(other.m_planePoints);
}

EstimatePlane::~EstimatePlane() = default;

void EstimatePlane::rebuild()
{
    m_node->inputs().clear();
    m_node->outputs().clear();
    m_node->nodes().clear();
    m_planeParamsOutput = nullptr;
    m_planeTransformOutput = nullptr;

    zb::createInput<PointCloud>(*m_node, "pointcloud",
                                [this](const std::shared_ptr<zb::Message<PointCloud>>& m) { onPointCloudIn(m); });
    zb::createInput<PlanePoints>(*m_node, "planepoints",
                                 [this](const std::shared_ptr<zb::Message<PlanePoints>>& m) { onPlanePointsIn(m); });

    auto* params = new zb::Output<PlaneParams>();
    m_node->addOutput("planeParams", std::unique_ptr<zb::OutputBase>(params));
    m_planeParamsOutput = params;
    auto* transform = new zb::Output<PlaneTransform>();
    m_node->addOutput("planeTransform", std::unique_ptr<zb::OutputBase>(transform));
    m_planeTransformOutput = transform;
}

void EstimatePlane::onPointCloudIn(const std::shared_ptr<zb::Message<PointCloud>>& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pointcloud = message;
}

void EstimatePlane::onPlanePointsIn(const std::shared_ptr<zb::Message<PlanePoints>>& message)
{
    // Local holds: messages never change, so the work needs no lock, and a receiver of what is
    // sent may feed this node again, on this thread or another.
    std::shared_ptr<zb::Message<PointCloud>> cloudMessage;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_planePoints = message;
        cloudMessage = m_pointcloud;
    }
    if (cloudMessage) {
        process(cloudMessage, message);
    }
}

void EstimatePlane::process(const std::shared_ptr<zb::Message<PointCloud>>& cloudMessage,
                            const std::shared_ptr<zb::Message<PlanePoints>>& pointsMessage)
{
    const PointCloud& cloud = cloudMessage->m_data;
    const PlanePoints planePoints = pointsMessage->m_data;

    std::vector<Point> samples;
    samples.reserve(planePoints.size());
    for (const zb::types::Point2d<float>& fraction : planePoints) {
        samples.push_back(sampleAt(cloud, fraction));
    }

    std::array<double, 4> plane = fitPlaneRansac(samples);
    if (plane[3] > 0.0) {
        for (double& value : plane) {
            value = -value;
        }
    }

    m_planeParamsOutput->send(zb::Message<PlaneParams>::create(cloudMessage->timestamp(), plane));
    const PlaneTransform transform = planeTransform(plane);
    const std::int64_t timestamp = m_timestampFromPointcloud ? cloudMessage->timestamp() : pointsMessage->timestamp();
    m_planeTransformOutput->send(zb::Message<PlaneTransform>::create(timestamp, transform));
}

}  // namespace calib
}  // namespace zb
