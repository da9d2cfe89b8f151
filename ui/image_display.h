#pragma once
// Qt Quick item (QML "ImageDisplay") that paints its latest frame scaled by one factor to fit the
// item and centred along the other axis, and maps points between item and image coordinates.
//
// setData is called on the thread that delivers frames, while the GUI side paints and maps
// points: the frame pointer, the sizes, the fit and the item size used by the fit are kept under
// one mutex, and a paint takes a copy of the frame's bytes (shared, not duplicated) with the fit
// that belongs to it, so it never mixes two frames nor outlives the bytes it draws. The fit
// notifications and dataChanged are emitted on the calling thread; the repaint runs queued on
// the item's thread.
#include <cstdint>
#include <mutex>

#include <QPointF>
#include <QQuickPaintedItem>

#include "ui/export.h"
#include "ui/matrix.h"

namespace zb::ui {

class ZB_UI_API ImageDisplay : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(zb::ui::Matrix* data READ data WRITE setData NOTIFY dataChanged)
    Q_PROPERTY(float offsetX READ offsetX NOTIFY offsetXChanged)
    Q_PROPERTY(float offsetY READ offsetY NOTIFY offsetYChanged)
    Q_PROPERTY(float scaleX READ scaleX NOTIFY scaleXChanged)
    Q_PROPERTY(float scaleY READ scaleY NOTIFY scaleYChanged)

public:
    explicit ImageDisplay(QQuickItem* parent = nullptr);

    Matrix* data() const;
    void setData(Matrix* m);

    float offsetX() const;
    float offsetY() const;
    float scaleX() const;
    float scaleY() const;

    Q_INVOKABLE QPointF mapToImage(QPointF ptItem) const;
    Q_INVOKABLE QPointF mapFromImage(QPointF ptImg) const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void dataChanged();
    void offsetXChanged();
    void offsetYChanged();
    void scaleXChanged();
    void scaleYChanged();

protected:
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private Q_SLOTS:
    void updateMe();

private:
    // Under `mutex`.
    void computeFit();
    void emitFitChanged();

    mutable std::mutex mutex;
    Matrix* frame = nullptr;
    std::uint64_t imageWidth = 0;
    std::uint64_t imageHeight = 0;
    float m_scaleX = 0.0f;
    float m_scaleY = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    // The item's size, truncated, as the GUI thread last set it; read by fits on other threads.
    int itemWidth = 0;
    int itemHeight = 0;
};

}  // namespace zb::ui
