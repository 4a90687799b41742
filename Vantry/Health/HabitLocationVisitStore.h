// Stays at the saved places of location habits, one JSON file per user under
// Documents/location_visits. Read-only here: nothing in the app records stays,
// so without a file no stay is open and nothing is credited.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace vantry {

struct HabitLocationVisit {
  QUuid habitId;
  QUuid placeId;
  QString placeName;
  platform::Date arrivedAt;
  std::optional<platform::Date> departedAt;
  bool operator==(const HabitLocationVisit &) const = default;
};

// Observers subscribe for "HabitLocationVisitStoreDidChange"; nothing posts it yet.
class HabitLocationVisitStore : public platform::ObservableObject {
 public:
  static HabitLocationVisitStore &shared();
  ~HabitLocationVisitStore() override;
  static const QString &didChangeName();  // "HabitLocationVisitStoreDidChange"
  static constexpr qint64 maxClosedVisits = 200;

  // The user's open stays, in no defined order.
  std::vector<HabitLocationVisit> openVisits(const QString &userId);
  // Whether the user's credited days map the habit to the local day of `date`.
  bool isCredited(const QString &userId, const QUuid &habitId, platform::Date date);
  // "yyyy-MM-dd" of the local day.
  static QString visitDayKey(platform::Date date);

  QString fileFor(const QString &userId) const;

 private:
  HabitLocationVisitStore();
  struct Payload;
  Payload loadPayload(const QString &userId) const;

  QString dir_;
  std::unique_ptr<platform::SerialQueue> queue_;
};

}  // namespace vantry
