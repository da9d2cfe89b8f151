// Image display nodes and their item, in real windows with frames sent from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QQuickView>
#include <QSignalSpy>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/node.h"
#include "platform/core/node_registry.h"
#include "testing/stream_capture.h"
#include "ui/display.h"
#include "ui/image_display.h"
#include "ui/matrix.h"
#include "ui/qt_application.h"
#include "ui/tests/gui_test_support.h"

namespace zb {
// Matrices with layouts that the kit's own constructors never make.
template <typename T>
struct TestAccess;
// Writes the layout members directly, without checking them, so a test can describe pixels that
// lie outside the buffer.
template <int C>
struct TestAccess<types::Matrix<uint8, C>> {
    static types::Matrix<uint8, C> make(std::size_t rows, std::size_t cols, std::size_t strideY, std::size_t strideX,
                                        std::size_t offset, std::size_t bufferValues)
    {
        types::Matrix<uint8, C> m;
        m.m_rows = rows;
        m.m_cols = cols;
        m.m_strideY = strideY;
        m.m_strideX = strideX;
        m.m_offset = offset;
        m.m_continuous = false;
        m.m_buffer = typename types::Matrix<uint8, C>::BufferType(bufferValues);
        // Each value equals its own index (modulo 256), so the bytes that come out of a copy tell
        // which buffer positions were read.
        for (std::size_t i = 0; i < bufferValues; ++i)
            m.m_buffer.data()[i] = static_cast<uint8>(i);
        return m;
    }
};
}  // namespace zb

namespace {

using Color = zb::types::Matrix<zb::uint8, 3>;
using Gray = zb::types::Matrix<zb::uint8, 1>;
using zb::ui::testing::grab;
using zb::ui::testing::onlyWindow;
using zb::ui::testing::runUntil;
using zb::ui::testing::Watchdog;

// Columns below split get the left colour, the rest the right one: 641 columns with split 320 give
// 320 left and 321 right columns.
Color colorImage(int rows, int cols, QColor left, QColor right, int split)
{
    Color m(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QColor& q = c < split ? left : right;
            // The three channels of a pixel lie next to each other, so the address of the first
            // reaches them all.
            zb::uint8* p = &m(r, c);
            p[0] = q.red();
            p[1] = q.green();
            p[2] = q.blue();
        }
    }
    return m;
}

// A null image yields an invalid colour, which equals no expected one, so a polling condition
// simply tries again.
QColor pixel(const QImage& image, int x, int y)
{
    return image.isNull() ? QColor() : image.pixelColor(x, y);
}

struct Fit {
    float scaleX, scaleY, offsetX, offsetY;
};

Fit fitOf(const zb::ui::ImageDisplay& item)
{
    return {item.scaleX(), item.scaleY(), item.offsetX(), item.offsetY()};
}

class ImageDisplayTest : public ::testing::Test {
protected:
    // The first call creates the Qt application, which makes the test's thread the GUI thread;
    // items and windows need it to exist beforehand.
    void SetUp() override { zb::ui::QtApplication::instance(); }
    Watchdog watchdog;
};

TEST_F(ImageDisplayTest, FitsTheFrameByOneScaleAndCentresIt)
{
    struct Case {
        const char* name;
        double itemWidth, itemHeight;
        int cols, rows;
        Fit expected;
    };
    // Frame sizes are given as columns, then rows. The smaller of the two ratios scales both axes:
    // 1280 × 480 in 640 × 480 gives min(0.5, 1) = 0.5, so 640 × 240 is drawn and (480 - 240) / 2 =
    // 120 is left above. In the last case an untruncated width of 640.9 would give an offset of
    // 160.45, not 160.
    const Case cases[] = {
        {"same size", 640, 480, 640, 480, {1, 1, 0, 0}},
        {"wide frame", 640, 480, 1280, 480, {0.5f, 0.5f, 0, 120}},
        {"narrow frame", 640, 480, 320, 480, {1, 1, 160, 0}},
        {"fractional width truncated", 640.9, 480, 320, 480, {1, 1, 160, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zb::ui::ImageDisplay item;
        item.setSize(QSizeF(c.itemWidth, c.itemHeight));
        zb::ui::Matrix frame(Color(c.rows, c.cols));
        item.setData(&frame);
        const Fit f = fitOf(item);
        EXPECT_FLOAT_EQ(f.scaleX, c.expected.scaleX);
        EXPECT_FLOAT_EQ(f.scaleY, c.expected.scaleY);
        EXPECT_FLOAT_EQ(f.offsetX, c.expected.offsetX);
        EXPECT_FLOAT_EQ(f.offsetY, c.expected.offsetY);
        // Fractional coordinates reveal a mapping that rounds to whole pixels; the tolerance
        // leaves room for the fit being held in floats.
        const QPointF p(123.25, 77.5);
        const QPointF back = item.mapToImage(item.mapFromImage(p));
        EXPECT_NEAR(back.x(), p.x(), 1e-4);
        EXPECT_NEAR(back.y(), p.y(), 1e-4);
        // The frame is declared after the item and so destroyed before it; the item has to let go
        // of it first.
        item.setData(nullptr);
    }
}

TEST_F(ImageDisplayTest, ResizeBeforeTheFirstFrameCentresAnEmptyImage)
{
    zb::ui::ImageDisplay item;
    item.setSize(QSizeF(641.5, 480));
    const Fit f = fitOf(item);
    EXPECT_EQ(f.scaleX, 0.0f);
    EXPECT_EQ(f.scaleY, 0.0f);
    // The width is cut to 641 before it is halved; halving 641.5 itself would give 320.75.
    EXPECT_EQ(f.offsetX, 320.5f);
    EXPECT_EQ(f.offsetY, 0.0f);
}

TEST_F(ImageDisplayTest, RefitsOnlyWhenTheFrameSizeChanges)
{
    zb::ui::ImageDisplay item;
    item.setSize(QSizeF(640, 480));
    // One list for all five signals records their order as well as their number.
    std::vector<std::string> emitted;
    QObject::connect(&item, &zb::ui::ImageDisplay::scaleXChanged, [&] { emitted.push_back("scaleX"); });
    QObject::connect(&item, &zb::ui::ImageDisplay::scaleYChanged, [&] { emitted.push_back("scaleY"); });
    QObject::connect(&item, &zb::ui::ImageDisplay::offsetXChanged, [&] { emitted.push_back("offsetX"); });
    QObject::connect(&item, &zb::ui::ImageDisplay::offsetYChanged, [&] { emitted.push_back("offsetY"); });
    QObject::connect(&item, &zb::ui::ImageDisplay::dataChanged, [&] { emitted.push_back("data"); });
    zb::ui::Matrix first(Color(480, 640)), second(Color(480, 640)), other(Gray(10, 10));

    item.setData(&first);
    // A refit signals all four values, even offsetY, which is 0 before and after, and the data
    // signal follows once the new fit is in place.
    EXPECT_EQ(emitted, (std::vector<std::string>{"scaleX", "scaleY", "offsetX", "offsetY", "data"}));
    emitted.clear();
    // Another frame object of the same size: the fit stays, so its signals must stay silent.
    item.setData(&second);
    EXPECT_EQ(emitted, (std::vector<std::string>{"data"}));
    emitted.clear();
    // Setting the frame that is already shown counts as no change.
    item.setData(&second);
    EXPECT_TRUE(emitted.empty());
    item.setData(&other);
    EXPECT_EQ(emitted, (std::vector<std::string>{"scaleX", "scaleY", "offsetX", "offsetY", "data"}));
    // The three frames are destroyed before the item, which must not keep a pointer to the last
    // one.
    item.setData(nullptr);
}

TEST(UiMatrixTest, CopiesThePixelsDenselyWhateverTheLayout)
{
    // A fresh image, and a 2 × 3 view into a wider buffer at offset 4 with 10 values a row.
    zb::ui::Matrix fresh(colorImage(2, 3, QColor(1, 2, 3), QColor(4, 5, 6), 1));
    EXPECT_EQ(fresh.rows(), 2);
    EXPECT_EQ(fresh.cols(), 3);
    EXPECT_EQ(fresh.channels(), 3);
    EXPECT_EQ(fresh.type(), zb::ui::Matrix::UInt8);
    // Each row is one left pixel and two right ones, 9 bytes, without padding between the rows.
    EXPECT_EQ(fresh.data(), QByteArray("\1\2\3\4\5\6\4\5\6\1\2\3\4\5\6\4\5\6", 18));

    // Row 0 reads the positions 4, 6 and 8, row 1 starts 10 further on and reads 14, 16 and 18.
    // The escapes in the expected bytes are octal, so \10 is 8 and \22 is 18.
    zb::ui::Matrix view(zb::TestAccess<Gray>::make(2, 3, 10, 2, 4, 30));
    EXPECT_EQ(view.data(), QByteArray("\4\6\10\16\20\22", 6));
}

TEST(UiMatrixTest, RefusesPixelsBeyondTheBuffer)
{
    struct Case {
        const char* name;
        std::size_t rows, cols, strideY, strideX, offset, buffer;
    };
    // The first case asks for position 7 of 6 values. In the second the last pixel lies at 1 + 1 *
    // 3 + 2 * 1 = 6, just one past the last valid position, 5.
    const Case cases[] = {
        {"offset past the end", 1, 1, 1, 1, 7, 6},
        {"last row runs past the end", 2, 3, 3, 1, 1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            zb::ui::Matrix m(zb::TestAccess<Gray>::make(c.rows, c.cols, c.strideY, c.strideX, c.offset, c.buffer));
            FAIL() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Index exceeds Matrix dimensions.");
        }
    }
}

class DisplayNodeTest : public ::testing::Test {
protected:
    void SetUp() override { zb::ui::QtApplication::instance(); }

    // Creating the node opens its window, which is then looked up to reach the item. If there is
    // no window, or its root object is no ImageDisplay, item is null, so tests assert on it before
    // going on.
    std::unique_ptr<zb::NodeBase> create(const std::string& type)
    {
        auto node = zb::NodeRegistry::defaultRegistry().createNode(type);
        window = onlyWindow();
        item = window ? qobject_cast<zb::ui::ImageDisplay*>(static_cast<QQuickView*>(window)->rootObject()) : nullptr;
        return node;
    }

    // Sends each message from a thread of its own, as a framework thread would, then runs the
    // event loop until the item holds a frame of the last message's size and that frame is drawn.
    template <typename M>
    void sendFromAnotherThread(zb::NodeBase& node, const std::vector<M>& images)
    {
        std::thread sender([&] {
            for (const auto& image : images)
                node.input("image")->receive(zb::Message<M>::create(0, image));
        });
        // When this returns, receive has returned for all images. The GUI thread has run no events
        // meanwhile, so a test that looks at pixels or deletions runs the event loop itself
        // afterwards.
        sender.join();
    }

    Watchdog watchdog;
    QQuickWindow* window = nullptr;
    zb::ui::ImageDisplay* item = nullptr;
};

TEST_F(DisplayNodeTest, ColorFrameReachesTheScreenWithoutShear)
{
    auto node = create("DisplayColor");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(window->isVisible());
    // 641 columns: a row is 1923 bytes, no multiple of 4, so row padding would shift later rows.
    sendFromAnotherThread(*node, std::vector<Color>{colorImage(480, 641, Qt::red, Qt::green, 320)});
    QImage shown;
    // Each attempt grabs the window afresh, and the last grab stays in shown for the checks that
    // follow.
    ASSERT_TRUE(runUntil([&] {
        shown = grab(window);
        return pixel(shown, 100, 10) == QColor(Qt::red);
    }));
    // A shift of one byte a row adds up: by y = 470 it is 470 bytes, about 157 pixels, far more
    // than the 10 pixels between the samples at 310 and 330 and the colour seam near 320.
    for (int y : {10, 240, 470}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(pixel(shown, 100, y), QColor(Qt::red));
        EXPECT_EQ(pixel(shown, 310, y), QColor(Qt::red));
        EXPECT_EQ(pixel(shown, 330, y), QColor(Qt::green));
        EXPECT_EQ(pixel(shown, 630, y), QColor(Qt::green));
    }
}

TEST_F(DisplayNodeTest, GrayscaleFrameIsPaintedInsideItsFit)
{
    auto node = create("DisplayGrayscale");
    ASSERT_NE(item, nullptr);
    // 320 × 480 in a 640 × 480 item: drawn from x = 160 to 480, background on both sides.
    sendFromAnotherThread(*node, std::vector<Gray>{Gray(480, 320, 200)});
    QImage shown;
    const QColor gray(200, 200, 200);
    ASSERT_TRUE(runUntil([&] {
        shown = grab(window);
        return pixel(shown, 320, 240) == gray;
    }));
    // These two points lie 10 pixels inside the left and right edges, close to the top and the
    // bottom; the two after them lie 10 pixels outside.
    EXPECT_EQ(pixel(shown, 170, 5), gray);
    EXPECT_EQ(pixel(shown, 470, 475), gray);
    EXPECT_NE(pixel(shown, 150, 240), gray);
    EXPECT_NE(pixel(shown, 490, 240), gray);
}

TEST_F(DisplayNodeTest, EachNewFrameRetiresExactlyTheOneBefore)
{
    auto node = create("DisplayColor");
    ASSERT_NE(item, nullptr);
    // Atomic because the slot has no receiver object and so runs on whichever thread destroys the
    // frame.
    std::atomic<int> destroyed{0};
    std::vector<Color> images;
    // Frame i has i rows, so the row count tells which frame the item holds.
    for (int i = 1; i <= 5; ++i)
        images.push_back(Color(i, i));
    std::thread sender([&] {
        for (const auto& image : images) {
            node->input("image")->receive(zb::Message<Color>::create(0, image));
            // Counts on receive having made the new frame current before it returns; otherwise the
            // connection would go to the frame before.
            QObject::connect(item->data(), &QObject::destroyed, [&] { ++destroyed; });
        }
    });
    sender.join();
    zb::ui::Matrix* last = item->data();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->rows(), 5);
    // Of five frames the first four must go, and the fifth must be the single Matrix left under
    // the item.
    ASSERT_TRUE(runUntil([&] { return destroyed == 4 && item->findChildren<zb::ui::Matrix*>().size() == 1; }));
    EXPECT_EQ(item->findChildren<zb::ui::Matrix*>().front(), last);
    EXPECT_EQ(item->data(), last);
}

TEST_F(DisplayNodeTest, FrameBeyondItsBufferIsReportedAndChangesNothing)
{
    auto node = create("DisplayGrayscale");
    ASSERT_NE(item, nullptr);
    sendFromAnotherThread(*node, std::vector<Gray>{Gray(4, 4, 9)});
    zb::ui::Matrix* shown = item->data();
    // Capturing starts after the good frame, so the expected output comes from the bad one alone.
    zb::testing::StreamCapture capture;
    // One pixel at position 5 of a buffer with 4 values: the copy into the display's own matrix
    // throws, and the error is reported as text instead of leaving receive.
    sendFromAnotherThread(*node, std::vector<Gray>{zb::TestAccess<Gray>::make(1, 1, 1, 1, 5, 4)});
    EXPECT_EQ(capture.outLines(),
              (std::vector<std::string>{
                  "Input image: Exception occured in callback function: Index exceeds Matrix dimensions."}));
    // The same pointer as before shows that the refused frame did not displace the good one.
    EXPECT_EQ(item->data(), shown);
}

// Copying or assigning a body hands over nothing: each node keeps its own window, item and
// frames, and each frame object is deleted once.
TEST_F(DisplayNodeTest, CopiesAndAssignmentsShareNoWindowOrFrame)
{
    // Two windows are open at once here, so the new one is found as the window that was not in the
    // list before the node was created.
    auto make = [](std::unique_ptr<zb::NodeBase>& node) -> zb::ui::ImageDisplay* {
        const auto before = QGuiApplication::topLevelWindows();
        node = zb::NodeRegistry::defaultRegistry().createNode("DisplayColor");
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (!before.contains(w))
                return qobject_cast<zb::ui::ImageDisplay*>(static_cast<QQuickView*>(w)->rootObject());
        return nullptr;
    };
    std::unique_ptr<zb::NodeBase> a, b;
    zb::ui::ImageDisplay* itemA = make(a);
    zb::ui::ImageDisplay* itemB = make(b);
    ASSERT_NE(itemA, nullptr);
    ASSERT_NE(itemB, nullptr);
    auto* bodyA = zb::bodyOf<zb::ui::Display<Color>>(a.get());
    auto* bodyB = zb::bodyOf<zb::ui::Display<Color>>(b.get());
    // The row counts tell the frames apart: b is sent 2, 4 and 6 rows, a is sent 3 and 5.
    sendFromAnotherThread(*b, std::vector<Color>{Color(2, 2)});
    int destroyed = 0;
    QObject::connect(itemB->data(), &QObject::destroyed, [&] { ++destroyed; });
    // The item holds that frame alone, the one before it deleted.
    auto shows = [](zb::ui::ImageDisplay* item, int rows) {
        const auto frames = item->findChildren<zb::ui::Matrix*>();
        return item->data() && item->data()->rows() == rows && frames.size() == 1 && frames.front() == item->data();
    };

    *bodyA = *bodyB;
    sendFromAnotherThread(*a, std::vector<Color>{Color(3, 1)});
    // Served before b's next frame, so that a frame b still held would be gone by then.
    ASSERT_TRUE(runUntil([&] { return destroyed > 0 || shows(itemA, 3); }));
    sendFromAnotherThread(*b, std::vector<Color>{Color(4, 1)});
    // Both items are checked together, so a frame delivered to the wrong window or left behind in
    // either one keeps the condition false.
    ASSERT_TRUE(runUntil([&] { return shows(itemA, 3) && shows(itemB, 4); }));
    EXPECT_EQ(destroyed, 1) << "b's first frame, replaced by b's second";

    *bodyA = std::move(*bodyB);
    // Made from a body that has just been moved from; that body must still serve its node, as the
    // frame with 6 rows shows below.
    zb::ui::Display<Color> copy(*bodyB);
    copy.setWindowName("copy");
    sendFromAnotherThread(*a, std::vector<Color>{Color(5, 1)});
    sendFromAnotherThread(*b, std::vector<Color>{Color(6, 1)});
    ASSERT_TRUE(runUntil([&] { return shows(itemA, 5) && shows(itemB, 6); }));
    // Naming the copy must not rename b's window, which it would if the two shared one.
    EXPECT_NE(itemB->window()->title(), QStringLiteral("copy"));
}

TEST_F(DisplayNodeTest, WindowNameIsSetFromAnotherThread)
{
    auto node = create("DisplayColor");
    auto* body = zb::bodyOf<zb::ui::Display<Color>>(node.get());
    ASSERT_NE(body, nullptr);
    std::atomic<bool> named{false};
    std::thread namer([&] {
        // The two escaped bytes form one UTF-8 character, so the title matches only if the name is
        // decoded as UTF-8.
        body->setWindowName("Tiefe \xc3\xbc");
        named = true;
    });
    // QtWindow::setTitle blocks a foreign thread until the GUI thread's event loop has served it,
    // so the loop has to run before the join; joining first would leave both threads waiting for
    // each other.
    ASSERT_TRUE(runUntil([&] { return named.load(); }));
    namer.join();
    EXPECT_EQ(window->title(), QString::fromUtf8("Tiefe \xc3\xbc"));
}

}  // namespace
