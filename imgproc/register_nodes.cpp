// The library's node types, registered while it loads, in one place so that their order is fixed.
#include "framework/node.h"
#include "imgproc/color_map.h"

ZB_REGISTER_NODE("ColorMap8S", zb::imgproc::ColorMap<zb::int8>)
ZB_REGISTER_NODE("ColorMap8U", zb::imgproc::ColorMap<zb::uint8>)
ZB_REGISTER_NODE("ColorMap16S", zb::imgproc::ColorMap<zb::int16>)
ZB_REGISTER_NODE("ColorMap16U", zb::imgproc::ColorMap<zb::uint16>)
ZB_REGISTER_NODE("ColorMap32S", zb::imgproc::ColorMap<zb::int32>)
ZB_REGISTER_NODE("ColorMap32F", zb::imgproc::ColorMap<float>)
ZB_REGISTER_NODE("ColorMap64F", zb::imgproc::ColorMap<double>)
