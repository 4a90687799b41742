// Friends' waivers of an edit delay, over the backend table "delay_waivers":
// the user's own asks (`mine`), undecided asks addressed to the user
// (`arrivals`, answered one at a time on the arrival card), and the answers
// to the user's asks, each notified once and, for a yes, released here by
// moving the waiting change to now and landing it. Nothing on the backend
// changes a habit or the filter, and nothing is pushed: each side sees the
// other's move on its next refresh. Main thread only.
#pragma once

#include "DelayWaiver.h"

#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vantry {

class DelayWaiverService : public platform::ObservableObject {
 public:
  static DelayWaiverService &shared();
  static void resetSharedForTesting();
  DelayWaiverService();
  ~DelayWaiverService() override;

  platform::Published<std::vector<DelayWaiver>> mine{this};                // newest first
  platform::Published<std::vector<DelayWaiverArrival>> arrivals{this};     // newest first
  platform::Published<std::optional<QString>> errorMessage{this};

  // Undecided asks to the user: new ones are notified once; the list becomes
  // what the backend still lists as undecided.
  QCoro::Task<> refreshArrivals();
  // Answers to the user's asks: each is notified and, when approved, released once.
  QCoro::Task<> refreshDecisions();
  QCoro::Task<> refreshMine();
  // Asks between the user and one friend, both ways, oldest first; a failed
  // request is its error, rows that do not decode read as none.
  QCoro::Task<platform::Result<std::vector<DelayWaiver>>> fetchWithFriend(QString friendId);
  // Withdraws the user's undecided ask for the same change first: one ask per change.
  QCoro::Task<platform::Result<void>> ask(QString friendId, DelayWaiverTarget target, QString subject,
                                          std::optional<QString> detail, std::optional<platform::Date> landsAt,
                                          std::optional<QString> message);
  QCoro::Task<> withdraw(DelayWaiverTarget target);
  // The card leaves at once; when the answer cannot be sent it stays aside
  // until the next refresh lists the ask again.
  QCoro::Task<> answerArrival(DelayWaiverArrival arrival, bool approved);
  // The chat's answer: the backend's refusal or a failed request comes back.
  QCoro::Task<platform::Result<void>> answer(DelayWaiver waiver, bool approved);

  // The user's undecided ask for a change.
  std::optional<DelayWaiver> waiverFor(const DelayWaiverTarget &target) const;
  // The name of a friend of the user; none for anyone else.
  std::optional<QString> friendName(const QString &userId) const;
  // The next account starts with no asks of the last one.
  void resetForSignOut();

  // New items before old, one per id, newest first (a missing time last).
  static std::vector<DelayWaiver> mergeWaivers(const std::vector<DelayWaiver> &old,
                                               const std::vector<DelayWaiver> &fresh);
  static std::vector<DelayWaiverArrival> mergeArrivals(const std::vector<DelayWaiverArrival> &old,
                                                       const std::vector<DelayWaiverArrival> &fresh);
  // Appends the ids not yet listed under the key, keeping the last 300.
  static void rememberIds(const std::vector<QString> &ids, const QString &key);
  static constexpr int kRememberedIds = 300;

 private:
  // The realtime hub's friends channel: a waiver asked or answered reaches us
  // while the app runs, not only at the next refresh.
  std::shared_ptr<platform::detail::ObservableCore> hubCore_;
  int hubToken_ = 0;
  qint64 heardSeq_ = 0;
  QString askerName(const DelayWaiver &waiver) const;
  QCoro::Task<bool> applyApprovedWaiver(DelayWaiverTarget target);
  QCoro::Task<> post(QString identifier, QString title, QString body);
  QCoro::Task<platform::Result<void>> sendAnswer(DelayWaiverArrival arrival, bool approved);
};

}  // namespace vantry
