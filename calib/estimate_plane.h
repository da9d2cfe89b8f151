#pragma once

// Fits a plane to chosen points of a point cloud and sends it twice: as plane parameters and as
// the transform from a plane frame to the camera frame.
//
// Ports, created by rebuild() (the constructor creates none):
//   in  "pointcloud"     zb::types::Matrix<Point3d<float>, 1>, millimetres, NaN without a distance;
//                        held until the next one, nothing is sent.
//   in  "planepoints"    std::vector<Point2d<float>>, each (x, y) a fraction of the image width
//                        and height in [0, 1); held, then processed once a cloud has arrived.
//   out "planeParams"    std::array<double, 4> (nx, ny, nz, d) of the plane n·p = d, n a unit
//                        vector, d ≤ 0 (the camera centre on the side n points into); stamped with
//                        the cloud's timestamp; sent first.
//   out "planeTransform" zb::types::Mat<double, 4, 4> [R t; 0 0 0 1], mapping plane coordinates
//                        (x, y in the plane, z along n) to camera coordinates: R turns +Z onto n and
//                        t = d·n is the foot of the perpendicular from the camera centre; stamped
//                        with the plane points' timestamp; sent second.
//
// The fit is RANSAC over the cloud points at the plane points: 1000 samples of three points, each
// scored by its inliers within 200 mm and, between equal counts, the smaller summed distance. The
// generator starts from the same state on every fit, so equal inputs give equal outputs.
//
// Threads: sending happens inside the "planepoints" callback, on the delivering thread. A mutex
// guards the held messages, so the two inputs may be fed from different threads; a list is
// processed with the cloud held when it arrived, outside the mutex.
//
// Failures leave the callback as exceptions, which the input prints; the list stays held:
// fewer than three plane points, or points whose triples never span a plane, or a fit whose every
// sample met a point without a distance: std::invalid_argument, nothing sent; a plane point whose
// index falls outside the cloud's storage (or that is no index at all: negative, NaN):
// std::out_of_range "Index exceeds Matrix dimensions.", nothing sent.

#include "calib/export.h"
#include "framework/input.h"
#include "framework/mat.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/output.h"
#include "framework/point.h"
#include "platform/core/node_base.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace zb {
namespace calib {

class ZB_CALIB_API EstimatePlane {
public:
    using PointCloud = zb::types::Matrix<zb::types::Point3d<float>, 1>;
    using PlanePoints = std::vector<zb::types::Point2d<float>>;
    using PlaneParams = std::array<double, 4>;
    using PlaneTransform = zb::types::Mat<double, 4, 4>;

    explicit EstimatePlane(zb::NodeBase& node);
    // Copies the settings and the node alone: the copy holds no message of the other's and has no
    // outputs until its own rebuild(), which takes the node's ports over for it.
    EstimatePlane(const EstimatePlane& other);
    // Takes the held messages; the node and the outputs are shared. The source is locked while it
    // is read.
    EstimatePlane(EstimatePlane&& other);
    // A body is bound to its node's ports from the start: there is nothing to assign.
    EstimatePlane& operator=(const EstimatePlane&) = delete;
    EstimatePlane& operator=(EstimatePlane&&) = delete;
    ~EstimatePlane();

    // Destroys every input, output and child node of the node, whoever added them, and creates
    // this body's four ports. Held messages are kept.
    void rebuild();

private:
    void onPointCloudIn(const std::shared_ptr<zb::Message<PointCloud>>& message);
    void onPlanePointsIn(const std::shared_ptr<zb::Message<PlanePoints>>& message);
    void process(const std::shared_ptr<zb::Message<PointCloud>>& cloudMessage,
                 const std::shared_ptr<zb::Message<PlanePoints>>& pointsMessage);

    bool m_timestampFromPointcloud;
    zb::NodeBase* m_node;
    std::shared_ptr<zb::Message<PointCloud>> m_pointcloud;
    std::shared_ptr<zb::Message<PlanePoints>> m_planePoints;
    zb::Output<PlaneParams>* m_planeParamsOutput;
    zb::Output<PlaneTransform>* m_planeTransformOutput;
    mutable std::mutex m_mutex;  // guards the two held messages
};

}  // namespace calib
}  // namespace zb
