#pragma once
// One window: a QQuickView that shows a QML file. The slots may be called from any thread; off
// the window's (GUI) thread they block until the GUI thread has carried them out.
//
// The view is neither deleted with this object nor closed by the library: a window stays open
// until the process ends. This object is the view's Qt child.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

class QQuickView;

namespace zb::ui {

class QtWindow : public QObject {
    Q_OBJECT
public:
    // On return the view holds the instantiated root object of the QML file.
    explicit QtWindow(QUrl url);

    QQuickView* view() const { return m_view; }

public Q_SLOTS:
    void setTitle(QString title);
    void setContextProperty(QString name, QVariant value);
    void setContextPropertyObject(QString name, QObject* object);

private:
    QQuickView* m_view;
};

}  // namespace zb::ui
