#include "io/pcl_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "framework/input.h"
#include "framework/print_line.h"
#include "framework/property.h"
#include "io/checked_file.h"
#include "platform/core/filesystem.h"

namespace zb::io {

namespace {

constexpr const char kHeaderStart[] = "ply\n"
                                      "format ascii 1.0\n"
                                      "comment VCGLIB generated\n"
                                      "element vertex ";
constexpr const char kHeaderEnd[] = "property float x\n"
                                    "property float y\n"
                                    "property float z\n"
                                    "property uchar red\n"
                                    "property uchar green\n"
                                    "property uchar blue\n"
                                    "element face 0\n"
                                    "property list uchar int vertex_indices\n"
                                    "end_header\n";

constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline bool within(const types::Point3d<float>& p, float maxDistSq)
{
    const float d = p.x * p.x + p.y * p.y + p.z * p.z;
    if (!(d >= 0.0f && d <= maxDistSq))  // false for a NaN coordinate
        return false;
    // Only an unbounded largest distance lets an infinite sum through: finite points whose squares
    // overflow are kept, a point at infinity is not.
    return d != kInfinity || (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// The square of a largest distance as a float. Below 2^32 the product is exact in 64 bits and
// rounded once, as it always was; above, it is formed in double, which holds it, and saturates to
// infinity beyond the largest float, so that a larger distance never keeps fewer points.
float squareOf(std::uint64_t distance)
{
    if (distance < (std::uint64_t{1} << 32))
        return static_cast<float>(distance * distance);
    const double square = static_cast<double>(distance) * static_cast<double>(distance);
    return square > std::numeric_limits<float>::max() ? kInfinity : static_cast<float>(square);
}

// Vertex lines are formatted into a block of memory and written a block at a time: per point,
// the only work is the number formatting itself.
class BlockWriter {
public:
    explicit BlockWriter(CheckedFile& file) : m_file(file) {}

    void text(const char* s, std::size_t n)
    {
        if (m_used + n > sizeof m_block)
            flush();
        std::memcpy(m_block + m_used, s, n);
        m_used += n;
    }
    // x y z r g b and a line end; floats as a stream writes them by default (%g, six digits).
    void vertex(const types::Point3d<float>& p, const uint8* rgb)
    {
        if (m_used + kLongestVertex > sizeof m_block)
            flush();
        char* out = m_block + m_used;
        char* const end = m_block + sizeof m_block;
        out = std::to_chars(out, end, p.x, std::chars_format::general, 6).ptr;
        *out++ = ' ';
        out = std::to_chars(out, end, p.y, std::chars_format::general, 6).ptr;
        *out++ = ' ';
        out = std::to_chars(out, end, p.z, std::chars_format::general, 6).ptr;
        for (int k = 0; k < 3; ++k) {
            *out++ = ' ';
            out = std::to_chars(out, end, static_cast<unsigned>(rgb[k])).ptr;
        }
        *out++ = '\n';
        m_used = static_cast<std::size_t>(out - m_block);
    }
    void flush()
    {
        m_file.write(m_block, m_used);
        m_used = 0;
    }

private:
    // Three floats in %g form ("-1.23457e+38": 12 characters), three bytes, blanks, a line end.
    static constexpr std::size_t kLongestVertex = 3 * 16 + 3 * 4 + 8;
    CheckedFile& m_file;
    char m_block[1 << 16];
    std::size_t m_used = 0;
};

}  // namespace

PCLWriter::PCLWriter(NodeBase& node)
    : m_directory(), m_filename(), m_maxDistSq(2.25e8f), m_pcl(), m_image(), m_mutex(), m_directoryProperty(nullptr),
      m_initialised(false)
{
    node.setInitCallback([this] { return init(); });
    node.setDeinitCallback([this] { deinit(); });
    createInput<Cloud>(node, "pcl", [this](const std::shared_ptr<Message<Cloud>>& m) { onPCLIn(m); });
    createInput<Image>(node, "image", [this](const std::shared_ptr<Message<Image>>& m) { onImageIn(m); });
    // Getter and setter rather than the bare member, so that a change from another thread waits
    // for a file under way; the listeners hear of it outside the lock.
    m_directoryProperty = createProperty<std::string>(
        node, "directory",
        [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_directory;
        },
        [this](const std::string& directory) {
            ScopedPropertyChangedNotifier notifier(m_directoryProperty);
            setDirectory(directory);
        });
}

void PCLWriter::setDirectory(const std::string& directory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_directory = directory;
}

void PCLWriter::setMaxDist(const size_t& maxDist)
{
    const float square = squareOf(maxDist);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxDistSq = square;
}

bool PCLWriter::init()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialised = filesystem::createDirectory(m_directory);
    if (!m_initialised) {
        printLine(std::cout, "failed to create directory " + m_directory);
        return false;
    }
    return true;
}

void PCLWriter::deinit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialised = false;
    // Held into the next run, a message would pair with that run's data.
    m_pcl.reset();
    m_image.reset();
}

void PCLWriter::onImageIn(const std::shared_ptr<Message<Image>>& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!accepts("image"))
        return;
    m_image = message;
    m_filename = m_directory + "/" + std::to_string(message->timestamp()) + ".ply";
    process();
}

void PCLWriter::onPCLIn(const std::shared_ptr<Message<Cloud>>& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!accepts("pcl"))
        return;
    m_pcl = message;
    process();
}

bool PCLWriter::accepts(const char* input) const
{
    // Without an init, nothing has made the directory; without a directory, "/" + the timestamp
    // would name a file at the root of the file system.
    const char* why = !m_initialised ? "not initialised" : m_directory.empty() ? "has no directory" : nullptr;
    if (why == nullptr)
        return true;
    printLine(std::cout, std::string("point cloud writer ") + why + ": message on input " + input + " dropped");
    return false;
}

size_t PCLWriter::count(const Cloud& cloud) const
{
    size_t n = 0;
    for (std::size_t r = 0; r < cloud.rows(); ++r) {
        const types::Point3d<float>* p = cloud.row(r);
        for (std::size_t c = 0; c < cloud.cols(); ++c, p += cloud.strideX())
            n += within(*p, m_maxDistSq) ? 1 : 0;
    }
    return n;
}

void PCLWriter::process()
{
    if (!m_pcl || !m_image)
        return;
    // The pair is used up whatever becomes of it, so a failed pair cannot fail again with the next
    // message.
    const std::shared_ptr<Message<Cloud>> cloudMessage = std::move(m_pcl);
    const std::shared_ptr<Message<Image>> imageMessage = std::move(m_image);
    const Cloud& cloud = cloudMessage->m_data;
    const Image& image = imageMessage->m_data;

    if (image.rows() < cloud.rows() || image.cols() < cloud.cols()) {
        throw std::invalid_argument("the image does not cover the point cloud");
    }
    if (cloud.rows() != 0 && cloud.cols() != 0) {
        // Offsets grow with the row and the column: the far corner inside its buffer means every
        // element walked below is inside too. Throws "Index exceeds Matrix dimensions." otherwise.
        (void)cloud(cloud.rows() - 1, cloud.cols() - 1);
        (void)image(cloud.rows() - 1, cloud.cols() - 1);
    }

    // A file cut short would still announce every vertex in its header: one that cannot be
    // written whole is removed.
    CheckedFile file(m_filename, CheckedFile::Text);
    if (!file.isOpen()) {
        printLine(std::cout, "failed to write point cloud file " + m_filename);
        return;
    }
    {
        BlockWriter out(file);
        out.text(kHeaderStart, sizeof kHeaderStart - 1);
        char number[24];
        char* end = std::to_chars(number, number + sizeof number, static_cast<unsigned long long>(count(cloud))).ptr;
        *end++ = '\n';
        out.text(number, static_cast<std::size_t>(end - number));
        out.text(kHeaderEnd, sizeof kHeaderEnd - 1);
        for (std::size_t r = 0; r < cloud.rows(); ++r) {
            const types::Point3d<float>* p = cloud.row(r);
            const uint8* rgb = image.row(r);
            for (std::size_t c = 0; c < cloud.cols(); ++c, p += cloud.strideX(), rgb += image.strideX()) {
                if (within(*p, m_maxDistSq))
                    out.vertex(*p, rgb);
            }
        }
        out.flush();
    }
    if (!file.close())
        printLine(std::cout, "failed to write point cloud file " + m_filename);
}

}  // namespace zb::io
