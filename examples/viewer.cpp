// Shows what a depth camera sees, as a camera application would, with the kit's own nodes:
//
//   distance image ─> "ColorMap16U" ─┬─> "PoseDraw" ─> "DisplayColor"   (window one)
//                                    └─> View3d image ┐
//   point cloud, in the world ──────────> View3d cloud ├─ 3-D view with the floor grid (window two)
//   distance image + 2-D pose ─> Pose3dFromDist ─> PoseTracking ─┬─> View3d poses
//                                                                └─> "PoseDraw" poses
//
// The camera comes from a calibration file, checked before anything starts. Its distance images
// are those of a directory of 16-bit PNG files, or those of a room that this program renders: a
// floor, a wall and a person-sized figure that steps from side to side, waving. For the figure it
// also makes the 2-D pose that a pose detector would find: the pixels of its joints. The colour
// map gives a pixel without a distance (0) its near end; the camera node paints those pixels
// black before the colour image goes on, so that a hole does not look like something close.
//
// The 3-D view's world has z up and the floor at z = 0, while calcPointcloud gives points in the
// camera's frame (x right, y down, z forward). A camera point q is placed in the world with the
// camera's extrinsic R, t as R^T·(q - t), the same placement the pose lifting gives its joints.
//
// Threads: the calling thread is the GUI thread and runs the Qt event loop; a camera thread of
// our own makes the frames at a steady rate and sends them through the graph, whose nodes work on
// that thread and hand their results to the windows.
//
// The standard output goes through a filter for the run: a line that a node writes every frame
// is shown once, and how often it came is told at the end.
#include "examples/viewer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QList>
#include <QWindow>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "calib/camera.h"
#include "calib/pointcloud.h"
#include "calib/projection_model.h"
#include "examples/camera_file.h"
#include "examples/command_line.h"
#include "examples/repeated_lines.h"
#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/node.h"
#include "framework/output.h"
#include "platform/core/filesystem.h"
#include "platform/core/node_registry.h"
#include "platform/core/plugin.h"
#include "platform/core/timestamp.h"
#include "platform/types/pose.h"
#include "pose/pose_3d_from_dist.h"
#include "pose/pose_tracking.h"
#include "ui/display.h"
#include "ui/qt_application.h"
#include "ui/view3d.h"

namespace viewer {

namespace {

using Depth = zb::types::Matrix<zb::uint16, 1>;
using Color = zb::types::Matrix<zb::uint8, 3>;
using Cloud = zb::types::Matrix<zb::types::Point3d<float>, 1>;
using Poses = std::vector<zb::types::Pose>;
using Joint = zb::types::Pose::Joint;

constexpr int kFramesPerSecond = 15;

// The sample camera: that of an installed kit, in its data folder, which lies at a fixed place
// from its plug-in folder; otherwise, in a build tree, the source tree's.
std::string defaultCalibration()
{
    try {
        const std::filesystem::path installed =
            std::filesystem::path(zb::pluginDirectory()) / ZB_PLUGINS_TO_DATA / "fisheye_camera.xml";
        std::error_code error;
        if (std::filesystem::is_regular_file(installed, error))
            return installed.lexically_normal().string();
    } catch (const std::exception&) {
    }
    return ZB_SOURCE_CALIBRATION;
}

struct Options {
    std::string pluginDir;  // empty: the kit's own plug-in folder
    std::string calibration = defaultCalibration();
    std::string distances;  // empty: the rendered room
    long frames = 0;        // 0: until a window is closed
};

// Qt ends the process when it finds no display (with an abort and a hint to reinstall): tell the
// user first, in one line. A platform chosen through QT_QPA_PLATFORM (offscreen, say) is the
// user's word.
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

void usage(const char* program, const Options& options)
{
    std::cout << "Usage: " << program << " [options]\n"
              << "Shows a depth camera's distance images colour-mapped with the pose of the person in\n"
              << "them, and its point cloud and that pose in a 3-D view over the floor grid.\n\n"
              << "  --calibration FILE  camera calibration file; its extrinsic places the camera in\n"
              << "                      the world, z up with the floor at z = 0 (default: a fisheye\n"
              << "                      camera 1.3 m above the floor, " << options.calibration << ")\n"
              << "  --distances DIR     show the 16-bit PNG distance images of DIR (millimetres along\n"
              << "                      each pixel's ray, 0 where nothing was measured, of the\n"
              << "                      camera's image size), over and over, in name order; without it\n"
              << "                      a room with a person in it is rendered. Recorded images come\n"
              << "                      without a pose: the kit has no pose detector.\n"
              << "  --frames N          end after N frames (default: when a window is closed)\n"
              << "  --plugins DIR       where the kit's plug-in libraries are (default: the kit's)\n"
              << "  --help              this text\n\n"
              << "Distances run from dark blue (near, 0.3 m and less) through green to dark red (far,\n"
              << "7 m and more); black is no distance.\n"
              << "In the 3-D view: C shows or hides the point cloud, S the skeletons; the left mouse\n"
              << "button moves the view across, the right one turns it, the middle one moves it along\n"
              << "and rolls; the arrow keys move it too (with Shift along the view, with Alt turning).\n"
              << "The windows need a display; without one, run under a virtual one: xvfb-run -a " << program
              << " ...\n";
}

bool parse(int argc, char** argv, Options& options)
{
    examples::CommandLine line(argc, argv);
    while (line.next()) {
        if (line.isHelp()) {
            usage(argv[0], options);
            return false;
        } else if (line.is("--calibration")) {
            options.calibration = line.value();
            examples::requireFile(options.calibration);
        } else if (line.is("--distances")) {
            options.distances = line.value();
            examples::requireFolder(options.distances);
        } else if (line.is("--plugins")) {
            options.pluginDir = line.value();
            examples::requireFolder(options.pluginDir);
        } else if (line.is("--frames")) {
            options.frames = static_cast<long>(line.integer("a number of frames", 1, 100000000));
        } else {
            line.refuse();
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Geometry of the rendered room, in world millimetres.

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(double s, V3 a)
{
    return {s * a.x, s * a.y, s * a.z};
}
double dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Distance along the unit direction d from o to the capsule round the segment a-b (the nearest
// entry into its side or one of its end spheres), or a negative number when the ray misses it.
// The origin lies outside the capsule.
double hitCapsule(V3 o, V3 d, V3 a, V3 b, double radius)
{
    double nearest = -1;
    auto take = [&](double t) {
        if (t > 0 && (nearest < 0 || t < nearest))
            nearest = t;
    };
    const V3 ba = b - a, oa = o - a;
    const double baba = dot(ba, ba), bard = dot(ba, d), baoa = dot(ba, oa);
    const double k2 = baba - bard * bard;
    if (k2 > 1e-9) {
        const double k1 = baba * dot(oa, d) - baoa * bard;
        const double k0 = baba * dot(oa, oa) - baoa * baoa - radius * radius * baba;
        const double h = k1 * k1 - k2 * k0;
        if (h >= 0) {
            const double t = (-k1 - std::sqrt(h)) / k2;
            const double along = baoa + t * bard;
            if (along > 0 && along < baba)
                take(t);
        }
    }
    for (const V3& end : {a, b}) {
        const V3 oc = o - end;
        const double half = dot(oc, d), h = half * half - (dot(oc, oc) - radius * radius);
        if (h >= 0)
            take(-half - std::sqrt(h));
    }
    return nearest;
}

// The room: floor z = 0 over x in [-4000, 4000], y in [-4000, 3000]; a wall 2.8 m high at
// y = -4000; a figure 1.75 m tall facing +y, round about (0, -1500).
class Room {
public:
    explicit Room(double seconds)
    {
        const V3 right{1, 0, 0}, front{0, 1, 0}, up{0, 0, 1};
        const double wave = 0.5 + 0.5 * std::sin(2.4 * seconds);
        const V3 hipMid{900.0 * std::sin(0.7 * seconds), -1500.0, 950.0};
        const double spread = 0.05 + 0.12 * wave, raise = 0.25 + 1.6 * wave;
        auto limb = [](V3 from, V3 side, V3 up, double angle, double length) {
            return from + length * (std::sin(angle) * side - std::cos(angle) * up);
        };
        auto& j = m_joints;
        j[Joint::HipMid] = hipMid;
        j[Joint::Neck] = hipMid + 500.0 * up;
        const V3 head = j[Joint::Neck] + 160.0 * up + 10.0 * front;
        struct Side {
            double sign;  // along the figure's right
            Joint::Type hip, knee, ankle, heel, bigToe, smallToe, shoulder, elbow, wrist, eye, ear;
        };
        const Side sides[] = {
            {1.0, Joint::HipR, Joint::KneeR, Joint::AnkleR, Joint::HeelR, Joint::BigToeR, Joint::SmallToeR,
             Joint::ShoulderR, Joint::ElbowR, Joint::WristR, Joint::EyeR, Joint::EarR},
            {-1.0, Joint::HipL, Joint::KneeL, Joint::AnkleL, Joint::HeelL, Joint::BigToeL, Joint::SmallToeL,
             Joint::ShoulderL, Joint::ElbowL, Joint::WristL, Joint::EyeL, Joint::EarL},
        };
        for (const auto& [sign, hip, knee, ankle, heel, bigToe, smallToe, shoulder, elbow, wrist, eye, ear] : sides) {
            const V3 side = sign * right;
            j[hip] = hipMid + 100.0 * side;
            j[knee] = limb(j[hip], side, up, spread, 460);
            j[ankle] = limb(j[knee], side, up, spread, 440);
            j[heel] = j[ankle] - 60.0 * front - 45.0 * up;
            j[bigToe] = j[ankle] + 160.0 * front - 45.0 * up;
            j[smallToe] = j[ankle] + 130.0 * front + 50.0 * side - 45.0 * up;
            j[shoulder] = j[Joint::Neck] + 185.0 * side - 25.0 * up;
            j[elbow] = limb(j[shoulder], side, up, raise, 280);
            j[wrist] = limb(j[elbow], side, up, 1.3 * raise, 250);
            j[eye] = head + 80.0 * front + 20.0 * up + 35.0 * side;
            j[ear] = head + 100.0 * side;
            m_body.push_back({j[hip], j[knee], 80});
            m_body.push_back({j[knee], j[ankle], 55});
            m_body.push_back({j[heel], j[bigToe], 35});
            m_body.push_back({j[shoulder], j[elbow], 48});
            m_body.push_back({j[elbow], j[wrist], 40});
        }
        j[Joint::Nose] = head + 100.0 * front - 15.0 * up;
        m_body.push_back({j[Joint::Neck] - 60.0 * up, hipMid + 40.0 * up, 140});
        m_body.push_back({j[Joint::ShoulderR], j[Joint::ShoulderL], 65});
        m_body.push_back({j[Joint::HipR], j[Joint::HipL], 95});
        m_body.push_back({j[Joint::Neck], head, 50});
        m_body.push_back({head, head, 105});

        // One sphere round the whole figure spares most rays the test of every limb.
        m_centre = hipMid;
        m_radius = 0;
        for (const auto& c : m_body) {
            for (const V3& p : {c.a, c.b})
                m_radius = std::max(m_radius, std::sqrt(dot(p - m_centre, p - m_centre)) + c.radius);
        }
    }

    // Distance along the unit direction d from o to the nearest surface, 0 when there is none.
    double trace(V3 o, V3 d) const
    {
        double nearest = INFINITY;
        auto hit = [&](double t) {
            if (t > 0 && t < nearest)
                nearest = t;
        };
        if (d.z < -1e-9) {
            const double t = -o.z / d.z;
            const V3 p = o + t * d;
            if (p.x >= -4000 && p.x <= 4000 && p.y >= -4000 && p.y <= 3000)
                hit(t);
        }
        if (d.y < -1e-9) {
            const double t = (-4000 - o.y) / d.y;
            const V3 p = o + t * d;
            if (p.x >= -4000 && p.x <= 4000 && p.z >= 0 && p.z <= 2800)
                hit(t);
        }
        if (hitCapsule(o, d, m_centre, m_centre, m_radius) > 0 ||
            dot(o - m_centre, o - m_centre) < m_radius * m_radius) {
            for (const auto& c : m_body)
                hit(hitCapsule(o, d, c.a, c.b, c.radius));
        }
        return std::isfinite(nearest) ? nearest : 0.0;
    }

    const std::map<Joint::Type, V3>& joints() const { return m_joints; }

private:
    struct Capsule {
        V3 a, b;
        double radius;
    };
    std::map<Joint::Type, V3> m_joints;
    std::vector<Capsule> m_body;
    V3 m_centre{0, 0, 0};
    double m_radius = 0;
};

// ---------------------------------------------------------------------------------------------
// The camera: its calibration and what each frame needs of it, computed once.

class Rig {
public:
    explicit Rig(const zb::calib::Camera& camera) : m_camera(camera)
    {
        const zb::calib::Intrinsic& in = camera.intrinsic();
        // The rays are the costly part (a reprojection per pixel): calcPointcloud computes them
        // into our matrix once, and every later frame reuses them.
        (void)zb::calib::calcPointcloud(Depth(in.imageHeight(), in.imageWidth()), in, m_rays);

        const auto R = camera.extrinsic().rotMat();
        const auto t = camera.extrinsic().t();
        const auto c = camera.extrinsic().c();
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k)
                m_rotation[i][k] = static_cast<float>(R(i, k));
            m_translation[i] = static_cast<float>(t(i, 0));
        }
        m_centre = {c(0, 0), c(1, 0), c(2, 0)};
        // The lens sees no farther than thetaMax from its axis: beyond it the image stays dark.
        const double edge = std::cos(in.thetaMax());
        m_directions.reserve(m_rays.rows() * m_rays.cols());
        for (std::size_t r = 0; r < m_rays.rows(); ++r) {
            for (std::size_t col = 0; col < m_rays.cols(); ++col) {
                const auto& q = m_rays(r, col);
                if (!(q.z >= edge)) {
                    m_directions.push_back({NAN, NAN, NAN});
                    continue;
                }
                // R^T·q: a camera direction in the world.
                m_directions.push_back({R(0, 0) * q.x + R(1, 0) * q.y + R(2, 0) * q.z,
                                        R(0, 1) * q.x + R(1, 1) * q.y + R(2, 1) * q.z,
                                        R(0, 2) * q.x + R(1, 2) * q.y + R(2, 2) * q.z});
            }
        }
    }

    std::size_t width() const { return m_camera.intrinsic().imageWidth(); }
    std::size_t height() const { return m_camera.intrinsic().imageHeight(); }
    const zb::calib::Camera& camera() const { return m_camera; }

    // The room's distances as this camera measures them.
    Depth render(const Room& room) const
    {
        Depth depth(height(), width());
        const V3* d = m_directions.data();
        for (std::size_t r = 0; r < height(); ++r) {
            zb::uint16* row = depth.row(r);
            for (std::size_t c = 0; c < width(); ++c, ++d) {
                const double t = std::isnan(d->x) ? 0.0 : room.trace(m_centre, *d);
                row[c] = t > 0 && t <= 65535.0 ? static_cast<zb::uint16>(std::lround(t)) : 0;
            }
        }
        return depth;
    }

    // The distance image's points in the world: R^T·(q - t) for every camera point q.
    Cloud worldCloud(const Depth& depth)
    {
        Cloud cloud = zb::calib::calcPointcloud(depth, m_camera.intrinsic(), m_rays);
        const auto& R = m_rotation;
        const auto& t = m_translation;
        for (std::size_t r = 0; r < cloud.rows(); ++r) {
            zb::types::Point3d<float>* p = cloud.row(r);
            for (std::size_t c = 0; c < cloud.cols(); ++c, ++p) {
                const float x = p->x - t[0], y = p->y - t[1], z = p->z - t[2];
                *p = {R[0][0] * x + R[1][0] * y + R[2][0] * z, R[0][1] * x + R[1][1] * y + R[2][1] * z,
                      R[0][2] * x + R[1][2] * y + R[2][2] * z};
            }
        }
        return cloud;
    }

    // The pose a detector would find in this camera's image: the pixels of the joints it sees.
    zb::types::Pose pose(const Room& room) const
    {
        const zb::calib::Intrinsic& in = m_camera.intrinsic();
        const auto R = m_camera.extrinsic().rotMat();
        const auto t = m_camera.extrinsic().t();
        const double edge = std::cos(in.thetaMax());
        zb::types::Pose pose;
        pose.type = zb::types::Pose::Body25;
        for (const auto& [type, p] : room.joints()) {
            zb::types::Point3d<double> q{};
            q.x = R(0, 0) * p.x + R(0, 1) * p.y + R(0, 2) * p.z + t(0, 0);
            q.y = R(1, 0) * p.x + R(1, 1) * p.y + R(1, 2) * p.z + t(1, 0);
            q.z = R(2, 0) * p.x + R(2, 1) * p.y + R(2, 2) * p.z + t(2, 0);
            if (q.z < edge * std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z))
                continue;
            const auto uv = zb::calib::projectWith(in.projectionModel(), q);
            const long x = std::lround(in.cx() + in.fx() * uv.x + in.skew() * uv.y);
            const long y = std::lround(in.cy() + in.fy() * uv.y);
            if (x < 0 || y < 0 || x >= static_cast<long>(width()) || y >= static_cast<long>(height()))
                continue;
            Joint joint;
            joint.type = type;
            joint.pixel = zb::types::Point2d<int>{static_cast<int>(x), static_cast<int>(y)};
            joint.score = 0.9f;
            pose.joints[type] = joint;
        }
        return pose;
    }

private:
    zb::calib::Camera m_camera;
    Cloud m_rays;
    float m_rotation[3][3];
    float m_translation[3];
    V3 m_centre;
    std::vector<V3> m_directions;  // world direction of each pixel's ray, NaN outside the lens
};

// The 16-bit PNG files of a directory, one after the other and again from the first.
class DistanceFiles {
public:
    DistanceFiles(const std::string& directory, std::size_t width, std::size_t height)
        : m_directory(directory), m_width(width), m_height(height)
    {
        const std::regex png(".*\\.[pP][nN][gG]");
        m_files = zb::filesystem::filesInDirectory(directory, zb::filesystem::File, png);
        if (m_files.empty())
            throw std::runtime_error(directory + " holds no PNG files");
        next();  // a wrong first file is better told before any window opens
        m_next = 0;
    }

    Depth next()
    {
        const std::string path = m_directory + "/" + m_files[m_next];
        m_next = (m_next + 1) % m_files.size();
        const cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
        if (image.empty())
            throw std::runtime_error("cannot read " + path);
        if (image.type() != CV_16UC1)
            throw std::runtime_error(path + " is not a one-channel 16-bit image");
        if (static_cast<std::size_t>(image.cols) != m_width || static_cast<std::size_t>(image.rows) != m_height) {
            throw std::runtime_error(path + " is " + std::to_string(image.cols) + "x" + std::to_string(image.rows) +
                                     ", the camera's images are " + std::to_string(m_width) + "x" +
                                     std::to_string(m_height));
        }
        Depth depth(m_height, m_width);
        for (std::size_t r = 0; r < m_height; ++r)
            std::memcpy(depth.row(r), image.ptr<zb::uint16>(static_cast<int>(r)), m_width * sizeof(zb::uint16));
        return depth;
    }

private:
    std::string m_directory;
    std::size_t m_width, m_height;
    std::vector<std::string> m_files;
    std::size_t m_next = 0;
};

// The host's own node: the camera's outputs, and the masking of the colour-mapped image. The
// colour image of a frame comes back on "colored" while the frame's distance image is being sent
// (all on the camera thread), and leaves on "image" with the pixels without a distance black.
struct CameraNode {
    CameraNode()
        : node(new zb::NodeBase()), distance(new zb::Output<Depth>()), cloud(new zb::Output<Cloud>()),
          poses(new zb::Output<Poses>()), image(new zb::Output<Color>())
    {
        node->addOutput("distance", std::unique_ptr<zb::OutputBase>(distance));
        node->addOutput("pointcloud", std::unique_ptr<zb::OutputBase>(cloud));
        node->addOutput("poses", std::unique_ptr<zb::OutputBase>(poses));
        node->addOutput("image", std::unique_ptr<zb::OutputBase>(image));
        zb::createInput<Color>(*node, "colored", [this](const std::shared_ptr<zb::Message<Color>>& m) { mask(m); });
    }

    void send(std::int64_t stamp, Depth depth, Cloud points, Poses people)
    {
        sent = zb::Message<Depth>::create(stamp, std::move(depth));
        distance->send(sent);
        cloud->send(zb::Message<Cloud>::create(stamp, std::move(points)));
        poses->send(zb::Message<Poses>::create(stamp, std::move(people)));
    }

    void mask(const std::shared_ptr<zb::Message<Color>>& colored)
    {
        if (!sent || sent->timestamp() != colored->timestamp()) {
            image->send(colored);
            return;
        }
        // A message is never changed once sent: the masked image is a copy.
        Color masked = colored->m_data.clone();
        zb::types::toCvMat(masked).setTo(cv::Scalar::all(0), zb::types::toCvMat(sent->m_data) == 0);
        image->send(zb::Message<Color>::create(colored->timestamp(), std::move(masked)));
    }

    std::unique_ptr<zb::NodeBase> node;  // until the graph takes it
    zb::Output<Depth>* distance;
    zb::Output<Cloud>* cloud;
    zb::Output<Poses>* poses;
    zb::Output<Color>* image;
    std::shared_ptr<zb::Message<Depth>> sent;  // the frame being sent
};

// The window that `create` opens (the kit gives a host the nodes, not their windows).
QWindow* windowOpenedBy(const std::function<void()>& create)
{
    const QList<QWindow*> before = QGuiApplication::topLevelWindows();
    create();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!before.contains(window))
            return window;
    }
    throw std::runtime_error("no window was opened");
}

}  // namespace

int run(int argc, char** argv, const Tap& tap)
{
    Options options;
    try {
        if (!parse(argc, argv, options))
            return 0;

        const auto calibration = examples::readCameraFile(options.calibration);
        std::unique_ptr<DistanceFiles> files;
        if (!options.distances.empty()) {
            files = std::make_unique<DistanceFiles>(options.distances, calibration.intrinsic().imageWidth(),
                                                    calibration.intrinsic().imageHeight());
        }
        if (!haveDisplay()) {
            throw std::runtime_error(std::string("needs a display for its windows, and DISPLAY is not set; without a "
                                                 "screen, run it under a virtual one: xvfb-run -a ") +
                                     argv[0] + " ...");
        }
        Rig rig(calibration);

        for (const char* library : {"zembrix_imgproc", "zembrix_ui", "zembrix_pose"}) {
            zb::loadPlugin(options.pluginDir.empty() ? zb::pluginPath(library)
                                                     : zb::pluginPath(options.pluginDir, library));
        }
        const examples::RepeatedLines repeatedLines(std::cout, argv[0]);
        auto& registry = zb::NodeRegistry::defaultRegistry();
        auto& application = zb::ui::QtApplication::instance();  // this thread becomes the GUI thread

        // The graph owns its nodes; it initialises and starts them together.
        zb::NodeBase graph;
        auto add = [&](const std::string& name, std::unique_ptr<zb::NodeBase> node) {
            if (!node)
                throw std::runtime_error("the kit has no node type for " + name);
            zb::NodeBase* raw = node.get();
            graph.addNode(name, std::move(node));
            return raw;
        };
        CameraNode camera;
        zb::NodeBase* cameraNode = add("camera", std::move(camera.node));
        zb::NodeBase* colorMap = add("colormap", registry.createNode("ColorMap16U"));
        zb::NodeBase* poseDraw = add("posedraw", registry.createNode("PoseDraw"));
        zb::NodeBase* display = nullptr;
        QWindow* imageWindow = windowOpenedBy([&] { display = add("display", registry.createNode("DisplayColor")); });
        auto* lifting = new zb::Node<zb::pose::Pose3dFromDist>();
        add("lifting", std::unique_ptr<zb::NodeBase>(lifting));
        auto* tracking = new zb::Node<zb::pose::PoseTracking>();
        add("tracking", std::unique_ptr<zb::NodeBase>(tracking));
        zb::Node<zb::ui::View3d>* view = nullptr;
        QWindow* sceneWindow = windowOpenedBy([&] {
            view = new zb::Node<zb::ui::View3d>();
            add("view", std::unique_ptr<zb::NodeBase>(view));
        });

        colorMap->property("max")->value()->fromString("7000");
        colorMap->property("min")->value()->fromString("300");
        lifting->body().setCameraModel(rig.camera());
        view->body().setPointCloudEnabled(true);
        view->body().setPosesEnabled(true);
        auto* displayBody = zb::bodyOf<zb::ui::Display<Color>>(display);
        if (displayBody == nullptr)
            throw std::runtime_error("DisplayColor is not the kit's display node");
        displayBody->setWindowName(kImageWindowTitle);
        sceneWindow->setTitle(QString::fromUtf8(kSceneWindowTitle));
        imageWindow->setPosition(40, 40);
        sceneWindow->setPosition(40 + imageWindow->width() + 20, 40);

        // Each output feeds its inputs in the order they were connected: the colour image reaches
        // the drawing and the 3-D view first, the point cloud next, and the poses, which complete
        // both, last.
        zb::connect(*cameraNode, "distance", *colorMap, "src");
        zb::connect(*cameraNode, "distance", *lifting, "distance");
        zb::connect(*colorMap, "dst", *cameraNode, "colored");
        zb::connect(*cameraNode, "image", *poseDraw, "image");
        zb::connect(*cameraNode, "image", *view, "image");
        zb::connect(*poseDraw, "image", *display, "image");
        zb::connect(*cameraNode, "pointcloud", *view, "pointcloud");
        zb::connect(*cameraNode, "poses", *lifting, "poses");
        zb::connect(*lifting, "poses", *tracking, "poses");
        zb::connect(*tracking, "poses", *poseDraw, "poses");
        zb::connect(*tracking, "poses", *view, "poses");
        if (tap)
            tap(graph);
        if (!graph.init() || !graph.start())
            throw std::runtime_error("the graph cannot run");

        // Closing either window ends the viewer.
        std::vector<QMetaObject::Connection> closers;
        for (QWindow* window : {imageWindow, sceneWindow}) {
            closers.push_back(QObject::connect(window, &QWindow::visibleChanged, [](bool visible) {
                if (!visible)
                    zb::ui::QtApplication::instance().stop();
            }));
        }

        std::atomic<bool> stopping{false};
        std::string failure;
        std::thread cameraThread([&] {
            try {
                using Clock = std::chrono::steady_clock;
                const auto period = std::chrono::microseconds(1000000 / kFramesPerSecond);
                // Frames are stamped, and the room moves, by the camera's own clock: one period a
                // frame. A machine too slow for the rate shows the room slowed down, while the
                // pose tracking still sees a person who moves as far between two frames as at
                // full speed.
                const std::int64_t firstStamp = zb::timestamp_us();
                auto due = Clock::now();
                for (long frame = 0; !stopping && (options.frames == 0 || frame < options.frames); ++frame) {
                    const std::int64_t stamp = firstStamp + frame * period.count();
                    const double seconds = static_cast<double>(frame) / kFramesPerSecond;
                    Depth depth;
                    Poses poses;
                    if (files) {
                        depth = files->next();
                    } else {
                        const Room room(seconds);
                        depth = rig.render(room);
                        poses.push_back(rig.pose(room));
                    }
                    Cloud cloud = rig.worldCloud(depth);
                    camera.send(stamp, std::move(depth), std::move(cloud), std::move(poses));

                    // A steady rate: a frame that comes late moves the next ones on rather than
                    // bunching them up.
                    due += period;
                    const auto now = Clock::now();
                    if (due < now)
                        due = now;
                    std::this_thread::sleep_until(due);
                }
            } catch (const std::exception& e) {
                failure = e.what();
            }
            application.stop();
        });
        application.run();
        stopping = true;
        cameraThread.join();
        for (const auto& closer : closers)
            QObject::disconnect(closer);
        graph.stop();
        graph.deinit();
        if (!failure.empty())
            throw std::runtime_error(failure);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace viewer
