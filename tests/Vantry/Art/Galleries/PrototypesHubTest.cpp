// The prototypes hub: every gallery's row, each opening its gallery fresh.
#include "Art/Galleries/ArtGalleries.h"
#include "Art/Nature/DuskScenes.h"
#include "Art/Nature/FiftyGallery.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace vantry;

namespace hub_test {

bool galleryShows(ui::testing::Harness &h, const QString &text) { return h.findText(text).exists(); }

// Picks a span by the identifier built from its raw value, then gives the change half a second to
// settle.
void tapSpan(ui::testing::Harness &h, HabitSpan span) {
  h.tap(h.find(QStringLiteral("today-span-%1").arg(rawValue(span))));
  h.advance(0.5);
}

QString fiftyTally(const ui::testing::Harness &h) { return h.find(QStringLiteral("fifty-tally")).text(); }

// Finds the tally by its wording and takes the last match. At least one match is required, because
// back() on an empty list is undefined, so call it only while the gallery is open.
QString duskTally(ui::testing::Harness &h) {
  return h.findAll([](const ui::testing::Element &e) { return e.text().contains(QStringLiteral(" OF ")); })
      .back()
      .text();
}

// The gallery's elements share one identifier prefix, so callers pass just the ending, such as
// "title" or "count".
QString ringText(const ui::testing::Harness &h, const char *id) {
  return h.find(QStringLiteral("ring-gallery-") + QLatin1String(id)).text();
}

}  // namespace hub_test

using namespace hub_test;

TEST(PrototypesHub, ListsEveryGalleryAndOpensEachFresh) {
  // Tall enough that every row is in the window.
  ui::testing::Harness h(ui::NavigationStack(HabitPrototypesHubView{}), {860, 3400});
  h.update();
  EXPECT_TRUE(h.findText(QString::fromUtf8("Habit home — 30 directions")).exists());
  const auto styleRows = h.findAll([](const ui::testing::Element &e) {
    return e.identifier().startsWith(QStringLiteral("hub-style-"));
  });
  // Rows are counted against the style list itself, so a new style without a row fails here.
  EXPECT_EQ(styleRows.size(), todayStyles().size());

  // The tour opens on the first style every time, whatever the last visit left.
  for (int visit = 0; visit < 2; ++visit) {
    h.tap(h.find(QStringLiteral("hub-row-Page through all thirty")));
    h.advance(1);
    ASSERT_TRUE(h.find(QStringLiteral("today-gallery-counter")).exists());
    EXPECT_EQ(h.find(QStringLiteral("today-gallery-counter")).text(), QStringLiteral("1 of 30"));
    // Leaves the tour on another page and another span. The second visit then has to read "1 of
    // 30" again, which it would not do if the hub kept the gallery's state.
    h.tap(h.find(QStringLiteral("today-gallery-next")));
    tapSpan(h, HabitSpan::month);
    h.tap(h.find(QStringLiteral("nav-back")));
    h.advance(1);
  }

  // A style row opens that style's page on today, with one click.
  h.tap(h.find(QStringLiteral("hub-style-1")));
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("Dear you,")).exists());
  h.tap(h.find(QStringLiteral("nav-back")));
  h.advance(1);

  // Every other row opens a page of its own.
  const QStringList rows{
      "Chosen icons lab", "Clay icons",   "The packs",   "The set, twenty ways",  "The objects",
      "The fifty",        "On parchment II", "On parchment", "In the round",       "Nature, ten ways",
      "The flower",       "The flower, by night", "Page through all day views", "Calendar day progress"};
  // Holds the dump of each page opened so far. Two rows wired to the same gallery would give the
  // same dump and fail on the second one.
  QSet<QString> pages;
  for (const QString &row : rows) {
    SCOPED_TRACE(row.toStdString());
    // Looked up again on each pass, since the hub has been covered and uncovered in between.
    auto link = h.find(QStringLiteral("hub-row-") + row);
    ASSERT_TRUE(link.exists());
    h.tap(link);
    h.advance(1);
    EXPECT_FALSE(h.find(QStringLiteral("hub-row-Page through all thirty")).exists()) << "the page covers the hub";
    // Its own page: no other row's page looks the same.
    const QString page = h.dump();
    EXPECT_FALSE(pages.contains(page));
    pages.insert(page);
    ASSERT_TRUE(h.find(QStringLiteral("nav-back")).exists());
    h.tap(h.find(QStringLiteral("nav-back")));
    // The return has to finish before the hub's rows can be found again, and the next pass starts
    // from them.
    h.advance(1);
    EXPECT_TRUE(h.find(QStringLiteral("hub-row-Page through all thirty")).exists());
  }
}

// The hub opens the fifty, fresh each time: a resize does not survive a visit.
TEST(FiftyGallery, OpensFromTheHubFresh) {
  ui::testing::Harness h(ui::NavigationStack(HabitPrototypesHubView{}), {860, 3400});
  h.update();
  for (int visit = 0; visit < 2; ++visit) {
    h.tap(h.find(QStringLiteral("hub-row-The fifty")));
    h.advance(1);
    ASSERT_TRUE(h.find(QStringLiteral("fifty-title-1")).exists()) << h.dump().toStdString();
    EXPECT_EQ(fiftyTally(h), QString::fromUtf8("Today 47% · 7 habits"));
    // One habit fewer changes both the count and the share, from 47% to 55%. The second visit must
    // start again at 7 habits, which shows that the resize went away with the page.
    h.tap(h.find(QStringLiteral("fifty-fewer")));
    h.update();
    EXPECT_EQ(fiftyTally(h), QString::fromUtf8("Today 55% · 6 habits"));
    h.tap(h.findLabel(QStringLiteral("Back")));
    h.advance(1);
    // Checked after the return has had its second to finish, when the page is gone and no picture
    // may still be held.
    EXPECT_EQ(FiftyStill::holding(), 0) << "the gallery left with its pictures";
  }
}

// The hub opens the gallery in its stack; a tap there toggles a firefly.
TEST(DuskGallery, OpensFromTheHub) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitPrototypesHubView{}), {600, 3400});
  h.advance(0.2);
  ASSERT_TRUE(h.find(QStringLiteral("hub-row-Nature, ten ways")).exists());
  h.tap(h.find(QStringLiteral("hub-row-Nature, ten ways")));
  h.advance(1);
  ASSERT_TRUE(h.find(QStringLiteral("dusk-title")).exists()) << h.dump().toStdString();
  EXPECT_FALSE(h.findText(QStringLiteral("not built")).exists());
  h.tap(h.find(duskTargetIdentifier(2)));
  // Lets the eased toggle move on before the tally is read.
  h.advance(0.2);
  EXPECT_EQ(duskTally(h), QStringLiteral("3 OF 6 AGLOW"));
}

// The prototypes hub opens the gallery fresh.
TEST(HabitNatureRingGallery, OpensFromTheHub) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitPrototypesHubView{}), {860, 3400});
  h.advance(0.2);
  const auto row = h.find(QStringLiteral("hub-row-On parchment II"));
  ASSERT_TRUE(row.exists()) << h.dump().toStdString();
  h.tap(row);
  h.advance(1);
  // A fresh gallery starts on its first picture with 7 habits.
  EXPECT_EQ(ringText(h, "title"), QStringLiteral("The bloom gauge"));
  EXPECT_EQ(ringText(h, "count"), QStringLiteral("7 habits"));
  EXPECT_FALSE(h.findText(QStringLiteral("HabitNatureRingGalleryView")).exists()) << "no placeholder page";
  h.writeArtifact(QStringLiteral("ring-gallery-from-hub"), 1);
}

TEST(NatureGalleries, HubOpensParchmentAndRound) {
  for (const auto &[row, title] : {std::pair{"hub-row-On parchment", "paper-gallery-title"},
                                   std::pair{"hub-row-In the round", "round-gallery-title"}}) {
    // Each row gets a harness of its own, so the second gallery opens from an untouched hub and no
    // way back is needed.
    ui::testing::Harness h(ui::NavigationStack(HabitPrototypesHubView{}), {600, 2400});
    h.advance(0.2);
    ASSERT_TRUE(h.find(row).exists()) << row;
    h.tap(h.find(row));
    h.advance(1);
    EXPECT_TRUE(h.find(title).exists()) << row;
    EXPECT_FALSE(galleryShows(h, "not built")) << row;
  }
}
