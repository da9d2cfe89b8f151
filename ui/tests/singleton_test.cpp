// The first calls of the singleton race; its own program, since the winner becomes the GUI
// thread for the rest of the process.
#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>

#include "ui/qt_application.h"

TEST(QtApplicationSingletonTest, ConcurrentFirstCallsMakeOneApplication)
{
    zb::ui::QtApplication* seen[2] = {nullptr, nullptr};
    QCoreApplication* apps[2] = {nullptr, nullptr};
    std::thread other([&] {
        seen[1] = &zb::ui::QtApplication::instance();
        apps[1] = QCoreApplication::instance();
    });
    seen[0] = &zb::ui::QtApplication::instance();
    apps[0] = QCoreApplication::instance();
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
    ASSERT_NE(apps[0], nullptr);
    EXPECT_EQ(apps[0], apps[1]);
}
