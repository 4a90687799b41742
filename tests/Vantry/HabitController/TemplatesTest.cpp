// The built-in templates, the lookups the goal pages use, and creating a
// habit from each template with its answers normalised.
#include "HabitControllerTestSupport.h"

#include "Habits/BuiltInHabitTemplates.h"
#include "Habits/HabitTemplateAnswers.h"

namespace vantry::testing {
namespace {

// Covers the path from a built-in template to a stored habit. The fixture looks a template up by
// name, hands it to the controller with a goal text, and reads the resulting habit back out of the
// controller's list. The tests pin the template table itself, the name lookups with their
// fallbacks, how goal texts become minutes, step goals and litres, the order of the list and the
// refusal of a second habit from one template. The controller keeps its habits between calls, so a
// test that creates from the same template again first asks for a fresh controller.
class TemplatesTest : public ControllerTest {
 protected:
  // The result is dereferenced without a check, so the name must be spelled exactly as in the
  // built-in table, capitals included.
  const HabitTemplate &templ(const char *name) { return *builtInTemplateNamed(QString::fromLatin1(name)); }
  // With no method given, the template's default is used. The habit is found again by its template
  // name, and the first match is returned, so the controller must not already hold a habit of that
  // template or the older one comes back.
  UserHabit addFrom(const char *name, const QString &goal, std::optional<VerificationMethod> m = std::nullopt,
                    std::optional<qint64> steps = std::nullopt) {
    const HabitTemplate &t = templ(name);
    controller().addHabitFromTemplate(t, goal, m.value_or(t.defaultVerificationMethod()), steps, std::nullopt,
                                      std::nullopt);
    for (const UserHabit &h : controller().habits.get())
      if (h.templateName == t.name) return h;
    // This failure does not stop the test: the caller goes on with an empty habit, and its own
    // checks are likely to fail as well.
    ADD_FAILURE() << "no habit for " << name;
    return {};
  }
};

TEST_F(TemplatesTest, TwelveTemplatesStartWithTheirDefaults) {
  struct Row {
    const char *name;
    const char *goal;
    const char *method;
  };
  const std::vector<Row> rows{
      {"Sleep", "22:30-07:00", "Track with activity"},
      {"Mindfulness", "10 min", "Record a video"},
      {"Vadezav Urer Ide", "Keep the filter on", "Record a video"},
      {"Exercise", "10 min", "Record a video"},
      {"Meal Prep", "1 day/week", "Record a video"},
      {"Writing", "10 min", "Record a video"},
      {"Walk Outside", "3000 steps in 30 min", "Walk X steps"},
      {"Drink Water", "2 L", "Read from Health"},
      {"Diet", "Log every meal", "Log meals"},
      {"Reading", "10 min", "Record a video"},
      {"Brush Teeth", "2 min", "Record a video"},
      {"Supplements", "Creatine, Whey Protein, Magnesium, Omega-3, Vitamin D", "Record a video"},
  };
  // The loop below uses one index for both tables, so a different count has to end the test here,
  // before an index runs past the shorter one.
  ASSERT_EQ(builtInHabitTemplates().size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    // Rows are paired by position, so reordering the built-in templates fails this test even when
    // their contents stay the same.
    const HabitTemplate &t = builtInHabitTemplates()[i];
    EXPECT_EQ(t.name, QString::fromLatin1(rows[i].name));
    EXPECT_EQ(t.defaultConfigValue(), QString::fromLatin1(rows[i].goal));
    EXPECT_EQ(t.defaultVerificationMethod().name, QString::fromLatin1(rows[i].method));
    // Checks both directions: Brush Teeth must have a fixed daily length, and the other templates
    // must not have one.
    EXPECT_EQ(t.fixedDailyMinutes.has_value(), t.name == QStringLiteral("Brush Teeth"));
  }
}

TEST_F(TemplatesTest, LookupsFallBackForUnknownNames) {
  // The lookup minds capitals: "sleep" does not find the "Sleep" template, so the habit is treated
  // as one without a template and gets the general answers checked below.
  const UserHabit lowerSleep = makeHabit(QStringLiteral("sleep"));
  EXPECT_EQ(controller().configType(lowerSleep), ConfigType::textEntry);
  EXPECT_EQ(controller().configPrompt(lowerSleep), QStringLiteral("What counts as completing this habit?"));
  EXPECT_FALSE(controller().fixedDailyMinutes(lowerSleep));
  EXPECT_EQ(controller().templateVerificationOptions(lowerSleep).size(), 3u);
  // The exact name does find its template, which shows that the empty result above comes from the
  // spelling.
  EXPECT_EQ(controller().fixedDailyMinutes(makeHabit(QStringLiteral("Brush Teeth"))), 2);

  struct Row {
    const char *name;
    std::vector<const char *> offered;
  };
  // "Vitamins" is no built-in template, so its row shows the three fallback methods. The other
  // names match a template and get the methods listed for it, in that order.
  for (const Row &row : std::vector<Row>{{"Supplements", {"Record a video", "Check it off"}},
                                         {"Diet", {"Log meals"}},
                                         {"Exercise", {"Record a video", "Verify location"}},
                                         {"Vitamins", {"Camera task verification", "Verify location", "Walk X steps"}}}) {
    SCOPED_TRACE(row.name);
    std::vector<const char *> names;
    const auto offered = controller().visibleVerificationMethods(makeHabit(QString::fromLatin1(row.name)));
    ASSERT_EQ(offered.size(), row.offered.size());
    for (size_t i = 0; i < offered.size(); ++i) EXPECT_EQ(offered[i].name, QString::fromLatin1(row.offered[i]));
  }
}

TEST_F(TemplatesTest, CreatingFromATemplateNormalisesTheAnswers) {
  // "steps" is what the caller passes in, while "minutes" and "stepGoal" are what the new habit
  // must hold. An empty value there means the field stays unset, which differs from 0.
  struct Row {
    const char *name;
    const char *goal;
    std::optional<qint64> steps;
    const char *expectedGoal;
    std::optional<qint64> minutes;
    std::optional<qint64> stepGoal;
  };
  // Without a steps argument the step goal is read from the text: "3000 steps in 30 min" gives
  // 3000 steps, and its 30 minutes are not taken as a minute goal. An unreadable "a while" falls
  // back to 10 minutes for Mindfulness but leaves Reading with none. Water goals are rewritten in
  // litres, so "1893 ml" becomes "1.89 L", while "plenty" is kept as typed.
  const std::vector<Row> rows{
      {"Walk Outside", "3000 steps in 30 min", std::nullopt, "3000 steps in 30 min", std::nullopt, 3000},
      {"Walk Outside", "5000 steps in 30 min", 5000, "5000 steps in 30 min", std::nullopt, 5000},
      {"Mindfulness", "15 min", std::nullopt, "15 min", 15, std::nullopt},
      {"Mindfulness", "a while", std::nullopt, "a while", 10, std::nullopt},
      {"Reading", "a while", std::nullopt, "a while", std::nullopt, std::nullopt},
      {"Reading", "20 min", std::nullopt, "20 min", 20, std::nullopt},
      {"Drink Water", "2 L", std::nullopt, "2 L", std::nullopt, std::nullopt},
      {"Drink Water", "64 oz", std::nullopt, "2 L", std::nullopt, std::nullopt},
      {"Drink Water", "1893 ml", std::nullopt, "1.89 L", std::nullopt, std::nullopt},
      {"Drink Water", "plenty", std::nullopt, "plenty", std::nullopt, std::nullopt},
      {"Exercise", "30 min", 8000, "30 min", 30, 8000},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.name) + " / " + row.goal);
    // Templates repeat across the rows, and a second habit of one template is refused, so without
    // a new controller addFrom would return the habit of an earlier row.
    freshController();
    const UserHabit h = addFrom(row.name, QString::fromLatin1(row.goal), std::nullopt, row.steps);
    EXPECT_EQ(h.configValue, QString::fromLatin1(row.expectedGoal));
    EXPECT_EQ(h.meditationMinutes, row.minutes);
    EXPECT_EQ(h.stepGoal, row.stepGoal);
    EXPECT_TRUE(h.id);
    EXPECT_EQ(h.streak, 0);
    // The list of attempts must be present and empty, not absent.
    EXPECT_TRUE(h.verificationAttempts && h.verificationAttempts->empty());
    EXPECT_EQ(h.startedTrackingAt, testNow());
  }
}

TEST_F(TemplatesTest, EveryTemplateCreatesItsHabitInCategoryOrder) {
  for (const HabitTemplate &t : builtInHabitTemplates())
    controller().addHabitFromTemplate(t, t.defaultConfigValue(), t.defaultVerificationMethod(), std::nullopt,
                                      std::nullopt, std::nullopt);
  // Read after the additions, so the list is seen in its final sorted order. It differs from the
  // order of creation: Reading is created tenth but stands fifth.
  const auto &habits = controller().habits.get();
  ASSERT_EQ(habits.size(), 12u);
  // The tech-use habit first, then the rank table's order.
  EXPECT_EQ(namesOf(habits),
            (std::vector<QString>{QStringLiteral("Vadezav Urer Ide"), QStringLiteral("Sleep"), QStringLiteral("Mindfulness"),
                                  QStringLiteral("Exercise"), QStringLiteral("Reading"), QStringLiteral("Writing"),
                                  QStringLiteral("Brush Teeth"), QStringLiteral("Meal Prep"), QStringLiteral("Walk Outside"),
                                  QStringLiteral("Drink Water"), QStringLiteral("Diet"), QStringLiteral("Supplements")}));
  struct Row {
    const char *name;
    std::optional<qint64> minutes;
    std::optional<qint64> steps;
    size_t methods;
  };
  // Minutes come from goals such as "10 min". "1 day/week" also starts with a number but must give
  // no minutes. The last column counts the methods stored on the habit, which is 2 just for
  // Exercise and Supplements.
  const std::vector<Row> rows{{"Sleep", std::nullopt, std::nullopt, 1},       {"Mindfulness", 10, std::nullopt, 1},
                              {"Vadezav Urer Ide", std::nullopt, std::nullopt, 1}, {"Exercise", 10, std::nullopt, 2},
                              {"Meal Prep", std::nullopt, std::nullopt, 1},   {"Writing", 10, std::nullopt, 1},
                              {"Walk Outside", std::nullopt, 3000, 1},        {"Drink Water", std::nullopt, std::nullopt, 1},
                              {"Diet", std::nullopt, std::nullopt, 1},        {"Reading", 10, std::nullopt, 1},
                              {"Brush Teeth", 2, std::nullopt, 1},            {"Supplements", std::nullopt, std::nullopt, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const HabitTemplate &t = templ(row.name);
    // Searched by name because the rows follow the template table while the habits are sorted by
    // category.
    const auto h = std::find_if(habits.begin(), habits.end(), [&t](const UserHabit &u) { return u.templateName == t.name; });
    // Stops here when nothing was found, since the checks below dereference the iterator.
    ASSERT_NE(h, habits.end());
    EXPECT_EQ(h->configValue, t.defaultConfigValue());
    EXPECT_EQ(h->icon, t.icon);
    EXPECT_EQ(h->color, t.color);
    EXPECT_EQ(h->verificationMethod.name, t.defaultVerificationMethod().name);
    EXPECT_EQ(h->verificationMethods.size(), row.methods);
    EXPECT_EQ(h->meditationMinutes, row.minutes);
    EXPECT_EQ(h->stepGoal, row.steps);
  }
}

TEST_F(TemplatesTest, MultiMethodTemplatesGetTheirOtherMethodsAfterTheChosenOne) {
  struct Row {
    const char *name;
    size_t chosen;  // index into the template's options
    std::vector<VerificationType> expected;
  };
  // Exercise offers video, then location. Choosing index 1 must give location first and video
  // second, so the chosen method moves to the front and the rest follow. Reading has a single
  // option, so nothing is added.
  for (const Row &row : std::vector<Row>{
           {"Exercise", 0, {VerificationType::video, VerificationType::location}},
           {"Exercise", 1, {VerificationType::location, VerificationType::video}},
           {"Supplements", 1, {VerificationType::manual, VerificationType::video}},
           {"Reading", 0, {VerificationType::video}}}) {
    SCOPED_TRACE(row.name);
    freshController();
    const HabitTemplate &t = templ(row.name);
    const UserHabit h = addFrom(row.name, t.defaultConfigValue(), t.verificationOptions[row.chosen]);
    std::vector<VerificationType> types;
    for (const VerificationMethod &m : h.verificationMethods) types.push_back(m.type);
    EXPECT_EQ(types, row.expected);
    // The habit's single method and the head of its list must agree.
    EXPECT_EQ(h.verificationMethod.type, row.expected.front());
  }
}

TEST_F(TemplatesTest, ASecondHabitOfOneTemplateIsRefused) {
  addFrom("Reading", QStringLiteral("10 min"));
  // Called directly instead of through addFrom, because the point is that this call adds nothing.
  // The second goal of 45 minutes must not replace the first one either.
  controller().addHabitFromTemplate(templ("Reading"), QStringLiteral("45 min"),
                                    templ("Reading").defaultVerificationMethod(), std::nullopt, std::nullopt,
                                    std::nullopt);
  ASSERT_EQ(controller().habits.get().size(), 1u);
  EXPECT_EQ(controller().habits.get()[0].configValue, QStringLiteral("10 min"));
  EXPECT_TRUE(controller().hasHabitForTemplate(templ("Reading")));
}

TEST(TemplateAnswers, LeadingIntegerAndClockTime) {
  // Leading spaces are skipped and reading stops at the first character that is not a digit, so "
  // 45min" gives 45. The number has to come first: "min 45" gives nothing.
  EXPECT_EQ(parseLeadingInteger(QStringLiteral("  45min")), 45);
  EXPECT_EQ(parseLeadingInteger(QStringLiteral("3000 steps in 30 min")), 3000);
  EXPECT_FALSE(parseLeadingInteger(QStringLiteral("min 45")));
  EXPECT_FALSE(parseLeadingInteger(QString()));
  // Twenty nines do not fit into 64 bits, and the result must then be empty instead of a wrapped
  // or clipped number.
  EXPECT_FALSE(parseLeadingInteger(QStringLiteral("99999999999999999999 min")));
  EXPECT_EQ(normalizeClockTime(QStringLiteral("07:05")), QStringLiteral("07:05"));
  // Blank text and words give no time at all, so a caller can tell them from a real clock time.
  EXPECT_FALSE(normalizeClockTime(QStringLiteral("   ")));
  EXPECT_FALSE(normalizeClockTime(QStringLiteral("later")));
}

}  // namespace
}  // namespace vantry::testing
