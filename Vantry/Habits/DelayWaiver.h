// A friend's waiver of an edit delay: which waiting change an ask is about
// (with its key in the backend's "target" column), one ask row as read from
// the backend, an undecided ask to the user with the asker's name, and the
// texts shown for them.
#pragma once

#include "HabitPendingEdit.h"

#include "platform/core/Date.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace vantry {

struct DelayWaiverTarget {
  enum class Kind { filterEdit, filterDelay, habitEdit, habitDelay };

  Kind kind = Kind::filterDelay;
  QString id;  // the filter edit's id ("allowDomain:example.com"), or the habit's id
  HabitPendingEdit::Field field = HabitPendingEdit::Field::goal;  // habit edits only

  static DelayWaiverTarget filterEdit(const QString &editId) { return {Kind::filterEdit, editId, {}}; }
  static DelayWaiverTarget filterDelay() { return {Kind::filterDelay, {}, {}}; }
  static DelayWaiverTarget habitEdit(const QString &habitId, HabitPendingEdit::Field field) {
    return {Kind::habitEdit, habitId, field};
  }
  static DelayWaiverTarget habitDelay(const QString &habitId) { return {Kind::habitDelay, habitId, {}}; }

  // "filter.edit:<id>", "filter.delay", "habit.edit:<habit>:<field>", "habit.delay:<habit>".
  QString key() const;
  static std::optional<DelayWaiverTarget> fromKey(const QString &key);

  bool operator==(const DelayWaiverTarget &) const = default;
};

// One row of "delay_waivers". Times stay text; waiverTimestamp reads them.
struct DelayWaiver {
  QString id;
  QString fromUserId;
  QString toUserId;
  std::optional<QString> fromUsername;
  QString target;
  QString subject;
  std::optional<QString> detail;
  std::optional<QString> landsAt;
  std::optional<QString> message;
  std::optional<QString> createdAt;
  std::optional<QString> seenAt;
  std::optional<QString> decidedAt;
  bool approved = false;

  static std::optional<DelayWaiver> fromBackendJson(const QJsonValue &value, QString *error = nullptr);

  bool operator==(const DelayWaiver &) const = default;
};

struct DelayWaiverArrival {
  DelayWaiver waiver;
  QString requesterName;

  const QString &id() const { return waiver.id; }
  bool operator==(const DelayWaiverArrival &) const = default;
};

// "<name> wants to <subject> now instead of waiting <left>." or, without a
// time left, "… now, ahead of their edit delay.".
QString waiverRequestText(const QString &name, const QString &subject, const std::optional<QString> &left);
// Backend times with or without fractional seconds.
std::optional<platform::Date> waiverTimestamp(const std::optional<QString> &text);
// "2 hours": the time until the change lands, in its largest unit; none once it is due.
std::optional<QString> waiverTimeLeft(const std::optional<QString> &landsAt, platform::Date now);
// The time the app writes into a row: UTC, whole seconds, "Z".
QString waiverTimeText(platform::Date date);

}  // namespace vantry
