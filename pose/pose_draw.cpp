#include "pose/pose_draw.h"

#include "framework/node.h"
#include "pose/pose_drawing.h"

namespace zb::pose {

PoseDraw::PoseDraw(NodeBase& node) : m_output(nullptr)
{
    createInput<Image>(node, "image", [this](const std::shared_ptr<Message<Image>>& m) { onImageIn(m); });
    createInput<Poses>(node, "poses", [this](const std::shared_ptr<Message<Poses>>& m) { onPosesIn(m); });
    m_output = new Output<Image>();
    node.addOutput("image", std::unique_ptr<OutputBase>(m_output));
}

PoseDraw::~PoseDraw() = default;

void PoseDraw::onImageIn(const std::shared_ptr<Message<Image>>& message)
{
    m_image = message;
    process();
}

void PoseDraw::onPosesIn(const std::shared_ptr<Message<Poses>>& message)
{
    m_poses = message;
    process();
}

void PoseDraw::process()
{
    if (!m_image || !m_poses)
        return;
    auto out = Message<Image>::create(m_image->timestamp(), m_image->m_data.clone());
    cv::Mat view = types::toCvMat(out->m_data);
    drawPoses(view, m_poses->m_data, 0.0f);
    m_image.reset();
    m_poses.reset();
    m_output->send(out);
}

}  // namespace zb::pose

ZB_REGISTER_NODE("PoseDraw", zb::pose::PoseDraw)
