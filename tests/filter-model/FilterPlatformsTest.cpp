/*
 * Covers how devices are identified and named, where idle time comes from, and how two copies of
 * the filter configuration are reconciled. The platform cases store a known device id first, since
 * the code compares ids with this machine's own to correct a reported platform or choose a display
 * name. Remembered names build up across calls within the process, so the table-driven case clears
 * them for each row. The reconciliation cases work on plain FilterBlockSet values and need no
 * fixture.
 */
#include "FilterModelFixture.h"

#include "FilterConfigReconciliation.h"
#include "FilterIdleTime.h"

namespace vantry::testing {
namespace {

class FilterPlatformsTest : public FilterModelTest {
 protected:
  // The base SetUp must come first: it points the suite at this test's own file, and the id is
  // then stored there.
  void SetUp() override {
    FilterModelTest::SetUp();
    suite()->set(QString::fromLatin1(FilterAppGroupKeys::kDeviceId), QStringLiteral("THIS-MAC"));
  }
};

TEST_F(FilterPlatformsTest, ResolvedPlatformCorrectsThisMachineAndItsGuard) {
  // The browser guard's id is derived from the device id, by hashing it behind a fixed prefix, so
  // it can be recomputed without being stored.
  const QString guard = sha256UUIDString(QStringLiteral("vantry.filter.chrome/THIS-MAC"));
  EXPECT_EQ(chromeGuardDeviceID(), guard);
  EXPECT_EQ(resolvedFilterPlatform(QStringLiteral(" Chrome "), QStringLiteral("x")), QStringLiteral("chrome"));
  // The id outranks the reported platform: the guard reports "macos" yet resolves to "chrome", and
  // below, this machine's id turns "ios" into "macos".
  EXPECT_EQ(resolvedFilterPlatform(QStringLiteral("macos"), guard), QStringLiteral("chrome"));
  EXPECT_EQ(resolvedFilterPlatform(QStringLiteral("ios"), QStringLiteral("THIS-MAC")), QStringLiteral("macos"));
  // A platform that is not recognized comes back exactly as given, spaces and case included.
  EXPECT_EQ(resolvedFilterPlatform(QStringLiteral(" WinDows "), QStringLiteral("x")), QStringLiteral(" WinDows "));
  EXPECT_EQ(resolvedFilterPlatform(std::nullopt, QStringLiteral("x")), QString());
  EXPECT_EQ(resolvedFilterPlatform(std::nullopt, std::nullopt), QString());
}

TEST_F(FilterPlatformsTest, LabelsSymbolsAndOrder) {
  EXPECT_EQ(filterPlatformLabel(QStringLiteral("  MACOS")), QStringLiteral("Mac"));
  EXPECT_EQ(filterPlatformLabel(std::nullopt), QStringLiteral("Device"));
  EXPECT_EQ(filterPlatformLabel(QStringLiteral("   ")), QStringLiteral("Device"));
  EXPECT_EQ(filterPlatformLabel(QStringLiteral("linux")), QStringLiteral("Linux"));
  // An unknown platform gets each word capitalized and the rest lowered, so "TV" becomes "Tv".
  EXPECT_EQ(filterPlatformLabel(QStringLiteral("smart TV")), QStringLiteral("Smart Tv"));
  // Spaces around a platform are ignored but a newline is not, so this does not count as "linux"
  // and is returned unchanged.
  EXPECT_EQ(filterPlatformLabel(QStringLiteral("\nlinux")), QStringLiteral("\nlinux"));
  EXPECT_EQ(filterPlatformSymbol(QStringLiteral("linux")), QStringLiteral("desktopcomputer"));
  EXPECT_EQ(filterPlatformOrder(QStringLiteral("linux")), 4);
  EXPECT_EQ(filterPlatformSymbol(QStringLiteral("chrome")), QStringLiteral("globe"));
  EXPECT_EQ(filterPlatformOrder(QStringLiteral("chrome")), 3);
  EXPECT_TRUE(isMobileFilterPlatform(QStringLiteral("Android")));
  EXPECT_FALSE(isMobileFilterPlatform(QStringLiteral("macos")));
  EXPECT_FALSE(isMobileFilterPlatform(QStringLiteral("chrome")));
}

TEST_F(FilterPlatformsTest, MacsAreNumberedByEnrolment) {
  const auto t9 = platform::Date::fromReferenceSeconds(9 * 3600);
  const auto t10 = platform::Date::fromReferenceSeconds(10 * 3600);
  // A lone Mac without a name gets no number, as there is nothing to tell it apart from.
  rememberFilterDeviceNames({{QStringLiteral("only"), QStringLiteral("macos"), std::nullopt, t9}});
  EXPECT_FALSE(filterDeviceName(QStringLiteral("only")));

  // The rows are deliberately out of order. Numbers follow the enrolment date: a at hour 9 is
  // first, b at hour 10 is second, and c, which has no date, goes last. The phone is not
  // remembered even though it has a name.
  rememberFilterDeviceNames({{QStringLiteral("c"), QStringLiteral("macos"), std::nullopt, std::nullopt},
                             {QStringLiteral("b"), QStringLiteral("macos"), std::nullopt, t10},
                             {QStringLiteral("a"), QStringLiteral("macos"), std::nullopt, t9},
                             {QStringLiteral("phone"), QStringLiteral("ios"), QStringLiteral("My iPhone"), t9}});
  EXPECT_EQ(filterDeviceName(QStringLiteral("a")), QStringLiteral("Mac 1"));
  EXPECT_EQ(filterDeviceName(QStringLiteral("b")), QStringLiteral("Mac 2"));
  EXPECT_EQ(filterDeviceName(QStringLiteral("c")), QStringLiteral("Mac 3"));
  EXPECT_FALSE(filterDeviceName(QStringLiteral("phone")));

  // A named Mac still takes up a number: a shows as "Studio" but holds the first place, so z,
  // enrolled at the same time, becomes "Mac 2". The name is trimmed, newline included.
  rememberFilterDeviceNames({{QStringLiteral("a"), QStringLiteral("macos"), QStringLiteral("  Studio \n"), t9},
                             {QStringLiteral("z"), QStringLiteral("macos"), std::nullopt, t9}});
  EXPECT_EQ(filterDeviceName(QStringLiteral("a")), QStringLiteral("Studio"));
  EXPECT_EQ(filterDeviceName(QStringLiteral("z")), QStringLiteral("Mac 2"));
  // c is not in the second roster and keeps its earlier name, so a new roster adds to what is
  // remembered and does not replace it.
  EXPECT_EQ(filterDeviceName(QStringLiteral("c")), QStringLiteral("Mac 3"));
}

// This machine reports "macos" on the wire, but a page calls it "This Linux
// computer" (or its name); every other Mac stays a Mac.
TEST_F(FilterPlatformsTest, ThisComputerIsNamedForLinuxAndOtherMacsStayMacs) {
  const auto t9 = platform::Date::fromReferenceSeconds(9 * 3600);
  const auto t10 = platform::Date::fromReferenceSeconds(10 * 3600);
  const QString guard = sha256UUIDString(QStringLiteral("vantry.filter.chrome/THIS-MAC"));
  struct Row {
    const char *name;
    std::vector<FilterDeviceRow> roster;
    QString deviceId;
    std::optional<QString> platform;
    QString shown;
  };
  // This computer takes part in the numbering although it is shown under another label: enrolled
  // at hour 9 it uses up the first number, which makes the other Mac "Mac 2".
  const std::vector<Row> rows = {
      {"this computer, alone", {}, "THIS-MAC", "macos", "This Linux computer"},
      {"this computer, any platform given", {}, "THIS-MAC", std::nullopt, "This Linux computer"},
      {"this computer among unnamed Macs",
       {{"THIS-MAC", "macos", std::nullopt, t9}, {"other", "macos", std::nullopt, t10}},
       "THIS-MAC",
       "macos",
       "This Linux computer"},
      {"an unnamed Mac beside this computer keeps its number",
       {{"THIS-MAC", "macos", std::nullopt, t9}, {"other", "macos", std::nullopt, t10}},
       "other",
       "macos",
       "Mac 2"},
      {"this computer with a name", {{"THIS-MAC", "macos", QStringLiteral("Workstation"), t9}}, "THIS-MAC", "macos",
       "Workstation"},
      {"another Mac, alone", {}, "other", QStringLiteral(" macOS"), "Mac"},
      {"a phone", {}, "phone", "ios", "iPhone"},
      {"this computer's browser guard", {}, guard, "macos", "Chrome"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Without this, names from earlier rows would leak into later ones: "other" is remembered as
    // "Mac 2" in one row and must show as plain "Mac" in a later one.
    resetFilterPlatformsForTesting();
    rememberFilterDeviceNames(row.roster);
    EXPECT_EQ(filterDeviceDisplayName(row.deviceId, row.platform), row.shown);
  }
  // The wire value stays.
  EXPECT_EQ(resolvedFilterPlatform(QStringLiteral("ios"), QStringLiteral("THIS-MAC")), QStringLiteral("macos"));
}

TEST_F(FilterPlatformsTest, IdleTimeComesFromAnInstalledProvider) {
  // With no provider installed there is no value at all, which is distinct from an idle time of
  // zero.
  EXPECT_FALSE(hidIdleTime());
  setHidIdleTimeProvider([] { return std::optional<quint64>(5'000'000'000ULL); });
  EXPECT_EQ(hidIdleTime(), 5'000'000'000ULL);
  // The provider is held outside the fixture, so it is taken out again here.
  setHidIdleTimeProvider(nullptr);
}

TEST(FilterConfigReconciliation, DelaySettingsAndNonEmptyPreference) {
  FilterBlockSet base;
  base.customDomains = {QStringLiteral("base.com")};
  FilterBlockSet other;
  other.lockDelaySeconds = 3600;
  // The delay comes from the second set while the lists stay those of the first.
  const FilterBlockSet merged = mergingDelaySettings(base, other);
  EXPECT_EQ(merged.lockDelaySeconds, 3600);
  EXPECT_EQ(merged.customDomains, base.customDomains);

  FilterBlockSet scheduled = base;
  scheduled.lockDelayChangeAt = platform::Date::fromReferenceSeconds(1);
  // A first set that already has a delay change scheduled keeps its own settings, so the 3600 from
  // the other set is not taken over.
  EXPECT_EQ(mergingDelaySettings(scheduled, other), scheduled);
  FilterBlockSet pendingOnly;
  pendingOnly.pendingLockDelaySeconds = 600;
  // A pending delay without a date for the change is not carried over, and the base comes back as
  // it was.
  EXPECT_EQ(mergingDelaySettings(base, pendingOnly), base);

  FilterBlockSet onlyEdit;
  onlyEdit.pendingEdits = {{FilterPendingEdit::Kind::allowDomain, QStringLiteral("x"), {}}};
  // A pending edit alone makes a set count as non-empty, so a waiting change is not lost to the
  // other copy.
  EXPECT_EQ(preferNonEmptyBlockSet(onlyEdit, base), onlyEdit);
  EXPECT_EQ(preferNonEmptyBlockSet(FilterBlockSet(), base), base);
  FilterBlockSet empty2;
  empty2.lockDelaySeconds = 60;
  // A delay setting does not count as content: both sets are empty in this sense, and the first is
  // returned.
  EXPECT_EQ(preferNonEmptyBlockSet(FilterBlockSet(), empty2), FilterBlockSet());

  // The sets hold different domains, but only the delay fields are compared.
  EXPECT_FALSE(delaySettingsDiffer(base, FilterBlockSet()));
  // The pending delay counts as a difference here, even though mergingDelaySettings would not take
  // it over.
  EXPECT_TRUE(delaySettingsDiffer(base, pendingOnly));
  EXPECT_TRUE(delaySettingsDiffer(base, scheduled));
}

TEST(FilterConfigReconciliation, LoadMessages) {
  using P = FilterListsLoadProblem;
  // The problem's own text is appended to a fixed lead-in, so it has to read as the end of a
  // sentence.
  const auto signIn = filterListsLoadMessage({P::Case::signIn, QStringLiteral("this device isn't signed in.")}, true);
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->kind, FilterListsLoadMessage::Case::error);
  EXPECT_EQ(signIn->text, QStringLiteral("Filter lists didn't load: this device isn't signed in."));
  // Being offline gives no message when the second argument is true; with false it gives a notice,
  // not an error. The sign-in problem is reported even with true.
  EXPECT_FALSE(filterListsLoadMessage({P::Case::offline, {}}, true));
  const auto offline = filterListsLoadMessage({P::Case::offline, {}}, false);
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->kind, FilterListsLoadMessage::Case::notice);
  EXPECT_TRUE(offline->text.startsWith(QStringLiteral("You're offline, so your blocked")));
}

}  // namespace
}  // namespace vantry::testing
