// The realtime hub of the backend's broadcast channels (filter status,
// catalogue, friends changes). Until its channels are built it only carries the
// counters other services watch; nothing advances them yet.
#pragma once

#include "platform/core/Observable.h"

namespace vantry {

class FilterStatusRealtime : public platform::ObservableObject {
 public:
  static FilterStatusRealtime &shared();

  // Grows by one for each "changed" event on the watched user's friends channel
  // (friendships and requests); pokes raise pokesSeq instead.
  platform::Published<qint64> friendsSeq{this, 0};
  platform::Published<qint64> pokesSeq{this, 0};

 private:
  FilterStatusRealtime() = default;
};

}  // namespace vantry
