// The edit delay's rule (longer at once, shorter waits), its texts and the
// picker wheels, and the filter's delay read as an edit delay.
#include "Habits/EditDelay.h"

#include "filter-model/src/FilterBlockSet.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantry {
namespace {

// A fixed instant instead of the clock, so that a landing time can be compared exactly, as kT plus
// 3600 seconds.
const platform::Date kT = platform::Date::fromReferenceSeconds(700000000);

TEST(EditDelayTexts, DurationText) {
  // Lengths round to whole minutes, halves up: 89 s is 1.48 minutes and reads "1 min", 90 s is 1.5
  // and reads "2 min". The rounding comes before the split into hours, so 3570 s (59.5 minutes)
  // becomes "1 hour" and not "60 min". Off stands for zero, negative and not-a-number lengths; 20
  // s is a delay, though it prints "0 min".
  const std::vector<std::pair<double, const char *>> rows{
      {0, "Off"},        {-5, "Off"},         {20, "0 min"},     {30, "1 min"},      {89, "1 min"},
      {90, "2 min"},     {3540, "59 min"},    {3570, "1 hour"},  {3600, "1 hour"},   {3630, "1h 1m"},
      {3900, "1h 5m"},   {5400, "1h 30m"},    {7200, "2 hours"}, {86400, "24 hours"},
      {std::numeric_limits<double>::quiet_NaN(), "Off"}};
  for (const auto &[seconds, text] : rows) EXPECT_EQ(EditDelay::durationText(seconds), text) << seconds;
  // A damaged stored length still gives a number, not an overflow.
  EXPECT_FALSE(EditDelay::durationText(std::numeric_limits<double>::infinity()).startsWith(u'-'));
}

TEST(EditDelayTexts, CompactText) {
  // No delay gives no text at all, not an empty one. Whole hours lose their unit, and minutes
  // after an hour are not padded: 3900 s is "1h5".
  const std::vector<std::pair<double, std::optional<QString>>> rows{
      {0, std::nullopt},  {-1, std::nullopt},       {2700, "45m"}, {3600, "1"},
      {5400, "1h30"},     {3900, "1h5"},            {7200, "2"},   {86400, "24"},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt}};
  for (const auto &[seconds, text] : rows) EXPECT_EQ((EditDelay{seconds, {}, {}}.compactText()), text) << seconds;
}

TEST(EditDelayTexts, PickerWheels) {
  struct Row {
    double seconds, minimum;
    int hours, minutes;
  };
  // 5430 s is 90.5 minutes and rounds to 91, so 1 and 31. The wheels end at 24:00, which both
  // 23:59:30 (by rounding) and 25 hours (by the cap) reach. A length under the minimum is raised
  // to it: 600 s with a minimum of 900 s opens at 15 minutes.
  const std::vector<Row> rows{{0, 60, 0, 1},
                              {5430, 60, 1, 31},
                              {23 * 3600 + 59 * 60 + 29, 60, 23, 59},
                              {23 * 3600 + 59 * 60 + 30, 60, 24, 0},
                              {25 * 3600, 60, 24, 0},
                              {600, 900, 0, 15}};
  for (const Row &r : rows)
    EXPECT_EQ(EditDelay::hoursAndMinutes(r.seconds, r.minimum), std::make_pair(r.hours, r.minutes)) << r.seconds;
}

TEST(EditDelayRule, LongerAtOnceShorterWaitsWithoutRestarting) {
  EditDelay d{3600, {}, {}};
  d.requestChange(7200, kT);
  EXPECT_EQ(d, (EditDelay{7200, {}, {}}));

  d = EditDelay{3600, {}, {}};
  d.requestChange(600, kT);
  // The wait is as long as the delay still in force: 3600 s from the request, not the 600 s asked
  // for.
  EXPECT_EQ(d, (EditDelay{3600, 600.0, kT.addingTimeInterval(3600)}));
  d.requestChange(300, kT.addingTimeInterval(1000));
  // A restarted wait would land at kT + 4600.
  EXPECT_EQ(d, (EditDelay{3600, 300.0, kT.addingTimeInterval(3600)})) << "a second shorter value keeps the wait";
  d.requestChange(3600, kT.addingTimeInterval(1500));
  EXPECT_EQ(d, (EditDelay{3600, {}, {}})) << "an equal length cancels the waiting one";
  d.requestChange(100000, kT);
  // The request is capped at a day, 86400 s, and lands at once because that is still longer than
  // 3600.
  EXPECT_EQ(d.seconds, 86400);
  d.requestChange(std::numeric_limits<double>::quiet_NaN(), kT);
  EXPECT_EQ(d.pendingSeconds, 0.0) << "not a number asks for no delay, which waits";
}

TEST(EditDelayRule, EqualityAndHash) {
  // The landing time is part of equality, down to one second.
  EXPECT_NE((EditDelay{60, 30.0, kT}), (EditDelay{60, 30.0, kT.addingTimeInterval(1)}));
  EXPECT_EQ((EditDelay{0.0, {}, {}}), (EditDelay{-0.0, {}, {}}));
  // Zero and negative zero compare equal but differ in their bits, so the hash has to treat them
  // alike or equal values would miss each other in a hash table.
  EXPECT_EQ(qHash(EditDelay{0.0, {}, {}}), qHash(EditDelay{-0.0, {}, {}}));
}

TEST(EditDelayRule, FilterDelayView) {
  struct Row {
    const char *name;
    double current;
    std::optional<double> pending;
    std::optional<platform::Date> changeAt;
    EditDelay expected;
  };
  // Both lengths are held between 60 and 86400 s before they are compared, so a pending 30 s
  // against a current 30 s becomes 60 against 60 and is dropped with its date. A pending value
  // that is still shorter is kept even without a date.
  const std::vector<Row> rows{
      {"no delay reads as a minute", 0, {}, {}, {60, {}, {}}},
      {"held to a day", 100000, {}, {}, {86400, {}, {}}},
      {"pending raised to a minute", 600, 30.0, kT, {600, 60.0, kT}},
      {"pending longer is no change", 600, 900.0, kT, {600, {}, {}}},
      {"a minute is not shorter than a minute", 30, 30.0, kT, {60, {}, {}}},
      {"a date without a value", 600, {}, kT, {600, {}, {}}},
      {"a value without a date", 600, 120.0, {}, {600, 120.0, {}}}};
  for (const Row &r : rows) {
    FilterBlockSet set;
    set.lockDelaySeconds = r.current;
    set.pendingLockDelaySeconds = r.pending;
    set.lockDelayChangeAt = r.changeAt;
    EXPECT_EQ(filterEditDelay(set), r.expected) << r.name;
  }
}

}  // namespace
}  // namespace vantry
