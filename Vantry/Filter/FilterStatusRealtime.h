// The realtime hub of the backend's broadcast channels (filter status,
// catalogue, friends changes). Until its channels are built it only carries the
// counters other services watch; nothing advances them yet.
#pragma once

#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vantry {

class FilterStatusRealtime : public platform::ObservableObject {
 public:
  static FilterStatusRealtime &shared();

  // Grows by one for each "changed" event on the watched user's friends channel
  // (friendships and requests); pokes raise pokesSeq instead.
  platform::Published<qint64> friendsSeq{this, 0};
  platform::Published<qint64> pokesSeq{this, 0};

  // The last "status" broadcast of a watched owner's channel.
  struct Change {
    QString ownerId;
    qint64 seq = 0;
    bool operator==(const Change &) const = default;
  };
  platform::Published<std::optional<Change>> lastChange{this};

  // Open "filter:<owner>", "catalog" and "friends:<user>"; each is a no-op when already open.
  QCoro::Task<> watch(QString ownerId);
  QCoro::Task<> watchCatalog();
  QCoro::Task<> watchFriends(QString userId);

 private:
  FilterStatusRealtime() = default;
};

}  // namespace vantry
