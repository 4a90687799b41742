// The address book as friend candidates: one per usable e-mail address, with
// the person's name, sorted by name and free of repeated addresses. The read
// runs off the main thread; the outcome is the observable load state.
#pragma once

#include "Social/ContactCandidate.h"

#include "platform/core/Observable.h"
#include "platform/core/Result.h"
#include "platform/system/ContactStore.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace vantry {

class ContactsImporter : public platform::ObservableObject {
 public:
  struct LoadState {
    enum class Kind { failed, idle, loading, loaded, noAccess };
    Kind kind = Kind::idle;
    QString error;  // failed only
    bool operator==(const LoadState &) const = default;
  };

  ContactsImporter();
  ~ContactsImporter() override;

  platform::Published<LoadState> state{this};
  // The last successful load's; kept while a new load runs and when it fails.
  platform::Published<std::vector<ContactCandidate>> candidates{this};
  // What the last successful load could not read: a sentence per file or per file's broken cards.
  platform::Published<QStringList> problems{this};

  QCoro::Task<> load();

  struct Fetched {
    std::vector<ContactCandidate> candidates;
    QStringList problems;
  };
  static platform::Result<Fetched> fetchCandidates();
  static std::vector<ContactCandidate> makeCandidates(const std::vector<platform::AddressBookContact> &contacts);
  // One "@", a non-empty local part, a domain with an inner dot, no space.
  static bool isUsableAddress(const QString &trimmed);

 private:
  std::unique_ptr<platform::SerialQueue> queue_;
};

}  // namespace vantry
