// A host of the plain libraries alone (core, types, calib, version), built with nothing but the
// compiler flags that pkg-config gives for the installed kit.
#include <cmath>
#include <iostream>

#include "calib/intrinsic.h"
#include "calib/pointcloud.h"
#include "framework/element_types.h"
#include "framework/matrix.h"
#include "platform/types/pose.h"
#include "version/version.h"

int main()
{
    const zb::calib::Intrinsic intrinsic(zb::calib::ProjectionModelType::Equiangular, 5, 5);
    const zb::types::Matrix<zb::uint16, 1> distance(5, 5, 1000);
    const auto cloud = zb::calib::calcPointcloud(distance, intrinsic);
    const auto centre = cloud(2, 2);  // on the optical axis
    const zb::types::Pose pose;
    if (std::abs(centre.z - 1000.0f) > 1e-3f || !pose.joints.empty()) {
        std::cerr << "plain_libraries: unexpected results\n";
        return 1;
    }
    std::cout << "plain_libraries: " << zb::version().str() << "\n";
    return 0;
}
