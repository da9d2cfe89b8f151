#pragma once
#include <string>

#include "platform/core/export.h"

namespace zb {

// Loads a plug-in library, whose static initialisers then register its node types. The library
// stays loaded until the process ends, since its factories live in the registry.
// Loading a library twice is harmless. Throws std::runtime_error when it cannot be loaded.
ZB_CORE_API void loadPlugin(const std::string& path);

// The file name of a library on this platform: "zembrix_imgproc" in "dir" gives
// dir/libzembrix_imgproc.so on Linux and dir/zembrix_imgproc.dll on Windows.
ZB_CORE_API std::string pluginPath(const std::string& directory, const std::string& library);

}  // namespace zb
