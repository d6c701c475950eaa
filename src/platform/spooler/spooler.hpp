// The print spooler as the program sees it: the calls it makes to list printers, read and
// set their device modes and ask their drivers for paper lists, modelled one for one on the
// Windows spooler's calls so that the program's own logic (two-call sizing, buffers of whole
// 8-byte words, strict UTF-16 conversion) is the same on every platform.
//
// Conventions shared by every call:
// - Texts are UTF-16 (`char16_t`), NUL-terminated when passed in. Texts handed out may be
//   invalid UTF-16 (unpaired surrogates): the caller converts them strictly.
// - Variable-sized results use two calls: a first call with no buffer (or a buffer that is
//   too small) fails and reports the needed byte count; the caller allocates at least that
//   many bytes, 8-byte aligned, and calls again with the buffer and its size. A buffer that
//   is still too small (the data grew in between) fails again. An implementation may report
//   more bytes than it finally uses; it never writes beyond the size it was given.
// - A filled buffer holds the fixed-size records first, at offset 0, then everything the
//   records point to (texts, device modes). Pointers in the records point into the same
//   buffer, so the buffer owns the whole result and must be 8-byte aligned.
// - Failures carry no detail: the program drops the reason anyway. A call either reports
//   success (true, a non-negative count) or failure (false, a negative count).
// - Every call may be made from several threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace minro::platform {

// Enumeration flags (EnumPrinters).
inline constexpr std::uint32_t printer_enum_local = 0x2;
inline constexpr std::uint32_t printer_enum_connections = 0x4;

// Printer attribute bits (PrinterInfo2::attributes).
inline constexpr std::uint32_t printer_attribute_shared = 0x8;
inline constexpr std::uint32_t printer_attribute_network = 0x10;
inline constexpr std::uint32_t printer_attribute_work_offline = 0x400;

// Printer status bits (PrinterInfo2::status).
inline constexpr std::uint32_t printer_status_paused = 0x1;
inline constexpr std::uint32_t printer_status_error = 0x2;
inline constexpr std::uint32_t printer_status_pending_deletion = 0x4;
inline constexpr std::uint32_t printer_status_paper_jam = 0x8;
inline constexpr std::uint32_t printer_status_paper_out = 0x10;
inline constexpr std::uint32_t printer_status_manual_feed = 0x20;
inline constexpr std::uint32_t printer_status_paper_problem = 0x40;
inline constexpr std::uint32_t printer_status_offline = 0x80;
inline constexpr std::uint32_t printer_status_io_active = 0x100;
inline constexpr std::uint32_t printer_status_busy = 0x200;
inline constexpr std::uint32_t printer_status_printing = 0x400;
inline constexpr std::uint32_t printer_status_output_bin_full = 0x800;
inline constexpr std::uint32_t printer_status_not_available = 0x1000;
inline constexpr std::uint32_t printer_status_waiting = 0x2000;
inline constexpr std::uint32_t printer_status_processing = 0x4000;
inline constexpr std::uint32_t printer_status_initializing = 0x8000;
inline constexpr std::uint32_t printer_status_warming_up = 0x10000;
inline constexpr std::uint32_t printer_status_toner_low = 0x20000;
inline constexpr std::uint32_t printer_status_no_toner = 0x40000;
inline constexpr std::uint32_t printer_status_page_punt = 0x80000;
inline constexpr std::uint32_t printer_status_user_intervention = 0x100000;
inline constexpr std::uint32_t printer_status_out_of_memory = 0x200000;
inline constexpr std::uint32_t printer_status_door_open = 0x400000;
inline constexpr std::uint32_t printer_status_server_unknown = 0x800000;
inline constexpr std::uint32_t printer_status_power_save = 0x1000000;
inline constexpr std::uint32_t printer_status_server_offline = 0x2000000;
inline constexpr std::uint32_t printer_status_driver_update_needed = 0x4000000;

// Desired access (PrinterDefaults::desired_access).
inline constexpr std::uint32_t printer_access_use = 0x8;

// Device capabilities (device_capabilities).
inline constexpr std::uint16_t dc_papers = 2;       // output: std::uint16_t per paper
inline constexpr std::uint16_t dc_papersize = 3;    // output: PaperSizePoint per paper
inline constexpr std::uint16_t dc_papernames = 16;  // output: paper_name_units UTF-16 units per paper
inline constexpr std::size_t paper_name_units = 64;

// Document-properties modes (document_properties).
inline constexpr std::uint32_t dm_out_buffer = 2;
inline constexpr std::uint32_t dm_in_buffer = 8;

// Device-mode field bits (DevModeView::dm_fields) and orientations.
inline constexpr std::uint32_t dm_field_orientation = 0x1;
inline constexpr std::uint32_t dm_field_paper_size = 0x2;
inline constexpr std::uint32_t dm_field_paper_length = 0x4;
inline constexpr std::uint32_t dm_field_paper_width = 0x8;
inline constexpr std::uint32_t dm_field_form_name = 0x10000;
inline constexpr std::int16_t dmorient_portrait = 1;
inline constexpr std::int16_t dmorient_landscape = 2;

// A device mode is raw bytes: `dm_size` bytes of public fields (at least
// `devmode_fields_size`, laid out as below), then `dm_driver_extra` bytes that belong to the
// driver. A whole copy is dm_size + dm_driver_extra bytes. The layout is ours; fields are
// read and written through DevModeView, which copies bytes and so needs no alignment.
//
//   offset  size  field
//   0       2     dm_size          (u16) bytes of public fields
//   2       2     dm_driver_extra  (u16) bytes of driver data after them
//   4       4     dm_fields        (u32) which fields are set (dm_field_*)
//   8       2     dm_orientation   (i16) dmorient_portrait / dmorient_landscape
//   10      2     dm_paper_size    (i16) the driver's paper id
//   12      2     dm_paper_length  (i16) tenths of a millimetre
//   14      2     dm_paper_width   (i16) tenths of a millimetre
//   16      64    dm_form_name     (32 UTF-16 units, NUL-terminated when shorter)
inline constexpr std::size_t devmode_fields_size = 80;
inline constexpr std::size_t devmode_form_name_units = 32;

template <class Byte>
class BasicDevModeView {
 public:
  explicit BasicDevModeView(Byte* bytes) : bytes_(bytes) {}
  Byte* data() const { return bytes_; }

  std::uint16_t dm_size() const { return get<std::uint16_t>(0); }
  std::uint16_t dm_driver_extra() const { return get<std::uint16_t>(2); }
  std::uint32_t dm_fields() const { return get<std::uint32_t>(4); }
  std::int16_t dm_orientation() const { return get<std::int16_t>(8); }
  std::int16_t dm_paper_size() const { return get<std::int16_t>(10); }
  std::int16_t dm_paper_length() const { return get<std::int16_t>(12); }
  std::int16_t dm_paper_width() const { return get<std::int16_t>(14); }
  std::array<char16_t, devmode_form_name_units> dm_form_name() const {
    std::array<char16_t, devmode_form_name_units> name{};
    std::memcpy(name.data(), bytes_ + 16, sizeof name);
    return name;
  }
  // dm_size + dm_driver_extra: the bytes a copy of this device mode takes.
  std::size_t total_size() const { return std::size_t{dm_size()} + dm_driver_extra(); }
  std::span<Byte> driver_extra() const { return {bytes_ + dm_size(), dm_driver_extra()}; }

  void set_dm_size(std::uint16_t v) const { put(0, v); }
  void set_dm_driver_extra(std::uint16_t v) const { put(2, v); }
  void set_dm_fields(std::uint32_t v) const { put(4, v); }
  void set_dm_orientation(std::int16_t v) const { put(8, v); }
  void set_dm_paper_size(std::int16_t v) const { put(10, v); }
  void set_dm_paper_length(std::int16_t v) const { put(12, v); }
  void set_dm_paper_width(std::int16_t v) const { put(14, v); }
  void set_dm_form_name(const std::array<char16_t, devmode_form_name_units>& name) const {
    std::memcpy(bytes_ + 16, name.data(), sizeof name);
  }

 private:
  template <class T>
  T get(std::size_t offset) const {
    T value;
    std::memcpy(&value, bytes_ + offset, sizeof value);
    return value;
  }
  template <class T>
  void put(std::size_t offset, T value) const {
    static_assert(!std::is_const_v<Byte>, "read-only view");
    std::memcpy(bytes_ + offset, &value, sizeof value);
  }

  Byte* bytes_;
};
using DevModeView = BasicDevModeView<std::byte>;
using ConstDevModeView = BasicDevModeView<const std::byte>;

// Level-2 printer record (EnumPrinters and GetPrinter level 2). Only the fields the program
// reads. The texts are NUL-terminated and may be null (absent).
struct PrinterInfo2 {
  const char16_t* printer_name;
  const char16_t* port_name;
  std::uint32_t attributes;  // printer_attribute_*
  std::uint32_t status;      // printer_status_*
};

// Level 8 (the printer's global default device mode) and level 9 (the user's own default
// device mode). dev_mode is null when the printer has none.
struct PrinterInfo8 {
  std::byte* dev_mode;
};
struct PrinterInfo9 {
  std::byte* dev_mode;
};

// One paper's size as the driver reports it, in tenths of a millimetre.
struct PaperSizePoint {
  std::int32_t x;  // width
  std::int32_t y;  // height
};

struct PrinterDefaults {
  const char16_t* datatype = nullptr;
  const std::byte* dev_mode = nullptr;
  std::uint32_t desired_access = 0;
};

class Spooler;

// An open printer. Closing it (explicitly or by the destructor) is ClosePrinter.
class PrinterHandle {
 public:
  PrinterHandle() = default;
  PrinterHandle(Spooler& spooler, std::uint64_t id) : spooler_(&spooler), id_(id) {}
  PrinterHandle(PrinterHandle&& other) noexcept : spooler_(other.spooler_), id_(other.id_) { other.spooler_ = nullptr; }
  PrinterHandle& operator=(PrinterHandle&& other) noexcept {
    if (this != &other) {
      close();
      spooler_ = other.spooler_;
      id_ = other.id_;
      other.spooler_ = nullptr;
    }
    return *this;
  }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  ~PrinterHandle() { close(); }

  explicit operator bool() const { return spooler_ != nullptr; }
  std::uint64_t id() const { return id_; }
  // False when the spooler reports a failure; the handle is released either way.
  inline bool close();

 private:
  Spooler* spooler_ = nullptr;
  std::uint64_t id_ = 0;
};

class Spooler {
 public:
  virtual ~Spooler() = default;

  // GetDefaultPrinter. `size` is in UTF-16 units and counts the terminating NUL. With a
  // buffer of at least `size` units: writes the name, sets `size` to the units written and
  // succeeds. Otherwise (no buffer, too small): fails and sets `size` to the units needed,
  // or to 0 when the user has no default printer.
  virtual bool get_default_printer(char16_t* buffer, std::uint32_t& size) = 0;

  // EnumPrinters with no server name. `flags`: printer_enum_local | printer_enum_connections.
  // Only level 2 (PrinterInfo2) is offered; another level fails with needed 0.
  // Sets `needed` to the bytes all records and their texts take (0: no printers; the call
  // then succeeds with 0 records). With `buffer_size` >= needed: fills `buffer` with
  // `returned` PrinterInfo2 records at offset 0 followed by their texts, and succeeds.
  // Otherwise fails with `returned` 0. `buffer` must be 8-byte aligned.
  virtual bool enum_printers(std::uint32_t flags, std::uint32_t level, std::byte* buffer, std::uint32_t buffer_size,
                             std::uint32_t& needed, std::uint32_t& returned) = 0;

  // OpenPrinter. `name` is NUL-terminated (the empty text is allowed and fails to find a
  // printer). Fails (empty handle) for an unknown printer.
  virtual PrinterHandle open_printer(const char16_t* name, const PrinterDefaults& defaults) = 0;

  // GetPrinter at level 2 (PrinterInfo2), 8 (PrinterInfo8) or 9 (PrinterInfo9), with the
  // two-call sizing above: the record at offset 0, what it points to after it.
  virtual bool get_printer(const PrinterHandle& printer, std::uint32_t level, std::byte* buffer,
                           std::uint32_t buffer_size, std::uint32_t& needed) = 0;

  // SetPrinter at level 9: makes info.dev_mode (dm_size + dm_driver_extra bytes, read only
  // during the call) the user's own default device mode of the printer, or removes the
  // user's own device mode when it is null. `command` is 0. Other levels fail.
  virtual bool set_printer(const PrinterHandle& printer, std::uint32_t level, const PrinterInfo9& info,
                           std::uint32_t command) = 0;

  // DocumentProperties without a window. mode 0 (out and in null): the byte count of the
  // driver's full device mode, or a negative value on failure. dm_out_buffer: writes the
  // printer's current device mode (the user's own, else the global one) to `out`, which has
  // room for that byte count. dm_in_buffer | dm_out_buffer: merges `in` (a device mode whose
  // dm_fields say which fields to take) into the current one, lets the driver settle it, and
  // writes the result to `out` (it may differ from what was asked: the driver can refuse a
  // paper). Success is a non-negative value, failure a negative one. Nothing is stored.
  virtual std::int32_t document_properties(const PrinterHandle& printer, const char16_t* device_name, std::byte* out,
                                           const std::byte* in, std::uint32_t mode) = 0;

  // DeviceCapabilities for `device` on `port` (both NUL-terminated; port may be empty), with
  // the driver's defaults (dev_mode null) or the given device mode. With `output` null: the
  // number of entries. Otherwise writes at most `output_entries` entries (dc_papers:
  // std::uint16_t ids; dc_papersize: PaperSizePoint; dc_papernames: paper_name_units UTF-16
  // units each, NUL-padded, not terminated when the name fills the slot) and returns how many
  // it wrote: the first entries of the list when it has more than the caller counted. While
  // the device is open (open_printer), every call answers from the one paper list read for
  // that printer, so the entries of the three capabilities belong together. Failure is a
  // negative value (0 means no entries).
  virtual std::int32_t device_capabilities(const char16_t* device, const char16_t* port, std::uint16_t capability,
                                           std::byte* output, std::uint32_t output_entries,
                                           const std::byte* dev_mode) = 0;

 protected:
  friend class PrinterHandle;
  // ClosePrinter, called once per handle by PrinterHandle.
  virtual bool close_printer(std::uint64_t id) = 0;
};

inline bool PrinterHandle::close() {
  if (spooler_ == nullptr) return true;
  Spooler* spooler = spooler_;
  spooler_ = nullptr;
  return spooler->close_printer(id_);
}

}  // namespace minro::platform
