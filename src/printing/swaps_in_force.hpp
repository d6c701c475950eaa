// Temporary device modes in force, per printer. Jobs on one printer can overlap: the next
// is posted while the web view still prints the last. A later job must not save an earlier
// job's temporary device mode as the user's own, or the printer would keep a temporary
// paper for good once both have finished. So overlapping jobs share what the first one
// saved, and only the last of them to finish puts it back.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/spooler/spooler.hpp"
#include "printing/spooler_printer_info.hpp"

namespace minro::printing {

// What the first of the overlapping swaps on a printer saved. A job holds it for as long as
// its swap is in force; the last holder restores.
struct SwapInForce {
  std::optional<DevModeCopy> per_user;
  std::optional<DevModeCopy> global;
};

DevModeCopy copy_devmode(const DevModeCopy& devmode);

// The swap in force on `printer` of `spooler`, if a job holds one.
std::shared_ptr<const SwapInForce> swap_in_force(const platform::Spooler& spooler, const std::u16string& printer);

// Records a new swap in force on `printer` (when none is) and gives the job its share.
std::shared_ptr<const SwapInForce> enter_swap(const platform::Spooler& spooler, const std::u16string& printer,
                                              const std::optional<DevModeCopy>& per_user,
                                              const std::optional<DevModeCopy>& global);

// Gives up a job's share; true when no other job holds the swap any more, so that this job
// is the one to restore.
bool leave_swap(std::shared_ptr<const SwapInForce> share);

}  // namespace minro::printing
