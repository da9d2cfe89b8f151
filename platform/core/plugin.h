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

// The same in the kit's own plug-in folder, pluginDirectory().
ZB_CORE_API std::string pluginPath(const std::string& library);

// The folder of the kit's plug-ins, found from the file that zembrix_core itself was loaded
// from, so that it holds wherever the kit is installed: an installed kit keeps its plug-ins in
// zembrix/plugins below the folder of its libraries, a build tree beside zembrix_core. Throws
// std::runtime_error when the platform cannot tell where zembrix_core was loaded from.
ZB_CORE_API std::string pluginDirectory();

}  // namespace zb
