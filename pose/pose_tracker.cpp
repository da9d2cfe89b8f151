/*
 * Follows people over time: each gets a track holding one Kalman filter per joint. For a set of
 * poses, predict appends a predicted entry to every history, associate overwrites that entry where
 * a pose matches and starts tracks for the rest, prune drops expired joints and tracks, and report
 * returns the newest poses. The steps depend on this order, because they all work on the newest
 * history entry. Only the id counter is atomic; the methods here take no lock.
 */
#include "pose/pose_tracker.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <set>

namespace zb::pose {

namespace {

// Shared by every tracker of the process, so that no two tracks ever bear the same id.
std::atomic<std::uint64_t> nextTrackId{0};

// ts − t in seconds. Timestamps far apart would overflow the 64-bit difference; those take the
// difference in a wider type, which for every difference that fits gives the same float.
float elapsedSeconds(std::int64_t ts, std::int64_t t)
{
    // The limits are shifted by t instead of subtracting first, so the test itself cannot
    // overflow. For t = -5 it asks whether ts lies above the maximum minus 5.
    const bool overflows = (t < 0 && ts > std::numeric_limits<std::int64_t>::max() + t) ||
                           (t > 0 && ts < std::numeric_limits<std::int64_t>::min() + t);
    // Subtracts before converting to float. A float near 1.7e15 microseconds has steps of about
    // 134 seconds, so converting each timestamp first would lose the time between two frames.
    const float difference = overflows ? static_cast<float>(static_cast<long double>(ts) - static_cast<long double>(t))
                                       : static_cast<float>(ts - t);
    return difference * 1e-6f;
}

// A joint measured in this set: it has a position and every coordinate of it is finite. A NaN or
// an infinity handed to a filter would spread through its whole state and never leave it, so
// such a joint is left to its prediction, as if the detector had not seen it.
bool measured(const types::Pose::Joint& joint)
{
    return joint.position && std::isfinite(joint.position->x) && std::isfinite(joint.position->y) &&
           std::isfinite(joint.position->z);
}

}  // namespace

// ----- JointTrack -----

JointTrack::JointTrack(const types::Pose::Joint& joint, std::int64_t timestamp, float processNoise,
                       float measurementNoise)
    : m_history(Observation<types::Pose::Joint>{false, timestamp, joint}), m_processNoise(processNoise),
      m_measurementNoise(measurementNoise)
{
    // Six state values, position then velocity per axis, of which the three positions are
    // measured. The joint must have a position; callers check that with measured().
    m_filter.init(6, 3, 0, CV_32F);
    m_filter.measurementMatrix = cv::Mat::zeros(3, 6, CV_32F);
    for (int i = 0; i < 3; ++i)
        m_filter.measurementMatrix.at<float>(i, i) = 1.0f;
    // The filter adds this once per prediction, whatever the time step, so the setting is noise
    // per step and not per second.
    m_filter.processNoiseCov = cv::Mat::eye(6, 6, CV_32F) * m_processNoise;
    m_filter.measurementNoiseCov = cv::Mat::eye(3, 3, CV_32F) * m_measurementNoise;
    // Velocity is unknown at first: it starts at zero with a variance of 1, and later corrections
    // move it.
    m_filter.errorCovPost = cv::Mat::eye(6, 6, CV_32F);
    m_filter.statePost = cv::Mat::zeros(6, 1, CV_32F);
    m_filter.statePost.at<float>(0) = joint.position->x;
    m_filter.statePost.at<float>(1) = joint.position->y;
    m_filter.statePost.at<float>(2) = joint.position->z;
}

types::Pose::Joint JointTrack::predict(std::int64_t ts)
{
    const types::Pose::Joint& last = m_history.back().value;
    // Measured from the newest history entry. The caller must push the returned joint, or the next
    // step would count this time again although the filter has already moved on.
    const float dt = elapsedSeconds(ts, m_history.back().timestamp);
    m_filter.transitionMatrix = cv::Mat::eye(6, 6, CV_32F);
    // Constant velocity: at x = 1000 moving 500 per second, a step of 0.1 s predicts 1050.
    for (int i = 0; i < 3; ++i)
        m_filter.transitionMatrix.at<float>(i, i + 3) = dt;
    // OpenCV also stores the prediction as the current state, so several predictions without a
    // correction keep moving the joint.
    const cv::Mat& state = m_filter.predict();

    // The pixel stays empty, since the filter knows only positions in space.
    types::Pose::Joint joint;
    joint.type = last.type;
    // A prediction carries the confidence of the joint's last estimate: it is where the joint
    // most likely is, not a detection that failed.
    joint.score = last.score;
    joint.position = types::Point3d<float>{state.at<float>(0), state.at<float>(1), state.at<float>(2)};
    return joint;
}

types::Pose::Joint JointTrack::correct(const types::Pose::Joint& j)
{
    cv::Mat measurement = (cv::Mat_<float>(3, 1) << j.position->x, j.position->y, j.position->z);
    const cv::Mat& state = m_filter.correct(measurement);
    // Type, pixel and score come from the detection; only the position is replaced by the filtered
    // one.
    types::Pose::Joint joint = j;
    joint.position = types::Point3d<float>{state.at<float>(0), state.at<float>(1), state.at<float>(2)};
    return joint;
}

void JointTrack::setProcessNoise(float noise)
{
    m_processNoise = noise;
    // Takes effect from the next prediction; the filter's state and its error estimate are kept.
    m_filter.processNoiseCov = cv::Mat::eye(6, 6, CV_32F) * noise;
}

void JointTrack::setMeasurementNoise(float noise)
{
    m_measurementNoise = noise;
    m_filter.measurementNoiseCov = cv::Mat::eye(3, 3, CV_32F) * noise;
}

// ----- PoseTrack -----

PoseTrack::PoseTrack(const types::Pose& p, std::int64_t ts, std::uint64_t minHits, std::uint64_t maxMisses,
                     float processNoise, float measurementNoise)
    : m_history(Observation<types::Pose>{false, ts, p}), m_minHits(minHits), m_maxMisses(maxMisses),
      m_processNoise(processNoise), m_measurementNoise(measurementNoise)
{
    // The history starts with the pose as it came, but only measured joints get a filter. The
    // others drop out once the newest entry is rebuilt from the joint tracks.
    for (const auto& [kind, joint] : p.joints) {
        if (measured(joint))
            createJointTrack(joint, ts, kind);
    }
}

void PoseTrack::createJointTrack(const types::Pose::Joint& j, std::int64_t t, types::Pose::Joint::Type kind)
{
    m_joints.emplace(kind, JointTrack(j, t, m_processNoise, m_measurementNoise));
}

void PoseTrack::predict(std::int64_t ts)
{
    for (auto& [kind, track] : m_joints) {
        (void)kind;
        types::Pose::Joint predicted = track.predict(ts);
        track.history().push({true, ts, std::move(predicted)});
    }
    // Must follow the loop, because toPose reads the newest entry of each joint's history.
    m_history.push({true, ts, toPose()});
}

types::Pose PoseTrack::update(const types::Pose& p)
{
    for (const auto& [kind, joint] : p.joints) {
        if (!measured(joint))
            continue;
        const auto it = m_joints.find(kind);
        if (it != m_joints.end()) {
            // Overwrites the entry that predict pushed instead of adding one, so each joint keeps
            // one entry per timestamp. Joints the pose lacks keep their prediction.
            it->second.history().setBackObserved();
            it->second.history().setBackValue(it->second.correct(joint));
        } else {
            // A joint seen for the first time joins with the time of the pose's newest entry, so
            // its next time step matches that of the other joints.
            createJointTrack(joint, m_history.back().timestamp, kind);
        }
    }
    return toPose();
}

types::Pose PoseTrack::toPose() const
{
    types::Pose pose;
    // Later entries get their type from here, so a track keeps the body model it began with, even
    // when a matched pose has another.
    pose.type = m_history.front().value.type;
    for (const auto& [kind, track] : m_joints)
        pose.joints.emplace(kind, track.history().back().value);
    return pose;
}

types::Pose PoseTrack::currentPose()
{
    for (auto it = m_joints.begin(); it != m_joints.end();) {
        // A dropped joint loses its filter; if it is seen again, update starts a new one at the
        // measured place.
        it = it->second.expired() ? m_joints.erase(it) : std::next(it);
    }
    return toPose();
}

void PoseTrack::setProcessNoise(float noise)
{
    m_processNoise = noise;
    for (auto& [kind, track] : m_joints) {
        (void)kind;
        track.setProcessNoise(noise);
    }
}

void PoseTrack::setMeasurementNoise(float noise)
{
    m_measurementNoise = noise;
    for (auto& [kind, track] : m_joints) {
        (void)kind;
        track.setMeasurementNoise(noise);
    }
}

// ----- PoseTracker -----

PoseTracker::PoseTracker() = default;

// Like the three setters below, it stores the value for tracks still to come and hands it to those
// that exist.
void PoseTracker::setMinHits(std::uint64_t n)
{
    m_minHits = n;
    for (auto& [id, track] : m_tracks) {
        (void)id;
        track.setMinHits(n);
    }
}

void PoseTracker::setMaxMisses(std::uint64_t n)
{
    m_maxMisses = n;
    for (auto& [id, track] : m_tracks) {
        (void)id;
        track.setMaxMisses(n);
    }
}

void PoseTracker::setProcessNoise(float noise)
{
    m_processNoise = noise;
    for (auto& [id, track] : m_tracks) {
        (void)id;
        track.setProcessNoise(noise);
    }
}

void PoseTracker::setMeasurementNoise(float noise)
{
    m_measurementNoise = noise;
    for (auto& [id, track] : m_tracks) {
        (void)id;
        track.setMeasurementNoise(noise);
    }
}

void PoseTracker::predict(std::int64_t ts)
{
    for (auto& [id, track] : m_tracks) {
        (void)id;
        track.predict(ts);
    }
}

// Greedy matching in the order of the poses: each takes the nearest track still free. If two poses
// lie 100 and 50 from the only track, both within the limit, the first one listed gets it and the
// other starts a new track.
void PoseTracker::associate(const std::vector<types::Pose>& poses, std::int64_t ts)
{
    // Tracks that a pose of this set has joined or started: one person per track and set.
    std::set<std::uint64_t> taken;
    for (const types::Pose& p : poses) {
        PoseTrack* nearest = nullptr;
        std::uint64_t nearestId = 0;
        // Larger than FLT_MAX, so even a track sharing no joint with the pose can become nearest.
        // The distance limit below then turns it down, unless the limit itself is that large.
        double best = std::numeric_limits<double>::max();
        for (auto& [id, track] : m_tracks) {
            if (taken.count(id) != 0)
                continue;
            const double d = poseDistance(p, track.history().back().value);
            if (d < best) {
                best = d;
                nearest = &track;
                nearestId = id;
            }
        }
        if (!nearest || best > static_cast<double>(m_maxDistance)) {
            const std::uint64_t id = nextTrackId.fetch_add(1);
            m_tracks.emplace(id, PoseTrack(p, ts, m_minHits, m_maxMisses, m_processNoise, m_measurementNoise));
            // The new track is already in m_tracks, so without this the next pose of the same set
            // could join it.
            taken.insert(id);
            continue;
        }
        nearest->history().setBackObserved();
        // update changes the joints' histories but only returns the pose; storing it as the newest
        // entry is done here.
        nearest->history().setBackValue(nearest->update(p));
        nearest->addHit();
        taken.insert(nearestId);
    }
}

void PoseTracker::prune()
{
    for (auto it = m_tracks.begin(); it != m_tracks.end();) {
        PoseTrack& track = it->second;
        // Rebuilds the newest pose without expired joints, so that report does not return them.
        // For a track just started it also replaces the raw pose by its tracked joints.
        track.history().setBackValue(track.currentPose());
        it = track.expired() ? m_tracks.erase(it) : std::next(it);
    }
}

std::vector<types::Pose> PoseTracker::report() const
{
    std::vector<types::Pose> poses;
    for (const auto& [id, track] : m_tracks) {
        (void)id;
        // Only the hits decide: a track missed in this set is still reported, with its predicted
        // pose, until prune removes it.
        if (track.hits() >= track.minHits())
            poses.push_back(track.history().back().value);
    }
    return poses;
}

// Median distance over the joints both poses have, so one badly placed joint does not part a
// person from their track: 20, 30 and 900 give 30, and 20, 30, 40 and 900 give 35.
float poseDistance(const types::Pose& p, const types::Pose& q)
{
    std::vector<float> distances;
    for (const auto& [kind, joint] : p.joints) {
        if (!measured(joint))
            continue;
        const auto it = q.joints.find(kind);
        if (it == q.joints.end() || !it->second.position)
            continue;
        const float dx = joint.position->x - it->second.position->x;
        const float dy = joint.position->y - it->second.position->y;
        const float dz = joint.position->z - it->second.position->z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A NaN distance cannot be ordered; it says nothing about how near the two people are.
        if (!std::isnan(d))
            distances.push_back(d);
    }
    // Nothing to compare counts as farthest apart, not as equal.
    if (distances.empty())
        return FLT_MAX;
    std::sort(distances.begin(), distances.end());
    const std::size_t n = distances.size();
    if (n % 2 == 1)
        return distances[n / 2];
    return (distances[n / 2 - 1] + distances[n / 2]) * 0.5f;
}

}  // namespace zb::pose
