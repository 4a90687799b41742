/*
 * Checks what the site search tells the user about a name, from the choice of lists to the
 * wording. liveSnapshot decides whether the daemon's reply may be used, and checkSets builds the
 * blocked and allowed sets from it or, failing that, from the saved settings, noting which in
 * `live`. siteCheckVerdict looks the name up in those sets, and verdictTitle and
 * verdictExplanation put the result into words. The last test covers the list panels' own search,
 * their counted titles and the labels for where the settings came from.
 */
#include "FilterListsFixture.h"

#include "Filter/FilterSiteCheck.h"

#include "FilterBuiltInTables.h"

namespace vantry::testing {
namespace {

// Both endings start with a space because they are appended to a finished sentence. When both
// apply, the adult one comes first.
const QString kOff = QStringLiteral(" The filter is off right now, so nothing is actually being enforced.");
const QString kAdult =
    QStringLiteral(" Adult sites are blocked upstream by the family resolver, which this page can’t check for you.");

// The two lists overlap on purpose: docs.video.example lies under the blocked video.example, and
// example.org is on both. The adult filter is off, so no live explanation gets the adult ending.
FilterDiagSnapshot reply() {
  FilterDiagSnapshot s;
  s.enforcedBlockedDomains = names({"video.example", "ads.net", "example.org"});
  s.enforcedAllowedDomains = names({"docs.video.example", "supabase.co", "vantry.app", "example.org"});
  s.enforcedAdultFilter = false;
  return s;
}

TEST_F(FilterListsTest, VerdictTitlesAndExplanations) {
  const auto live = liveSnapshot(true, reply());
  // The saved settings passed here are a default set, so the video.example and ads.net matches in
  // the live rows can only come from the reply.
  const FilterCheckSets liveSets = checkSets(live, FilterBlockSet());
  ASSERT_TRUE(liveSets.live);
  FilterBlockSet saved;
  saved.customDomains = names({"video.example"});
  const FilterCheckSets savedSets = checkSets(std::nullopt, saved);
  ASSERT_FALSE(savedSets.live);
  const QString relay = FilterBuiltInTables::mandatoryBlockedHosts().front();

  struct Row {
    const char *query;
    bool live;
    std::optional<QString> title;  // none: no verdict card
    QString explanation;
  };
  // The first rows give no verdict: an empty query, a single label, a leading dot and an IP
  // address. A URL is reduced to its host, so the M.Video.example address ends up under
  // video.example and reads "covered by", while ads.net is itself an entry and reads "on the
  // blocked list". An allowed match wins over a blocked one, as a.docs.video.example shows, being
  // under an entry of each list.
  const std::vector<Row> rows = {
      {"", true, std::nullopt, {}},
      {"localhost", true, std::nullopt, {}},
      {".video.example", true, std::nullopt, {}},
      {"2001:db8::1", true, std::nullopt, {}},
      {"https://www.M.Video.example/watch?v=1", true, QStringLiteral("Blocked"),
       QStringLiteral("It’s covered by the blocked entry video.example, so the lookup gets no answer.")},
      {"ads.net", true, QStringLiteral("Blocked"), QStringLiteral("It’s on the blocked list, so the lookup gets no answer.")},
      {"a.docs.video.example", true, QStringLiteral("Allowed"),
       QStringLiteral("Your Allowed entry docs.video.example covers it, which overrides the blocked entry video.example.")},
      {"example.org", true, QStringLiteral("Allowed"),
       QStringLiteral("It’s on your Allowed list, which overrides the blocked entry example.org.")},
      {"api.supabase.co", true, QStringLiteral("Allowed"),
       QStringLiteral("One of Vantry’s own servers. It’s always allowed so the app can sync your lists and turn the "
                      "filter off.")},
      {"news.test", true, QStringLiteral("Not on either list"),
       QStringLiteral("Nothing on the blocked list matches it, so the lookup goes through to the upstream resolver.")},
      // The saved settings stand in and say so; the saved adult switch is on.
      {"news.test", false, QStringLiteral("Not on either list — if the filter were on"),
       QStringLiteral("Nothing on the blocked list matches it, so the lookup goes through to the upstream "
                      "resolver.") + kAdult + kOff},
      {"m.video.example", false, QStringLiteral("Blocked — if the filter were on"),
       QStringLiteral("It’s covered by the blocked entry video.example, so the lookup gets no answer.") + kOff},
      {"vantry.app", false, QStringLiteral("Allowed — if the filter were on"),
       QStringLiteral("One of Vantry’s own servers. It’s always allowed so the app can sync your lists and turn the "
                      "filter off.") + kAdult + kOff},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.query);
    const auto verdict = siteCheckVerdict(QString::fromUtf8(r.query), r.live ? liveSets : savedSets);
    ASSERT_EQ(verdict.has_value(), r.title.has_value());
    // The row is done when no verdict was expected; the title is read only below this point.
    if (!verdict) continue;
    EXPECT_EQ(verdictTitle(*verdict, r.live), *r.title);
    // The adult ending goes only with verdicts that let the name through. The blocked
    // m.video.example gets just the sentence about the filter being off.
    EXPECT_EQ(verdictExplanation(*verdict, r.live, r.live ? live : std::nullopt, saved), r.explanation);
  }
  // A Private Relay host stays blocked even when an allowed entry covers it.
  FilterCheckSets relaySets = liveSets;
  relaySets.allowed.insert(relay);
  const auto verdict = siteCheckVerdict(relay, relaySets);
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdictExplanation(*verdict, true, live, saved),
            relay + QStringLiteral(" is one of iCloud Private Relay’s own hosts. It’s always blocked — allowing iCloud "
                                   "can’t reopen it — because Private Relay would route DNS around the filter."));
}

TEST_F(FilterListsTest, LiveSnapshotNeedsTheFilterOnAndTheBlockedList) {
  FilterDiagSnapshot old = reply();
  old.enforcedBlockedDomains.reset();
  // Without the blocked list the reply is not live even with the filter on; the next line has a
  // full reply but the filter off.
  EXPECT_FALSE(liveSnapshot(true, old));
  EXPECT_FALSE(liveSnapshot(false, reply()));
  // A reply without the allowed list still counts as live, but the check uses the saved settings.
  FilterDiagSnapshot noAllowed = reply();
  noAllowed.enforcedAllowedDomains.reset();
  ASSERT_TRUE(liveSnapshot(true, noAllowed));
  // checkSets asks for more than liveSnapshot does. With the allowed list missing, a site that an
  // allowed entry lets through would look blocked.
  EXPECT_FALSE(checkSets(liveSnapshot(true, noAllowed), FilterBlockSet()).live);
}

TEST_F(FilterListsTest, PanelSearchCountsAndSourceLabels) {
  const auto blocked = names({"video.example", "ads.net", "example.org", "2001:db8::1"});
  struct Row {
    const char *query;
    std::vector<QString> kept;
  };
  // A query without a dot matches as a piece of text in any case, so "EXAMPLE" keeps video.example
  // and example.org but not ads.net. A full host keeps the entries that cover it, and an address
  // is put in canonical form first, so 2001:DB8:0::1 finds 2001:db8::1. Blank queries keep the
  // whole list.
  const std::vector<Row> rows = {
      {"", blocked},
      {"  ", blocked},
      {"EXAMPLE", names({"video.example", "example.org"})},                  // a word without a dot
      {"https://www.m.video.example/x", names({"video.example"})},           // covered by a parent entry
      {"2001:DB8:0::1", names({"2001:db8::1"})},                             // canonical address
      {"zzz", {}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.query);
    EXPECT_EQ(filteredByQuery(blocked, QString::fromUtf8(r.query)), r.kept);
  }
  // The total is added only when the search hides something: 4 of 4 shrinks to "4", while 0 of 2
  // keeps both numbers.
  EXPECT_EQ(countedTitle(QStringLiteral("Blocked sites"), 3, 12), QStringLiteral("Blocked sites · 3 of 12"));
  EXPECT_EQ(countedTitle(QStringLiteral("Allowed sites"), 4, 4), QStringLiteral("Allowed sites · 4"));
  EXPECT_EQ(countedTitle(QStringLiteral("Blocked sites"), 0, 2), QStringLiteral("Blocked sites · 0 of 2"));
  // Two raw sources share one label, and a name the function does not know, like "appGroup+retry",
  // is shown unchanged.
  const std::vector<std::pair<const char *, const char *>> sources = {
      {"liveEdit", "Your latest change"},
      {"providerConfig", "Your saved settings"},
      {"appGroup", "Your saved settings"},
      {"default", "Built-in default (couldn’t read your settings)"},
      {"appGroup+retry", "appGroup+retry"}};
  for (const auto &[raw, shown] : sources)
    EXPECT_EQ(configSourceLabel(QString::fromUtf8(raw)), QString::fromUtf8(shown));
}

}  // namespace
}  // namespace vantry::testing
