/*
 * Keeps per-platform on/off flags under one key of a JSON config file. Reading is lenient:
 * readConfig turns a failure into an empty object, and isEnabled takes a flag it cannot interpret
 * as on. Writing is strict: setEnabled does its own read, because in readConfig's result a damaged
 * file looks the same as an empty one. Nothing is cached between calls, so a caller asking about
 * several platforms can read the config once and pass it to isEnabled.
 */
#include "SentroAutoBuild.h"

#include "ShinglesSecrets.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"

#include <QFile>
#include <QJsonDocument>

#include <sys/stat.h>

namespace shingles::SentroAutoBuild {
namespace {

const QString kAutoBuild = QStringLiteral("auto_build");

QString blanksTrimmed(const QString &text) {
  qsizetype b = 0;
  qsizetype e = text.size();
  // Covers Unicode spaces such as U+00A0 as well as tabs, but not line breaks: " Yes" reads as on,
  // while "on\n" stays unset.
  const auto blank = [](QChar c) { return c.category() == QChar::Separator_Space || c == u'\t'; };
  while (b < e && blank(text.at(b))) ++b;
  while (e > b && blank(text.at(e - 1))) --e;
  return text.mid(b, e - b);
}

}  // namespace

QString configPath() { return ShinglesSecrets::configFilePath(); }

QJsonObject readConfig() {
  QFile file(configPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  return doc.isObject() ? doc.object() : QJsonObject();
}

std::optional<bool> flagValue(const QJsonValue &value) {
  if (value.isBool()) return value.toBool();
  if (value.isDouble()) return value.toDouble() != 0;
  if (!value.isString()) return std::nullopt;
  const QString word = blanksTrimmed(value.toString()).toLower();
  if (word == u"1" || word == u"true" || word == u"on" || word == u"yes") return true;
  if (word == u"0" || word == u"false" || word == u"off" || word == u"no") return false;
  return std::nullopt;
}

bool isEnabled(ProjectBuildPlatform platform) { return isEnabled(platform, readConfig()); }

bool isEnabled(ProjectBuildPlatform platform, const QJsonObject &config) {
  const QJsonValue flags = config.value(kAutoBuild);
  if (!flags.isObject()) return true;
  return flagValue(flags.toObject().value(rawValue(platform))).value_or(true);
}

void setEnabled(bool enabled, ProjectBuildPlatform platform) {
  const QString path = configPath();
  QJsonObject config;
  QFile file(path);
  if (file.exists()) {
    // A file that is there but does not read as an object is the developer's
    // to repair: writing ours over it would lose what they had.
    if (!file.open(QIODevice::ReadOnly)) {
      platform::logWarning(QStringLiteral("%1 cannot be read; the auto-build flag was not saved").arg(path));
      return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // A file holding only whitespace has nothing to lose, so it starts from an empty object
    // instead of being refused as bad JSON.
    if (!bytes.trimmed().isEmpty()) {
      const QJsonDocument doc = QJsonDocument::fromJson(bytes);
      if (!doc.isObject()) {
        platform::logWarning(
            QStringLiteral("%1 is not a JSON object; the auto-build flag was not saved, the file is left as it is").arg(path));
        return;
      }
      config = doc.object();
    }
    // The file holds developer keys: owner-only before the new content goes in
    // (the atomic write keeps an existing file's mode).
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow a symbolic link, so the mode is changed only when the path itself is a
    // regular file.
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(native.constData(), 0600);
  }
  // toObject() gives a copy, empty when the key is missing or holds another type. The copy carries
  // the other platforms' flags and has to be inserted back into the config below to take effect.
  QJsonObject flags = config.value(kAutoBuild).toObject();
  flags.insert(rawValue(platform), enabled);
  config.insert(kAutoBuild, flags);
  QByteArray text = QJsonDocument(config).toJson(QJsonDocument::Indented);
  if (!text.endsWith('\n')) text.append('\n');
  platform::DocumentStore::writeAtomically(path, text);
}

}  // namespace shingles::SentroAutoBuild
