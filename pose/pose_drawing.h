#pragma once
// Skeleton drawing: each bone of a body model in its own fixed colour.
#include <vector>

#include <opencv2/core.hpp>

#include "platform/types/pose.h"
#include "pose/export.h"

namespace zb::pose {

// The colour of the bone from a to b as (channel 0, channel 1, channel 2, 0): red, green, blue
// in the kit's colour images. Pairs are ordered: (2, 1) is not the bone (1, 2). Throws
// std::out_of_range for a pair that is not a bone.
ZB_POSE_API cv::Scalar boneColor(const types::Pose::JointPair& pair);

// Draws the bones of each pose's body model onto the image, in the poses' order and the bone
// list's order, later lines over earlier ones: 3 pixels thick, 8-connected, clipped to the
// image. A bone is left out when one of its joints is missing, has no pixel or scores below the
// threshold (a NaN score never leaves it out).
ZB_POSE_API void drawPoses(cv::Mat& image, const std::vector<types::Pose>& poses, float threshold);

}  // namespace zb::pose
