/*
 * Converts a habit to a flat table row and back, and that row to and from JSON. Writing goes from
 * fromHabit to toJson; reading goes from fromJson to asUserHabit. The row is narrower than the
 * habit: it holds one verification method, and day-bound amounts are included only when they
 * belong to today. A place list travels beside a single set of location columns, and reading
 * prefers the list.
 */
#include "SupabaseHabit.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitKinds.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"

#include <QJsonArray>

namespace vantry {
namespace supabase_habit_detail {

// Keeps the key in the object with an explicit null, which is how an update clears a column;
// leaving the key out would keep the old value.
QJsonValue orNull(const std::optional<double> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

}  // namespace supabase_habit_detail

QJsonObject SupabasePlace::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("id"), id);
  o.insert(QLatin1String("latitude"), latitude);
  o.insert(QLatin1String("longitude"), longitude);
  o.insert(QLatin1String("name"), name);
  o.insert(QLatin1String("radius"), radius);
  return o;
}

// The fields are read first and the reader is asked once at the end, so a half-filled place is
// dropped and never returned.
std::optional<SupabasePlace> SupabasePlace::fromJson(const QJsonValue &value, QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value);
  SupabasePlace p;
  p.id = r.string(QLatin1StringView("id"));
  p.latitude = r.number(QLatin1StringView("latitude"));
  p.longitude = r.number(QLatin1StringView("longitude"));
  p.name = r.string(QLatin1StringView("name"));
  p.radius = r.number(QLatin1StringView("radius"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return p;
}

// The row id is a parameter because a habit may not have one yet; createHabit makes one up in that
// case, while updateHabit passes the habit's own.
SupabaseHabit SupabaseHabit::fromHabit(const UserHabit &habit, const QUuid &rowId, const QString &userId,
                                       platform::Date createdAt) {
  SupabaseHabit row;
  row.id = platform::json::uuidText(rowId);
  row.userId = userId;
  row.templateName = habit.templateName;
  row.icon = habit.icon;
  row.color = habit.color;
  row.configValue = habit.configValue;
  row.verificationMethodName = habit.verificationMethod.name;
  row.verificationMethodIcon = habit.verificationMethod.icon;
  row.verificationMethodType = toText(habit.verificationMethod.type);
  row.stepGoal = habit.stepGoal;
  // The first location fills the single columns and is also the first entry of the list. A habit
  // without locations leaves all of these absent, and toJson then sends them as null, which clears
  // them in the table.
  if (!habit.locations.empty()) {
    const HabitLocation &first = habit.locations.front();
    row.locationLatitude = first.latitude;
    row.locationLongitude = first.longitude;
    row.locationName = first.locationName;
    row.locationRadius = first.radius;
    std::vector<SupabasePlace> places;
    for (const HabitLocation &l : habit.locations)
      places.push_back({platform::json::uuidText(l.id), l.latitude, l.longitude, l.locationName, l.radius});
    row.places = places;
  }
  row.isCompletedToday = habit.isCompletedToday;
  row.streak = habit.streak;
  row.lastCompletedDate = habit.lastCompletedDate;
  row.createdAt = createdAt;
  // The amount goes out only with a time that falls on today, so yesterday's 1500 is not sent as
  // if it were current. The two fields are set together or not at all.
  if (habit.usesVerificationType(VerificationType::water) && habit.todayWaterMilliliters && habit.todayWaterAt &&
      platform::Calendar::isDateInToday(*habit.todayWaterAt)) {
    row.todayWaterMl = habit.todayWaterMilliliters;
    row.todayWaterAt = habit.todayWaterAt;
  }
  // The same day rule as for water, but chosen by the template name and not by a verification
  // method.
  if (isSupplementHabitName(habit.templateName) && habit.supplementsTakenDay &&
      platform::Calendar::isDateInToday(*habit.supplementsTakenDay)) {
    row.supplementsTaken = habit.supplementsTaken;
    row.supplementsTakenDay = habit.supplementsTakenDay;
  }
  return row;
}

// Rebuilds a habit from what the row can hold. Fields with no column keep the defaults of
// UserHabit unless they are set below.
UserHabit SupabaseHabit::asUserHabit() const {
  VerificationMethod method;  // a fresh id on every read
  method.name = verificationMethodName;
  method.icon = verificationMethodIcon;
  method.type = VerificationType::manual;
  // Only an exact raw value counts; older values such as "photo" read as manual.
  if (const auto t = verificationTypeFromText(verificationMethodType); t && toText(*t) == verificationMethodType)
    method.type = *t;

  // The main method and the only entry of the list are copies of one object, so they share the
  // same new id and can be matched by it.
  UserHabit h;
  h.verificationMethod = method;
  h.verificationMethods = {method};
  // Text that is not a UUID leaves the habit without an id, and updateHabit and deleteHabit then
  // answer notSent.
  h.id = platform::json::uuidFromText(id);
  h.templateName = templateName;
  h.icon = icon;
  h.color = color;
  h.configValue = configValue;
  // A water goal that parses is rewritten as litres text, so the habit may hold a different text
  // from the row. One that does not parse stays as it was stored.
  if (isWaterHabitName(templateName))
    if (const auto ml = parseWaterMilliliters(configValue)) h.configValue = waterGoalLitresText(*ml);
  h.stepGoal = stepGoal;
  // An empty list is treated like an absent one and falls through to the single columns.
  if (places && !places->empty()) {
    for (const SupabasePlace &p : *places) {
      HabitLocation l;
      // A place whose id does not parse is kept, with the id that a new HabitLocation starts with.
      if (const auto placeId = platform::json::uuidFromText(p.id)) l.id = *placeId;
      l.latitude = p.latitude;
      l.longitude = p.longitude;
      l.locationName = p.name;
      l.radius = p.radius;
      h.locations.push_back(l);
    }
  } else if (locationLatitude && locationLongitude) {
    // Both coordinates are needed to get here, while the name and radius may be missing: a row
    // with only the coordinates becomes one unnamed place with radius 100.
    HabitLocation l;
    l.latitude = *locationLatitude;
    l.longitude = *locationLongitude;
    l.locationName = locationName.value_or(QString());
    l.radius = locationRadius.value_or(100.0);
    h.locations.push_back(l);
  }
  h.isCompletedToday = isCompletedToday;
  h.streak = streak;
  h.lastCompletedDate = lastCompletedDate;
  h.todayWaterMilliliters = todayWaterMl;
  h.todayWaterAt = todayWaterAt;
  // The day is taken over only along with a list; a day on its own is ignored.
  if (supplementsTaken) {
    h.supplementsTaken = *supplementsTaken;
    h.supplementsTakenDay = supplementsTakenDay;
  }
  h.startedTrackingAt = createdAt;
  h.verificationAttempts = std::vector<VerificationAttempt>{};
  // Has to stay after the assignments above, so that it works on the row's completion and
  // supplement fields and not on defaults.
  h.fillSupplementsTakenFromCompletion();
  return h;
}

QJsonObject SupabaseHabit::toJson() const {
  namespace d = supabase_habit_detail;
  QJsonObject o;
  o.insert(QLatin1String("id"), id);
  o.insert(QLatin1String("user_id"), userId);
  o.insert(QLatin1String("template_name"), templateName);
  o.insert(QLatin1String("icon"), icon);
  o.insert(QLatin1String("color"), color);
  o.insert(QLatin1String("config_value"), configValue);
  o.insert(QLatin1String("verification_method_name"), verificationMethodName);
  o.insert(QLatin1String("verification_method_icon"), verificationMethodIcon);
  o.insert(QLatin1String("verification_method_type"), verificationMethodType);
  // Whole numbers are sent as doubles, which hold integers exactly up to 2^53.
  o.insert(QLatin1String("step_goal"), stepGoal ? QJsonValue(double(*stepGoal)) : QJsonValue(QJsonValue::Null));
  o.insert(QLatin1String("location_latitude"), d::orNull(locationLatitude));
  o.insert(QLatin1String("location_longitude"), d::orNull(locationLongitude));
  o.insert(QLatin1String("location_name"), d::orNull(locationName));
  o.insert(QLatin1String("location_radius"), d::orNull(locationRadius));
  // A list that is present but empty would go as [], distinct from null. fromHabit does not
  // produce one, since it sets the list only when there is at least one location.
  if (places) {
    QJsonArray a;
    for (const SupabasePlace &p : *places) a.append(p.toJson());
    o.insert(QLatin1String("places"), a);
  } else {
    o.insert(QLatin1String("places"), QJsonValue::Null);
  }
  o.insert(QLatin1String("is_completed_today"), isCompletedToday);
  o.insert(QLatin1String("streak"), double(streak));
  o.insert(QLatin1String("last_completed_date"),
           lastCompletedDate ? QJsonValue(platform::Iso8601::format(*lastCompletedDate)) : QJsonValue(QJsonValue::Null));
  o.insert(QLatin1String("created_at"), platform::Iso8601::format(createdAt));
  // These keys are left out when absent, and an update changes only the columns named in its body.
  // Saving a habit with no water today therefore leaves the stored amount and time alone, where a
  // null would erase them.
  if (todayWaterMl) o.insert(QLatin1String("today_water_ml"), double(*todayWaterMl));
  if (todayWaterAt) o.insert(QLatin1String("today_water_at"), platform::Iso8601::format(*todayWaterAt));
  if (supplementsTaken) o.insert(QLatin1String("supplements_taken"), platform::json::toArray(*supplementsTaken));
  if (supplementsTakenDay)
    o.insert(QLatin1String("supplements_taken_day"), platform::Iso8601::format(*supplementsTakenDay));
  return o;
}

// Reads every column before checking for errors, as SupabasePlace::fromJson does. The names must
// match those in toJson, or a row this code wrote would not read back.
std::optional<SupabaseHabit> SupabaseHabit::fromJson(const QJsonValue &value, QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value, platform::json::DateForm::Iso8601);
  SupabaseHabit h;
  h.id = r.string(QLatin1StringView("id"));
  h.userId = r.string(QLatin1StringView("user_id"));
  h.templateName = r.string(QLatin1StringView("template_name"));
  h.icon = r.string(QLatin1StringView("icon"));
  h.color = r.string(QLatin1StringView("color"));
  h.configValue = r.string(QLatin1StringView("config_value"));
  h.verificationMethodName = r.string(QLatin1StringView("verification_method_name"));
  h.verificationMethodIcon = r.string(QLatin1StringView("verification_method_icon"));
  h.verificationMethodType = r.string(QLatin1StringView("verification_method_type"));
  h.stepGoal = r.optInteger(QLatin1StringView("step_goal"));
  h.locationLatitude = r.optNumber(QLatin1StringView("location_latitude"));
  h.locationLongitude = r.optNumber(QLatin1StringView("location_longitude"));
  h.locationName = r.optString(QLatin1StringView("location_name"));
  h.locationRadius = r.optNumber(QLatin1StringView("location_radius"));
  h.places = r.list<SupabasePlace>(QLatin1StringView("places"), SupabasePlace::fromJson, false);
  h.isCompletedToday = r.boolean(QLatin1StringView("is_completed_today"));
  h.streak = r.integer(QLatin1StringView("streak"));
  h.lastCompletedDate = r.optDate(QLatin1StringView("last_completed_date"));
  h.createdAt = r.date(QLatin1StringView("created_at"));
  h.todayWaterMl = r.optInteger(QLatin1StringView("today_water_ml"));
  h.todayWaterAt = r.optDate(QLatin1StringView("today_water_at"));
  h.supplementsTaken = r.optStringList(QLatin1StringView("supplements_taken"));
  h.supplementsTakenDay = r.optDate(QLatin1StringView("supplements_taken_day"));
  // The caller's error text is touched only on failure. fetchHabits depends on that: it passes one
  // string for all rows and takes any text in it as a failed reply.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return h;
}

}  // namespace vantry
