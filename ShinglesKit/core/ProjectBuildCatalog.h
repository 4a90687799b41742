// For which platforms a project folder can be built: from the developer's
// configuration file (per-platform build commands per repository), the
// project's "shingles-build.conf", and the scripts and markers in the folder.
// Reads everything afresh on each call; reports nothing (a missing or bad
// source just means fewer platforms). Any thread.
#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace shingles {

enum class ProjectBuildPlatform { macos, ios, ipad, android, web, testflight, vision };

// Every platform, in the order lists show them.
const std::vector<ProjectBuildPlatform> &allProjectBuildPlatforms();
QString rawValue(ProjectBuildPlatform platform);  // "macos", "ios", …
std::optional<ProjectBuildPlatform> projectBuildPlatform(const QString &raw);
QString displayName(ProjectBuildPlatform platform);  // "macOS", "iPhone", …
QString systemImage(ProjectBuildPlatform platform);  // symbol name
bool isIOSFamily(ProjectBuildPlatform platform);     // ios and ipad

namespace ProjectBuildCatalog {

// The tool's own repository (owner/name, lower case): its app folder's scripts count too.
QString ownRepository();

std::vector<ProjectBuildPlatform> availablePlatforms(const QString &root, const QString &repo);
// With the configuration already read; `isOwnRepo` absent: decided from `repo`.
std::vector<ProjectBuildPlatform> availablePlatforms(const QString &root, const QString &repo, const QJsonObject &config,
                                                     std::optional<bool> isOwnRepo = std::nullopt);

// ~/.shingles/config.json's object; empty when missing, unreadable or not an object.
QJsonObject loadUserConfig();
// "shingles-build.conf" in `root`: key=value lines, "#" comments, one pair of
// double quotes removed; empty when missing or not UTF-8.
std::map<QString, QString> readBuildSettings(const QString &root);
bool hasConfiguredCommands(const QJsonObject &config, const QString &key, const QString &repo);
bool isFlutterProject(const QString &root, const std::map<QString, QString> &settings);
// The script mentions "project_run.sh"; one that cannot be read counts as doing so.
bool scriptUsesProjectRun(const QString &root, const QString &script);

}  // namespace ProjectBuildCatalog
}  // namespace shingles
