/*
 * Keeps a desktop entry in the user's data directory so that vantry links can start the app.
 * ensureRegistered reads the entry there, gets its program through execProgram and then keeps,
 * removes or writes the entry, giving way to a packaged one. execArgument and firstArgument are
 * inverses: a change to the quoting in one needs the matching change in the other, or a working
 * entry would be taken for stale.
 */
#include "SchemeRegistration.h"

#include "AppIcon.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace vantry::SchemeRegistration {
namespace {

// An argument holding any of these characters must be quoted. The percent sign is not among them,
// because doubling it is enough.
constexpr QStringView kReserved = u" \t\n\"'\\><~|&;$*?#()`";

// Reverses execArgument for the first argument of an Exec value.
QString firstArgument(QStringView value) {
  // The string-value escapes come first: "\\" is one backslash.
  QString unescaped;
  // Each pair of backslashes becomes one: the first is skipped and the second is added. A single
  // backslash stays as it is.
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u'\\') ++i;
    unescaped += value[i];
  }
  QString out;
  qsizetype i = 0;
  if (unescaped.startsWith(u'"')) {
    // Starts after the opening quote and stops at the next quote without a backslash before it, or
    // at the end of the text if there is none.
    for (i = 1; i < unescaped.size() && unescaped[i] != u'"'; ++i) {
      if (unescaped[i] == u'\\' && i + 1 < unescaped.size()) ++i;
      out += unescaped[i];
    }
  } else {
    for (; i < unescaped.size() && unescaped[i] != u' '; ++i) out += unescaped[i];
  }
  // Field codes start with a percent sign, so a literal one is stored doubled and is halved here.
  return out.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

}  // namespace

QString desktopEntryPath() { return platform::Paths::dataHome() + QStringLiteral("/applications/vantry.desktop"); }

// Plain paths come back unquoted. For /opt/a$b the dollar gets a backslash, that backslash is then
// doubled, and the result is "/opt/a\\$b" with its quotes; firstArgument turns it back into
// /opt/a$b.
QString execArgument(const QString &arg) {
  QString text = arg;
  text.replace(u'%', QStringLiteral("%%"));
  const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) { return kReserved.contains(c); });
  if (!quote) return text;
  QString quoted;
  for (QChar c : text) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  // The entry's own string escape doubles every backslash of the quoted form.
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  return u'"' + quoted + u'"';
}

QString execProgram(const QString &entryText) {
  for (const QString &line : entryText.split(u'\n')) {
    // The first Exec line wins, and 5 is the length of "Exec=". Text without such a line gives an
    // empty string.
    if (line.startsWith(QStringLiteral("Exec="))) return firstArgument(QStringView(line).mid(5));
  }
  return {};
}

// Only %1 is filled in: arg replaces a percent sign followed by a digit, so %u stays as the field
// code that receives the link.
QString desktopEntry(const QString &executable) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Vantry\n"
             "Comment=Keep your habits honest\n"
             "Exec=%1 %u\n"
             "Icon=vantry\n"
             "Terminal=false\n"
             "Categories=Utility;\n"
             "MimeType=x-scheme-handler/vantry;\n"
             "StartupWMClass=vantry\n")
      .arg(execArgument(executable));
}

QStringList packagedEntries() {
  QString dirs = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_DATA_DIRS"));
  if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
  QStringList found;
  // Empty parts are skipped, so "/a::/b" yields two candidates and not a third path starting at
  // the root.
  for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts)) {
    const QString path = dir + QStringLiteral("/applications/vantry.desktop");
    if (QFileInfo::exists(path)) found << path;
  }
  return found;
}

Outcome ensureRegistered(const QString &executable, bool setDefaultHandler) {
  const QString path = desktopEntryPath();
  if (const auto current = platform::DocumentStore::readBytes(path, platform::store_limits::smallFile)) {
    // An entry that still starts a program is left alone, whichever binary ran.
    const QString program = execProgram(QString::fromUtf8(*current));
    const QFileInfo target(program);
    // An absolute program must be an executable file; a bare name is searched for in PATH. An
    // entry with no program to test is kept as well.
    if (program.isEmpty() || (target.isAbsolute() ? target.isExecutable()
                                                  : !QStandardPaths::findExecutable(program).isEmpty()))
      return Outcome::kept;
    if (!packagedEntries().isEmpty()) {
      // Ours is stale and would hide the packaged entry.
      QFile::remove(path);
      return Outcome::removedStale;
    }
  } else if (!packagedEntries().isEmpty()) {
    return Outcome::kept;
  }
  // Reached with no packaged entry and either no readable entry of the user's own or a stale one,
  // which is overwritten. A failed write stops before the icon and the handler are touched.
  if (!platform::DocumentStore::writeAtomically(path, desktopEntry(executable).toUtf8())) return Outcome::kept;
  AppIcon::installForUser(platform::Paths::dataHome());
  if (!setDefaultHandler) return Outcome::written;
  // The entry is already written here, so a missing xdg-mime changes only the log, not the
  // outcome.
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
    platform::logOnce(QStringLiteral("xdg-mime"), QStringLiteral("xdg-mime is missing; vantry:// links will not open the app"));
    return Outcome::written;
  }
  // Started detached, so registration does not wait for it; written speaks of the entry, not of
  // the default handler.
  QProcess::startDetached(QStringLiteral("xdg-mime"),
                          {QStringLiteral("default"), QStringLiteral("vantry.desktop"),
                           QStringLiteral("x-scheme-handler/vantry")});
  return Outcome::written;
}

}  // namespace vantry::SchemeRegistration
