#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/node.h"
#include "framework/output.h"
#include "testing/stream_capture.h"

namespace {

using Int = std::int32_t;
using IntMessage = zb::Message<Int>;

struct Sink {
    zb::NodeBase node;
    std::vector<Int> received;
    std::function<void(Int)> action;
    zb::Input<Int>* input = zb::createInput<Int>(node, "src", [this](const std::shared_ptr<IntMessage>& m) {
        received.push_back(m->m_data);
        if (action)
            action(m->m_data);
    });
};

TEST(InputTest, NewInputIsEnabledAndNotPaused)
{
    Sink sink;
    EXPECT_TRUE(sink.input->isEnabled());
    EXPECT_FALSE(sink.input->isPaused());
    EXPECT_EQ(sink.input->name(), "src");
    EXPECT_EQ(sink.node.input("src"), sink.input);
}

TEST(InputTest, TypeMismatchThrowsMessageTypeFirst)
{
    Sink sink;
    try {
        sink.input->receive(zb::Message<float>::create(0, 1.0f));
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "data type mismatch (float != int32)");
    }
    EXPECT_TRUE(sink.received.empty());

    zb::Output<float> floats;
    EXPECT_THROW(floats.connect(*sink.input), std::invalid_argument);

    using Gray = zb::types::Matrix<zb::uint8, 1>;
    using Color = zb::types::Matrix<zb::uint8, 3>;
    zb::NodeBase node;
    auto* colorInput = zb::createInput<Color>(node, "image", [](const std::shared_ptr<zb::Message<Color>>&) {});
    try {
        colorInput->receive(zb::Message<Gray>::create(0, Gray(2, 2)));
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "data type mismatch (zb::types::Matrix<uint8, 1> != zb::types::Matrix<uint8, 3>)");
    }
}

TEST(InputTest, DisabledInputDropsSilently)
{
    Sink sink;
    zb::testing::StreamCapture capture;
    sink.input->setEnabled(false);
    for (Int i = 0; i < 3; ++i)
        sink.input->receive(IntMessage::create(0, i));
    EXPECT_TRUE(sink.received.empty());
    sink.input->setEnabled(true);
    sink.input->receive(IntMessage::create(0, 7));
    EXPECT_EQ(sink.received, std::vector<Int>{7});
    EXPECT_EQ(capture.out(), "");
}

TEST(InputTest, CallbackExceptions)
{
    struct Case {
        std::string name;
        std::function<void(Int)> action;
        std::string printed;
        bool reachesSender;
    };
    const std::vector<Case> cases = {
        {"standard", [](Int) { throw std::runtime_error("broken frame"); },
         "Input src: Exception occured in callback function: broken frame\n", false},
        {"logic", [](Int) { throw std::out_of_range("invalid map<K, T> key"); },
         "Input src: Exception occured in callback function: invalid map<K, T> key\n", false},
        {"not standard", [](Int) { throw 42; }, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        sink.action = c.action;
        zb::testing::StreamCapture capture;
        if (c.reachesSender) {
            EXPECT_THROW(sink.input->receive(IntMessage::create(0, 1)), int);
        } else {
            EXPECT_NO_THROW(sink.input->receive(IntMessage::create(0, 1)));
        }
        EXPECT_EQ(capture.out(), c.printed);
        EXPECT_EQ(capture.err(), "");
    }
}

// A message class from elsewhere that claims the input's type name has no payload to give.
TEST(InputTest, ForeignMessageWithMatchingNameIsDropped)
{
    struct Impostor : zb::MessageBase {
        std::string typeName() const override { return "int32"; }
        std::int64_t timestamp() const override { return 0; }
        void setTimestamp(std::int64_t) override {}
    };
    Sink sink;
    zb::testing::StreamCapture capture;
    sink.input->receive(std::make_shared<Impostor>());
    EXPECT_TRUE(sink.received.empty());
    EXPECT_EQ(capture.out(),
              "Input src: Exception occured in callback function: message is not a zb::Message<int32>\n");
}

TEST(InputTest, CallbackMayChangeItsOwnGate)
{
    Sink sink;
    sink.action = [&](Int) {
        sink.input->setPaused(true);
        sink.input->setPaused(false);
        sink.input->setEnabled(false);
    };
    sink.input->receive(IntMessage::create(0, 1));
    sink.input->receive(IntMessage::create(0, 2));
    EXPECT_EQ(sink.received, std::vector<Int>{1});
}

TEST(OutputTest, SendReachesEveryInputEvenWhenOneThrows)
{
    Sink first, second, third;
    second.action = [](Int) { throw 7; };
    third.action = [](Int) { throw 8; };
    zb::Output<Int> output;
    output.connect(*first.input);
    output.connect(*second.input);
    output.connect(*second.input);  // once is enough
    output.connect(*third.input);
    EXPECT_EQ(output.connectionCount(), 3u);
    try {
        output.send(IntMessage::create(0, 5));
        FAIL() << "no exception";
    } catch (int e) {
        EXPECT_EQ(e, 7) << "the first failure reaches the sender";
    }
    EXPECT_EQ(first.received, std::vector<Int>{5});
    EXPECT_EQ(second.received, std::vector<Int>{5});
    EXPECT_EQ(third.received, std::vector<Int>{5});

    output.disconnect(*second.input);
    EXPECT_FALSE(output.isConnected(*second.input));
    EXPECT_THROW(output.send(IntMessage::create(0, 6)), int);
    EXPECT_EQ(second.received.size(), 1u);
    EXPECT_EQ(first.received.size(), 2u);
}

}  // namespace
