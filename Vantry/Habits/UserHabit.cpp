/*
 * Turns a habit into its stored JSON object and back, and hashes it. Both directions pass the goal
 * text through the same water normalisation, and both take the date form from the caller, which
 * has to use one form for writing and reading the same document. Reading lets one reader gather
 * the faults of all fields and asks it once at the end, so a caller gets a whole habit or none.
 * The hash walks the same fields as the defaulted equality of the struct.
 */
#include "UserHabit.h"

#include "HabitAmounts.h"
#include "HabitHash.h"
#include "HabitKinds.h"

#include "platform/core/Json.h"

namespace vantry {
namespace user_habit_detail {

// Water goals are kept in litres; older habits hold millilitres or ounces.
QString normalizedWaterGoal(const QString &templateName, const QString &configValue) {
  // The name decides, not the text: the goal of any other habit passes through unchanged, even if
  // it looks like an amount.
  if (!isWaterHabitName(templateName)) return configValue;
  // A water goal that cannot be parsed is kept as it stands, so normalising never loses what the
  // user entered.
  const auto ml = parseWaterMilliliters(configValue);
  return ml ? litersText(*ml) : configValue;
}

// An unset date leaves its key out of the object; no null is written.
void putDate(QJsonObject &o, QLatin1StringView key, const std::optional<platform::Date> &d,
             platform::json::DateForm dates) {
  if (d) o.insert(key, platform::json::dateValue(*d, dates));
}

}  // namespace user_habit_detail

QJsonObject UserHabit::toJson(platform::json::DateForm dates) const {
  namespace pj = platform::json;
  using user_habit_detail::putDate;
  QJsonObject o;
  // A habit without an id is stored without the key, and fromJson accepts that, since it reads the
  // id as optional.
  if (id) o.insert(QStringLiteral("id"), pj::uuidText(*id));
  o.insert(QStringLiteral("templateName"), templateName);
  o.insert(QStringLiteral("icon"), icon);
  o.insert(QStringLiteral("color"), color);
  // Normalised here as well as on reading, so a goal set in memory in millilitres still reaches
  // the document in litres.
  o.insert(QStringLiteral("configValue"), user_habit_detail::normalizedWaterGoal(templateName, configValue));
  o.insert(QStringLiteral("verificationMethod"), verificationMethod.toJson());
  o.insert(QStringLiteral("verificationMethods"),
           pj::encodeList(verificationMethods, [](const VerificationMethod &m) { return m.toJson(); }));
  pj::put(o, QLatin1StringView("stepGoal"), stepGoal);
  // With no places neither key is written. With places A and B, "locations" holds both and
  // "location" holds A.
  if (!locations.empty()) {
    o.insert(QStringLiteral("locations"),
             pj::encodeList(locations, [](const HabitLocation &l) { return l.toJson(); }));
    // Older builds read only the single place.
    o.insert(QStringLiteral("location"), locations.front().toJson());
  }
  if (screenTimeConfig) o.insert(QStringLiteral("screenTimeConfig"), screenTimeConfig->toJson());
  o.insert(QStringLiteral("isCompletedToday"), isCompletedToday);
  // JSON numbers are doubles here, which hold whole numbers exactly up to 2^53, far beyond any
  // count of days.
  o.insert(QStringLiteral("streak"), double(streak));
  putDate(o, QLatin1StringView("lastCompletedDate"), lastCompletedDate, dates);
  pj::put(o, QLatin1StringView("todayStepCount"), todayStepCount);
  pj::put(o, QLatin1StringView("bestStepWindowSteps"), bestStepWindowSteps);
  putDate(o, QLatin1StringView("bestStepWindowDay"), bestStepWindowDay, dates);
  putDate(o, QLatin1StringView("bestStepWindowEnd"), bestStepWindowEnd, dates);
  pj::put(o, QLatin1StringView("todayWaterOunces"), todayWaterMilliliters);
  putDate(o, QLatin1StringView("todayWaterAt"), todayWaterAt, dates);
  pj::put(o, QLatin1StringView("todayProteinGrams"), todayProteinGrams);
  // An empty list is left out and comes back as an empty list, so for this field absent and empty
  // mean the same.
  if (!supplementsTaken.empty()) o.insert(QStringLiteral("supplementsTaken"), pj::toArray(supplementsTaken));
  putDate(o, QLatin1StringView("supplementsTakenDay"), supplementsTakenDay, dates);
  // Tested for presence, not for content: an empty log is written as an empty array, which keeps
  // it apart from a log that was never there.
  if (verificationAttempts)
    o.insert(QStringLiteral("verificationAttempts"),
             pj::encodeList(*verificationAttempts,
                            [dates](const VerificationAttempt &a) { return a.toJson(dates); }));
  pj::put(o, QLatin1StringView("meditationMinutes"), meditationMinutes);
  pj::put(o, QLatin1StringView("meditationTimeOfDay"), meditationTimeOfDay);
  pj::put(o, QLatin1StringView("verificationDescription"), verificationDescription);
  pj::put(o, QLatin1StringView("idealDayPlacement"), idealDayPlacement);
  pj::put(o, QLatin1StringView("syncedWithServer"), syncedWithServer);
  putDate(o, QLatin1StringView("startedTrackingAt"), startedTrackingAt, dates);
  if (editDelay) o.insert(QStringLiteral("editDelay"), editDelay->toJson(dates));
  if (!pendingEdits.empty())
    o.insert(QStringLiteral("pendingEdits"),
             pj::encodeList(pendingEdits, [dates](const HabitPendingEdit &e) { return e.toJson(dates); }));
  return o;
}

// Returns none as soon as the reader holds any fault, and copies the reader's message to `error`
// if the caller passed one. The fields filled in up to then are thrown away with the local habit.
std::optional<UserHabit> UserHabit::fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                             QString *error) {
  using L = QLatin1StringView;
  auto r = platform::json::Reader::of(value, dates);
  UserHabit h;
  h.id = r.optUuid(L("id"));
  h.templateName = r.string(L("templateName"));
  h.icon = r.string(L("icon"));
  h.color = r.string(L("color"));
  // templateName has to be read before this line, because the normalisation looks at the name to
  // tell whether the text is a water goal.
  h.configValue = user_habit_detail::normalizedWaterGoal(h.templateName, r.string(L("configValue")));

  const auto primary =
      r.nested<VerificationMethod>(L("verificationMethod"), VerificationMethod::fromJson, true);
  const auto listed =
      r.list<VerificationMethod>(L("verificationMethods"), VerificationMethod::fromJson, false);
  // The primary method is placed first in the list and then read back from its front, so the
  // single field and the head of the list agree, whatever order the document had.
  if (primary) {
    h.verificationMethods = placingVerificationMethodFirst(*primary, listed);
    h.verificationMethod = h.verificationMethods.front();
  }
  h.stepGoal = r.optInteger(L("stepGoal"));

  const auto places = r.list<HabitLocation>(L("locations"), HabitLocation::fromJson, false);
  const auto legacyPlace = r.nested<HabitLocation>(L("location"), HabitLocation::fromJson, false);
  // The list wins if it has entries; the single place serves documents without one. "locations"
  // [A, B] with "location" A gives [A, B], and "location" A alone gives [A].
  if (places && !places->empty())
    h.locations = *places;
  else if (legacyPlace)
    h.locations = {*legacyPlace};

  h.screenTimeConfig = r.nested<ScreenTimeConfig>(L("screenTimeConfig"), ScreenTimeConfig::fromJson, false);
  // A missing flag reads as not completed, and a missing streak below as 0.
  h.isCompletedToday = r.optBoolean(L("isCompletedToday")).value_or(false);
  h.streak = r.optInteger(L("streak")).value_or(0);
  h.lastCompletedDate = r.optDate(L("lastCompletedDate"));
  h.todayStepCount = r.optInteger(L("todayStepCount"));
  h.bestStepWindowSteps = r.optInteger(L("bestStepWindowSteps"));
  h.bestStepWindowDay = r.optDate(L("bestStepWindowDay"));
  h.bestStepWindowEnd = r.optDate(L("bestStepWindowEnd"));
  // The number is taken as it is: 500 under this key means 500 millilitres.
  h.todayWaterMilliliters = r.optInteger(L("todayWaterOunces"));
  h.todayWaterAt = r.optDate(L("todayWaterAt"));
  h.todayProteinGrams = r.optInteger(L("todayProteinGrams"));
  h.supplementsTaken = r.optStringList(L("supplementsTaken")).value_or(std::vector<QString>{});
  h.supplementsTakenDay = r.optDate(L("supplementsTakenDay"));
  // The reader hands a decoder only the value and the error slot, so the lambda carries the date
  // form along. The two lambdas further down do the same.
  const auto readAttempt = [dates](const QJsonValue &v, QString *err) {
    return VerificationAttempt::fromJson(v, dates, err);
  };
  // Without a value_or, unlike pendingEdits below, so that a missing log stays absent and does not
  // turn into an empty one.
  h.verificationAttempts = r.list<VerificationAttempt>(L("verificationAttempts"), readAttempt, false);
  h.meditationMinutes = r.optInteger(L("meditationMinutes"));
  h.meditationTimeOfDay = r.optString(L("meditationTimeOfDay"));
  h.verificationDescription = r.optString(L("verificationDescription"));
  h.idealDayPlacement = r.optString(L("idealDayPlacement"));
  h.syncedWithServer = r.optBoolean(L("syncedWithServer"));
  h.startedTrackingAt = r.optDate(L("startedTrackingAt"));
  const auto readDelay = [dates](const QJsonValue &v, QString *err) {
    return EditDelay::fromJson(v, dates, err);
  };
  h.editDelay = r.nested<EditDelay>(L("editDelay"), readDelay, false);
  const auto readEdit = [dates](const QJsonValue &v, QString *err) {
    return HabitPendingEdit::fromJson(v, dates, err);
  };
  h.pendingEdits =
      r.list<HabitPendingEdit>(L("pendingEdits"), readEdit, false).value_or(std::vector<HabitPendingEdit>{});
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return h;
}

// The result of the first call seeds the second, so both parts count. A new field joins the
// defaulted equality by itself but has to be added here by hand; until then equal habits still
// hash alike, and habits differing only in that field collide.
size_t qHash(const UserHabit &h, size_t seed) {
  seed = habit_hash::all(seed, h.id, h.templateName, h.icon, h.color, h.configValue, h.verificationMethod,
                         h.verificationMethods, h.stepGoal, h.locations, h.screenTimeConfig,
                         h.isCompletedToday, h.streak, h.lastCompletedDate, h.todayStepCount,
                         h.bestStepWindowSteps, h.bestStepWindowDay);
  return habit_hash::all(seed, h.bestStepWindowEnd, h.todayWaterMilliliters, h.todayWaterAt,
                         h.todayProteinGrams, h.supplementsTaken, h.supplementsTakenDay,
                         h.verificationAttempts, h.meditationMinutes, h.meditationTimeOfDay,
                         h.verificationDescription, h.idealDayPlacement, h.syncedWithServer,
                         h.startedTrackingAt, h.editDelay, h.pendingEdits);
}

}  // namespace vantry
