// Clouds and images from two sending threads while a third changes the settings: every file
// written is whole, its header agrees with its vertices, and each file's colours are its image's.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/node.h"
#include "framework/property.h"
#include "io/pcl_writer.h"
#include "testing/temp_dir.h"

namespace {

using zb::io::PCLWriter;
using Cloud = PCLWriter::Cloud;
using Image = PCLWriter::Image;

// The two senders run unsynchronised with each other, so the checks below hold for any
// interleaving and never expect a particular file or number of files.
TEST(PCLWriterThreadsTest, TwoSendersAndChangingSettings)
{
    zb::testing::TempDir dir;
    zb::Node<PCLWriter> node;
    node.body().setDirectory(dir.path());
    ASSERT_TRUE(node.init());
    constexpr int kMessages = 300;

    std::thread clouds([&] {
        for (int i = 0; i < kMessages; ++i) {
            // Sides cycle through 1, 2, 3, and z carries the side, so a file's z alone tells how
            // many points it should have: i = 4 gives side 2, four points, z = 2.
            const std::size_t side = static_cast<std::size_t>(1 + i % 3);
            Cloud cloud(side, side, zb::types::Point3d<float>{0, 0, static_cast<float>(side)});
            node.input("pcl")->receive(zb::Message<Cloud>::create(i, cloud));
        }
    });
    std::thread images([&] {
        for (int i = 0; i < kMessages; ++i) {
            // The cast wraps at 256, so message 299 carries the colour 43; the check on the
            // colours takes the same remainder.
            node.input("image")->receive(zb::Message<Image>::create(i, Image(3, 3, static_cast<zb::uint8>(i))));
        }
    });
    std::atomic<bool> done{false};
    std::thread settings([&] {
        for (int i = 0; !done; ++i) {
            node.body().setMaxDist(i % 2 == 0 ? 15000 : 2);
            // Both spellings name the same directory, so the scan below finds the files whichever
            // was set.
            node.property("directory")->value()->fromString(dir.path() + (i % 2 == 0 ? "" : "/"));
        }
    });
    clouds.join();
    images.join();
    // Set only after both senders are joined, so the settings keep changing for as long as
    // messages arrive.
    done = true;
    settings.join();

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // Reads the digits that start the file name; a name without them makes stoi throw and
        // fails the test.
        const int timestamp = std::stoi(name);
        std::ifstream in(entry.path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_GE(lines.size(), 13u);
        ASSERT_EQ(lines[3].rfind("element vertex ", 0), 0u);
        // 15 is the length of "element vertex ".
        const std::size_t count = std::stoul(lines[3].substr(15));
        ASSERT_EQ(lines.size(), 13 + count);
        EXPECT_EQ(lines[12], "end_header");
        float firstZ = 0;
        for (std::size_t i = 13; i < lines.size(); ++i) {
            std::istringstream fields(lines[i]);
            float x, y, z;
            int r, g, b;
            fields >> x >> y >> z >> r >> g >> b;
            EXPECT_EQ(r, timestamp % 256);
            EXPECT_EQ(g, timestamp % 256);
            EXPECT_EQ(b, timestamp % 256);
            if (i == 13)
                firstZ = z;
            EXPECT_EQ(z, firstZ);  // all points of a file come from one cloud
        }
        // A file without vertices has no z to derive a count from, so only its header is checked.
        if (count != 0) {
            EXPECT_EQ(count, static_cast<std::size_t>(firstZ * firstZ));  // the whole cloud
        }
    }
    // Without any file the loop would have checked nothing.
    EXPECT_GT(files, 0);
}

}  // namespace
