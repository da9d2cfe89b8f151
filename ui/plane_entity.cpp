/*
 * Builds a line grid as a vertex buffer for Qt 3D. The constructor wires transform, material and
 * renderer together and fills the buffer once; afterwards each setter that sees a change emits its
 * signal, which runs updateGeometry. That rebuilds the complete vertex list from the current
 * bounds and steps and replaces buffer and counts, leaving nothing of the former grid.
 */
#include "ui/plane_entity.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <Qt3DRender/QBuffer>

namespace zb::ui {

using namespace Qt3DRender;

PlaneEntity::PlaneEntity(Qt3DCore::QNode* parent) : Qt3DCore::QEntity(parent)
{
    transform = new Qt3DCore::QTransform();
    addComponent(transform);
    material = new Qt3DExtras::QPhongMaterial(this);
    material->setDiffuse(QColor("#aaaaaa").darker(200));
    material->setShininess(0.0f);
    addComponent(material);
    renderer = new QGeometryRenderer();
    addComponent(renderer);
    // Three floats per vertex, tightly packed: count 0 for now, offset 0, stride 12 bytes.
    positionAttribute = new QAttribute(new Qt3DRender::QBuffer(), QAttribute::defaultPositionAttributeName(),
                                       QAttribute::Float, 3, 0, 0, 12);
    positionAttribute->setAttributeType(QAttribute::VertexAttribute);
    geometry = new QGeometry();
    geometry->addAttribute(positionAttribute);
    renderer->setInstanceCount(1);
    renderer->setFirstInstance(0);
    renderer->setIndexOffset(0);
    renderer->setPrimitiveType(QGeometryRenderer::Lines);
    renderer->setGeometry(geometry);
    renderer->setVertexCount(0);
    // Called directly for the default grid, since no setter has signalled yet; it needs the
    // attribute and renderer created above.
    updateGeometry();
    for (auto signal : {&PlaneEntity::minXChanged, &PlaneEntity::maxXChanged, &PlaneEntity::minYChanged,
                        &PlaneEntity::maxYChanged, &PlaneEntity::stepXChanged, &PlaneEntity::stepYChanged}) {
        connect(this, signal, this, &PlaneEntity::updateGeometry);
    }
}

PlaneEntity::~PlaneEntity()
{
    // A renderer that has a parent is deleted by that parent, so only a parentless one is
    // scheduled here.
    if (!renderer->parent())
        renderer->deleteLater();
}

bool PlaneEntity::store(float& field, float v)
{
    if (v == field)
        return false;  // false for NaN on either side
    field = v;
    return true;
}

void PlaneEntity::setMinX(float v)
{
    if (store(m_minX, v))
        Q_EMIT minXChanged();
}
void PlaneEntity::setMaxX(float v)
{
    if (store(m_maxX, v))
        Q_EMIT maxXChanged();
}
void PlaneEntity::setMinY(float v)
{
    if (store(m_minY, v))
        Q_EMIT minYChanged();
}
void PlaneEntity::setMaxY(float v)
{
    if (store(m_maxY, v))
        Q_EMIT maxYChanged();
}
void PlaneEntity::setStepX(float v)
{
    if (store(m_stepX, v))
        Q_EMIT stepXChanged();
}
void PlaneEntity::setStepY(float v)
{
    if (store(m_stepY, v))
        Q_EMIT stepYChanged();
}

namespace {

constexpr std::int64_t kVertexBytes = 3 * sizeof(float);
// The most bytes a Qt byte array holds: its size, a terminating zero and its header within an int.
constexpr std::int64_t kMaxBufferBytes =
    std::numeric_limits<int>::max() - static_cast<std::int64_t>(sizeof(QArrayData)) - 1;

// Whether the grid lines from lo to hi every step can be counted: a positive step, finite
// bounds, and indices and counts inside 32 bits.
bool drawable(float lo, float hi, float step)
{
    // Written as a negated comparison so that a NaN step is refused too.
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi))
        return false;
    const double i0 = std::ceil(lo / step);
    const double i1 = std::floor(hi / step);
    // About 268 million, far enough inside 32 bits that the later casts to int32 are defined and
    // the loop counters cannot overflow.
    const double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max()) / 8;
    return std::fabs(i0) < limit && std::fabs(i1) < limit && i1 - i0 < limit;
}

}  // namespace

void PlaneEntity::updateGeometry()
{
    constexpr float eps = 1.1920929e-7f;
    float x0 = m_minX, x1 = m_maxX, y0 = m_minY, y1 = m_maxY;
    // Only the local copies are swapped: bounds given in reverse draw the same grid, while the
    // properties keep the values that were set.
    if (m_minX > m_maxX)
        std::swap(x0, x1);
    if (m_minY > m_maxY)
        std::swap(y0, y1);

    std::vector<float> vertices;
    auto build = [&] {
        if (!drawable(x0, x1, m_stepX) || !drawable(y0, y1, m_stepY))
            return;
        // Indices of the first and last multiples inside the bounds: -5000 to 5000 by 500 gives
        // -10 to 10. When no multiple lies inside, as for 100 to 400 by 500, i0 is 1 and i1 is 0,
        // so the loop draws nothing and the two border lines remain.
        const auto i0 = static_cast<std::int32_t>(std::ceil(x0 / m_stepX));
        const auto i1 = static_cast<std::int32_t>(std::floor(x1 / m_stepX));
        const auto j0 = static_cast<std::int32_t>(std::ceil(y0 / m_stepY));
        const auto j1 = static_cast<std::int32_t>(std::floor(y1 / m_stepY));
        const bool bx0 = std::fabs(std::fmod(x0, m_stepX)) > eps;
        const bool bx1 = std::fabs(std::fmod(x1, m_stepX)) > eps;
        const bool by0 = std::fabs(std::fmod(y0, m_stepY)) > eps;
        // Counts two vertices per line. Each axis has i1 - i0 + 1 grid lines, and the final 4
        // covers the two extra ones. The default grid gives 2 × (20 + 20) + 4 = 84 vertices, or 42
        // lines.
        const bool by1 = std::fabs(std::fmod(y1, m_stepY)) > eps;
        const std::int64_t n =
            2 * (std::int64_t(bx0) + bx1 + by0 + by1 + (std::int64_t(i1) - i0) + (std::int64_t(j1) - j0)) + 4;
        // A buffer beyond what a byte array holds would reach the renderer as a few bytes, with
        // the full count beside them.
        if (n * kVertexBytes > kMaxBufferBytes)
            return;
        vertices.reserve(static_cast<std::size_t>(n) * 3);
        auto line = [&](float ax, float ay, float bx, float by) {
            vertices.insert(vertices.end(), {ax, ay, 0.0f, bx, by, 0.0f});
        };
        if (bx0)
            line(x0, y0, x0, y1);
        // Each coordinate is multiplied out from its index, so rounding errors do not add up
        // across the grid.
        for (std::int32_t i = i0; i <= i1; ++i)
            line(i * m_stepX, y0, i * m_stepX, y1);
        if (bx1)
            line(x1, y0, x1, y1);
        if (by0)
            line(x0, y0, x1, y0);
        for (std::int32_t j = j0; j <= j1; ++j)
            line(x0, j * m_stepY, x1, j * m_stepY);
        if (by1)
            line(x0, y1, x1, y1);
    };
    // An early return inside build leaves the list empty, and the code below still runs, so the
    // old grid is cleared.
    build();
    const int count = static_cast<int>(vertices.size() / 3);
    positionAttribute->buffer()->setData(
        QByteArray(reinterpret_cast<const char*>(vertices.data()), static_cast<int>(vertices.size() * sizeof(float))));
    // Both counts follow the data just stored, so the renderer is not told to draw more vertices
    // than the buffer holds.
    positionAttribute->setCount(static_cast<uint>(count));
    renderer->setVertexCount(count);
}

}  // namespace zb::ui
