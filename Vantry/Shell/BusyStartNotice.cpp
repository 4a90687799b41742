/*
 * Words the notice for a start that cannot reach the running instance, and presents it on the
 * chosen surface. make() turns the lock holder into texts, busyStartSurface picks window or
 * notification, and presentBusyStartNotice logs the notice before showing it. In the window case
 * it runs its own event loop, so the window and the callback that closes it live on that
 * function's stack.
 */
#include "BusyStartNotice.h"

#include "Shell/AppIcon.h"

#include "platform/core/Log.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>

namespace vantry {

BusyStartNotice BusyStartNotice::make(const std::optional<platform::SingleInstance::LockHolder> &holder) {
  BusyStartNotice n;
  n.title = QStringLiteral("Another Vantry seems to be running");
  // The pid must be positive before it goes into a command, because kill treats zero and negative
  // numbers as process groups. Otherwise command and detail stay empty and the message describes
  // other ways to quit.
  if (holder && holder->pid > 0) {
    n.message = QStringLiteral(
        "It doesn't answer, so this Vantry can't open. End it by typing this in a terminal, then open Vantry again:");
    n.command = QStringLiteral("kill %1").arg(holder->pid);
    // The executable's file name stands in for a missing name: "/usr/bin/vantry" gives "vantry".
    // If both are empty, only the process number is mentioned.
    const QString name = holder->name.isEmpty() ? QFileInfo(holder->executable).fileName() : holder->name;
    // With pid 4321, name "vantry" and executable "/usr/bin/vantry" the text reads: It is process
    // 4321, “vantry” (/usr/bin/vantry). The name is inserted after the pid, so a percent sign and
    // digit inside it are not taken for a placeholder.
    n.detail = name.isEmpty() ? QStringLiteral("It is process %1.").arg(holder->pid)
                              : QStringLiteral("It is process %1, \u201C%2\u201D").arg(holder->pid).arg(name) +
                                    (holder->executable.isEmpty() ? QStringLiteral(".")
                                                                  : QStringLiteral(" (%1).").arg(holder->executable));
  } else {
    n.message = QStringLiteral(
        "It doesn't answer, so this Vantry can't open. Quit it from its menu in the tray, or log out and back in, "
        "then open Vantry again.");
  }
  return n;
}

// The title is left out because the notification passes it separately.
QString BusyStartNotice::plainText() const {
  QString text = message;
  if (!command.isEmpty()) text += QStringLiteral("\n") + command;
  if (!detail.isEmpty()) text += QStringLiteral("\n") + detail;
  return text;
}

// An empty platform name also selects the notification, so a window is chosen only for a
// foreground start on a named platform other than "offscreen" and "minimal".
BusyStartSurface busyStartSurface(bool background, const QString &platformName) {
  if (background || platformName.isEmpty() || platformName == QLatin1String("offscreen") ||
      platformName == QLatin1String("minimal"))
    return BusyStartSurface::notification;
  return BusyStartSurface::window;
}

ui::View BusyStartNoticeView::body() const {
  // The button's action holds its own copy of the callback, so it does not depend on this view
  // object still existing when OK is pressed.
  const auto close = onClose;
  std::vector<ui::View> rows;
  rows.push_back(ui::Text(notice.title).font(ui::Font::headline()).accessibilityIdentifier(QStringLiteral("busy-start-title")));
  rows.push_back(ui::Text(notice.message).fixedSize(false, true).accessibilityIdentifier(QStringLiteral("busy-start-message")));
  // The command and detail rows are added only when they have text, so an unknown holder leaves no
  // empty box.
  if (!notice.command.isEmpty())
    rows.push_back(ui::Text(notice.command)
                       .font(ui::Font::body().monospaced())
                       .padding(8)
                       .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                       .background(ui::RoundedRectangle(6).fill(ui::ShapeStyle::quaternary().opacity(0.5)))
                       .accessibilityIdentifier(QStringLiteral("busy-start-command")));
  if (!notice.detail.isEmpty())
    rows.push_back(ui::Text(notice.detail)
                       .font(ui::Font::caption())
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .fixedSize(false, true)
                       .accessibilityIdentifier(QStringLiteral("busy-start-detail")));
  rows.push_back(ui::HStack({ui::Spacer(),
                             ui::Button(QStringLiteral("OK"),
                                        [close] {
                                          if (close) close();
                                        })
                                 .keyboardShortcut(ui::KeyboardShortcut::defaultAction())
                                 .accessibilityIdentifier(QStringLiteral("busy-start-ok"))}));
  return ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(rows))
      .padding(20)
      .frameMax(ui::Alignment::topLeading());
}

void presentBusyStartNotice(const BusyStartNotice &notice, BusyStartSurface surface) {
  // The log gets one line, unlike plainText(), which puts command and detail on lines of their
  // own.
  QString line = notice.title + QStringLiteral(". ") + notice.message;
  if (!notice.command.isEmpty()) line += u' ' + notice.command + u'.';
  if (!notice.detail.isEmpty()) line += u' ' + notice.detail;
  platform::logWarning(line);
  if (surface == BusyStartSurface::notification) {
    platform::postDesktopNotification(QDBusConnection::sessionBus(), notice.title, notice.plainText());
    // The notification path returns without entering an event loop.
    return;
  }
  ui::WindowHost::Options options;
  options.title = QStringLiteral("Vantry");
  options.defaultSize = {440, 200};
  options.minimumSize = {360, 180};
  options.resizesToContentMinimum = true;
  BusyStartNoticeView view;
  view.notice = notice;
  // The host is built from the view, so the view needs its close callback before the host exists.
  // The callback therefore captures this pointer, which is filled in once the host is constructed,
  // and does nothing while it is null. Capturing a local by reference works because the function
  // stays in exec() while the window is open.
  ui::WindowHost *window = nullptr;
  view.onClose = [&window] {
    if (window) window->close();
  };
  ui::WindowHost host(ui::View(view), options);
  window = &host;
  AppIcon::applyTo(host);
  host.show();
  host.raise();
  host.requestActivate();
  // Closing the window (OK, Return, the title bar's close) ends the loop.
  QCoreApplication::exec();
}

}  // namespace vantry
