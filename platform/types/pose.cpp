/*
 * Lists the bones of each body model as ordered joint pairs that form a tree: 17 pairs for COCO's
 * 18 joints, 24 for Body25's 25. The order within a pair matters, because drawing looks up the
 * bone's colour by exactly this pair, and the order of the list decides which line is drawn over
 * which.
 */
#include "platform/types/pose.h"

namespace zb::types {

std::vector<Pose::JointPair> getJointPairs(Pose::Type type)
{
    using J = Pose::Joint;
    if (type == Pose::COCO) {
        // COCO has no mid hip: the torso runs from the neck to each hip.
        return {{J::Neck, J::ShoulderR},   {J::Neck, J::ShoulderL}, {J::ShoulderR, J::ElbowR}, {J::ElbowR, J::WristR},
                {J::ShoulderL, J::ElbowL}, {J::ElbowL, J::WristL},  {J::Neck, J::HipR},        {J::HipR, J::KneeR},
                {J::KneeR, J::AnkleR},     {J::Neck, J::HipL},      {J::HipL, J::KneeL},       {J::KneeL, J::AnkleL},
                {J::Neck, J::Nose},        {J::Nose, J::EyeR},      {J::EyeR, J::EarR},        {J::Nose, J::EyeL},
                {J::EyeL, J::EarL}};
    }
    // Every type value other than COCO ends here, so an unknown number is treated as Body25.
    return {{J::Neck, J::HipMid},   {J::Neck, J::ShoulderR},   {J::Neck, J::ShoulderL},    {J::ShoulderR, J::ElbowR},
            {J::ElbowR, J::WristR}, {J::ShoulderL, J::ElbowL}, {J::ElbowL, J::WristL},     {J::HipMid, J::HipR},
            {J::HipR, J::KneeR},    {J::KneeR, J::AnkleR},     {J::HipMid, J::HipL},       {J::HipL, J::KneeL},
            {J::KneeL, J::AnkleL},  {J::Neck, J::Nose},        {J::Nose, J::EyeR},         {J::EyeR, J::EarR},
            {J::Nose, J::EyeL},     {J::EyeL, J::EarL},        {J::AnkleL, J::BigToeL},    {J::BigToeL, J::SmallToeL},
            {J::AnkleL, J::HeelL},  {J::AnkleR, J::BigToeR},   {J::BigToeR, J::SmallToeR}, {J::AnkleR, J::HeelR}};
}

}  // namespace zb::types
