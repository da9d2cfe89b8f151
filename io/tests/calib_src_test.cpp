#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "calib/camera.h"
#include "framework/input.h"
#include "framework/node.h"
#include "io/calib_src.h"
#include "testing/temp_dir.h"
#include "platform/core/timestamp.h"
#include "testing/node_rig.h"
#include "testing/stream_capture.h"

namespace {

using zb::calib::Camera;
using zb::testing::TempDir;

Camera exampleCamera()
{
    Camera camera;
    camera.setIntrinsic(zb::calib::Intrinsic(zb::calib::ProjectionModelType::Equiangular, 640, 480, 2.0, 1.5));
    camera.intrinsic().setSkew(0.25);
    return camera;
}

// What the calibration reader says about a path it cannot read.
std::string readerError(const std::string& path)
{
    try {
        Camera::readFromFile(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(read succeeded)";
}

using Rig = zb::testing::BodyRig<zb::io::CalibSrc>;

TEST(CalibSrcTest, PortsAndProperty)
{
    Rig rig;
    auto* path = rig.node.property("path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->label(), "Path");
    EXPECT_EQ(path->description(), "Path to calibration file");
    EXPECT_EQ(path->value()->toString(), "");
    ASSERT_NE(rig.node.output("calib"), nullptr);
    EXPECT_EQ(rig.node.output("calib")->typeName(), "zb::calib::Camera");
    EXPECT_TRUE(rig.node.inputs().empty());
}

TEST(CalibSrcTest, InitWithTheEmptyDefaultPathFails)
{
    Rig rig;
    auto& received = rig.sink<Camera>("calib");
    zb::testing::StreamCapture capture;
    EXPECT_FALSE(rig.node.init());
    EXPECT_EQ(capture.err(), "failed to read calib file: " + readerError("") + "\n");
    EXPECT_EQ(capture.out(), "");
    EXPECT_TRUE(received.empty());
}

TEST(CalibSrcTest, SetPathReadsAndSendsInsideOneChangeNotification)
{
    TempDir dir;
    const std::string file = dir / "camera.xml";
    exampleCamera().saveToFile(file);
    Rig rig;
    auto& received = rig.sink<Camera>("calib");

    std::vector<std::string> events;
    auto* property = rig.node.property("path");
    property->onValueAboutToChange([&] {
        events.push_back("about to change, path '" + rig.body().path() + "', " + std::to_string(received.size()) +
                         " received");
    });
    property->onValueChanged([&] {
        events.push_back("changed, path '" + rig.body().path() + "', " + std::to_string(received.size()) + " received");
    });

    zb::testing::StreamCapture capture;
    const std::int64_t before = zb::timestamp_us();
    rig.body().setPath(file);
    const std::int64_t after = zb::timestamp_us();

    EXPECT_EQ(capture.outLines(), std::vector<std::string>{"opening calib file " + file});
    EXPECT_EQ(capture.err(), "");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->m_data, exampleCamera());
    EXPECT_GE(received[0]->timestamp(), before);
    EXPECT_LE(received[0]->timestamp(), after);
    EXPECT_EQ(events, (std::vector<std::string>{"about to change, path '', 0 received",
                                                "changed, path '" + file + "', 1 received"}));
    EXPECT_EQ(rig.body().path(), file);
}

TEST(CalibSrcTest, DirectCallsAlwaysReadAgainThePropertyOnlyOnChange)
{
    TempDir dir;
    const std::string file = dir / "camera.xml";
    exampleCamera().saveToFile(file);
    Rig rig;
    auto& received = rig.sink<Camera>("calib");
    zb::testing::StreamCapture capture;

    rig.body().setPath(file);
    rig.body().setPath(file);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_LE(received[0]->timestamp(), received[1]->timestamp());
    EXPECT_EQ(capture.outLines().size(), 2u);

    rig.node.property("path")->value()->fromString(file);  // unchanged: nothing happens
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(capture.outLines().size(), 2u);

    const std::string other = dir / "other.xml";
    exampleCamera().saveToFile(other);
    rig.node.property("path")->value()->fromString(other);
    EXPECT_EQ(received.size(), 3u);
    EXPECT_EQ(capture.outLines().back(), "opening calib file " + other);
}

// Watchers of "path" that throw are reported, and the camera is read and sent all the same.
TEST(CalibSrcTest, WatchersThatThrowDoNotStopTheReading)
{
    TempDir dir;
    const std::string file = dir / "camera.xml";
    exampleCamera().saveToFile(file);
    Rig rig;
    auto& received = rig.sink<Camera>("calib");
    auto* property = rig.node.property("path");
    property->onValueAboutToChange([] { throw std::runtime_error("not yet"); });
    property->onValueChanged([] { throw std::runtime_error("too late"); });
    zb::testing::StreamCapture capture;
    property->value()->fromString(file);
    const std::string failed = "Property path: Exception occured in change notification: ";
    EXPECT_EQ(capture.outLines(),
              (std::vector<std::string>{failed + "not yet", "opening calib file " + file, failed + "too late"}));
    EXPECT_EQ(capture.err(), "");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->m_data, exampleCamera());
    EXPECT_EQ(rig.body().path(), file);
}

// A copy or a move takes the path and nothing else: what it reads reaches nobody, the node's
// property and output stay the original's, and it may outlive the node. An assignment could only
// leave a body with another's node, so there is none.
TEST(CalibSrcTest, ACopyTakesThePathOnly)
{
    static_assert(std::is_copy_constructible_v<zb::io::CalibSrc> && std::is_move_constructible_v<zb::io::CalibSrc>);
    static_assert(!std::is_copy_assignable_v<zb::io::CalibSrc> && !std::is_move_assignable_v<zb::io::CalibSrc>);
    TempDir dir;
    const std::string file = dir / "camera.xml";
    const std::string other = dir / "other.xml";
    exampleCamera().saveToFile(file);
    exampleCamera().saveToFile(other);
    auto rig = std::make_unique<Rig>();
    auto& received = rig->sink<Camera>("calib");
    int notices = 0;
    rig->node.property("path")->onValueChanged([&] { ++notices; });
    zb::testing::StreamCapture capture;
    rig->body().setPath(file);
    ASSERT_EQ(received.size(), 1u);

    zb::io::CalibSrc copy(rig->body());
    EXPECT_EQ(copy.path(), file);
    copy.setPath(other);
    EXPECT_EQ(copy.path(), other);
    zb::io::CalibSrc moved(std::move(copy));
    EXPECT_EQ(moved.path(), other);
    EXPECT_EQ(copy.path(), "");
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(rig->body().path(), file);

    EXPECT_TRUE(rig->node.init());
    EXPECT_EQ(received.size(), 2u);
    rig.reset();
    moved.setPath(file);  // nothing of the node is left to use
    EXPECT_EQ(moved.path(), file);
    EXPECT_EQ(capture.outLines(), (std::vector<std::string>{"opening calib file " + file, "opening calib file " + other,
                                                            "opening calib file " + file}));
    EXPECT_EQ(capture.err(), "");
}

TEST(CalibSrcTest, CameraSetBeforeConnectingIsSentAgainByInit)
{
    TempDir dir;
    const std::string file = dir / "camera.xml";
    exampleCamera().saveToFile(file);
    Rig rig;
    zb::testing::StreamCapture capture;
    rig.body().setPath(file);
    auto& received = rig.sink<Camera>("calib");
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(rig.node.init());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->m_data, exampleCamera());
    EXPECT_EQ(capture.err(), "");
}

TEST(CalibSrcTest, UnreadableFilesAreReportedAndThePathStays)
{
    TempDir dir;
    const std::string notXml = dir / "notes.txt";
    {
        std::ofstream(notXml) << "not a calibration\n";
    }
    const std::string intrinsicOnly = dir / "intrinsic.xml";
    exampleCamera().intrinsic().saveToFile(intrinsicOnly);
    for (const std::string& path : {dir / "missing.xml", notXml, intrinsicOnly, dir.path()}) {
        SCOPED_TRACE(path);
        Rig rig;
        auto& received = rig.sink<Camera>("calib");
        zb::testing::StreamCapture capture;
        rig.body().setPath(path);
        EXPECT_EQ(capture.out(), "opening calib file " + path + "\n");
        EXPECT_EQ(capture.err(), "failed to read calib file: " + readerError(path) + "\n");
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(rig.body().path(), path);
        EXPECT_FALSE(rig.node.init());
    }
}

// A receiver that lets an exception of the standard family through its input makes the send
// fail; that is reported like a bad file, although the file was read.
TEST(CalibSrcTest, ASendThatThrowsIsReportedAsAFailure)
{
    struct Refusing : zb::InputBase {
        void receive(const std::shared_ptr<zb::MessageBase>&) override { throw std::runtime_error("receiver refused"); }
        std::string typeName() const override { return "zb::calib::Camera"; }
        bool isEnabled() const override { return true; }
        void setEnabled(bool) override {}
        bool isPaused() const override { return false; }
        void setPaused(bool) override {}
    };
    TempDir dir;
    const std::string file = dir / "camera.xml";
    exampleCamera().saveToFile(file);
    Rig rig;
    Refusing refusing;
    rig.node.output("calib")->connect(refusing);
    zb::testing::StreamCapture capture;
    rig.node.property("path")->value()->fromString(file);
    EXPECT_FALSE(rig.node.init());
    EXPECT_EQ(capture.err(),
              "failed to read calib file: receiver refused\nfailed to read calib file: receiver refused\n");
}

}  // namespace
