// The viewer run as its program runs it, then its windows read back: what is on screen, and
// what the 3-D view's models hold. Screenshots of the two windows are left in the build folder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <QImage>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QVector3D>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "calib/camera.h"
#include "calib/generic_radial_symmetric_projection.h"
#include "examples/viewer.h"
#include "testing/temp_dir.h"
#include "testing/stream_capture.h"
#include "ui/joint.h"
#include "ui/point_cloud_model.h"
#include "ui/pose_model.h"
#include "ui/qt_application.h"
#include "ui/tests/gui_test_support.h"

namespace {

using zb::ui::testing::grab;
using zb::ui::testing::runUntil;
using zb::ui::testing::Watchdog;

int runViewer(std::vector<std::string> args)
{
    args.insert(args.begin(), "viewer");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return viewer::run(static_cast<int>(args.size()), argv.data());
}

QQuickView* windowTitled(const char* title)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title() == QString::fromUtf8(title))
            return qobject_cast<QQuickView*>(window);
    }
    return nullptr;
}

template <typename T>
T* contextObject(QQuickView* window, const char* name)
{
    return qobject_cast<T*>(window->rootContext()->contextProperty(QString::fromUtf8(name)).value<QObject*>());
}

// A colour map's colours, as against the greys of an empty window or the 3-D view's background
// and grid: whichever order the channels come in.
bool colourful(QColor c)
{
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 90;
}

bool grey(QColor c)
{
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) < 8;
}

int count(const QImage& image, const std::function<bool(QColor)>& which)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += which(image.pixelColor(x, y));
    return n;
}

// Hues in steps of 30 degrees that the colourful pixels cover: one colour would be one step.
int hueSteps(const QImage& image)
{
    std::vector<bool> seen(12, false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (colourful(c))
                seen[c.hsvHue() / 30] = true;
        }
    return static_cast<int>(std::count(seen.begin(), seen.end(), true));
}

struct Points {
    std::vector<zb::types::Point3d<float>> valid;  // NaN points left out
    int count = 0;
};

Points points(zb::ui::PointCloudModel* model)
{
    Points result;
    QByteArray vertices, colors;
    model->snapshot(result.count, vertices, colors);
    const float* v = reinterpret_cast<const float*>(vertices.constData());
    for (int i = 0; i < vertices.size() / 12; ++i, v += 3) {
        if (!std::isnan(v[0]))
            result.valid.push_back({v[0], v[1], v[2]});
    }
    return result;
}

void save(const QImage& image, const char* name)
{
    const QString path = QString::fromUtf8(ZB_SCREENSHOT_DIR) + "/" + name;
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

TEST(ExampleCameraTest, IsAFisheyeWithAPolynomialModelAboveTheFloorAndReadsBack)
{
    const auto camera = zb::calib::Camera::readFromFile(ZB_EXAMPLE_CAMERA);
    const auto& in = camera.intrinsic();
    ASSERT_EQ(in.projectionModel().type(), zb::calib::ProjectionModelType::GenericRadialSymmetric);
    const auto& model = boost::get<zb::calib::GenericRadialSymmetricProjection>(in.projectionModel().variant());
    EXPECT_EQ(model.numParamsK(), 5u);
    EXPECT_EQ(model.k(1), -0.045);
    EXPECT_EQ(in.imageWidth(), 320u);
    EXPECT_EQ(in.imageHeight(), 240u);
    EXPECT_EQ(in.thetaMax(), zb::calib::Intrinsic::kPi / 2);
    // The image's middle looks along the optical axis, and the 180-degree field spans its width.
    const auto axis = zb::calib::reprojectWith(in.projectionModel(), zb::types::Point2d<double>{0, 0});
    EXPECT_NEAR(axis.z, 1.0, 1e-12);
    EXPECT_EQ(in.cx(), 159.5);
    const auto edge = zb::calib::projectWith(in.projectionModel(), zb::types::Point3d<double>{1, 0, 0});
    EXPECT_NEAR(in.cx() + in.fx() * edge.x, 319.0, 1e-9);

    // 1.3 m above the floor, looking towards -y and 15 degrees down.
    const auto c = camera.extrinsic().c();
    EXPECT_NEAR(c(0, 0), 0.0, 1e-9);
    EXPECT_NEAR(c(1, 0), 1500.0, 1e-9);
    EXPECT_NEAR(c(2, 0), 1300.0, 1e-9);
    const auto R = camera.extrinsic().rotMat();
    const double a = 15.0 * zb::calib::Intrinsic::kPi / 180.0;
    const double forward[3] = {0, -std::cos(a), -std::sin(a)};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(R(2, k), forward[k], 1e-12) << k;

    // Written again by the kit, it reads back as the same camera.
    zb::testing::TempDir dir;
    camera.saveToFile(dir / "again.xml");
    const auto again = zb::calib::Camera::readFromFile(dir / "again.xml");
    EXPECT_EQ(again.intrinsic(), in);
    const auto H = camera.extrinsic().H(), H2 = again.extrinsic().H();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(H.data()[i], H2.data()[i], 1e-9) << i;
}

TEST(ViewerTest, ShowsTheColourMapThePoseAndTheCloudOnTheGrid)
{
    Watchdog watchdog(std::chrono::seconds(280));
    // The 3-D view's pose model, watched while the viewer runs: a model that is handed two pose
    // sets before the GUI thread comes round shows the second and then none until the next, so
    // at the end it may well be empty.
    zb::ui::QtApplication::instance();  // for the timer, before the viewer opens its windows
    zb::ui::PoseModel* poseModel = nullptr;
    std::vector<QVector3D> necks;
    auto lookAtNeck = [&] {
        if (poseModel->rowCount() != 1)
            return;
        auto* neck = poseModel->data(poseModel->index(0), Qt::UserRole + 2).value<zb::ui::Joint*>();
        if (neck != nullptr && neck->valid())
            necks.push_back(neck->position());
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QQuickView* scene = windowTitled(viewer::kSceneWindowTitle);
        if (poseModel != nullptr || scene == nullptr)
            return;
        poseModel = contextObject<zb::ui::PoseModel>(scene, "poseModel");
        if (poseModel != nullptr) {
            QObject::connect(poseModel, &QAbstractItemModel::rowsInserted, lookAtNeck);
            QObject::connect(poseModel, &QAbstractItemModel::dataChanged, lookAtNeck);
        }
    });
    watch.start(5);
    // Tracking confirms a person from the tenth frame on.
    ASSERT_EQ(runViewer({"--frames", "30"}), 0);
    watch.stop();

    QQuickView* image = windowTitled(viewer::kImageWindowTitle);
    QQuickView* scene = windowTitled(viewer::kSceneWindowTitle);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(scene, nullptr);

    // The distance image in colours, with the skeleton drawn over it: the neck-to-hip bone is the
    // one colour of the drawing that the colour map never gives.
    auto bone = [](QColor c) {
        auto near = [&](int r, int g, int b) {
            return std::abs(c.red() - r) + std::abs(c.green() - g) + std::abs(c.blue() - b) < 40;
        };
        return near(255, 0, 85) || near(85, 0, 255);
    };
    QImage shown;
    EXPECT_TRUE(runUntil([&] {
        shown = grab(image);
        return !shown.isNull() && count(shown, colourful) > shown.width() * shown.height() / 3 &&
               count(shown, bone) > 30;
    })) << "colourful "
        << count(shown, colourful) << " of " << shown.width() * shown.height() << ", bone " << count(shown, bone);
    EXPECT_GE(hueSteps(shown), 4);
    save(shown, "viewer_image.png");

    // The cloud stands in the world: the floor at z = 0 and nothing below it.
    auto* cloudModel = contextObject<zb::ui::PointCloudModel>(scene, "pointCloudModel");
    ASSERT_NE(cloudModel, nullptr);
    const Points cloud = points(cloudModel);
    EXPECT_EQ(cloud.count, 320 * 240);
    ASSERT_GT(cloud.valid.size(), 10000u);
    std::size_t onFloor = 0;
    for (const auto& p : cloud.valid) {
        onFloor += std::abs(p.z) < 15.0f;
        ASSERT_GT(p.z, -15.0f);
        ASSERT_LT(p.z, 2815.0f);
    }
    EXPECT_GT(onFloor, cloud.valid.size() / 4);

    // The tracked person stands in the world too, neck up where a neck is.
    ASSERT_NE(poseModel, nullptr);
    ASSERT_FALSE(necks.empty()) << "no person shown";
    for (const QVector3D& neck : necks) {
        EXPECT_NEAR(neck.z(), 1450.0f, 150.0f);
        EXPECT_NEAR(neck.y(), -1500.0f, 200.0f);
    }

    // Coloured points over the floor grid: where the grid's lines show once the cloud is hidden,
    // the points cover them.
    QImage withCloud;
    ASSERT_TRUE(runUntil([&] {
        withCloud = grab(scene);
        return !withCloud.isNull() && count(withCloud, colourful) > 2000;
    })) << "no points drawn";
    save(withCloud, "viewer_3d.png");
    QObject* root = scene->rootObject()->property("entity").value<QObject*>();
    ASSERT_NE(root, nullptr);
    root->setProperty("showPointcloud", false);
    // The lines are grey, unlit, on the grey background (51, 51, 51), which they do not match.
    auto gridLine = [&](QColor c) { return grey(c) && std::abs(c.red() - 51) > 12; };
    const int pointsAndMore = count(withCloud, colourful);
    QImage gridOnly;
    ASSERT_TRUE(runUntil([&] {
        gridOnly = grab(scene);
        return !gridOnly.isNull() && count(gridOnly, colourful) < pointsAndMore / 2;
    })) << "the cloud does not hide";
    EXPECT_GT(count(gridOnly, gridLine), 2000) << "no grid";
    int covered = 0;
    for (int y = 0; y < gridOnly.height(); ++y)
        for (int x = 0; x < gridOnly.width(); ++x)
            covered += gridLine(gridOnly.pixelColor(x, y)) && colourful(withCloud.pixelColor(x, y));
    EXPECT_GT(covered, 100);
}

TEST(ViewerTest, EndsWhenAWindowIsClosed)
{
    Watchdog watchdog(std::chrono::seconds(280));
    zb::ui::QtApplication::instance();  // for the timer, before the viewer opens its windows
    QTimer closer;
    int shown = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QQuickView* scene = windowTitled(viewer::kSceneWindowTitle);
        if (scene != nullptr && scene->isExposed() && ++shown == 10)
            scene->close();
    });
    closer.start(50);
    EXPECT_EQ(runViewer({}), 0);
    EXPECT_GE(shown, 10);
}

TEST(ViewerTest, ShowsTheDistanceImagesOfADirectoryFromWhereTheCameraStands)
{
    Watchdog watchdog(std::chrono::seconds(280));
    zb::testing::TempDir dir;
    // Two images of the camera's size: everything 2 m away, the second with a hole in the middle.
    cv::Mat far(240, 320, CV_16UC1, cv::Scalar(2000));
    ASSERT_TRUE(cv::imwrite(dir / "0001.png", far));
    far(cv::Rect(100, 80, 120, 80)).setTo(0);
    ASSERT_TRUE(cv::imwrite(dir / "0002.png", far));
    ASSERT_EQ(runViewer({"--distances", dir.path(), "--frames", "4"}), 0);

    QQuickView* scene = windowTitled(viewer::kSceneWindowTitle);
    ASSERT_NE(scene, nullptr);
    const Points cloud = points(contextObject<zb::ui::PointCloudModel>(scene, "pointCloudModel"));
    EXPECT_EQ(cloud.valid.size(), 320u * 240u - 120u * 80u) << "the last frame shows the second image";
    for (const auto& p : cloud.valid) {
        const double dx = p.x, dy = p.y - 1500.0, dz = p.z - 1300.0;
        ASSERT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2000.0, 1.0);
    }
    auto* poseModel = contextObject<zb::ui::PoseModel>(scene, "poseModel");
    ASSERT_NE(poseModel, nullptr);
    EXPECT_EQ(poseModel->rowCount(), 0);
}

TEST(ViewerTest, RefusesADistanceImageOfAnotherSize)
{
    Watchdog watchdog(std::chrono::seconds(280));
    zb::testing::TempDir dir;
    ASSERT_TRUE(cv::imwrite(dir / "0001.png", cv::Mat(24, 32, CV_16UC1, cv::Scalar(2000))));
    zb::testing::StreamCapture capture;
    EXPECT_EQ(runViewer({"--distances", dir.path(), "--frames", "4"}), 1);
    EXPECT_EQ(capture.errLines(), (std::vector<std::string>{"viewer: " + (dir / "0001.png") +
                                                            " is 32x24, the camera's images are 320x240"}));
}

}  // namespace
