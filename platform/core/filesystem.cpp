/*
 * Wraps std::filesystem through its error_code overloads, so a failing path query gives false or a
 * shorter list instead of a filesystem_error.
 */
#include "platform/core/filesystem.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zb::filesystem {

namespace fs = std::filesystem;

bool isDirectory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool createDirectory(const std::string& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    // Decides the result, because create_directories also returns false for a directory that
    // exists already.
    return fs::is_directory(path, error);
}

std::vector<std::string> filesInDirectory(const std::string& directory, PathType type, const std::regex& pattern)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(directory, error), end;
    // An error while advancing ends the loop, and the names gathered until then are still
    // returned.
    for (; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        const bool regular = it->is_regular_file(statusError);
        const bool folder = it->is_directory(statusError);
        // An entry whose status cannot be read counts as neither kind and is skipped, even for
        // Any.
        if ((type == File && !regular) || (type == Directory && !folder) || (type == Any && !regular && !folder))
            continue;
        std::string name = it->path().filename().string();
        if (std::regex_match(name, pattern))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zb::filesystem
