#pragma once
// Pose drawing: skeletons drawn onto a copy of a colour image.
//
// In:  "image", zb::types::Matrix<uint8, 3> (red, green, blue); "poses",
//      std::vector<zb::types::Pose> whose joints carry pixels of that image. Both on the
//      delivering thread.
// Out: "image", the copy with every drawable bone in its colour, stamped with the image's
//      timestamp and sent on the thread of the delivery that completed the pair.
//
// The latest message of each input is held; once both are held they are drawn together and
// released, without pairing by timestamp. A failure (a bone without a colour, an image whose rows
// leave its buffer) leaves both messages held, so the next delivery tries again. A mutex guards
// the held messages and the drawing, so the two inputs may be fed from different threads; the
// image is sent after the mutex is let go, so a receiver may feed this body again.
// Registered as "PoseDraw".
#include <memory>
#include <mutex>
#include <vector>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/output.h"
#include "platform/core/node_base.h"
#include "platform/types/pose.h"
#include "pose/export.h"

namespace zb::pose {

class ZB_POSE_API PoseDraw {
public:
    using Image = types::Matrix<uint8, 3>;
    using Poses = std::vector<types::Pose>;

    explicit PoseDraw(NodeBase& node);
    // A body has no settings, and its ports and held messages belong to its node: a copy is a
    // body of no node that holds nothing, and an assignment leaves its target as it was.
    PoseDraw(const PoseDraw& other);
    PoseDraw& operator=(const PoseDraw& other);
    virtual ~PoseDraw();

private:
    void onImageIn(const std::shared_ptr<Message<Image>>& message);
    void onPosesIn(const std::shared_ptr<Message<Poses>>& message);
    // Called with `lock` held on m_mutex; lets go of it before it sends.
    void process(std::unique_lock<std::mutex>& lock);

    Output<Image>* m_output;
    std::shared_ptr<Message<Image>> m_image;
    std::shared_ptr<Message<Poses>> m_poses;
    std::mutex m_mutex;
};

}  // namespace zb::pose
