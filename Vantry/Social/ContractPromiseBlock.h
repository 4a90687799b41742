// One side's promise in a contract document: the promiser's name, the opening
// line with the window, one row per habit (opening the habit's page when it
// has a contract line), the common rate when all habits share one, and the
// worst case.
#pragma once

#include "Social/FriendContract.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <functional>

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

struct ContractPromiseBlock : ui::Component<ContractPromiseBlock> {
  // Makes the habit page for a row: (line, owner name, owner is me, contract).
  using HabitPage = std::function<ui::View(const FriendContractLine &, const QString &, bool,
                                           const std::optional<FriendContract> &)>;

  QString name;
  std::vector<ContractPromiseHabit> habits;
  bool ownerIsMe = false;
  std::optional<FriendContract> contract;
  std::optional<platform::Date> start;
  std::optional<platform::Date> end;
  qint64 worstCaseCents = 0;
  std::optional<QString> totalIdentifier;
  HabitPage habitPage;  // the contract habit page, given by the page that shows the block

  std::optional<qint64> sharedRateCents() const;
  ui::View body() const;
};

}  // namespace vantry
