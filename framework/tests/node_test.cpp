#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/input.h"
#include "framework/node.h"
#include "framework/output.h"
#include "platform/core/plugin.h"
#include "testing/stream_capture.h"

namespace {

using Int = std::int32_t;
using IntMessage = zb::Message<Int>;

std::vector<std::string>& journal()
{
    static std::vector<std::string> entries;
    return entries;
}

// Records which of its parts goes first on destruction, and what it receives.
class Recorder {
public:
    explicit Recorder(zb::NodeBase& node)
    {
        struct JournalledInput : zb::Input<Int> {
            using zb::Input<Int>::Input;
            ~JournalledInput() override { journal().push_back("input"); }
        };
        node.addInput("in", std::make_unique<JournalledInput>(
                                [this](const std::shared_ptr<IntMessage>& m) { received.push_back(m->m_data); }));
        node.setInitCallback([] {
            journal().push_back("init");
            return true;
        });
        node.setStartCallback([] {
            journal().push_back("start");
            return true;
        });
        node.setStopCallback([] { journal().push_back("stop"); });
        node.setDeinitCallback([] { journal().push_back("deinit"); });
    }
    ~Recorder() { journal().push_back("body"); }
    std::vector<Int> received;
};

class ThrowsAfterInput {
public:
    explicit ThrowsAfterInput(zb::NodeBase& node)
    {
        zb::createInput<Int>(node, "in", [](const std::shared_ptr<IntMessage>&) {});
        throw std::runtime_error("body failed");
    }
};

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
};

TEST_F(NodeTest, BodyGoesBeforeItsPortsAndARunningNodeIsStoppedFirst)
{
    std::unique_ptr<zb::NodeBase> node = zb::DefaultNodeFactory<Recorder>().create();
    ASSERT_TRUE(node->init());
    ASSERT_TRUE(node->start());
    node.reset();
    EXPECT_EQ(journal(), (std::vector<std::string>{"init", "start", "stop", "deinit", "body", "input"}));
}

TEST_F(NodeTest, LifecycleCallsOutOfOrderDoNothing)
{
    zb::Node<Recorder> node;
    EXPECT_FALSE(node.start());
    node.stop();
    node.deinit();
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(node.init());
    EXPECT_TRUE(node.init());
    node.deinit();
    EXPECT_EQ(journal(), (std::vector<std::string>{"init", "deinit"}));
}

TEST_F(NodeTest, ChildrenStartBeforeAndStopAfterTheirParent)
{
    zb::NodeBase root;
    bool childFails = false;
    for (const char* name : {"a", "b"}) {
        auto child = std::make_unique<zb::NodeBase>();
        std::string n = name;
        child->setInitCallback([n, &childFails] {
            journal().push_back("init " + n);
            return !(childFails && n == "b");
        });
        child->setStopCallback([n] { journal().push_back("stop " + n); });
        child->setStartCallback([n] {
            journal().push_back("start " + n);
            return true;
        });
        child->setDeinitCallback([n] { journal().push_back("deinit " + n); });
        root.addNode(name, std::move(child));
    }
    ASSERT_TRUE(root.init());
    ASSERT_TRUE(root.start());
    root.stop();
    root.deinit();
    EXPECT_EQ(journal(), (std::vector<std::string>{"init a", "init b", "start a", "start b", "stop b", "stop a",
                                                   "deinit b", "deinit a"}));
    journal().clear();
    childFails = true;
    EXPECT_FALSE(root.init());
    EXPECT_FALSE(root.start());
    root.stop();
    root.deinit();
    // The node that could not init is neither started nor deinitialised; the other one is undone.
    EXPECT_EQ(journal(), (std::vector<std::string>{"init a", "init b", "start a", "stop a", "deinit a"}));
}

TEST_F(NodeTest, ThrowingBodyLeavesNoNode)
{
    zb::DefaultNodeFactory<ThrowsAfterInput> factory;
    EXPECT_THROW(
        {
            try {
                factory.create();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "body failed");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(NodeTest, DestroyedNodeReceivesNothingFromOutputsThatLiveOn)
{
    zb::Output<Int> output;
    auto node = std::make_unique<zb::Node<Recorder>>();
    output.connect(*node->input("in"));
    output.send(IntMessage::create(0, 1));
    EXPECT_EQ(node->body().received, std::vector<Int>{1});
    node.reset();
    EXPECT_EQ(output.connectionCount(), 0u);
    output.send(IntMessage::create(0, 2));  // must not reach the freed node (ASan would tell)
}

TEST_F(NodeTest, RemovedInputIsDisconnected)
{
    zb::Node<Recorder> node;
    zb::Output<Int> output;
    output.connect(*node.input("in"));
    node.removeInput(node.input("in"));
    EXPECT_EQ(node.input("in"), nullptr);
    EXPECT_EQ(journal(), std::vector<std::string>{"input"});
    output.send(IntMessage::create(0, 3));
    EXPECT_TRUE(node.body().received.empty());
}

TEST_F(NodeTest, RegistryKeepsTheFirstFactory)
{
    zb::NodeRegistry registry;
    zb::registerNodeType<Recorder>(registry, "Twice");
    zb::registerNodeType<ThrowsAfterInput>(registry, "Twice");  // refused, deleted without a leak

    std::unique_ptr<zb::NodeFactory> left(new zb::DefaultNodeFactory<ThrowsAfterInput>());
    registry.registerNode("Twice", std::move(left));
    EXPECT_NE(left, nullptr) << "a refused factory stays with the caller";

    auto node = registry.createNode("Twice");
    EXPECT_NE(zb::bodyOf<Recorder>(node.get()), nullptr);
    EXPECT_EQ(node->name(), "Twice");
    EXPECT_EQ(registry.nodeNames(), std::vector<std::string>{"Twice"});
    EXPECT_THROW(registry.createNode("Unknown"), std::invalid_argument);
}

TEST_F(NodeTest, PluginLoadedByPathRegistersItsNodes)
{
    const char* dir = std::getenv("ZB_PLUGIN_DIR");
    ASSERT_NE(dir, nullptr);
    zb::loadPlugin(zb::pluginPath(dir, "zb_test_plugin"));
    auto& registry = zb::NodeRegistry::defaultRegistry();
    ASSERT_TRUE(registry.contains("TestEcho"));

    auto echo = registry.createNode("TestEcho");
    zb::Node<Recorder> sink;
    zb::Output<Int> source;
    source.connect(*echo->input("in"));
    zb::connect(*echo, "out", sink, "in");
    source.send(IntMessage::create(5, 41));
    EXPECT_EQ(sink.body().received, std::vector<Int>{42});

    EXPECT_THROW(zb::loadPlugin(zb::pluginPath(dir, "no_such_library")), std::runtime_error);
    EXPECT_THROW(zb::connect(*echo, "nothing", sink, "in"), std::invalid_argument);
}

// An installed kit finds its plug-in folder below zembrix_core's (the install test covers that);
// a build tree has none there and keeps its plug-ins beside zembrix_core.
TEST_F(NodeTest, PluginFolderOfABuildTreeIsTheCoreLibrarysFolder)
{
    const char* dir = std::getenv("ZB_PLUGIN_DIR");
    ASSERT_NE(dir, nullptr);
    EXPECT_TRUE(std::filesystem::equivalent(zb::pluginDirectory(), dir)) << zb::pluginDirectory();
    EXPECT_NO_THROW(zb::loadPlugin(zb::pluginPath("zb_test_plugin")));
    EXPECT_TRUE(zb::NodeRegistry::defaultRegistry().contains("TestEcho"));
}

}  // namespace
