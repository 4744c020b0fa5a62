#pragma once
// Tests run several devices through the one driver the simulator and the benchmarks use.
#include "driver/DeviceRoom.hpp"

namespace bw::test {

using NetHarness = driver::DeviceRoom;
using NetHarnessOptions = driver::DeviceRoomOptions;

}  // namespace bw::test
