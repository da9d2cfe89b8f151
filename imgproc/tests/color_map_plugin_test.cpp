// Loads the colour-map plug-in by path, as a host does; this program does not link it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/node.h"
#include "testing/node_rig.h"

namespace {

// The set comparison fails on a missing type as well as on an extra one. Loading comes first
// because nodes can be made by name only once the plug-in has registered their types; the loop
// then drives each type once from src to dst.
TEST(ColorMapPluginTest, RegistersExactlyTheSevenTypes)
{
    const std::set<std::string> expected = {"ColorMap8S",  "ColorMap8U",  "ColorMap16S", "ColorMap16U",
                                            "ColorMap32S", "ColorMap32F", "ColorMap64F"};
    EXPECT_EQ(zb::testing::loadPluginTypes("zembrix_imgproc"), expected);

    using Color = zb::types::Matrix<zb::uint8, 3>;
    for (const auto& name : expected) {
        SCOPED_TRACE(name);
        zb::testing::NodeRig rig(name);
        ASSERT_NE(rig.node.input("src"), nullptr);
        ASSERT_NE(rig.node.output("dst"), nullptr);
        for (const char* property : {"min", "max", "histogram"})
            EXPECT_NE(rig.node.property(property), nullptr);
        auto& received = rig.sink<Color>("dst");
        // "ColorMap" has eight characters, so substr(8) leaves the element type: "ColorMap16U"
        // gives "16U".
        const std::string suffix = name.substr(8);
        // Held by its base class because the element type is picked at run time; it stays null
        // when no suffix below matches, which the check after the chain catches.
        std::shared_ptr<zb::MessageBase> image;
        if (suffix == "8S")
            image = zb::Message<zb::types::Matrix<zb::int8, 1>>::create(0, {2, 3});
        if (suffix == "8U")
            image = zb::Message<zb::types::Matrix<zb::uint8, 1>>::create(0, {2, 3});
        if (suffix == "16S")
            image = zb::Message<zb::types::Matrix<zb::int16, 1>>::create(0, {2, 3});
        if (suffix == "16U")
            image = zb::Message<zb::types::Matrix<zb::uint16, 1>>::create(0, {2, 3});
        if (suffix == "32S")
            image = zb::Message<zb::types::Matrix<zb::int32, 1>>::create(0, {2, 3});
        if (suffix == "32F")
            image = zb::Message<zb::types::Matrix<float, 1>>::create(0, {2, 3});
        if (suffix == "64F")
            image = zb::Message<zb::types::Matrix<double, 1>>::create(0, {2, 3});
        ASSERT_NE(image, nullptr);
        rig.send("src", image);
        // No pixel values were set, so only the count and the 2 x 3 shape are checked.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0]->m_data.rows(), 2u);
        EXPECT_EQ(received[0]->m_data.cols(), 3u);
    }
}

}  // namespace
