// Template lookups and creating a habit from a template.
#include "HabitController.h"

#include "BuiltInHabitTemplates.h"
#include "HabitAmounts.h"
#include "HabitKinds.h"
#include "HabitTemplateAnswers.h"
#include "HabitTemplateRepairs.h"

namespace vantry {
namespace controller_templates_detail {

// Ties habits to templates by exact, case-sensitive name; the lookups fall back to defaults when
// no template matches. Creating a habit works out each value from the template and the typed text
// first, then passes one finished habit to addHabit, which stores, saves and pushes it. The
// pointer returned here is null when nothing matches, and points into the given vector, so it must
// not be kept across a change to that vector.
const HabitTemplate *findTemplate(const std::vector<HabitTemplate> &templates, const QString &name) {
  for (const HabitTemplate &t : templates)
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace controller_templates_detail

ConfigType HabitController::configType(const UserHabit &habit) const {
  const auto *t = controller_templates_detail::findTemplate(templates, habit.templateName);
  return t ? t->configType : ConfigType::textEntry;
}

QString HabitController::configPrompt(const UserHabit &habit) const {
  const auto *t = controller_templates_detail::findTemplate(templates, habit.templateName);
  return t ? t->configPrompt : QStringLiteral("What counts as completing this habit?");
}

// Empty both for an unknown template and for one that leaves the minutes open.
std::optional<qint64> HabitController::fixedDailyMinutes(const UserHabit &habit) const {
  const auto *t = controller_templates_detail::findTemplate(templates, habit.templateName);
  return t ? t->fixedDailyMinutes : std::nullopt;
}

std::vector<VerificationMethod> HabitController::templateVerificationOptions(const UserHabit &habit) const {
  const auto *t = controller_templates_detail::findTemplate(templates, habit.templateName);
  return t ? t->verificationOptions : fallbackVerificationOptions();
}

std::vector<VerificationMethod> HabitController::visibleVerificationMethods(const UserHabit &habit) const {
  const QString name = habit.templateName.toLower();
  // Manual check-off is hidden except for these names, so the result is empty when manual is a
  // template's only option.
  const bool keepsManual = name.contains(QLatin1String("supplement")) || name.contains(QLatin1String("vitamin")) ||
                           name.contains(QLatin1String("diet"));
  std::vector<VerificationMethod> out;
  for (const VerificationMethod &m : templateVerificationOptions(habit))
    if (m.type != VerificationType::manual || keepsManual) out.push_back(m);
  return out;
}

void HabitController::addHabitFromTemplate(const HabitTemplate &templ, const QString &configValue,
                                           const VerificationMethod &verificationMethod,
                                           std::optional<qint64> stepGoal,
                                           const std::optional<HabitLocation> &location,
                                           const std::optional<ScreenTimeConfig> &screenTimeConfig) {
  // One habit per template name: a second add returns without a change or a message.
  for (const UserHabit &h : habits.get())
    if (h.templateName == templ.name) return;

  const QString lowerName = templ.name.toLower();
  const bool mindful = lowerName.contains(QLatin1String("medit")) || lowerName.contains(QLatin1String("mindful"));

  std::optional<qint64> minutes;
  if (templ.configType == ConfigType::dailyDuration) minutes = parseLeadingInteger(configValue);
  // Covers a duration text without a number as well as mindful templates of another config type,
  // such as a time picker, whose text is not read as minutes.
  if (!minutes && mindful) minutes = 10;

  std::optional<qint64> steps = stepGoal;
  if (!steps && templ.configType == ConfigType::stepGoal) steps = templ.startingStepGoal;

  std::vector<VerificationMethod> methods{verificationMethod};
  // Exercise and supplement habits also get the template's other methods, one per type; other
  // habits keep just the chosen one. With options A and B and B chosen, the list becomes B, A.
  if (templ.verificationOptions.size() >= 2 &&
      (templ.name == QLatin1String("Exercise") || isSupplementHabitName(templ.name))) {
    for (const VerificationMethod &option : templ.verificationOptions) {
      const bool present = std::any_of(methods.begin(), methods.end(),
                                       [&option](const VerificationMethod &m) { return m.type == option.type; });
      if (!present) methods.push_back(option);
    }
  }
  // The front of this list is stored below as the habit's main method, so the chosen one has to
  // lead.
  methods = placingVerificationMethodFirst(verificationMethod, methods);

  std::optional<QString> timeOfDay;
  if (mindful && templ.configType == ConfigType::timePicker) timeOfDay = normalizeClockTime(configValue);

  QString goal = configValue;
  if (isWaterHabitName(templ.name))
    if (const auto ml = parseWaterMilliliters(configValue)) goal = litersText(*ml);

  UserHabit habit;
  habit.id = QUuid::createUuid();
  habit.templateName = templ.name;
  habit.icon = templ.icon;
  habit.color = templ.color;
  habit.configValue = goal;
  habit.verificationMethod = methods.front();
  habit.verificationMethods = methods;
  habit.stepGoal = steps;
  if (location) habit.locations = {*location};
  habit.screenTimeConfig = screenTimeConfig;
  habit.isCompletedToday = false;
  habit.streak = 0;
  habit.verificationAttempts = std::vector<VerificationAttempt>{};
  habit.meditationMinutes = minutes;
  habit.meditationTimeOfDay = timeOfDay;
  habit.startedTrackingAt = platform::Date::now();
  addHabit(habit);
}

// Runs the repair steps in order, each on the list the one before left behind, so their order
// matters.
void HabitController::applyTemplateRepairs() {
  bool saveOwed = false;
  for (const HabitRepairStep &step : HabitRepairs::steps()) {
    HabitRepairResult result = step.run(habits.get());
    if (result.changed) {
      // Only result.habits is moved from; result.changed is still read below.
      assignHabits(std::move(result.habits));
      saveOwed = true;
    }
    // A step marked saveWithNext leaves its save to a later step. If step 1 changes the list and
    // is marked, and step 2 changes nothing and is not, one save follows step 2. The last step
    // must therefore not be marked, or its change would stay unsaved here.
    if (saveOwed && !step.saveWithNext) {
      saveHabits();
      saveOwed = false;
    }
    if (result.changed)
      for (const UserHabit &h : step.uploads(habits.get())) pushHabitUpdate(h);
  }
}

}  // namespace vantry
