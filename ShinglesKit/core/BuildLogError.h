// Says in one line why a build or command failed, from its output lines and the
// error that ended it: the first compiler, linker, npm or script error line,
// skipping warnings, notes and lines that only report an exit status. Pure.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace shingles::BuildLogError {

// Never empty: "Build failed." when nothing better is found.
QString failureSummary(const QStringList &lines, const std::optional<QString> &message);
// What a copy of a failed log takes: the whole trimmed log when the summary
// says nothing specific, otherwise the summary.
QString fixContext(const QString &summary, const QStringList &lines);
std::optional<QString> firstErrorLine(const QStringList &lines);

bool isErrorLine(const QString &line);
bool isExitNoiseLine(const QString &line);
bool isGenericMessage(const QString &message);

}  // namespace shingles::BuildLogError
