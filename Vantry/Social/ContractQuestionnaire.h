// The contract questionnaire's pages: the chrome every question shares (the
// question on top, a pinned Next link, the step counter in the title bar) and
// the amount step, which sets the draft's rate per habit per missed day.
#pragma once

#include "Social/ContractDraft.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace vantry {

struct ContractQuestionPage : ui::Component<ContractQuestionPage> {
  QString question;
  int step = 1;
  int stepCount = 1;
  ui::View content;
  ui::View footer;
  ui::View body() const;
};

struct ContractNextLink : ui::Component<ContractNextLink> {
  QString title;
  bool enabled = true;
  std::function<ui::View()> destination;
  ui::View body() const;
};

// The second question. `next` makes the page its Next link pushes (the window step).
struct ContractAmountStep : ui::Component<ContractAmountStep> {
  std::shared_ptr<ContractDraft> draft;
  std::function<ui::View()> next;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
