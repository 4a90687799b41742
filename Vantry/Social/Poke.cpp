/*
 * Decodes poke rows and words the message a poke suggests. The wording runs one way: joinedWithOr
 * makes the list of names and defaultPokeMessage puts it in a sentence. isSuggestedNudge builds
 * that sentence again to recognise it, so a change of wording also changes which stored pokes
 * count as nudges.
 */
#include "Poke.h"

#include "Backend/RowDecoding.h"

#include "platform/core/Calendar.h"
#include "platform/core/JsonReader.h"

#include <algorithm>

namespace vantry {

const QString kDefaultPokeText = QStringLiteral("What’s up, bro? What’s going on?");

std::optional<Poke> Poke::fromBackendJson(const QJsonValue &value, QString *error) {
  auto r = platform::json::Reader::of(value);
  Poke p;
  p.id = r.string(QLatin1StringView("id"));
  p.fromUserId = r.string(QLatin1StringView("from_user_id"));
  p.toUserId = r.string(QLatin1StringView("to_user_id"));
  p.fromUsername = r.optString(QLatin1StringView("from_username"));
  p.habitId = r.optString(QLatin1StringView("habit_id"));
  p.habitName = r.optString(QLatin1StringView("habit_name"));
  p.message = r.string(QLatin1StringView("message"));
  p.createdAt = r.optString(QLatin1StringView("created_at"));
  p.seenAt = r.optString(QLatin1StringView("seen_at"));
  p.pushedAt = r.optString(QLatin1StringView("pushed_at"));
  // The reader is checked once, after all fields are read; a poke is returned whole or not at all.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return p;
}

std::optional<std::vector<Poke>> decodePokes(const QByteArray &body) {
  return decodeBackendRows<Poke>(body, Poke::fromBackendJson);
}

std::optional<platform::Date> pokeTimestamp(const std::optional<QString> &text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return platform::Iso8601::parseEither(*text);
}

std::optional<QString> joinedWithOr(const std::vector<QString> &names) {
  std::vector<QString> kept;
  // Blank names are dropped before counting, so {"Walk", " "} reads as the single name "Walk".
  for (const QString &n : names)
    if (const QString t = n.trimmed(); !t.isEmpty()) kept.push_back(t);
  switch (kept.size()) {
    case 0: return std::nullopt;
    case 1: return kept[0];
    case 2: return kept[0] + QStringLiteral(" or ") + kept[1];
    case 3: return kept[0] + QStringLiteral(", ") + kept[1] + QStringLiteral(", or ") + kept[2];
    // Four names or more show two and count the rest: five give "3 more". The count is therefore
    // at least 2.
    default:
      return kept[0] + QStringLiteral(", ") + kept[1] + QStringLiteral(", or ") + QString::number(kept.size() - 2) +
             QStringLiteral(" more");
  }
}

QString defaultPokeMessage(const std::vector<QString> &missedHabits, std::optional<HabitPeriod> period) {
  const std::optional<QString> joined = joinedWithOr(missedHabits);
  if (!joined) return kDefaultPokeText;
  QString phrase;
  // Without a period the phrase stays empty and the sentence ends right after "goal".
  if (period) switch (*period) {
      case HabitPeriod::today: phrase = QStringLiteral(" today"); break;
      case HabitPeriod::week: phrase = QStringLiteral(" this past week"); break;
      case HabitPeriod::month: phrase = QStringLiteral(" this past month"); break;
    }
  return QStringLiteral("What’s up? Why haven’t you hit your ") + *joined + QStringLiteral(" goal") + phrase +
         QStringLiteral("?");
}

// The chip fills in defaultPokeMessage of the missed habits and the send stores
// their joinedWithOr as the habit name, so a nudge is told from its own row.
bool isSuggestedNudge(const Poke &poke) {
  // The stored name may already be a joined list such as "Walk or Read". Passed as one name, it
  // comes back from joinedWithOr unchanged, so the sentence matches the one built from the
  // separate names. A missing name becomes an empty one, which is dropped, leaving
  // kDefaultPokeText to compare with.
  const QString names = poke.habitName.value_or(QString());
  if (defaultPokeMessage({names}, std::nullopt) == poke.message) return true;
  // The period is not stored with the poke, so each possible wording is tried.
  return std::ranges::any_of(HabitPeriods::allCases,
                             [&](HabitPeriod p) { return defaultPokeMessage({names}, p) == poke.message; });
}

bool pokedToday(const std::vector<Poke> &pokes, const QString &userId, const std::optional<QString> &habitId,
                platform::Date now) {
  const auto lower = [](const std::optional<QString> &s) { return s ? std::optional(s->toLower()) : std::nullopt; };
  const std::optional<QString> wanted = lower(habitId);
  for (const Poke &p : pokes) {
    // Only the habit ids are compared without regard to case; the user id must match exactly.
    if (p.toUserId != userId || lower(p.habitId) != wanted) continue;
    // A poke whose time is absent or unreadable does not count, and the search goes on to the next
    // one.
    if (const auto at = pokeTimestamp(p.createdAt); at && platform::Calendar::isSameDay(*at, now)) return true;
  }
  return false;
}

}  // namespace vantry
