#include "io/img_seq_writer.h"

#include <iostream>
#include <stdexcept>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "framework/input.h"
#include "framework/print_line.h"
#include "framework/property.h"
#include "io/checked_file.h"
#include "platform/core/filesystem.h"

namespace zb::io {

namespace {

const char* extension(ImgSeqWriter::ImageFormat format)
{
    switch (format) {
    case ImgSeqWriter::BMP:
        return ".bmp";
    case ImgSeqWriter::PNG:
        return ".png";
    case ImgSeqWriter::JPG:
        return ".jpg";
    }
    throw std::logic_error("unknown image format");
}

}  // namespace

ImgSeqWriter::ImgSeqWriter(NodeBase& node)
    : m_directoryProperty(nullptr), m_prefixProperty(nullptr), m_formatProperty(nullptr), m_directory(), m_prefix(),
      m_format(BMP), m_mutex()
{
    createInput<Image>(node, "image", [this](const std::shared_ptr<Message<Image>>& m) { onImageIn(m); });
    m_directoryProperty = createProperty<std::string>(
        node, "directory", [this] { return directory(); }, [this](const std::string& d) { setDirectory(d); });
    m_prefixProperty = createProperty<std::string>(
        node, "prefix", [this] { return prefix(); }, [this](const std::string& p) { setPrefix(p); });
    m_formatProperty = createEnumProperty<ImageFormat>(
        node, "format", [this] { return imageFormat(); }, [this](const ImageFormat& f) { setImageFormat(f); },
        {{BMP, "BMP"}, {PNG, "PNG"}, {JPG, "JPG"}});
}

std::string ImgSeqWriter::directory() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_directory;
}

std::string ImgSeqWriter::prefix() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_prefix;
}

ImgSeqWriter::ImageFormat ImgSeqWriter::imageFormat() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_format;
}

// The notifier spans the locked assignment but not the other way round: its listeners run
// without the lock, so they may call the getters.
void ImgSeqWriter::setDirectory(const std::string& directory)
{
    ScopedPropertyChangedNotifier notifier(m_directoryProperty);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_directory = directory;
}

void ImgSeqWriter::setPrefix(const std::string& prefix)
{
    ScopedPropertyChangedNotifier notifier(m_prefixProperty);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_prefix = prefix;
}

void ImgSeqWriter::setImageFormat(ImageFormat format)
{
    ScopedPropertyChangedNotifier notifier(m_formatProperty);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_format = format;
}

void ImgSeqWriter::onImageIn(const std::shared_ptr<Message<Image>>& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const char* ext = extension(m_format);
    // Tested for every image, so a directory removed while recording is made again.
    if (!filesystem::isDirectory(m_directory) && !filesystem::createDirectory(m_directory)) {
        printLine(std::cout, "failed to create record directory " + m_directory);
        return;
    }
    const std::string name = m_directory + "/" + m_prefix + std::to_string(message->timestamp()) + ext;
    const cv::Mat rgb = types::toCvMat(message->m_data);
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_BGR2RGB);  // the same swap of the first and third channels
    // Encoded in memory and written with every write checked: the image codecs' own file writing
    // reports success on a full disk and leaves a cut-off or empty file behind.
    std::vector<uchar> encoded;
    if (!cv::imencode(ext, bgr, encoded, std::vector<int>()) || !writeFile(name, encoded.data(), encoded.size())) {
        printLine(std::cout, "failed to write record file " + name);
    }
}

}  // namespace zb::io
