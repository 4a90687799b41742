// Reports a view's centre under a name, so scripted QA tours can show a ripple
// where they tap. The view looks and behaves as before.
#pragma once

#include "platform/core/Observable.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QString>

#include <map>

namespace vantry {

// The last reported centre of each named control, in window coordinates.
// Names are added or overwritten, never removed.
class TapPositions : public platform::ObservableObject {
 public:
  static TapPositions &shared();
  static void resetSharedForTesting();

  platform::Published<std::map<QString, QPointF>> positions{this};
};

// Centres reported by named controls; where two report one name, the later wins.
struct TapPositionKey {
  using Value = std::map<QString, QPointF>;
  static Value defaultValue() { return {}; }
  static void reduce(Value &value, const Value &next) {
    for (const auto &entry : next) value[entry.first] = entry.second;
  }
};

struct QATapModifier : ui::Component<QATapModifier> {
  QATapModifier(QString name, ui::View content) : name(std::move(name)), content(std::move(content)) {}

  QString name;
  ui::View content;

  ui::View body() const;
};

}  // namespace vantry
