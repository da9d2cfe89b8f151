// The library's node types, registered while it loads, in one place so that their order is fixed.
#include "framework/node.h"
#include "io/calib_src.h"
#include "io/img_seq.h"
#include "io/img_seq_writer.h"
#include "io/pcl_writer.h"

ZB_REGISTER_NODE("CalibSource", zb::io::CalibSrc)
ZB_REGISTER_NODE("ImageSequenceLoader", zb::io::ImgSeq)
ZB_REGISTER_NODE("ImageSequenceWriter", zb::io::ImgSeqWriter)
ZB_REGISTER_NODE("PointCloudWriter", zb::io::PCLWriter)
