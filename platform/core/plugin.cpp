// The platform layer: the only place that calls the operating system's library loader.
#include "platform/core/plugin.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zb {

void loadPlugin(const std::string& path)
{
#if defined(_WIN32)
    if (LoadLibraryA(path.c_str()) == nullptr) {
        throw std::runtime_error("Cannot load plug-in " + path + ": error " + std::to_string(GetLastError()));
    }
#else
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
        const char* error = dlerror();
        throw std::runtime_error("Cannot load plug-in " + path + ": " + (error ? error : "unknown error"));
    }
#endif
}

std::string pluginPath(const std::string& directory, const std::string& library)
{
    std::string prefix = directory.empty() ? std::string() : directory + "/";
#if defined(_WIN32)
    return prefix + library + ".dll";
#elif defined(__APPLE__)
    return prefix + "lib" + library + ".dylib";
#else
    return prefix + "lib" + library + ".so";
#endif
}

}  // namespace zb
