#include "ContactStore.h"

#include "platform/core/Log.h"

namespace platform {

// The Evolution Data Server reader comes with the contacts import.
ContactStore::Access ContactStore::access() {
  notBuiltYet("ContactStore::access");
  return Access::denied;
}

Result<std::vector<AddressBookContact>> ContactStore::readAll() {
  notBuiltYet("ContactStore::readAll");
  return std::vector<AddressBookContact>{};
}

}  // namespace platform
