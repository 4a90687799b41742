/*
 * Decides which platforms a project folder can build by combining configured commands, the
 * project's settings file and the scripts found on disk. availablePlatforms() gathers these into a
 * Project once, then asks Project::available() about each platform in table order. The helpers
 * that read files return empty or false values instead of errors, so a broken source simply adds
 * nothing. Only the platform list is kept between calls.
 */
#include "ProjectBuildCatalog.h"

#include "ShinglesSecrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

namespace shingles {
namespace {

struct PlatformInfo {
  ProjectBuildPlatform platform;
  const char *raw;
  const char *display;
  const char *symbol;
  const char *commandsKey;  // nullptr: none of its own
};

// Rows must stand in the order of the enum, since info() uses the enum value as an index; a row
// out of place gives a platform another one's name and commands. The same order becomes that of
// allProjectBuildPlatforms().
constexpr PlatformInfo kPlatforms[] = {
    {ProjectBuildPlatform::macos, "macos", "macOS", "desktopcomputer", "macos_build_commands"},
    {ProjectBuildPlatform::ios, "ios", "iPhone", "iphone.gen3.badge.play", "build_commands"},
    {ProjectBuildPlatform::ipad, "ipad", "iPad", "ipad", nullptr},
    {ProjectBuildPlatform::android, "android", "Android", "smartphone", "android_build_commands"},
    {ProjectBuildPlatform::web, "web", "Web", "safari", "web_build_commands"},
    {ProjectBuildPlatform::testflight, "testflight", "TestFlight", "airplane", "testflight_commands"},
    {ProjectBuildPlatform::vision, "vision", "Vision", "vision.pro", "vision_build_commands"},
};

const PlatformInfo &info(ProjectBuildPlatform platform) { return kPlatforms[int(platform)]; }

// The whole file as UTF-8, or none when it is missing or not valid UTF-8.
std::optional<QString> readUtf8(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// Strips spaces and tabs only, where QString::trimmed() would also take other white space, such as
// a no-break space, which here stays part of the key.
QString trimmedBlanks(const QString &text) {
  qsizetype b = 0;
  qsizetype e = text.size();
  while (b < e && (text.at(b) == u' ' || text.at(b) == u'\t')) ++b;
  while (e > b && (text.at(e - 1) == u' ' || text.at(e - 1) == u'\t')) --e;
  return text.mid(b, e - b);
}

// What one availablePlatforms() call knows about a folder. config is borrowed and is dereferenced
// without a null check, so it must be set before available() is called.
struct Project {
  QDir root;
  QString repo;
  bool own = false;
  std::map<QString, QString> settings;
  bool flutter = false;
  const QJsonObject *config = nullptr;

  bool exists(const char *path) const { return QFileInfo::exists(root.filePath(QString::fromLatin1(path))); }
  bool isSet(const char *key) const {
    const auto it = settings.find(QString::fromLatin1(key));
    return it != settings.end() && !it->second.trimmed().isEmpty();
  }
  bool anySetWithPrefix(const char *prefix) const {
    for (const auto &[key, value] : settings)
      if (key.startsWith(QLatin1String(prefix)) && !value.trimmed().isEmpty()) return true;
    return false;
  }
  // True also when the script cannot be read, in which case the platform needs its settings to
  // count as available.
  bool usesRunner(const char *script) const {
    return ProjectBuildCatalog::scriptUsesProjectRun(root.path(), QString::fromLatin1(script));
  }
  // A platform without a commands key, here the iPad, is never configured in its own right.
  bool configured(ProjectBuildPlatform p) const {
    const char *key = info(p).commandsKey;
    return key && ProjectBuildCatalog::hasConfiguredCommands(*config, QString::fromLatin1(key), repo);
  }

  bool available(ProjectBuildPlatform p) const {
    switch (p) {
      case ProjectBuildPlatform::macos:
        if (configured(p)) return true;
        if (own) return exists("build_macos.sh") || exists("build_macos_release.sh");
        // The release script counts only when build_macos.sh is absent. If build_macos.sh mentions
        // project_run.sh and no SG_MACOS_ setting has a value, the answer is false even with
        // build_macos_release.sh beside it.
        if (exists("build_macos.sh")) return !usesRunner("build_macos.sh") || anySetWithPrefix("SG_MACOS_");
        return exists("build_macos_release.sh");
      case ProjectBuildPlatform::ios:
        return configured(p) || exists("build_local.sh") || (own && exists("ShinglesApp/build_local.sh")) ||
               isSet("SG_IOS_SCHEME") || flutter;
      // The iPad needs whatever makes the iPhone available plus a build_ipad.sh, so a Flutter
      // project without that script offers the iPhone alone.
      case ProjectBuildPlatform::ipad:
        return available(ProjectBuildPlatform::ios) &&
               (exists("build_ipad.sh") || (own && exists("ShinglesApp/build_ipad.sh")));
      case ProjectBuildPlatform::android:
        if (configured(p) || (own && exists("shingles_android/gradlew"))) return true;
        // The drop script is required here but not enough: a package name, an android folder or a
        // Flutter project must go with it.
        if (!exists("drop_to_phone_android.sh")) return false;
        return isSet("SG_ANDROID_PACKAGE") || exists("android") || flutter;
      case ProjectBuildPlatform::web:
        return configured(p) || exists("website/package.json") || exists("site/index.html");
      case ProjectBuildPlatform::testflight:
        if (configured(p)) return true;
        if (!exists("build_testflight.sh")) return false;
        return !usesRunner("build_testflight.sh") || isSet("SG_TESTFLIGHT_SCHEME") || isSet("SG_IOS_SCHEME") || flutter;
      case ProjectBuildPlatform::vision:
        if (configured(p)) return true;
        if (!exists("build_vision.sh")) return false;
        return !usesRunner("build_vision.sh") || anySetWithPrefix("SG_VISION_");
    }
    return false;
  }
};

}  // namespace

const std::vector<ProjectBuildPlatform> &allProjectBuildPlatforms() {
  static const std::vector<ProjectBuildPlatform> all = [] {
    std::vector<ProjectBuildPlatform> v;
    for (const PlatformInfo &p : kPlatforms) v.push_back(p.platform);
    return v;
  }();
  return all;
}

QString rawValue(ProjectBuildPlatform platform) { return QString::fromLatin1(info(platform).raw); }
QString displayName(ProjectBuildPlatform platform) { return QString::fromLatin1(info(platform).display); }
QString systemImage(ProjectBuildPlatform platform) { return QString::fromLatin1(info(platform).symbol); }
bool isIOSFamily(ProjectBuildPlatform platform) {
  return platform == ProjectBuildPlatform::ios || platform == ProjectBuildPlatform::ipad;
}

// The match is exact and case-sensitive: "ios" is found, "iOS" gives none.
std::optional<ProjectBuildPlatform> projectBuildPlatform(const QString &raw) {
  for (const PlatformInfo &p : kPlatforms)
    if (raw == QLatin1String(p.raw)) return p.platform;
  return std::nullopt;
}

namespace ProjectBuildCatalog {

QString ownRepository() { return QStringLiteral("shingles-tool/shingles"); }

QJsonObject loadUserConfig() {
  QFile file(ShinglesSecrets::configFilePath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  return doc.isObject() ? doc.object() : QJsonObject();
}

std::map<QString, QString> readBuildSettings(const QString &root) {
  std::map<QString, QString> settings;
  const std::optional<QString> text = readUtf8(QDir(root).filePath(QStringLiteral("shingles-build.conf")));
  if (!text) return settings;
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\u2028\u2029\u0085\u000B\u000C]"));
  for (const QString &raw : text->split(lineBreak)) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    // The first "=" splits the line, so a value may hold more of them: SG_X = "a=b" gives the key
    // SG_X and the value a=b. A line without one is skipped.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    const QString key = trimmedBlanks(line.left(eq));
    QString value = line.mid(eq + 1).trimmed();
    // The size check keeps a value that is a single quote character from matching as both the
    // opening and the closing quote.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
    // A later line for the same key wins, unless its value is empty: then it is skipped and the
    // earlier value stays.
    if (!key.isEmpty() && !value.isEmpty()) settings[key] = value;
  }
  return settings;
}

bool hasConfiguredCommands(const QJsonObject &config, const QString &key, const QString &repo) {
  const QJsonValue entry = config.value(key);
  if (!entry.isObject()) return false;
  const QJsonObject byRepo = entry.toObject();
  const auto usable = [](const QJsonValue &v) { return v.isString() && !v.toString().trimmed().isEmpty(); };
  // The exact name is tried first. If it is missing or blank, an entry that differs only in case
  // can still count.
  if (usable(byRepo.value(repo))) return true;
  const QString lower = repo.toLower();
  for (auto it = byRepo.begin(); it != byRepo.end(); ++it)
    if (it.key().toLower() == lower && usable(it.value())) return true;
  return false;
}

bool isFlutterProject(const QString &root, const std::map<QString, QString> &settings) {
  const QDir dir(root);
  // SG_KIND can only confirm Flutter; any other kind still leaves the pubspec.yaml checks to
  // decide.
  if (const auto kind = settings.find(QStringLiteral("SG_KIND"));
      kind != settings.end() && kind->second.compare(QStringLiteral("flutter"), Qt::CaseInsensitive) == 0)
    return true;
  if (QFileInfo::exists(dir.filePath(QStringLiteral("pubspec.yaml")))) return true;
  // Once SG_FLUTTER_DIR has a value, that folder alone settles the answer and client_app is not
  // looked at.
  if (const auto folder = settings.find(QStringLiteral("SG_FLUTTER_DIR")); folder != settings.end() && !folder->second.isEmpty())
    return QFileInfo::exists(dir.filePath(folder->second + QStringLiteral("/pubspec.yaml")));
  return QFileInfo::exists(dir.filePath(QStringLiteral("client_app/pubspec.yaml")));
}

bool scriptUsesProjectRun(const QString &root, const QString &script) {
  const std::optional<QString> text = readUtf8(QDir(root).filePath(script));
  return !text || text->contains(QStringLiteral("project_run.sh"));
}

std::vector<ProjectBuildPlatform> availablePlatforms(const QString &root, const QString &repo) {
  // The temporary configuration lives until the inner call returns, which covers the pointer that
  // Project keeps to it.
  return availablePlatforms(root, repo, loadUserConfig());
}

std::vector<ProjectBuildPlatform> availablePlatforms(const QString &root, const QString &repo, const QJsonObject &config,
                                                     std::optional<bool> isOwnRepo) {
  Project project{.root = QDir(root), .repo = repo};
  // Only repo is lowered here, so ownRepository() has to stay lower case for the comparison to
  // match.
  project.own = isOwnRepo.value_or(repo.toLower() == ownRepository());
  project.settings = readBuildSettings(root);
  project.flutter = isFlutterProject(root, project.settings);
  project.config = &config;
  std::vector<ProjectBuildPlatform> available;
  for (ProjectBuildPlatform p : allProjectBuildPlatforms())
    if (project.available(p)) available.push_back(p);
  return available;
}

}  // namespace ProjectBuildCatalog
}  // namespace shingles
