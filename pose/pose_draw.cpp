/*
 * Holds the latest image and poses under one mutex and, as soon as both are present, draws the
 * skeletons and sends the result. Either callback may complete the pair, so both end in process.
 */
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

// A copy registers no ports, so no callback reaches its process and the null output is not used.
PoseDraw::PoseDraw(const PoseDraw&) : m_output(nullptr) {}

PoseDraw& PoseDraw::operator=(const PoseDraw&)
{
    return *this;
}

PoseDraw::~PoseDraw() = default;

void PoseDraw::onImageIn(const std::shared_ptr<Message<Image>>& message)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_image = message;
    process(lock);
}

void PoseDraw::onPosesIn(const std::shared_ptr<Message<Poses>>& message)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_poses = message;
    process(lock);
}

void PoseDraw::process(std::unique_lock<std::mutex>& lock)
{
    if (!m_image || !m_poses)
        return;
    auto out = Message<Image>::create(m_image->timestamp(), m_image->m_data.clone());
    // A view onto the pixels of out: drawing through it changes the message that is sent.
    cv::Mat view = types::toCvMat(out->m_data);
    // With threshold 0 a joint scoring exactly 0 is still drawn, while a negative score drops its
    // bones.
    drawPoses(view, m_poses->m_data, 0.0f);
    m_image.reset();
    m_poses.reset();
    lock.unlock();
    m_output->send(out);
}

}  // namespace zb::pose
