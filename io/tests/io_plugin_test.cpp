// Loads the input/output plug-in by path, as a host does; this program does not link it. The
// nodes are then reached only through the registry and their ports and properties.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "calib/camera.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/node.h"
#include "testing/node_rig.h"
#include "testing/temp_dir.h"

namespace {

using Image = zb::types::Matrix<zb::uint8, 3>;

TEST(IoPluginTest, RegistersExactlyTheFourTypes)
{
    EXPECT_EQ(zb::testing::loadPluginTypes("zembrix_io"),
              (std::set<std::string>{"CalibSource", "ImageSequenceLoader", "ImageSequenceWriter", "PointCloudWriter"}));

    struct Ports {
        std::string name;
        std::set<std::string> inputs, outputs, properties;
    };
    const Ports expected[] = {
        {"CalibSource", {}, {"calib"}, {"path"}},
        {"ImageSequenceLoader", {}, {"image"}, {"directory"}},
        {"ImageSequenceWriter", {"image"}, {}, {"directory", "prefix", "format"}},
        {"PointCloudWriter", {"image", "pcl"}, {}, {"directory"}},
    };
    for (const Ports& p : expected) {
        SCOPED_TRACE(p.name);
        zb::testing::NodeRig rig(p.name);
        std::set<std::string> inputs, outputs, properties;
        for (const auto& [name, port] : rig.node.inputs())
            inputs.insert(name);
        for (const auto& [name, port] : rig.node.outputs())
            outputs.insert(name);
        for (const auto& [name, property] : rig.node.properties())
            properties.insert(name);
        EXPECT_EQ(inputs, p.inputs);
        EXPECT_EQ(outputs, p.outputs);
        EXPECT_EQ(properties, p.properties);
    }
}

// A small graph built by names alone: a calibration is read and sent, a recorded image is
// replayed into a writer.
TEST(IoPluginTest, NodesWorkThroughTheRegistry)
{
    zb::testing::loadPluginTypes("zembrix_io");
    zb::testing::TempDir dir;
    zb::calib::Camera().saveToFile(dir / "camera.xml");
    std::filesystem::create_directory(dir / "in");
    ASSERT_TRUE(cv::imwrite(dir / "in/12.png", cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3))));

    zb::testing::NodeRig calib("CalibSource");
    auto& cameras = calib.sink<zb::calib::Camera>("calib");
    calib.node.property("path")->value()->fromString(dir / "camera.xml");
    EXPECT_EQ(cameras.size(), 1u);

    zb::testing::NodeRig writer("ImageSequenceWriter");
    zb::testing::NodeRig loader("ImageSequenceLoader");
    loader.node.property("directory")->value()->fromString(dir / "in");
    writer.node.property("directory")->value()->fromString(dir / "out");
    writer.node.property("format")->value()->fromString("PNG");
    zb::connect(loader.node, "image", writer.node, "image");
    auto& written = loader.sink<Image>("image");  // connected after the writer, so it counts written files
    ASSERT_TRUE(loader.run());
    ASSERT_TRUE(written.waitForCount(1));
    loader.node.stop();
    const cv::Mat out = cv::imread(dir / "out/12.png");
    ASSERT_EQ(out.rows, 2);
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
}

}  // namespace
