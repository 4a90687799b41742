/*
 * Reads a friend's habit row from JSON, writes it back under the same keys, and turns it into a
 * UserHabit that views can show. fromJson() and toJson() are mirror images, so a habit put in the
 * cache reads back like a backend row. asUserHabit() builds on the smaller readers:
 * habitLocations() for the places, isDoneToday() for the supplements, and the two detail helpers
 * for dates and ids. Dates and ids stay text in the row and are parsed at use, so an unreadable
 * one costs its own value and not the whole habit.
 */
#include "FriendHabit.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitKinds.h"
#include "Habits/ClockMinutes.h"

#include "platform/core/Calendar.h"
#include "platform/core/JsonReader.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>

namespace vantry {
namespace friend_habit_detail {

// An empty text counts like an absent one, so neither reaches the parser.
std::optional<platform::Date> lenientDate(const std::optional<QString> &text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return platform::Iso8601::parseEither(*text);
}

std::optional<QUuid> uuidOf(const std::optional<QString> &text) {
  if (!text) return std::nullopt;
  return platform::json::uuidFromText(*text);
}

}  // namespace friend_habit_detail

// Each name here is a key that fromJson() reads. A column added to one has to be added to the
// other, and to toJson(), or its value is lost on the way from the backend to the cache.
const QString FriendHabit::kSelectColumns = QStringLiteral(
    "id,template_name,icon,color,is_completed_today,streak,config_value,created_at,last_completed_date,"
    "verification_method_name,verification_method_icon,verification_method_type,step_goal,"
    "location_latitude,location_longitude,location_name,location_radius,places");

// Absent optionals are left out rather than written as null.
QJsonObject FriendPlace::toJson() const {
  QJsonObject o;
  if (id) o.insert(QLatin1String("id"), *id);
  o.insert(QLatin1String("latitude"), latitude);
  o.insert(QLatin1String("longitude"), longitude);
  if (name) o.insert(QLatin1String("name"), *name);
  if (radius) o.insert(QLatin1String("radius"), *radius);
  return o;
}

std::optional<FriendPlace> FriendPlace::fromJson(const QJsonValue &value, QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value);
  FriendPlace p;
  p.id = r.optString(QLatin1StringView("id"));
  p.latitude = r.number(QLatin1StringView("latitude"));
  p.longitude = r.number(QLatin1StringView("longitude"));
  p.name = r.optString(QLatin1StringView("name"));
  p.radius = r.optNumber(QLatin1StringView("radius"));
  // The reader notes failures while the fields are read, so a single check at the end covers them
  // all and a half-read place is never returned.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return p;
}

QJsonObject FriendHabit::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("id"), id);
  o.insert(QLatin1String("template_name"), templateName);
  o.insert(QLatin1String("icon"), icon);
  o.insert(QLatin1String("color"), color);
  o.insert(QLatin1String("is_completed_today"), isCompletedToday);
  o.insert(QLatin1String("streak"), double(streak));
  // Both helpers skip absent values, so a field missing in the row is missing in the cache too.
  const auto put = [&o](const char *key, const std::optional<QString> &v) {
    if (v) o.insert(QLatin1String(key), *v);
  };
  const auto putNumber = [&o](const char *key, const std::optional<double> &v) {
    if (v) o.insert(QLatin1String(key), *v);
  };
  put("config_value", configValue);
  put("created_at", createdAt);
  put("last_completed_date", lastCompletedDate);
  put("verification_method_name", verificationMethodName);
  put("verification_method_icon", verificationMethodIcon);
  put("verification_method_type", verificationMethodType);
  if (stepGoal) o.insert(QLatin1String("step_goal"), double(*stepGoal));
  putNumber("location_latitude", locationLatitude);
  putNumber("location_longitude", locationLongitude);
  put("location_name", locationName);
  putNumber("location_radius", locationRadius);
  // An empty list is still written, as an empty array, which keeps it apart from an absent one.
  if (places) {
    QJsonArray a;
    for (const FriendPlace &p : *places) a.append(p.toJson());
    o.insert(QLatin1String("places"), a);
  }
  return o;
}

std::optional<FriendHabit> FriendHabit::fromJson(const QJsonValue &value, QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value);
  FriendHabit h;
  h.id = r.string(QLatin1StringView("id"));
  h.templateName = r.string(QLatin1StringView("template_name"));
  h.icon = r.string(QLatin1StringView("icon"));
  h.color = r.string(QLatin1StringView("color"));
  h.isCompletedToday = r.boolean(QLatin1StringView("is_completed_today"));
  h.streak = r.integer(QLatin1StringView("streak"));
  h.configValue = r.optString(QLatin1StringView("config_value"));
  h.createdAt = r.optString(QLatin1StringView("created_at"));
  h.lastCompletedDate = r.optString(QLatin1StringView("last_completed_date"));
  h.verificationMethodName = r.optString(QLatin1StringView("verification_method_name"));
  h.verificationMethodIcon = r.optString(QLatin1StringView("verification_method_icon"));
  h.verificationMethodType = r.optString(QLatin1StringView("verification_method_type"));
  h.stepGoal = r.optInteger(QLatin1StringView("step_goal"));
  h.locationLatitude = r.optNumber(QLatin1StringView("location_latitude"));
  h.locationLongitude = r.optNumber(QLatin1StringView("location_longitude"));
  h.locationName = r.optString(QLatin1StringView("location_name"));
  h.locationRadius = r.optNumber(QLatin1StringView("location_radius"));
  h.places = r.list<FriendPlace>(QLatin1StringView("places"), FriendPlace::fromJson, false);
  // One failed field rejects the whole habit; the reader's message goes to the caller if it passed
  // a place for it.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return h;
}

// The list of places wins over the single location columns. Those are used only when the list is
// absent or empty, and only if both coordinates are there. A place without a radius gets 100.
std::vector<HabitLocation> FriendHabit::habitLocations() const {
  std::vector<HabitLocation> out;
  if (places && !places->empty()) {
    for (const FriendPlace &p : *places) {
      HabitLocation l;
      // An id that is missing or no UUID leaves the id the new HabitLocation started with.
      if (const auto id = friend_habit_detail::uuidOf(p.id)) l.id = *id;
      l.latitude = p.latitude;
      l.longitude = p.longitude;
      l.locationName = p.name.value_or(QString());
      l.radius = p.radius.value_or(100.0);
      out.push_back(l);
    }
    return out;
  }
  if (locationLatitude && locationLongitude) {
    HabitLocation l;
    l.latitude = *locationLatitude;
    l.longitude = *locationLongitude;
    l.locationName = locationName.value_or(QString());
    l.radius = locationRadius.value_or(100.0);
    out.push_back(l);
  }
  return out;
}

std::optional<std::pair<QString, QString>> FriendHabit::sleepWindow() const {
  if (!isSleepHabitName(templateName) || !configValue) return std::nullopt;
  // Split at the first "-" only, dropping empty pieces.
  QStringList pieces;
  // "23:00-07:00" has its dash at 5 and gives "23:00" and "07:00". Any further dash stays in the
  // second piece.
  const qsizetype dash = configValue->indexOf(u'-');
  if (dash < 0) {
    pieces << *configValue;
  } else {
    pieces << configValue->left(dash) << configValue->mid(dash + 1);
  }
  // With one side empty, as in "-07:00", a single piece is left and the size check below gives
  // none. A goal without a dash ends the same way.
  pieces.removeAll(QString());
  if (pieces.size() != 2) return std::nullopt;
  // The minutes are only a check here: the pair goes back as the friend wrote it, and callers
  // parse it again.
  if (!clockMinutes(pieces[0]) || !clockMinutes(pieces[1])) return std::nullopt;
  return std::make_pair(pieces[0], pieces[1]);
}

// The flag alone is not enough: it must come with a readable completion date that falls on today.
// A flag still set from yesterday therefore counts as not done.
bool FriendHabit::isDoneToday() const {
  if (!isCompletedToday) return false;
  const auto last = friend_habit_detail::lenientDate(lastCompletedDate);
  return last && platform::Calendar::isDateInToday(*last);
}

// Fills the gaps a friend's row leaves with defaults that depend on whether the name is a sleep
// habit's. The sleep test comes first and fixes the type as activity, whatever type the row names;
// other habits are video unless the row gives a usable type.
UserHabit FriendHabit::asUserHabit() const {
  const bool sleep = isSleepHabitName(templateName);
  VerificationMethod method;  // a fresh id
  method.name = verificationMethodName.value_or(sleep ? QStringLiteral("Sleep") : QStringLiteral("Check"));
  method.icon = verificationMethodIcon.value_or(sleep ? QStringLiteral("bed.double.fill")
                                                      : QStringLiteral("checkmark.circle"));
  if (sleep) {
    method.type = VerificationType::activity;
  } else {
    method.type = VerificationType::video;
    if (verificationMethodType) {
      // Only an exact raw value counts here ("photo" is no type of this list).
      const auto t = verificationTypeFromText(*verificationMethodType);
      if (t && toText(*t) == *verificationMethodType) method.type = *t;
    }
  }

  QString goal = configValue.value_or(QString());
  // A readable water goal is rewritten as litres, so different spellings of an amount show alike.
  // An unreadable one stays as written.
  if (isWaterHabitName(templateName))
    if (const auto ml = parseWaterMilliliters(goal)) goal = waterGoalLitresText(*ml);

  UserHabit h;
  // An id that is no UUID leaves this empty, and PeriodHabit then falls back to the template name.
  h.id = platform::json::uuidFromText(id);
  h.templateName = templateName;
  h.icon = icon;
  h.color = color;
  h.configValue = goal;
  h.verificationMethod = method;
  h.verificationMethods = {method};
  h.stepGoal = stepGoal;
  h.locations = habitLocations();
  h.isCompletedToday = isCompletedToday;
  h.streak = streak;
  h.lastCompletedDate = friend_habit_detail::lenientDate(lastCompletedDate);
  // The row says only that the list is done, not which items were taken, so a habit done today
  // counts its whole list as taken. isDoneToday() requires a readable date, so the day set here is
  // the published one.
  if (isSupplementHabitName(templateName) && isDoneToday()) {
    h.supplementsTaken = parseSupplementList(goal);
    h.supplementsTakenDay = h.lastCompletedDate.value_or(platform::Date::now());
  }
  h.verificationAttempts = std::vector<VerificationAttempt>{};
  h.startedTrackingAt = friend_habit_detail::lenientDate(createdAt);
  return h;
}

}  // namespace vantry
