/*
 * Brings saved habits into line with the built-in templates through an ordered list of passes.
 * Each pass takes the whole list and returns a new one with a changed flag, and applyAll feeds the
 * result of one pass to the next. Later passes therefore see the names earlier ones wrote, which
 * makes the order in steps part of the behaviour. Each step also carries a second function that
 * picks habits out of a list; applyAll does not call it. Passes that rename habits into a name the
 * user may already have finish with removeDuplicateHabits, except the one that turns Protein into
 * Diet.
 */
#include "HabitTemplateRepairs.h"

#include "BuiltInHabitTemplates.h"
#include "HabitAmounts.h"
#include "HabitKinds.h"
#include "HabitTemplateAnswers.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace vantry {
namespace habit_repairs_detail {

using List = std::vector<UserHabit>;

// The name must be that of a built-in template. The assert checks this only in builds with asserts
// enabled, so renaming a template means changing the names passed in here too.
const HabitTemplate &templateNamed(const char *name) {
  const HabitTemplate *t = builtInTemplateNamed(QString::fromLatin1(name));
  Q_ASSERT(t);
  return *t;
}

bool named(const UserHabit &h, const char *name) { return h.templateName == QLatin1String(name); }
// Only the habit's name is lowercased, so the parts must be given in lower case to match.
bool lowerContains(const UserHabit &h, std::initializer_list<const char *> parts) {
  const QString lower = h.templateName.toLower();
  for (const char *p : parts)
    if (lower.contains(QLatin1String(p))) return true;
  return false;
}

// Sets the single method and the list together, so the two cannot disagree and no earlier method
// lingers in the list.
void useOnlyMethod(UserHabit &h, const VerificationMethod &m) {
  h.verificationMethod = m;
  h.verificationMethods = {m};
}

// The first habit that passes the test, as a one-element upload list.
template <class Test>
List firstWhere(const List &habits, Test test) {
  for (const UserHabit &h : habits)
    if (test(h)) return {h};
  return {};
}
template <class Test>
List allWhere(const List &habits, Test test) {
  List out;
  for (const UserHabit &h : habits)
    if (test(h)) out.push_back(h);
  return out;
}

const QStringList &legacyWritingGoals() {
  static const QStringList goals{QStringLiteral("Five things you're grateful for"),
                                 QStringLiteral("Write five words of gratitude"),
                                 QStringLiteral("Five lines about your day")};
  return goals;
}

// True for "Five lines about your day" and for any goal that does not start with a number; "15
// min" passes as current.
bool isLegacyOrUnnumberedWritingGoal(const QString &goal) {
  return legacyWritingGoals().contains(goal) || !parseLeadingInteger(goal);
}

// Folds "Wake Up Early" and "Sleep Early" into one "Sleep" habit. An existing "Sleep" habit
// supplies the goal, method and starting progress; otherwise the goal is built from the old
// habits, so bed "23:00" and wake "06:30" give "23:00-06:30". Without a legacy habit the list
// comes back untouched, which also makes a second run harmless.
HabitRepairResult mergeLegacySleepHabits(const List &habits) {
  auto isLegacy = [](const UserHabit &h) { return named(h, "Wake Up Early") || named(h, "Sleep Early"); };
  const auto firstLegacy = std::find_if(habits.begin(), habits.end(), isLegacy);
  if (firstLegacy == habits.end()) return {habits, false};

  const HabitTemplate *sleepTemplate = builtInTemplateNamed(QStringLiteral("Sleep"));
  VerificationMethod method;
  // This pass looks the template up directly rather than through templateNamed, and has its own
  // method, icon and colour for when it is absent.
  if (sleepTemplate && !sleepTemplate->verificationOptions.empty()) {
    method = sleepTemplate->verificationOptions.front();
  } else {
    method.name = QStringLiteral("Track with activity");
    method.icon = QStringLiteral("waveform.path.ecg");
    method.type = VerificationType::activity;
  }
  auto firstNamed = [&habits](const char *name) -> const UserHabit * {
    for (const UserHabit &h : habits)
      if (named(h, name)) return &h;
    return nullptr;
  };
  const UserHabit *wakeHabit = firstNamed("Wake Up Early");
  const UserHabit *bedHabit = firstNamed("Sleep Early");
  // A missing habit and a time that cannot be read both fall back to the default, here 07:00 and
  // below 22:30.
  const QString wake = (wakeHabit ? normalizeClockTime(wakeHabit->configValue) : std::nullopt).value_or(QStringLiteral("07:00"));
  const QString bed = (bedHabit ? normalizeClockTime(bedHabit->configValue) : std::nullopt).value_or(QStringLiteral("22:30"));
  const UserHabit *existing = firstNamed("Sleep");

  UserHabit merged;
  // Reuses an id where there is one: the existing Sleep habit's first, then that of the first
  // legacy habit in the list, and a new one only as a last resort.
  merged.id = existing && existing->id ? existing->id : (firstLegacy->id ? firstLegacy->id : QUuid::createUuid());
  merged.templateName = QStringLiteral("Sleep");
  merged.icon = sleepTemplate ? sleepTemplate->icon : QStringLiteral("moon.zzz.fill");
  merged.color = sleepTemplate ? sleepTemplate->color : QStringLiteral("#BE8B5D");
  merged.configValue = existing ? existing->configValue : bed + u'-' + wake;
  useOnlyMethod(merged, existing ? existing->verificationMethod : method);
  merged.isCompletedToday = existing ? existing->isCompletedToday : false;
  merged.streak = existing ? existing->streak : 0;
  merged.lastCompletedDate = existing ? existing->lastCompletedDate : std::nullopt;
  std::vector<VerificationAttempt> attempts =
      existing ? existing->verificationAttempts.value_or(std::vector<VerificationAttempt>{})
               : std::vector<VerificationAttempt>{};
  std::vector<VerificationAttempt> legacyAttempts;
  for (const UserHabit &h : habits) {
    if (!isLegacy(h)) continue;
    // Streaks are not added up: the highest counts, so 3, 5 and 2 give 5. The completion date
    // likewise becomes the latest one found.
    merged.streak = std::max(merged.streak, h.streak);
    if (h.lastCompletedDate && (!merged.lastCompletedDate || *merged.lastCompletedDate < *h.lastCompletedDate))
      merged.lastCompletedDate = h.lastCompletedDate;
    const auto own = h.verificationAttempts.value_or(std::vector<VerificationAttempt>{});
    legacyAttempts.insert(legacyAttempts.end(), own.begin(), own.end());
  }
  // Puts the attempts of both old habits into one timeline; the stable sort keeps list order for
  // equal dates. Attempts of an existing Sleep habit go in front of these in their own order.
  std::stable_sort(legacyAttempts.begin(), legacyAttempts.end(),
                   [](const VerificationAttempt &a, const VerificationAttempt &b) { return a.date < b.date; });
  attempts.insert(attempts.end(), legacyAttempts.begin(), legacyAttempts.end());
  merged.verificationAttempts = attempts;

  // The merged habit takes the place of the first habit it replaces, and the others are skipped.
  // For example, Exercise, Wake Up Early, Writing, Sleep Early becomes Exercise, Sleep, Writing.
  List out;
  bool placed = false;
  for (const UserHabit &h : habits) {
    if (isLegacy(h) || named(h, "Sleep")) {
      if (!placed) out.push_back(merged);
      placed = true;
      continue;
    }
    out.push_back(h);
  }
  return {out, true};
}

// Moves Walk Outside habits to the template's default proof in two rounds: first an unused video
// habit, then those proven by location.
HabitRepairResult repairWalkOutsideHabits(const List &habits) {
  const HabitTemplate &walk = templateNamed("Walk Outside");
  List out = habits;
  bool changed = false;
  // The first round writes a step goal and its text, which fits only while the template itself is
  // measured in steps.
  if (walk.configType == ConfigType::stepGoal) {
    for (UserHabit &h : out) {
      // The default goal, a zero streak and no attempts together mean the habit has not been used,
      // so no progress or chosen goal is overwritten. The break below limits this to the first
      // such habit.
      if (named(h, "Walk Outside") && h.usesVerificationType(VerificationType::video) &&
          h.configValue == QLatin1String("30 min") && h.streak == 0 &&
          h.verificationAttempts.value_or(std::vector<VerificationAttempt>{}).empty()) {
        useOnlyMethod(h, walk.defaultVerificationMethod());
        h.configValue = walk.defaultConfigValue();
        h.stepGoal = walk.startingStepGoal;
        changed = true;
        break;
      }
    }
  }
  for (UserHabit &h : out) {
    if (!named(h, "Walk Outside") || !h.usesVerificationType(VerificationType::location)) continue;
    useOnlyMethod(h, walk.defaultVerificationMethod());
    // A step goal already set is kept together with its text; only a habit without one takes both
    // from the template.
    if (!h.stepGoal) {
      h.stepGoal = walk.startingStepGoal;
      h.configValue = walk.defaultConfigValue();
    }
    // The place no longer proves anything once the method has changed, so it is cleared.
    h.setPrimaryLocation(std::nullopt);
    changed = true;
  }
  return {out, changed};
}

// Renames Gratitude habits to Writing and gives them its look, keeping a goal that starts with a
// number, such as "15 min". The user may already have a Writing habit, so duplicates are removed
// at the end; that can report a change even when no Gratitude habit was found.
HabitRepairResult repairGratitudeHabits(const List &habits) {
  const HabitTemplate &writing = templateNamed("Writing");
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!named(h, "Gratitude")) continue;
    h.templateName = writing.name;
    h.icon = writing.icon;
    h.color = writing.color;
    if (isLegacyOrUnnumberedWritingGoal(h.configValue)) {
      h.configValue = writing.defaultConfigValue();
      // The minutes are read back from the goal text just set, so the two agree; 10 is used if
      // that text has no leading number.
      h.meditationMinutes = parseLeadingInteger(h.configValue).value_or(10);
    } else if (!h.meditationMinutes) {
      h.meditationMinutes = parseLeadingInteger(h.configValue);
    }
    if (!h.usesVerificationType(VerificationType::video)) useOnlyMethod(h, writing.defaultVerificationMethod());
    changed = true;
  }
  HabitRepairResult deduped = HabitRepairs::removeDuplicateHabits(out, writing.name);
  return {deduped.habits, changed || deduped.changed};
}

// Sets changed only where a value really differs, so a list that is already in order comes back as
// unchanged.
HabitRepairResult repairWritingHabits(const List &habits) {
  const HabitTemplate &writing = templateNamed("Writing");
  const QString goal = writing.defaultConfigValue();
  const qint64 goalMinutes = parseLeadingInteger(goal).value_or(10);
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!named(h, "Writing")) continue;
    if (!h.usesVerificationType(VerificationType::video)) {
      useOnlyMethod(h, writing.defaultVerificationMethod());
      changed = true;
    }
    if (isLegacyOrUnnumberedWritingGoal(h.configValue)) {
      if (h.configValue != goal) {
        h.configValue = goal;
        changed = true;
      }
      if (h.meditationMinutes != goalMinutes) {
        h.meditationMinutes = goalMinutes;
        changed = true;
      }
    } else if (!h.meditationMinutes) {
      // The goal has a leading number here, or the test above would have taken the other branch,
      // so "20 min" sets 20 and the next run finds nothing to do.
      h.meditationMinutes = parseLeadingInteger(h.configValue);
      changed = true;
    }
  }
  return {out, changed};
}

// Renames habits with "distraction" anywhere in their name, in any letter case, to the template's
// name, then aligns icon and colour.
HabitRepairResult repairTechUseHabits(const List &habits) {
  const HabitTemplate &tech = templateNamed("Vadezav Urer Ide");
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!lowerContains(h, {"distraction"})) continue;
    h.templateName = tech.name;
    // "Social media" is the stock goal for text-entry templates, so only that is replaced; a goal
    // the user typed stays.
    if (h.configValue == QLatin1String("Social media")) h.configValue = tech.defaultConfigValue();
    changed = true;
  }
  // Runs as a second loop after the renaming, so that it covers habits renamed just now as well as
  // those that already had the name.
  for (UserHabit &h : out) {
    if (h.templateName != tech.name || (h.icon == tech.icon && h.color == tech.color)) continue;
    h.icon = tech.icon;
    h.color = tech.color;
    changed = true;
  }
  HabitRepairResult deduped = HabitRepairs::removeDuplicateHabits(out, tech.name);
  return {deduped.habits, changed || deduped.changed};
}

// Adds the time span to bare step goals: with a step goal of 3000, "3000 steps" becomes "3000
// steps in 30 min". The text must match the stored goal exactly, so any other wording stays, and a
// repaired text no longer matches on the next run.
HabitRepairResult normalizeStepConfigValues(const List &habits) {
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!h.usesVerificationType(VerificationType::stepCount) || !h.stepGoal) continue;
    const QString bare = QString::number(*h.stepGoal) + QStringLiteral(" steps");
    if (h.configValue != bare) continue;
    h.configValue = bare + QStringLiteral(" in 30 min");
    changed = true;
  }
  return {out, changed};
}

// A habit with a built-in name always takes the template's colour, whatever it had before; habits
// with other names are skipped.
HabitRepairResult repairTemplateColors(const List &habits) {
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    const HabitTemplate *t = builtInTemplateNamed(h.templateName);
    if (!t || h.color == t->color) continue;
    h.color = t->color;
    changed = true;
  }
  return {out, changed};
}

// Swaps the icon only where the habit still has the given old one, so any other icon survives.
HabitRepairResult replaceIcon(const List &habits, const char *name, const char *legacyIcon) {
  const HabitTemplate &t = templateNamed(name);
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!named(h, name) || h.icon != QLatin1String(legacyIcon)) continue;
    h.icon = t.icon;
    changed = true;
  }
  return {out, changed};
}

// Renames Meditation to Mindfulness first, so that the icon loop also reaches the renamed habits,
// and then drops duplicates. Only the two old icons named below are replaced.
HabitRepairResult repairMindfulnessHabits(const List &habits) {
  const HabitTemplate &mindfulness = templateNamed("Mindfulness");
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!named(h, "Meditation")) continue;
    h.templateName = mindfulness.name;
    changed = true;
  }
  for (UserHabit &h : out) {
    if (!named(h, "Mindfulness")) continue;
    if (h.icon != QLatin1String("brain.head.profile") && h.icon != QLatin1String("figure.mind.and.body")) continue;
    h.icon = mindfulness.icon;
    changed = true;
  }
  HabitRepairResult deduped = HabitRepairs::removeDuplicateHabits(out, mindfulness.name);
  return {deduped.habits, changed || deduped.changed};
}

// Tells Diet habits proven in some other way, which the Meal Prep passes claim, from those with a
// manual method, which stay Diet.
bool isUnloggedDiet(const UserHabit &h) {
  return named(h, "Diet") && !h.usesVerificationType(VerificationType::manual);
}

// Has to run before repairDietHabits: it frees the Diet name of the older habits before Protein
// habits take it over.
HabitRepairResult repairMealPrepNames(const List &habits) {
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!isUnloggedDiet(h)) continue;
    h.templateName = QStringLiteral("Meal Prep");
    changed = true;
  }
  HabitRepairResult deduped = HabitRepairs::removeDuplicateHabits(out, QStringLiteral("Meal Prep"));
  return {deduped.habits, changed || deduped.changed};
}

// Unlike the Writing pass, this replaces the goal and the method whatever they were, since a
// protein amount means nothing to a habit of logging meals.
HabitRepairResult repairDietHabits(const List &habits) {
  const HabitTemplate &diet = templateNamed("Diet");
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!named(h, "Protein")) continue;
    h.templateName = diet.name;
    h.icon = diet.icon;
    h.color = diet.color;
    h.configValue = QStringLiteral("Log every meal");
    useOnlyMethod(h, diet.defaultVerificationMethod());
    changed = true;
  }
  return {out, changed};
}

// Sets one fixed goal for all Meal Prep habits, replacing any other text. It also accepts Diet
// habits without a manual method, the same ones repairMealPrepNames renames.
HabitRepairResult repairMealPrepGoals(const List &habits) {
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!named(h, "Meal Prep") && !isUnloggedDiet(h)) continue;
    if (h.configValue == QLatin1String("1 day/week")) continue;
    h.configValue = QStringLiteral("1 day/week");
    changed = true;
  }
  return {out, changed};
}

// Replaces the stock sentence with the default names joined by commas. Case and surrounding blanks
// are ignored, so " take my supplements " matches too, while a list the user wrote is kept.
HabitRepairResult repairSupplementList(const List &habits) {
  const auto &names = defaultSupplementNames();
  const QString list = QStringList(names.begin(), names.end()).join(QStringLiteral(", "));
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!lowerContains(h, {"supplement", "vitamin"})) continue;
    if (!equalsIgnoringCase(trimmedWhitespaceAndNewlines(h.configValue), QStringLiteral("Take my supplements")))
      continue;
    h.configValue = list;
    changed = true;
  }
  return {out, changed};
}

// Adds the template's missing proof methods to habits whose name passes nameTest. With a template
// offering video and location, a habit proven by location alone ends up with location, then video.
HabitRepairResult repairMultiMethodPass(const List &habits, const char *templateName,
                                        bool (*nameTest)(const QString &)) {
  const HabitTemplate &t = templateNamed(templateName);
  // With fewer than two options there is no set of methods to complete.
  if (t.verificationOptions.size() < 2) return {habits, false};
  std::set<VerificationType> templateTypes;
  for (const VerificationMethod &m : t.verificationOptions) templateTypes.insert(m.type);
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!nameTest(h.templateName)) continue;
    // An empty list means that the habit has only its single method, so that one stands in for the
    // list.
    const std::vector<VerificationMethod> present =
        h.verificationMethods.empty() ? std::vector<VerificationMethod>{h.verificationMethod} : h.verificationMethods;
    std::set<VerificationType> types;
    for (const VerificationMethod &m : present) types.insert(m.type);
    // Only the types are compared, as sets, so a different order or a repeated type does not count
    // as a difference.
    if (types == templateTypes) continue;
    // Starts from the habit's main method so that it stays first. Other methods in the old list
    // survive only if the template offers their type, and then in the template's version.
    std::vector<VerificationMethod> list{h.verificationMethod};
    for (const VerificationMethod &option : t.verificationOptions) {
      const bool have = std::any_of(list.begin(), list.end(),
                                    [&option](const VerificationMethod &m) { return m.type == option.type; });
      if (!have) list.push_back(option);
    }
    h.setVerificationMethods(list);
    changed = true;
  }
  return {out, changed};
}

// Goes by parts of the name, so it also reaches habits not called exactly "Sleep", but it replaces
// only this one old icon.
HabitRepairResult repairSleepIcon(const List &habits) {
  const HabitTemplate &sleep = templateNamed("Sleep");
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    if (!lowerContains(h, {"sleep", "wake up"}) || h.icon != QLatin1String("bed.double.fill")) continue;
    h.icon = sleep.icon;
    changed = true;
  }
  return {out, changed};
}

// For templates with a fixed length, forces the minutes and the goal text together: a value of 10
// gives 10 and "10 min". As the last step it overrides goals set by earlier passes.
HabitRepairResult applyFixedDailyMinutes(const List &habits) {
  List out = habits;
  bool changed = false;
  for (UserHabit &h : out) {
    const HabitTemplate *t = builtInTemplateNamed(h.templateName);
    if (!t || !t->fixedDailyMinutes) continue;
    const qint64 n = *t->fixedDailyMinutes;
    const QString goal = QString::number(n) + QStringLiteral(" min");
    if (h.meditationMinutes == n && h.configValue == goal) continue;
    h.meditationMinutes = n;
    h.configValue = goal;
    changed = true;
  }
  return {out, changed};
}

// Selector for steps that pick out no habits.
List nothing(const List &) { return {}; }

}  // namespace habit_repairs_detail

namespace HabitRepairs {

// Keeps one habit of the given name: the one with the highest streak, then the most attempts, and
// the earliest on a full tie. With streaks 4, 7, 7 and attempts 9, 2, 5 the third stays. It keeps
// its place in the list, and nothing from the dropped habits is merged into it.
HabitRepairResult removeDuplicateHabits(const std::vector<UserHabit> &habits, const QString &name) {
  std::vector<size_t> positions;
  for (size_t i = 0; i < habits.size(); ++i)
    if (habits[i].templateName == name) positions.push_back(i);
  if (positions.size() < 2) return {habits, false};
  auto attempts = [](const UserHabit &h) { return h.verificationAttempts ? h.verificationAttempts->size() : 0; };
  size_t keeper = positions.front();
  for (size_t k = 1; k < positions.size(); ++k) {
    const UserHabit &candidate = habits[positions[k]];
    const UserHabit &kept = habits[keeper];
    if (candidate.streak > kept.streak ||
        (candidate.streak == kept.streak && attempts(candidate) > attempts(kept)))
      keeper = positions[k];
  }
  std::vector<UserHabit> out;
  for (size_t i = 0; i < habits.size(); ++i)
    if (habits[i].templateName != name || i == keeper) out.push_back(habits[i]);
  return {out, true};
}

// The order matters. Gratitude becomes Writing before the Writing pass checks goals and methods,
// and old Diet habits become Meal Prep before Protein habits become Diet. A new step belongs after
// those whose names it relies on.
const std::vector<HabitRepairStep> &steps() {
  namespace d = habit_repairs_detail;
  using List = d::List;
  static const std::vector<HabitRepairStep> list{
      {"mergeLegacySleepHabits", d::mergeLegacySleepHabits, d::nothing},
      {"repairWalkOutsideHabits", d::repairWalkOutsideHabits,
       [](const List &l) { return d::firstWhere(l, [](const UserHabit &h) { return d::named(h, "Walk Outside"); }); }},
      {"repairWritingHabits (Gratitude)", d::repairGratitudeHabits,
       [](const List &l) { return d::firstWhere(l, [](const UserHabit &h) { return d::named(h, "Writing"); }); }},
      {"repairWritingHabits (Writing)", d::repairWritingHabits,
       [](const List &l) { return d::firstWhere(l, [](const UserHabit &h) { return d::named(h, "Writing"); }); }},
      {"repairTechUseHabits", d::repairTechUseHabits,
       [](const List &l) {
         return d::firstWhere(l, [](const UserHabit &h) { return isTechUseHabitOrTemplate(h.templateName); });
       }},
      {"normalizeStepConfigValues", d::normalizeStepConfigValues, d::nothing},
      {"repairTemplateColors", d::repairTemplateColors,
       [](const List &l) {
         return d::allWhere(l, [](const UserHabit &h) { return builtInTemplateNamed(h.templateName) != nullptr; });
       }},
      {"repairBrushTeethIcon", [](const List &l) { return d::replaceIcon(l, "Brush Teeth", "mouth.fill"); },
       [](const List &l) { return d::allWhere(l, [](const UserHabit &h) { return d::named(h, "Brush Teeth"); }); }},
      {"repairExerciseIcon", [](const List &l) { return d::replaceIcon(l, "Exercise", "figure.run"); },
       [](const List &l) { return d::allWhere(l, [](const UserHabit &h) { return d::named(h, "Exercise"); }); }},
      {"repairMindfulnessHabits", d::repairMindfulnessHabits,
       [](const List &l) { return d::firstWhere(l, [](const UserHabit &h) { return d::named(h, "Mindfulness"); }); }},
      {"repairMealPrepHabits (Diet)", d::repairMealPrepNames,
       [](const List &l) { return d::firstWhere(l, [](const UserHabit &h) { return d::named(h, "Meal Prep"); }); }},
      {"repairDietHabits", d::repairDietHabits,
       [](const List &l) { return d::firstWhere(l, [](const UserHabit &h) { return d::named(h, "Diet"); }); }},
      {"repairMealPrepHabits (goal)", d::repairMealPrepGoals,
       [](const List &l) { return d::firstWhere(l, [](const UserHabit &h) { return d::named(h, "Meal Prep"); }); }},
      {"repairSupplementList", d::repairSupplementList,
       [](const List &l) {
         return d::firstWhere(l, [](const UserHabit &h) { return d::lowerContains(h, {"supplement", "vitamin"}); });
       }},
      {"repairMultiMethodHabits (Exercise)",
       [](const List &l) { return d::repairMultiMethodPass(l, "Exercise", isExerciseHabitName); },
       [](const List &l) {
         return d::firstWhere(l, [](const UserHabit &h) { return isExerciseHabitName(h.templateName); });
       },
       true},
      {"repairMultiMethodHabits (Supplements)",
       [](const List &l) { return d::repairMultiMethodPass(l, "Supplements", isSupplementHabitName); },
       [](const List &l) {
         return d::firstWhere(l, [](const UserHabit &h) { return isSupplementHabitName(h.templateName); });
       }},
      {"repairSleepIcon", d::repairSleepIcon,
       [](const List &l) { return d::allWhere(l, [](const UserHabit &h) { return d::lowerContains(h, {"sleep", "wake up"}); }); }},
      {"applyFixedDailyMinutes", d::applyFixedDailyMinutes, d::nothing},
  };
  return list;
}

std::vector<UserHabit> applyAll(std::vector<UserHabit> habits) {
  for (const HabitRepairStep &step : steps()) {
    HabitRepairResult r = step.run(habits);
    // A list returned without the changed flag is thrown away, so a pass must set the flag for
    // every edit it makes.
    if (r.changed) habits = std::move(r.habits);
  }
  return habits;
}

}  // namespace HabitRepairs

}  // namespace vantry
