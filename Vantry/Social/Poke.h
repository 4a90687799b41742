// One friend message (a row of "pokes") and the free functions that word a
// suggested poke and tell whether a friend was already nudged today.
#pragma once

#include "Social/HabitPeriodScore.h"

#include "platform/core/Date.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct Poke {
  QString id;
  QString fromUserId;
  QString toUserId;
  std::optional<QString> fromUsername;
  std::optional<QString> habitId;
  std::optional<QString> habitName;
  QString message;
  std::optional<QString> createdAt;
  std::optional<QString> seenAt;
  std::optional<QString> pushedAt;

  bool operator==(const Poke &) const = default;
  static std::optional<Poke> fromBackendJson(const QJsonValue &value, QString *error = nullptr);
};

// A whole reply of rows, or nothing when one row fails.
std::optional<std::vector<Poke>> decodePokes(const QByteArray &body);
// A backend time with or without fractional seconds; none when empty or unreadable.
std::optional<platform::Date> pokeTimestamp(const std::optional<QString> &text);

extern const QString kDefaultPokeText;  // "What’s up, bro? What’s going on?"

// "A", "A or B", "A, B, or C", "A, B, or 3 more"; none when no name is left after trimming.
std::optional<QString> joinedWithOr(const std::vector<QString> &names);
QString defaultPokeMessage(const std::vector<QString> &missedHabits, std::optional<HabitPeriod> period);
// A poke sent as the Poke chip suggested it for its own habit names (a nudge), not a message typed or edited.
bool isSuggestedNudge(const Poke &poke);
// Some poke to `userId` about the same habit (case-insensitive; two absent ids match) made on `now`'s day.
bool pokedToday(const std::vector<Poke> &pokes, const QString &userId, const std::optional<QString> &habitId,
                platform::Date now);

}  // namespace vantry
