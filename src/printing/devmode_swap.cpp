#include "printing/devmode_swap.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/text/utf16.hpp"
#include "printing/paper_match.hpp"

namespace minro::printing {

namespace {

using platform::DevModeView;
using platform::PaperSizePoint;
using platform::Spooler;

struct PaperMatch {
  std::uint16_t paper_id = 0;
  std::u16string paper_name;  // 0 to paper_name_units units, no NUL
};

platform::PrinterHandle open_for_use(Spooler& spooler, const std::u16string& name) {
  const platform::PrinterDefaults defaults{nullptr, nullptr, platform::printer_access_use};
  return spooler.open_printer(name.c_str(), defaults);
}

// The driver's paper list and the paper that matches the request.
std::optional<PaperMatch> find_driver_paper(Spooler& spooler, const std::u16string& name, const std::u16string& port,
                                            double widthMm, double heightMm) {
  const std::int32_t count =
      spooler.device_capabilities(name.c_str(), port.c_str(), platform::dc_papers, nullptr, 0, nullptr);
  if (count <= 0) return std::nullopt;
  const auto n = static_cast<std::uint32_t>(count);
  std::vector<std::uint16_t> ids(n);
  std::vector<PaperSizePoint> sizes(n);
  std::vector<char16_t> names(std::size_t{n} * platform::paper_name_units);
  // Every fill is bounded by the count: the list may have grown since it was counted.
  auto fill = [&](std::uint16_t capability, auto& entries) {
    return spooler.device_capabilities(name.c_str(), port.c_str(), capability,
                                       reinterpret_cast<std::byte*>(entries.data()), n, nullptr);
  };
  if (fill(platform::dc_papers, ids) <= 0) return std::nullopt;
  if (fill(platform::dc_papersize, sizes) <= 0) return std::nullopt;
  // Without names the match still works; the form name is then empty.
  (void)fill(platform::dc_papernames, names);

  auto index = match_printer_paper(sizes, widthMm, heightMm);
  if (!index) return std::nullopt;
  std::u16string_view slot(names.data() + *index * platform::paper_name_units, platform::paper_name_units);
  return PaperMatch{ids[*index], std::u16string(slot.substr(0, slot.find(u'\0')))};
}

// The edit of the driver's device mode: the matched paper, the orientation and, when the
// paper's name fits with its NUL, the form name.
void carry_paper(DevModeView devmode, const PaperMatch& paper, double widthMm, double heightMm) {
  const std::uint32_t kept = devmode.dm_fields() & 0xFFFEFFF0u;
  devmode.set_dm_fields(kept | platform::dm_field_orientation | platform::dm_field_paper_size);
  devmode.set_dm_paper_size(static_cast<std::int16_t>(paper.paper_id));
  devmode.set_dm_orientation(widthMm > heightMm ? platform::dmorient_landscape : platform::dmorient_portrait);
  if (paper.paper_name.size() < platform::devmode_form_name_units) {
    std::array<char16_t, platform::devmode_form_name_units> form{};
    std::copy(paper.paper_name.begin(), paper.paper_name.end(), form.begin());
    devmode.set_dm_form_name(form);
    devmode.set_dm_fields(kept | platform::dm_field_form_name | platform::dm_field_orientation |
                          platform::dm_field_paper_size);
  }
}

// Steps from the open printer on; the caller closes it.
std::optional<SavedPrinterDefaults> swap_on_open_printer(Spooler& spooler, const platform::PrinterHandle& printer,
                                                         const std::u16string& name, const Paper& paper) {
  std::optional<PaperMatch> match;
  {
    auto level2 = get_printer_info(spooler, printer, 2);
    if (!level2 || level2->size() < sizeof(platform::PrinterInfo2)) return std::nullopt;
    platform::PrinterInfo2 info;
    std::memcpy(&info, level2->data(), sizeof info);
    const std::u16string port(platform::until_nul(info.port_name));
    match = find_driver_paper(spooler, name, port, paper.widthMm, paper.heightMm);
  }
  if (!match) return std::nullopt;

  SavedPrinterDefaults saved{name, std::nullopt, std::nullopt};
  if (auto earlier = swap_in_force(spooler, name)) {
    // The printer holds another job's temporary device mode: what that job saved is the
    // user's own.
    if (earlier->per_user) saved.per_user = copy_devmode(*earlier->per_user);
    if (earlier->global) saved.global = copy_devmode(*earlier->global);
  } else {
    saved.per_user = printer_devmode(spooler, printer, 9);
    if (!saved.per_user) saved.global = printer_devmode(spooler, printer, 8);
  }

  const std::int32_t size = spooler.document_properties(printer, name.c_str(), nullptr, nullptr, 0);
  // A device mode too small for its public fields cannot be edited.
  if (size <= 0 || static_cast<std::size_t>(size) < platform::devmode_fields_size) return std::nullopt;
  SpoolerBuffer edited(static_cast<std::size_t>(size));
  if (spooler.document_properties(printer, name.c_str(), edited.data(), nullptr, platform::dm_out_buffer) < 0) {
    return std::nullopt;
  }
  carry_paper(DevModeView(edited.data()), *match, paper.widthMm, paper.heightMm);

  SpoolerBuffer merged(edited.size());
  if (spooler.document_properties(printer, name.c_str(), merged.data(), edited.data(),
                                  platform::dm_in_buffer | platform::dm_out_buffer) < 0) {
    return std::nullopt;
  }
  // The driver must keep the paper, else the job would print on something else.
  if (static_cast<std::uint16_t>(DevModeView(merged.data()).dm_paper_size()) != match->paper_id) return std::nullopt;
  if (!spooler.set_printer(printer, 9, platform::PrinterInfo9{merged.data()}, 0)) return std::nullopt;
  saved.in_force = enter_swap(spooler, name, saved.per_user, saved.global);
  return saved;
}

}  // namespace

std::optional<SavedPrinterDefaults> swap_printer_devmode(Spooler& spooler, std::string_view printer_name,
                                                         const Paper& paper) {
  auto name = platform::utf8_to_utf16(printer_name);
  if (!name) return std::nullopt;
  auto printer = open_for_use(spooler, *name);
  if (!printer) return std::nullopt;
  auto saved = swap_on_open_printer(spooler, printer, *name, paper);
  (void)printer.close();
  return saved;
}

void restore_printer_devmode(Spooler& spooler, SavedPrinterDefaults saved) {
  if (!leave_swap(std::move(saved.in_force))) return;
  // The user would otherwise find the job's paper as their printer's default from now on.
  auto not_restored = [&](std::string_view reason) {
    platform::log::warning("The print options of printer \"{}\" were not put back after a print: {}",
                           platform::utf16_to_utf8(saved.printer_name).value_or("?"), reason);
  };
  auto printer = open_for_use(spooler, saved.printer_name);
  if (!printer) return not_restored("the printer could not be opened again");
  std::byte* per_user = saved.per_user ? saved.per_user->data() : nullptr;
  if (!spooler.set_printer(printer, 9, platform::PrinterInfo9{per_user}, 0)) {
    if (!saved.global) {
      not_restored("the spooler refused them");
    } else if (!spooler.set_printer(printer, 9, platform::PrinterInfo9{saved.global->data()}, 0)) {
      not_restored("the spooler refused them and the printer's own defaults");
    } else {
      platform::log::debug("The printer's own defaults stand in for the print options of printer \"{}\"",
                           platform::utf16_to_utf8(saved.printer_name).value_or("?"));
    }
  }
  (void)printer.close();
}

}  // namespace minro::printing
