// The developer's per-platform auto-build switches: the "auto_build" object of
// ~/.shingles/config.json, a file other tools share. Every platform reads as on
// until turned off. A write keeps every other key, and never replaces a file
// that does not read as a JSON object (the developer may still repair it).
#pragma once

#include "ShinglesKit/core/ProjectBuildCatalog.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace shingles::SentroAutoBuild {

QString configPath();
// The file's object; empty when missing, unreadable, not JSON or not an object.
QJsonObject readConfig();
// A stored flag: booleans, numbers (0 is off), and "1/true/on/yes" or
// "0/false/off/no" in any case with blanks around; anything else is unset.
std::optional<bool> flagValue(const QJsonValue &value);
bool isEnabled(ProjectBuildPlatform platform);
bool isEnabled(ProjectBuildPlatform platform, const QJsonObject &config);
// Writes the flag (pretty JSON, sorted keys, LF at the end, mode 0600 from the
// moment the file exists). Reports nothing; a file it must not touch is logged.
void setEnabled(bool enabled, ProjectBuildPlatform platform);

}  // namespace shingles::SentroAutoBuild
