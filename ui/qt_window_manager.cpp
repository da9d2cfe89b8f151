/*
 * Creates a window and shows it on the manager's own thread. A call from another thread re-enters
 * createWindow there through the meta-object system and waits, so the returned pointer is filled
 * in before it is read.
 */
#include "ui/qt_window_manager.h"

#include <QMetaObject>
#include <QQuickView>
#include <QThread>

#include "ui/qt_window.h"

namespace zb::ui {

QtWindow* QtWindowManager::createWindow(QUrl path)
{
    if (QThread::currentThread() != thread()) {
        QtWindow* window = nullptr;
        QMetaObject::invokeMethod(this, "createWindow", Qt::BlockingQueuedConnection, Q_RETURN_ARG(QtWindow*, window),
                                  Q_ARG(QUrl, path));
        return window;
    }
    auto* window = new QtWindow(path);
    window->view()->setResizeMode(QQuickView::SizeRootObjectToView);
    window->view()->show();
    return window;
}

}  // namespace zb::ui
