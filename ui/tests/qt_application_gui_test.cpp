// The Qt application singleton, its windows and its event loop, driven from the test's main
// thread (the GUI thread) and from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickView>
#include <QThread>

#include "ui/image_display.h"
#include "ui/qt_application.h"
#include "ui/qt_window.h"
#include "ui/tests/gui_test_support.h"

namespace {

using zb::ui::QtApplication;
using zb::ui::testing::grab;
using zb::ui::testing::runUntil;
using zb::ui::testing::Watchdog;

// The window is visible as soon as createWindow returns, but it is exposed only after events have
// been served. The grab has to wait for that, since grab gives a null image before it.
TEST(QtApplicationTest, WindowMadeOnTheGuiThreadBeforeRunIsShownAtOnceAndDrawnByTheLoop)
{
    Watchdog watchdog;
    auto* window = QtApplication::instance().createWindow("qrc:/2d/ImageDisplay.qml");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->view()->isVisible());
    EXPECT_EQ(window->thread(), QThread::currentThread());
    EXPECT_NE(qobject_cast<zb::ui::ImageDisplay*>(window->view()->rootObject()), nullptr);
    EXPECT_EQ(window->view()->resizeMode(), QQuickView::SizeRootObjectToView);
    ASSERT_TRUE(runUntil([&] { return window->view()->isExposed(); }));
    EXPECT_EQ(grab(window->view()).size(), QSize(640, 480));
}

// The worker's createWindow can return only once this thread is inside run, so run must come
// before join; the other way round both threads would wait for each other.
TEST(QtApplicationTest, CallsFromAnotherThreadWaitForTheGuiThreadsLoop)
{
    Watchdog watchdog;
    auto& application = QtApplication::instance();
    std::atomic<bool> running{false};
    std::atomic<bool> sawLoopRunning{false};
    std::atomic<zb::ui::QtWindow*> made{nullptr};
    QObject value;
    std::thread caller([&] {
        auto* window = application.createWindow("qrc:/2d/ImageDisplay.qml");
        // Sampled right after createWindow returns. The flag is set just before run, so true shows
        // that the call did not return earlier.
        sawLoopRunning = running.load();
        window->setTitle(QStringLiteral("from a worker"));
        window->setContextProperty(QStringLiteral("answer"), QVariant(42));
        window->setContextPropertyObject(QStringLiteral("thing"), &value);
        made = window;
        // Must be the worker's last call: once the loop has ended, nothing would serve a further
        // call that waits for it.
        application.stop();
    });
    running = true;
    application.run();  // ends with the worker's stop()
    caller.join();
    zb::ui::QtWindow* window = made;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(sawLoopRunning);
    // The window belongs to the GUI thread although the worker asked for it.
    EXPECT_EQ(window->thread(), QThread::currentThread());
    EXPECT_TRUE(window->view()->isVisible());
    EXPECT_EQ(window->view()->title(), QStringLiteral("from a worker"));
    EXPECT_EQ(window->view()->rootContext()->contextProperty(QStringLiteral("answer")), QVariant(42));
    EXPECT_EQ(window->view()->rootContext()->contextProperty(QStringLiteral("thing")).value<QObject*>(), &value);
}

TEST(QtApplicationTest, StopOnTheGuiThreadEndsRun)
{
    Watchdog watchdog;
    auto& application = QtApplication::instance();
    bool ran = false;
    // A zero timer fires only when events are served, so stop is called from inside run. If run
    // did not end, the watchdog would end the process.
    QTimer::singleShot(0, [&] {
        ran = true;
        application.stop();
    });
    application.run();
    EXPECT_TRUE(ran);
}

}  // namespace
