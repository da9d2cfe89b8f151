#pragma once
// Image-sequence writer node body ("ImageSequenceWriter"): records a stream of colour images as
// one image file per message.
//
// In:  "image", zb::types::Matrix<uint8, 3> in red-green-blue order; each image is written on its
//      sending thread to <directory>/<prefix><timestamp><extension> (".bmp", ".png" or ".jpg" by
//      the format), with OpenCV's default encoder settings. A file of the same name is replaced.
// Properties: "directory", "prefix", "format" ("BMP", "PNG", "JPG"). The directory is created
//      when an image finds it missing; a directory that cannot be created, or a file that cannot
//      be written whole (a full disk), is reported on standard output and that image is lost: no
//      cut-off file is left. The next image tries again.
//
// One mutex guards the settings and the writing of a file, so images from several threads are
// written one after the other and a setter waits for the file under way. The setters announce
// their changes outside the lock, so a listener may read the writer's settings.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "io/export.h"
#include "platform/core/node_base.h"
#include "platform/core/property_base.h"

namespace zb::io {

class ZB_IO_API ImgSeqWriter {
public:
    using Image = types::Matrix<uint8, 3>;
    enum ImageFormat : std::int32_t { BMP = 0, PNG = 1, JPG = 2 };

    explicit ImgSeqWriter(NodeBase& node);
    ImgSeqWriter(const ImgSeqWriter&) = delete;
    ImgSeqWriter& operator=(const ImgSeqWriter&) = delete;

    std::string directory() const;
    std::string prefix() const;
    ImageFormat imageFormat() const;
    void setDirectory(const std::string& directory);
    void setPrefix(const std::string& prefix);
    // Not checked here: a format outside the three refuses every image ("unknown image format").
    void setImageFormat(ImageFormat format);

private:
    void onImageIn(const std::shared_ptr<Message<Image>>& message);

    PropertyBase* m_directoryProperty;
    PropertyBase* m_prefixProperty;
    PropertyBase* m_formatProperty;
    std::string m_directory;
    std::string m_prefix;
    ImageFormat m_format;
    mutable std::mutex m_mutex;
};

}  // namespace zb::io
