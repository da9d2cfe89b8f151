// The library's node types, registered while it loads, in one place so that their order is fixed.
#include "framework/node.h"
#include "pose/pose_draw.h"

ZB_REGISTER_NODE("PoseDraw", zb::pose::PoseDraw)
