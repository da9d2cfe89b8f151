#pragma once
// PLY point-cloud writer node body ("PointCloudWriter"): writes coloured point clouds as ASCII
// PLY files.
//
// In:  "pcl", zb::types::Matrix<zb::types::Point3d<float>, 1>, one point per pixel (NaN where
//      there was no distance), and "image", zb::types::Matrix<uint8, 3> in red-green-blue order,
//      with at least the cloud's rows and columns. Each input keeps its latest message; whichever
//      message completes a pair writes <directory>/<image timestamp>.ply on its sending thread,
//      and both are then dropped. Messages are not matched by timestamp.
// Property: "directory", created by init. Each file goes into the directory set when its image
//      arrived; one set after init is not created, so a missing one is a file that cannot be
//      written (below). Until an init succeeds, after deinit, and while the directory is empty,
//      each message is dropped with a line on standard output; deinit also drops the messages
//      held. The largest distance of a written point from the origin is set with setMaxDist (15000
//      by default, in the cloud's units; a distance whose square exceeds the largest float keeps
//      every point with finite coordinates).
//
// A file holds one vertex per point within the largest distance, coloured by the image's pixel at
// the point's row and column; points with a NaN coordinate are left out. A file that cannot be
// written is reported on standard output and removed; an image that does not cover the cloud is
// refused before any file is opened. Either way both held messages are dropped.
//
// One mutex guards the settings, the held messages and the writing of a file, so the two inputs
// may be fed from different threads and the settings changed while messages flow.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/point.h"
#include "io/export.h"
#include "platform/core/node_base.h"
#include "platform/core/property_base.h"

namespace zb::io {

class ZB_IO_API PCLWriter {
public:
    using Cloud = types::Matrix<types::Point3d<float>, 1>;
    using Image = types::Matrix<uint8, 3>;

    explicit PCLWriter(NodeBase& node);
    PCLWriter(const PCLWriter&) = delete;
    PCLWriter& operator=(const PCLWriter&) = delete;

    // No change notification: the property "directory" announces its changes, this does not.
    void setDirectory(const std::string& directory);
    // Stores the square of the distance, rounded to the nearest float; it saturates, so that a
    // larger distance never keeps fewer points.
    void setMaxDist(const size_t& maxDist);

private:
    bool init();
    void deinit();
    void onImageIn(const std::shared_ptr<Message<Image>>& message);
    void onPCLIn(const std::shared_ptr<Message<Cloud>>& message);
    void process();                          // with m_mutex held
    size_t count(const Cloud& cloud) const;  // points that pass the distance test; m_mutex held
    bool accepts(const char* input) const;   // m_mutex held; reports a message that is dropped

    std::string m_directory;
    std::string m_filename;
    float m_maxDistSq;
    std::shared_ptr<Message<Cloud>> m_pcl;
    std::shared_ptr<Message<Image>> m_image;
    mutable std::mutex m_mutex;
    PropertyBase* m_directoryProperty;
    bool m_initialised;  // between a successful init and deinit
};

}  // namespace zb::io
