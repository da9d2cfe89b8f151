/*
 * Builds a Qt 3D entity from a material and a points renderer and fills it from a PointCloudModel.
 * The constructor puts a position and a colour attribute into one geometry whose vertex count
 * starts at zero. setPointCloud swaps the observed model and refreshes at once; after that a
 * dataChanged from the model leads to updateGeometry, which copies one snapshot into the two
 * buffers and sets matching counts.
 */
#include "ui/point_cloud_entity.h"

#include <algorithm>

#include <QUrl>
#include <Qt3DRender/QBuffer>
#include <Qt3DRender/QEffect>
#include <Qt3DRender/QFilterKey>
#include <Qt3DRender/QGraphicsApiFilter>
#include <Qt3DRender/QMaterial>
#include <Qt3DRender/QRenderPass>
#include <Qt3DRender/QShaderProgram>
#include <Qt3DRender/QTechnique>

namespace zb::ui {

namespace {

using namespace Qt3DRender;

struct TechniqueSpec {
    QGraphicsApiFilter::Api api;
    QGraphicsApiFilter::OpenGLProfile profile;
    int major, minor;
    const char* directory;
};

// Puts one technique per OpenGL flavour into a single effect; Qt 3D then uses the one whose API
// filter fits the running context.
QMaterial* pointCloudMaterial(Qt3DCore::QNode* owner)
{
    auto* material = new QMaterial();
    auto* effect = new QEffect();
    // The three techniques share this key, by which a forward-rendering frame graph selects them.
    // Its parent is owner, so addFilterKey does not hand it to the first technique, and it lives
    // as long as the entity.
    auto* filterKey = new QFilterKey(owner);
    filterKey->setName(QStringLiteral("renderingStyle"));
    filterKey->setValue(QStringLiteral("forward"));
    const TechniqueSpec specs[] = {
        {QGraphicsApiFilter::OpenGL, QGraphicsApiFilter::CoreProfile, 3, 1, "gl3"},
        {QGraphicsApiFilter::OpenGL, QGraphicsApiFilter::NoProfile, 2, 0, "gl2"},
        {QGraphicsApiFilter::OpenGLES, QGraphicsApiFilter::NoProfile, 2, 0, "es2"},
    };
    for (const auto& spec : specs) {
        auto* technique = new QTechnique();
        technique->graphicsApiFilter()->setApi(spec.api);
        technique->graphicsApiFilter()->setProfile(spec.profile);
        technique->graphicsApiFilter()->setMajorVersion(spec.major);
        technique->graphicsApiFilter()->setMinorVersion(spec.minor);
        technique->addFilterKey(filterKey);
        // For the first spec this gives qrc:/shaders/gl3/pointcloudcolor, to which .vert and .frag
        // are added.
        const QString base = QStringLiteral("qrc:/shaders/%1/pointcloudcolor").arg(QLatin1String(spec.directory));
        auto* program = new QShaderProgram();
        program->setVertexShaderCode(QShaderProgram::loadSource(QUrl(base + QStringLiteral(".vert"))));
        program->setFragmentShaderCode(QShaderProgram::loadSource(QUrl(base + QStringLiteral(".frag"))));
        auto* pass = new QRenderPass();
        pass->setShaderProgram(program);
        technique->addRenderPass(pass);
        effect->addTechnique(technique);
    }
    material->setEffect(effect);
    return material;
}

}  // namespace

PointCloudEntity::PointCloudEntity(Qt3DCore::QNode* parent) : Qt3DCore::QEntity(parent)
{
    addComponent(pointCloudMaterial(this));
    renderer = new QGeometryRenderer();
    addComponent(renderer);
    // Three floats of 4 bytes make the stride of 12; a colour is three packed bytes, hence the
    // stride of 3 below. updateGeometry divides by the same numbers.
    positionAttribute = new QAttribute(new Qt3DRender::QBuffer(), QAttribute::defaultPositionAttributeName(),
                                       QAttribute::Float, 3, 0, 0, 12);
    positionAttribute->setAttributeType(QAttribute::VertexAttribute);
    colorAttribute = new QAttribute(new Qt3DRender::QBuffer(), QAttribute::defaultColorAttributeName(),
                                    QAttribute::UnsignedByte, 3, 0, 0, 3);
    colorAttribute->setAttributeType(QAttribute::VertexAttribute);
    geometry = new QGeometry();
    geometry->addAttribute(positionAttribute);
    geometry->addAttribute(colorAttribute);
    renderer->setInstanceCount(1);
    renderer->setFirstInstance(0);
    renderer->setIndexOffset(0);
    renderer->setPrimitiveType(QGeometryRenderer::Points);
    renderer->setGeometry(geometry);
    renderer->setVertexCount(0);
}

PointCloudEntity::~PointCloudEntity()
{
    // addComponent adopts a component that has no parent, so the renderer normally goes with the
    // entity as its child; this covers one that has been detached since.
    if (!renderer->parent())
        renderer->deleteLater();
}

void PointCloudEntity::setPointCloud(PointCloudModel* m)
{
    if (m == model)
        return;
    if (model)
        disconnect(model, &PointCloudModel::dataChanged, this, &PointCloudEntity::updateGeometry);
    model = m;
    // A signal emitted on another thread is queued to the entity's thread. By the time it is
    // served the model may have moved on, and updateGeometry then takes the newer snapshot.
    if (model)
        connect(model, &PointCloudModel::dataChanged, this, &PointCloudEntity::updateGeometry, Qt::AutoConnection);
    // Shows what the model already holds without waiting for its next change; with a null model it
    // empties the buffers.
    updateGeometry();
    Q_EMIT pointCloudChanged();
}

void PointCloudEntity::updateGeometry()
{
    int count = 0;
    QByteArray vertices;
    QByteArray colors;
    if (model)
        model->snapshot(count, vertices, colors);
    // The renderer must read no more positions or colours than there are bytes for.
    count = std::max(0, std::min({count, vertices.size() / 12, colors.size() / 3}));
    // Example: a count of 10 with 96 position bytes and 30 colour bytes gives the limits 10, 8 and
    // 10, so 8 points are drawn. A negative count ends as 0.
    positionAttribute->buffer()->setData(vertices);
    positionAttribute->setCount(static_cast<uint>(count));
    colorAttribute->buffer()->setData(colors);
    colorAttribute->setCount(static_cast<uint>(count));
    renderer->setVertexCount(count);
}

}  // namespace zb::ui
