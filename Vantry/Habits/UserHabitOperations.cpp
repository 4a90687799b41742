// Operations on a habit that depend on its kind: bed/wake window, goal text,
// method and place setters, the best step window and the day's supplements.
#include "UserHabit.h"

#include "HabitAmounts.h"
#include "HabitKinds.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"

#include <algorithm>

namespace vantry {

// The list decides alone once it has entries; the single method is asked only when the list is
// empty.
bool UserHabit::usesVerificationType(VerificationType type) const {
  if (verificationMethods.empty()) return verificationMethod.type == type;
  return std::any_of(verificationMethods.begin(), verificationMethods.end(),
                     [type](const VerificationMethod &m) { return m.type == type; });
}

// Needs an activity method and a goal of two clock times joined by a hyphen: "22:30-06:30" gives
// "22:30" and "06:30" if both pass the clock test. One piece, or a side that is no clock time,
// gives none.
std::optional<std::pair<QString, QString>> UserHabit::bedWakeWindow() const {
  if (!usesVerificationType(VerificationType::activity)) return std::nullopt;
  const QStringList pieces = splitOmittingEmpty(configValue, u'-', 1);
  if (pieces.size() != 2) return std::nullopt;
  if (!isClockTimeText(pieces[0]) || !isClockTimeText(pieces[1])) return std::nullopt;
  return std::make_pair(pieces[0], pieces[1]);
}

// The kinds are tried in a fixed order: supplements, water, protein, bed and wake times. The first
// match wins, and a habit of no such kind shows its stored goal unchanged.
QString UserHabit::goalText() const {
  if (isSupplementHabitName(templateName)) {
    const auto items = parseSupplementList(configValue);
    if (items.empty()) return QStringLiteral("Nothing on the list");
    QStringList list(items.begin(), items.end());
    return list.join(QStringLiteral(", "));
  }
  // An unreadable water goal shows as 2000 ml in litres; an unreadable protein goal below shows as
  // 150 g.
  if (isWaterHabitName(templateName)) return litersText(parseWaterMilliliters(configValue).value_or(2000));
  if (templateName.toLower().contains(QLatin1String("protein")))
    return QString::number(parseProteinGrams(configValue).value_or(150)) + QStringLiteral(" g");
  if (const auto window = bedWakeWindow())
    return QStringLiteral("Bed ") + localizedClockTime(window->first) + QStringLiteral(" \u00B7 Wake ") +
           localizedClockTime(window->second);
  return configValue;
}

// Keeps the single method equal to the front of the list. An empty argument does not clear
// anything: the list becomes the current method alone, so a habit is never left without one.
void UserHabit::setVerificationMethods(const std::vector<VerificationMethod> &methods) {
  const auto unique = uniqueVerificationMethodsByType(methods);
  if (unique.empty()) {
    verificationMethods = {verificationMethod};
    return;
  }
  verificationMethods = unique;
  verificationMethod = unique.front();
}

// None removes every place, not just the first. Otherwise only the first is replaced: [A, B] set
// to C becomes [C, B].
void UserHabit::setPrimaryLocation(const std::optional<HabitLocation> &location) {
  if (!location)
    locations.clear();
  else if (locations.empty())
    locations = {*location};
  else
    locations.front() = *location;
}

std::optional<std::pair<platform::Date, platform::Date>> UserHabit::bestStepWindowInterval() const {
  namespace cal = platform::Calendar;
  // A window found on an earlier day counts as none; its end is tested the same way below.
  if (!bestStepWindowSteps || !bestStepWindowDay || !cal::isDateInToday(*bestStepWindowDay))
    return std::nullopt;
  if (!bestStepWindowEnd || !cal::isDateInToday(*bestStepWindowEnd)) return std::nullopt;
  const platform::Date end = *bestStepWindowEnd;
  // The window is the 1800 seconds before its end, cut off at midnight: an end at 14:45 starts at
  // 14:15, one at 00:10 starts at 00:00.
  const platform::Date start = std::max(cal::startOfDay(end), end.addingTimeInterval(-1800));
  // An end exactly at midnight leaves start equal to end, an empty window.
  if (!(start < end)) return std::nullopt;
  return std::make_pair(start, end);
}

std::optional<QString> UserHabit::bestStepWindowText() const {
  const auto window = bestStepWindowInterval();
  if (!window) return std::nullopt;
  // Times only, in the locale's short hour and minute.
  return platform::DateFormat::interval(window->first, window->second, QStringLiteral("jmm"));
}

// Walks the goal's list rather than the ticks, so order and spelling come from the goal, and a
// tick for an item since taken off the list is not returned.
std::vector<QString> UserHabit::supplementsTakenToday() const {
  if (!supplementsTakenDay || !platform::Calendar::isDateInToday(*supplementsTakenDay)) return {};
  std::vector<QString> out;
  for (const QString &item : parseSupplementList(configValue)) {
    const bool taken = std::any_of(supplementsTaken.begin(), supplementsTaken.end(),
                                   [&item](const QString &t) { return equalsIgnoringCase(t, item); });
    if (taken) out.push_back(item);
  }
  return out;
}

bool UserHabit::hasTakenSupplementToday(const QString &name) const {
  const auto today = supplementsTakenToday();
  return std::any_of(today.begin(), today.end(),
                     [&name](const QString &t) { return equalsIgnoringCase(t, name); });
}

// The name is first removed whatever its case and then appended if taken, so ticking "zinc" over
// "Zinc" leaves one entry. A name that normalises to nothing changes nothing.
void UserHabit::setSupplementTaken(const QString &name, bool taken, platform::Date day) {
  const QString normalized = normalizedSupplementName(name);
  if (normalized.isEmpty()) return;
  // Starting from today's ticks drops whatever was ticked on earlier days.
  std::vector<QString> list;
  for (const QString &t : supplementsTakenToday())
    if (!equalsIgnoringCase(t, normalized)) list.push_back(t);
  if (taken) list.push_back(normalized);
  supplementsTaken = list;
  supplementsTakenDay = day;
}

void UserHabit::fillSupplementsTakenFromCompletion() {
  namespace cal = platform::Calendar;
  if (!isSupplementHabitName(templateName)) return;
  // Ticks already dated today are left alone, even an empty set, so items the user has unticked do
  // not come back.
  if (supplementsTakenDay && cal::isDateInToday(*supplementsTakenDay)) return;
  if (!isCompletedToday) return;
  if (!lastCompletedDate || !cal::isDateInToday(*lastCompletedDate)) return;
  const auto list = parseSupplementList(configValue);
  if (list.empty()) return;
  supplementsTaken = list;
  supplementsTakenDay = lastCompletedDate;
}

// Withdraws a completion that the ticks no longer support and returns true if it changed the
// habit, false if it left it alone.
bool UserHabit::reconcileSupplementCompletion(platform::Date day) {
  namespace cal = platform::Calendar;
  if (!isSupplementHabitName(templateName) || !isCompletedToday) return false;
  const auto list = parseSupplementList(configValue);
  // The ticks are drawn from the same parsed list, so equal sizes mean every item is ticked; 2 of
  // 3 withdraws the completion, and so does an empty list.
  if (!list.empty() && supplementsTakenToday().size() == list.size()) return false;

  isCompletedToday = false;
  std::vector<VerificationAttempt> kept;
  for (const VerificationAttempt &a : verificationAttempts.value_or(std::vector<VerificationAttempt>{})) {
    // Only successful manual check-offs of `day` are dropped; failed ones, other sources and other
    // days stay in the log.
    const bool todaysCheckOff =
        a.source == VerificationAttemptSource::manualCheckOff && a.success && cal::isSameDay(a.date, day);
    if (!todaysCheckOff) kept.push_back(a);
  }
  verificationAttempts = kept;
  if (lastCompletedDate && cal::isSameDay(*lastCompletedDate, day)) {
    // Falls back to the latest success on another day: with successes on Monday and Wednesday and
    // `day` a Thursday, it becomes Wednesday. Without any, the date is unset.
    std::optional<platform::Date> latest;
    for (const VerificationAttempt &a : kept)
      if (a.success && !cal::isSameDay(a.date, day) && (!latest || *latest < a.date)) latest = a.date;
    lastCompletedDate = latest;
  }
  return true;
}

}  // namespace vantry
