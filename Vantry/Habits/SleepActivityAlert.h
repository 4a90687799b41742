// The sleep-window record that a sleep-time activity alert reads, kept in the
// filter's shared folder as "sleep-activity-alert/config.json", and the
// per-user switch "prefs.json" that withholds it. The app only writes the
// record; its reader and the switch's writer live outside the app.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

class SleepActivityAlert {
 public:
  struct Config {
    QString userId;
    QString bedtime;
    QString wakeTime;

    QJsonObject toJson() const;
    static std::optional<Config> fromJson(const QJsonValue &value);
    bool operator==(const Config &) const = default;
  };

  // $XDG_DATA_HOME/vantry/group.com.vantry.filter/sleep-activity-alert.
  static std::optional<QString> directoryURL();
  // The user's switch; true when it is not set or cannot be read.
  static bool isEnabled(const QString &key, const std::optional<QString> &directory);
  // Writes the record when it differs from the stored one (an unreadable one
  // differs); none removes whatever file is there.
  static void syncConfig(const std::optional<Config> &config, const std::optional<QString> &directory);
  static void writeConfig(const Config &config, const QString &file);
};

}  // namespace vantry
