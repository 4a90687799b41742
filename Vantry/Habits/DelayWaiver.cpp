/*
 * Turns a delay waiver between its stored and its shown forms. A target becomes one
 * colon-separated key and is parsed back from it, a backend row is decoded into a waiver whose
 * times stay text, and those times are read only when a sentence or a countdown is needed. The
 * countdown from waiverTimeLeft feeds waiverRequestText, which has a second wording for when there
 * is none.
 */
#include "DelayWaiver.h"

#include "platform/core/DateFormat.h"
#include "platform/core/JsonReader.h"

#include <QStringList>

#include <cmath>

namespace vantry {

namespace {
// key() writes these heads and fromKey() compares against them, so a changed spelling makes keys
// already stored in rows unreadable.
const QString kFilterEdit = QStringLiteral("filter.edit");
const QString kFilterDelay = QStringLiteral("filter.delay");
const QString kHabitEdit = QStringLiteral("habit.edit");
const QString kHabitDelay = QStringLiteral("habit.delay");

// At most three parts: a further ":" stays inside the last one (a filter edit id holds one).
QStringList splitKey(const QString &key) {
  QStringList parts;
  qsizetype from = 0;
  for (int n = 0; n < 2; ++n) {
    const qsizetype colon = key.indexOf(u':', from);
    if (colon < 0) break;
    parts << key.mid(from, colon - from);
    from = colon + 1;
  }
  // Added even when empty, so the list has at least one part and fromKey may take the first
  // without a check. "filter.edit:allowDomain:example.com" gives "filter.edit", "allowDomain" and
  // "example.com".
  parts << key.mid(from);
  return parts;
}
}  // namespace

QString DelayWaiverTarget::key() const {
  switch (kind) {
    case Kind::filterEdit: return kFilterEdit + u':' + id;
    case Kind::filterDelay: return kFilterDelay;
    case Kind::habitEdit: return kHabitEdit + u':' + id + u':' + HabitPendingEdit::fieldText(field);
    case Kind::habitDelay: return kHabitDelay + u':' + id;
  }
  // Reached only by a kind outside the enum; fromKey reads the empty key as none.
  return {};
}

std::optional<DelayWaiverTarget> DelayWaiverTarget::fromKey(const QString &key) {
  const QStringList parts = splitKey(key);
  const QString &head = parts.first();
  if (head == kFilterDelay && parts.size() == 1) return filterDelay();
  if (head == kFilterEdit && parts.size() >= 2) {
    // Puts back the colon that splitKey cut at: "allowDomain" and "example.com" become
    // "allowDomain:example.com" again.
    const QString editId = parts.mid(1).join(u':');
    if (editId.isEmpty()) return std::nullopt;
    return filterEdit(editId);
  }
  // Exactly two parts: a habit id holding a colon would split into three and is refused.
  if (head == kHabitDelay && parts.size() == 2 && !parts[1].isEmpty()) return habitDelay(parts[1]);
  if (head == kHabitEdit && parts.size() == 3 && !parts[1].isEmpty()) {
    // Only the two raw field names: the older "goalMinutes" never named an ask.
    if (const auto field = HabitPendingEdit::fieldFromText(parts[2])) return habitEdit(parts[1], *field);
  }
  return std::nullopt;
}

std::optional<DelayWaiver> DelayWaiver::fromBackendJson(const QJsonValue &value, QString *error) {
  auto r = platform::json::Reader::of(value);
  DelayWaiver w;
  w.id = r.string(QLatin1StringView("id"));
  w.fromUserId = r.string(QLatin1StringView("from_user_id"));
  w.toUserId = r.string(QLatin1StringView("to_user_id"));
  w.fromUsername = r.optString(QLatin1StringView("from_username"));
  w.target = r.string(QLatin1StringView("target"));
  w.subject = r.string(QLatin1StringView("subject"));
  w.detail = r.optString(QLatin1StringView("detail"));
  w.landsAt = r.optString(QLatin1StringView("lands_at"));
  w.message = r.optString(QLatin1StringView("message"));
  w.createdAt = r.optString(QLatin1StringView("created_at"));
  w.seenAt = r.optString(QLatin1StringView("seen_at"));
  w.decidedAt = r.optString(QLatin1StringView("decided_at"));
  w.approved = r.boolean(QLatin1StringView("approved"));
  // One check after all the reads: a row with a bad field is dropped whole, never returned half
  // filled.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return w;
}

QString waiverRequestText(const QString &name, const QString &subject, const std::optional<QString> &left) {
  QString text = name + QStringLiteral(" wants to ");
  // Only the first letter is lowered, so names later in the subject keep their case: "Allow
  // YouTube" reads "allow YouTube".
  if (!subject.isEmpty()) text += subject.left(1).toLower() + subject.mid(1);
  if (left) return text + QStringLiteral(" now instead of waiting ") + *left + u'.';
  return text + QStringLiteral(" now, ahead of their edit delay.");
}

std::optional<platform::Date> waiverTimestamp(const std::optional<QString> &text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return platform::Iso8601::parseEither(*text);
}

std::optional<QString> waiverTimeLeft(const std::optional<QString> &landsAt, platform::Date now) {
  const std::optional<platform::Date> d = waiverTimestamp(landsAt);
  if (!d || *d <= now) return std::nullopt;
  using Unit = platform::DateFormat::Unit;
  // One unit, counted down: 90 minutes read as "1 hour".
  const double seconds = d->timeIntervalSince(now);
  QString text;
  // Tested from the largest unit down and rounded down: 90000 seconds, 25 hours, reads as one day,
  // while 86399 seconds reads as 23 hours.
  if (seconds >= 86400)
    text = platform::DateFormat::duration(std::floor(seconds / 86400), Unit::day);
  else if (seconds >= 3600)
    text = platform::DateFormat::duration(std::floor(seconds / 3600), Unit::hour);
  else if (seconds < 60)
    text = QStringLiteral("less than a minute");  // never "0 minutes"
  else
    text = platform::DateFormat::duration(std::floor(seconds / 60), Unit::minute);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

QString waiverTimeText(platform::Date date) { return platform::Iso8601::format(date, false); }

}  // namespace vantry
