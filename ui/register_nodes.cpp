// The library's node types, registered while it loads, in one place so that their order is fixed.
#include "framework/node.h"
#include "ui/display.h"

ZB_REGISTER_NODE("DisplayColor", zb::ui::Display<zb::types::Matrix<zb::uint8, 3>>)
ZB_REGISTER_NODE("DisplayGrayscale", zb::ui::Display<zb::types::Matrix<zb::uint8, 1>>)
