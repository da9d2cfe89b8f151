#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "pose/pose_tracker.h"

namespace {

using zb::pose::PoseTracker;
using zb::types::Pose;
using J = Pose::Joint;
using P3 = zb::types::Point3d<float>;

// A person at (x, y, z): three joints 100 mm apart, each with a pixel.
Pose person(float x, float y = 0.0f, float z = 2000.0f)
{
    Pose pose;
    const J::Type kinds[] = {J::Nose, J::Neck, J::HipMid};
    for (int i = 0; i < 3; ++i) {
        J j;
        j.type = kinds[i];
        j.pixel = zb::types::Point2d<int>{i, i};
        j.position = P3{x, y + 100.0f * i, z};
        j.score = 0.75f;
        pose.joints[kinds[i]] = j;
    }
    return pose;
}

std::vector<Pose> step(PoseTracker& tracker, std::int64_t ts, const std::vector<Pose>& poses)
{
    tracker.predict(ts);
    tracker.associate(poses, ts);
    tracker.prune();
    return tracker.report();
}

std::vector<std::uint64_t> ids(const PoseTracker& tracker)
{
    std::vector<std::uint64_t> result;
    for (const auto& entry : tracker.tracks())
        result.push_back(entry.first);
    return result;
}

TEST(PoseTrackerTest, NewTracksAreReportedOnceMatchedMinHitsTimes)
{
    PoseTracker tracker;
    std::vector<std::size_t> reported;
    for (int i = 0; i < 5; ++i)
        reported.push_back(step(tracker, i * 33000, {person(0), person(3000)}).size());
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 0, 0, 2, 2}));
    const auto trackIds = ids(tracker);
    ASSERT_EQ(trackIds.size(), 2u);
    EXPECT_EQ(trackIds[1], trackIds[0] + 1);
    EXPECT_EQ(tracker.tracks().at(trackIds[0]).hits(), 4u);
}

TEST(PoseTrackerTest, PoseJoinsTheNearestTrackUpToMaxDistance)
{
    // With equal timestamps the prediction stays on the last state, so every joint lies exactly
    // the shift away from the track.
    struct Case {
        float shift;
        std::size_t tracks;
    };
    for (const Case c : {Case{500.0f, 1}, Case{500.1f, 2}}) {
        SCOPED_TRACE(c.shift);
        PoseTracker tracker;
        step(tracker, 1000, {person(0)});
        step(tracker, 1000, {person(c.shift)});
        EXPECT_EQ(tracker.tracks().size(), c.tracks);
        EXPECT_EQ(tracker.tracks().begin()->second.hits(), c.tracks == 1 ? 1u : 0u);
    }
}

TEST(PoseTrackerTest, EachTrackTakesOnePosePerSet)
{
    // Two people 200 mm apart are both within reach of one track, yet each keeps a track of its
    // own: whether they appear together or one joins a known person.
    PoseTracker together;
    step(together, 0, {person(0), person(200)});
    EXPECT_EQ(together.tracks().size(), 2u);
    step(together, 33000, {person(200), person(0)});
    ASSERT_EQ(together.tracks().size(), 2u);
    for (const auto& entry : together.tracks())
        EXPECT_EQ(entry.second.hits(), 1u);
    // Each went to the nearer track: the first track still sits at x = 0.
    const Pose first = together.tracks().begin()->second.history().back().value;
    EXPECT_NEAR(first.joints.at(J::Nose).position->x, 0.0f, 1.0f);

    PoseTracker joining;
    step(joining, 0, {person(0)});
    step(joining, 33000, {person(0), person(200)});
    ASSERT_EQ(joining.tracks().size(), 2u);
    EXPECT_EQ(joining.tracks().begin()->second.hits(), 1u);
    EXPECT_EQ(std::next(joining.tracks().begin())->second.hits(), 0u);
}

TEST(PoseTrackerTest, PoseWithoutPositionsStartsATrackThatDiesUnmatched)
{
    Pose empty;
    empty.joints[J::Nose].pixel = zb::types::Point2d<int>{3, 3};
    PoseTracker tracker;
    step(tracker, 0, {empty});
    ASSERT_EQ(tracker.tracks().size(), 1u);
    EXPECT_TRUE(tracker.tracks().begin()->second.joints().empty());
    // The joint without a position is gone from the track's pose already.
    EXPECT_TRUE(tracker.tracks().begin()->second.history().back().value.joints.empty());
    std::vector<std::size_t> alive;
    for (int i = 1; i <= 4; ++i)
        alive.push_back((step(tracker, i * 1000, {}), tracker.tracks().size()));
    EXPECT_EQ(alive, (std::vector<std::size_t>{1, 1, 0, 0}));
}

TEST(PoseTrackerTest, JointsWithoutPositionAreNeverReported)
{
    Pose pose = person(0);
    pose.joints[J::EarL].pixel = zb::types::Point2d<int>{9, 9};
    PoseTracker tracker;
    tracker.setMinHits(0);
    const auto report = step(tracker, 0, {pose});
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].joints.count(J::EarL), 0u);
    EXPECT_EQ(report[0].joints.size(), 3u);
}

TEST(PoseTrackerTest, UnmeasuredJointOfAMatchedPoseIsPredicted)
{
    PoseTracker tracker;
    tracker.setMinHits(1);
    step(tracker, 0, {person(0)});
    Pose partial = person(10);
    partial.joints[J::Nose].position.reset();
    const auto report = step(tracker, 33000, {partial});
    ASSERT_EQ(report.size(), 1u);
    const J& nose = report[0].joints.at(J::Nose);
    EXPECT_FALSE(nose.pixel.has_value());
    EXPECT_EQ(nose.type, J::Nose);
    EXPECT_EQ(nose.score, 0.75f);
    EXPECT_EQ(nose.position->x, 0.0f);  // no velocity yet: the prediction stays put
    const J& neck = report[0].joints.at(J::Neck);
    ASSERT_TRUE(neck.pixel.has_value());
    EXPECT_GT(neck.position->x, 0.0f);
    EXPECT_LT(neck.position->x, 10.0f);
}

TEST(PoseTrackerTest, NonFiniteCoordinateCountsAsUnmeasured)
{
    // One person moving 10 mm per set. In one set the nose carries a NaN or an infinity: that set
    // must go exactly as if the nose had not been measured, and every later set as well. The
    // first set starts the track, so a bad nose there must start it without a nose, as an
    // unpositioned nose would.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int set;
        P3 nose;
    };
    const std::vector<Case> cases = {
        {"NaN x while tracked", 3, {nan, 0.0f, 2000.0f}},
        {"infinite y while tracked", 3, {10.0f, inf, 2000.0f}},
        {"negative infinite z while tracked", 3, {10.0f, 0.0f, -inf}},
        {"NaN x in the set that starts the track", 0, {nan, 0.0f, 2000.0f}},
    };
    auto run = [](int badSet, const std::optional<P3>& nose) {
        PoseTracker tracker;
        tracker.setMinHits(1);
        std::vector<std::vector<Pose>> reports;
        for (int i = 0; i < 12; ++i) {
            Pose pose = person(10.0f * i);
            if (i == badSet)
                pose.joints[J::Nose].position = nose;
            reports.push_back(step(tracker, i * 33000, {pose}));
        }
        return reports;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bad = run(c.set, c.nose);
        const auto unmeasured = run(c.set, std::nullopt);
        ASSERT_EQ(bad.size(), unmeasured.size());
        // From the second set on, the one track is reported.
        for (std::size_t i = 1; i < bad.size(); ++i) {
            ASSERT_EQ(bad[i].size(), 1u) << "set " << i;
            ASSERT_EQ(unmeasured[i].size(), 1u) << "set " << i;
            const Pose& got = bad[i][0];
            const Pose& want = unmeasured[i][0];
            ASSERT_EQ(got.joints.size(), want.joints.size()) << "set " << i;
            for (const auto& [kind, joint] : want.joints) {
                const J& other = got.joints.at(kind);
                ASSERT_TRUE(other.position.has_value()) << "set " << i << ", joint " << kind;
                const P3 a = *other.position;
                const P3 b = *joint.position;
                EXPECT_EQ((std::array<float, 3>{a.x, a.y, a.z}), (std::array<float, 3>{b.x, b.y, b.z}))
                    << "set " << i << ", joint " << kind;
                EXPECT_EQ(other.pixel.has_value(), joint.pixel.has_value()) << "set " << i << ", joint " << kind;
            }
        }
        // And the nose is back on its measurements: finite, near the last one.
        EXPECT_NEAR(bad.back()[0].joints.at(J::Nose).position->x, 110.0f, 10.0f);
    }
}

TEST(PoseTrackerTest, JointThatComesBackStartsAfresh)
{
    PoseTracker tracker;
    tracker.setMinHits(1);
    step(tracker, 0, {person(0)});
    Pose partial = person(0);
    partial.joints.erase(J::Nose);
    for (int i = 1; i <= 3; ++i)
        step(tracker, i * 1000, {partial});
    EXPECT_EQ(tracker.tracks().begin()->second.joints().count(J::Nose), 0u);
    const auto report = step(tracker, 4000, {person(50)});
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].joints.at(J::Nose).position->x, 50.0f);
}

TEST(PoseTrackerTest, PredictionFollowsTheEstimatedVelocity)
{
    // A person walking 1 m/s along x, measured every 100 ms, then lost.
    PoseTracker tracker;
    tracker.setMinHits(1);
    tracker.setMaxMisses(5);
    float lastSeen = 0.0f;
    for (int i = 0; i < 30; ++i) {
        lastSeen = 100.0f * i;
        step(tracker, i * 100000, {person(lastSeen)});
    }
    const auto report = step(tracker, 3000000, {});
    ASSERT_EQ(report.size(), 1u);
    EXPECT_NEAR(report[0].joints.at(J::Neck).position->x, lastSeen + 100.0f, 15.0f);
}

// The tracker's filter along one axis, written out in double precision with time in seconds:
// position and rate (mm, mm/s), both noises 0.01, unit start covariance, one measured position
// per set.
struct AxisFilter {
    double x = 0.0, v = 0.0;
    double pxx = 1.0, pxv = 0.0, pvv = 1.0;

    void predict(double dt)
    {
        x += dt * v;
        pxx += 2.0 * dt * pxv + dt * dt * pvv + 0.01;
        pxv += dt * pvv;
        pvv += 0.01;
    }
    void correct(double z)
    {
        const double s = pxx + 0.01;
        const double kx = pxx / s;
        const double kv = pxv / s;
        const double innovation = z - x;
        x += kx * innovation;
        v += kv * innovation;
        pvv -= kv * pxv;
        pxv *= 1.0 - kx;
        pxx *= 1.0 - kx;
    }
};

TEST(PoseTrackerTest, PredictionRunsOnRealTime)
{
    // A person walking 1 m/s along x, measured for three seconds at 25 and at 10 sets a second,
    // then lost and predicted 300 ms after the last measurement. The filter starts sure that the
    // person stands still (unit variance on a rate in mm/s), so how much of the walk it has
    // learnt depends on the elapsed time in seconds: a time unit too large learns it at once, one
    // too small or a step per set misses it, and either leaves the reference filter.
    const std::int64_t last = 3000000;
    const std::int64_t lost = last + 300000;
    const float speed = 1e-3f;  // mm per microsecond
    std::vector<float> predicted;
    for (const std::int64_t interval : {40000, 100000}) {
        SCOPED_TRACE(interval);
        PoseTracker tracker;
        tracker.setMinHits(1);
        tracker.setMaxMisses(10);
        AxisFilter reference;
        std::int64_t previous = 0;
        for (std::int64_t ts = 0; ts <= last; ts += interval) {
            step(tracker, ts, {person(speed * static_cast<float>(ts))});
            if (ts > 0) {
                reference.predict(static_cast<double>(ts - previous) * 1e-6);
                reference.correct(speed * static_cast<double>(ts));
            }
            previous = ts;
        }
        const auto report = step(tracker, lost, {});
        ASSERT_EQ(report.size(), 1u);
        const float x = report[0].joints.at(J::Neck).position->x;
        reference.predict(static_cast<double>(lost - last) * 1e-6);
        EXPECT_NEAR(x, reference.x, 0.5);
        EXPECT_NEAR(x, speed * static_cast<float>(lost), 10.0f);
        predicted.push_back(x);
    }
    // The same place for the same real time, whatever the frame rate.
    EXPECT_NEAR(predicted[0], predicted[1], 5.0f);
}

TEST(PoseTrackerTest, ExtremeTimestampsDoNotOverflow)
{
    PoseTracker tracker;
    tracker.setMinHits(0);
    step(tracker, std::numeric_limits<std::int64_t>::min(), {person(5)});
    const auto report = step(tracker, std::numeric_limits<std::int64_t>::max(), {});
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].joints.at(J::Nose).position->x, 5.0f);
}

TEST(PoseTrackerTest, IdsAreNeverReused)
{
    PoseTracker a;
    PoseTracker b;
    step(a, 0, {person(0)});
    step(b, 0, {person(0)});
    const std::uint64_t first = ids(a).at(0);
    const std::uint64_t second = ids(b).at(0);
    EXPECT_NE(first, second);
    for (int i = 1; i <= 3; ++i)
        step(a, i, {});
    ASSERT_TRUE(a.tracks().empty());
    step(a, 10, {person(0)});
    EXPECT_GT(ids(a).at(0), std::max(first, second));
}

TEST(PoseTrackerTest, SettersReachExistingTracks)
{
    PoseTracker tracker;
    step(tracker, 0, {person(0)});
    tracker.setMinHits(7);
    tracker.setMaxMisses(9);
    tracker.setProcessNoise(0.5f);
    tracker.setMeasurementNoise(0.25f);
    const auto& track = tracker.tracks().begin()->second;
    EXPECT_EQ(track.minHits(), 7u);
    EXPECT_EQ(track.maxMisses(), 9u);
    EXPECT_EQ(track.processNoise(), 0.5f);
    EXPECT_EQ(track.measurementNoise(), 0.25f);
    EXPECT_EQ(track.joints().begin()->second.minHits(), 3u);
}

TEST(PoseDistanceTest, MedianOfSharedJointDistances)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto at = [](std::vector<std::pair<J::Type, P3>> joints) {
        Pose pose;
        for (const auto& [kind, position] : joints)
            pose.joints[kind].position = position;
        return pose;
    };
    const Pose p = at({{J::Nose, {0, 0, 0}}, {J::Neck, {0, 0, 0}}, {J::HipMid, {0, 0, 0}}, {J::EarL, {0, 0, 0}}});
    struct Case {
        const char* name;
        Pose q;
        float expected;
    };
    const std::vector<Case> cases = {
        {"odd", at({{J::Nose, {3, 4, 0}}, {J::Neck, {0, 0, 1}}, {J::HipMid, {0, 9, 0}}}), 5.0f},
        {"even", at({{J::Nose, {3, 4, 0}}, {J::Neck, {0, 0, 1}}}), 3.0f},
        {"nothing shared", at({{J::EyeL, {0, 0, 1}}}), FLT_MAX},
        {"NaN ignored", at({{J::Nose, {nan, 0, 0}}, {J::Neck, {0, 0, 2}}}), 2.0f},
        {"only NaN", at({{J::Nose, {nan, 0, 0}}}), FLT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zb::pose::poseDistance(p, c.q), c.expected) << c.name;
    }
    Pose unpositioned = p;
    for (auto& entry : unpositioned.joints)
        entry.second.position.reset();
    EXPECT_EQ(zb::pose::poseDistance(unpositioned, p), FLT_MAX);
    // A measured joint with an infinite coordinate counts as unmeasured: it adds no distance of
    // infinity to the median (which would give 4 here).
    const float inf = std::numeric_limits<float>::infinity();
    const Pose measured = at({{J::Nose, {inf, 0, 0}}, {J::Neck, {0, 0, 2}}, {J::HipMid, {0, 0, 4}}});
    EXPECT_EQ(zb::pose::poseDistance(measured, p), 3.0f);
}

}  // namespace
