/*
 * Exercises the text form of the block and allow lists: export, parsing, and import into a
 * FilterBlockSet. Export writes a header and normalized names, the parser turns text back into a
 * clean list, and importDomains applies that list and returns a pair of added and skipped counts.
 * Blocked names take effect at once, while allowed names become pending edits. The last case
 * compares the bulk import with a plain loop that handles one name at a time, so both must agree
 * on counts and on the resulting state.
 */
#include "FilterModelFixture.h"

#include "FilterBlockSet.h"
#include "FilterBuiltInTables.h"

namespace vantry::testing {
namespace {

using FilterListTextTest = FilterModelTest;

TEST_F(FilterListTextTest, ExportHasTwoHeaderLinesAndSortedNames) {
  FilterCatalog c;
  c.bundles = {bundle(QStringLiteral("news"), {QStringLiteral("WWW.News.test"), QStringLiteral("b.com")})};
  useSeed(c);
  FilterBlockSet s;
  EXPECT_EQ(s.exportText(FilterListSide::blocked), QStringLiteral("# Vantry blocked list\n# 0 sites\n"));
  // The mixed-case entry is exported as "only.com", and the count line switches to the singular.
  s.allowedDomains = {QStringLiteral("Only.com")};
  EXPECT_EQ(s.exportText(FilterListSide::allowed), QStringLiteral("# Vantry allowed list\n# 1 site\nonly.com\n"));
  s.customDomains = {QStringLiteral("b.com"), QStringLiteral("a.com"), QStringLiteral("")};
  s.enabledBundleIds = {QStringLiteral("news"), QStringLiteral("gone")};
  // Built-in tables (the VPN hosts among them) are not shown.
  EXPECT_EQ(s.listDomains(FilterListSide::blocked),
            (std::vector<QString>{QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("news.test")}));
}

TEST_F(FilterListTextTest, ParserSplitsLinesAndSeparators) {
  struct Row {
    const char *name;
    QString text;
    std::vector<QString> expected;
  };
  // Commas, semicolons, tabs and line breaks separate names, but a space does not. A comment is
  // recognized per line before the line is split, so "# b.com, c.com" yields nothing even though
  // it holds a comma. The literal before "d.org" is closed and reopened because "\x0bd" would
  // otherwise be read as one longer hex escape.
  const std::vector<Row> rows = {
      {"separators", QStringLiteral("a.example.com, b.example.com;c.example.com\td.example.com"),
       {QStringLiteral("a.example.com"), QStringLiteral("b.example.com"), QStringLiteral("c.example.com"),
        QStringLiteral("d.example.com")}},
      {"empty pieces and an indented comment", QStringLiteral(",,a.com;;\t\n  # b.com, c.com\n;d.com,"),
       {QStringLiteral("a.com"), QStringLiteral("d.com")}},
      {"comments, blanks and bare words", QStringLiteral("# comment\n\n   \nlocalhost\n"), {}},
      {"space keeps one entry", QStringLiteral("a.com b.com"), {QStringLiteral("a.com b.com")}},
      {"normalized and deduplicated", QStringLiteral("HTTPS://WWW.Example.COM/path\r\nexample.com\nz.org"),
       {QStringLiteral("example.com"), QStringLiteral("z.org")}},
      {"other line breaks", QStringLiteral("a.org\u2028b.org\u0085c.org\x0b" "d.org"),
       {QStringLiteral("a.org"), QStringLiteral("b.org"), QStringLiteral("c.org"), QStringLiteral("d.org")}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parseFilterListText(row.text), row.expected);
  }
}

TEST_F(FilterListTextTest, ParserSkipsPiecesThatCannotBeHostNamesWithALogLine) {
  // This comes to 304 characters, above the 253 that DNS allows for a name. The other bad piece
  // below carries a control character.
  const QString tooLong = QString(300, u'a') + QStringLiteral(".com");
  const auto names = parseFilterListText(tooLong + QStringLiteral("\nok.com\nbad\x01name.com\n"));
  EXPECT_EQ(names, std::vector<QString>{QStringLiteral("ok.com")});
  // Both bad pieces are reported in a single line that carries their count, not in one line each.
  EXPECT_TRUE(logLines().filter(QStringLiteral("list import skipped 2")).size() == 1) << logLines().join(u'\n').toStdString();
}

TEST_F(FilterListTextTest, ExportThenParseRoundTrips) {
  FilterBlockSet s;
  s.customDomains = {QStringLiteral("a.com"), QStringLiteral("2001:db8::1"), QStringLiteral("intranet")};
  const auto names = parseFilterListText(s.exportText(FilterListSide::blocked));
  // The address and the bare word are exported, but neither contains a dot and the parser returns
  // neither, so the round trip holds for dotted names.
  EXPECT_EQ(names, std::vector<QString>{QStringLiteral("a.com")});
  // a.com is already in the list, so it counts as skipped and nothing is added.
  EXPECT_EQ(s.importDomains(names, FilterListSide::blocked, now()), std::make_pair(0, 1));
}

TEST_F(FilterListTextTest, ImportBlocksAtOnceAndQueuesAllowances) {
  FilterBlockSet s;
  s.vpnFilterEnabled = false;
  s.customDomains = {QStringLiteral("ads.example.com")};
  // Of these five names new.com is added, and example.com, sub.new.com and the always-allowed name
  // are skipped. The blank one is in neither count, so the result is 1 and 3.
  const std::vector<QString> blocked = {QStringLiteral("example.com"), QStringLiteral("new.com"),
                                        QStringLiteral("sub.new.com"), alwaysAllowedDomains().front(),
                                        QStringLiteral("")};
  // example.com overlaps a blocked child; sub.new.com overlaps the name added just before it.
  EXPECT_EQ(s.importDomains(blocked, FilterListSide::blocked, now()), std::make_pair(1, 3));
  EXPECT_EQ(s.customDomains, (std::vector<QString>{QStringLiteral("ads.example.com"), QStringLiteral("new.com")}));

  const std::vector<QString> allowed = {QStringLiteral("ok.com"), QStringLiteral("ok.com"),
                                        alwaysAllowedDomains().back()};
  // The first ok.com queues an edit, the second finds that edit pending and is skipped, and the
  // always-allowed name is skipped too.
  EXPECT_EQ(s.importDomains(allowed, FilterListSide::allowed, now()), std::make_pair(1, 2));
  EXPECT_TRUE(s.allowedDomains.empty());
  ASSERT_EQ(s.pendingEdits.size(), 1u);
  // The wait applies although this set's lock delay was never changed from its default.
  EXPECT_EQ(s.pendingEdits[0].landsAt, now().addingTimeInterval(60));
  EXPECT_EQ(s.importDomains({}, FilterListSide::allowed, now()), std::make_pair(0, 0));
}

// The import as it was: each name checked against the freshly derived set and
// the lists, then blocked or allowed through the set's own edits.
std::pair<int, int> importOneByOne(FilterBlockSet &s, const std::vector<QString> &names, FilterListSide side,
                                   platform::Date now) {
  int added = 0;
  int skipped = 0;
  for (const QString &name : names) {
    const QString n = normalizeFilterDomain(name);
    // A name that normalizes to nothing is left out of both counts.
    if (n.isEmpty()) continue;
    bool skip = false;
    if (side == FilterListSide::blocked) {
      // The blocked set is derived again for each name, so a name added earlier in the loop can
      // cause a later one to be skipped. That makes the order of the input matter.
      skip = std::find(s.customDomains.begin(), s.customDomains.end(), n) != s.customDomains.end() ||
             isBuiltInAlwaysAllowed(n) || domainOverlapsSet(n, s.blockedDomains());
      if (!skip) s.blockDomain(n);
    } else {
      // There is no overlap test on this side: an exact match in the list, a built-in allowance or
      // an edit already pending is what skips a name.
      skip = std::find(s.allowedDomains.begin(), s.allowedDomains.end(), n) != s.allowedDomains.end() ||
             isBuiltInAlwaysAllowed(n) || s.pendingEdit(FilterPendingEdit::Kind::allowDomain, n).has_value();
      if (!skip) s.allowDomain(n, now);
    }
    skip ? ++skipped : ++added;
  }
  return {added, skipped};
}

TEST_F(FilterListTextTest, ImportMatchesBlockingOrAllowingEachNameInTurn) {
  FilterCatalog c;
  c.bundles = {bundle(QStringLiteral("video"), {QStringLiteral("video.test"), QStringLiteral("cdn.video.test")},
                      {QStringLiteral("watch.test")}),
               bundle(QStringLiteral("chat"), {QStringLiteral("chat.test")}),
               bundle(QStringLiteral("shop"), {QStringLiteral("shop.test")}, {QStringLiteral("buy.shop.test")})};
  useSeed(c);
  // The starting state already has an enabled bundle, custom names, an allowance and one pending
  // edit of each kind, so the names below meet existing entries as well as each other.
  FilterBlockSet base;
  base.enabledBundleIds = {QStringLiteral("chat")};
  base.customDomains = {QStringLiteral("ads.example.com"), QStringLiteral("10.0.0.1")};
  base.allowedDomains = {QStringLiteral("ok.org")};
  base.pendingEdits = {{FilterPendingEdit::Kind::unblockDomain, QStringLiteral("ads.example.com"), now()},
                       {FilterPendingEdit::Kind::allowDomain, QStringLiteral("later.org"), now()}};
  const std::vector<QString> mixed = {
      QStringLiteral("example.com"),        // parent of a blocked name
      QStringLiteral("x.ads.example.com"),  // child of a blocked name
      QStringLiteral("ads.example.com"),    // blocked already (its pending unblock goes)
      QStringLiteral("new.com"), QStringLiteral("sub.new.com"), QStringLiteral("NEW.com"),
      QStringLiteral("www.www.twice.com"),  // normalizes differently a second time
      QStringLiteral("m.watch.test"),       // sets off the video service
      QStringLiteral("cdn.video.test"),     // blocked by that service now
      QStringLiteral("buy.shop.test"),      // a trigger and a child of its own service
      QStringLiteral("chat.test"), QStringLiteral("10.0.0.1"), QStringLiteral("0.1"),
      QStringLiteral("2001:DB8::1"), QStringLiteral("ok.org"), QStringLiteral("later.org"),
      alwaysAllowedDomains().front(), QStringLiteral("sub.") + alwaysAllowedDomains().back(),
      QStringLiteral(""), QStringLiteral("https://Deep.Path.io/x"), QStringLiteral("deep.path.io")};
  struct Row {
    const char *name;
    bool vpnFilter;
    double delay;
  };
  const std::vector<Row> rows = {{"vpn filter on", true, 0}, {"vpn filter off, long delay", false, 7200}};
  for (const Row &row : rows) {
    for (FilterListSide side : {FilterListSide::blocked, FilterListSide::allowed}) {
      SCOPED_TRACE(std::string(row.name) + " / " + rawValue(side).toStdString());
      FilterBlockSet expected = base;
      expected.vpnFilterEnabled = row.vpnFilter;
      expected.lockDelaySeconds = row.delay;
      // Copied before the reference loop runs, because importOneByOne changes its set in place.
      // Both imports must start from the same state.
      FilterBlockSet actual = expected;
      const auto expectedCounts = importOneByOne(expected, mixed, side, now());
      EXPECT_EQ(actual.importDomains(mixed, side, now()), expectedCounts);
      // Compares the whole set, pending edits included; the encoded forms are printed to show
      // where two sets part.
      EXPECT_EQ(actual, expected) << actual.encode().toStdString() << "\n" << expected.encode().toStdString();
      EXPECT_EQ(actual.blockedDomains(), expected.blockedDomains());
    }
  }
}

}  // namespace
}  // namespace vantry::testing
