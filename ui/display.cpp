#include "ui/display.h"

#include <QPointer>
#include <QQuickView>
#include <QString>
#include <QThread>
#include <stdexcept>

#include "framework/input.h"
#include "framework/node.h"
#include "ui/image_display.h"
#include "ui/matrix.h"
#include "ui/qt_application.h"
#include "ui/qt_window.h"

namespace zb::ui {

template <typename T>
Display<T>::Display(NodeBase& node) : window(nullptr), item(nullptr), matrix(nullptr)
{
    createInput<T>(node, "image", [this](const std::shared_ptr<Message<T>>& m) { onImageIn(m); });
    window = QtApplication::instance().createWindow("qrc:/2d/ImageDisplay.qml");
    item = qobject_cast<ImageDisplay*>(window->view()->rootObject());
}

// Sharing the other's frame would have both bodies schedule its deletion.
template <typename T>
Display<T>::Display(const Display&) : window(nullptr), item(nullptr), matrix(nullptr)
{
}

template <typename T>
Display<T>::Display(Display&&) : window(nullptr), item(nullptr), matrix(nullptr)
{
}

template <typename T>
Display<T>& Display<T>::operator=(const Display&)
{
    return *this;
}

template <typename T>
Display<T>& Display<T>::operator=(Display&&)
{
    return *this;
}

template <typename T>
void Display<T>::setWindowName(const std::string& name)
{
    if (window)
        window->setTitle(QString::fromStdString(name));
}

template <typename T>
void Display<T>::onImageIn(const std::shared_ptr<Message<T>>& message)
{
    if (!item)
        throw std::logic_error("Display window has no ImageDisplay item");
    // The copy is made before the lock: concurrent deliveries only queue for the hand-over.
    auto* frame = new Matrix(message->m_data);
    std::lock_guard<std::mutex> lock(handOver);
    Matrix* previous = matrix;
    matrix = frame;
    frame->moveToThread(item->thread());
    // The item's list of children belongs to the GUI thread, where earlier frames are being
    // deleted: the new frame is adopted there.
    if (QThread::currentThread() == item->thread()) {
        frame->setParent(item);
    } else {
        QPointer<Matrix> guard(frame);
        ImageDisplay* parent = item;
        QMetaObject::invokeMethod(
            item,
            [guard, parent] {
                if (guard)
                    guard->setParent(parent);
            },
            Qt::QueuedConnection);
    }
    item->setData(frame);
    if (previous)
        previous->deleteLater();
}

template class Display<types::Matrix<uint8, 3>>;
template class Display<types::Matrix<uint8, 1>>;

}  // namespace zb::ui
