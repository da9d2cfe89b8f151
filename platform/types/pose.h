#pragma once
// A person's pose: which body model it follows and, per joint kind, where the joint is in the
// image (pixels), where it is in space (millimetres) and how sure the detector was.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/point.h"
#include "platform/types/export.h"

namespace zb::types {

struct ZB_TYPES_API Pose {
    enum Type : std::int32_t { Body25 = 0, COCO = 1 };

    struct Joint {
        enum Type : std::int32_t {
            Nose = 0,
            Neck = 1,
            ShoulderR = 2,
            ElbowR = 3,
            WristR = 4,
            ShoulderL = 5,
            ElbowL = 6,
            WristL = 7,
            HipMid = 8,
            HipR = 9,
            KneeR = 10,
            AnkleR = 11,
            HipL = 12,
            KneeL = 13,
            AnkleL = 14,
            EyeR = 15,
            EyeL = 16,
            EarR = 17,
            EarL = 18,
            BigToeL = 19,
            SmallToeL = 20,
            HeelL = 21,
            BigToeR = 22,
            SmallToeR = 23,
            HeelR = 24,
        };

        Type type = Nose;                        // carried along, never interpreted
        std::optional<Point2d<int>> pixel;       // image position, pixels
        std::optional<Point3d<float>> position;  // millimetres
        float score = 0.0f;                      // detector confidence
    };

    using JointPair = std::pair<Joint::Type, Joint::Type>;

    Pose() = default;

    Type type = Body25;
    std::map<Joint::Type, Joint> joints;
};

// The bones of a body model, each from its first joint to its second.
ZB_TYPES_API std::vector<Pose::JointPair> getJointPairs(Pose::Type type);

}  // namespace zb::types
