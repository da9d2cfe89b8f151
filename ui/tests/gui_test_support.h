#pragma once
// What the GUI tests share: the event loop run on the test's main thread until a condition
// holds, a watchdog that turns a hang into a failed test, and pixels read back from windows.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>

#include "ui/qt_application.h"

namespace zb::ui::testing {

// Ends the process when the test has not finished within the limit, for instance because a
// blocking call into the GUI thread never returns.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(120))
        : m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_condition.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "watchdog: test hung\n");
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_condition.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
    std::thread m_thread;
};

// Runs the kit's event loop (QtApplication::run) until `done` holds or the deadline passes;
// gives whether it held.
inline bool runUntil(const std::function<bool()>& done, int deadlineMs = 30000)
{
    auto& application = QtApplication::instance();
    bool held = done();
    if (held)
        return true;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        held = done();
        if (held || clock.elapsed() > deadlineMs)
            application.stop();
    });
    poll.start(5);
    application.run();
    return held;
}

// The window's pixels as they are drawn now; a null image while the window is not on screen
// yet (grabbing such a window crashes Qt's render loop).
inline QImage grab(QQuickWindow* window)
{
    if (!window->isExposed())
        return QImage();
    return window->grabWindow().convertToFormat(QImage::Format_RGB888);
}

// Serves the GUI thread's events until a grab of the window satisfies `shows` or the deadline
// passes; gives that grab, or the last one (null if the window never came on screen).
inline QImage grabWhen(QQuickWindow* window, const std::function<bool(const QImage&)>& shows,
                       int deadlineMs = 30000)
{
    QImage shown;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < deadlineMs) {
        QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!window->isExposed())
            continue;
        shown = grab(window);
        if (shows(shown))
            break;
    }
    return shown;
}

inline QQuickWindow* onlyWindow()
{
    const auto windows = QGuiApplication::topLevelWindows();
    return windows.size() == 1 ? qobject_cast<QQuickWindow*>(windows.front()) : nullptr;
}

}  // namespace zb::ui::testing
