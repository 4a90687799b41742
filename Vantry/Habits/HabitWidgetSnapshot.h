// The today widget's payload: the day, whether someone is signed in, and one
// prepared row per habit. It lives in one keychain item, whose JSON form is
// the whole contract with the widget (dates as seconds since 2001-01-01).
#pragma once

#include "platform/core/Date.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

inline constexpr const char *kTodayHabitsWidgetKind = "TodayHabitsWidget";
inline constexpr const char *kWidgetSnapshotService = "com.example.Vantry.widget";
inline constexpr const char *kWidgetSnapshotAccount = "widget.todaySnapshot";

struct HabitWidgetItem {
  QString id;  // upper-case UUID text, "" for a habit without id
  QString name;
  QString icon;
  QString colorHex;
  QString goal;
  bool isDone = false;
  qint64 streak = 0;
  std::optional<qint64> scheduledMinutes;
  std::optional<QString> objectKind;
  std::optional<QString> detail;
  std::optional<double> waterFraction;

  // Absent optional fields are left out.
  QJsonObject toJson() const;
  static std::optional<HabitWidgetItem> fromJson(const QJsonValue &value, QString *error = nullptr);
  bool operator==(const HabitWidgetItem &) const = default;
};

struct HabitWidgetSnapshot {
  platform::Date generatedAt;
  platform::Date dayStart;
  bool isSignedIn = false;
  std::vector<HabitWidgetItem> habits;

  QJsonObject toJson() const;
  static std::optional<HabitWidgetSnapshot> fromJson(const QJsonValue &value, QString *error = nullptr);
  bool operator==(const HabitWidgetSnapshot &) const = default;
};

// The three calls below ask the keychain on the calling thread, which blocks
// on D-Bus: the app uses them through these two, which run them on the
// snapshot's own queue, in the order started, and end on the main thread.
// storeWidgetSnapshot yields writeWidgetSnapshot's answer.
QCoro::Task<bool> storeWidgetSnapshot(HabitWidgetSnapshot snapshot);
QCoro::Task<> removeWidgetSnapshot();

// The stored snapshot; none when there is none or it cannot be decoded.
std::optional<HabitWidgetSnapshot> readWidgetSnapshot();
// Stores the snapshot unless it equals the stored one apart from generatedAt;
// true only when it was stored now.
bool writeWidgetSnapshot(const HabitWidgetSnapshot &snapshot);
void deleteWidgetSnapshot();

}  // namespace vantry
