#pragma once
// The process's Qt application and the way to its windows.
//
// The GUI thread is the thread that first calls instance() (the display nodes and the 3-D view
// call it from their constructors). The host runs the Qt event loop there with run() until stop().
// createWindow may be called from any thread: on the GUI thread it acts at once, also before
// run(); on any other thread it blocks until the GUI thread's event loop has made the window, so
// it must not be called from a thread that the GUI thread is waiting for.
//
// Windows are never closed or deleted by the library; they live until the process ends. The
// library creates the process's only Qt application object, which lives until the process
// ends: a host must not create another.
#include <string>

#include "ui/export.h"

class QGuiApplication;

namespace zb::ui {

class QtWindow;
class QtWindowManager;

// URI of the QML module that holds the library's types, version 1.0.
constexpr const char* kQmlModuleUri = "Zembrix";

class ZB_UI_API QtApplication {
public:
    static QtApplication& instance();

    QtApplication(const QtApplication&) = delete;
    QtApplication& operator=(const QtApplication&) = delete;

    // Shows the QML file at url (for example "qrc:/2d/ImageDisplay.qml") in a new window.
    QtWindow* createWindow(std::string url);

    // Runs the Qt event loop on the calling thread, which must be the GUI thread, until stop().
    void run();
    // Ends the event loop; may be called from any thread.
    void stop();

private:
    QtApplication();
    ~QtApplication();
    void closeWindows();

    QGuiApplication* app;
    QtWindowManager* windowManager;
};

}  // namespace zb::ui
