// The device-mode side of a fake printer: its device modes, its driver's paper list and the
// failures a test scripts for those calls (levels 8 and 9, SetPrinter, DocumentProperties,
// DeviceCapabilities).
#pragma once

namespace minro::testing {

struct FakeDevModeSide {};

}  // namespace minro::testing
