// A CUPS failure as an ErrorCause: its ipp_status_t, with the name the IPP registry gives it.
#pragma once

#include <cups/cups.h>

#include "platform/core/result.hpp"

namespace minro::platform {

ErrorCause cups_cause(ipp_status_t status);
// The status of the calling thread's last CUPS request (libcups keeps it per thread).
ErrorCause cups_last_cause();

}  // namespace minro::platform
