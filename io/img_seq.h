#pragma once
// Image-sequence loader node body ("ImageSequenceLoader"): replays a directory of image files as
// a stream of colour images, on a worker thread of its own, endlessly.
//
// Out: "image", zb::types::Matrix<uint8, 3> in red-green-blue order, sent on the worker thread
//      with the number that begins the file's name as its timestamp ("0042_left.bmp" gives 42; up
//      to 64 bits, so the writer's names play back with the timestamps they were written with).
//      Every pass over the directory repeats the same timestamps.
// Property: "directory". init lists its files, in the order of their timestamps, and fails, with
//      "<directory> does not contain images" on standard error, when there are none; start starts
//      the worker, stop ends and joins it once the file under way has been sent. A later start
//      goes on with the next file; a new init begins again with the first.
//
// A file that cannot be played (no leading number, a number beyond 64 bits, not an image, or
// whatever else its reading throws) is reported once on standard error and left out of the
// replay until the next init; when no file is left, the worker reports the directory as above and
// ends. A send that throws is reported and the replay goes on.
//
// The worker reads the listing without a lock: the framework's thread changes it only in init,
// which runs before start and after stop. The worker works on the directory as init listed it,
// so the property may change while it runs and takes effect at the next init. Receivers run on
// the worker thread and must not call stop from there.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/output.h"
#include "io/export.h"
#include "platform/core/node_base.h"

namespace zb::io {

class ZB_IO_API ImgSeq {
public:
    using Image = types::Matrix<uint8, 3>;

    explicit ImgSeq(NodeBase& node);
    // Ends a worker that is still running.
    ~ImgSeq();
    ImgSeq(const ImgSeq&) = delete;
    ImgSeq& operator=(const ImgSeq&) = delete;

    // No change notification and no lock: set it while no worker runs.
    void setDirectory(const std::string& directory);

private:
    bool init();
    bool start();
    void stop();
    void run();
    Image load(const std::string& path) const;
    void leaveOut(const std::string& path, const char* why);  // reports the current file and drops it

    std::string m_directory;
    std::vector<std::string> m_files;
    std::vector<std::string>::iterator m_current;
    Output<Image>* m_output;
    std::atomic<bool> m_running;
    std::thread m_thread;
    std::string m_listedDirectory;  // m_directory as the last init listed it; the worker's copy
};

}  // namespace zb::io
