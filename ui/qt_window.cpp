#include "ui/qt_window.h"

#include <QMetaObject>
#include <QQmlContext>
#include <QQuickView>
#include <QThread>

namespace zb::ui {

QtWindow::QtWindow(QUrl url) : QObject(nullptr), m_view(new QQuickView(url))
{
    // Neither is ever deleted by the library; as the view's child this object (and what the nodes
    // put under it) stays reachable through the view, and goes with it at the process's end.
    setParent(m_view);
}

void QtWindow::setTitle(QString title)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "setTitle", Qt::BlockingQueuedConnection, Q_ARG(QString, title));
        return;
    }
    m_view->setTitle(title);
}

void QtWindow::setContextProperty(QString name, QVariant value)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "setContextProperty", Qt::BlockingQueuedConnection, Q_ARG(QString, name),
                                  Q_ARG(QVariant, value));
        return;
    }
    m_view->rootContext()->setContextProperty(name, value);
}

void QtWindow::setContextPropertyObject(QString name, QObject* object)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "setContextPropertyObject", Qt::BlockingQueuedConnection, Q_ARG(QString, name),
                                  Q_ARG(QObject*, object));
        return;
    }
    m_view->rootContext()->setContextProperty(name, object);
}

}  // namespace zb::ui
