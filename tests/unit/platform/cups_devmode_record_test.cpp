#include "platform/spooler/cups_devmode_record.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace minro::platform {
namespace {

const std::vector<CupsPaper> papers = {
    {9, 2099, 2970, "iso_a4_210x297mm_borderless"},
    {11, 1485, 2099, "custom_148.52x209.9mm_148.52x209.9mm_borderless"},
    {1, 2159, 2794, "na_letter_8.5x11in_borderless"},
};

// "A4" and the papers' own names stand for papers, as CUPS would tell.
std::optional<CupsPaper> lookup(std::string_view media) {
  for (const auto& p : papers) {
    if (p.name == media) return p;
  }
  if (media == "A4") return papers[0];
  return std::nullopt;
}

TEST(CupsPapers, WellKnownIdsByPortraitSizeAndStableUserIdsForTheRest) {
  auto list = papers_from_media({
      {"iso_a4_210x297mm_borderless", 20990, 29704},
      {"iso_a4_210x297mm", 21000, 29700},  // a second A4: not 9 again
      {"iso_a4_210x297mm", 21000, 29700},  // a repeated name is listed once
      {"custom_148.52x209.9mm_148.52x209.9mm_borderless", 14852, 20990},
      {"iso_a6_105x148mm", 10500, 14800},
      {"na_letter_8.5x11in", 21590, 27940},
      {"na_legal_8.5x14in", 21590, 35560},
      {"custom_17x11in_17x11in", 43180, 27940},  // landscape: no well-known number
      {"", 100, 100},
  });
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0].id, 9);
  EXPECT_EQ(list[0].width, 2099);
  EXPECT_EQ(list[0].length, 2970);
  EXPECT_GE(list[1].id, first_user_paper_id);
  EXPECT_EQ(list[2].id, 11);
  EXPECT_EQ(list[3].id, 70);
  EXPECT_EQ(list[4].id, 1);
  EXPECT_EQ(list[5].id, 5);
  EXPECT_GE(list[6].id, first_user_paper_id);
  std::set<std::uint16_t> ids;
  for (const auto& p : list) EXPECT_TRUE(ids.insert(p.id).second);
  // A name keeps its id whatever else the queue lists.
  auto alone = papers_from_media({{"custom_17x11in_17x11in", 43180, 27940}});
  EXPECT_EQ(alone[0].id, list[6].id);
}

TEST(CupsPapers, CustomSizesFromTheMinimumAndMaximumInTheQueuesMediaNames) {
  // As the PDF writer's queue lists them.
  auto range =
      custom_sizes_from_media_names({"iso_a4_210x297mm", "custom_min_0.5x0.5in", "custom_max_35277.78x35277.78mm"});
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(range->min_width_hmm, 1270);
  EXPECT_EQ(range->min_length_hmm, 1270);
  EXPECT_EQ(range->max_width_hmm, 3527778);
  EXPECT_EQ(range->max_length_hmm, 3527778);
  // An IPP Everywhere printer without custom sizes, and a list with only one end.
  EXPECT_FALSE(custom_sizes_from_media_names({"na_letter_8.5x11in", "iso_a4_210x297mm"}));
  EXPECT_FALSE(custom_sizes_from_media_names({"custom_min_3x5in"}));
}

TEST(CupsDevModeRecord, OptionsRoundTripWithTheirPaperAndOrientationInTheFields) {
  const CupsOptions options = {
      {"media", "A4"}, {"sides", "two-sided-long-edge"}, {"orientation-requested", "4"}, {"job-name", "a b\tc"}};
  auto bytes = devmode_from_options(options, lookup);
  ASSERT_TRUE(bytes.has_value());
  ASSERT_EQ(bytes->size(), cups_devmode_size);
  ConstDevModeView view(bytes->data());
  EXPECT_EQ(view.dm_size(), devmode_fields_size);
  EXPECT_EQ(view.dm_driver_extra(), cups_devmode_extra_size);
  EXPECT_EQ(view.dm_fields(), dm_field_paper_size | dm_field_paper_length | dm_field_paper_width | dm_field_form_name |
                                  dm_field_orientation);
  EXPECT_EQ(view.dm_paper_size(), 9);
  EXPECT_EQ(view.dm_paper_width(), 2099);
  EXPECT_EQ(view.dm_paper_length(), 2970);
  EXPECT_EQ(view.dm_orientation(), dmorient_landscape);
  EXPECT_EQ(std::u16string(view.dm_form_name().data()), u"iso_a4_210x297mm_borderless");
  // Unchanged fields give the options back as they were written ("A4" stays "A4").
  EXPECT_EQ(options_from_devmode(bytes->data(), papers, lookup), options);
}

TEST(CupsDevModeRecord, FieldsDecideMediaAndOrientationWhenTheyDiffer) {
  auto bytes = devmode_from_options({{"media", "A4"}, {"sides", "one-sided"}}, lookup);
  ASSERT_TRUE(bytes.has_value());
  DevModeView view(bytes->data());
  view.set_dm_fields(dm_field_paper_size | dm_field_orientation);
  view.set_dm_paper_size(11);
  view.set_dm_orientation(dmorient_portrait);
  EXPECT_EQ(options_from_devmode(bytes->data(), papers, lookup),
            (CupsOptions{{"media", "custom_148.52x209.9mm_148.52x209.9mm_borderless"},
                         {"sides", "one-sided"},
                         {"orientation-requested", "3"}}));
  // A paper the queue does not have leaves the media as it is.
  view.set_dm_paper_size(4321);
  EXPECT_EQ(*find_cups_option(*options_from_devmode(bytes->data(), papers, lookup), "media"), "A4");
  // Options of the base are kept unless the device mode's own replace them.
  auto merged =
      options_from_devmode(bytes->data(), papers, lookup, {{"copies", "2"}, {"sides", "two-sided-short-edge"}});
  EXPECT_EQ(*find_cups_option(*merged, "copies"), "2");
  EXPECT_EQ(*find_cups_option(*merged, "sides"), "one-sided");
}

TEST(CupsDevModeRecord, NoPaperFieldsForUnknownMediaOrNoMedia) {
  auto bytes = devmode_from_options({{"media", "Custom.100x100mm"}, {"orientation-requested", "5"}}, lookup);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(ConstDevModeView(bytes->data()).dm_fields(), 0u);
  auto empty = devmode_from_options({}, lookup);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(options_from_devmode(empty->data(), papers, lookup), CupsOptions{});
}

TEST(CupsDevModeRecord, RefusesWhatDoesNotFitOrIsNoDeviceModeOfOurs) {
  EXPECT_FALSE(devmode_from_options({{"x", std::string(cups_devmode_extra_size, 'v')}}, lookup).has_value());
  EXPECT_FALSE(devmode_from_options({{"", "value"}}, lookup).has_value());
  auto bytes = *devmode_from_options({{"media", "A4"}}, lookup);
  DevModeView(bytes.data()).set_dm_size(40);
  EXPECT_FALSE(options_from_devmode(bytes.data(), papers, lookup).has_value());
  bytes = *devmode_from_options({}, lookup);
  std::fill(bytes.begin() + devmode_fields_size, bytes.end(), std::byte{'a'});  // no NUL anywhere
  EXPECT_FALSE(options_from_devmode(bytes.data(), papers, lookup).has_value());
}

}  // namespace
}  // namespace minro::platform
