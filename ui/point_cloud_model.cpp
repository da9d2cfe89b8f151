/*
 * Holds one point cloud, which setData replaces as a whole and the getters or snapshot copy out.
 * Separate getter calls may straddle a setData, so a reader that needs matching arrays uses
 * snapshot.
 */
#include "ui/point_cloud_model.h"

namespace zb::ui {

PointCloudModel::PointCloudModel(QObject* parent) : QObject(parent), m_vertexCount(0) {}

QByteArray PointCloudModel::vertexData() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return m_vertexData;
}

QByteArray PointCloudModel::colorData() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return m_colorData;
}

int PointCloudModel::vertexCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return m_vertexCount;
}

void PointCloudModel::snapshot(int& count, QByteArray& vertices, QByteArray& colors) const
{
    std::lock_guard<std::mutex> lock(mutex);
    count = m_vertexCount;
    vertices = m_vertexData;
    colors = m_colorData;
}

void PointCloudModel::setData(int vertexCount, QByteArray vertexData, QByteArray colorData)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_vertexCount = vertexCount;
        m_vertexData = std::move(vertexData);
        m_colorData = std::move(colorData);
    }
    // Emitted after the lock is released: a directly connected slot that calls snapshot would
    // otherwise lock the same non-recursive mutex again and hang.
    Q_EMIT dataChanged();
}

}  // namespace zb::ui
