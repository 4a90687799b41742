/*
 * Asks the session bus whether the address book registry can be reached, and reads the books
 * through a plugin that fills a Read in place. Without the plugin the Read keeps its defaults,
 * which say that the registry did not answer.
 */
#include "EvolutionAddressBooks.h"

#include "platform/core/Log.h"
#include "platform/core/Plugins.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace platform::EvolutionAddressBooks {

bool registryAnswers() {
  static const QString registryName = QStringLiteral("org.gnome.evolution.dataserver.Sources5");
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface *iface = bus.interface();
  if (iface->isServiceRegistered(registryName).value()) return true;
  // A registry that is not running still counts when the bus can start it; listing the names
  // starts nothing.
  const QDBusReply<QStringList> activatable = iface->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(registryName);
}

Read readAll() {
  Read read;
  if (auto *readAddressBooks = plugins::function<void(Read &)>("addressbooks", "vantryReadAddressBooks")) {
    readAddressBooks(read);
  }
  // The registry's silence is said once; each unreadable book every time.
  for (const QString &warning : read.warnings) {
    if (read.registry) logWarning(warning);
    else logOnce(QStringLiteral("eds-registry"), warning);
  }
  return read;
}

}  // namespace platform::EvolutionAddressBooks
