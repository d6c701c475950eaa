/*
 * Tests how a printer paper is chosen for a requested size, how standard sizes are named, and how
 * a printer's device mode is swapped and restored against a fake spooler. swap_printer_devmode
 * matches a paper, asks the driver to merge it into a device mode, installs the result and returns
 * what it replaced. restore_printer_devmode takes that saved value, opens the printer again and
 * puts the saved copy back. Each test builds a fresh Fixture and reads what the fake recorded:
 * calls, buffers, writes, merge requests and handles left open. Overlapping swaps on one printer
 * must still restore the user's own copy.
 */
#include "printing/devmode_swap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fakes/fake_spooler.hpp"
#include "fakes/log_capture.hpp"
#include "printing/paper_match.hpp"

namespace minro::printing {
namespace {

using platform::ConstDevModeView;
using platform::PaperSizePoint;
using testing::FakeDevMode;
using testing::FakePaper;
using testing::FakePrinter;
using testing::FakeSpooler;

// Paper ids as the fake driver lists them; device-mode paper sizes are compared against these.
constexpr std::uint16_t letter = 1, a4 = 9, a5 = 11;
constexpr std::uint32_t driver_fields = 0x0001'000F | 0x100;  // what the fake driver set, plus a bit we keep

// A Letter portrait device mode with the field mask set; it serves as the printer's global default
// and as what a restore is compared against.
FakeDevMode driver_default() {
  FakeDevMode d = testing::make_fake_devmode(letter, platform::dmorient_portrait, u"Letter");
  platform::DevModeView(d.data()).set_dm_fields(driver_fields);
  return d;
}

// One printer named Laser with Letter, A4 and A5 papers, sized in tenths of a millimetre, and a
// global device mode but no per-user one; tests change it through side() before swapping.
struct Fixture {
  FakeSpooler spooler;
  Fixture() {
    FakePrinter printer;
    printer.name = u"Laser";
    printer.port = u"ipp://127.0.0.1/q";
    printer.devmode.papers = {{letter, {2159, 2794}, u"Letter"}, {a4, {2100, 2970}, u"A4"}, {a5, {1480, 2100}, u"A5"}};
    printer.devmode.global_devmode = driver_default();
    spooler.printers.push_back(printer);
  }
  testing::FakeDevModeSide& side() { return spooler.printers.front().devmode; }
  // True when the fake spooler recorded this exact call name at least once.
  bool called(std::string_view call) const {
    return std::find(spooler.calls.begin(), spooler.calls.end(), call) != spooler.calls.end();
  }
};

ConstDevModeView view(const FakeDevMode& d) { return ConstDevModeView(d.data()); }

// The form name field has a fixed size, so this cuts at the first null, or takes the whole field
// when there is none.
std::u16string form_name(const FakeDevMode& d) {
  auto name = view(d).dm_form_name();
  return std::u16string(name.data(), std::find(name.begin(), name.end(), u'\0'));
}

// Sizes are in tenths of a millimetre. Requested millimetres are multiplied by ten and rounded.
// The shorter side is compared with the width and the longer with the height, each within 20. The
// fourth size, 2970 x 2100, is never chosen, because a requested short side never comes within 20
// of a width of 2970.
TEST(MatchPrinterPaper, ShortSideAgainstWidthLongAgainstHeightWithinTwoMillimetres) {
  const std::vector<PaperSizePoint> sizes = {{2159, 2794}, {2100, 2970}, {1480, 2100}, {2970, 2100}};
  struct Case {
    double w, h;
    std::optional<std::size_t> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // For 216 x 279 the differences from Letter are 1 and 4, so index 0 matches; 100 x 100, NaN,
  // infinities and negative sides match nothing.
  for (const Case& c : std::vector<Case>{
           {210, 297, 1},
           {297, 210, 1},                // the long side is always compared with the height
           {212.0, 297, 1},              // 2120 tenths: difference 20, inclusive
           {212.05, 297, std::nullopt},  // 2120.5 rounds away from zero to 2121
           {208, 299, 1},
           {148, 210, 2},
           {216, 279, 0},
           {100, 100, std::nullopt},
           {nan, 297, std::nullopt},
           {inf, inf, std::nullopt},
           {-210, -297, std::nullopt},
       }) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    EXPECT_EQ(match_printer_paper(sizes, c.w, c.h), c.expected);
  }
  // 207.95 gives 2080 (difference 20) only when the half rounds away from zero.
  EXPECT_EQ(match_printer_paper(std::vector<PaperSizePoint>{{2100, 2970}}, 207.95, 297), std::size_t{0});
}

// The winner has the smallest sum of the two differences. Indexes 2 and 3 both sum to 0 and the
// earlier one wins; in the tie list both sum to 10 and index 0 wins.
TEST(MatchPrinterPaper, SmallestSumWinsAndTheEarliestOnATie) {
  const std::vector<PaperSizePoint> sizes = {{2110, 2970}, {2100, 2980}, {2100, 2970}, {2100, 2970}};
  EXPECT_EQ(match_printer_paper(sizes, 210, 297), std::size_t{2});
  const std::vector<PaperSizePoint> tie = {{2110, 2970}, {2100, 2980}};
  EXPECT_EQ(match_printer_paper(tie, 210, 297), std::size_t{0});
  // Differences are exact even at the ends of the 32-bit range.
  const std::vector<PaperSizePoint> extremes = {
      {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}};
  // For 1e300 both sides saturate to the 32-bit maximum, which leaves a width difference of about
  // four billion that must not wrap into range.
  EXPECT_EQ(match_printer_paper(extremes, 1e300, 1e300), std::nullopt);
  // Requested sides beyond the range saturate, so they meet the ends of it.
  EXPECT_EQ(match_printer_paper(extremes, -1e300, 1e300), std::size_t{0});
}

// Each side is rounded to whole millimetres and the pair is compared either way round: 209.5 x
// 296.5 rounds to 210 x 297, while 210.5 rounds to 211 and is no longer A4.
TEST(PaperSizeName, RoundsToWholeMillimetresInEitherOrientation) {
  EXPECT_EQ(paper_size_name(210, 297), "A4");
  EXPECT_EQ(paper_size_name(297, 210), "A4");
  EXPECT_EQ(paper_size_name(210.4, 297.4), "A4");
  EXPECT_EQ(paper_size_name(209.5, 296.5), "A4");  // halves away from zero
  EXPECT_EQ(paper_size_name(210.5, 297), std::nullopt);
  EXPECT_EQ(paper_size_name(148, 210), "A5");
  EXPECT_EQ(paper_size_name(105, 148), "A6");
  EXPECT_EQ(paper_size_name(216, 279), std::nullopt);
  EXPECT_EQ(paper_size_name(std::numeric_limits<double>::quiet_NaN(), 297), std::nullopt);
  EXPECT_EQ(paper_size_name(1e300, -1e300), std::nullopt);
}

// Three requests: A4 portrait, A4 landscape with landscape set in the device mode, and a 250 mm
// square that only matches once the fixture gains paper 77.
TEST(SwapPrinterDevmode, InstallsTheMatchedPaperWithOrientationAndFormName) {
  for (auto [w, h, orientation] :
       {std::tuple{210.0, 297.0, platform::dmorient_portrait}, std::tuple{297.0, 210.0, platform::dmorient_landscape},
        std::tuple{250.0, 250.0, platform::dmorient_portrait}}) {
    // A fresh fixture for each case, so level9_writes holds only this swap's install.
    Fixture f;
    if (w == 250.0) f.side().papers.push_back({77, {2500, 2500}, u"Square"});
    auto saved = swap_printer_devmode(f.spooler, "Laser", Paper{w, h, 5});
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(f.side().level9_writes.size(), 1u);
    const FakeDevMode& installed = *f.side().level9_writes.front();
    EXPECT_EQ(view(installed).dm_paper_size(), w == 250.0 ? 77 : a4);
    EXPECT_EQ(view(installed).dm_orientation(), orientation);
    EXPECT_EQ(form_name(installed), w == 250.0 ? u"Square" : u"A4");
    // What the driver was asked for: orientation, paper and form name set; paper length and
    // width cleared; other bits as the driver filled them.
    const FakeDevMode& asked = *f.side().last_merge_request;
    EXPECT_EQ(view(asked).dm_fields(), 0x100u | 0x10003u);
    EXPECT_EQ(view(asked).dm_paper_size(), view(installed).dm_paper_size());
    // The installed copy is the public fields plus 16 bytes beyond them.
    EXPECT_EQ(view(installed).total_size(), platform::devmode_fields_size + 16);
    // The user had no device mode of their own: the global one is saved.
    EXPECT_EQ(saved->printer_name, u"Laser");
    EXPECT_FALSE(saved->per_user.has_value());
    ASSERT_TRUE(saved->global.has_value());
    // The saved global copy must be byte-equal to the printer's global device mode.
    EXPECT_TRUE(std::equal(f.side().global_devmode->begin(), f.side().global_devmode->end(), saved->global->data()));
    // Every handle opened during the swap is closed before it returns, and each of the four
    // capability queries passes the printer's port.
    EXPECT_EQ(f.spooler.open_handles(), 0u);
    EXPECT_EQ(f.side().capability_ports, std::vector<std::u16string>(4, u"ipp://127.0.0.1/q"));
    // Every buffer the code handed to the fake must be aligned, zero-filled and a multiple of
    // eight bytes long.
    for (const auto& b : f.spooler.buffers) {
      EXPECT_TRUE(b.aligned && b.zeroed) << b.call;
      EXPECT_EQ(b.size % 8, 0u) << b.call;
    }
  }
}

// When a per-user device mode exists, only it is saved, byte for byte, and the GetPrinter(8,size)
// query never runs.
TEST(SwapPrinterDevmode, SavesTheUsersOwnCopyAndReadsTheGlobalOneOnlyWithoutIt) {
  Fixture f;
  f.side().user_devmode = testing::make_fake_devmode(a5, platform::dmorient_landscape, u"A5", 24, std::byte{7});
  const FakeDevMode before = *f.side().user_devmode;
  auto saved = swap_printer_devmode(f.spooler, "Laser", Paper{210, 297, 5});
  ASSERT_TRUE(saved.has_value());
  ASSERT_TRUE(saved->per_user.has_value());
  EXPECT_FALSE(saved->global.has_value());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), saved->per_user->data()));
  EXPECT_FALSE(f.called("GetPrinter(8,size)"));
  // The driver's extra bytes of the user's device mode are carried into the new one.
  const auto extra = view(*f.side().user_devmode).driver_extra();
  EXPECT_TRUE(std::all_of(extra.begin(), extra.end(), [](std::byte b) { return b == std::byte{7}; }));

  // With neither a per-user nor a global device mode the swap still succeeds and saves nothing.
  Fixture none;
  none.side().global_devmode.reset();
  auto nothing_saved = swap_printer_devmode(none.spooler, "Laser", Paper{210, 297, 5});
  ASSERT_TRUE(nothing_saved.has_value());
  EXPECT_FALSE(nothing_saved->per_user || nothing_saved->global);
}

// The form name is copied, with its field bit set, only for names of at most 31 units; longer ones
// keep the driver's name and clear the bit. When the paper names cannot be read, the form name is
// empty but still flagged, and A4 is still matched by size.
TEST(SwapPrinterDevmode, FormNameOnlyBelowThirtyTwoUnitsAndEmptyWithoutNames) {
  const std::u16string name31(31, u'n'), name32(32, u'n'), name64(64, u'n');
  for (const auto& name : {name31, name32, name64}) {
    Fixture f;
    f.side().papers[1].name = name;
    ASSERT_TRUE(swap_printer_devmode(f.spooler, "Laser", Paper{210, 297, 5}).has_value());
    const FakeDevMode& installed = *f.side().last_merge_request;
    if (name.size() == 31) {
      EXPECT_EQ(form_name(installed), name31);
      EXPECT_EQ(view(installed).dm_fields() & platform::dm_field_form_name, platform::dm_field_form_name);
    } else {
      EXPECT_EQ(form_name(installed), u"Letter");  // as the driver filled it
      EXPECT_EQ(view(installed).dm_fields() & platform::dm_field_form_name, 0u);
    }
  }
  Fixture f;
  f.side().paper_names_fail = true;
  ASSERT_TRUE(swap_printer_devmode(f.spooler, "Laser", Paper{210, 297, 5}).has_value());
  const FakeDevMode& installed = *f.side().last_merge_request;
  EXPECT_EQ(form_name(installed), u"");
  EXPECT_EQ(view(installed).dm_fields() & platform::dm_field_form_name, platform::dm_field_form_name);
  EXPECT_EQ(view(installed).dm_paper_size(), a4);
}

TEST(SwapPrinterDevmode, APaperListThatGrowsBetweenCountAndFillIsReadAsCounted) {
  // A queue's media list can grow while a job reads it (an administrator adds a size, a
  // driverless printer reports a new tray). The arrays are sized by the count: the papers
  // counted are matched, the later ones are not in this job's list.
  for (auto [w, h, expected] : {std::tuple{210.0, 297.0, std::optional<std::uint16_t>{a4}},
                                std::tuple{420.0, 594.0, std::optional<std::uint16_t>{}}}) {
    SCOPED_TRACE(w);
    Fixture f;
    // Forty A2 trays appear after the count query. An A4 request still matches among the counted
    // papers, while an A2 request finds nothing and the swap fails.
    for (std::uint16_t i = 0; i < 40; ++i) {
      f.side().papers_added_after_count.push_back({static_cast<std::uint16_t>(300 + i), {4200, 5940}, u"A2 tray"});
    }
    auto saved = swap_printer_devmode(f.spooler, "Laser", Paper{w, h, 5});
    ASSERT_EQ(saved.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(view(*f.side().user_devmode).dm_paper_size(), *expected);
    }
    EXPECT_EQ(f.spooler.open_handles(), 0u);
  }
}

// Each entry breaks one step, and after any of them the swap returns no value, installs nothing,
// leaves the user copy unchanged and leaves no handle open. The entry without an arrangement
// instead makes ClosePrinter fail after a good swap.
TEST(SwapPrinterDevmode, EveryFailureLeavesThePrinterUntouchedAndClosed) {
  const std::vector<std::pair<std::string, std::function<void(Fixture&)>>> failures = {
      {"open", [](Fixture& f) { f.spooler.open_fails = true; }},
      {"unknown printer", [](Fixture& f) { f.spooler.printers.front().name = u"Other"; }},
      {"level 2", [](Fixture& f) { f.side().level2_fails = true; }},
      {"paper count", [](Fixture& f) { f.side().paper_count_fails = true; }},
      {"no papers", [](Fixture& f) { f.side().papers.clear(); }},
      {"paper ids", [](Fixture& f) { f.side().paper_ids_fail = true; }},
      {"paper sizes", [](Fixture& f) { f.side().paper_sizes_fail = true; }},
      {"no match", [](Fixture& f) { f.side().papers.erase(f.side().papers.begin() + 1); }},
      {"size query", [](Fixture& f) { f.side().devmode_size = -1; }},
      {"size zero", [](Fixture& f) { f.side().devmode_size = 0; }},
      {"size below the public fields", [](Fixture& f) { f.side().devmode_size = 40; }},
      {"out buffer", [](Fixture& f) { f.side().devmode_out_fails = true; }},
      {"merge", [](Fixture& f) { f.side().devmode_merge_fails = true; }},
      {"driver changes the paper", [](Fixture& f) { f.side().driver_paper = letter; }},
      {"set", [](Fixture& f) { f.side().set_fails = true; }},
      {"close fails after success is still success", nullptr},
  };
  for (const auto& [what, arrange] : failures) {
    SCOPED_TRACE(what);
    Fixture f;
    // A per-user copy is set so the test can tell that it was not overwritten.
    f.side().user_devmode = testing::make_fake_devmode(a5);
    const FakeDevMode before = *f.side().user_devmode;
    if (!arrange) {
      f.spooler.close_fails = true;
      EXPECT_TRUE(swap_printer_devmode(f.spooler, "Laser", Paper{210, 297, 5}).has_value());
      EXPECT_EQ(f.spooler.open_handles(), 0u);
      continue;
    }
    arrange(f);
    EXPECT_FALSE(swap_printer_devmode(f.spooler, "Laser", Paper{210, 297, 5}).has_value());
    EXPECT_TRUE(f.side().level9_writes.empty());
    EXPECT_EQ(f.side().user_devmode, before);
    EXPECT_EQ(f.spooler.open_handles(), 0u);
    // ClosePrinter is expected exactly when OpenPrinter was reached and gave a handle; a failed
    // open and an unknown name give nothing to close.
    const bool opened = f.called("OpenPrinter") && what != "open" && what != "unknown printer";
    EXPECT_EQ(f.called("ClosePrinter"), opened);
  }
}

// Restoring a swap made over a user copy puts that copy back byte for byte. Where there was none,
// the swapped copy is removed and the global one is left as the driver had it.
TEST(RestorePrinterDevmode, PutsBackTheUsersCopyOrRemovesTheSwappedOne) {
  Fixture f;
  f.side().user_devmode = testing::make_fake_devmode(a5, platform::dmorient_landscape, u"A5");
  const FakeDevMode before = *f.side().user_devmode;
  auto saved = swap_printer_devmode(f.spooler, "Laser", Paper{210, 297, 5});
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(view(*f.side().user_devmode).dm_paper_size(), a4);
  restore_printer_devmode(f.spooler, std::move(*saved));
  EXPECT_EQ(f.side().user_devmode, before);
  EXPECT_EQ(f.spooler.open_handles(), 0u);

  Fixture g;  // no device mode of the user's own: removed again
  auto saved_g = swap_printer_devmode(g.spooler, "Laser", Paper{297, 210, 5});
  ASSERT_TRUE(saved_g.has_value());
  restore_printer_devmode(g.spooler, std::move(*saved_g));
  EXPECT_FALSE(g.side().user_devmode.has_value());
  EXPECT_EQ(g.side().global_devmode, driver_default());
}

// Four restore failures. When removing the swapped copy fails, the global copy is written as the
// user's instead, with no warning. Each warning names the printer in quotes and gives the reason.
TEST(RestorePrinterDevmode, FallsBackToTheGlobalCopyAndLogsWhatItCouldNotPutBack) {
  testing::LogCapture log;
  auto warned = [&log](std::string_view reason) {
    return log.has(G_LOG_LEVEL_WARNING, {"print options", "\"Laser\"", reason});
  };
  Fixture f;
  auto saved = swap_printer_devmode(f.spooler, "Laser", Paper{210, 297, 5});
  ASSERT_TRUE(saved.has_value());
  f.side().removal_fails = true;
  restore_printer_devmode(f.spooler, std::move(*saved));
  EXPECT_EQ(f.side().user_devmode, driver_default());
  EXPECT_EQ(f.spooler.open_handles(), 0u);
  EXPECT_FALSE(log.has(G_LOG_LEVEL_WARNING, {"Laser"}));  // the defaults stand in: nothing lost

  Fixture neither;  // removal fails and there is no global copy: the swapped one stays
  neither.side().global_devmode.reset();
  auto saved_n = swap_printer_devmode(neither.spooler, "Laser", Paper{210, 297, 5});
  ASSERT_TRUE(saved_n.has_value());
  neither.side().removal_fails = true;
  restore_printer_devmode(neither.spooler, std::move(*saved_n));
  // Still one level 9 write, the swap's own: nothing was written back.
  EXPECT_EQ(neither.side().level9_writes.size(), 1u);
  EXPECT_TRUE(warned("the spooler refused them"));

  Fixture both;  // the user's copy and the global one are both refused
  both.side().user_devmode = testing::make_fake_devmode(a5);
  auto saved_b = swap_printer_devmode(both.spooler, "Laser", Paper{210, 297, 5});
  ASSERT_TRUE(saved_b.has_value());
  // Giving the saved value a global copy as well makes the restore try both, and set_fails refuses
  // each.
  saved_b->global = copy_devmode(*saved_b->per_user);
  both.side().set_fails = true;
  restore_printer_devmode(both.spooler, std::move(*saved_b));
  EXPECT_TRUE(warned("the spooler refused them and the printer's own defaults"));

  Fixture closed;  // the printer cannot be opened again: nothing happens
  auto saved_c = swap_printer_devmode(closed.spooler, "Laser", Paper{210, 297, 5});
  ASSERT_TRUE(saved_c.has_value());
  // Opening fails only after the swap, so the restore cannot reach the printer.
  closed.spooler.open_fails = true;
  restore_printer_devmode(closed.spooler, std::move(*saved_c));
  EXPECT_EQ(closed.side().level9_writes.size(), 1u);
  EXPECT_EQ(closed.spooler.open_handles(), 0u);
  EXPECT_TRUE(warned("the printer could not be opened again"));
}

// Two swaps on one printer, A5 then A4, are restored in both orders. Either way the first restore
// leaves A4 in force, and only the last one brings back the user's own copy.
TEST(RestorePrinterDevmode, OverlappingSwapsOnOnePrinterPutBackTheUsersOwnWhicheverEndsLast) {
  for (bool first_ends_first : {true, false}) {
    SCOPED_TRACE(first_ends_first ? "first ends first" : "second ends first");
    Fixture f;
    f.side().user_devmode = testing::make_fake_devmode(letter, platform::dmorient_portrait, u"Letter");
    const FakeDevMode own = *f.side().user_devmode;
    auto first = swap_printer_devmode(f.spooler, "Laser", Paper{148, 210, 5});
    auto second = swap_printer_devmode(f.spooler, "Laser", Paper{210, 297, 5});
    ASSERT_TRUE(first && second);
    // The second job saved the user's own device mode, not the first job's temporary one.
    ASSERT_TRUE(second->per_user.has_value());
    EXPECT_TRUE(std::equal(own.begin(), own.end(), second->per_user->data()));
    EXPECT_FALSE(f.called("GetPrinter(8,size)"));
    restore_printer_devmode(f.spooler, std::move(first_ends_first ? *first : *second));
    EXPECT_EQ(view(*f.side().user_devmode).dm_paper_size(), a4);  // the other job still prints
    restore_printer_devmode(f.spooler, std::move(first_ends_first ? *second : *first));
    EXPECT_EQ(f.side().user_devmode, own);
  }
  // A job that never restores (its saved copy is dropped) does not keep the others from it.
  Fixture g;
  // Dropping a saved value without restoring must not leave the other swap waiting for it: the
  // single restore removes the per-user copy, because there was none before.
  auto dropped = swap_printer_devmode(g.spooler, "Laser", Paper{148, 210, 5});
  auto kept = swap_printer_devmode(g.spooler, "Laser", Paper{210, 297, 5});
  ASSERT_TRUE(dropped && kept);
  dropped.reset();
  restore_printer_devmode(g.spooler, std::move(*kept));
  EXPECT_FALSE(g.side().user_devmode.has_value());
}

// take hands out the value once and empties the cell.
TEST(SavedDefaultsCell, GivesItsValueOnce) {
  SavedDefaultsCell cell(SavedPrinterDefaults{u"Laser", std::nullopt, std::nullopt});
  EXPECT_TRUE(cell.holds_value());
  EXPECT_TRUE(cell.take().has_value());
  EXPECT_FALSE(cell.take().has_value());
  EXPECT_FALSE(cell.holds_value());
}

}  // namespace
}  // namespace minro::printing
