#pragma once
// The pose tracker: follows people through a stream of pose sets with one constant-velocity
// Kalman filter per joint over the joint's 3-D position (millimetres, rates in mm/s).
//
// One step per pose set, in this order: predict every track to the set's timestamp, associate
// the set's poses with the tracks, prune what has gone unseen too long, report the confirmed
// tracks. A pose joins the nearest track (median joint distance, at most maxDistance); each track
// takes at most one pose of a set, so two people close together keep two tracks instead of one
// being corrected with both. A track is reported once minHits poses have joined it; it is
// deleted after maxMisses pose sets in a row without one (once it is at least minHits sets old),
// and each of its joints after three sets in a row without a measurement of that joint.
//
// Track ids count up from one counter shared by every tracker of the process and are never
// reused. No lock: one thread at a time runs a tracker's step or setters.
#include <cstdint>
#include <map>
#include <vector>

#include <opencv2/video/tracking.hpp>

#include "platform/types/pose.h"
#include "pose/export.h"

namespace zb::pose {

// One entry of a track's history.
template <typename T>
struct Observation {
    bool predicted;          // a prediction that no measurement has confirmed
    std::int64_t timestamp;  // microseconds, of the pose set that produced it
    T value;
};

// A track's history, one entry per pose set. Only what the tracking rules read is kept, so a
// long-lived track costs constant memory: the first entry, the last entry, the number of entries
// since the track began and the length of the trailing run of predicted entries.
template <typename T>
class History {
public:
    explicit History(Observation<T> first) : m_front(first), m_back(std::move(first)) {}

    void push(Observation<T> entry)
    {
        m_trailingPredicted = entry.predicted ? m_trailingPredicted + 1 : 0;
        m_back = std::move(entry);
        ++m_size;
    }

    const Observation<T>& front() const { return m_front; }
    const Observation<T>& back() const { return m_back; }
    std::uint64_t size() const { return m_size; }

    void setBackValue(T value)
    {
        if (m_size == 1)
            m_front.value = value;
        m_back.value = std::move(value);
    }
    // The last entry was confirmed by a measurement after all.
    void setBackObserved()
    {
        if (m_size == 1)
            m_front.predicted = false;
        m_back.predicted = false;
        m_trailingPredicted = 0;
    }

    // True when the history holds at least `atLeast` and at least `misses` entries and its last
    // `misses` entries are all predicted: the track has gone unseen for too long.
    bool expired(std::uint64_t atLeast, std::uint64_t misses) const
    {
        return m_size >= atLeast && m_size >= misses && m_trailingPredicted >= misses;
    }

private:
    Observation<T> m_front;
    Observation<T> m_back;
    std::uint64_t m_size = 1;
    std::uint64_t m_trailingPredicted = 0;
};

// One joint of one person. Its filter's matrices are its own, so it can be moved but not copied.
class ZB_POSE_API JointTrack {
public:
    JointTrack(const types::Pose::Joint& joint, std::int64_t timestamp, float processNoise, float measurementNoise);
    JointTrack(JointTrack&&) = default;
    JointTrack& operator=(JointTrack&&) = default;
    JointTrack(const JointTrack&) = delete;
    JointTrack& operator=(const JointTrack&) = delete;

    // The joint moved on to ts at its estimated velocity: no pixel, the last entry's type and score.
    types::Pose::Joint predict(std::int64_t ts);
    // The joint j with its position replaced by the filter's estimate after measuring j.
    types::Pose::Joint correct(const types::Pose::Joint& j);

    void setProcessNoise(float noise);
    void setMeasurementNoise(float noise);

    History<types::Pose::Joint>& history() { return m_history; }
    const History<types::Pose::Joint>& history() const { return m_history; }
    std::uint64_t minHits() const { return m_minHits; }
    std::uint64_t maxMisses() const { return m_maxMisses; }
    bool expired() const { return m_history.expired(m_minHits, m_maxMisses); }

private:
    History<types::Pose::Joint> m_history;
    std::uint64_t m_minHits = 3;
    std::uint64_t m_maxMisses = 3;
    float m_processNoise;
    float m_measurementNoise;
    cv::KalmanFilter m_filter;
};

// One person.
class ZB_POSE_API PoseTrack {
public:
    using Joints = std::map<types::Pose::Joint::Type, JointTrack>;

    // A track born from pose p at ts: one joint track per measured joint (a position whose
    // coordinates are all finite), and p (as received) as its first, observed entry.
    PoseTrack(const types::Pose& p, std::int64_t ts, std::uint64_t minHits, std::uint64_t maxMisses, float processNoise,
              float measurementNoise);

    // Appends the predicted entries for ts to every joint track and to the track.
    void predict(std::int64_t ts);
    // Corrects the joint tracks with the measured joints of p (starting joint tracks for joints
    // not tracked yet) and gives the resulting pose. A joint whose position has a NaN or infinite
    // coordinate is not measured: its joint track keeps the prediction.
    types::Pose update(const types::Pose& p);
    // The pose of the joint tracks' last entries, under the body model of the first entry.
    types::Pose toPose() const;
    // Deletes the joint tracks that have expired, then gives toPose.
    types::Pose currentPose();

    void setProcessNoise(float noise);
    void setMeasurementNoise(float noise);
    void setMinHits(std::uint64_t n) { m_minHits = n; }
    void setMaxMisses(std::uint64_t n) { m_maxMisses = n; }

    History<types::Pose>& history() { return m_history; }
    const History<types::Pose>& history() const { return m_history; }
    const Joints& joints() const { return m_joints; }
    std::uint64_t hits() const { return m_hits; }
    void addHit() { ++m_hits; }
    std::uint64_t minHits() const { return m_minHits; }
    std::uint64_t maxMisses() const { return m_maxMisses; }
    float processNoise() const { return m_processNoise; }
    float measurementNoise() const { return m_measurementNoise; }
    bool expired() const { return m_history.expired(m_minHits, m_maxMisses); }

private:
    void createJointTrack(const types::Pose::Joint& j, std::int64_t t, types::Pose::Joint::Type kind);

    History<types::Pose> m_history;
    std::uint64_t m_hits = 0;
    std::uint64_t m_minHits;
    std::uint64_t m_maxMisses;
    Joints m_joints;
    float m_processNoise;
    float m_measurementNoise;
};

class ZB_POSE_API PoseTracker {
public:
    using Tracks = std::map<std::uint64_t, PoseTrack>;

    // minHits 3, maxMisses 3, maxDistance 500 mm, both noises 0.01; no tracks.
    PoseTracker();
    PoseTracker(const PoseTracker&) = delete;
    PoseTracker& operator=(const PoseTracker&) = delete;

    // These two also apply to the existing tracks.
    void setMinHits(std::uint64_t n);
    void setMaxMisses(std::uint64_t n);
    void setMaxDistance(float distance) { m_maxDistance = distance; }
    // These two also retune the filters of the existing tracks.
    void setProcessNoise(float noise);
    void setMeasurementNoise(float noise);

    std::uint64_t minHits() const { return m_minHits; }
    std::uint64_t maxMisses() const { return m_maxMisses; }
    float maxDistance() const { return m_maxDistance; }
    float processNoise() const { return m_processNoise; }
    float measurementNoise() const { return m_measurementNoise; }

    // The step for one pose set, in this order.
    void predict(std::int64_t ts);
    void associate(const std::vector<types::Pose>& poses, std::int64_t ts);
    void prune();
    // The current poses of the confirmed tracks, in ascending id.
    std::vector<types::Pose> report() const;

    // By id, in creation order.
    const Tracks& tracks() const { return m_tracks; }

private:
    void createTrack(const types::Pose& p, std::int64_t ts);

    Tracks m_tracks;
    std::uint64_t m_minHits = 3;
    std::uint64_t m_maxMisses = 3;
    float m_maxDistance = 500.0f;
    float m_processNoise = 0.01f;
    float m_measurementNoise = 0.01f;
};

// The median distance between the joints positioned in both poses (single precision), ignoring
// NaN distances; the largest finite float when they share none. p is the measurement: its joints
// with a NaN or infinite coordinate count as unpositioned.
ZB_POSE_API float poseDistance(const types::Pose& p, const types::Pose& q);

}  // namespace zb::pose
