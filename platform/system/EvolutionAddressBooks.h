// The address books of Evolution and GNOME Contacts, read through Evolution
// Data Server's client library in the address books plugin (its stack loads
// on the first read, not at start).
#pragma once

#include "platform/system/ContactStore.h"

namespace platform::EvolutionAddressBooks {

// The source registry is running or can be started on the session bus. A bus
// round trip, no more: fine on the main thread.
bool registryAnswers();

struct Read {
  bool registry = false;  // the registry answered
  int sources = 0;        // enabled address books
  int unreadable = 0;     // of those, the ones that could not be read
  std::vector<AddressBookContact> contacts;
  QStringList problems;  // one sentence per unreadable address book
  QStringList warnings;  // for the log: what went wrong, in the library's words
};
// Every contact of every enabled address book, in the registry's order. Blocks
// (it may start the server): call it off the main thread. Without the plugin
// the registry counts as not answering.
Read readAll();

}  // namespace platform::EvolutionAddressBooks
