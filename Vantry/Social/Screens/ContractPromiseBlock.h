// One side's promise in a contract document: the promiser's name, the opening
// line with the window, one row per habit (opening the habit's page when it
// has a contract line), the common rate when all habits share one, and the
// worst case.
#pragma once

#include "Social/FriendContract.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

namespace vantry {

// Contract prose: serif, regular, ink, wrapped, full width, leading.
ui::View contractProseText(const QString &text, double size);

struct ContractPromiseHabit {
  QString id;
  QString name;
  qint64 rateCents = 0;
  std::optional<FriendContractLine> line;
  bool operator==(const ContractPromiseHabit &) const = default;
};

// A row with a contract line opens the habit's page (`ContractHabitPage`).
struct ContractPromiseBlock : ui::Component<ContractPromiseBlock> {
  QString name;
  std::vector<ContractPromiseHabit> habits;
  bool ownerIsMe = false;
  std::optional<FriendContract> contract;
  std::optional<platform::Date> start;
  std::optional<platform::Date> end;
  qint64 worstCaseCents = 0;
  std::optional<QString> totalIdentifier;

  std::optional<qint64> sharedRateCents() const;
  ui::View body() const;
};

}  // namespace vantry
