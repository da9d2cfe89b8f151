#pragma once
// The points of the 3-D view with their colours (QML "PointCloudModel"): 12 bytes a point (x, y,
// z as floats, millimetres) and 3 bytes a colour (red, green, blue).
//
// setData runs on the thread that delivers point clouds while the GUI thread reads: the arrays and
// the count are kept under one mutex, and snapshot gives one consistent set of all three.
#include <mutex>

#include <QByteArray>
#include <QObject>

#include "ui/export.h"

namespace zb::ui {

class ZB_UI_API PointCloudModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray vertexData READ vertexData NOTIFY dataChanged)
    Q_PROPERTY(QByteArray colorData READ colorData NOTIFY dataChanged)
    Q_PROPERTY(int vertexCount READ vertexCount NOTIFY dataChanged)

public:
    explicit PointCloudModel(QObject* parent = nullptr);

    QByteArray vertexData() const;
    QByteArray colorData() const;
    int vertexCount() const;
    void snapshot(int& count, QByteArray& vertices, QByteArray& colors) const;

    // Stores all three, then emits dataChanged on the calling thread.
    void setData(int vertexCount, QByteArray vertexData, QByteArray colorData);

Q_SIGNALS:
    void dataChanged();

private:
    mutable std::mutex mutex;
    QByteArray m_vertexData;
    QByteArray m_colorData;
    qint32 m_vertexCount;
};

}  // namespace zb::ui
