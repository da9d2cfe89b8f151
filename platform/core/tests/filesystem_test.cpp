#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

// Two readings lie in order between two readings of the system clock, in microseconds. The wall
// clock may be stepped (a time service, an administrator) while the readings are taken; such a
// bracket is taken again, so a step costs an attempt, and a clock of another kind or unit fails
// every attempt.
TEST(TimestampTest, MicrosecondsOfTheWallClock)
{
    using namespace std::chrono;
    const auto us = [](system_clock::time_point t) {
        return duration_cast<microseconds>(t.time_since_epoch()).count();
    };
    bool inOrder = false;
    for (int attempt = 0; attempt < 100 && !inOrder; ++attempt) {
        const std::int64_t before = us(system_clock::now());
        const std::int64_t a = zb::timestamp_us();
        const std::int64_t b = zb::timestamp_us();
        const std::int64_t after = us(system_clock::now());
        inOrder = before <= a && a <= b && b <= after;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_GT(zb::timestamp_us(), 1'600'000'000'000'000);  // after 2020, in microseconds
}

}  // namespace
