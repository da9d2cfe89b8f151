// The lane form for processors without SSE2, built here beside the other so that it is tested on
// every machine.
#define ZB_CALIB_LANES_SCALAR 1
#include "calib/lanes.h"
#include "calib/tests/lanes_checks.h"

TEST(LanesWithoutVectors, EveryOperationGivesTheScalarBits)
{
    zb::calib::tests::checkLanes<zb::calib::detail::Lanes>();
}
