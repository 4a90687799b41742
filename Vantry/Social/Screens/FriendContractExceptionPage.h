// Asking the other party of a contract for a day off: the contract (when there
// are several), the day within its window, an optional reason, and the count of
// this month's three exceptions, which stays unknown until the user's own asks
// have loaded.
#pragma once

#include "Social/FriendContract.h"

#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vantry {

class FriendContractExceptionModel : public platform::ObservableObject {
 public:
  explicit FriendContractExceptionModel(std::vector<FriendContract> contracts);

  const std::vector<FriendContract> contracts;
  platform::Published<QString> contractId{this};
  platform::Published<platform::Date> day{this};
  platform::Published<QString> reason{this};
  platform::Published<std::optional<std::vector<FriendContractException>>> mine{this};  // none: not loaded
  platform::Published<bool> sending{this, false};
  platform::Published<std::optional<QString>> errorText{this};

  std::optional<FriendContract> selectedContract() const;
  // 0…3; none while the user's asks are not loaded.
  std::optional<int> exceptionsLeft() const;
  bool canSend() const;
  void selectContract(const QString &id);
  // Moves the day into the selected contract's window.
  void clampDay();
  QCoro::Task<> load();
  QCoro::Task<bool> send();
};

struct FriendContractExceptionPage : ui::Component<FriendContractExceptionPage> {
  std::vector<FriendContract> contracts;
  QString friendName;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
