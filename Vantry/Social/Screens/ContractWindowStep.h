// The questionnaire's last two questions: the days a contract runs (a start
// within 90 days, at most 31 days long) and whom the user pays on a miss, the
// house account or a friend.
#pragma once

#include "Social/ContractDraft.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <memory>

namespace vantry {

struct Friend;

// The house account as a recipient: its id, the product's web host as its name, "Vantry".
PokeRecipient houseContractRecipient();
// The other side of a friendship as a recipient; none when its id is empty.
std::optional<PokeRecipient> friendContractRecipient(const Friend &friendship, const std::optional<QString> &me);
// "1 day", "31 days".
QString contractDayCountText(int days);

// Its Next link pushes the who step, or the document page when the recipient was known.
struct ContractWindowStep : ui::Component<ContractWindowStep> {
  std::shared_ptr<ContractDraft> draft;
  ui::View body(ui::Context &ctx) const;
};

struct ContractWhoStep : ui::Component<ContractWhoStep> {
  std::shared_ptr<ContractDraft> draft;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
