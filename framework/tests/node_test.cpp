#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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

// A body whose callbacks give the results it is told, in turn, and true once those run out.
class Flaky {
public:
    explicit Flaky(zb::NodeBase& node)
    {
        node.setInitCallback([this] { return next("init", inits); });
        node.setStartCallback([this] { return next("start", starts); });
        node.setStopCallback([] { journal().push_back("stop"); });
        node.setDeinitCallback([] { journal().push_back("deinit"); });
    }
    std::vector<bool> inits;
    std::vector<bool> starts;

private:
    static bool next(const char* what, std::vector<bool>& results)
    {
        journal().push_back(what);
        if (results.empty())
            return true;
        const bool result = results.front();
        results.erase(results.begin());
        return result;
    }
};

// A failed init or start leaves the node where it was: the next call runs the body's callback
// again and gives its result, nothing runs on a node that could not init, and the callbacks of a
// step that failed are not undone.
TEST_F(NodeTest, AFailedStepIsTriedAgainByTheNextCall)
{
    using Journal = std::vector<std::string>;
    {
        SCOPED_TRACE("init fails, then succeeds");
        journal().clear();
        zb::Node<Flaky> node;
        node.body().inits = {false, false};
        EXPECT_FALSE(node.init());
        EXPECT_FALSE(node.start());
        node.stop();
        node.deinit();
        EXPECT_FALSE(node.init());
        EXPECT_TRUE(node.init());
        EXPECT_TRUE(node.init());  // initialised: not called again
        EXPECT_TRUE(node.start());
        node.stop();
        node.deinit();
        EXPECT_EQ(journal(), (Journal{"init", "init", "init", "start", "stop", "deinit"}));
    }
    {
        SCOPED_TRACE("start fails, then succeeds");
        journal().clear();
        zb::Node<Flaky> node;
        node.body().starts = {false};
        ASSERT_TRUE(node.init());
        EXPECT_FALSE(node.start());
        node.stop();  // not started: the body is not stopped
        EXPECT_TRUE(node.start());
        EXPECT_TRUE(node.start());
        node.deinit();  // started: out of order
        node.stop();
        node.deinit();
        EXPECT_EQ(journal(), (Journal{"init", "start", "start", "stop", "deinit"}));
    }
    {
        SCOPED_TRACE("deinit after a failed start");
        journal().clear();
        zb::Node<Flaky> node;
        node.body().starts = {false};
        ASSERT_TRUE(node.init());
        EXPECT_FALSE(node.start());
        node.deinit();
        EXPECT_EQ(journal(), (Journal{"init", "start", "deinit"}));
    }
}

TEST_F(NodeTest, ChildrenStartBeforeAndStopAfterTheirParent)
{
    zb::NodeBase root;
    bool initFails = false;
    bool startFails = false;
    for (const char* name : {"a", "b"}) {
        auto child = std::make_unique<zb::NodeBase>();
        std::string n = name;
        child->setInitCallback([n, &initFails] {
            journal().push_back("init " + n);
            return !(initFails && n == "b");
        });
        child->setStopCallback([n] { journal().push_back("stop " + n); });
        child->setStartCallback([n, &startFails] {
            journal().push_back("start " + n);
            return !(startFails && n == "b");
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
    initFails = true;
    EXPECT_FALSE(root.init());
    EXPECT_FALSE(root.start());
    root.stop();
    root.deinit();
    // Nothing starts; the node that could not init is not deinitialised, the other one is undone.
    EXPECT_EQ(journal(), (std::vector<std::string>{"init a", "init b", "deinit a"}));

    journal().clear();
    EXPECT_FALSE(root.init());
    initFails = false;
    EXPECT_TRUE(root.init());  // only the child that failed is called again
    EXPECT_EQ(journal(), (std::vector<std::string>{"init a", "init b", "init b"}));

    journal().clear();
    startFails = true;
    EXPECT_FALSE(root.start());
    root.deinit();  // stops the child that did start before it deinitialises both
    EXPECT_EQ(journal(), (std::vector<std::string>{"start a", "start b", "stop a", "deinit b", "deinit a"}));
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

// A port that the body holds on to by address is reserved: no port of its kind replaces it
// until it is removed, and a port refused stays with the caller. Others are replaced as before.
TEST_F(NodeTest, AReservedPortIsNeverReplaced)
{
    struct Port {
        const char* kind;
        std::function<zb::Object*(zb::NodeBase&)> find;
        // Adds a new port under "x" (reserved or not), giving it or, when refused, rethrowing
        // after checking that the caller kept it.
        std::function<zb::Object*(zb::NodeBase&, bool)> add;
        std::function<void(zb::NodeBase&, zb::Object*)> remove;
    };
    auto noop = [](const std::shared_ptr<IntMessage>&) {};
    const Port ports[] = {
        {"input", [](zb::NodeBase& n) -> zb::Object* { return n.input("x"); },
         [&](zb::NodeBase& n, bool reserved) -> zb::Object* {
             std::unique_ptr<zb::InputBase> in = std::make_unique<zb::Input<Int>>(noop);
             zb::Object* raw = in.get();
             try {
                 reserved ? n.addReservedInput("x", std::move(in)) : n.addInput("x", std::move(in));
             } catch (...) {
                 EXPECT_EQ(in.get(), raw) << "a refused port stays with the caller";
                 throw;
             }
             return raw;
         },
         [](zb::NodeBase& n, zb::Object* p) { n.removeInput(static_cast<zb::InputBase*>(p)); }},
        {"output", [](zb::NodeBase& n) -> zb::Object* { return n.output("x"); },
         [](zb::NodeBase& n, bool reserved) -> zb::Object* {
             std::unique_ptr<zb::OutputBase> out = std::make_unique<zb::Output<Int>>();
             zb::Object* raw = out.get();
             try {
                 reserved ? n.addReservedOutput("x", std::move(out)) : n.addOutput("x", std::move(out));
             } catch (...) {
                 EXPECT_EQ(out.get(), raw) << "a refused port stays with the caller";
                 throw;
             }
             return raw;
         },
         [](zb::NodeBase& n, zb::Object* p) { n.removeOutput(static_cast<zb::OutputBase*>(p)); }},
    };
    for (const Port& port : ports) {
        SCOPED_TRACE(port.kind);
        zb::NodeBase node;
        port.add(node, false);
        zb::Object* reserved = port.add(node, true);  // replaces a plain port, as any add does
        EXPECT_EQ(port.find(node), reserved);
        for (bool asReserved : {false, true}) {
            try {
                port.add(node, asReserved);
                ADD_FAILURE() << "the reserved port was replaced";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()),
                          std::string(port.kind) + " x is held by the node's body and cannot be replaced");
            }
            EXPECT_EQ(port.find(node), reserved);
        }
        port.remove(node, reserved);
        EXPECT_EQ(port.find(node), nullptr);
        port.add(node, false);  // the name is free again
        zb::Object* plain = port.add(node, false);
        EXPECT_EQ(port.find(node), plain);
    }
}

// Destroying an input waits for its deliveries, so removing or replacing it from inside one of
// them would wait for itself: it is refused, the callback's failure is reported, the input stays.
TEST_F(NodeTest, AnInputIsNotRemovedFromInsideItsOwnDelivery)
{
    struct Case {
        const char* label;
        bool throughOutput;  // or a direct receive
        std::function<void(zb::NodeBase&)> action;
        const char* report;  // null: the action is allowed
    };
    auto noop = [](const std::shared_ptr<IntMessage>&) {};
    const Case cases[] = {
        {"removed, sent", true, [](zb::NodeBase& n) { n.removeInput(n.input("in")); },
         "input in cannot be removed from inside its own delivery"},
        {"removed, received", false, [](zb::NodeBase& n) { n.removeInput(n.input("in")); },
         "input in cannot be removed from inside its own delivery"},
        {"replaced", true, [&](zb::NodeBase& n) { zb::createInput<Int>(n, "in", noop); },
         "input in cannot be replaced from inside its own delivery"},
        {"another input removed", true, [](zb::NodeBase& n) { n.removeInput(n.input("other")); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zb::NodeBase node;
        zb::createInput<Int>(node, "other", noop);
        zb::Input<Int>* in =
            zb::createInput<Int>(node, "in", [&](const std::shared_ptr<IntMessage>&) { c.action(node); });
        zb::Output<Int> output;
        output.connect(*in);
        zb::testing::StreamCapture capture;
        if (c.throughOutput)
            output.send(IntMessage::create(0, 1));
        else
            in->receive(IntMessage::create(0, 1));
        if (c.report == nullptr) {
            EXPECT_TRUE(capture.outLines().empty());
            EXPECT_EQ(node.input("other"), nullptr);
            continue;
        }
        EXPECT_EQ(
            capture.outLines(),
            std::vector<std::string>{std::string("Input in: Exception occured in callback function: ") + c.report});
        EXPECT_EQ(node.input("in"), in);
        EXPECT_TRUE(output.isConnected(*in));
        node.removeInput(in);  // from outside a delivery it goes
        EXPECT_EQ(node.input("in"), nullptr);
    }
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
