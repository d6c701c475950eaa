// The temporary device mode of a print job: the printer's own paper that matches the
// requested size is made the user's default device mode for the length of the job, and the
// previous one is put back afterwards. Best effort: every failure before the swap leaves the
// printer untouched.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/spooler/spooler.hpp"
#include "printing/paper.hpp"
#include "printing/spooler_printer_info.hpp"
#include "printing/swaps_in_force.hpp"

namespace minro::printing {

// What the swap saved; exists only when the swap succeeded. At most one copy is present:
// the global one is read only when the user has no device mode of their own.
struct SavedPrinterDefaults {
  std::u16string printer_name;
  std::optional<DevModeCopy> per_user;
  std::optional<DevModeCopy> global;
  // This job's share of the swap in force on the printer (swaps_in_force.hpp).
  std::shared_ptr<const SwapInForce> in_force = {};
};

// Installs the temporary device mode for `paper` on `printer_name`; the saved defaults when
// it is in force, none when anything failed (the printer is then unchanged). While another
// job's swap on the printer is in force, what that job saved is saved again. Every handle
// it opens is closed before it returns.
std::optional<SavedPrinterDefaults> swap_printer_devmode(platform::Spooler& spooler, std::string_view printer_name,
                                                         const Paper& paper);

// Puts the user's device mode back (or removes it when there was none; when that fails and
// the global one was saved, writes that instead), unless another job's swap on the printer
// is still in force: the last one to finish restores. A failure is logged, never answered.
void restore_printer_devmode(platform::Spooler& spooler, SavedPrinterDefaults saved);

// The saved defaults of one job, shared by the job and its completion; taken out at most
// once, so the restore runs at most once.
class SavedDefaultsCell {
 public:
  explicit SavedDefaultsCell(std::optional<SavedPrinterDefaults> saved) : saved_(std::move(saved)) {}
  std::optional<SavedPrinterDefaults> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(saved_, std::nullopt);
  }
  bool holds_value() {
    std::lock_guard lock(mutex_);
    return saved_.has_value();
  }

 private:
  std::mutex mutex_;
  std::optional<SavedPrinterDefaults> saved_;
};

}  // namespace minro::printing
