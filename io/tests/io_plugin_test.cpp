// Loads the input/output plug-in by path, as a host does; this program does not link it. The
// nodes are then reached only through the registry and their ports and properties.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "calib/camera.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/node.h"
#include "testing/temp_dir.h"
#include "platform/core/plugin.h"

namespace {

using Image = zb::types::Matrix<zb::uint8, 3>;

zb::NodeRegistry& loaded()
{
    const char* dir = std::getenv("ZB_PLUGIN_DIR");
    EXPECT_NE(dir, nullptr);
    if (dir != nullptr)
        zb::loadPlugin(zb::pluginPath(dir, "zembrix_io"));
    return zb::NodeRegistry::defaultRegistry();
}

TEST(IoPluginTest, RegistersExactlyTheFourTypes)
{
    auto& registry = zb::NodeRegistry::defaultRegistry();
    const auto before = registry.nodeNames();
    loaded();
    const auto after = registry.nodeNames();
    std::set<std::string> added(after.begin(), after.end());
    for (const auto& name : before)
        added.erase(name);
    EXPECT_EQ(added,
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
        auto node = registry.createNode(p.name);
        ASSERT_NE(node, nullptr);
        std::set<std::string> inputs, outputs, properties;
        for (const auto& [name, port] : node->inputs())
            inputs.insert(name);
        for (const auto& [name, port] : node->outputs())
            outputs.insert(name);
        for (const auto& [name, property] : node->properties())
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
    auto& registry = loaded();
    zb::testing::TempDir dir;
    zb::calib::Camera().saveToFile(dir / "camera.xml");
    std::filesystem::create_directory(dir / "in");
    ASSERT_TRUE(cv::imwrite(dir / "in/12.png", cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3))));

    auto calib = registry.createNode("CalibSource");
    zb::NodeBase sinkNode;
    int cameras = 0;
    auto* sink = zb::createInput<zb::calib::Camera>(
        sinkNode, "in", [&](const std::shared_ptr<zb::Message<zb::calib::Camera>>&) { ++cameras; });
    calib->output("calib")->connect(*sink);
    calib->property("path")->value()->fromString(dir / "camera.xml");
    EXPECT_EQ(cameras, 1);

    auto loader = registry.createNode("ImageSequenceLoader");
    auto writer = registry.createNode("ImageSequenceWriter");
    loader->property("directory")->value()->fromString(dir / "in");
    writer->property("directory")->value()->fromString(dir / "out");
    writer->property("format")->value()->fromString("PNG");
    zb::connect(*loader, "image", *writer, "image");
    std::mutex mutex;
    std::condition_variable written;
    int images = 0;
    zb::NodeBase counterNode;
    auto* counter = zb::createInput<Image>(counterNode, "in", [&](const std::shared_ptr<zb::Message<Image>>&) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++images;
        }
        written.notify_all();
    });
    loader->output("image")->connect(*counter);  // connected after the writer, so it counts written files
    ASSERT_TRUE(loader->init());
    ASSERT_TRUE(loader->start());
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(written.wait_for(lock, std::chrono::seconds(60), [&] { return images >= 1; }));
    }
    loader->stop();
    const cv::Mat out = cv::imread(dir / "out/12.png");
    ASSERT_EQ(out.rows, 2);
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
}

}  // namespace
