// The viewer run as its program runs it, then its windows read back: what is on screen, and
// what the 3-D view's models hold. Screenshots of the two windows are left in the build folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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
#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "platform/core/node_base.h"
#include "platform/core/timestamp.h"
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

using Depth = zb::types::Matrix<zb::uint16, 1>;

int runViewer(std::vector<std::string> args, const viewer::Tap& tap = {})
{
    args.insert(args.begin(), "viewer");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return viewer::run(static_cast<int>(args.size()), argv.data(), tap);
}

// The sample camera's file with pieces of its text replaced, written to `path`.
void writeCamera(const std::string& path, const std::vector<std::pair<std::string, std::string>>& replacements)
{
    std::ifstream in(ZB_EXAMPLE_CAMERA);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] : replacements) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::ofstream(path) << text;
}

// Distance images of the sample camera's size, all `millimetres` away, in a folder of `dir`.
std::string distanceFolder(const zb::testing::TempDir& dir, int millimetres)
{
    const std::string folder = dir / "distances";
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(cv::imwrite(folder + "/0001.png", cv::Mat(240, 320, CV_16UC1, cv::Scalar(millimetres))));
    return folder;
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

    // The hole, in the middle of the frame and so of the window, is black: no distance, not the
    // colour map's near end; the rest is the colour of 2 m.
    QQuickView* image = windowTitled(viewer::kImageWindowTitle);
    ASSERT_NE(image, nullptr);
    QImage shown;
    EXPECT_TRUE(runUntil([&] {
        shown = grab(image);
        return !shown.isNull() && shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(0, 0, 0) &&
               count(shown, colourful) > shown.width() * shown.height() / 2;
    })) << "the middle shows "
        << shown.pixelColor(shown.width() / 2, shown.height() / 2).name().toStdString();
}

// A rotation whose matrix is not its own transpose, unlike the sample camera's half turn: the
// cloud stands in the world only when placed with the transpose.
TEST(ViewerTest, PlacesTheCloudOfACameraTurnedAnyWayFromWhereItStandsAlongItsAxis)
{
    Watchdog watchdog(std::chrono::seconds(280));
    zb::testing::TempDir dir;
    const std::string file = dir / "turned.xml";
    writeCamera(file, {{"<cx>0</cx>", "<cx>300</cx>"},
                       {"<cy>1500</cy>", "<cy>-200</cy>"},
                       {"<rx>0</rx>", "<rx>0.4</rx>"},
                       {"<ry>2.4923930255598674</ry>", "<ry>-0.9</ry>"},
                       {"<rz>-1.9124804331626213</rz>", "<rz>0.3</rz>"}});
    const auto camera = zb::calib::Camera::readFromFile(file);
    const auto R = camera.extrinsic().rotMat();
    ASSERT_GT(std::abs(R(0, 1) - R(1, 0)), 0.1) << "a rotation that is its own transpose shows nothing";
    ASSERT_EQ(runViewer({"--calibration", file, "--distances", distanceFolder(dir, 2000), "--frames", "2"}), 0);

    QQuickView* scene = windowTitled(viewer::kSceneWindowTitle);
    ASSERT_NE(scene, nullptr);
    const Points cloud = points(contextObject<zb::ui::PointCloudModel>(scene, "pointCloudModel"));
    ASSERT_EQ(cloud.valid.size(), 320u * 240u);
    // Every point 2 m from the camera's centre, and the points all round its optical axis, the
    // camera's z axis in the world: the third row of R.
    double sum[3] = {0, 0, 0};
    for (const auto& p : cloud.valid) {
        const double d[3] = {p.x - 300.0, p.y + 200.0, p.z - 1300.0};
        ASSERT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 2000.0, 1.0);
        for (int k = 0; k < 3; ++k)
            sum[k] += d[k];
    }
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(sum[k] / length, R(2, k), 1e-4) << k;
}

TEST(ViewerTest, StampsSuccessiveFramesOneFramePeriodApartInMicroseconds)
{
    Watchdog watchdog(std::chrono::seconds(280));
    zb::testing::TempDir dir;
    std::vector<std::int64_t> stamps;  // written on the camera thread, read after it has ended
    zb::NodeBase watcher;
    zb::createInput<Depth>(watcher, "distance", [&](const auto& message) { stamps.push_back(message->timestamp()); });
    const std::int64_t before = zb::timestamp_us();
    ASSERT_EQ(
        runViewer({"--distances", distanceFolder(dir, 2000), "--frames", "6"},
                  [&](zb::NodeBase& graph) { zb::connect(*graph.node("camera"), "distance", watcher, "distance"); }),
        0);
    const std::int64_t after = zb::timestamp_us();

    ASSERT_EQ(stamps.size(), 6u);
    // The camera's clock: the first frame at the time it was made, the others 1/15 s later each.
    EXPECT_GE(stamps.front(), before);
    EXPECT_LE(stamps.front(), after);
    for (std::size_t i = 1; i < stamps.size(); ++i)
        EXPECT_NEAR(static_cast<double>(stamps[i] - stamps[i - 1]), 1e6 / 15, 1.0) << i;
}

TEST(ViewerTest, SaysALineThatComesEveryFrameOnceWithItsCount)
{
    Watchdog watchdog(std::chrono::seconds(280));
    zb::testing::TempDir dir;
    zb::NodeBase chatty;  // a node that writes the same line for every frame, on the camera thread
    zb::createInput<Depth>(chatty, "distance",
                           [](const auto&) { std::cout << "no person in this frame" << std::endl; });
    zb::testing::StreamCapture capture;
    ASSERT_EQ(
        runViewer({"--distances", distanceFolder(dir, 2000), "--frames", "5"},
                  [&](zb::NodeBase& graph) { zb::connect(*graph.node("camera"), "distance", chatty, "distance"); }),
        0);
    EXPECT_EQ(capture.outLines(), (std::vector<std::string>{
                                      "no person in this frame",
                                      "viewer: the line \"no person in this frame\" came 5 times",
                                  }));
}

// Whatever can be told wrong before the viewer runs is told in one line, and no window opens.
TEST(ViewerTest, RefusesWhatCannotWorkBeforeAnyWindowOpens)
{
    Watchdog watchdog(std::chrono::seconds(280));
    zb::testing::TempDir dir;
    // Relative paths are the caller's: the files are written to, and named from, the folder the
    // test stands in.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::filesystem::create_directory("folder");
    writeCamera("fc1_0.xml", {{"<fc1>113.29237336001654</fc1>", "<fc1>0</fc1>"}});
    writeCamera("fc2_nan.xml", {{"<fc2>113.29237336001654</fc2>", "<fc2>nan</fc2>"}});
    writeCamera("width_0.xml", {{"<ImageWidth>320</ImageWidth>", "<ImageWidth>0</ImageWidth>"}});
    writeCamera("no_k.xml", {{"<no_k>5</no_k>", "<no_k>0</no_k>"}});
    writeCamera("fc1_mm.xml", {{"<fc1>113.29237336001654</fc1>", "<fc1>330.5mm</fc1>"}});
    writeCamera("fisheye.xml", {{"c_generic_r_sym", "c_fisheye"}});
    writeCamera("no_intrinsic.xml", {{"<IntrinsicData ", "<Intrinsic "}, {"</IntrinsicData>", "</Intrinsic>"}});

    struct Case {
        std::vector<std::string> args;
        std::string line;  // on the standard error stream
    };
    const std::vector<Case> cases = {
        {{"--frames", "abc"}, "viewer: --frames takes a number of frames from 1 to 100000000, not \"abc\""},
        {{"--frames", "12x"}, "viewer: --frames takes a number of frames from 1 to 100000000, not \"12x\""},
        {{"--calibration", "missing.xml", "--frames", "1"}, "viewer: missing.xml: no such file"},
        {{"--calibration", "folder", "--frames", "1"}, "viewer: folder: is a folder, not a file"},
        {{"--distances", "missing/dir", "--frames", "1"}, "viewer: missing/dir: no such folder"},
        {{"--distances", "fc1_0.xml", "--frames", "1"}, "viewer: fc1_0.xml: is not a folder"},
        {{"--plugins", "missing", "--frames", "1"}, "viewer: missing: no such folder"},
        {{"--calibration", "fc1_0.xml", "--frames", "1"},
         "viewer: fc1_0.xml: the focal length fc1 is 0; a camera needs finite focal lengths other than 0"},
        {{"--calibration", "fc2_nan.xml", "--frames", "1"},
         "viewer: fc2_nan.xml: the focal length fc2 is nan; a camera needs finite focal lengths other than 0"},
        {{"--calibration", "width_0.xml", "--frames", "1"},
         "viewer: width_0.xml: the image size is 0x240 (ImageWidth x ImageHeight); a camera needs both above 0"},
        {{"--calibration", "no_k.xml", "--frames", "1"},
         "viewer: no_k.xml: the model c_generic_r_sym gives no viewing ray for the image centre (159.5, 119.5)"},
        {{"--calibration", "fc1_mm.xml", "--frames", "1"},
         "viewer: fc1_mm.xml: Camera.CalibrationData.IntrinsicData.fc1 \"330.5mm\": conversion of data to type \"d\" "
         "failed"},
        {{"--calibration", "fisheye.xml", "--frames", "1"},
         "viewer: fisheye.xml: model \"c_fisheye\": Unkown projection model; the models are c_epipolar_equidistant, "
         "c_equiangular_r_sym, c_generic_a_sym, c_generic_r_sym, c_perspective, c_equirectangular"},
        {{"--calibration", "no_intrinsic.xml", "--frames", "1"},
         "viewer: no_intrinsic.xml: No such node (Camera.CalibrationData.IntrinsicData)"},
    };
    // Each case would show one frame, were it not refused.
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& a : c.args)
            args += " " + a;
        const int windows = QGuiApplication::topLevelWindows().size();
        zb::testing::StreamCapture capture;
        EXPECT_EQ(runViewer(c.args), 1) << args;
        EXPECT_EQ(capture.errLines(), std::vector<std::string>{c.line}) << args;
        EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windows) << args;
    }
    std::filesystem::current_path(home);
}

// Without a display Qt would abort the program; the viewer says what it needs instead.
TEST(ViewerTest, NeedsADisplayAndSaysSo)
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    const int windows = QGuiApplication::topLevelWindows().size();
    zb::testing::StreamCapture capture;
    const int status = runViewer({"--frames", "1"});
    qputenv("DISPLAY", display);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(capture.errLines(), (std::vector<std::string>{"viewer: needs a display for its windows, and DISPLAY is "
                                                            "not set; without a screen, run it under a virtual one: "
                                                            "xvfb-run -a viewer ..."}));
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windows);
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
