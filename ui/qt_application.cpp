#include "ui/qt_application.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QWindow>
#include <QQuickWindow>
#include <QtQml>

#include "ui/image_display.h"
#include "ui/joint.h"
#include "ui/plane_entity.h"
#include "ui/point_cloud_entity.h"
#include "ui/point_cloud_model.h"
#include "ui/pose_model.h"
#include "ui/qt_window.h"
#include "ui/qt_window_manager.h"

namespace zb::ui {

namespace {
// Qt keeps a reference to the argument count for the application's whole life.
int argumentCount = 0;
}  // namespace

QtApplication& QtApplication::instance()
{
    static QtApplication application;
    return application;
}

QtApplication::QtApplication()
    : app(new QGuiApplication(argumentCount, nullptr)), windowManager(new QtWindowManager(app))
{
    qmlRegisterType<Joint>(kQmlModuleUri, 1, 0, "Joint");
    qmlRegisterType<PoseModel>(kQmlModuleUri, 1, 0, "PoseModel");
    qmlRegisterType<PlaneEntity>(kQmlModuleUri, 1, 0, "Plane");
    qmlRegisterType<PointCloudModel>(kQmlModuleUri, 1, 0, "PointCloudModel");
    qmlRegisterType<PointCloudEntity>(kQmlModuleUri, 1, 0, "PointCloud");
    qmlRegisterType<ImageDisplay>(kQmlModuleUri, 1, 0, "ImageDisplay");
}

// The library never closes a window, so at the end of the process they are all still open,
// each with a render thread that uses Qt's own process-wide objects. Those are destroyed at exit
// in the reverse order of their creation, most of them after this singleton was made, so
// deleting windows or the application from the singleton's destructor runs over destroyed Qt
// state and crashes. The windows are therefore deleted from an exit handler that run()
// registers once the event loop has run, that is after the Qt state they need exists; that
// stops their render threads in order and takes the objects under each window along. The
// application object itself is left to the end of the process: deleting it unloads the GL
// driver under whatever the driver still holds, and nothing runs after it anyway. A process
// that never ran the loop, or that ends on another thread than the GUI thread, leaves the
// windows too, still reachable from Qt's window list.
QtApplication::~QtApplication() = default;

void QtApplication::closeWindows()
{
    if (!app || QThread::currentThread() != app->thread())
        return;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows)
        delete window;
}

QtWindow* QtApplication::createWindow(std::string url)
{
    const QUrl qurl(QString::fromStdString(url), QUrl::TolerantMode);
    return windowManager->createWindow(qurl);
}

void QtApplication::run()
{
    app->exec();
    // A window's render thread may still be working on the last frame the loop asked for (Qt 3D
    // scenes in particular go on building their entities there). A grab is a round trip to that
    // thread, so once it returns the thread is idle, and the host may end the process at once.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick != nullptr && quick->isExposed())
            quick->grabWindow();
    }
    static const bool exitHandlerRegistered = (std::atexit([] { instance().closeWindows(); }) == 0);
    (void)exitHandlerRegistered;
}

void QtApplication::stop()
{
    // quit() touches the GUI thread's event loops, so from elsewhere it is posted to that thread.
    if (QThread::currentThread() == app->thread()) {
        QCoreApplication::quit();
    } else {
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

}  // namespace zb::ui
