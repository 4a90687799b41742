/*
 * Builds the catalogue of habit templates from literals and looks templates up in it. The helpers
 * turn UTF-8 literals into filled structs, build appends these in a fixed order and adds the
 * starting goals that only some of them have, and the accessors keep the finished lists in
 * function-local statics. Callers get const references or pointers into those statics, so they own
 * nothing and the addresses stay the same between calls.
 */
#include "BuiltInHabitTemplates.h"

#include "HabitAmounts.h"
#include "HabitKinds.h"

#include <QStringList>

namespace vantry {
namespace builtin_templates_detail {

// Sets these three fields only; the others keep what VerificationMethod gives them by default.
VerificationMethod method(const char *name, const char *icon, VerificationType type) {
  VerificationMethod m;
  m.name = QString::fromUtf8(name);
  m.icon = QString::fromUtf8(icon);
  m.type = type;
  return m;
}
// Makes a new object at each call, so templates that offer video do not share one.
VerificationMethod video() { return method("Record a video", "video.fill", VerificationType::video); }

// Covers what all templates have in common. Starting values are not parameters, so build sets them
// on the returned template.
HabitTemplate make(const char *name, const char *icon, const char *color, const char *prompt, ConfigType type,
                   std::vector<VerificationMethod> options) {
  HabitTemplate t;
  t.name = QString::fromUtf8(name);
  t.icon = QString::fromUtf8(icon);
  t.color = QString::fromUtf8(color);
  t.configPrompt = QString::fromUtf8(prompt);
  t.configType = type;
  t.verificationOptions = std::move(options);
  return t;
}

std::vector<HabitTemplate> build() {
  using VT = VerificationType;
  using CT = ConfigType;
  std::vector<HabitTemplate> list;
  list.push_back(make("Sleep", "moon.zzz.fill", "#BE8B5D", "When do you want to sleep and wake up?",
                      CT::sleepSchedule, {method("Track with activity", "waveform.path.ecg", VT::activity)}));
  list.push_back(make("Mindfulness", "leaf.fill", "#8B7CB0", "How long do you want to be mindful each day?",
                      CT::dailyDuration, {video()}));
  HabitTemplate tech = make("Vadezav Urer Ide", "iphone", "#879C73", "What does healthy tech use mean for you?",
                            CT::textEntry, {video()});
  // Must come before push_back, which copies tech into the list; a later change to the local would
  // not reach the catalogue.
  tech.startingValue = QStringLiteral("Keep the filter on");
  list.push_back(tech);
  list.push_back(make("Exercise", "dumbbell.fill", "#B85C3E", "How long do you want to work out for each day?",
                      CT::dailyDuration, {video(), method("Verify location", "location.fill", VT::location)}));
  HabitTemplate mealPrep = make("Meal Prep", "fork.knife", "#B48587", "How many days a week do you prep meals?",
                                CT::numberEntry, {video()});
  // Text with its unit rather than a bare number, although the value is entered as
  // CT::numberEntry.
  mealPrep.startingValue = QStringLiteral("1 day/week");
  list.push_back(mealPrep);
  list.push_back(make("Writing", "pencil.line", "#C2A36B", "How long do you want to write each day?",
                      CT::dailyDuration, {video()}));
  HabitTemplate walk = make("Walk Outside", "figure.walk", "#5B87B5",
                            "How many steps within 30 minutes counts as a walk?", CT::stepGoal,
                            {method("Walk X steps", "figure.walk", VT::stepCount)});
  // The step goal has a field of its own and is not written to startingValue.
  walk.startingStepGoal = 3000;
  list.push_back(walk);
  HabitTemplate water = make("Drink Water", "drop.fill", "#2F6E8F", "How much water do you want to drink each day?",
                             CT::waterGoal, {method("Read from Health", "heart.text.square.fill", VT::water)});
  water.startingWaterMilliliters = 2000;
  list.push_back(water);
  HabitTemplate diet = make("Diet", "fork.knife.circle.fill", "#A85541", "What does logging your diet mean for you?",
                            CT::textEntry, {method("Log meals", "fork.knife.circle.fill", VT::manual)});
  diet.startingValue = QStringLiteral("Log every meal");
  list.push_back(diet);
  list.push_back(make("Reading", "book.fill", "#8B6F4E", "How long do you want to read each day?", CT::dailyDuration,
                      {video()}));
  HabitTemplate brush = make("Brush Teeth", "toothbrush", "#4FA3A9", "Brush for 2 minutes every day.",
                             CT::dailyDuration, {video()});
  // The same goal stands here as text, in fixedDailyMinutes as a number and in the prompt as
  // words, so the three have to change together.
  brush.startingValue = QStringLiteral("2 min");
  brush.fixedDailyMinutes = 2;
  list.push_back(brush);
  HabitTemplate supplements = make("Supplements", "pills.fill", "#7D5A72", "What are you taking each day?",
                                   CT::textEntry, {video(), method("Check it off", "checkmark.circle", VT::manual)});
  const auto &names = defaultSupplementNames();
  // Joined from the shared names, so this text follows that list: names A and B give "A, B".
  supplements.startingValue = QStringList(names.begin(), names.end()).join(QStringLiteral(", "));
  list.push_back(supplements);
  return list;
}

}  // namespace builtin_templates_detail

const std::vector<HabitTemplate> &builtInHabitTemplates() {
  // The first call runs build, and the language makes concurrent first calls wait for it to
  // finish.
  static const std::vector<HabitTemplate> list = builtin_templates_detail::build();
  return list;
}

const std::vector<VerificationMethod> &fallbackVerificationOptions() {
  using builtin_templates_detail::method;
  // The video entry has the icon and type of the templates' own video method but another name.
  static const std::vector<VerificationMethod> list{
      method("Camera task verification", "video.fill", VerificationType::video),
      method("Verify location", "location.fill", VerificationType::location),
      method("Walk X steps", "figure.walk", VerificationType::stepCount)};
  return list;
}

const HabitTemplate *builtInTemplateNamed(const QString &name) {
  // Bound by reference, so the address returned points into the static list and not at a loop
  // copy. The match is case-sensitive, and a name without a template gives nullptr.
  for (const HabitTemplate &t : builtInHabitTemplates())
    if (t.name == name) return &t;
  return nullptr;
}

bool isTechUseHabitOrTemplate(const QString &name) {
  return isTechUseHabitName(name);
}

}  // namespace vantry
