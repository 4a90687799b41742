/*
 * Checks the rule that edits which tighten the block set apply at once while edits which loosen it
 * wait. Loosening calls put an entry in pendingEdits with a landing time, or note a pending delay;
 * landDueEdits later applies what is due, and a release call moves a landing time forward. The
 * tests pass the time in as a parameter, so they can step to the exact second before and at a
 * landing.
 */
#include "FilterModelFixture.h"

#include "FilterBlockSet.h"
#include "FilterBuiltInTables.h"

namespace vantry::testing {
namespace {

class FilterBlockSetEditingTest : public FilterModelTest {
 protected:
  // A base other than 0, so a time counted from the reference date cannot be mistaken for one
  // counted from t0.
  platform::Date t0 = platform::Date::fromReferenceSeconds(1000);
  platform::Date at(double s) const { return t0.addingTimeInterval(s); }
};

// The wait is held between a minute and a day: 0 gives 60 and 100000 gives 86400.
TEST_F(FilterBlockSetEditingTest, AllowingWaitsTheClampedDelay) {
  for (const auto &[delay, wait] : std::vector<std::pair<double, double>>{{0, 60}, {7200, 7200}, {100000, 86400}}) {
    SCOPED_TRACE(delay);
    FilterBlockSet s;
    // Set directly and not through setLockDelay, so the value stays out of range and the limits
    // must be applied when the edit is queued.
    s.lockDelaySeconds = delay;
    s.allowDomain(QStringLiteral("WWW.Example.com"), t0);
    ASSERT_EQ(s.pendingEdits.size(), 1u);
    EXPECT_EQ(s.pendingEdits[0].id(), QStringLiteral("allowDomain:example.com"));
    EXPECT_EQ(s.pendingEdits[0].landsAt, at(wait));
    EXPECT_TRUE(s.allowedDomains.empty());
  }
}

// Each call below asks for something already true, already queued, not possible or without a
// usable name. Comparing whole sets also catches a stray change to a field the call should not
// touch.
TEST_F(FilterBlockSetEditingTest, RequestsThatChangeNothingLeaveTheSetAlone) {
  FilterBlockSet s;
  s.allowedDomains = {QStringLiteral("done.com")};
  s.allowDomain(QStringLiteral("a.com"), t0);
  const FilterBlockSet before = s;
  s.allowDomain(QStringLiteral("a.com"), at(500));  // keeps the first landing time
  s.allowDomain(QStringLiteral("done.com"), t0);
  s.allowDomain(QStringLiteral("https://"), t0);
  // A subdomain of a name that is always allowed needs no entry of its own.
  s.allowDomain(QStringLiteral("api.") + alwaysAllowedDomains().front(), t0);
  s.unblockDomain(QStringLiteral("not-listed.com"), t0);
  s.removeBundle(QStringLiteral("not-enabled"), t0);
  s.enableBundle(QStringLiteral("not-in-catalog"));
  // The reverse case: such a name cannot be put on the block list.
  s.blockDomain(alwaysAllowedDomains().back());
  EXPECT_EQ(s, before);
}

// Loosening leaves the lists as they are until it lands, so tightening only has to drop the queued
// edit. The name and the bundle must each be listed once afterwards, not twice.
TEST_F(FilterBlockSetEditingTest, TighteningCancelsTheMatchingLooseningEdit) {
  FilterCatalog c;
  c.bundles = {bundle(QStringLiteral("news"), {QStringLiteral("news.test")})};
  // The bundle has to be in the catalogue, because enableBundle ignores ids it does not know.
  useSeed(c);
  FilterBlockSet s;
  s.customDomains = {QStringLiteral("a.com")};
  s.enabledBundleIds = {QStringLiteral("news")};
  s.unblockDomain(QStringLiteral("a.com"), t0);
  s.removeBundle(QStringLiteral("news"), t0);
  s.allowDomain(QStringLiteral("b.com"), t0);
  ASSERT_EQ(s.pendingEdits.size(), 3u);

  s.blockDomain(QStringLiteral("A.com"));
  s.enableBundle(QStringLiteral("news"));
  s.removeAllowedDomain(QStringLiteral("b.com"));
  EXPECT_TRUE(s.pendingEdits.empty());
  EXPECT_EQ(s.customDomains, std::vector<QString>{QStringLiteral("a.com")});
  EXPECT_EQ(s.enabledBundleIds, std::vector<QString>{QStringLiteral("news")});
}

TEST_F(FilterBlockSetEditingTest, CancellingByIdAndByName) {
  FilterBlockSet s;
  s.customDomains = {QStringLiteral("a.com")};
  s.enabledBundleIds = {QStringLiteral("x")};
  s.unblockDomain(QStringLiteral("a.com"), t0);
  s.allowDomain(QStringLiteral("a.com"), t0);
  s.removeBundle(QStringLiteral("x"), t0);
  // Drops both queued edits for the name, whatever their kind or the spelling used, and leaves the
  // bundle's edit.
  s.cancelDomainEdits(QStringLiteral("WWW.A.COM"));
  ASSERT_EQ(s.pendingEdits.size(), 1u);
  s.cancelPendingEdit(QStringLiteral("removeBundle:x"));
  EXPECT_TRUE(s.pendingEdits.empty());
}

// Raising the delay from 0 to 3600 applies at once. Lowering it is itself a loosening edit, so it
// waits for the delay now in force.
TEST_F(FilterBlockSetEditingTest, LoweringTheDelayWaitsOutTheCurrentOne) {
  FilterBlockSet s;
  s.setLockDelay(3600, t0);
  EXPECT_EQ(s.lockDelaySeconds, 3600);
  s.setLockDelay(600, t0);
  EXPECT_EQ(s.lockDelaySeconds, 3600);
  EXPECT_EQ(s.pendingLockDelaySeconds, 600);
  EXPECT_EQ(s.lockDelayChangeAt, at(3600));
  // A second decrease replaces the value but keeps the first time: 3600 after t0, not 3700.
  s.setLockDelay(300, at(100));
  EXPECT_EQ(s.pendingLockDelaySeconds, 300);
  EXPECT_EQ(s.lockDelayChangeAt, at(3600));
  // Asking for the delay already in force cancels the decrease.
  s.setLockDelay(3600, at(200));
  EXPECT_FALSE(s.pendingLockDelaySeconds);
  EXPECT_FALSE(s.lockDelayChangeAt);
  EXPECT_TRUE(s.hasEditDelay());
  // False for a new set, although an edit there still waits the minimum of 60 seconds.
  EXPECT_FALSE(FilterBlockSet().hasEditDelay());
}

// Without the cap an edit queued just before a decrease would keep the old long wait.
TEST_F(FilterBlockSetEditingTest, LandingADecreaseCapsQueuedEdits) {
  FilterBlockSet s;
  s.setLockDelay(7200, t0);
  s.allowDomain(QStringLiteral("late.com"), t0);  // lands at t0 + 7200
  s.setLockDelay(600, t0);                         // drops at t0 + 7200
  // Queued under the old delay, so it would land at 7000 + 7200 = 14200.
  s.allowDomain(QStringLiteral("later.com"), at(7000));
  const platform::Date t = at(7200);
  // An edit due at exactly this time lands. The delay drops to 600 in the same call, so the other
  // edit is pulled from 14200 to 7200 + 600 = 7800.
  EXPECT_TRUE(s.landDueEdits(t));
  EXPECT_EQ(s.lockDelaySeconds, 600);
  EXPECT_FALSE(s.lockDelayChangeAt);
  EXPECT_EQ(s.allowedDomains, std::vector<QString>{QStringLiteral("late.com")});
  ASSERT_EQ(s.pendingEdits.size(), 1u);
  EXPECT_EQ(s.pendingEdits[0].landsAt, t.addingTimeInterval(600));
}

TEST_F(FilterBlockSetEditingTest, StaleOrOlderFormDelayChanges) {
  // A pending delay not shorter than the current one is dropped by the next landing.
  FilterBlockSet stale;
  stale.lockDelaySeconds = 600;
  stale.pendingLockDelaySeconds = 900;
  stale.lockDelayChangeAt = at(5000);
  // Reports a change although the planned time is far ahead, because the stale plan is removed.
  EXPECT_TRUE(stale.landDueEdits(t0));
  EXPECT_FALSE(stale.pendingLockDelaySeconds);
  EXPECT_FALSE(stale.lockDelayChangeAt);

  // The older form holds a switch and an off time in place of seconds. On reads as 7200, with a
  // drop to 0 planned at the off time.
  const auto on = FilterBlockSet::fromJson(parseObject(
      R"({"enabledBundleIds":[],"customDomains":[],"lockDelayEnabled":true,"lockDelayOffAt":2000})"));
  ASSERT_TRUE(on);
  FilterBlockSet s = *on;
  EXPECT_FALSE(s.landDueEdits(platform::Date::fromReferenceSeconds(1999)));
  EXPECT_EQ(s.lockDelaySeconds, 7200);
  EXPECT_TRUE(s.landDueEdits(platform::Date::fromReferenceSeconds(2000)));
  // The planned 0 is raised to the minimum of 60 when it lands.
  EXPECT_EQ(s.lockDelaySeconds, 60);

  const auto off = FilterBlockSet::fromJson(parseObject(
      R"({"enabledBundleIds":[],"customDomains":[],"lockDelayEnabled":false,"lockDelayOffAt":2000})"));
  ASSERT_TRUE(off);
  FilterBlockSet o = *off;
  // With the switch off the delay is already 0, so a drop to 0 is not shorter and the plan is
  // discarded before its time. The delay stays 0 and is not raised to 60.
  EXPECT_TRUE(o.landDueEdits(t0));
  EXPECT_EQ(o.lockDelaySeconds, 0);
  EXPECT_FALSE(o.lockDelayChangeAt);
}

// With no delay set the minimum applies: the first two edits land at 60 and the third, queued at
// 30, lands at 90.
TEST_F(FilterBlockSetEditingTest, DueEditsLandInQueueOrder) {
  FilterBlockSet s;
  s.customDomains = {QStringLiteral("a.com"), QStringLiteral("a.com"), QStringLiteral("b.com")};
  s.enabledBundleIds = {QStringLiteral("x")};
  s.unblockDomain(QStringLiteral("a.com"), t0);
  s.removeBundle(QStringLiteral("x"), t0);
  s.allowDomain(QStringLiteral("c.com"), at(30));
  FilterBlockSet unchanged = s;
  // Run on a copy one second early, to show that an early call changes nothing and returns false.
  EXPECT_FALSE(unchanged.landDueEdits(at(59)));
  EXPECT_EQ(unchanged, s);

  EXPECT_TRUE(s.landDueEdits(at(60)));
  // a.com was listed twice and the landing removes both entries.
  EXPECT_EQ(s.customDomains, std::vector<QString>{QStringLiteral("b.com")});
  EXPECT_TRUE(s.enabledBundleIds.empty());
  ASSERT_EQ(s.pendingEdits.size(), 1u);
  EXPECT_EQ(s.pendingEdits[0].value, QStringLiteral("c.com"));
}

// Releasing an edit sets its landing time to the given moment but does not apply it; landDueEdits
// still has to run.
TEST_F(FilterBlockSetEditingTest, WaiversPullEditsForward) {
  FilterBlockSet s;
  s.customDomains = {QStringLiteral("example.com")};
  s.enabledBundleIds = {QStringLiteral("news"), QStringLiteral("video")};
  s.lockDelaySeconds = 3600;
  s.allowDomain(QStringLiteral("example.com"), t0);
  s.unblockDomain(QStringLiteral("example.com"), t0);
  s.removeBundle(QStringLiteral("news"), t0);
  s.removeBundle(QStringLiteral("video"), t0);

  EXPECT_FALSE(s.releasePendingEdit(QStringLiteral("allowDomain:other.com"), at(10)));
  // For names the release reaches both kinds: the queued unblock of example.com moves to 10 too.
  // For bundles it moves just the one named.
  EXPECT_TRUE(s.releasePendingEdit(QStringLiteral("allowDomain:example.com"), at(10)));
  EXPECT_EQ(s.pendingEdit(FilterPendingEdit::Kind::unblockDomain, QStringLiteral("example.com"))->landsAt, at(10));
  EXPECT_TRUE(s.releasePendingEdit(QStringLiteral("removeBundle:news"), at(20)));
  EXPECT_EQ(s.pendingEdit(FilterPendingEdit::Kind::removeBundle, QStringLiteral("news"))->landsAt, at(20));
  EXPECT_EQ(s.pendingEdit(FilterPendingEdit::Kind::removeBundle, QStringLiteral("video"))->landsAt, at(3600));

  EXPECT_FALSE(s.releaseLockDelayChange(t0));
  s.setLockDelay(600, t0);
  EXPECT_TRUE(s.releaseLockDelayChange(at(5)));
  EXPECT_EQ(s.lockDelayChangeAt, at(5));
  // Still succeeds, but a release cannot push the time back, so it stays at 5.
  EXPECT_TRUE(s.releaseLockDelayChange(at(50)));
  EXPECT_EQ(s.lockDelayChangeAt, at(5));
}

// Given three ids, keeps in their order those not enabled (a) and those with a removal queued (c);
// b is enabled with nothing queued.
TEST_F(FilterBlockSetEditingTest, UnblockedBundleIdsKeepThoseNotFirmlyOn) {
  FilterBlockSet s;
  s.enabledBundleIds = {QStringLiteral("b"), QStringLiteral("c")};
  s.removeBundle(QStringLiteral("c"), t0);
  EXPECT_EQ(s.unblockedBundleIds({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
            (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c")}));
}

}  // namespace
}  // namespace vantry::testing
