// The platform layer: the only place that calls the operating system's library loader.
#include "platform/core/plugin.h"

#include <stdexcept>

#include "platform/core/filesystem.h"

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

std::string pluginPath(const std::string& library)
{
    return pluginPath(pluginDirectory(), library);
}

namespace {

// The folder of the file that holds this function, as the loader found it.
std::string coreDirectory()
{
#if defined(_WIN32)
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&coreDirectory), &module)) {
        throw std::runtime_error("Cannot find the folder of zembrix_core: error " + std::to_string(GetLastError()));
    }
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        throw std::runtime_error("Cannot find the folder of zembrix_core: error " + std::to_string(GetLastError()));
    const std::string file(buffer, length);
    const std::size_t slash = file.find_last_of("\\/");
#else
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&coreDirectory), &info) == 0 || info.dli_fname == nullptr)
        throw std::runtime_error("Cannot find the folder of zembrix_core");
    const std::string file = info.dli_fname;
    const std::size_t slash = file.rfind('/');
#endif
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? file.substr(0, 1) : file.substr(0, slash);
}

}  // namespace

std::string pluginDirectory()
{
    const std::string core = coreDirectory();
    // Set by the build from the install layout: the plug-in folder relative to the libraries'.
    const std::string installed = core + "/" + ZB_INSTALLED_PLUGIN_FOLDER;
    return filesystem::isDirectory(installed) ? installed : core;
}

}  // namespace zb
