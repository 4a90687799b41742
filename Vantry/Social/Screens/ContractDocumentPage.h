// The questionnaire's last page: the answers as a first-person contract that
// the user signs by drawing and proposes with one swipe. The swipe saves the
// contract (once for the same answers, however often it is tried), signs,
// engages and checks it; a retry after a failure finishes the same contract.
// On success the page shows the contract's own page in its place.
#pragma once

#include "Social/ContractDraft.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <memory>

namespace vantry {

struct ContractDocumentPage : ui::Component<ContractDocumentPage> {
  std::shared_ptr<ContractDraft> draft;

  // Empty without a recipient; the nickname when it has text, else the name from the username.
  static QString friendName(const ContractDraft &draft);
  static bool isHouse(const ContractDraft &draft);
  static qint64 worstCaseCents(const ContractDraft &draft);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
