#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/core/filesystem.h"
#include "platform/core/timestamp.h"

namespace {

namespace fs = std::filesystem;

class FilesystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zb_fs_" + std::to_string(std::random_device()()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    void touch(const std::string& name) { std::ofstream(m_dir / name) << "x"; }
    fs::path m_dir;
};

TEST_F(FilesystemTest, ListsRegularFilesInByteOrder)
{
    for (const char* name : {"10_b.png", "2_a.png", "B.txt", "a.txt", "1_c.png"})
        touch(name);
    fs::create_directory(m_dir / "3_dir.png");
    const auto all = zb::filesystem::filesInDirectory(m_dir.string(), zb::filesystem::File, std::regex(".*"));
    EXPECT_EQ(all, (std::vector<std::string>{"10_b.png", "1_c.png", "2_a.png", "B.txt", "a.txt"}));
    const auto png = zb::filesystem::filesInDirectory(m_dir.string(), zb::filesystem::File, std::regex(".*\\.png"));
    EXPECT_EQ(png.size(), 3u);
    EXPECT_EQ(zb::filesystem::filesInDirectory(m_dir.string(), zb::filesystem::Directory, std::regex(".*")),
              std::vector<std::string>{"3_dir.png"});
    EXPECT_TRUE(
        zb::filesystem::filesInDirectory((m_dir / "missing").string(), zb::filesystem::File, std::regex(".*")).empty());
}

TEST_F(FilesystemTest, CreateDirectoryIsTrueAlsoWhenItExists)
{
    const std::string nested = (m_dir / "a" / "b").string();
    EXPECT_FALSE(zb::filesystem::isDirectory(nested));
    EXPECT_TRUE(zb::filesystem::createDirectory(nested));
    EXPECT_TRUE(zb::filesystem::createDirectory(nested));
    EXPECT_TRUE(zb::filesystem::isDirectory(nested));
    touch("file");
    EXPECT_FALSE(zb::filesystem::isDirectory((m_dir / "file").string()));
    EXPECT_FALSE(zb::filesystem::createDirectory((m_dir / "file").string()));
}

TEST(TimestampTest, MicrosecondsOfTheWallClock)
{
    const auto a = zb::timestamp_us();
    const auto b = zb::timestamp_us();
    EXPECT_LE(a, b);
    EXPECT_GT(a, 1'600'000'000'000'000);  // after 2020, in microseconds
}

}  // namespace
