/*
 * Turns the four folders into names and repository paths, and names back into folders. rawValue
 * holds the current spelling in one place: the reverse lookup and both path builders go through
 * it. A write path joins the root as given with one name, while a listing crosses the roots from
 * rootPaths with the current and older names. Nothing here keeps state or touches the disk.
 */
#include "ShingleFolder.h"

namespace shingles {

QString rawValue(ShingleFolder folder) {
  switch (folder) {
    case ShingleFolder::agent: return QStringLiteral("agent");
    case ShingleFolder::human: return QStringLiteral("human");
    case ShingleFolder::done: return QStringLiteral("done");
    case ShingleFolder::queue: return QStringLiteral("queue");
  }
  return {};
}

std::optional<ShingleFolder> shingleFolderFromRaw(const QString &raw) {
  for (ShingleFolder f : kAllShingleFolders)
    if (rawValue(f) == raw) return f;
  return std::nullopt;
}

QString RepositoryLayout::folderPath(const QString &root, ShingleFolder folder) {
  return root + u'/' + rawValue(folder);
}

QStringList RepositoryLayout::rootPaths(const QString &root) {
  // A root of slashes alone trims to an empty text, which still counts as one root, so its folder
  // paths begin with "/".
  qsizetype start = 0, end = root.size();
  while (start < end && root[start] == u'/') ++start;
  while (end > start && root[end - 1] == u'/') --end;
  const QString r = root.mid(start, end - start);
  const qsizetype slash = r.lastIndexOf(u'/');
  const QString last = slash < 0 ? r : r.mid(slash + 1);
  const QString rest = slash < 0 ? QString() : r.left(slash);
  QString twinName;
  if (last == u"shingles") twinName = QStringLiteral("testables");
  else if (last == u"testables") twinName = QStringLiteral("shingles");
  if (twinName.isEmpty()) return {r};
  // "/work/shingles/" gives "work/shingles" and "work/testables"; a bare "shingles" pairs with
  // "testables", with no slash put in front.
  return {r, rest.isEmpty() ? twinName : rest + u'/' + twinName};
}

QStringList RepositoryLayout::folderPaths(const QString &root, ShingleFolder folder) {
  QStringList names{rawValue(folder)};
  if (folder == ShingleFolder::agent) names << QStringLiteral("to_test");
  if (folder == ShingleFolder::queue) names << QStringLiteral("todo");
  QStringList out;
  for (const QString &r : rootPaths(root))
    for (const QString &n : names) out << r + u'/' + n;
  return out;
}

bool isOnePathComponent(const QString &name) {
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  for (const QChar c : name)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

}  // namespace shingles
