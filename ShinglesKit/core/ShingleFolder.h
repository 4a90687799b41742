// The item repository's layout: the four folders below one root, the paths
// every write uses, and the older names listings still read.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace shingles {

enum class ShingleFolder { agent, human, done, queue };

inline constexpr std::array<ShingleFolder, 4> kAllShingleFolders{ShingleFolder::agent, ShingleFolder::human,
                                                                 ShingleFolder::done, ShingleFolder::queue};

QString rawValue(ShingleFolder folder);
// Exactly the four names, case-sensitive; anything else is no folder.
std::optional<ShingleFolder> shingleFolderFromRaw(const QString &raw);

namespace RepositoryLayout {
// The configured root as configured, then "/<folder>": the path of every write.
QString folderPath(const QString &root, ShingleFolder folder);
// The roots listings search: the root trimmed of "/", then its older twin
// ("shingles" <-> "testables" as the last component), when it has one.
QStringList rootPaths(const QString &root);
// Every folder path a listing of the folder searches, current names first.
QStringList folderPaths(const QString &root, ShingleFolder folder);
}  // namespace RepositoryLayout

// An id or file name read from the repository may become part of a path or
// a request only when it is one path component: not empty, not "." or "..",
// no "/", "\" or control character.
bool isOnePathComponent(const QString &name);

}  // namespace shingles
