// The realtime hub of the backend's broadcast channels: filter status per
// watched account ("filter:<id>"), the filter catalogue ("catalog") and the
// signed-in user's friends data ("friends:<id>"). A broadcast only bumps a
// counter or stamps the account that changed; observers reload on their own.
#pragma once

#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace platform {
class RealtimeClient;
}

namespace vantry {

class FilterStatusRealtime : public platform::ObservableObject {
 public:
  static FilterStatusRealtime &shared();
  // Tests: the next shared() builds a fresh hub from the current settings.
  static void resetSharedForTesting();
  ~FilterStatusRealtime() override;

  // The last "status" broadcast of a watched owner's channel.
  struct Change {
    QString ownerId;
    qint64 seq = 0;
    bool operator==(const Change &) const = default;
  };
  platform::Published<std::optional<Change>> lastChange{this};
  // "updated" broadcasts on the catalogue channel.
  platform::Published<qint64> catalogSeq{this, 0};
  // Grows by one for each "changed" event on the watched user's friends channel
  // (friendships and requests); pokes raise pokesSeq, and what friends do
  // together (contracts and their parts, waivers, a friend's completed habit)
  // raises friendsDataSeq instead.
  platform::Published<qint64> friendsSeq{this, 0};
  platform::Published<qint64> pokesSeq{this, 0};
  platform::Published<qint64> friendsDataSeq{this, 0};

  // Open "filter:<owner>", "catalog" and "friends:<user>"; each is a no-op when already open.
  QCoro::Task<> watch(QString ownerId);
  QCoro::Task<> watchCatalog();
  QCoro::Task<> watchFriends(QString userId);
  // Makes the open owner channels exactly the non-empty ids given.
  QCoro::Task<> setWatchedOwners(QStringList ownerIds);

  // The owner channels open now (tests, and screens that show what is live).
  QStringList watchedOwners() const;
  platform::RealtimeClient &client();

 private:
  FilterStatusRealtime();
  QCoro::Task<> subscribeOwner(QString ownerId);
  QCoro::Task<> closeOwner(QString ownerId);
  QCoro::Task<> openFriends(QString userId);
  void onAccountChanged();
  void leaveAll();

  struct Channels;
  std::unique_ptr<Channels> channels_;
  qint64 seq_ = 0;
};

}  // namespace vantry
