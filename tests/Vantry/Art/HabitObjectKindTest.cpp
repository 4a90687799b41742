/*
 * Feeds habit names and two flags to the kind matcher and compares each answer with a table, then
 * checks every kind's signature colour against a list of hex strings. The matcher tries its rules
 * in a fixed order and stops at the first hit, so many rows hold words or flags for two kinds and
 * show which one wins. The colour test reads each value both as hex text and as components, so the
 * two forms cannot drift apart.
 */
#include "Art/HabitObjectKind.h"
#include "Art/HabitObjectKindColor.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(HabitObjectKind, FirstMatchWinsOverNameAndFlags) {
  struct Row {
    const char *name;
    // Left to themselves, window leads to sleep and steps to walk; a name rule tried earlier beats
    // either flag.
    bool window, steps;
    HabitObjectKind kind;
  };
  // Together the rows fix part of the order: water before protein, protein before supplements,
  // supplements before the window flag, and that flag before tech use. Moving a rule in the
  // matcher can therefore change the kind of a habit whose name fits two.
  const std::vector<Row> rows = {
      {"Drink Water", false, false, HabitObjectKind::water},
      {"Hydration and protein", false, false, HabitObjectKind::water},
      {"Diet", false, false, HabitObjectKind::protein},
      {"Vitamins", false, false, HabitObjectKind::supplements},
      {"Wake up early", false, false, HabitObjectKind::sleep},
      {"Healthy Tech Use", true, false, HabitObjectKind::sleep},  // the window flag is tested first
      {"Healthy Tech Use", false, false, HabitObjectKind::techUse},
      {"Vadezav Urer Ide", false, false, HabitObjectKind::techUse},
      {"Read a book", false, true, HabitObjectKind::reading},
      {"Anything", false, true, HabitObjectKind::walk},
      {"10k Steps", false, false, HabitObjectKind::walk},
      {"Workout", false, false, HabitObjectKind::exercise},
      {"Meditate", false, false, HabitObjectKind::mindfulness},
      {"Brush teeth", false, false, HabitObjectKind::brushTeeth},
      {"Journal", false, false, HabitObjectKind::writing},
      {"Meal-prep Sunday", false, false, HabitObjectKind::mealPrep},
      {"Guitar", false, false, HabitObjectKind::other},
      {"", false, false, HabitObjectKind::other},
      {"", false, true, HabitObjectKind::walk},
      {"", true, false, HabitObjectKind::sleep},
      {"MEDITATION", false, false, HabitObjectKind::mindfulness},  // capitals match like lower case
      {"BRUSH TEETH", false, false, HabitObjectKind::brushTeeth},
      {"Diet supplement", false, false, HabitObjectKind::protein},  // diet is tested before supplement
      {"Vitamin D", true, false, HabitObjectKind::supplements},     // wins over the window flag
      {"Water", true, true, HabitObjectKind::water},                // whatever the flags
      {"Bread baking", false, true, HabitObjectKind::reading},      // "read" as letters beats the step flag
      {"Walk and meditate", false, false, HabitObjectKind::walk},
      {"Gym", false, false, HabitObjectKind::exercise},
      {"Morning gym session", false, false, HabitObjectKind::exercise},
      {"Meal", false, false, HabitObjectKind::other},  // "meal" alone is not enough
      {"Meal prep", false, false, HabitObjectKind::mealPrep},
      {"Sunday mealprep", false, false, HabitObjectKind::mealPrep},
      {"Meal-Prep", false, false, HabitObjectKind::mealPrep},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HabitObjectKinds::make(QString::fromUtf8(row.name), row.window, row.steps), row.kind);
  }
}

TEST(HabitObjectKind, SignatureColoursAreOpaqueAndDistinct) {
  // Listed in the order of allCases and read by the same index, so a new kind needs its colour
  // inserted at the matching place.
  const char *hex[] = {"3D8BE8", "E8A04A", "E85A3C", "5FB86A", "E8C44A", "C4783A", "35C4C9",
                       "A07AE0", "B48587", "3E8FBF", "A85541", "A15E92", "6DB36A"};
  for (size_t i = 0; i < HabitObjectKinds::allCases.size(); ++i) {
    const HabitObjectKind kind = HabitObjectKinds::allCases[i];
    SCOPED_TRACE(HabitObjectKinds::rawValue(kind).toStdString());
    EXPECT_EQ(habitObjectKindColorHex(kind), QString::fromLatin1(hex[i]));
    const ui::Color::Rgba c = habitObjectKindColor(kind).components();
    EXPECT_EQ(c.a, 1.0);
    // Splits the hex number into bytes: in 3D8BE8 the red byte is 0x3D, or 61, and 61 / 255 is
    // about 0.239.
    const uint v = QString::fromLatin1(hex[i]).toUInt(nullptr, 16);
    EXPECT_NEAR(c.r, ((v >> 16) & 0xFF) / 255.0, 1e-9);
    EXPECT_NEAR(c.g, ((v >> 8) & 0xFF) / 255.0, 1e-9);
    EXPECT_NEAR(c.b, (v & 0xFF) / 255.0, 1e-9);
  }
  EXPECT_NE(habitObjectKindColor(HabitObjectKind::other), habitObjectKindColor(HabitObjectKind::techUse));
}
