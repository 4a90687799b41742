// The user's address book: the contacts Evolution Data Server keeps for GNOME
// Contacts and Evolution (every enabled address-book source). There is no
// per-app permission on the desktop: access is granted while the source
// registry answers on the session bus.
#pragma once

#include "platform/core/Result.h"

#include <QString>

#include <vector>

namespace platform {

struct AddressBookContact {
  QString identifier;  // the card's UID, else its source and position
  QString fullName;
  QString organization;
  std::vector<QString> emails;  // in the card's order
};

namespace ContactStore {
enum class Access { authorized, denied };
Access access();
// Every contact of every enabled source; blocks, so callers read it off the main thread.
Result<std::vector<AddressBookContact>> readAll();
}  // namespace ContactStore

}  // namespace platform
