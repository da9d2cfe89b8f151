#pragma once
// One frame on its way from a framework thread to the GUI thread: its own copy of the pixels,
// row after row with no gap, each pixel's channels together (red, green, blue for three).
#include <QByteArray>
#include <QObject>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "ui/export.h"

namespace zb::ui {

class ZB_UI_API Matrix : public QObject {
    Q_OBJECT
public:
    enum Type { UInt8 = 0, UInt16 = 1, Float = 2 };
    Q_ENUM(Type)

    // Copies rows × cols pixels, following the matrix's strides. Throws std::out_of_range
    // "Index exceeds Matrix dimensions." when the offset, or any pixel, lies beyond the buffer.
    explicit Matrix(types::Matrix<uint8, 1> m, QObject* parent = nullptr);
    explicit Matrix(types::Matrix<uint8, 3> m, QObject* parent = nullptr);

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    int channels() const { return m_channels; }
    Type type() const { return m_type; }
    // Shares the bytes; the frame is never changed after it is made.
    QByteArray data() const { return m_data; }

private:
    template <int C>
    void copyPixels(const types::Matrix<uint8, C>& m);

    qint32 m_rows;
    qint32 m_cols;
    qint32 m_channels;
    Type m_type;
    QByteArray m_data;
};

}  // namespace zb::ui
