#pragma once
// A file that the writer nodes write, with every write and the close checked.
//
// A full disk or a lost device shows in a short write, a failed flush or a failed close, often
// only at the close, when the library's buffer goes out. A file that was not written whole is
// removed, so that no cut-off file is left beside whole ones, looking like one of them. Only a
// regular file is removed: a path that names a device is written to and left in place.
#include <cstddef>
#include <cstdio>
#include <string>

#include "io/export.h"

namespace zb::io {

class ZB_IO_API CheckedFile {
public:
    enum Mode { Binary, Text };

    // Opens the file for writing, replacing a file of that name. A file that cannot be opened is
    // not open, and close gives false.
    CheckedFile(const std::string& path, Mode mode);
    // A file that was not closed (the writing was cut short by an exception) is closed and
    // removed.
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // After the first failure, nothing more is written.
    void write(const void* data, std::size_t size);
    // Flushes and closes the file: true when every byte reached it; otherwise the file is removed.
    bool close();

private:
    void discard();

    std::string m_path;
    std::FILE* m_file;
    bool m_failed;
};

// Writes the bytes as the whole content of the file at `path`: true when they all reached it;
// otherwise false, and no file is left there.
ZB_IO_API bool writeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace zb::io
