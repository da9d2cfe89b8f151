/*
 * Runs the shared bit-for-bit checks on the lane form lanes.h picks by default.
 */
#include "calib/lanes.h"
#include "calib/tests/lanes_checks.h"

TEST(Lanes, EveryOperationGivesTheScalarBits)
{
    zb::calib::tests::checkLanes<zb::calib::detail::Lanes>();
}
