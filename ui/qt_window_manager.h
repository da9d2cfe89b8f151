#pragma once
// Makes windows on the GUI thread, on behalf of any thread.
#include <QObject>
#include <QUrl>

namespace zb::ui {

class QtWindow;

class QtWindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    // A shown window with the QML file at path, sized to its view. Called off the manager's
    // thread, it blocks until that thread's event loop has run it.
    QtWindow* createWindow(QUrl path);
};

}  // namespace zb::ui
