// The temporary device mode against a real, private cupsd: the queue's media as the
// driver's paper list, the user's own lpoptions as the per-user device mode and the queue's
// server-side defaults as the global one. The swap really changes the user's default media
// for the queue, the restore puts it back, and nothing else changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "fakes/log_capture.hpp"
#include "fakes/private_cupsd.hpp"
#include "platform/spooler/cups_options.hpp"
#include "platform/spooler/cups_spooler.hpp"
#include "platform/text/utf16.hpp"
#include "printing/devmode_swap.hpp"
#include "printing/spooler_buffer.hpp"

namespace minro::printing {
namespace {

using minro::testing::private_cupsd;
using namespace platform;

// gtest takes ownership of the environment; the pointer is kept only so that the registration runs
// during static initialisation, before any test of this file.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new minro::testing::PrivateCupsdEnvironment);

constexpr const char* queue = "PDF";
// The media keyword the swap is expected to write for a 148 x 210 mm paper; its dimensions are the
// queue's own media entry and not the nominal A5 figures.
constexpr const char* a5_media = "custom_148.52x209.9mm_148.52x209.9mm_borderless";
constexpr const char* a4_media = "iso_a4_210x297mm_borderless";

// What a file of the machine holds (or that it does not exist), to show it is untouched.
std::string file_state(const std::string& path) {
  // Reads in binary so the snapshot is byte for byte; a missing or unreadable file gives "(none)",
  // which differs from the empty string an empty file gives.
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(none)";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One entry of the driver's paper list, put together from three parallel capability queries: the
// id from dc_papers, the size from dc_papersize and the name from dc_papernames, all at the same
// index.
struct Paper16 {
  std::uint16_t id;
  PaperSizePoint size;
  std::string name;
};

// The first call, with no buffer, returns the count; an unknown queue gives a negative count,
// which is clamped to zero entries. The three fills then pass that many entries as their room and
// must each report the same count.
std::vector<Paper16> driver_papers(Spooler& spooler, const char16_t* name) {
  const std::int32_t n = spooler.device_capabilities(name, u"", dc_papers, nullptr, 0, nullptr);
  std::vector<std::uint16_t> ids(static_cast<std::size_t>(std::max(n, 0)));
  std::vector<PaperSizePoint> sizes(ids.size());
  // Names come in fixed slots of paper_name_units char16_t each, one slot per paper.
  std::vector<char16_t> names(ids.size() * paper_name_units);
  const auto entries = static_cast<std::uint32_t>(ids.size());
  auto fill = [&](std::uint16_t capability, auto& v) {
    return spooler.device_capabilities(name, u"", capability, reinterpret_cast<std::byte*>(v.data()), entries, nullptr);
  };
  EXPECT_EQ(fill(dc_papers, ids), n);
  EXPECT_EQ(fill(dc_papersize, sizes), n);
  EXPECT_EQ(fill(dc_papernames, names), n);
  std::vector<Paper16> papers;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // A name is cut at its first NUL; a name that fills its whole slot has none, find gives npos
    // and substr keeps the full slot.
    std::u16string_view slot(names.data() + i * paper_name_units, paper_name_units);
    papers.push_back({ids[i], sizes[i], *utf16_to_utf8(slot.substr(0, slot.find(u'\0')))});
  }
  return papers;
}

// The queues are added once for the suite. Each test starts with no user lpoptions file and ends
// by checking that the system-wide and root CUPS settings, and the queue's server defaults, are as
// they were before it.
class CupsDevMode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto* cupsd = private_cupsd();
    if (cupsd == nullptr) return;
    // The && chain stops at the first queue that cannot be added, and ready_ is true only if all
    // three were. "Raw" is the queue the tests use as one with no media at all.
    ready_ = cupsd->add_queue(queue, "cups-pdf:/").has_value() && cupsd->add_queue("Other", "cups-pdf:/").has_value() &&
             cupsd->add_queue("Raw", "file:///dev/null", "raw").has_value();
  }
  void SetUp() override {
    // Comes before the ready_ check, because ready_ also stays false when no cupsd was started at
    // all.
    MINRO_REQUIRE_PRIVATE_CUPSD();
    ASSERT_TRUE(ready_) << "setting up the queues failed";
    (void)std::remove(lpoptions_path().c_str());
    machine_before_ = machine_state();
  }
  void TearDown() override {
    // Without a cupsd the test was skipped, and there is no server to read the defaults from.
    if (private_cupsd() == nullptr) return;
    EXPECT_EQ(machine_state(), machine_before_) << "the machine's own CUPS settings changed";
  }
  static std::string lpoptions_path() { return private_cupsd()->home() + "/.cups/lpoptions"; }
  std::string lpoptions() { return file_state(lpoptions_path()); }
  // The user's options for a queue as CUPS's own client reads them.
  std::string user_options_of(const std::string& name) {
    return private_cupsd()->run({"lpoptions", "-p", name}).value_or("?");
  }
  // The separators keep the three parts apart. A failed read of the server defaults counts as no
  // defaults.
  std::string machine_state() {
    std::string server_defaults;
    for (const auto& o : cups_server_defaults(queue).value_or(CupsOptions{}))
      server_defaults += o.name + "=" + o.value + " ";
    return file_state("/etc/cups/lpoptions") + "|" + file_state("/root/.cups/lpoptions") + "|" + server_defaults;
  }
  // nullopt when the user has no options of their own for the queue, as after SetUp removed the
  // file.
  std::optional<CupsOptions> own() { return cups_user_options(queue); }

  // Static, so the value set once in SetUpTestSuite is seen by every test of the suite.
  static inline bool ready_ = false;
  std::string machine_before_;
  CupsSpooler spooler;
};

TEST_F(CupsDevMode, ThePaperListIsTheQueuesMediaWithStableIds) {
  auto papers = driver_papers(spooler, u"PDF");
  // Media that match a standard paper get its fixed id. For example, Letter gets 1, A4 9 and A5
  // 11. Media without one, such as RA4, get ids from 256 up.
  ASSERT_GT(papers.size(), 40u);
  std::map<std::string, Paper16> by_name;
  std::set<std::uint16_t> ids;
  for (const auto& p : papers) {
    by_name[p.name] = p;
    EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
  }
  EXPECT_EQ(by_name[a4_media].id, 9);
  // Sizes are in tenths of a millimetre: 2099 x 2970 for the 210 x 297 mm A4 media, the width
  // coming out as 2099 and not 2100.
  EXPECT_EQ(by_name[a4_media].size.x, 2099);
  EXPECT_EQ(by_name[a4_media].size.y, 2970);
  EXPECT_EQ(by_name[a5_media].id, 11);
  EXPECT_EQ(by_name["na_letter_8.5x11in_borderless"].id, 1);
  EXPECT_EQ(by_name["na_legal_8.5x14in_borderless"].id, 5);
  EXPECT_EQ(by_name["iso_a3_297x420mm_borderless"].id, 8);
  EXPECT_GE(by_name["iso_ra4_215x305mm_borderless"].id, 256);
  // The same ids on every call.
  auto again = driver_papers(spooler, u"PDF");
  ASSERT_EQ(again.size(), papers.size());
  for (std::size_t i = 0; i < papers.size(); ++i) EXPECT_EQ(again[i].id, papers[i].id);
  // A fill never writes more entries than the caller has room for.
  std::vector<std::uint16_t> three(3);
  // A room of three entries gets exactly three, and they start with the first entry of the full
  // list.
  EXPECT_EQ(spooler.device_capabilities(u"PDF", u"", dc_papers, reinterpret_cast<std::byte*>(three.data()), 3, nullptr),
            3);
  EXPECT_EQ(three[0], papers[0].id);
  // A queue without media has no papers; an unknown one fails.
  EXPECT_EQ(spooler.device_capabilities(u"Raw", u"", dc_papers, nullptr, 0, nullptr), 0);
  EXPECT_LT(spooler.device_capabilities(u"Nope", u"", dc_papers, nullptr, 0, nullptr), 0);
}

TEST_F(CupsDevMode, SwapSetsTheUsersMediaForTheQueueAndRestoreRemovesItAgain) {
  ASSERT_FALSE(own().has_value());
  // A 148 x 210 mm paper is taller than wide, so the swap writes the A5 media with
  // orientation-requested=3 (portrait in IPP). With no user options there is no per-user record,
  // so only the queue's defaults are saved, as the global record.
  auto saved = swap_printer_devmode(spooler, queue, Paper{148, 210, 5});
  ASSERT_TRUE(saved.has_value());
  EXPECT_FALSE(saved->per_user.has_value());
  ASSERT_TRUE(saved->global.has_value());  // the queue's own defaults, A4
  EXPECT_EQ(ConstDevModeView(saved->global->data()).dm_paper_size(), 9);

  const std::string during = user_options_of(queue);
  EXPECT_NE(during.find(std::string("media=") + a5_media), std::string::npos) << during;
  EXPECT_NE(during.find("orientation-requested=3"), std::string::npos) << during;

  // With no per-user record saved, the restore removes the user's options for the queue, leaving
  // no Dest line for it in the file.
  restore_printer_devmode(spooler, std::move(*saved));
  EXPECT_FALSE(own().has_value());
  EXPECT_EQ(lpoptions().find("Dest PDF"), std::string::npos) << lpoptions();
}

// The user has options for this queue and another, and has their own default destination. All
// three must come back exactly, down to the bytes of the lpoptions file.
TEST_F(CupsDevMode, RestorePutsTheUsersOwnOptionsBackExactly) {
  ASSERT_TRUE(
      private_cupsd()->run({"lpoptions", "-p", queue, "-o", "media=Letter", "-o", "sides=two-sided-long-edge"}));
  ASSERT_TRUE(private_cupsd()->run({"lpoptions", "-p", "Other", "-o", "media=A5"}));
  ASSERT_TRUE(private_cupsd()->run({"lpoptions", "-d", "Other"}));
  const std::string file_before = lpoptions();
  const auto own_before = own();
  ASSERT_TRUE(own_before.has_value());

  // A 297 x 210 mm paper is wider than tall: the swap picks the A4 media with
  // orientation-requested=4 (landscape). Because the user has their own options, those are saved
  // as the per-user record, and no global record is made.
  auto saved = swap_printer_devmode(spooler, queue, Paper{297, 210, 20});
  ASSERT_TRUE(saved.has_value());
  ASSERT_TRUE(saved->per_user.has_value());
  EXPECT_FALSE(saved->global.has_value());
  // media=Letter has no id of its own in the options, so it is matched through its size to id 1.
  EXPECT_EQ(ConstDevModeView(saved->per_user->data()).dm_paper_size(), 1);  // Letter, through its size

  auto during = own();
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(*find_cups_option(*during, "media"), a4_media);
  EXPECT_EQ(*find_cups_option(*during, "orientation-requested"), "4");
  EXPECT_EQ(*find_cups_option(*during, "sides"), "two-sided-long-edge");  // the user's other options stay
  EXPECT_NE(user_options_of("Other").find("media=A5"), std::string::npos);

  restore_printer_devmode(spooler, std::move(*saved));
  EXPECT_EQ(own(), own_before);
  EXPECT_EQ(lpoptions(), file_before);
  EXPECT_EQ(private_cupsd()->run({"lpstat", "-d"}).value_or(""), "system default destination: Other\n");
}

// The restore fails here: the two warnings must name the queue, the refusal, and that the CUPS
// options cannot be written.
TEST_F(CupsDevMode, ARestoreThatCannotWriteTheUsersOptionsIsLoggedWithThePrinterAndWhy) {
  minro::testing::LogCapture log;
  ASSERT_TRUE(private_cupsd()->run({"lpoptions", "-p", queue, "-o", "sides=two-sided-long-edge"}));
  auto saved = swap_printer_devmode(spooler, queue, Paper{148, 210, 5});
  ASSERT_TRUE(saved.has_value());
  ASSERT_TRUE(saved->per_user.has_value());
  // The user's CUPS directory is no directory any more (a full disk or a broken home look
  // the same to the program): the options cannot be written back.
  const std::string dot_cups = private_cupsd()->home() + "/.cups";
  // The real directory is moved aside and a plain file takes its place. Afterwards both steps are
  // undone, so the following tests see a normal home again.
  ASSERT_EQ(std::rename(dot_cups.c_str(), (dot_cups + ".away").c_str()), 0);
  std::ofstream(dot_cups) << "not a directory";
  restore_printer_devmode(spooler, std::move(*saved));
  EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"\"PDF\"", "not put back", "refused"}));
  EXPECT_TRUE(log.has(G_LOG_LEVEL_WARNING, {"CUPS options", "cannot be written"}));
  ASSERT_EQ(std::remove(dot_cups.c_str()), 0);
  ASSERT_EQ(std::rename((dot_cups + ".away").c_str(), dot_cups.c_str()), 0);
  (void)std::remove(lpoptions_path().c_str());
}

// Three ways to find no paper: a 10 x 10 mm size no media fits, a queue without media, and an
// unknown queue. None of them may create the user's lpoptions file.
TEST_F(CupsDevMode, NoMatchingPaperLeavesEverythingAsItWas) {
  EXPECT_FALSE(swap_printer_devmode(spooler, queue, Paper{10, 10, 0}).has_value());
  EXPECT_FALSE(swap_printer_devmode(spooler, "Raw", Paper{210, 297, 0}).has_value());
  EXPECT_FALSE(swap_printer_devmode(spooler, "Nope", Paper{210, 297, 0}).has_value());
  EXPECT_EQ(lpoptions(), "(none)");
}

TEST_F(CupsDevMode, DocumentPropertiesMergesThePaperAndTheDriverKeepsOnlyItsOwn) {
  PrinterHandle printer = spooler.open_printer(u"PDF", {nullptr, nullptr, printer_access_use});
  ASSERT_TRUE(printer);
  // With no buffers, document_properties returns the size a device mode needs, which must at least
  // hold its fixed fields.
  const std::int32_t size = spooler.document_properties(printer, u"PDF", nullptr, nullptr, 0);
  ASSERT_GE(size, static_cast<std::int32_t>(devmode_fields_size));
  SpoolerBuffer current(static_cast<std::size_t>(size));
  ASSERT_GE(spooler.document_properties(printer, u"PDF", current.data(), nullptr, dm_out_buffer), 0);
  EXPECT_EQ(ConstDevModeView(current.data()).dm_paper_size(), 9);  // the queue's default, A4

  // The copy asks for paper 4321 and marks only the paper size as set. The merge must keep the
  // queue's A4 (9), and must not store anything in lpoptions.
  DevModeView asked(current.data());
  asked.set_dm_fields(dm_field_paper_size);
  asked.set_dm_paper_size(4321);  // no such paper on this queue
  SpoolerBuffer merged(current.size());
  ASSERT_GE(spooler.document_properties(printer, u"PDF", merged.data(), current.data(), dm_in_buffer | dm_out_buffer),
            0);
  EXPECT_EQ(ConstDevModeView(merged.data()).dm_paper_size(), 9);
  EXPECT_EQ(lpoptions(), "(none)");  // nothing is stored
}

}  // namespace
}  // namespace minro::printing
