/*
 * Turns an IPP status, given or the calling thread's last, into a CUPS-tagged ErrorCause carrying
 * the status's registry name.
 */
#include "platform/spooler/cups_cause.hpp"

namespace minro::platform {

ErrorCause cups_cause(ipp_status_t status) {
  return ErrorCause{ErrorCause::Source::cups, static_cast<long>(status), {}, ippErrorString(status)};
}

ErrorCause cups_last_cause() { return cups_cause(cupsLastError()); }

}  // namespace minro::platform
