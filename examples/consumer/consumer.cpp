// A host of the installed kit. It colours distance images with the "ColorMap16U" node into a
// "DisplayColor" window and shows their point clouds, placed in the world, in the 3-D view, with
// the Qt event loop on the main thread and the frames coming from a thread of their own, as from
// a camera. It then checks what came back and fails on any difference.
//
// The README shows the part of this file between the two "README" lines, as it stands.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QWindow>
#include <opencv2/imgproc.hpp>

#include "calib/camera.h"
#include "calib/pointcloud.h"
#include "calib/projection_model.h"
#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/node.h"
#include "platform/core/node_registry.h"
#include "platform/core/plugin.h"
#include "platform/core/timestamp.h"
#include "ui/qt_application.h"
#include "ui/view3d.h"
#include "version/version.h"

namespace {

using Depth = zb::types::Matrix<zb::uint16, 1>;
using Color = zb::types::Matrix<zb::uint8, 3>;
using Cloud = zb::types::Matrix<zb::types::Point3d<float>, 1>;

constexpr int kFrames = 30;
constexpr double kFloorBelow = 1500.0;  // millimetres below the camera
constexpr double kMaxDistance = 3000.0;

// What a level camera 1.5 m above a floor sees of the floor and of a wall ahead, which comes
// closer with every frame: distances along each pixel's ray in millimetres, 0 for no surface.
Depth floorAndWall(const zb::calib::Intrinsic& in, int frame)
{
    const double wall = 4000.0 - 50.0 * frame;
    Depth depth(in.imageHeight(), in.imageWidth());
    for (std::size_t y = 0; y < depth.rows(); ++y) {
        for (std::size_t x = 0; x < depth.cols(); ++x) {
            const double yn = (y - in.cy()) / in.fy();
            const double xn = (x - in.skew() * yn - in.cx()) / in.fx();
            const auto ray = zb::calib::reprojectWith(in.projectionModel(), zb::types::Point2d<double>{xn, yn});
            double d = std::numeric_limits<double>::infinity();
            if (ray.y > 0)  // the camera's y axis points down
                d = kFloorBelow / ray.y;
            if (ray.z > 0)
                d = std::min(d, wall / ray.z);
            depth(y, x) = d < 65535.0 ? static_cast<zb::uint16>(std::lround(d)) : 0;
        }
    }
    return depth;
}

// Qt ends a program that finds no display with an abort; a host tells the user first.
bool haveDisplay()
{
#if defined(__unix__) && !defined(__APPLE__)
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
#else
    return true;
#endif
}

// The kit hands a host its nodes, not their windows: the window that `create` opens is the
// top-level window that was not there before.
QWindow* newWindow(const std::function<void()>& create)
{
    const QList<QWindow*> before = QGuiApplication::topLevelWindows();
    create();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!before.contains(window))
            return window;
    }
    throw std::runtime_error("no window was opened");
}

int checkWhatArrived(const std::vector<std::shared_ptr<zb::Message<Color>>>& arrived, const zb::calib::Camera& camera,
                     const QWindow& colours, const QWindow& scene);

}  // namespace

// README
// calcPointcloud gives points in the camera's frame (x right, y down, z along the optical axis).
// The extrinsic maps a world point p to the camera point q = R·p + t, so the world point of q is
// Rᵀ·(q − t); the 3-D view's world has z up and its floor grid at z = 0.
static void placeInWorld(Cloud& cloud, const zb::calib::Extrinsic& extrinsic)
{
    const zb::types::Mat<double, 3, 3> R = extrinsic.rotMat();
    const zb::types::Mat<double, 3, 1> t = extrinsic.t();
    for (std::size_t r = 0; r < cloud.rows(); ++r) {
        zb::types::Point3d<float>* p = cloud.row(r);
        for (std::size_t c = 0; c < cloud.cols(); ++c, ++p) {
            const double x = p->x - t[0], y = p->y - t[1], z = p->z - t[2];  // NaN stays NaN
            *p = {static_cast<float>(R(0, 0) * x + R(1, 0) * y + R(2, 0) * z),
                  static_cast<float>(R(0, 1) * x + R(1, 1) * y + R(2, 1) * z),
                  static_cast<float>(R(0, 2) * x + R(1, 2) * y + R(2, 2) * z)};
        }
    }
}

int main()
{
    if (!haveDisplay()) {
        std::cerr << "consumer: needs a display for its windows, and DISPLAY is not set; without a screen, run it "
                     "under a virtual one: xvfb-run -a consumer\n";
        return 1;
    }
    // The thread that first asks for the Qt application is the GUI thread: windows are made on
    // it, and it runs the event loop below.
    zb::ui::QtApplication& app = zb::ui::QtApplication::instance();

    // pluginPath(name) is the plug-in in the kit's plug-in folder, found from zembrix_core.
    zb::loadPlugin(zb::pluginPath("zembrix_imgproc"));
    zb::loadPlugin(zb::pluginPath("zembrix_ui"));
    auto& registry = zb::NodeRegistry::defaultRegistry();
    std::unique_ptr<zb::NodeBase> colorMap = registry.createNode("ColorMap16U");
    colorMap->property("max")->value()->fromString("3000");  // millimetres
    std::unique_ptr<zb::NodeBase> display;
    QWindow* colours = newWindow([&] { display = registry.createNode("DisplayColor"); });
    zb::connect(*colorMap, "dst", *display, "image");

    // The 3-D view is no registered type: the host wraps its body in a node and switches on the
    // streams it feeds. It paints point (r, c) of a cloud in the colour of pixel (r, c).
    std::unique_ptr<zb::Node<zb::ui::View3d>> view;
    QWindow* scene = newWindow([&] { view = std::make_unique<zb::Node<zb::ui::View3d>>(); });
    view->body().setPointCloudEnabled(true);
    zb::connect(*colorMap, "dst", *view, "image");

    // Windows open untitled, one over the other: the host names them and sets them side by side.
    colours->setTitle("Distances, near blue to far red");
    scene->setTitle("Point cloud over the floor grid");
    colours->setPosition(40, 40);
    scene->setPosition(colours->x() + colours->width() + 20, 40);

    // The host's own input, to keep what the colour map sends.
    std::vector<std::shared_ptr<zb::Message<Color>>> arrived;
    zb::NodeBase host;
    zb::createInput<Color>(host, "colored", [&](const auto& message) { arrived.push_back(message); });
    zb::connect(*colorMap, "dst", host, "colored");

    // A 137 by 103 degree camera 1.5 m above the floor, looking level along the world's y axis.
    // The rows of R are the camera's axes in world coordinates.
    zb::calib::Camera camera;
    camera.setIntrinsic(zb::calib::Intrinsic(zb::calib::ProjectionModelType::Equiangular, 320, 240, 2.4, 1.8));
    camera.extrinsic().setRotMat({1, 0, 0, /**/ 0, 0, -1, /**/ 0, 1, 0});
    camera.extrinsic().setC({0, 0, 1500});

    const std::vector<zb::NodeBase*> nodes = {colorMap.get(), display.get(), view.get(), &host};
    for (zb::NodeBase* node : nodes) {
        if (!node->init() || !node->start())
            throw std::runtime_error("a node cannot run");
    }

    std::thread source([&] {
        Cloud rays;  // the unit rays of the camera's pixels, made on the first frame
        for (int frame = 0; frame < kFrames; ++frame) {
            const Depth depth = floorAndWall(camera.intrinsic(), frame);
            const std::int64_t t = zb::timestamp_us();
            Cloud cloud = zb::calib::calcPointcloud(depth, camera.intrinsic(), rays);
            placeInWorld(cloud, camera.extrinsic());
            view->input("pointcloud")->receive(zb::Message<Cloud>::create(t, cloud));
            colorMap->input("src")->receive(zb::Message<Depth>::create(t, depth));
            std::this_thread::sleep_for(std::chrono::milliseconds(33));  // a camera's frame rate
        }
        app.stop();  // from any thread
    });
    app.run();  // the Qt event loop, until stop()
    source.join();

    for (zb::NodeBase* node : nodes) {
        node->stop();
        node->deinit();
    }
    return checkWhatArrived(arrived, camera, *colours, *scene);
}
// README

namespace {

int fail(const std::string& what)
{
    std::cerr << "consumer: " << what << "\n";
    return 1;
}

int checkWhatArrived(const std::vector<std::shared_ptr<zb::Message<Color>>>& arrived, const zb::calib::Camera& camera,
                     const QWindow& colours, const QWindow& scene)
{
    // The package's version is the version library's.
    const zb::Version version = zb::version();
    if (version.major != ZEMBRIX_PACKAGE_VERSION_MAJOR || version.minor != ZEMBRIX_PACKAGE_VERSION_MINOR ||
        version.patch != ZEMBRIX_PACKAGE_VERSION_PATCH) {
        return fail("the package's version differs from " + zb::version().str());
    }

    // Every frame came back, coloured as OpenCV colours the same range, in red-green-blue order.
    if (arrived.size() != static_cast<std::size_t>(kFrames))
        return fail("sent " + std::to_string(kFrames) + " frames, " + std::to_string(arrived.size()) + " came back");
    for (int frame = 0; frame < kFrames; ++frame) {
        const Depth depth = floorAndWall(camera.intrinsic(), frame);
        cv::Mat gray, expected;
        zb::types::toCvMat(depth).convertTo(gray, CV_8U, 255.0 / kMaxDistance);
        cv::applyColorMap(gray, expected, cv::COLORMAP_JET);
        cv::cvtColor(expected, expected, cv::COLOR_BGR2RGB);
        const Color& got = arrived[frame]->m_data;
        if (got.rows() != depth.rows() || got.cols() != depth.cols() ||
            cv::norm(expected, zb::types::toCvMat(got), cv::NORM_INF) != 0) {
            return fail("frame " + std::to_string(frame) + " is not the colour-mapped distance image");
        }
    }

    // The floor lands on the world's z = 0 (to the rounding of distances to millimetres).
    const Depth depth = floorAndWall(camera.intrinsic(), 0);
    Cloud cloud = zb::calib::calcPointcloud(depth, camera.intrinsic());
    placeInWorld(cloud, camera.extrinsic());
    const auto floor = cloud(depth.rows() - 1, depth.cols() / 2);
    if (!(std::abs(floor.z) < 1.0f) || !(floor.y > 0.0f))
        return fail("a floor point is placed at z = " + std::to_string(floor.z) + " mm");

    // The windows were named and stood side by side, neither over the other.
    if (colours.title().isEmpty() || scene.title().isEmpty() || colours.geometry().intersects(scene.geometry()))
        return fail("the windows are untitled or lie over each other");

    std::cout << "consumer: " << kFrames << " frames shown and checked\n";
    return 0;
}

}  // namespace
