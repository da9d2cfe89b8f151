/*
 * Draws skeletons by walking the bone list of each pose's model, looking up both end joints and
 * the bone's colour. The colour table and the bone lists must agree: a bone added to a list needs
 * an entry here under the same ordered pair.
 */
#include "pose/pose_drawing.h"

#include <map>

#include <opencv2/imgproc.hpp>

namespace zb::pose {

namespace {

using J = types::Pose::Joint;

const std::map<types::Pose::JointPair, cv::Scalar>& boneColors()
{
    // Built once, on the first call. One table serves both models: COCO's neck-to-hip bones have
    // entries of their own, in the colours of Body25's mid-hip-to-hip bones, such as (0, 255, 0)
    // on the right.
    static const std::map<types::Pose::JointPair, cv::Scalar> colors = {
        {{J::Neck, J::ShoulderR}, {255, 0, 0, 0}},     {{J::Neck, J::ShoulderL}, {255, 85, 0, 0}},
        {{J::ShoulderR, J::ElbowR}, {255, 170, 0, 0}}, {{J::ElbowR, J::WristR}, {255, 255, 0, 0}},
        {{J::ShoulderL, J::ElbowL}, {170, 255, 0, 0}}, {{J::ElbowL, J::WristL}, {85, 155, 0, 0}},
        {{J::Neck, J::HipMid}, {255, 0, 85, 0}},       {{J::HipMid, J::HipR}, {0, 255, 0, 0}},
        {{J::HipR, J::KneeR}, {255, 0, 0, 0}},         {{J::KneeR, J::AnkleR}, {0, 255, 85, 0}},
        {{J::HipMid, J::HipL}, {0, 255, 170, 0}},      {{J::HipL, J::KneeL}, {0, 255, 255, 0}},
        {{J::KneeL, J::AnkleL}, {0, 170, 255, 0}},     {{J::Neck, J::Nose}, {0, 85, 255, 0}},
        {{J::Nose, J::EyeR}, {0, 0, 255, 0}},          {{J::EyeR, J::EarR}, {255, 0, 170, 0}},
        {{J::Nose, J::EyeL}, {170, 0, 255, 0}},        {{J::EyeL, J::EarL}, {255, 0, 255, 0}},
        {{J::AnkleR, J::BigToeR}, {85, 0, 255, 0}},    {{J::BigToeR, J::SmallToeR}, {0, 0, 255, 0}},
        {{J::AnkleR, J::HeelR}, {0, 255, 255, 0}},     {{J::AnkleL, J::BigToeL}, {85, 0, 255, 0}},
        {{J::BigToeL, J::SmallToeL}, {0, 0, 255, 0}},  {{J::AnkleL, J::HeelL}, {0, 0, 255, 0}},
        {{J::Neck, J::HipR}, {0, 255, 0, 0}},          {{J::Neck, J::HipL}, {0, 255, 170, 0}},
    };
    return colors;
}

// The joint under the kind when it can be drawn at the threshold, else null.
const J* drawable(const types::Pose& pose, J::Type kind, float threshold)
{
    const auto it = pose.joints.find(kind);
    if (it == pose.joints.end() || !it->second.pixel)
        return nullptr;
    // Written this way round because a comparison with NaN is false; testing score >= threshold
    // instead would drop joints with a NaN score.
    if (threshold > it->second.score)
        return nullptr;
    // Points into the pose's own map, so it holds only while that joint stays there.
    return &it->second;
}

}  // namespace

cv::Scalar boneColor(const types::Pose::JointPair& pair)
{
    // at() throws for an unknown pair, where operator[] would not compile on a const map.
    return boneColors().at(pair);
}

void drawPoses(cv::Mat& image, const std::vector<types::Pose>& poses, float threshold)
{
    for (const types::Pose& pose : poses) {
        for (const types::Pose::JointPair& pair : types::getJointPairs(pose.type)) {
            const J* a = drawable(pose, pair.first, threshold);
            const J* b = drawable(pose, pair.second, threshold);
            // Skipped before the colour lookup, so a bone without a colour throws only when both
            // its joints can be drawn.
            if (!a || !b)
                continue;
            cv::line(image, cv::Point(a->pixel->x, a->pixel->y), cv::Point(b->pixel->x, b->pixel->y), boneColor(pair),
                     3, cv::LINE_8, 0);
        }
    }
}

}  // namespace zb::pose
