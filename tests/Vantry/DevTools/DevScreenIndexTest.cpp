/*
 * Checks the developer index from its data up to its drawn screens. The first two tests read
 * DevScreen::all() and the search over it without building a view. The rest, on the DevScreenMake
 * fixture, drive a harness, either over what an entry's make() returns or by tapping the entry's
 * row in DevScreensView. Tests that draw the shell's screens call registerDevScreenDestinations()
 * before they build anything. An entry's id ties the steps together, since its row is found as
 * "dev-screen-" plus that id. Two later tests pick entries by position instead and lean on the
 * order that the first test pins.
 */
#include "Developer/DevScreenDestinations.h"
#include "Shell/DevScreenRegistrations.h"
#include "Habits/HabitController.h"
#include "Habits/UserHabit.h"
#include "ShinglesKit/src/DevScreen.h"
#include "ShinglesKit/src/DevScreensView.h"

#include "support/Contrast.h"
#include "support/ReferenceImages.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using shingles::DevScreen;

// What the index's search lists.
QStringList matchingNames(const QString &query) {
  QStringList out;
  for (const DevScreen &s : shingles::DevScreensView::matching(DevScreen::all(), query)) out << s.name;
  return out;
}

// A new or moved entry has to be matched here in the id list, the count and the positions read
// below, and also in the tests that use all()[11] and all()[13].
TEST(DevScreenIndex, SeventeenEntriesInOrderWithUniqueIdsAndPresentations) {
  const std::vector<DevScreen> all = DevScreen::all();
  const QStringList ids{"filter.doctor", "filter.traffic", "filter.internals", "qa.harness", "qa.features",
                        "design.prototypesHub", "design.habitToday", "design.dayViews", "design.calendarDayProgress",
                        "design.chosenIconsLab", "design.clayIconsLab", "design.giveUpDialog", "design.habitSkeleton",
                        "design.tabIconPacks", "design.clayIconVersions", "app.info", "app.notificationTest"};
  // Stops the test on a wrong count, because the loop indexes ids by the position in all and a
  // longer list would read past its end.
  ASSERT_EQ(all.size(), 17u);
  std::set<QString> seen;
  QStringList categories;
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].id, ids[int(i)]);
    // insert() reports false in second when the id is already in the set, so a duplicate fails at
    // its second occurrence.
    EXPECT_TRUE(seen.insert(all[i].id).second);
    // The id's prefix decides the expected presentation: "qa.harness" must be a sheet, "app.info"
    // must be pushed. A sheet under another prefix needs this rule changed.
    const bool sheet = all[i].id.startsWith(QLatin1String("qa."));
    EXPECT_EQ(all[i].presentation, sheet ? DevScreen::Presentation::sheet : DevScreen::Presentation::push) << i;
    for (const QString &t : all[i].searchTerms) EXPECT_EQ(t, t.toLower());
    // Keeps the first occurrence of each category, so this alone would accept a category that is
    // split up in the list. The row positions in IndexRendersItsSections cover the grouping.
    if (!categories.contains(all[i].category)) categories << all[i].category;
  }
  EXPECT_EQ(categories, (QStringList{"Network Filter", "QA", "Design", "App"}));
  EXPECT_EQ(all[15].name, "App Info");
  EXPECT_EQ(all[16].subtitle, "Fire a manual local notification to check the app icon");
  // Every read is the same list.
  EXPECT_EQ(DevScreen::all()[4].searchTerms, all[4].searchTerms);
}

// The cases mark the edges of the search. "  DNS " shows that outer spaces are dropped,
// "filter.doctor" is an id and finds nothing, and "push" finds one entry although fifteen are
// presented by a push, so the presentation is not searched.
TEST(DevScreenIndex, SearchMatchesTextsAndTermsButNotIdsOrIcons) {
  const struct {
    const char *query;
    QStringList names;
  } cases[] = {
      {"nxdomain", {"Filter Doctor"}},
      {"  DNS ", {"Filter Doctor", "Live Traffic Inspector"}},
      {"lab", {"Chosen icons lab", "Clay icons", "Icon versions"}},
      {"qa", {"QA Test Harness", "Feature Toggles"}},
      {"filter.doctor", {}},
      {"stethoscope", {}},
      {"push", {"Test Notification"}},
  };
  // The lists are compared whole, so the results must also come in the expected order.
  for (const auto &c : cases) EXPECT_EQ(matchingNames(QString::fromUtf8(c.query)), c.names) << c.query;
}

// Clears stored defaults before each test, so a setting saved by one screen can't change the next
// test. Registration is left to the tests; GiveUpDialogOpensShowing and IndexSearches do without
// it.
class DevScreenMake : public ::testing::Test {
 protected:
  void SetUp() override { platform::UserDefaults::resetForTesting(); }
};

TEST_F(DevScreenMake, EveryEntryBuildsAFreshScreenAndShellScreensReplaceThePlaceholders) {
  vantry::registerDevScreenDestinations();
  // Destinations other issues bring still open, on the "not built" page.
  const std::set<QString> stillPlaceholders{};
  for (const DevScreen &s : DevScreen::all()) {
    // Ends the test at an entry without a maker, before the next line would call it.
    ASSERT_TRUE(s.make) << s.id.toStdString();
    ui::testing::Harness h(ui::NavigationStack(s.make()), {390, 700});
    h.update();
    // The set is empty, so the right side is false for every entry and no screen may show the "not
    // built" page. Adding an id to the set turns the expectation round for that entry alone.
    EXPECT_EQ(bool(h.find(QStringLiteral("page-not-built"))), stillPlaceholders.count(s.id) == 1) << s.id.toStdString();
    EXPECT_FALSE(h.find(QStringLiteral("page-missing"))) << s.id.toStdString();
  }
  // An id no layer handed in says so, rather than passing for an unbuilt page.
  ui::testing::Harness missing(vantry::DevScreenDestinations::make(QStringLiteral("design.unknown")), {390, 700});
  // The two marks are told apart here: an unknown id must give "page-missing" and must not give
  // "page-not-built", or a mistyped id could pass for a screen still to come.
  missing.update();
  EXPECT_TRUE(missing.find(QStringLiteral("page-missing")));
  EXPECT_FALSE(missing.find(QStringLiteral("page-not-built")));
}

TEST_F(DevScreenMake, HarnessEntryOpensTheHarnessAsASheet) {
  vantry::registerDevScreenDestinations();
  // The search's iterators and entry all point into this one vector, so it is held in a local that
  // outlives them.
  const std::vector<DevScreen> all = DevScreen::all();
  const auto entry = std::find_if(all.begin(), all.end(), [](const DevScreen &s) { return s.id == "qa.harness"; });
  // Must come before entry is used, since dereferencing the end iterator is undefined.
  ASSERT_NE(entry, all.end());
  EXPECT_EQ(entry->presentation, DevScreen::Presentation::sheet);
  ui::testing::Harness h(entry->make(), {430, 900});
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("qa-harness")));
  EXPECT_TRUE(h.findText(QStringLiteral("QA Harness")));
  EXPECT_TRUE(h.find(QStringLiteral("qa-run-smoke")));
}

TEST_F(DevScreenMake, TabIconPacksOpensItsGalleryInItsOwnStack) {
  vantry::registerDevScreenDestinations();
  ui::testing::Harness h(ui::NavigationStack(DevScreen::all()[13].make()), {390, 844});
  h.update();
  // Confirms that position 13 is still the intended entry, so a shifted list shows up as a wrong
  // id and not just as missing icons.
  EXPECT_EQ(DevScreen::all()[13].id, "design.tabIconPacks");
  EXPECT_TRUE(h.find(QStringLiteral("tab-pack-shipping")));
  EXPECT_TRUE(h.findText(QStringLiteral("Tab icon packs")));
}

TEST_F(DevScreenMake, GiveUpDialogOpensShowing) {
  const std::vector<DevScreen> all = DevScreen::all();
  // Position 11 is design.giveUpDialog in the order test. The field is looked for with no tap
  // before it, which is what proves that the dialog opens by itself.
  ui::testing::Harness give(all[11].make(), {390, 844});
  give.update();
  EXPECT_TRUE(give.find(QStringLiteral("give-up-field"))) << give.dump().toStdString();
}

// The index the banner opens, over the app's list with the shell's destinations.
TEST_F(DevScreenMake, IndexRendersItsSections) {
  vantry::registerDevScreenDestinations();
  ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 1300});
  h.update();
  // One section per category, in the order they first occur, each with its screens in list order.
  double lastY = -1;
  // Starting from -1 lets a first row at y = 0 pass. After that each row must lie strictly lower
  // than the one before, so two rows side by side would fail.
  for (const DevScreen &s : DevScreen::all()) {
    const auto row = h.find(QStringLiteral("dev-screen-") + s.id);
    ASSERT_TRUE(row.exists()) << s.id.toStdString();
    EXPECT_GT(row.frame().y(), lastY) << s.id.toStdString();
    lastY = row.frame().y();
  }
  double headerY = -1;
  for (const QString &category : {"Network Filter", "QA", "Design", "App"}) {
    const auto header = h.findText(category);
    ASSERT_TRUE(header.exists()) << category.toStdString();
    EXPECT_GT(header.frame().y(), headerY);
    headerY = header.frame().y();
  }
  EXPECT_TRUE(h.findText(QStringLiteral("Dev Tools")).exists());
  EXPECT_TRUE(vantry_testing::matchesReference(h, QStringLiteral("dev-index"), {.scale = 1}));
}

TEST_F(DevScreenMake, IndexSearches) {
  ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 900});
  h.update();
  h.tap(h.findLabel(QStringLiteral("Search dev tools")));
  h.type(QStringLiteral(" DNS "));
  h.advance(0.1);
  EXPECT_TRUE(h.find(QStringLiteral("dev-screen-filter.doctor")).exists());
  EXPECT_TRUE(h.find(QStringLiteral("dev-screen-filter.traffic")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("dev-screen-app.info")).exists());
  // Typing adds to what the field holds, so the query is now " DNS zzz". The message quotes it as
  // typed, with the leading space that the search itself ignores.
  h.type(QStringLiteral("zzz"));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("No Results for “ DNS zzz”")).exists());
}

// A pushed screen opens on the index's stack under its name; a sheet screen over it.
TEST_F(DevScreenMake, IndexPushesAndPresents) {
  vantry::registerDevScreenDestinations();
  {
    // This harness lives only in its block. The second one starts from a fresh index, so the last
    // check can't see the sheet opened here.
    ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 780});
    h.advance(0.2);
    h.tap(h.find(QStringLiteral("dev-screen-qa.harness")));
    h.advance(0.5);
    EXPECT_TRUE(h.find(QStringLiteral("qa-harness")).exists());
  }
  ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 780});
  h.advance(0.2);
  h.tap(h.find(QStringLiteral("dev-screen-filter.doctor")));
  h.advance(1);
  EXPECT_FALSE(h.find(QStringLiteral("dev-screen-filter.doctor")).exists()) << "the index gave way to the pushed page";
  EXPECT_TRUE(h.findText(QStringLiteral("Filter Doctor")).exists()) << "the pushed page is titled with the screen's name";
  EXPECT_FALSE(h.find(QStringLiteral("qa-harness")).exists());
}

// Every entry of the app's list opens from the index: a pushed screen takes the
// index's place, a sheet screen comes up over it.
TEST_F(DevScreenMake, EveryIndexEntryOpensItsScreen) {
  vantry::registerDevScreenDestinations();
  // One text to look for per sheet entry. A new sheet needs a line here, or the count check below
  // stops the test before at() throws on the missing key.
  const std::map<QString, QString> sheetMarks{{"qa.harness", "QA Harness"}, {"qa.features", "Dev Features"}};
  for (const DevScreen &s : DevScreen::all()) {
    SCOPED_TRACE(s.id.toStdString());
    // A new harness per entry starts each round on the index itself, with nothing left open from
    // the round before.
    ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 1300});
    h.advance(0.2);
    const QString row = QStringLiteral("dev-screen-") + s.id;
    ASSERT_TRUE(h.find(row).exists());
    h.tap(h.find(row));
    h.advance(1);
    if (s.presentation == DevScreen::Presentation::push) {
      // Only a push has to remove the row. For a sheet the row isn't checked, because the index
      // stays underneath.
      EXPECT_FALSE(h.find(row).exists());
      EXPECT_FALSE(h.find(QStringLiteral("page-missing")).exists());
    } else {
      ASSERT_EQ(sheetMarks.count(s.id), 1u);
      EXPECT_TRUE(h.findText(sheetMarks.at(s.id)).exists());
    }
  }
}

// Every pushed entry shows one navigation bar, the index's, with one back
// button: a screen with a stack of its own puts its title and back there.
TEST_F(DevScreenMake, EveryPushedEntryShowsOneBarWithOneBack) {
  vantry::registerDevScreenDestinations();
  for (const DevScreen &s : DevScreen::all()) {
    if (s.presentation != DevScreen::Presentation::push) continue;
    SCOPED_TRACE(s.id.toStdString());
    ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 1300});
    h.advance(0.2);
    h.tap(h.find(QStringLiteral("dev-screen-") + s.id));
    h.advance(1);
    // Counts the matches that are not hidden, so a screen with its own stack may still hold a
    // second bar as long as that bar is hidden.
    const auto shown = [&](const std::function<bool(const ui::testing::Element &)> &pred) {
      const auto all = h.findAll(pred);
      return std::count_if(all.begin(), all.end(), [](const ui::testing::Element &e) { return !e.isHidden(); });
    };
    EXPECT_EQ(shown([](const ui::testing::Element &e) { return e.identifier() == QLatin1String("navigation-bar"); }), 1)
        << h.dump().toStdString();
    // Back buttons by where they are drawn (a button and the views inside it share a frame).
    std::set<std::pair<double, double>> backs;
    // Collects top-left corners in a set. A button and its inner view both at (8, 12) count once,
    // while a second back at (8, 60) makes two. No back at all gives zero and fails as well.
    for (const auto &e : h.findAll([](const ui::testing::Element &e) {
           return e.label() == QLatin1String("Back") && e.hasTrait(ui::AccessibilityTrait::button) && !e.isHidden();
         }))
      backs.insert({e.frame().x(), e.frame().y()});
    EXPECT_EQ(backs.size(), 1u);
  }
}

// Every page the prototypes hub pushes, opened from the index, has its back in
// the index's one bar (not in a row of its own beneath it), where it reads.
TEST_F(DevScreenMake, HubPagesPutTheirBackInTheOneBar) {
  vantry::registerDevScreenDestinations();
  // The hub's rows are tapped without any scrolling, hence the very tall window.
  ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 3400});
  h.advance(0.2);
  h.tap(h.find(QStringLiteral("dev-screen-design.prototypesHub")));
  h.advance(1);
  const QStringList rows{"hub-style-1",
                         "hub-row-Page through all thirty",
                         "hub-row-Chosen icons lab",
                         "hub-row-Clay icons",
                         "hub-row-The packs",
                         "hub-row-The set, twenty ways",
                         "hub-row-The objects",
                         "hub-row-The fifty",
                         "hub-row-On parchment II",
                         "hub-row-On parchment",
                         "hub-row-In the round",
                         "hub-row-Nature, ten ways",
                         "hub-row-The flower",
                         "hub-row-The flower, by night",
                         "hub-row-Page through all day views",
                         "hub-row-Calendar day progress"};
  // Each round starts and ends on the hub. If a back fails, the check at the end records it and
  // the next round stops at its own row lookup.
  for (const QString &row : rows) {
    SCOPED_TRACE(row.toStdString());
    ASSERT_TRUE(h.find(row).exists());
    h.tap(h.find(row));
    h.advance(1);
    const auto bars = h.findAllIdentified(QStringLiteral("navigation-bar"));
    ASSERT_EQ(bars.size(), 1u);
    const auto backs = h.findAllIdentified(QStringLiteral("nav-back"));
    // Guards front() below, which must not be called on an empty result.
    ASSERT_EQ(backs.size(), 1u) << h.dump().toStdString();
    const QRectF back = backs.front().frame();
    // Only the centre of the back has to lie in the bar, so a frame reaching slightly past the
    // bar's edge still passes.
    EXPECT_TRUE(bars.front().frame().contains(back.center())) << "the back is drawn under the bar, in a row of its own";
    EXPECT_GE(vantry_test::backButtonContrast(h.render(2), back), 3.0);
    h.tap(backs.front());
    h.advance(1);
    EXPECT_TRUE(h.find(QStringLiteral("hub-style-0")).exists()) << "back on the hub";
  }
}

// The day progress gallery opens from the index and steps through its styles there.
TEST_F(DevScreenMake, IndexOpensTheDayProgressGallery) {
  vantry::registerDevScreenDestinations();
  ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 900});
  h.advance(0.2);
  h.tap(h.find(QStringLiteral("dev-screen-design.calendarDayProgress")));
  h.advance(1);
  ASSERT_TRUE(h.find(QStringLiteral("day-progress-title")).exists()) << h.dump().toStdString();
  EXPECT_EQ(h.find(QStringLiteral("day-progress-title")).text(), QStringLiteral("Bloom"));
  h.tap(h.find(QStringLiteral("day-progress-next")));
  h.advance(0.5);
  EXPECT_EQ(h.find(QStringLiteral("day-progress-title")).text(), QStringLiteral("Hills"));
  h.host().setDisplayScale(2);
  h.writeArtifact(QStringLiteral("day-progress-from-index"), 2);
}

// The hub and the today gallery open from the index over the account's habits:
// the shell hands them the shared controller's, samples for the kinds it lacks.
TEST_F(DevScreenMake, IndexOpensTheTodayGalleriesOverTheAccountsHabits) {
  vantry::registerDevScreenDestinations();
  vantry::UserHabit sleep;
  sleep.templateName = QStringLiteral("Sleep");
  sleep.isCompletedToday = true;
  // The controller is shared and the fixture doesn't reset it, so these habits would stay for
  // later tests without the guard below. The guard is declared before both harnesses and so is
  // destroyed after them, which means the list is emptied once no gallery is open.
  vantry::HabitController::shared().habits.set({sleep});
  struct Cleared {
    ~Cleared() { vantry::HabitController::shared().habits.set({}); }
  } cleared;  // also when an assertion ends the test early
  {
    ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 900});
    h.advance(0.2);
    h.tap(h.find(QStringLiteral("dev-screen-design.habitToday")));
    h.advance(1);
    ASSERT_TRUE(h.find(QStringLiteral("today-gallery-counter")).exists()) << h.dump().toStdString();
    EXPECT_TRUE(h.findText(QStringLiteral("10:35 PM")).exists()) << "the account's night, kept on time";
    EXPECT_FALSE(h.findText(QStringLiteral("12:10 AM")).exists()) << "not the sample's late night";
    // A change to the habits redraws the open gallery.
    sleep.isCompletedToday = false;
    // The controller got a copy of sleep, so changing the local alone shows nothing; set() hands
    // over the new state. A completed night reads 10:35 PM and an uncompleted one 12:10 AM.
    vantry::HabitController::shared().habits.set({sleep});
    h.advance(0.2);
    EXPECT_TRUE(h.findText(QStringLiteral("12:10 AM")).exists());
    h.writeArtifact(QStringLiteral("today-gallery-from-index"), 2);
  }
  // The hub opens over the habits as last set, with the night not completed. The postcard's "12:10
  // AM later" below depends on that.
  ui::testing::Harness h(shingles::DevScreensView{{}, DevScreen::all()}, {600, 3400});
  h.advance(0.2);
  h.tap(h.find(QStringLiteral("dev-screen-design.prototypesHub")));
  h.advance(1);
  ASSERT_TRUE(h.find(QStringLiteral("hub-style-0")).exists()) << h.dump().toStdString();
  h.tap(h.find(QStringLiteral("hub-style-1")));
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("Bed 12:10 AM later. Wake 6:05 AM earlier.")).exists());
  h.writeArtifact(QStringLiteral("postcard-from-hub"), 2);
}

}  // namespace
