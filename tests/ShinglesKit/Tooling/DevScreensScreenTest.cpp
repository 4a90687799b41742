// The developer screens index over a host list of its own: sections, search,
// the empty and no-results states, and every entry opening its screen.
#include "ShinglesKit/src/DevScreensView.h"

#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace shingles {
namespace {

DevScreen screen(const QString &id, const QString &name, const QString &category, const QString &icon,
                 QStringList terms, DevScreen::Presentation presentation) {
  // The id is captured by value because the builder runs long after this call has returned. The
  // "opened-" identifier lets a test tell which entry's screen came up.
  return DevScreen{id, name, QStringLiteral("Opens ") + name.toLower(), category, icon, std::move(terms), presentation,
                   [id] { return ui::View(ui::Text(QStringLiteral("screen ") + id).accessibilityIdentifier("opened-" + id)); }};
}

std::vector<DevScreen> hostList() {
  using P = DevScreen::Presentation;
  // The two "Network Filter" entries are kept apart on purpose, and "Design" and "design" differ
  // only in letter case, so grouping by neighbours or without regard to case would show up. "dns"
  // is a term of two entries, and a single entry opens as a sheet.
  return {screen("filter.doctor", "Filter Doctor", "Network Filter", "stethoscope", {"dns", "nxdomain"}, P::push),
          screen("qa.harness", "QA Test Harness", "QA", "play.circle.fill", {"smoke"}, P::sheet),
          screen("design.gallery", "Icon Gallery", "Design", "square.grid.2x2", {"lab"}, P::push),
          screen("filter.traffic", "Live Traffic", "Network Filter", "waveform.path.ecg", {"dns"}, P::push),
          screen("design.lower", "Lower Case", "design", "leaf.fill", {}, P::push)};
}

// Needs a list with entries, since the empty index has no search field. The tap gives the field
// the focus before typing, and the short advance lets the list follow the query.
void search(ui::testing::Harness &h, const QString &text) {
  h.tap(h.findLabel(QStringLiteral("Search dev tools")));
  h.type(text);
  h.advance(0.1);
}

std::vector<QString> shownIds(ui::testing::Harness &h) {
  std::vector<QString> ids;
  // Ids come back in the host list's order, not in the order on screen, so this tells which
  // entries are shown but not where.
  for (const DevScreen &s : hostList())
    if (h.find("dev-screen-" + s.id)) ids.push_back(s.id);
  return ids;
}

TEST(DevScreensScreen, SectionsFollowFirstOccurrenceAndLetterCaseSplitsThem) {
  ui::testing::Harness h(DevScreensView{{}, hostList()}, {600, 780});
  h.update();
  // A later screen of an earlier category joins that section.
  EXPECT_LT(h.find("dev-screen-filter.traffic").frame().y(), h.findText("QA").frame().y());
  EXPECT_TRUE(h.findText("Design"));
  EXPECT_TRUE(h.findText("design"));
  EXPECT_TRUE(matchesReference(h, "dev-screens-results", {.scale = 2}));
}

TEST(DevScreensScreen, SearchTrimsSpacesAndMatchesTextsAndTermsButNotIdsOrSymbols) {
  // Three blanks trim to nothing and keep all five entries. "  DOCTOR " finds a name despite its
  // letter case, "nxdomain" a term and "network" a category. "filter.doctor" finds nothing because
  // the name has a space where the id has a dot, and "stethoscope" is only a symbol name.
  const struct {
    const char *query;
    std::vector<QString> ids;
  } cases[] = {
      {"   ", {"filter.doctor", "qa.harness", "design.gallery", "filter.traffic", "design.lower"}},
      {"  DOCTOR ", {"filter.doctor"}},
      {"nxdomain", {"filter.doctor"}},
      {"dns", {"filter.doctor", "filter.traffic"}},
      {"network", {"filter.doctor", "filter.traffic"}},
      {"filter.doctor", {}},
      {"stethoscope", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.query);
    ui::testing::Harness h(DevScreensView{{}, hostList()}, {600, 780});
    h.update();
    search(h, QString::fromUtf8(c.query));
    EXPECT_EQ(shownIds(h), c.ids);
  }
}

TEST(DevScreensScreen, NoMatchQuotesTheSearchAsTyped) {
  ui::testing::Harness h(DevScreensView{{}, hostList()}, {600, 780});
  h.update();
  search(h, QStringLiteral(" zzz "));
  // The blanks are dropped for matching but kept in the quoted text.
  EXPECT_TRUE(h.findText(QStringLiteral("No Results for “ zzz ”")));
  EXPECT_TRUE(matchesReference(h, "dev-screens-none", {.scale = 2}));
}

TEST(DevScreensScreen, AnEmptyListSaysSoWithoutASearchField) {
  ui::testing::Harness h(DevScreensView{{}, {}}, {600, 780});
  h.update();
  EXPECT_TRUE(h.findText("No tools yet"));
  EXPECT_TRUE(h.findText("This app hasn't added any. Pass DevScreen values to ShinglesBannerView."));
  EXPECT_FALSE(h.findLabel(QStringLiteral("Search dev tools")));
  EXPECT_TRUE(h.findText("Dev Tools"));
  EXPECT_TRUE(h.findText("Done"));
  EXPECT_TRUE(matchesReference(h, "dev-screens-empty", {.scale = 2}));
}

TEST(DevScreensScreen, EveryEntryOpensItsScreen) {
  for (const DevScreen &s : hostList()) {
    SCOPED_TRACE(s.id.toStdString());
    // A new index for each entry, because an opened screen would otherwise cover the list for the
    // next one.
    ui::testing::Harness h(DevScreensView{{}, hostList()}, {600, 780});
    h.advance(0.2);
    h.tap(h.find("dev-screen-" + s.id));
    h.advance(1);
    EXPECT_TRUE(h.find("opened-" + s.id));
    // A pushed screen takes the index's place. For a sheet nothing is claimed, as the index may
    // remain behind it.
    if (s.presentation == DevScreen::Presentation::push) EXPECT_FALSE(h.find("dev-screen-" + s.id));
  }
}

TEST(DevScreensScreen, ClosingASheetScreenKeepsTheSearch) {
  ui::testing::Harness h(DevScreensView{{}, hostList()}, {600, 780});
  h.update();
  search(h, QStringLiteral("smoke"));
  // "smoke" is a term of this entry alone, and it is the one that opens as a sheet.
  h.tap(h.find("dev-screen-qa.harness"));
  h.advance(1);
  ASSERT_TRUE(h.find("opened-qa.harness"));
  h.key(Qt::Key_Escape);
  h.advance(1);
  EXPECT_FALSE(h.find("opened-qa.harness"));
  // A single id proves that the query still filters; a cleared search would show all five.
  EXPECT_EQ(shownIds(h), std::vector<QString>{"qa.harness"});
}

}  // namespace
}  // namespace shingles
