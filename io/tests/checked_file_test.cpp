#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "io/checked_file.h"
#include "testing/temp_dir.h"

namespace {

using zb::io::CheckedFile;
using zb::io::writeFile;
using zb::testing::TempDir;

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CheckedFileTest, WholeFilesAreKeptOthersRemoved)
{
    TempDir dir;
    EXPECT_TRUE(writeFile(dir / "a.bin", "abc", 3));
    EXPECT_EQ(readText(dir / "a.bin"), "abc");
    EXPECT_TRUE(writeFile(dir / "a.bin", "de", 2));  // replaces the file
    EXPECT_EQ(readText(dir / "a.bin"), "de");
    EXPECT_FALSE(writeFile(dir / "missing/a.bin", "abc", 3));

    // Writing cut short by an exception leaves no file.
    EXPECT_THROW(
        {
            CheckedFile file(dir / "b.bin", CheckedFile::Binary);
            ASSERT_TRUE(file.isOpen());
            file.write("abc", 3);
            throw std::runtime_error("cut short");
        },
        std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "b.bin"));
}

// A device that fails every write: the failure shows at the latest in the close, and the device
// itself is left in place.
TEST(CheckedFileTest, AFailedWriteIsReported)
{
    if (!std::filesystem::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    EXPECT_FALSE(writeFile("/dev/full", "abc", 3));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
