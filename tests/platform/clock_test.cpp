/*
 * Checks that the 32-bit millisecond count wraps: 0xFFFFFFF0 + 0x20 leaves 0x10.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(VirtualClock, SleepMovesTimeAndWraps) {
  vor::VirtualClock clock(0xFFFFFFF0u);
  clock.sleepMs(0x20);
  EXPECT_EQ(clock.nowMs(), 0x10u);
}
