/*
 * Checks how typed habit goals turn into amounts and how amounts turn into display text. The
 * parsing tests send rows of text through one table helper, where an empty expected value means
 * the parser must refuse the text. The supplement tests cover splitting, toggling, removing and
 * normalizing names. The formatting test runs on a fixture that sets the default locale, since its
 * expected strings are US English.
 */
#include "Habits/HabitAmounts.h"
#include "Habits/HabitKinds.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace vantry::habit_amounts_test {

namespace {
struct AmountRow {
  const char *name;
  QString text;
  std::optional<qint64> expected;
};

// Takes the parser as a plain function pointer, so parsers with this signature share the loop.
// EXPECT_EQ lets the remaining rows run after a mismatch, and the trace names the row that failed.
void expectTable(const std::vector<AmountRow> &rows, std::optional<qint64> (*parse)(const QString &)) {
  for (const AmountRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parse(row.text), row.expected) << row.text.toStdString();
  }
}

// QLocale::setDefault acts on the whole process, so TearDown puts the C locale back before a later
// test formats anything.
class AmountFormatting : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
};
}  // namespace

TEST(AmountParsing, Minutes) {
  // Only a positive whole number with a minutes unit passes. Spaces and tabs may surround the
  // parts, but a line break after the unit is refused, unlike in the water parser below.
  expectTable(
      {
          {"plain", "10 min", 10},
          {"spaces and capitals", "  45   Minutes  ", 45},
          {"tab", "\t5\tmins", 5},
          {"no space", "30min", 30},
          {"singular", "1 minute", 1},
          {"no unit", "45", std::nullopt},
          {"zero", "0 min", std::nullopt},
          {"fraction", "1.5 min", std::nullopt},
          {"unit only", "min", std::nullopt},
          {"other unit", "10 hrs", std::nullopt},
          {"line break after unit", "10 min\n", std::nullopt},
          {"other script digits", QStringLiteral("\u0661\u0660 min"), std::nullopt},
          {"overflow", "99999999999999999999 min", std::nullopt},
      },
      parseMinutesText);
}

TEST(AmountParsing, WaterInMillilitres) {
  // A bare number counts as millilitres. Ounces convert and round: 16 oz is 473.2 ml, so 473. By
  // that rule 64 oz would give 1893, yet 2000 is expected, so that size needs its own case.
  expectTable(
      {
          {"litres", "2 L", 2000},
          {"l no space", "2l", 2000},
          {"liters", "2 liters", 2000},
          {"half liter", "0.5 liter", 500},
          {"ounces", "8 oz", 237},
          {"64 oz is two litres", "64 oz", 2000},
          {"64 fl oz", "64 fl oz", 2000},
          {"16 fl oz", "16 fl oz", 473},
          {"fluid ounces", "16 fluid ounces", 473},
          {"bare number", "500", 500},
          {"ml", "500ml", 500},
          {"milliliters", "500 milliliters", 500},
          {"surrounding white space", " \n 750 ml \t", 750},
          {"leading point", ".5 l", 500},
          {"british litres", "1.5 litres", std::nullopt},
          {"cups", "2 cups", std::nullopt},
          {"ounces spelled out", "16 ounces", std::nullopt},
          {"zero", "0 ml", std::nullopt},
          {"decimal comma", "2,5 l", std::nullopt},
          {"empty", "", std::nullopt},
          {"second point stops the number", "1.2.3 l", std::nullopt},
          {"vulgar fraction", QStringLiteral("\u00BD l"), std::nullopt},
          {"too large for 64 bits", "99999999999999999999 l", std::nullopt},
      },
      parseWaterMilliliters);
}

TEST(AmountParsing, ProteinGrams) {
  // The number must start the text, and what follows it is not checked: "150 kg" still gives 150.
  expectTable(
      {
          {"g", "150 g", 150},
          {"no space", "150g", 150},
          {"grams", "150 grams", 150},
          {"unit ignored", "150 kg", 150},
          {"rounded half up", "120.5", 121},
          {"leading word", "about 150", std::nullopt},
          {"negative", "-5", std::nullopt},
          {"empty", "  ", std::nullopt},
      },
      parseProteinGrams);
}

TEST(AmountParsing, SupplementLists) {
  EXPECT_EQ(parseSupplementList(QStringLiteral("TAKE MY SUPPLEMENTS")), defaultSupplementNames());
  EXPECT_EQ(parseSupplementList(QStringLiteral("  take my supplements\n")), defaultSupplementNames());
  // Names are compared without case and the first spelling stays, so "zinc" is dropped after
  // "Zinc"; the blank piece between commas is dropped too.
  EXPECT_EQ(parseSupplementList(QStringLiteral("Zinc, zinc, , Iron")),
            (std::vector<QString>{"Zinc", "Iron"}));
  EXPECT_TRUE(parseSupplementList(QString()).empty());
  QStringList fourteen;
  // Fourteen names exceed the limit of twelve; S13 and S14 are cut from the end.
  for (int i = 1; i <= 14; ++i) fourteen << QStringLiteral("S%1").arg(i);
  const auto twelve = parseSupplementList(fourteen.join(u','));
  ASSERT_EQ(twelve.size(), 12u);
  EXPECT_EQ(twelve.back(), QStringLiteral("S12"));
}

TEST(AmountParsing, SupplementNameEditing) {
  // The comma has to go from a new name, because parsing a list splits at commas and would make
  // two names of it.
  EXPECT_EQ(toggleSupplementName(QStringLiteral("vitamin,  c"), {QStringLiteral("Zinc")}),
            (std::vector<QString>{"Zinc", "vitamin c"}));
  // Toggling a name that is present removes each spelling of it, not just the first match.
  EXPECT_EQ(toggleSupplementName(QStringLiteral("Zinc"), {"zinc", "Iron", "ZINC"}),
            std::vector<QString>{"Iron"});
  std::vector<QString> full;
  for (int i = 1; i <= 12; ++i) full.push_back(QStringLiteral("S%1").arg(i));
  // A full list comes back unchanged instead of losing an older name to make room.
  EXPECT_EQ(toggleSupplementName(QStringLiteral("New"), full), full);
  EXPECT_EQ(toggleSupplementName(QStringLiteral(" , "), {"Zinc"}), std::vector<QString>{"Zinc"});
  EXPECT_EQ(removeSupplementName(QStringLiteral(" iron "), {"Iron", "Zinc", "IRON"}),
            std::vector<QString>{"Zinc"});

  // 39 letters, a space at the cut, then more: the cut leaves no trailing space.
  const QString longName = QString(39, u'a') + QStringLiteral(" bcdef");
  EXPECT_EQ(normalizedSupplementName(longName), QString(39, u'a'));
  EXPECT_EQ(normalizedSupplementName(QString(50, u'x')).size(), 40);

  // The two spellings of Ashwagandha add one option, at the end and in the spelling given first.
  const auto options = supplementNameOptions({"zinc", "Ashwagandha", "ashwagandha"});
  EXPECT_EQ(options.size(), 13u);
  EXPECT_EQ(options.back(), QStringLiteral("Ashwagandha"));
}

TEST_F(AmountFormatting, ClockTimesAndCounts) {
  QString evening = localizedClockTime(QStringLiteral("22:30"));
  // Some locale data puts a narrow no-break space before PM; replacing it lets the check hold with
  // either form.
  evening.replace(u'\u202f', u' ');
  EXPECT_EQ(evening, QStringLiteral("10:30 PM"));
  EXPECT_EQ(localizedClockTime(QStringLiteral("bedtime")), QStringLiteral("bedtime"));
  EXPECT_EQ(localizedClockTime(QStringLiteral("24:00")), QStringLiteral("24:00"));
  EXPECT_TRUE(isClockTimeText(QStringLiteral("07:05")));
  EXPECT_FALSE(isClockTimeText(QStringLiteral(" 07:05")));

  struct Row {
    qint64 value;
    const char *expected;
  };
  // Shortening starts at 1000 with at most one decimal: 1050 is 1.05k, shown as 1.1k. Negative
  // values are only grouped, and 999999 rounds to 1,000k without moving to a larger unit.
  for (const Row &row : std::vector<Row>{{999, "999"},
                                         {-1500, "-1,500"},
                                         {1000, "1k"},
                                         {1050, "1.1k"},
                                         {1234, "1.2k"},
                                         {12345, "12.3k"},
                                         {999999, "1,000k"}}) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(formatCompactCount(row.value), QString::fromLatin1(row.expected));
  }
  // The last argument fixes the first number at two decimals; without it, trailing zeros are
  // dropped.
  EXPECT_EQ(formatLitersOfGoal(1500, 2000, false), QStringLiteral("1.5 of 2 L"));
  EXPECT_EQ(formatLitersOfGoal(1500, 2000, true), QStringLiteral("1.50 of 2 L"));
  EXPECT_EQ(formatLitersOfGoal(1893, 2500, false), QStringLiteral("1.89 of 2.5 L"));
}

}  // namespace vantry::habit_amounts_test
