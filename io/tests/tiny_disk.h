#pragma once
// A file system of a few pages, mounted for one test, to see what the writers do when the disk
// fills up: a tmpfs on a fresh temporary directory, unmounted (and the directory removed) when
// the test ends, however it ends. Mounting needs the right to mount; where it is refused,
// available() is false and why() says why, and the test skips.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mount.h>
#endif

#include "testing/temp_dir.h"

namespace zb::io::testing {

class TinyDisk {
public:
    explicit TinyDisk(std::size_t kibibytes)
    {
#if defined(__linux__)
        const std::string options = "size=" + std::to_string(kibibytes) + "k";
        if (::mount("zb_tiny_disk", m_dir.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
            m_mounted = true;
        else
            m_why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
#else
        (void)kibibytes;
        m_why = "tmpfs mounts are made on Linux only";
#endif
    }
    ~TinyDisk()
    {
#if defined(__linux__)
        if (m_mounted)
            ::umount2(m_dir.path().c_str(), MNT_DETACH);
#endif
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool available() const
    {
        return m_mounted;
    }
    const std::string& why() const
    {
        return m_why;
    }
    const std::string& path() const
    {
        return m_dir.path();
    }
    std::string operator/(const std::string& name) const
    {
        return m_dir / name;
    }

    // Takes up `size` bytes of the disk with one file; removing the file gives the space back.
    void fill(const std::string& name, std::size_t size)
    {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(std::vector<char>(size, 'x').data(), static_cast<std::streamsize>(size));
    }

private:
    zb::testing::TempDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

}  // namespace zb::io::testing
