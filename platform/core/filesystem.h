#pragma once
#include <regex>
#include <string>
#include <vector>

#include "platform/core/export.h"

namespace zb::filesystem {

// Which directory entries filesInDirectory lists.
enum PathType { Any = 0, File = 1, Directory = 2 };

ZB_CORE_API bool isDirectory(const std::string& path);

// Creates the directory and any missing parents; true also when it exists already.
ZB_CORE_API bool createDirectory(const std::string& path);

// Names (without the directory) of the entries of `directory` whose whole name matches
// `pattern`: File lists regular files only, Directory directories only, Any both, never "."
// or "..". Sorted in byte order of the names, so that every machine lists a directory alike.
// An unreadable or missing directory gives an empty list.
ZB_CORE_API std::vector<std::string> filesInDirectory(const std::string& directory, PathType type,
                                                      const std::regex& pattern);

}  // namespace zb::filesystem
