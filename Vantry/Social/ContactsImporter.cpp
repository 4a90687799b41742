/*
 * Loads the address book and turns it into a sorted list of friend candidates. A load settles
 * access first, reads and builds the list on its own serial queue, then publishes the results and
 * finally the state. The steps that filter, sort and drop repeats are static and work on their
 * arguments alone.
 */
#include "ContactsImporter.h"

#include "platform/core/Async.h"
#include "platform/core/SerialQueue.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <set>

namespace vantry {

ContactsImporter::ContactsImporter() : queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("contacts-import"))) {}
// Defined here because the header only forward-declares SerialQueue, and unique_ptr needs the
// complete type to delete it.
ContactsImporter::~ContactsImporter() = default;

bool ContactsImporter::isUsableAddress(const QString &trimmed) {
  // Exactly two parts means exactly one "@"; a second one would give three parts.
  const QStringList parts = trimmed.split(QLatin1Char('@'));
  if (parts.size() != 2 || parts[0].isEmpty()) return false;
  const QString &domain = parts[1];
  return domain.contains(QLatin1Char('.')) && !domain.startsWith(QLatin1Char('.')) &&
         !domain.endsWith(QLatin1Char('.')) && !trimmed.contains(QLatin1Char(' '));
}

std::vector<ContactCandidate> ContactsImporter::makeCandidates(const std::vector<platform::AddressBookContact> &contacts) {
  std::vector<ContactCandidate> all;
  for (const platform::AddressBookContact &c : contacts) {
    QString name = c.fullName.trimmed();
    if (name.isEmpty()) name = c.organization.trimmed();
    for (const QString &raw : c.emails) {
      const QString email = raw.trimmed();
      if (!isUsableAddress(email)) continue;
      // The address is part of the id because one contact can yield several candidates. A contact
      // without a name shows its organization, or failing that the address itself.
      all.push_back({c.identifier + QLatin1Char('|') + email.toLower(), name.isEmpty() ? email : name, email});
    }
  }
  // Names as a file browser orders them (numbers by value), then addresses.
  QCollator collator{QLocale()};
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(all.begin(), all.end(), [&collator](const ContactCandidate &a, const ContactCandidate &b) {
    const int byName = collator.compare(a.name, b.name);
    if (byName != 0) return byName < 0;
    return a.email.toLower() < b.email.toLower();
  });
  std::vector<ContactCandidate> kept;
  std::set<QString> seen;
  // Repeats are dropped after sorting, so an address shared by Ann and Bob stays under Ann, whose
  // name sorts first. Case is ignored in the comparison, but the kept address retains its own.
  for (ContactCandidate &c : all)
    if (seen.insert(c.email.toLower()).second) kept.push_back(std::move(c));
  return kept;
}

platform::Result<ContactsImporter::Fetched> ContactsImporter::fetchCandidates() {
  const platform::Result<platform::AddressBook> book = platform::ContactStore::readAll();
  if (!book.ok()) return book.error();
  return Fetched{makeCandidates(book->contacts), book->problems};
}

QCoro::Task<> ContactsImporter::load() {
  using Access = platform::ContactStore::Access;
  state.set({LoadState::Kind::loading, {}});
  Access access = platform::ContactStore::access();
  if (access == Access::notDetermined) {
    const Access answered = co_await platform::ContactStore::requestAccess();
    access = answered;
  }
  if (access != Access::authorized) {
    state.set({LoadState::Kind::noAccess, {}});
    co_return;
  }
  // The function is static and touches no member, so the work on the queue shares no state with
  // this object.
  const platform::Result<Fetched> fetched = co_await platform::runOn(*queue_, &ContactsImporter::fetchCandidates);
  if (!fetched.ok()) {
    state.set({LoadState::Kind::failed, fetched.error().description});
    co_return;
  }
  // Both lists are set before the state, so an observer that reacts to "loaded" already finds them
  // in place.
  candidates.set(fetched->candidates);
  problems.set(fetched->problems);
  state.set({LoadState::Kind::loaded, {}});
}

}  // namespace vantry
