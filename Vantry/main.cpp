// The Vantry program: start-up switches, one running instance per user, the
// main window with the root content, and vantry:// links.
#include "Account/SessionTokenStore.h"
#include "Developer/QAMainWindow.h"
#include "Filter/NativeMessagingHost.h"
#include "Shell/AppIcon.h"
#include "Shell/BackgroundStart.h"
#include "Shell/BusyStartNotice.h"
#include "Shell/DeepLinkRouter.h"
#include "Shell/LaunchSwitches.h"
#include "Shell/MenuBarExtra.h"
#include "Shell/RootContentView.h"
#include "Shell/SchemeRegistration.h"
#include "Shell/StartupTiming.h"
#include "Shell/VantryApp.h"
#include "Shell/WindowCommands.h"
#include "Social/PokeService.h"

#include "filter-model/src/FilterIdleTime.h"
#include "platform/core/Keychain.h"
#include "platform/core/Paths.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/system/IdleMonitor.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/NotificationWakeTimer.h"
#include "platform/system/SingleInstance.h"
#include "platform/ui/OpenWindow.h"
#include "platform/ui/WindowHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <utility>
#include <unistd.h>

namespace {
// What a person who types `vantry --help` needs; the manual page says the rest.
constexpr const char *kUsage =
    "Usage: vantry [--background] [vantry://link]\n"
    "       vantry --browser-guard-host\n"
    "\n"
    "Keeps your habits honest: a day's habit counts only on evidence.\n"
    "Only one Vantry runs per user; starting it again brings the window forward\n"
    "and hands it the link, if any.\n"
    "\n"
    "  --background          start in the tray without opening a window\n"
    "  --browser-guard-host  the browser extension's messaging host (browsers start it)\n"
    "  vantry://link         open the page the link names, e.g. vantry://today\n"
    "  -h, --help            print this and leave\n"
    "  --version             print the version and leave\n"
    "\n"
    "See vantry(1).\n";

// Arguments that are links, not switches.
QStringList linksIn(const QStringList &arguments) {
  QStringList links;
  for (const QString &a : arguments.mid(1))
    if (a.contains(QStringLiteral("://"))) links << a;
  return links;
}
}  // namespace

int main(int argc, char **argv) {
  // Large buffers (an answer, an item of several MB, a decoded picture) come
  // straight from the system and go back to it when freed: the allocator's
  // own rising threshold kept them in a heap that never shrinks.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const auto switches = vantry::LaunchSwitches::parse(arguments);
  vantry::LaunchSwitches::setCurrent(switches);
  if (switches.help || switches.version) {
    std::fputs(switches.help ? kUsage : "Vantry " VANTRY_VERSION "\n", stdout);
    return 0;
  }
  // The browser's native-messaging host never opens a window: no GUI application is made,
  // and nothing else of the start-up runs.
  if (switches.browserGuardHost) {
    QCoreApplication app(argc, argv);
    vantry::runBrowserGuardHost();
  }
  platform::installSecretServiceKeychain();
  // The keyring (libsecret and GLib's D-Bus) is opened once the first frame is
  // on screen: the window shows the stored sign-in state, and the splash covers
  // the page until the tokens' answer comes. A start into the tray, with no
  // frame to wait for, opens it at once; a start that ends first lets it go.
  if (!switches.background) platform::Keychain::holdPersistentStore();
  const auto releaseKeychain = qScopeGuard([] { platform::Keychain::releasePersistentStore(); });
  if (geteuid() == 0) std::fprintf(stderr, "warning: Vantry is meant to run as your user, not as root.\n");

  // WM_CLASS names the desktop entry (vantry.desktop) whatever the binary is called.
  qputenv("RESOURCE_NAME", "vantry");
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Vantry"));
  app.setDesktopFileName(QStringLiteral("vantry"));

  // A second start hands its links to the running app and leaves.
  platform::SingleInstance instance;
  const QStringList links = linksIn(arguments);
  // A second start without a link brings the window forward; links are routed.
  std::function<void(const QString &)> openWindow = [](const QString &) {};
  QStringList messages = links.isEmpty() ? QStringList{QStringLiteral("activate")} : links;
  // The notification timer's start finds a running Vantry delivering already: it says nothing.
  if (switches.background) messages = links;
  // The reset switch resets the running instance too, not only a fresh start.
  if (switches.resetAllData) messages.prepend(QString::fromLatin1(vantry::VantryApp::kResetMessage));
  // A start from the desktop does not open a window of the timer's start made
  // in another environment: that one ends first.
  if (!switches.background) vantry::BackgroundStart::takeOverFromOtherEnvironment(instance);
  std::function<void()> endForTakeOver = [] {};
  const auto role = instance.claim(messages, [&openWindow, &endForTakeOver](const QString &message) {
    if (message == QLatin1String(vantry::BackgroundStart::kEndMessage)) {
      endForTakeOver();
      return;
    }
    vantry::VantryApp::handleInstanceMessage(message, [&openWindow] { openWindow(QStringLiteral("main")); });
  });
  if (role == platform::SingleInstance::Role::Delivered) return 0;
  if (role == platform::SingleInstance::Role::Busy) {
    // Whoever holds the lock never answered: say so and how to end it, never leave silently.
    vantry::presentBusyStartNotice(vantry::BusyStartNotice::make(instance.lockHolder()),
                                   vantry::busyStartSurface(switches.background, QGuiApplication::platformName()));
    return 1;
  }
  // Only the start that stays asks the keyring for the tokens: one that hands
  // over and leaves must not wait for a keyring (or a session bus) it never needs.
  vantry::SessionTokenStore::shared().preload();
  vantry::setHidIdleTimeProvider([]() -> std::optional<quint64> {
    const auto ms = platform::IdleMonitor::idleMilliseconds();
    if (!ms) return std::nullopt;
    return *ms * 1000000ULL;
  });

  vantry::VantryApp::init(switches);

  // A window that will show draws its splash alone first (the page comes in
  // the next frame); a window the desktop never exposes gets its page anyway.
  if (!switches.background) vantry::StartupTiming::holdPageUntilFirstFrame(2000);
  ui::WindowHost::Options options;
  options.defaultSize = {860, 900};
  options.minimumSize = {320, 640};
  options.resizesToContentMinimum = true;
  options.hiddenTitle = true;
  ui::WindowHost window(vantry::RootContentView{}, options);
  // The icon (eight sizes to decode) comes with the tray, after the first frame.
  window.setTitle(QStringLiteral("Vantry"));
  vantry::setQAMainWindow(&window);
  new vantry::WindowCommands(window);
  // The only scene with an id is "main"; opening it brings the window back.
  openWindow = [&window](const QString &id) {
    if (id != QStringLiteral("main")) return;
    window.show();
    window.raise();
    window.requestActivate();
  };
  vantry::PokeService::raiseWindow() = [&openWindow] { openWindow(QStringLiteral("main")); };
  window.host().editEnvironment(
      [&openWindow](ui::EnvironmentValues &env) { env.set<ui::OpenWindowKey>(ui::OpenWindowAction(openWindow)); });
  // With a tray the app keeps running when the window closes, as a menu-bar
  // extra keeps it running; without one, closing the window ends it. The tray,
  // and registering for links (files and xdg-mime), wait for the first frame.
  vantry::MenuBarExtra extra(openWindow);
  // A window the desktop never exposes (started minimised, on a hidden
  // workspace) has no first frame: the keyring is let go after two seconds
  // anyway, or the sign-in would wait for ever.
  QTimer::singleShot(std::chrono::seconds(2), &app, [] { platform::Keychain::releasePersistentStore(); });
  bool trayStarted = false;
  auto startTray = [&app, &extra, &trayStarted] {
    if (std::exchange(trayStarted, true)) return extra.hasTray();
    const bool tray = extra.start();
    app.setQuitOnLastWindowClosed(!tray);
    return tray;
  };
  vantry::StartupTiming::watch(window, [&window, startTray] {
    platform::Keychain::releasePersistentStore();
    vantry::AppIcon::applyTo(window);
    startTray();
    vantry::SchemeRegistration::ensureRegistered(platform::Paths::program());
  });
  // The timer's start goes into the tray at once; without one it ends when idle.
  if (switches.background)
    QTimer::singleShot(0, &app, [&window, startTray] {
      if (!startTray()) vantry::BackgroundStart::endWhenIdle(window);
    });
  // A start from the desktop of another environment takes over from a
  // window-less background start: it ends once its notifications are settled.
  endForTakeOver = [&window, background = switches.background] {
    if (!background || window.isVisible()) return;
    vantry::BackgroundStart::endWhenSettled();
  };
  // While closed, a user timer starts `vantry --background` when the next notification is due.
  platform::NotificationWakeTimer wakeTimer(QDBusConnection::sessionBus(), platform::Paths::program());
  platform::NotificationCenter::current().setPendingScheduleObserver(
      [&wakeTimer](std::optional<platform::Date> when) { wakeTimer.update(when); });
  // Started by that timer: into the tray without a window; a click on a notification opens it.
  if (!switches.background) window.show();
  for (const QString &link : links) vantry::DeepLinkRouter::handleURL(link);
  return app.exec();
}
