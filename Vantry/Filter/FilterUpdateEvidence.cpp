/*
 * Collects proof that a restart was caused by a system update, and keeps a short log of what was
 * concluded from it. The snapshot reads the kernel's boot time first and then the tail of the
 * upgrade log; if either cannot be read it returns early with a status line and evidence that
 * excuses nothing. Both paths come from user defaults, with the usual system locations as
 * fallback, and the conclusions are stored in the same defaults.
 */
#include "FilterUpdateEvidence.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringDecoder>

#include <cmath>

namespace vantry::FilterUpdateEvidence {

namespace {
QString settingPath(const char *key, const char *fallback) {
  // An empty stored path counts as unset, so blanking the setting brings the fallback back.
  const QString stored = platform::UserDefaults::standard().string(QString::fromLatin1(key)).value_or(QString());
  return stored.isEmpty() ? QString::fromLatin1(fallback) : stored;
}

std::optional<qint64> bootTimeSeconds(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // /proc files report no size, so QFile finds itself at their end at once:
  // read lines until btime, or until one comes back empty.
  for (QByteArray read = file.readLine(); !read.isEmpty(); read = file.readLine()) {
    const QByteArray line = read.trimmed();
    if (!line.startsWith("btime ")) continue;
    bool ok = false;
    // The text after the six characters of the prefix is the number: "btime 1714550000" gives
    // 1714550000. The first such line decides, even if its number does not parse.
    const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
    return ok ? std::optional(seconds) : std::nullopt;
  }
  return std::nullopt;
}
}  // namespace

// Rounds down to whole seconds, so 12.9 is written as 12. The Z is a literal, which relies on
// toQDateTime giving UTC.
QString utcText(platform::Date date) {
  return platform::Date::fromUnixSeconds(std::floor(date.timeIntervalSince1970()))
      .toQDateTime()
      .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::vector<platform::Date> successfulUpdateReboots(const QString &logText) {
  std::vector<platform::Date> out;
  for (const QString &line : logText.split(u'\n', Qt::SkipEmptyParts)) {
    if (!line.contains(QStringLiteral("Found /var/run/reboot-required, rebooting"))) continue;
    // "2024-05-01 10:11:12,345 WARNING …": local time, no zone.
    const QDateTime at = QDateTime::fromString(line.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The first 19 characters leave out the milliseconds. A line whose stamp was cut off at the
    // start of the tail fails here and is skipped.
    if (!at.isValid()) continue;
    out.push_back(platform::Date::fromQDateTime(at));
  }
  return out;
}

Snapshot snapshot() {
  Snapshot s;
  // Stands until the real boot time is known. classifyStopEvent needs a stop at or before the
  // boot, which a present-day event cannot meet with this value.
  s.boot = platform::Date::fromUnixSeconds(-62135596800.0);  // the distant past
  const auto boot = bootTimeSeconds(settingPath(kProcStatPathKey, "/proc/stat"));
  if (!boot) {
    s.status = QStringLiteral("Cannot read boot time; no update exemption applied");
    return s;
  }
  s.boot = platform::Date::fromUnixSeconds(double(*boot));
  const QString logPath = settingPath(kUpgradesLogPathKey, "/var/log/unattended-upgrades/unattended-upgrades.log");
  QFile file(logPath);
  const QString name = QFileInfo(logPath).fileName();
  if (!file.open(QIODevice::ReadOnly)) {
    s.status = QStringLiteral("Cannot read %1: %2; no update exemption applied").arg(name, file.errorString());
    return s;
  }
  const qint64 size = file.size();
  // A 10 MiB log is read from byte 6 MiB on; for a 1 MiB log the difference is negative, is raised
  // to 0, and the whole file is read.
  if (!file.seek(std::max<qint64>(0, size - kLogTailBytes))) {
    s.status = QStringLiteral("Cannot read %1: %2; no update exemption applied").arg(name, file.errorString());
    return s;
  }
  // The tail may start inside a character: decode with replacements.
  QStringDecoder decode(QStringDecoder::Utf8);
  const QString text = decode(file.readAll());
  s.reboots = successfulUpdateReboots(text);
  s.status = QStringLiteral("Read %1 tail; successful update reboots=%2; boot=%3")
                 .arg(name)
                 .arg(s.reboots.size())
                 .arg(utcText(s.boot));
  return s;
}

void record(const QString &line) {
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  const QString key = QString::fromLatin1(FilterStandardKeys::kUpdateEvidenceLog);
  QStringList entries = defaults.stringArray(key);
  entries.push_back(utcText(platform::Date::now()) + u' ' + line);
  // New entries go at the end, so the oldest are cut: with 101 entries, mid(1) keeps the last 100.
  if (entries.size() > kLogEntries) entries = entries.mid(entries.size() - kLogEntries);
  defaults.set(key, QJsonArray::fromStringList(entries));
  platform::logInfo(QStringLiteral("[VTYFilter] update evidence: ") + line);
}

QStringList log() {
  return platform::UserDefaults::standard()
      .stringArray(QString::fromLatin1(FilterStandardKeys::kUpdateEvidenceLog));
}

}  // namespace vantry::FilterUpdateEvidence
