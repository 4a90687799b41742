// The contract questionnaire's pages: the chrome every question shares (the
// question on top, a pinned Next link, the step counter in the title bar, a
// scroll view only as tall as its content) and the amount step, which sets the
// draft's rate per habit per missed day.
#pragma once

#include "Social/ContractDraft.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <algorithm>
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

// Sizes reported up by a question page's content; several values give their maximum.
struct ContractContentHeightKey {
  using Value = double;
  static Value defaultValue() { return 0; }
  static void reduce(Value &value, const Value &next) { value = std::max(value, next); }
};
struct ContractContentWidthKey {
  using Value = double;
  static Value defaultValue() { return 0; }
  static void reduce(Value &value, const Value &next) { value = std::max(value, next); }
};

// A vertical scroll view as tall as its content while that fits, so the
// page's spacers place a short list; a taller one takes the room and scrolls.
struct ContractFittedScrollView : ui::Component<ContractFittedScrollView> {
  ui::View content;
  ui::View body(ui::Context &ctx) const;
};

struct ContractNextLink : ui::Component<ContractNextLink> {
  QString title;
  bool enabled = true;
  std::function<ui::View()> destination;
  ui::View body() const;
};

// The second question; its Next link pushes the window step.
struct ContractAmountStep : ui::Component<ContractAmountStep> {
  std::shared_ptr<ContractDraft> draft;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
