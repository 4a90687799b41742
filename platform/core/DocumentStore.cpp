#include "DocumentStore.h"

#include "Log.h"
#include "Json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform::DocumentStore {

std::optional<QByteArray> readBytes(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

ReadResult readJson(const QString &path) {
  if (!QFileInfo::exists(path)) return {};
  const auto bytes = readBytes(path);
  if (!bytes) {
    logWarning(QStringLiteral("cannot read %1").arg(path));
    return {ReadState::Unreadable, {}};
  }
  auto doc = json::parse(*bytes);
  if (!doc) {
    moveAside(path);
    return {ReadState::Unreadable, {}};
  }
  return {ReadState::Ok, *doc};
}

bool writeAtomically(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    logWarning(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    return false;
  }
  if (f.write(bytes) != bytes.size() || !f.commit()) {
    logWarning(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    return false;
  }
  return true;
}

bool writeJson(const QString &path, const QJsonDocument &doc) {
  return writeAtomically(path, doc.toJson(QJsonDocument::Compact));
}

QString moveAside(const QString &path) {
  QString target = path + QStringLiteral(".unreadable-") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = path + QStringLiteral(".unreadable-") +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
             QStringLiteral("-%1").arg(n);
  if (QFile::rename(path, target))
    logWarning(QStringLiteral("%1 could not be decoded; kept it as %2").arg(path, target));
  else
    logWarning(QStringLiteral("%1 could not be decoded and could not be moved aside").arg(path));
  return target;
}

}  // namespace platform::DocumentStore
