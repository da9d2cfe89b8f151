#pragma once
// Qt 3D entity (QML "Plane") that draws a grid of lines in its own plane z = 0: lines at every
// multiple of a step inside the bounds, and a border line where a bound is no such multiple.
// Defaults: -5000 to 5000 both ways, a line every 500.
//
// A change of a bound or step rebuilds the grid. Values the grid cannot be drawn from (a step
// that is not a positive number, a bound that is not finite, more vertices than a Qt byte array
// holds at 12 bytes each) give an empty grid instead of an unbounded or undefined one.
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QGeometry>
#include <Qt3DRender/QGeometryRenderer>

#include "ui/export.h"

namespace zb::ui {

class ZB_UI_API PlaneEntity : public Qt3DCore::QEntity {
    Q_OBJECT
    Q_PROPERTY(float minX READ minX WRITE setMinX NOTIFY minXChanged)
    Q_PROPERTY(float maxX READ maxX WRITE setMaxX NOTIFY maxXChanged)
    Q_PROPERTY(float minY READ minY WRITE setMinY NOTIFY minYChanged)
    Q_PROPERTY(float maxY READ maxY WRITE setMaxY NOTIFY maxYChanged)
    Q_PROPERTY(float stepX READ stepX WRITE setStepX NOTIFY stepXChanged)
    Q_PROPERTY(float stepY READ stepY WRITE setStepY NOTIFY stepYChanged)

public:
    explicit PlaneEntity(Qt3DCore::QNode* parent = nullptr);
    ~PlaneEntity() override;

    float minX() const { return m_minX; }
    float maxX() const { return m_maxX; }
    float minY() const { return m_minY; }
    float maxY() const { return m_maxY; }
    float stepX() const { return m_stepX; }
    float stepY() const { return m_stepY; }

    // Each stores and notifies only on a change (NaN, stored or new, always counts as one).
    void setMinX(float v);
    void setMaxX(float v);
    void setMinY(float v);
    void setMaxY(float v);
    void setStepX(float v);
    void setStepY(float v);

Q_SIGNALS:
    void minXChanged();
    void maxXChanged();
    void minYChanged();
    void maxYChanged();
    void stepXChanged();
    void stepYChanged();

private Q_SLOTS:
    void updateGeometry();

private:
    bool store(float& field, float v);

    float m_minX = -5000.0f;
    float m_maxX = 5000.0f;
    float m_minY = -5000.0f;
    float m_maxY = 5000.0f;
    float m_stepX = 500.0f;
    float m_stepY = 500.0f;
    Qt3DCore::QTransform* transform;
    Qt3DExtras::QPhongMaterial* material;
    Qt3DRender::QGeometryRenderer* renderer;
    Qt3DRender::QGeometry* geometry;
    Qt3DRender::QAttribute* positionAttribute;
};

}  // namespace zb::ui
