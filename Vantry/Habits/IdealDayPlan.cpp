/*
 * Builds the timetable entirely in the constructor. The first habit with a bed and wake window
 * sets the day's two ends, a fixed work block is added, and the remaining habits that have an id
 * become timed blocks or entries in the random list. A placement chosen by the user is tried
 * before the rules based on name and type. Blocks are sorted last, once all are in.
 */
#include "IdealDayPlan.h"

#include "ClockMinutes.h"
#include "Habits/HabitAmounts.h"
#include "Habits/HabitKinds.h"
#include "Habits/ScreenTimeConfig.h"
#include "Habits/VerificationType.h"
#include "platform/core/Json.h"

#include <QHash>

#include <algorithm>

namespace vantry {
namespace ideal_day_detail {

// Clock values are minutes after midnight: 420 is 07:00, 1350 is 22:30 and 720 is noon. The two
// lengths are plain durations.
constexpr int kDefaultWake = 420;
constexpr int kDefaultBed = 1350;
constexpr int kDefaultLength = 30;
constexpr int kScreenTimeStart = 720;
constexpr int kScreenTimeLength = 60;

// Minutes the habit states, if any: its meditation length, else minutes in its goal text.
std::optional<int> statedMinutes(const UserHabit &h) {
  if (h.meditationMinutes) return int(*h.meditationMinutes);
  if (const auto m = parseMinutesText(h.configValue)) return int(*m);
  return std::nullopt;
}

bool isScreenTime(const UserHabit &h) {
  return h.usesVerificationType(VerificationType::screenTime) || h.screenTimeConfig ||
         isTechUseHabitName(h.templateName);
}

IdealDayBlock block(const UserHabit &h, const QString &id, int start, int length, const QString &note) {
  return IdealDayBlock{id, h.id, h.templateName, h.icon, h.color, start, length, note};
}

// The habit must have an id, which the constructor checks first. A habit that states no minutes
// keeps an empty duration here instead of the 30-minute default used for blocks.
IdealDayRandomEntry randomEntry(const UserHabit &h) {
  return IdealDayRandomEntry{*h.id, h.templateName, h.icon, h.color, statedMinutes(h)};
}

}  // namespace ideal_day_detail

bool isToothBrushingName(const QString &templateName) {
  const QString lower = templateName.toLower();
  return lower.contains(u"brush") || lower.contains(u"teeth") || lower.contains(u"tooth");
}

IdealDayPlan::IdealDayPlan(const std::vector<UserHabit> &habits) {
  namespace d = ideal_day_detail;
  const UserHabit *sleep = nullptr;
  std::optional<std::pair<QString, QString>> window;
  // The window is reassigned on each pass, so it ends up empty if no habit has one. The sleep
  // pointer refers into the caller's vector and is used only within this constructor.
  for (const UserHabit &h : habits)
    if ((window = h.bedWakeWindow())) {
      sleep = &h;
      break;
    }
  // Each end falls back on its own: an unreadable wake time becomes 420 while a readable bed time
  // is still used.
  wakeMinutes = window ? clockMinutes(window->second).value_or(d::kDefaultWake) : d::kDefaultWake;
  bedMinutes = window ? clockMinutes(window->first).value_or(d::kDefaultBed) : d::kDefaultBed;
  // A bed time at or before waking belongs to the next day: with wake 420, bed 30 becomes 1470,
  // while bed 1350 stays as it is.
  const int shiftedBed = wakeMinutes >= bedMinutes ? bedMinutes + 1440 : bedMinutes;

  // Runs from 09:00 to 17:00 (540 plus 480 is 1020) and carries no habit id, as no habit stands
  // behind it.
  blocks.push_back(IdealDayBlock{QString::fromLatin1(kIdealDayWorkBlockId), std::nullopt, QStringLiteral("Work"),
                                 QStringLiteral("briefcase.fill"), QStringLiteral("#8E8E93"), 540, 480,
                                 QStringLiteral("built in")});
  for (const UserHabit &h : habits) {
    // Any habit with a bed and wake window is left out, not just the one chosen above, so none of
    // them gets a block.
    if (!h.id || h.bedWakeWindow()) continue;
    const QString idText = platform::json::uuidText(*h.id);
    const int length = d::statedMinutes(h).value_or(d::kDefaultLength);
    const std::optional<QString> &placement = h.idealDayPlacement;
    if (placement && *placement == QLatin1String(kIdealDayRandomPlacement)) {
      random.push_back(d::randomEntry(h));
      continue;
    }
    // A placement that is neither "random" nor a readable clock time falls through to the rules
    // below.
    if (const auto chosen = placement ? clockMinutes(*placement) : std::nullopt) {
      blocks.push_back(d::block(h, idText, *chosen, length, {}));
      continue;
    }
    // One habit gives two blocks, so suffixes keep their ids distinct. With wake 420 and bed 1350
    // they start at 430 and 1335; with bed 30 the evening one starts at 1455.
    if (isToothBrushingName(h.templateName)) {
      blocks.push_back(d::block(h, idText + QStringLiteral("-am"), wakeMinutes + 10, length,
                                QStringLiteral("after waking")));
      blocks.push_back(d::block(h, idText + QStringLiteral("-pm"), shiftedBed - 15, length,
                                QStringLiteral("before bed")));
    } else if (d::isScreenTime(h)) {
      // Part minutes are dropped: a limit of 5430 seconds gives 90 minutes.
      const int screenLength =
          h.screenTimeConfig ? int(h.screenTimeConfig->dailyLimitSeconds / 60) : d::kScreenTimeLength;
      blocks.push_back(d::block(h, idText, d::kScreenTimeStart, screenLength, QStringLiteral("during work")));
    } else if (const auto atTime = h.meditationTimeOfDay ? clockMinutes(*h.meditationTimeOfDay) : std::nullopt) {
      blocks.push_back(d::block(h, idText, *atTime, length, {}));
    } else {
      random.push_back(d::randomEntry(h));
    }
  }
  // Names are compared by code point after composing them, so an accented letter sorts the same
  // whether stored as one character or two. Blocks equal in start and name keep the order they
  // were added in.
  std::stable_sort(blocks.begin(), blocks.end(), [](const IdealDayBlock &a, const IdealDayBlock &b) {
    if (a.startMinutes != b.startMinutes) return a.startMinutes < b.startMinutes;
    const QList<uint> x = a.name.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.name.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
  });
  if (sleep) {
    sleepHabitId = sleep->id;
    sleepColorHex = sleep->color;
  }
}

}  // namespace vantry

// Covers the same fields as operator==, so equal blocks hash alike. Hashing has_value as well lets
// a missing habit id differ from a null one.
size_t std::hash<vantry::IdealDayBlock>::operator()(const vantry::IdealDayBlock &b) const noexcept {
  return qHashMulti(0, b.id, b.habitId.value_or(QUuid()), b.habitId.has_value(), b.name, b.icon, b.colorHex,
                    b.startMinutes, b.durationMinutes, b.note);
}

size_t std::hash<vantry::IdealDayRandomEntry>::operator()(const vantry::IdealDayRandomEntry &e) const noexcept {
  return qHashMulti(0, e.id, e.name, e.icon, e.colorHex, e.durationMinutes.value_or(-1), e.durationMinutes.has_value());
}
