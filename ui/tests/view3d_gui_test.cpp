// The 3-D view node in its real window: streams, held messages, models, the compiled-in scene.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/node.h"
#include "testing/stream_capture.h"
#include "ui/point_cloud_model.h"
#include "ui/pose_model.h"
#include "ui/qt_application.h"
#include "ui/tests/gui_test_support.h"
#include "ui/view3d.h"

namespace {

using zb::ui::View3d;
using zb::ui::testing::grab;
using zb::ui::testing::onlyWindow;
using zb::ui::testing::runUntil;
using zb::ui::testing::Watchdog;
using Cloud = View3d::PointCloud;
using Image = View3d::Image;
using Poses = View3d::Poses;

// Warnings of Qt and QML (a missing type, a failed binding, a shader that does not compile).
std::mutex warningsMutex;
std::vector<std::string> warnings;
void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("QStandardPaths")))
        return;
    std::lock_guard<std::mutex> lock(warningsMutex);
    warnings.push_back(text.toStdString());
}

class View3dTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qInstallMessageHandler(collect);
        zb::ui::QtApplication::instance();
        node = std::make_unique<zb::Node<View3d>>();
        window = static_cast<QQuickView*>(onlyWindow());
        ASSERT_NE(window, nullptr);
        poseModel = qobject_cast<zb::ui::PoseModel*>(
            window->rootContext()->contextProperty(QStringLiteral("poseModel")).value<QObject*>());
        cloudModel = qobject_cast<zb::ui::PointCloudModel*>(
            window->rootContext()->contextProperty(QStringLiteral("pointCloudModel")).value<QObject*>());
        ASSERT_NE(poseModel, nullptr);
        ASSERT_NE(cloudModel, nullptr);
    }
    void TearDown() override { qInstallMessageHandler(nullptr); }

    View3d& view() { return node->body(); }

    template <typename T>
    void send(const std::string& input, const T& payload)
    {
        node->input(input)->receive(zb::Message<T>::create(0, payload));
    }

    // Runs the loop until the queued hand-overs to the models have been served.
    void settle()
    {
        bool ran = false;
        QMetaObject::invokeMethod(
            poseModel, [&] { ran = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(runUntil([&] { return ran; }));
    }

    Watchdog watchdog;
    std::unique_ptr<zb::Node<View3d>> node;
    QQuickView* window = nullptr;
    zb::ui::PoseModel* poseModel = nullptr;
    zb::ui::PointCloudModel* cloudModel = nullptr;
};

Poses people(int n)
{
    Poses poses(n);
    for (auto& p : poses)
        p.joints[zb::types::Pose::Joint::Neck].position = zb::types::Point3d<float>{1, 2, 3};
    return poses;
}

// A square of points around the view centre (scene millimetres), all of one colour.
void square(int n, QColor color, Cloud& cloud, Image& image)
{
    cloud = Cloud(n, n);
    image = Image(n, n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            cloud(r, c) =
                zb::types::Point3d<float>{-300.0f + 600.0f * c / (n - 1), -1500.0f, 700.0f + 600.0f * r / (n - 1)};
            zb::uint8* p = &image(r, c);
            p[0] = color.red();
            p[1] = color.green();
            p[2] = color.blue();
        }
    }
}

int countNear(const QImage& image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor p = image.pixelColor(x, y);
            count += std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) +
                         std::abs(p.blue() - color.blue()) <
                     30;
        }
    return count;
}

// The Scene3D item's root entity, the 3-D scene.
QObject* sceneRoot(QQuickView* window)
{
    return window->rootObject()->property("entity").value<QObject*>();
}

TEST_F(View3dTest, SceneLoadsWithoutWarningsAndDrawsThePointCloudInItsColours)
{
    view().setPointCloudEnabled(true);
    Cloud cloud;
    Image image;
    const QColor magenta(255, 0, 255);  // nothing else in the scene has it
    square(120, magenta, cloud, image);
    std::thread camera([&] {
        send("image", image);
        send("pointcloud", cloud);
    });
    camera.join();
    QImage shown;
    ASSERT_TRUE(runUntil([&] {
        shown = grab(window);
        return !shown.isNull() && countNear(shown, magenta) > 100;
    })) << "no points drawn";
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(51, 51, 51)) << "clear colour";

    // C hides the point cloud and shows it again; S toggles the skeletons.
    QObject* root = sceneRoot(window);
    ASSERT_NE(root, nullptr);
    ASSERT_GE(root->metaObject()->indexOfProperty("showPointcloud"), 0);
    window->requestActivate();
    ASSERT_TRUE(runUntil([&] { return window->rootObject()->hasActiveFocus(); })) << "keys cannot reach the view";
    QTest::keyClick(window, Qt::Key_C);
    EXPECT_FALSE(root->property("showPointcloud").toBool());
    ASSERT_TRUE(runUntil([&] {
        shown = grab(window);
        return !shown.isNull() && countNear(shown, magenta) == 0;
    }));
    QTest::keyClick(window, Qt::Key_C);
    EXPECT_TRUE(root->property("showPointcloud").toBool());
    QTest::keyClick(window, Qt::Key_S);
    EXPECT_FALSE(root->property("showSkeletons").toBool());
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_TRUE(root->property("showPointcloud").toBool());
    EXPECT_FALSE(root->property("showSkeletons").toBool());

    std::lock_guard<std::mutex> lock(warningsMutex);
    for (const auto& w : warnings)
        ADD_FAILURE() << w;
}

TEST_F(View3dTest, StreamsAddAndRemoveTheirInputs)
{
    EXPECT_TRUE(node->inputs().empty());
    view().setPosesEnabled(true);
    view().setPosesEnabled(true);
    EXPECT_EQ(node->inputs().size(), 1u);
    ASSERT_NE(node->input("poses"), nullptr);
    EXPECT_EQ(node->input("poses")->typeName(), "vector<zb::types::Pose>");
    view().setPointCloudEnabled(true);
    ASSERT_EQ(node->inputs().size(), 3u);
    EXPECT_EQ(node->input("image")->typeName(), "zb::types::Matrix<uint8, 3>");
    EXPECT_EQ(node->input("pointcloud")->typeName(), "zb::types::Matrix<zb::types::Point3d<float>, 1>");
    view().setPointCloudEnabled(false);
    view().setPosesEnabled(false);
    EXPECT_TRUE(node->inputs().empty());
}

// A copy of the body, or one made from it by moving, has no node: switching its streams leaves
// the node's inputs alone, and they go on feeding the original.
static_assert(!std::is_copy_assignable_v<View3d> && !std::is_move_assignable_v<View3d>);
TEST_F(View3dTest, CopiesLeaveTheNodeAndItsInputsAlone)
{
    view().setPosesEnabled(true);
    {
        View3d copy(view());
        View3d moved(std::move(copy));
        for (View3d* body : {&copy, &moved}) {
            body->setPosesEnabled(false);
            body->setPointCloudEnabled(true);
        }
    }
    ASSERT_EQ(node->inputs().size(), 1u);
    ASSERT_NE(node->input("poses"), nullptr);
    std::thread sender([&] { send("poses", people(3)); });
    sender.join();
    settle();
    EXPECT_EQ(poseModel->rowCount(), 3);
}

// ctest runs each test in a process of its own, which here ends right after the loop with the
// skeletons still shown: the process must also exit cleanly.
TEST_F(View3dTest, PosesAloneArePassedOnAtOnce)
{
    view().setPosesEnabled(true);
    std::thread sender([&] { send("poses", people(2)); });
    sender.join();
    settle();
    EXPECT_EQ(poseModel->rowCount(), 2);
    // The scene makes one skeleton per row.
    int skeletons = 0;
    for (QObject* o : sceneRoot(window)->findChildren<QObject*>())
        skeletons += o->metaObject()->indexOfProperty("smalltoe_r") >= 0;
    EXPECT_EQ(skeletons, 2);
}

TEST_F(View3dTest, UpdatesOnlyWhenEveryEnabledStreamHoldsAMessage)
{
    view().setPosesEnabled(true);
    view().setPointCloudEnabled(true);
    QSignalSpy cloudChanges(cloudModel, &zb::ui::PointCloudModel::dataChanged);
    Cloud cloud;
    Image first, second;
    square(4, Qt::red, cloud, first);
    square(4, Qt::blue, cloud, second);
    std::thread sender([&] {
        send("poses", people(1));
        send("image", first);
        send("image", second);  // replaces the first
    });
    sender.join();
    settle();
    EXPECT_EQ(cloudChanges.count(), 0);
    EXPECT_EQ(poseModel->rowCount(), 0);

    // Switching a stream off and on keeps what it holds.
    view().setPosesEnabled(false);
    view().setPosesEnabled(true);
    std::thread cloudSender([&] { send("pointcloud", cloud); });
    cloudSender.join();
    settle();
    EXPECT_EQ(cloudChanges.count(), 1);
    EXPECT_EQ(poseModel->rowCount(), 1);
    EXPECT_EQ(cloudModel->colorData(), QByteArray::fromHex(QByteArray("0000ff").repeated(16)));

    // All three were dropped: a new point cloud alone changes nothing.
    std::thread again([&] { send("pointcloud", cloud); });
    again.join();
    settle();
    EXPECT_EQ(cloudChanges.count(), 1);
}

// Once an image and a point cloud have been shown as a pair, neither is held any more: a later
// message on either input waits for a partner of its own.
TEST_F(View3dTest, APairShownDropsBothOfItsMessages)
{
    view().setPointCloudEnabled(true);
    QSignalSpy cloudChanges(cloudModel, &zb::ui::PointCloudModel::dataChanged);
    Cloud cloud;
    Image red, blue;
    square(2, Qt::red, cloud, red);
    square(2, Qt::blue, cloud, blue);
    const QByteArray blueBytes = QByteArray::fromHex(QByteArray("0000ff").repeated(4));
    send("image", red);
    send("pointcloud", cloud);
    ASSERT_EQ(cloudChanges.count(), 1);
    send("image", blue);
    EXPECT_EQ(cloudChanges.count(), 1) << "the image was paired with the cloud already shown";
    send("pointcloud", cloud);
    EXPECT_EQ(cloudChanges.count(), 2);
    EXPECT_EQ(cloudModel->colorData(), blueBytes);
    send("pointcloud", cloud);
    EXPECT_EQ(cloudChanges.count(), 2) << "the cloud was paired with the image already shown";
    send("image", blue);
    EXPECT_EQ(cloudChanges.count(), 3);
}

TEST_F(View3dTest, PointCloudGoesToTheModelAsItIs)
{
    view().setPointCloudEnabled(true);
    Cloud cloud(480, 640, zb::types::Point3d<float>{1.5f, -2.0f, NAN});
    cloud(479, 639) = zb::types::Point3d<float>{7, 8, 9};
    Image image(480, 640, 200);
    std::thread sender([&] {
        send("image", image);
        send("pointcloud", cloud);
    });
    sender.join();
    int count = 0;
    QByteArray vertices, colors;
    cloudModel->snapshot(count, vertices, colors);
    EXPECT_EQ(count, 480 * 640);
    ASSERT_EQ(vertices.size(), 12 * 480 * 640);
    EXPECT_EQ(colors.size(), 3 * 480 * 640);
    const float* v = reinterpret_cast<const float*>(vertices.constData());
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], -2.0f);
    EXPECT_TRUE(std::isnan(v[2]));
    EXPECT_EQ(v[3 * (480 * 640 - 1) + 2], 9.0f);
}

TEST_F(View3dTest, ImageOfAnotherSizeIsRefusedAndTheMessagesStay)
{
    view().setPointCloudEnabled(true);
    QSignalSpy cloudChanges(cloudModel, &zb::ui::PointCloudModel::dataChanged);
    zb::testing::StreamCapture capture;
    send("image", Image(2, 3));
    send("pointcloud", Cloud(3, 2));
    EXPECT_EQ(capture.outLines(),
              (std::vector<std::string>{
                  "Input pointcloud: Exception occured in callback function: Matrix size does not match."}));
    EXPECT_EQ(cloudChanges.count(), 0);
    send("image", Image(3, 2));  // pairs with the held point cloud
    EXPECT_EQ(cloudChanges.count(), 1);
    EXPECT_EQ(cloudModel->vertexCount(), 6);
}

}  // namespace
