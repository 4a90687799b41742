// A compact card of the work queue with the mascot in it: Tobbin's mood follows
// the agent lane and it sleeps while the Sentro auto-build mode is off; one
// sentence of what it is doing, a pill per lane and an optional caveat.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>

namespace shingles {

struct TobbinProjectStatus : ui::Component<TobbinProjectStatus> {
  bool sentroRunning = false;
  int agentCount = 0;
  int humanCount = 0;
  std::optional<QString> caveat;

  static QString statusLine(bool sentroRunning, int agentCount);
  ui::View body() const;
};

struct TobbinLaneCounts : ui::Component<TobbinLaneCounts> {
  int agentCount = 0;
  int humanCount = 0;
  static ui::View lanePill(const QString &label, int count, const ui::Color &tint);
  ui::View body() const;
};

}  // namespace shingles
