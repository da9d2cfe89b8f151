// The QML types behind the 3-D scene, without a window: pose model and joints, the floor grid's
// lines, and the point-cloud entity's buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <QSignalSpy>
#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QBuffer>
#include <Qt3DRender/QGeometry>
#include <Qt3DRender/QGeometryRenderer>

#include "platform/types/pose.h"
#include "ui/joint.h"
#include "ui/plane_entity.h"
#include "ui/point_cloud_entity.h"
#include "ui/point_cloud_model.h"
#include "ui/pose_model.h"
#include "ui/qt_application.h"
#include "ui/tests/gui_test_support.h"

namespace {

using zb::types::Pose;
using zb::ui::testing::runUntil;
using zb::ui::testing::Watchdog;
using Kind = Pose::Joint::Type;

// Each test gets its own watchdog, started when the fixture is constructed and joined when it is
// destroyed, so the time limit covers SetUp and the test body. The application is created before a
// test makes any Qt object, on the thread that runs the test.
class ModelsTest : public ::testing::Test {
protected:
    void SetUp() override { zb::ui::QtApplication::instance(); }
    Watchdog watchdog;
};

// Builds a pose whose coordinates tell where they came from: x marks the pose and y is the joint
// number. The neck of person(2) is therefore expected at (2, 1, 0).
Pose person(float x, Pose::Type type = Pose::Body25)
{
    Pose p;
    p.type = type;
    for (int k = 0; k < 25; ++k) {
        // Leaves this joint as a default-constructed pose has it, which gives the tests one joint
        // without a position.
        if (k == Kind::EyeR)
            continue;
        p.joints[Kind(k)].position = zb::types::Point3d<float>{x, float(k), 0};
    }
    return p;
}

// Finds the role number by its name, then reads the joint through the model's public data call. A
// row that does not exist gives an invalid variant and so a null pointer; callers must ask for an
// existing row before they dereference the result.
zb::ui::Joint* jointAt(const zb::ui::PoseModel& model, int row, const char* role)
{
    const int r = model.roleNames().key(role);
    return model.data(model.index(row), r).value<zb::ui::Joint*>();
}

// setPoses on the model's own thread updates at once.
struct Notifications {
    explicit Notifications(zb::ui::PoseModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
          changed(&model, &QAbstractItemModel::dataChanged)
    {
    }
    // Lists the first row of each recorded signal. dataChanged carries it in the index at argument
    // 0, the insert and remove signals as the number at argument 1. The choice compares addresses,
    // so the spy passed in must be a member of this object. A signal that spans several rows adds
    // one entry only, so an expected {2, 3} demands two separate signals.
    std::vector<int> rows(QSignalSpy& spy)
    {
        std::vector<int> r;
        for (const auto& args : spy)
            r.push_back(&spy == &changed ? args.at(0).value<QModelIndex>().row() : args.at(1).toInt());
        return r;
    }
    QSignalSpy inserted, removed, changed;
};

TEST_F(ModelsTest, PoseModelReusesRowsAndNotifiesEachChange)
{
    // The row lists hold the numbers as they were at the time of each signal. Going from three
    // rows to one gives removed {1, 1}: once row 1 is gone, the former row 2 has become row 1.
    struct Case {
        const char* name;
        int before, after;
        std::vector<int> changed, removed, inserted;
    };
    const Case cases[] = {
        {"three rows, one pose", 3, 1, {0}, {1, 1}, {}},
        {"two rows, four poses", 2, 4, {0, 1}, {}, {2, 3}},
        {"empty vector", 2, 0, {}, {0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zb::ui::PoseModel model;
        model.setPoses(std::vector<Pose>(c.before, person(1)));
        zb::ui::Joint* kept = c.before > 0 ? jointAt(model, 0, "neck") : nullptr;
        // Attached after the first setPoses, so the rows inserted by the setup are not counted.
        Notifications n(model);
        model.setPoses(std::vector<Pose>(c.after, person(2)));
        EXPECT_EQ(model.rowCount(), c.after);
        EXPECT_EQ(n.rows(n.changed), c.changed);
        EXPECT_EQ(n.rows(n.removed), c.removed);
        EXPECT_EQ(n.rows(n.inserted), c.inserted);
        if (c.after > 0) {
            EXPECT_EQ(jointAt(model, 0, "neck"), kept) << "row 0 keeps its joint objects";
            EXPECT_EQ(jointAt(model, 0, "neck")->position(), QVector3D(2, 1, 0));
        }
        // Joints are found as QObject descendants of the model, 25 for each row, including the one
        // without a position. No event loop runs between setPoses and this check, so joints of
        // removed rows must already be gone, not merely scheduled for deletion.
        EXPECT_EQ(model.findChildren<zb::ui::Joint*>().size(), 25 * c.after);
    }
}

TEST_F(ModelsTest, PoseModelRolesAndData)
{
    zb::ui::PoseModel model;
    const auto roles = model.roleNames();
    // One pose type, 25 joints and two seat roles make 28, numbered 257 to 284 without a gap.
    EXPECT_EQ(roles.size(), 28);
    EXPECT_EQ(roles.value(257), "poseType");
    EXPECT_EQ(roles.value(258), "nose");
    EXPECT_EQ(roles.value(273), "eye_r");
    EXPECT_EQ(roles.value(282), "heel_r");
    EXPECT_EQ(roles.value(283), "seatRow");
    EXPECT_EQ(roles.value(284), "seatNum");

    Pose coco = person(1, Pose::COCO);
    Pose other = person(1);
    // A type value that is neither of the two named ones is reported as COCO.
    other.type = static_cast<Pose::Type>(7);
    model.setPoses({person(1), coco, other});
    EXPECT_EQ(model.data(model.index(0), 257).toInt(), zb::ui::PoseModel::PoseType_Body25);
    EXPECT_EQ(model.data(model.index(1), 257).toInt(), zb::ui::PoseModel::PoseType_COCO);
    EXPECT_EQ(model.data(model.index(2), 257).toInt(), zb::ui::PoseModel::PoseType_COCO);
    // On a valid row, the seat roles and an unknown role give a variant that holds a null joint
    // pointer. An invalid or out-of-range index, checked below, gives an invalid variant instead.
    for (int role : {283, 284, 0}) {
        SCOPED_TRACE(role);
        const QVariant v = model.data(model.index(0), role);
        EXPECT_EQ(v.userType(), qMetaTypeId<zb::ui::Joint*>());
        EXPECT_EQ(v.value<zb::ui::Joint*>(), nullptr);
    }
    EXPECT_FALSE(model.data(QModelIndex(), 258).isValid());
    EXPECT_FALSE(model.data(model.index(5), 258).isValid());
    EXPECT_EQ(model.rowCount(model.index(0)), 0);

    // A pose without EyeR: the new joint sits at the origin, an updated one keeps its place; both
    // are invalid.
    zb::ui::Joint* eye = jointAt(model, 0, "eye_r");
    EXPECT_EQ(eye->position(), QVector3D(0, 0, 0));
    EXPECT_FALSE(eye->valid());
    // Moves the joint off the origin, so that keeping its place can be told apart from being
    // reset. The pointer stays usable after the next setPoses because row 0 is reused.
    eye->setPosition(QVector3D(5, 5, 5));
    model.setPoses({person(3)});
    EXPECT_EQ(eye->position(), QVector3D(5, 5, 5));
    EXPECT_FALSE(eye->valid());
}

TEST_F(ModelsTest, PosesFromAnotherThreadReachTheRowsOnTheGuiThread)
{
    zb::ui::PoseModel model;
    std::thread sender([&] {
        model.setPoses({person(1)});
        model.setPoses({person(1), person(2)});  // before the GUI thread runs: only this one counts
    });
    sender.join();
    // The sender has finished, but no events have been served on this thread yet, so the rows must
    // still be untouched.
    EXPECT_EQ(model.rowCount(), 0);
    Notifications n(model);
    // Queued after the two updates, so it runs once both have.
    bool served = false;
    QMetaObject::invokeMethod(
        &model, [&] { served = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(runUntil([&] { return served; }));
    // The second update has nothing new and leaves the latest vector shown.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(n.rows(n.inserted), (std::vector<int>{0, 1}));
    EXPECT_TRUE(n.rows(n.removed).empty());
    EXPECT_EQ(jointAt(model, 1, "neck")->position(), QVector3D(2, 1, 0));
}

// The emitted list records order as well as number: when both properties change, position is
// announced before valid. Losing the position changes only the validity, and the old coordinates
// stay readable.
TEST_F(ModelsTest, JointNotifiesOnlyRealChanges)
{
    Pose::Joint with;
    with.position = zb::types::Point3d<float>{1, 2, 3};
    Pose::Joint without;
    zb::ui::Joint joint(with, nullptr);
    EXPECT_TRUE(joint.valid());
    std::vector<std::string> emitted;
    QObject::connect(&joint, &zb::ui::Joint::positionChanged, [&] { emitted.push_back("position"); });
    QObject::connect(&joint, &zb::ui::Joint::validChanged, [&] { emitted.push_back("valid"); });

    joint.update(with);
    EXPECT_TRUE(emitted.empty());
    joint.update(without);
    EXPECT_EQ(emitted, std::vector<std::string>{"valid"});
    EXPECT_EQ(joint.position(), QVector3D(1, 2, 3));
    emitted.clear();
    Pose::Joint moved;
    moved.position = zb::types::Point3d<float>{1, 2, 4};
    joint.update(moved);
    EXPECT_EQ(emitted, (std::vector<std::string>{"position", "valid"}));
    emitted.clear();
    // NaN is unequal to itself, so setting it twice counts as a change both times.
    joint.setPosition(QVector3D(NAN, 0, 0));
    joint.setPosition(QVector3D(NAN, 0, 0));
    EXPECT_EQ(emitted, (std::vector<std::string>{"position", "position"}));
}

// The grid's lines, each as (x0, y0, x1, y1); z must be 0 throughout.
std::vector<std::array<float, 4>> linesOf(const zb::ui::PlaneEntity& plane, int* vertexCount)
{
    auto* renderer = plane.componentsOfType<Qt3DRender::QGeometryRenderer>().front();
    auto* attribute = renderer->geometry()->attributes().front();
    // This copy must stay alive while f points into its data.
    const QByteArray bytes = attribute->buffer()->data();
    *vertexCount = renderer->vertexCount();
    EXPECT_EQ(static_cast<int>(attribute->count()), *vertexCount);
    EXPECT_EQ(bytes.size(), *vertexCount * 12);
    const float* f = reinterpret_cast<const float*>(bytes.constData());
    std::vector<std::array<float, 4>> lines;
    // Each step reads one line: two vertices of three floats, or 24 bytes. With no vertices the
    // loop never touches the pointer.
    for (int v = 0; v + 1 < *vertexCount; v += 2, f += 6) {
        EXPECT_EQ(f[2], 0.0f);
        EXPECT_EQ(f[5], 0.0f);
        lines.push_back({f[0], f[1], f[3], f[4]});
    }
    return lines;
}

// Vertex counts are twice the number of lines. The defaults give 21 lines in each direction, so 42
// lines and 84 vertices. With bounds of ±5250 both bounds get a line besides the multiples of 500:
// 23 + 21 lines, 88 vertices. Between 100 and 200 only the bounds remain: 2 + 21 lines, 46
// vertices.
TEST_F(ModelsTest, FloorGridLines)
{
    struct Case {
        const char* name;
        float minX, maxX, stepX;
        int vertices;
        std::vector<float> xs;  // x of the lines along y, in order
    };
    std::vector<float> every500;
    for (int i = -10; i <= 10; ++i)
        every500.push_back(500.0f * i);
    std::vector<float> bordered = every500;
    bordered.insert(bordered.begin(), -5250.0f);
    bordered.push_back(5250.0f);
    const Case cases[] = {
        {"defaults", -5000, 5000, 500, 84, every500},
        {"bounds off the step", -5250, 5250, 500, 88, bordered},
        {"swapped bounds", 5000, -5000, 500, 84, every500},
        {"no multiple inside", 100, 200, 500, 46, {100, 200}},
        {"negative zero bound", -0.0f, 5000, 500, 64, {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000}},
        {"unusable step", -5000, 5000, 0, 0, {}},
        // 200,000,044 vertices: their 2,400,000,528 bytes are more than a Qt byte array holds.
        {"more bytes than Qt holds", -1e9f, 1e9f, 20, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zb::ui::PlaneEntity plane;
        QSignalSpy minChanged(&plane, &zb::ui::PlaneEntity::minXChanged);
        plane.setMinX(c.minX);
        plane.setMaxX(c.maxX);
        plane.setStepX(c.stepX);
        // Setting the default value again must not emit a signal.
        EXPECT_EQ(minChanged.count(), c.minX == -5000 ? 0 : 1);
        int n = 0;
        const auto lines = linesOf(plane, &n);
        EXPECT_EQ(n, c.vertices);
        std::vector<float> xs;
        // A line along y has equal x at both ends and different y.
        for (const auto& l : lines)
            if (l[0] == l[2] && l[1] != l[3])
                xs.push_back(l[0]);
        if (c.vertices > 0) {
            EXPECT_EQ(xs, c.xs);
            // The y settings keep their defaults in every case, hence always 21. The first line
            // must run from y -5000 to 5000, so the lines along y come first in the buffer.
            EXPECT_EQ(lines.size() - xs.size(), 21u) << "lines along x";
            EXPECT_EQ(lines.front()[1], -5000.0f);
            EXPECT_EQ(lines.front()[3], 5000.0f);
        }
    }
    zb::ui::PlaneEntity plane;
    QSignalSpy stepChanged(&plane, &zb::ui::PlaneEntity::stepYChanged);
    plane.setStepY(NAN);
    plane.setStepY(NAN);
    EXPECT_EQ(stepChanged.count(), 2);
}

TEST_F(ModelsTest, PointCloudEntityFollowsItsModel)
{
    zb::ui::PointCloudEntity entity;
    auto* renderer = entity.componentsOfType<Qt3DRender::QGeometryRenderer>().front();
    const auto attributes = renderer->geometry()->attributes();
    ASSERT_EQ(attributes.size(), 2);
    auto* positions = attributes[0];
    auto* colors = attributes[1];
    EXPECT_EQ(positions->name(), QStringLiteral("vertexPosition"));
    EXPECT_EQ(colors->name(), QStringLiteral("vertexColor"));
    EXPECT_EQ(renderer->primitiveType(), Qt3DRender::QGeometryRenderer::Points);

    zb::ui::PointCloudModel first, second;
    // Two points: 12 bytes of position each, and 3 bytes of colour each in the array passed with
    // them.
    const QByteArray vertices(24, '\1');
    first.setData(2, vertices, QByteArray("abcdef"));
    QSignalSpy changed(&entity, &zb::ui::PointCloudEntity::pointCloudChanged);
    entity.setPointCloud(&first);
    // Setting the same model again is no change, so the count stays at one.
    entity.setPointCloud(&first);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(renderer->vertexCount(), 2);
    EXPECT_EQ(positions->buffer()->data(), vertices);
    EXPECT_EQ(colors->buffer()->data(), QByteArray("abcdef"));
    EXPECT_EQ(colors->count(), 2u);

    entity.setPointCloud(&second);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(renderer->vertexCount(), 0);
    first.setData(1, QByteArray(12, '\2'), QByteArray("xyz"));
    EXPECT_EQ(renderer->vertexCount(), 0) << "the old model no longer drives the geometry";
    // Colours short of the count: only the points that have one are drawn.
    second.setData(4, QByteArray(48, '\3'), QByteArray("abcdef"));
    // Four positions but 6 colour bytes, enough for two points, so two are drawn.
    EXPECT_EQ(renderer->vertexCount(), 2);
    EXPECT_EQ(positions->count(), 2u);
}

}  // namespace
