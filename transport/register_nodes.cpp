// The library's node types, registered while it loads, in one place so that their order is fixed.
#include "framework/node.h"
#include "transport/stage_buffer.h"
#include "transport/thread_merge.h"

ZB_REGISTER_NODE("StageBuffer", zb::transport::StageBuffer)
ZB_REGISTER_NODE("ThreadMerge", zb::transport::ThreadMerge)
