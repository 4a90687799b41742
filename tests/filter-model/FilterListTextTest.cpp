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
  const std::vector<Row> rows = {
      {"separators", QStringLiteral("a.example.com, b.example.com;c.example.com\td.example.com"),
       {QStringLiteral("a.example.com"), QStringLiteral("b.example.com"), QStringLiteral("c.example.com"),
        QStringLiteral("d.example.com")}},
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
  const QString tooLong = QString(300, u'a') + QStringLiteral(".com");
  const auto names = parseFilterListText(tooLong + QStringLiteral("\nok.com\nbad\x01name.com\n"));
  EXPECT_EQ(names, std::vector<QString>{QStringLiteral("ok.com")});
  EXPECT_TRUE(logLines().filter(QStringLiteral("list import skipped 2")).size() == 1) << logLines().join(u'\n').toStdString();
}

TEST_F(FilterListTextTest, ExportThenParseRoundTrips) {
  FilterBlockSet s;
  s.customDomains = {QStringLiteral("a.com"), QStringLiteral("2001:db8::1"), QStringLiteral("intranet")};
  const auto names = parseFilterListText(s.exportText(FilterListSide::blocked));
  EXPECT_EQ(names, std::vector<QString>{QStringLiteral("a.com")});
  EXPECT_EQ(s.importDomains(names, FilterListSide::blocked, now()), std::make_pair(0, 1));
}

TEST_F(FilterListTextTest, ImportBlocksAtOnceAndQueuesAllowances) {
  FilterBlockSet s;
  s.vpnFilterEnabled = false;
  s.customDomains = {QStringLiteral("ads.example.com")};
  const std::vector<QString> blocked = {QStringLiteral("example.com"), QStringLiteral("new.com"),
                                        QStringLiteral("sub.new.com"), alwaysAllowedDomains().front(),
                                        QStringLiteral("")};
  // example.com overlaps a blocked child; sub.new.com overlaps the name added just before it.
  EXPECT_EQ(s.importDomains(blocked, FilterListSide::blocked, now()), std::make_pair(1, 3));
  EXPECT_EQ(s.customDomains, (std::vector<QString>{QStringLiteral("ads.example.com"), QStringLiteral("new.com")}));

  const std::vector<QString> allowed = {QStringLiteral("ok.com"), QStringLiteral("ok.com"),
                                        alwaysAllowedDomains().back()};
  EXPECT_EQ(s.importDomains(allowed, FilterListSide::allowed, now()), std::make_pair(1, 2));
  EXPECT_TRUE(s.allowedDomains.empty());
  ASSERT_EQ(s.pendingEdits.size(), 1u);
  EXPECT_EQ(s.pendingEdits[0].landsAt, now().addingTimeInterval(60));
  EXPECT_EQ(s.importDomains({}, FilterListSide::allowed, now()), std::make_pair(0, 0));
}

}  // namespace
}  // namespace vantry::testing
