// The user's address book: the enabled address books of Evolution Data Server
// (where Evolution and GNOME Contacts keep contacts), then vCard 2.1 and 3.0
// files: every *.vcf in $XDG_DATA_HOME/vantry/contacts/ and a file the user
// picks. There is no per-app permission on the desktop: access is granted
// while the address book registry answers on the session bus or a file can be
// read, and asking for it opens a file panel for an exported .vcf.
#pragma once

#include "platform/core/Result.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

struct AddressBookContact {
  QString identifier;  // the card's UID, else its file and position
  QString fullName;
  QString organization;
  std::vector<QString> emails;  // in the card's order
  bool operator==(const AddressBookContact &) const = default;
};

// What every source gave: the contacts, and a sentence for each file or card
// that could not be read (the rest is kept).
struct AddressBook {
  std::vector<AddressBookContact> contacts;
  QStringList problems;
};

// One vCard file: its cards in order; malformed cards are skipped and counted.
struct VCardFile {
  std::vector<AddressBookContact> contacts;
  int skippedCards = 0;
  bool notUtf8 = false;  // a value without a CHARSET is not UTF-8: nothing of the file is used
};

namespace ContactStore {
// authorized: a source can be read. denied: the user cancelled the file panel
// (or it could not be shown) in this session and no contacts folder file has
// appeared since. notDetermined: no source yet and nobody asked.
enum class Access { authorized, denied, notDetermined };
Access access();
// Opens a file panel for a .vcf export: a chosen file becomes a source for
// this session, a cancel is remembered as denied. Main thread only.
QCoro::Task<Access> requestAccess();
QString contactsDir();  // $XDG_DATA_HOME/vantry/contacts
// Every contact of every source; blocks, so callers read it off the main thread.
// Fails only when there were sources and none of them could be read.
Result<AddressBook> readAll();
// `sourceName` stands in for the file in identifiers of cards without a UID.
VCardFile parseVCards(const QByteArray &bytes, const QString &sourceName);
void resetForTesting();  // forgets the picked file and a refusal
}  // namespace ContactStore

}  // namespace platform
