#pragma once
// Calibration source node body ("CalibSource"): reads one camera calibration file and sends the
// camera.
//
// Out: "calib", zb::calib::Camera, stamped with the time of the reading. Sent from the init
//      callback, and again from every setPath, on the calling thread; so the output must be
//      connected before init, or the camera reaches nobody.
// Property: "path", the calibration file. Set through the property, an unchanged path does
//      nothing; setPath called directly always reads and sends again.
//
// A file that cannot be read (or a send that throws) is reported on standard error as
// "failed to read calib file: <reason>", nothing is sent and init gives false.
//
// No lock: init and setPath must not run at the same time on two threads.
//
// A copy, or a move, takes the path and nothing else: the node's output, property and callbacks
// stay with the body that made them. Its setPath reads the file and sends it to nobody, with no
// change notification; a move leaves the other's path empty.
#include <string>

#include "calib/camera.h"
#include "framework/output.h"
#include "io/export.h"
#include "platform/core/node_base.h"
#include "platform/core/property_base.h"

namespace zb::io {

class ZB_IO_API CalibSrc {
public:
    explicit CalibSrc(NodeBase& node);
    CalibSrc(const CalibSrc& other);
    CalibSrc(CalibSrc&& other);
    CalibSrc& operator=(const CalibSrc&) = delete;
    CalibSrc& operator=(CalibSrc&&) = delete;
    ~CalibSrc() = default;

    std::string path() const;
    // Stores the path, then reads and sends, inside one change notification of "path": the
    // listeners hear of the change after the new camera has been delivered.
    void setPath(const std::string& path);

private:
    bool init();

    PropertyBase* m_pathProperty;  // null in a copy, as is the output
    std::string m_path;
    Output<calib::Camera>* m_output;
};

}  // namespace zb::io
