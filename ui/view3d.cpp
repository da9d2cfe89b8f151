#include "ui/view3d.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include <QByteArray>
#include <QThread>

#include "framework/input.h"
#include "ui/point_cloud_model.h"
#include "ui/pose_model.h"
#include "ui/qt_application.h"
#include "ui/qt_window.h"

namespace zb::ui {

namespace {

// rows × cols elements of C values of T, dense, following the matrix's strides. Throws
// std::out_of_range "Index exceeds Matrix dimensions." when the offset or any element lies
// beyond the buffer.
template <typename T, int C>
QByteArray denseBytes(const types::Matrix<T, C>& m)
{
    if (m.offset() > m.buffer().size())
        throw std::out_of_range("Index exceeds Matrix dimensions.");
    const std::size_t elementBytes = sizeof(T) * C;
    const std::size_t rowBytes = m.cols() * elementBytes;
    if (m.rows() == 0 || rowBytes == 0)
        return QByteArray();
    if (rowBytes > static_cast<std::size_t>(std::numeric_limits<int>::max()) / m.rows()) {
        throw std::length_error("point cloud too large to display");
    }
    QByteArray bytes(static_cast<int>(rowBytes * m.rows()), Qt::Uninitialized);
    char* dst = bytes.data();
    for (std::size_t r = 0; r < m.rows(); ++r, dst += rowBytes) {
        (void)m(r, m.cols() - 1);
        const T* src = m.row(r);
        if (m.strideX() == static_cast<std::size_t>(C)) {
            std::memcpy(dst, src, rowBytes);
        } else {
            for (std::size_t c = 0; c < m.cols(); ++c)
                std::memcpy(dst + c * elementBytes, src + c * m.strideX(), elementBytes);
        }
    }
    return bytes;
}

// Made on the calling thread, then moved to the window's thread and adopted there, since a
// parent's list of children belongs to its own thread.
template <typename T>
T* adoptedByWindow(T* model, QtWindow* window)
{
    model->moveToThread(window->thread());
    if (QThread::currentThread() == window->thread()) {
        model->setParent(window);
    } else {
        QMetaObject::invokeMethod(
            window, [model, window] { model->setParent(window); }, Qt::BlockingQueuedConnection);
    }
    return model;
}

}  // namespace

View3d::View3d(NodeBase& node)
    : node(&node), window(nullptr), poseModel(nullptr), pointCloudModel(nullptr), pointCloudEnabled(false),
      posesEnabled(false)
{
    window = QtApplication::instance().createWindow("qrc:/views/View3d.qml");
    poseModel = adoptedByWindow(new PoseModel(), window);
    pointCloudModel = adoptedByWindow(new PointCloudModel(), window);
    window->setContextPropertyObject(QStringLiteral("poseModel"), poseModel);
    window->setContextPropertyObject(QStringLiteral("pointCloudModel"), pointCloudModel);
}

// Sharing the other's node would switch its inputs, bound to the other body, from this one.
View3d::View3d(const View3d&)
    : node(nullptr), window(nullptr), poseModel(nullptr), pointCloudModel(nullptr), pointCloudEnabled(false),
      posesEnabled(false)
{
}

View3d::View3d(View3d&& other) : View3d(static_cast<const View3d&>(other)) {}

View3d::~View3d() = default;

// The inputs are added and removed outside the mutex: removing one waits for the deliveries
// under way on it, which may be waiting for the mutex.
void View3d::setPointCloudEnabled(bool enabled)
{
    if (!node)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (enabled == pointCloudEnabled)
            return;
        pointCloudEnabled = enabled;
    }
    if (enabled) {
        createInput<Image>(*node, "image", [this](const std::shared_ptr<Message<Image>>& m) { onImageIn(m); });
        createInput<PointCloud>(*node, "pointcloud",
                                [this](const std::shared_ptr<Message<PointCloud>>& m) { onPointCloudIn(m); });
    } else {
        node->removeInput(node->input("image"));
        node->removeInput(node->input("pointcloud"));
    }
}

void View3d::setPosesEnabled(bool enabled)
{
    if (!node)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (enabled == posesEnabled)
            return;
        posesEnabled = enabled;
    }
    if (enabled) {
        createInput<Poses>(*node, "poses", [this](const std::shared_ptr<Message<Poses>>& m) { onPosesIn(m); });
    } else {
        node->removeInput(node->input("poses"));
    }
}

void View3d::onImageIn(const std::shared_ptr<Message<Image>>& message)
{
    std::lock_guard<std::mutex> lock(mutex);
    image = message;
    update();
}

void View3d::onPointCloudIn(const std::shared_ptr<Message<PointCloud>>& message)
{
    std::lock_guard<std::mutex> lock(mutex);
    pointCloud = message;
    update();
}

void View3d::onPosesIn(const std::shared_ptr<Message<Poses>>& message)
{
    std::lock_guard<std::mutex> lock(mutex);
    poses = message;
    update();
}

void View3d::update()
{
    if (pointCloudEnabled && (!pointCloud || !image))
        return;
    if (posesEnabled && !poses)
        return;
    if (pointCloudEnabled) {
        const PointCloud& cloud = pointCloud->m_data;
        const Image& colors = image->m_data;
        QByteArray vertexBytes = denseBytes(cloud);
        QByteArray colorBytes = denseBytes(colors);
        // One colour for every point, or the renderer would read colours that are not there.
        if (colors.rows() != cloud.rows() || colors.cols() != cloud.cols()) {
            throw std::invalid_argument("Matrix size does not match.");
        }
        pointCloudModel->setData(static_cast<qint32>(cloud.rows() * cloud.cols()), std::move(vertexBytes),
                                 std::move(colorBytes));
        image.reset();
        pointCloud.reset();
    }
    if (posesEnabled) {
        poseModel->setPoses(poses->m_data);
        poses.reset();
    }
}

}  // namespace zb::ui
