/*
 * Keeps a process-wide registry of the swap in force for each spooler and printer name. The
 * registry is guarded by one mutex and holds only weak references. enter_swap returns the existing
 * share, or creates one from copies of the saved device modes. swap_in_force looks a share up, and
 * leave_swap tells the caller whether it held the last share. A swap lasts as long as some job
 * holds its shared_ptr.
 */
#include "printing/swaps_in_force.hpp"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace minro::printing {

namespace {

using Key = std::pair<const platform::Spooler*, std::u16string>;

struct Registry {
  std::mutex mutex;
  // Entries expire with the last job that holds them.
  std::map<Key, std::weak_ptr<const SwapInForce>> swaps;
};

Registry& registry() {
  static auto* r = new Registry;  // lives as long as the process
  return *r;
}

std::optional<DevModeCopy> copy_of(const std::optional<DevModeCopy>& devmode) {
  if (!devmode) return std::nullopt;
  return copy_devmode(*devmode);
}

}  // namespace

DevModeCopy copy_devmode(const DevModeCopy& devmode) {
  DevModeCopy copy(devmode.size());
  std::memcpy(copy.data(), devmode.data(), devmode.size());
  return copy;
}

std::shared_ptr<const SwapInForce> swap_in_force(const platform::Spooler& spooler, const std::u16string& printer) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The key pairs the spooler's address with the printer name, so two spoolers never share a swap.
  auto it = r.swaps.find({&spooler, printer});
  if (it == r.swaps.end()) return nullptr;
  auto share = it->second.lock();
  // Expired entries are pruned when they are looked up.
  if (!share) r.swaps.erase(it);
  return share;
}

std::shared_ptr<const SwapInForce> enter_swap(const platform::Spooler& spooler, const std::u16string& printer,
                                              const std::optional<DevModeCopy>& per_user,
                                              const std::optional<DevModeCopy>& global) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // operator[] inserts an empty weak_ptr for a new key, and lock() fails on it just as on an
  // expired entry.
  auto& entry = r.swaps[{&spooler, printer}];
  if (auto share = entry.lock()) return share;
  // The saved device modes are copied byte for byte, so the share does not depend on the caller's
  // buffers.
  auto share = std::make_shared<const SwapInForce>(SwapInForce{copy_of(per_user), copy_of(global)});
  entry = share;
  return share;
}

bool leave_swap(std::shared_ptr<const SwapInForce> share) {
  // A job without a share counts as the last holder.
  if (!share) return true;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Counting under the registry lock keeps enter_swap from taking a new share through the weak
  // entry at the same moment. A count of 1 means this parameter is the only holder.
  return share.use_count() == 1;  // the registry holds only a weak reference
}

}  // namespace minro::printing
