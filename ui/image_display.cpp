/*
 * Hands the latest frame from the delivering thread to the painter. setData swaps the pointer
 * under the mutex, refits when the image size changes, then signals; dataChanged leads to
 * updateMe, which requests a repaint, and paint copies what it needs under the same mutex.
 * Resizing the item also recomputes the fit. Signals go out only once the mutex is released.
 */
#include "ui/image_display.h"

#include <QImage>
#include <QPainter>

namespace zb::ui {

ImageDisplay::ImageDisplay(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // A frame set on another thread queues updateMe, so update() runs on the item's own thread, as
    // Qt Quick requires.
    connect(this, &ImageDisplay::dataChanged, this, &ImageDisplay::updateMe, Qt::AutoConnection);
}

Matrix* ImageDisplay::data() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return frame;
}

void ImageDisplay::setData(Matrix* m)
{
    bool fitChanged = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (m == frame)
            return;
        frame = m;
        const std::uint64_t width = m ? static_cast<std::uint64_t>(m->cols()) : 0;
        const std::uint64_t height = m ? static_cast<std::uint64_t>(m->rows()) : 0;
        if (width != imageWidth || height != imageHeight) {
            imageWidth = width;
            imageHeight = height;
            computeFit();
            fitChanged = true;
        }
    }
    // Emitted with the mutex released: a directly connected handler may call scaleX() or data(),
    // which lock the same non-recursive mutex and would deadlock.
    if (fitChanged)
        emitFitChanged();
    Q_EMIT dataChanged();
}

float ImageDisplay::offsetX() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return m_offsetX;
}

float ImageDisplay::offsetY() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return m_offsetY;
}

float ImageDisplay::scaleX() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return m_scaleX;
}

float ImageDisplay::scaleY() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return m_scaleY;
}

QPointF ImageDisplay::mapToImage(QPointF ptItem) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Inverse of mapFromImage: with scale 2 and offsets (0, 100), item point (300, 300) gives
    // image point (150, 100).
    return QPointF((ptItem.x() - m_offsetX) / m_scaleX, (ptItem.y() - m_offsetY) / m_scaleY);
}

QPointF ImageDisplay::mapFromImage(QPointF ptImg) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return QPointF(m_scaleX * ptImg.x() + m_offsetX, m_scaleY * ptImg.y() + m_offsetY);
}

void ImageDisplay::updateMe()
{
    update();
}

void ImageDisplay::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        itemWidth = static_cast<int>(newGeometry.width());
        itemHeight = static_cast<int>(newGeometry.height());
        computeFit();
    }
    emitFitChanged();
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
}

// The smaller ratio wins, so the whole image fits. An 800 × 600 item and a 400 × 200 image give
// ratios 2 and 3: both scales become 2 and offsetY is (600 - 400) / 2 = 100. An image with no rows
// or columns ends with both scales 0, which paint refuses.
void ImageDisplay::computeFit()
{
    const float w = static_cast<float>(itemWidth);
    const float h = static_cast<float>(itemHeight);
    m_scaleX = imageWidth == 0 ? 0.0f : w / static_cast<float>(imageWidth);
    m_scaleY = imageHeight == 0 ? 0.0f : h / static_cast<float>(imageHeight);
    m_offsetX = 0.0f;
    m_offsetY = 0.0f;
    if (m_scaleY > m_scaleX) {
        m_scaleY = m_scaleX;
        m_offsetY = (h - m_scaleX * static_cast<float>(imageHeight)) * 0.5f;
    } else {
        m_scaleX = m_scaleY;
        m_offsetX = (w - m_scaleY * static_cast<float>(imageWidth)) * 0.5f;
    }
}

void ImageDisplay::emitFitChanged()
{
    Q_EMIT scaleXChanged();
    Q_EMIT scaleYChanged();
    Q_EMIT offsetXChanged();
    Q_EMIT offsetYChanged();
}

void ImageDisplay::paint(QPainter* painter)
{
    QByteArray bytes;
    int rows = 0;
    int cols = 0;
    int channels = 0;
    float sx = 0.0f;
    float sy = 0.0f;
    float ox = 0.0f;
    float oy = 0.0f;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!frame)
            return;
        bytes = frame->data();
        rows = frame->rows();
        cols = frame->cols();
        channels = frame->channels();
        sx = m_scaleX;
        sy = m_scaleY;
        ox = m_offsetX;
        oy = m_offsetY;
    }
    if (rows <= 0 || cols <= 0 || !(sx > 0.0f) || !(sy > 0.0f))
        return;
    const QImage::Format format = channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    const qint64 bytesPerLine = static_cast<qint64>(cols) * channels;
    // Checked before wrapping, because QImage reads the raw pointer without knowing how many bytes
    // lie behind it.
    if ((channels != 1 && channels != 3) || bytes.size() < bytesPerLine * rows)
        return;
    // Rows are exactly cols × channels bytes apart, whatever the width: no padding to 4 bytes.
    const QImage image(reinterpret_cast<const uchar*>(bytes.constData()), cols, rows, static_cast<int>(bytesPerLine),
                       format);
    if (image.isNull())
        return;
    painter->scale(sx, sy);
    // The translation acts in units already scaled, hence the division: offset 100 at scale 2
    // becomes 50 image pixels.
    painter->translate(ox / sx, oy / sy);
    painter->drawImage(0, 0, image);
}

}  // namespace zb::ui
