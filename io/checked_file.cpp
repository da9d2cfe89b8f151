/*
 * One sticky flag gathers failures from open, write, flush and close; close keeps the file only if
 * it is clear.
 */
#include "io/checked_file.h"

#include <filesystem>
#include <system_error>

namespace zb::io {

CheckedFile::CheckedFile(const std::string& path, Mode mode)
    : m_path(path), m_file(std::fopen(path.c_str(), mode == Binary ? "wb" : "w")), m_failed(m_file == nullptr)
{
}

CheckedFile::~CheckedFile()
{
    // Still open here means close never ran, so even fully written content is discarded.
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
        discard();
    }
}

void CheckedFile::write(const void* data, std::size_t size)
{
    if (m_failed || size == 0)
        return;
    if (std::fwrite(data, 1, size, m_file) != size)
        m_failed = true;
}

bool CheckedFile::close()
{
    if (m_file == nullptr)
        return false;
    // The call stands before || so that an earlier failure cannot skip it.
    m_failed = std::fflush(m_file) != 0 || m_failed;
    m_failed = std::fclose(m_file) != 0 || m_failed;
    m_file = nullptr;
    if (m_failed)
        discard();
    return !m_failed;
}

void CheckedFile::discard()
{
    // Error codes instead of exceptions, since the destructor calls this too.
    std::error_code error;
    if (std::filesystem::is_regular_file(m_path, error))
        std::filesystem::remove(m_path, error);
}

bool writeFile(const std::string& path, const void* data, std::size_t size)
{
    CheckedFile file(path, CheckedFile::Binary);
    file.write(data, size);
    return file.close();
}

}  // namespace zb::io
