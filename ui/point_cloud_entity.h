#pragma once
// Qt 3D entity (QML "PointCloud") that draws the points of a PointCloudModel, each in its own
// colour, with the point-cloud shaders compiled into the library. Lives on the GUI thread; the
// model's changes arrive there queued and are copied into the entity's buffers.
#include <QPointer>
#include <Qt3DCore/QEntity>
#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QGeometry>
#include <Qt3DRender/QGeometryRenderer>

#include "ui/export.h"
#include "ui/point_cloud_model.h"

namespace zb::ui {

class ZB_UI_API PointCloudEntity : public Qt3DCore::QEntity {
    Q_OBJECT
    Q_PROPERTY(zb::ui::PointCloudModel* pointCloud READ pointCloud WRITE setPointCloud NOTIFY pointCloudChanged)

public:
    explicit PointCloudEntity(Qt3DCore::QNode* parent = nullptr);
    ~PointCloudEntity() override;

    PointCloudModel* pointCloud() const { return model; }
    void setPointCloud(PointCloudModel* m);

Q_SIGNALS:
    void pointCloudChanged();

private Q_SLOTS:
    void updateGeometry();

private:
    // Guarded: a model set from QML may go away before the entity.
    QPointer<PointCloudModel> model;
    Qt3DRender::QGeometryRenderer* renderer;
    Qt3DRender::QGeometry* geometry;
    Qt3DRender::QAttribute* positionAttribute;
    Qt3DRender::QAttribute* colorAttribute;
};

}  // namespace zb::ui
