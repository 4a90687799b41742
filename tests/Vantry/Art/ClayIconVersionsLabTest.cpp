// The clay icon versions lab: its stems and card lists, and the lab hosted on
// its own, switching habits.
#include "Art/ClayIconVersionsLab.h"
#include "Art/HabitGalleries.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <set>

using namespace vantry;
using namespace vantry::clay_versions;

TEST(ClayIconVersionsLab, StemsFromHabitKeys) {
  // Underscores split the key and each piece gets a capital. Empty pieces vanish, so leading,
  // doubled or trailing underscores leave no trace in the stem.
  const std::vector<std::pair<QString, QString>> rows = {
      {"brush_teeth", "BrushTeeth"}, {"tech_use", "TechUse"}, {"meal_prep", "MealPrep"},
      {"sleep", "Sleep"},            {"x_y", "XY"},           {"__cold_water_", "ColdWater"},
  };
  for (const auto &[key, stem] : rows) EXPECT_EQ(assetStem(key), stem) << key.toStdString();
  // With every image reported as present, each habit on offer must have at least two cards to
  // compare.
  for (const auto &[folder, label] : habitOptions())
    EXPECT_TRUE(variants(folder, [](const QString &) { return true; }).size() >= 2) << folder.toStdString();
}

TEST(ClayIconVersionsLab, CardsOnlyForTheImagesThereAre) {
  // Joins the cards into one string of id=asset pairs, so a single comparison checks the content
  // and the order together.
  const auto titles = [](const std::vector<IconVariant> &list) {
    QStringList out;
    for (const IconVariant &v : list) out << v.id + u'=' + v.assetName;
    return out.join(u' ');
  };
  // The returned predicate holds its own copy of the set, so it can outlive the argument.
  const auto having = [](std::set<QString> names) { return [names](const QString &n) { return names.count(n) > 0; }; };
  EXPECT_EQ(titles(variants(QStringLiteral("tech_use"), [](const QString &) { return true; })),
            QStringLiteral("tech_use-complete=ClayTechUseComplete tech_use-near=ClayTechUseNearComplete "
                           "tech_use-damaged=ClayTechUseDamaged tech_use-incomplete=ClayTechUseIncomplete"));
  // Missing stages are left out without a gap, so the incomplete card moves up to index 1. Its
  // title depends on the habit: "Shattered" for tech use, "Incomplete (bad)" for sleep.
  const std::vector<IconVariant> two =
      variants(QStringLiteral("tech_use"), having({"ClayTechUseComplete", "ClayTechUseIncomplete"}));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].title, QStringLiteral("Shattered (>1 h off)"));
  EXPECT_EQ(variants(QStringLiteral("sleep"), having({"ClaySleepIncomplete"})).front().title,
            QStringLiteral("Incomplete (bad)"));
  EXPECT_TRUE(variants(QStringLiteral("walk"), having({})).empty()) << "no stills: no cards";
}

TEST(ClayIconVersionsLab, HostedItShowsSleepThenEveryTechUseStage) {
  ui::testing::Harness h(ClayIconVersionsLabView{}, {860, 900});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Complete (good)")));
  EXPECT_TRUE(h.findText(QStringLiteral("Incomplete (bad)")));
  EXPECT_TRUE(matchesReference(h, "clay-versions-sleep"));
  h.tap(h.findText(QStringLiteral("Tech use")));
  h.update();
  for (const char *title : {"Complete (good)", "Light cracks (≤15 min off)", "Heavy cracks (≤1 h off)",
                            "Shattered (>1 h off)"})
    EXPECT_TRUE(h.findText(QString::fromUtf8(title))) << title;
  // Sleep's card title must be gone, which shows that the new cards replaced the old ones instead
  // of joining them.
  EXPECT_FALSE(h.findText(QStringLiteral("Incomplete (bad)")));
}
