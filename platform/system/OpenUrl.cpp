/*
 * Tries three routes in order: an installed replacement handler, the xdg-open tool, then Qt's own
 * opener when that tool is not on the PATH. The xdg-open route answers true before the outcome is
 * known, so its failures arrive later through the failure handler. Qt's route reports a failure
 * before returning false. Both handlers live in function-local statics, which the setters swap.
 */
#include "OpenUrl.h"

#include "platform/core/Log.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace platform {
namespace open_url_detail {
OpenUrlHandler &handler() {
  static OpenUrlHandler h;
  return h;
}
OpenUrlFailureHandler &failureHandler() {
  static OpenUrlFailureHandler h;
  return h;
}

QString failureSentence(const QUrl &url) {
  if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
    return QStringLiteral("Nothing opened %1: this computer has no web browser set up. Install one (xdg-open "
                          "opens the desktop's default browser), then try again.")
        .arg(url.toDisplayString());
  return QStringLiteral("Nothing opened the %1: link: this computer has no program set up for it. Install one "
                        "(xdg-open picks the desktop's default), then try again.")
      .arg(url.scheme());
}

void reportFailure(const QUrl &url, const QString &why) {
  // Only the scheme is logged, which keeps query strings and mail text out of the log; the failure
  // handler gets the full address.
  logWarning(QStringLiteral("no handler opened %1 (%2)").arg(url.scheme() + QStringLiteral(":…"), why));
  if (const OpenUrlFailureHandler &h = failureHandler()) h(url, failureSentence(url));
}

// xdg-open returns at once for a program it started, and non-zero when it
// found none (3: no tool, 4: the action failed).
bool openWithXdgOpen(const QString &program, const QUrl &url) {
  // The process has no parent and outlives this call, so one of the two slots below has to delete
  // it.
  auto *process = new QProcess;
  process->setProgram(program);
  process->setArguments({url.toString(QUrl::FullyEncoded)});
  process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, [process, url](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0)
      reportFailure(url, QStringLiteral("xdg-open exited with %1").arg(code));
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError e) {
    // A crash also emits finished, which reports and deletes there. Only a failed start has no
    // finished signal, so it is handled here; dropping this check would report a crash twice.
    if (e != QProcess::FailedToStart) return;
    reportFailure(url, QStringLiteral("xdg-open did not start"));
    process->deleteLater();
  });
  process->start();
  return true;
}
}  // namespace open_url_detail

bool openUrl(const QUrl &url) {
  namespace d = open_url_detail;
  // A replacement's answer is returned unchanged, and its false does not reach the failure
  // handler.
  if (const OpenUrlHandler &h = d::handler()) return h(url);
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!xdgOpen.isEmpty()) return d::openWithXdgOpen(xdgOpen, url);
  const bool opened = QDesktopServices::openUrl(url);
  if (!opened) d::reportFailure(url, QStringLiteral("no xdg-open on the PATH"));
  return opened;
}

OpenUrlHandler setOpenUrlHandler(OpenUrlHandler handler) {
  OpenUrlHandler old = std::move(open_url_detail::handler());
  open_url_detail::handler() = std::move(handler);
  return old;
}

OpenUrlFailureHandler setOpenUrlFailureHandler(OpenUrlFailureHandler handler) {
  OpenUrlFailureHandler old = std::move(open_url_detail::failureHandler());
  open_url_detail::failureHandler() = std::move(handler);
  return old;
}

}  // namespace platform
